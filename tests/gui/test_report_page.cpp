// The report page offscreen, without a server: what it asks of the operator
// before it would fetch anything.
#include "controller/FormDriver.h"
#include "core/Types.h"
#include "support/QtApp.h"
#include "ui/ImageButton.h"
#include "ui/ReportPage.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

// Builds meters by hand and selects them in turn, so each selection has to replace the caption and
// the list left by the one before. The message box hook collects the refusals as strings, which
// lets the test compare their full text with no dialog waiting for an answer.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

// Each name serves as both the name and the type of a system. An empty systems list is what makes
// the page refuse, and an empty caption makes its label fall back to "Выбор:".
TDevice Meter(const QString &caption, const QStringList &systems) {
  TDevice d;
  d._Type = 9;
  d.Systems.Name = caption;
  for (const QString &name : systems) {
    TDeviceSystem s;
    s.Name = name;
    s._Type = name;
    d.Systems.Items.push_back(s);
  }
  return d;
}

} // namespace

// The refusal names the field of the meter now selected, not the one before.
TEST(ReportPage, MissingSystemsNameTheCurrentMetersField) {
  TFormDriverClient driver;
  TReportPage page(nullptr, &driver, nullptr);
  QStringList boxes;
  page.SetMessageBoxShow([&](QMessageBox::Icon, const QString &text) { boxes << text; });
  page.show();
  auto *label = page.findChild<QLabel *>(QStringLiteral("LSystems"));
  auto *systems = page.findChild<QComboBox *>(QStringLiteral("cbbSystems"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), "Выбор:");

  TDevice heat = Meter(QStringLiteral("Система"), {QStringLiteral("ТС1")});
  TDevice bare = Meter(QString(), {});
  TDevice other = Meter(QStringLiteral("Ввод"), {});
  ASSERT_TRUE(page.ShowSystems(&heat));
  EXPECT_EQ(label->text().toStdString(), "Система");
  EXPECT_EQ(systems->count(), 1);

  ASSERT_TRUE(page.ShowSystems(&bare));
  EXPECT_EQ(label->text().toStdString(), "Выбор:");
  EXPECT_EQ(systems->count(), 0);
  // This refusal goes through the real button and the next one through the handler itself; the box
  // count of 1, then 2, shows that each attempt adds exactly one message.
  QTest::mouseClick(page.findChild<TImageButton *>(QStringLiteral("IBShowReport")), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].toStdString(), "Отсутствует список в поле \"Выбор:\"!\r\nОбратитесь в обслуживающую организацию.");

  ASSERT_TRUE(page.ShowSystems(&other));
  page.IBShowReportClick();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].toStdString(), "Отсутствует список в поле \"Ввод\"!\r\nОбратитесь в обслуживающую организацию.");
}
