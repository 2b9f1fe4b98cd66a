// The meter parameters window offscreen over a fake driver.
#include "core/Models.h"
#include "support/QtApp.h"
#include "support/RecordFakes.h"
#include "ui/Properties.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

// Loads two parameter sets into the meter parameters window and checks what can be edited, what is
// sent on saving and what the status line says. SetDevice() fetches the sets through the fake, so
// its Params must be filled first. The model code decides between an editable grid and a read-only
// one. Setting Fail on the fake turns later loads and saves into errors.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

// The sets differ in DU, and only the first has a Config, so a mix-up of the two would be noticed.
TReportParams Sets() {
  TReportParam a, b;
  a.DU = QStringLiteral("50");
  a.Config = QStringLiteral("CFG");
  b.DU = QStringLiteral("40");
  return {a, b};
}

TEST(PropertiesWindow, AswegaRowsAreEditableAndSaved) {
  TFakeBoundaryCommands fake;
  fake.Params = Sets();
  TDevice device;
  device._Type = 15;
  TfrmProperties window(nullptr, nullptr, &fake);
  window.show();
  window.SetDevice(device, nullptr);
  auto *grid = window.findChild<QTableWidget *>(QStringLiteral("dbgrdProperties"));
  auto *save = window.findChild<QPushButton *>(QStringLiteral("btnSave"));
  ASSERT_TRUE(grid && save);
  ASSERT_EQ(grid->rowCount(), 6);
  EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("ДУ2"));
  // Column 0 holds the parameter names and stays locked even when the values in column 1 can be
  // edited.
  EXPECT_TRUE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
  ASSERT_TRUE(save->isEnabled());
  EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().isEmpty());
  grid->item(1, 1)->setText(QStringLiteral("32"));
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_EQ(fake.SentParams.size(), 1u);
  // The first index is the save, the second the parameter set. Row 1 is "ДУ2", so the edit turns
  // the second set's 40 into 32, while the untouched Config of the first set is sent back as it
  // came.
  EXPECT_EQ(fake.SentParams[0][1].DU, QStringLiteral("32"));
  EXPECT_EQ(fake.SentParams[0][0].Config, QStringLiteral("CFG"));

  // A refused save is shown.
  QStringList boxes;
  // Installed before the failing click, so the message is recorded instead of opening a dialog.
  window.SetMessageBoxShow([&](QMessageBox::Icon, const QString &text) { boxes << text; });
  fake.Fail = true;
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(boxes.size(), 1);
}

TEST(PropertiesWindow, OtherModelsAreReadOnly) {
  TFakeBoundaryCommands fake;
  fake.Params = Sets();
  TDevice device;
  device._Type = 2;
  TfrmProperties window(nullptr, nullptr, &fake);
  window.SetDevice(device, nullptr);
  auto *grid = window.findChild<QTableWidget *>(QStringLiteral("dbgrdProperties"));
  // The same two sets fill 10 rows for this model and 6 for the editable one, so the row count
  // depends on the model.
  ASSERT_EQ(grid->rowCount(), 10);
  EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
  auto *save = window.findChild<QPushButton *>(QStringLiteral("btnSave"));
  EXPECT_FALSE(save->isEnabled());
  // The window says why nothing can be changed, with the model's name.
  const QString status = window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
  EXPECT_TRUE(status.startsWith(QStringLiteral("Только просмотр"))) << status.toStdString();
  EXPECT_TRUE(status.contains(ModelOf(2).Name)) << status.toStdString();
  EXPECT_EQ(save->toolTip(), status);

  // A load that failed says that instead, not "read-only".
  fake.Fail = true;
  // Loads the same device again in the same window, so the error has to replace the read-only text
  // already there.
  window.SetDevice(device, nullptr);
  EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().startsWith(
      QStringLiteral("Не удалось загрузить параметры прибора")));
}

} // namespace
