// The bounds window offscreen over a fake driver: loading, editing, the
// refused save and the deviation list with its colours.
#include "core/FormatSettings.h"
#include "support/QtApp.h"
#include "support/RecordFakes.h"
#include "ui/Boundary.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Feeds the bounds window a two-day report and a fake command object in place of the server, then
// works its grid and buttons. Bounds are loaded from the fake, edited in the grid, and either
// refused or recorded in the fake's Sent list. The check then compares the report's readings with
// the grid's bounds and groups the deviations by parameter.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

// Columns start with the date, but Strings hold values only, so Strings[0] belongs to T1 and
// Strings[1] to T2. The report keeps a pointer to device, which must outlive it.
TReport Report(TDevice &device) {
  TReport r;
  r.Device = &device;
  r._Type = rtDaily;
  for (const char *name : {"Дата", "T1", "T2"})
    r.Columns.push_back({QString::fromUtf8(name), {}, true});
  TReportItem a, b;
  a.DateTime = EncodeDateTime(2024, 3, 1);
  a.Strings = {QStringLiteral("12.5"), QStringLiteral("40")};
  b.DateTime = EncodeDateTime(2024, 3, 2);
  // "---" is a reading that is not a number.
  b.Strings = {QStringLiteral("-1"), QStringLiteral("---")};
  r.Items = {a, b};
  return r;
}

TEST(BoundaryWindow, EditSaveAndCheck) {
  TDevice device;
  TFakeBoundaryCommands fake;
  fake.Server = {{QStringLiteral("T1"), 0, 10, true}};
  TfrmBoundary window(nullptr, nullptr, Report(device), &fake);
  QStringList boxes;
  window.SetMessageBoxShow([&](QMessageBox::Icon, const QString &text) { boxes << text; });
  // Must be set before the first edit: the question would otherwise open a dialog during the run.
  window.SetAskRestore([](const QString &) { return false; }); // Cancel: keep the edit
  window.show();
  window.btnReloadClick();
  auto *grid = window.findChild<QTableWidget *>(QStringLiteral("dbgrdBoundary"));
  auto *save = window.findChild<QPushButton *>(QStringLiteral("btnSave"));
  ASSERT_TRUE(grid && save);
  // The server knows bounds for T1 alone; the second row is T2, taken from the report's columns.
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("10.000"));
  EXPECT_TRUE(save->isEnabled());

  // Min above Max, kept on Cancel, but not saved.
  grid->item(0, 1)->setText(QStringLiteral("20"));
  // Min 20 against Max 10: one box appears and nothing reaches the fake.
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_EQ(boxes.size(), 1);
  EXPECT_TRUE(fake.Sent.empty());
  grid->item(0, 1)->setText(QStringLiteral("0"));
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_EQ(fake.Sent.size(), 1u);
  EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(), QStringLiteral("Границы сохранены."));

  QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btnCheck")), Qt::LeftButton);
  auto *list = window.findChild<QTreeWidget *>(QStringLiteral("lvDeviations"));
  ASSERT_EQ(list->topLevelItemCount(), 1); // T2 has no bounds
  QTreeWidgetItem *group = list->topLevelItem(0);
  EXPECT_EQ(group->text(0), QStringLiteral("По параметру \"T1\""));
  // T1 is bounded by 0 and 10. The first day's 12.5 exceeds the maximum by 2.5, shown as +2.500;
  // the second day's -1 is below the minimum and gets the other colour.
  ASSERT_EQ(group->childCount(), 2);
  EXPECT_EQ(group->child(0)->text(2), QStringLiteral("+2.500"));
  EXPECT_EQ(group->child(0)->background(0).color(), TfrmBoundary::kAboveColor);
  EXPECT_EQ(group->child(1)->background(0).color(), TfrmBoundary::kBelowColor);
}

TEST(BoundaryWindow, FailedLoadOffersNoSave) {
  TDevice device;
  TFakeBoundaryCommands fake;
  // Set before the reload, so there are no bounds to show. Saving has to stay disabled, or an
  // empty grid could replace what the server holds.
  fake.Fail = true;
  TfrmBoundary window(nullptr, nullptr, Report(device), &fake);
  window.btnReloadClick();
  EXPECT_EQ(window.findChild<QTableWidget *>(QStringLiteral("dbgrdBoundary"))->rowCount(), 0);
  EXPECT_FALSE(window.findChild<QPushButton *>(QStringLiteral("btnSave"))->isEnabled());
  EXPECT_TRUE(window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().startsWith(QStringLiteral("Не удалось")));
}

} // namespace
