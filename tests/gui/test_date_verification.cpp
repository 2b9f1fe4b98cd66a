// The verification date window offscreen over a fake driver.
#include "core/FormatSettings.h"
#include "support/QtApp.h"
#include "support/RecordFakes.h"
#include "ui/DateVerification.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Drives one dialog that changes a device's verification date through a fake command object. The
// single test takes the same window through a refused save and then an accepted one, so the second
// half builds on what the first leaves behind.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

TEST(DateVerificationWindow, SavesTheDateAndClosesOrShowsTheRefusalAndStays) {
  TFakeContractCommands fake;
  TTerminal terminal;
  TDevice device;
  device.RID = 100004;
  device.Verification = EncodeDateTime(2029, 2, 3);
  auto *window = new TfrmDateVerification(nullptr, nullptr, &fake);
  QPointer<TfrmDateVerification> alive(window);
  QStringList boxes;
  window->SetMessageBoxShow([&](QMessageBox::Icon, const QString &text) { boxes << text; });
  window->show();
  window->SetRecords(&terminal, &device, nullptr);
  auto *picker = window->findChild<QDateEdit *>(QStringLiteral("dtpDateVerification"));
  auto *save = window->findChild<QPushButton *>(QStringLiteral("btnSave"));
  ASSERT_TRUE(picker && save);
  EXPECT_EQ(picker->date(), QDate(2029, 2, 3));
  EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("lblDevice"))->text().contains(QStringLiteral(", \r\n")));

  picker->setDate(QDate(2030, 5, 6));
  // A refused save must leave the caller's record at 3 February 2029 although the picker already
  // shows 6 May 2030.
  fake.SaveFails = true;
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(SameSecond(device.Verification, EncodeDateTime(2029, 2, 3)));

  fake.SaveFails = false;
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_TRUE(SameSecond(device.Verification, EncodeDateTime(2030, 5, 6)));
  // Deferred deletion waits for the event loop, so it is flushed here. Both a destroyed and a
  // merely hidden window pass, and deleting a null pointer afterwards does nothing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull() || !alive->isVisible());
  delete alive.data();
}

} // namespace
