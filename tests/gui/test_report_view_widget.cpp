// The report list in a real widget, offscreen: groups, red rows, widths,
// the header's right click and the row double click; then reports of the
// demo server laid into it by the controller, and a refused load.
#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "proto/Commands.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "ui/ReportList.h"
#include "ui/ReportViewAdapters.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Exercises the report list at three depths. The first cases fill TReportList by hand between
// BeginUpdate and EndUpdate and read the outcome back through its model, its widths and its
// signals. The adapter case wraps plain Qt widgets in views, through which the controller steers
// pickers, labels and a popup. The demo cases log in, load the network and have the controller
// fetch a report and lay it into the list. There the list's red rule calls back into a controller
// by item number, so each session is declared before the list and outlives it.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

QString Cell(const QAbstractItemModel *m, int row, int column, const QModelIndex &parent = {}) {
  return m->data(m->index(row, column, parent)).toString();
}
// Judges a row by the foreground of its first cell. A cell with no foreground yields an invalid
// QColor, which differs from red, so an unpainted row needs no case of its own.
bool Red(const QAbstractItemModel *m, int row, const QModelIndex &parent) {
  return m->data(m->index(row, 0, parent), Qt::ForegroundRole).value<QColor>() == QColor(Qt::red);
}

// Replaces whatever the list held with a single group, so a second call on the same list starts
// from scratch. The first string of a row becomes its first cell and the rest the cells after it;
// value(0) gives an empty string for an empty row instead of reading past its end. The widths are
// fitted while the update is still open.
void Fill(TReportList &list, const QStringList &columns, const std::vector<QStringList> &rows, bool collapsible) {
  list.BeginUpdate();
  list.Clear();
  list.SetGroupView(true);
  for (const QString &c : columns)
    list.AddColumn(c);
  const int g = list.AddGroup(QStringLiteral("Группа"), collapsible);
  for (const QStringList &r : rows)
    list.AddItem(g, r.value(0), r.mid(1));
  list.FitColumns();
  list.EndUpdate();
}

} // namespace

TEST(ReportListWidget, GroupsRowsAndRedRule) {
  TReportList list;
  // In Fatal mode the tester aborts the program as soon as the model breaks the item model
  // contract, so every fill below is checked for consistent signals and indexes as well. Declared
  // after the list, it is destroyed before the model it watches.
  QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  list.SetRedRule([](int item) { return item % 2 == 1; });
  list.BeginUpdate();
  list.Clear();
  list.SetGroupView(true);
  list.AddColumn(QStringLiteral("Время"));
  list.AddColumn(QStringLiteral("Код"));
  const int fixed = list.AddGroup(QStringLiteral("Первая"), false);
  const int folding = list.AddGroup(QStringLiteral("Вторая"), true);
  // The groups are filled alternately on purpose: the first receives items 0 and 2, the second
  // item 1, so an item's number and its row within the group differ.
  list.AddItem(fixed, QStringLiteral("01:00:00"), {QStringLiteral("1")});
  list.AddItem(folding, QStringLiteral("02:00:00"), {QStringLiteral("2")});
  list.AddItem(fixed, QStringLiteral("03:00:00"), {QStringLiteral("3")});
  EXPECT_EQ(list.model()->rowCount(), 0) << "nothing shows before the update ends";
  list.EndUpdate();

  const QAbstractItemModel *m = list.model();
  ASSERT_EQ(m->rowCount(), 2);
  const QModelIndex first = m->index(0, 0), second = m->index(1, 0);
  EXPECT_EQ(m->data(first).toString(), QStringLiteral("Первая"));
  EXPECT_TRUE(m->data(first, Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(list.isFirstColumnSpanned(0, {}));
  // Both groups have to start open, otherwise the collapse calls further down would prove nothing.
  EXPECT_TRUE(list.isExpanded(first) && list.isExpanded(second));
  ASSERT_EQ(m->rowCount(first), 2);
  EXPECT_EQ(Cell(m, 1, 0, first), QStringLiteral("03:00:00"));
  EXPECT_EQ(Cell(m, 1, 1, first), QStringLiteral("3"));
  // Items are numbered in the order added, whatever their group.
  EXPECT_FALSE(Red(m, 0, first));
  // This is row 1 of its group but item 2 of the list. The rule paints odd numbers, so feeding it
  // the row within the group instead of the item number would turn this row red.
  EXPECT_FALSE(Red(m, 1, first));
  EXPECT_TRUE(Red(m, 0, second));
  EXPECT_FALSE(m->flags(m->index(0, 0, first)) & Qt::ItemIsEditable);
  EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(list.font().pixelSize(), 13);

  // Only a collapsible group folds.
  list.collapse(first);
  list.collapse(second);
  EXPECT_TRUE(list.isExpanded(first));
  EXPECT_FALSE(list.isExpanded(second));

  // Flat again: items are top-level rows, no groups.
  list.BeginUpdate();
  list.Clear();
  // The view mode changes while the list is empty and the update is open, before any column or
  // item of the flat layout is added.
  list.SetGroupView(false);
  list.AddColumn(QString());
  // Group -1 means no group; in the flat view the item then becomes a top-level row.
  list.AddItem(-1, QStringLiteral("Нет данных"), {});
  list.EndUpdate();
  // The model object is still the one fetched earlier, so m reads the new rows. The indexes first
  // and second belong to the cleared rows and must not be used from here on.
  ASSERT_EQ(m->rowCount(), 1);
  EXPECT_EQ(Cell(m, 0, 0), QStringLiteral("Нет данных"));
  EXPECT_EQ(m->rowCount(m->index(0, 0)), 0);
  EXPECT_FALSE(list.rootIsDecorated());
}

TEST(ReportListWidget, ColumnsFitHeaderAndContentBothWays) {
  TReportList list;
  const QString longCell(60, QLatin1Char('8'));
  const QString longHeader = QStringLiteral("Очень длинный заголовок столбца");
  // Columns 0 and 2 get their width from a long cell, column 1 from its long header, so both
  // sources of width are tested apart from each other.
  Fill(list, {QStringLiteral("Дата"), longHeader, QStringLiteral("V")},
       {{longCell, QStringLiteral("1"), QStringLiteral("12345678901234567890")}}, false);
  const QFontMetrics fm(list.font());
  const int wide0 = list.columnWidth(0), wide2 = list.columnWidth(2);
  // The first cell sits under two indentation steps (group, then row).
  EXPECT_GE(wide0 - 2 * list.indentation(), fm.horizontalAdvance(longCell));
  EXPECT_GE(list.columnWidth(1), list.header()->fontMetrics().horizontalAdvance(longHeader));
  EXPECT_GE(wide2, fm.horizontalAdvance(QStringLiteral("12345678901234567890")));

  // Short content: the same columns shrink.
  Fill(list, {QStringLiteral("Дата"), longHeader, QStringLiteral("V")},
       {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2")}}, false);
  // A strictly smaller width shows that fitting starts afresh and that the earlier wide content
  // leaves no minimum behind. Column 1 cannot shrink the same way, because its header is
  // unchanged.
  EXPECT_LT(list.columnWidth(0), wide0);
  EXPECT_LT(list.columnWidth(2), wide2);
  EXPECT_GE(list.columnWidth(1), list.header()->fontMetrics().horizontalAdvance(longHeader));
  // On a resize a width the operator dragged is fitted again; the chosen
  // row stays chosen.
  const QModelIndex row = list.model()->index(0, 0, list.model()->index(0, 0));
  list.setCurrentIndex(row);
  // The cell "2" and the header "V" need far less than 500 pixels, so any width below that
  // afterwards proves a refit. The resize handler is called directly; the widget itself is not
  // resized.
  list.setColumnWidth(2, 500);
  TFormDriverClient controller;
  controller.ListViewResize(&list);
  EXPECT_LT(list.columnWidth(2), 500);
  // A model reset would clear the current index and the selection, so the refit has to change
  // widths without rebuilding the rows.
  EXPECT_EQ(list.currentIndex(), row);
  EXPECT_TRUE(list.selectionModel()->isRowSelected(0, row.parent()));
}

TEST(ReportListWidget, HeaderRightClickAndRowDoubleClick) {
  TReportList list;
  list.resize(500, 300);
  Fill(list, {QStringLiteral("Дата"), QStringLiteral("Q"), QStringLiteral("t1")},
       {{QStringLiteral("05.03.2024"), QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("06.03.2024"), QStringLiteral("3"), QStringLiteral("4")}},
       true);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

  QSignalSpy rightClicks(&list, &TReportList::HeaderRightClicked);
  QHeaderView *h = list.header();
  // A point three pixels inside section 1 at half the header's height, in viewport coordinates.
  // The signal reports the position in the list's own coordinates, hence the mapTo in the check
  // below.
  const QPoint at(h->sectionViewportPosition(1) + 3, h->height() / 2);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, h->viewport()->mapToGlobal(at));
  // sendEvent delivers synchronously, so the signal can be counted on the next line without
  // turning the event loop.
  QApplication::sendEvent(h->viewport(), &event);
  ASSERT_EQ(rightClicks.count(), 1);
  EXPECT_EQ(rightClicks[0][0].toInt(), 1);
  EXPECT_EQ(rightClicks[0][1].toPoint(), h->viewport()->mapTo(&list, at));

  QSignalSpy rows(&list, &TReportList::ItemDoubleClicked);
  const QModelIndex group = list.model()->index(0, 0);
  // The click lands in the last column of the second row, while the signal must carry the text of
  // that row's first cell, the date. Clicking column 0 would not tell the two apart.
  const QRect second = list.visualRect(list.model()->index(1, 2, group));
  ASSERT_TRUE(second.isValid());
  // As a real double click: a press first, then the double click.
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second.center());
  ASSERT_EQ(rows.count(), 1);
  EXPECT_EQ(rows[0][0].toString(), QStringLiteral("06.03.2024"));
  // A double click on a group header folds it and reports no row.
  const QPoint header = list.visualRect(group).center();
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, header);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, header);
  EXPECT_EQ(rows.count(), 1);
  // Fill was asked for a collapsible group here; a fixed one would stay open under the same double
  // click.
  EXPECT_FALSE(list.isExpanded(group));
}

// The controller with its fill step reachable.
struct TController : TFormDriverClient {
  using TFormDriverClient::FillReportList;
};

TEST(ReportViewAdapters, PickersLabelsAndColumnPopupThroughTheController) {
  TController controller;
  QDateTimeEdit up, down;
  up.setObjectName(QStringLiteral("DTPUp"));
  down.setObjectName(QStringLiteral("DTPDown"));
  QLabel labelUp, labelDown;
  TDateTimePickerView upView(&up), downView(&down);
  TLabelView labelUpView(&labelUp), labelDownView(&labelDown);
  up.setDateTime(DaysToDateTime(EncodeDateTime(2024, 2, 10, 15, 30)));
  controller.OnDateTimePickerChange(&upView);
  // A daily report is chosen by month, so one picker is enough and the end picker and its label
  // are hidden.
  ASSERT_TRUE(controller.UpdataDateTime(rtDaily, &upView, &downView, &labelUpView, &labelDownView));
  EXPECT_EQ(up.displayFormat(), QStringLiteral("MM.yyyy"));
  EXPECT_EQ(down.displayFormat(), QStringLiteral("dd.MM.yyyy"));
  EXPECT_EQ(labelUp.text(), QStringLiteral("Выбор месяца:"));
  EXPECT_TRUE(down.isHidden() && labelDown.isHidden());
  // The month format changes the display, not the value: the picker shows 02.2024 but still holds
  // the 10th at 15:30, so switching the report type loses nothing of the chosen moment.
  EXPECT_TRUE(SameSecond(upView.Value(), EncodeDateTime(2024, 2, 10, 15, 30)));
  ASSERT_TRUE(controller.UpdataDateTime(rtAny, &upView, &downView, &labelUpView, &labelDownView));
  EXPECT_EQ(up.displayFormat(), QStringLiteral("dd.MM.yyyy"));
  // These widgets are windows of their own, which Qt keeps hidden until they are shown, so this
  // passes only if the switch to rtAny made them visible.
  EXPECT_FALSE(down.isHidden() || labelDown.isHidden());
  EXPECT_EQ(labelDown.text(), QStringLiteral("Конец отсчета:"));

  // A ВКТ-7 report: the popup's actions carry the column names.
  TTerminal terminal;
  TDevice meter;
  meter._Type = 1;
  meter.Terminal = &terminal;
  // The vector gets its size before the report takes the address of its element; growing it
  // afterwards could move the element and leave r.System dangling.
  meter.Systems.Items.resize(1);
  TReport &r = controller.Report();
  r.Device = &meter;
  r.System = &meter.Systems.Items[0];
  r._Type = rtDaily;
  r.Columns = {{QStringLiteral("Дата"), {}, true}, {QStringLiteral("Q"), QStringLiteral("Гкал"), true},
               {QStringLiteral("t1"), QStringLiteral("°C"), true}};
  TReportItem row;
  // Two strings serve three columns, because the date is not among them: Strings[0] belongs to
  // column 1 (Q) and Strings[1] to column 2 (t1).
  row.Strings = {QStringLiteral("1.5"), QStringLiteral("70")};
  r.Items = {row};
  TDriverClient offline; // storing the choice fails: no server here
  controller.SetDriver(&offline);
  // Held by pointer so that the test can destroy the list while the controller and the popup live
  // on.
  auto list = std::make_unique<TReportList>();
  ASSERT_TRUE(controller.FillReportList(list.get(), &r));
  ASSERT_EQ(list->ColumnCount(), 3);
  QMenu menu;
  TPopupMenuView menuView(&menu);
  ASSERT_TRUE(controller.UpdateReportColumns(&menuView, QPoint(5, 5)));
  const QList<QAction *> actions = menu.actions();
  // Four actions come from three columns: Q, t1, a separator and Reset. The date column is not
  // offered, so action i stands for report column i + 1.
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->objectName(), QStringLiteral("Q"));
  EXPECT_TRUE(actions[0]->isCheckable() && actions[0]->isChecked());
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->objectName(), QStringLiteral("Reset"));
  EXPECT_EQ(actions[3]->text(), QStringLiteral("По умолчанию"));
  actions[1]->trigger(); // unticks t1: hidden at once in the list filled last
  EXPECT_FALSE(actions[1]->isChecked());
  EXPECT_FALSE(r.Columns[2].Show);
  // The list now holds the date and Q, while the report keeps all three columns and merely marks
  // t1 as not shown. That is what allows the later click to bring it back.
  ASSERT_EQ(list->ColumnCount(), 2);
  EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Q(Гкал)"));
  // Once that list is gone, a click still reaches the report and nothing else.
  list.reset();
  actions[1]->trigger();
  EXPECT_TRUE(r.Columns[2].Show);
  menu.close();
}

// ---------------------------------------------------------------- demo server

namespace {

// One login with its own controller and its own copy of the network. The base class is constructed
// first, so logs and driver exist when the constructor hands their addresses to the controller.
// Terminals point into address, and the meters handed out point into terminals, so neither
// container may be reloaded while such pointers are in use.
struct TSession : TDriverSession {
  TFormDriverClient controller;
  TTerminals terminals;
  TAddress address;

  explicit TSession(const QString &host) : TDriverSession(host) {
    controller.SetLogs(&logs);
    controller.SetDriver(&driver);
  }
  // Logs in and loads the network with the terminals' addresses linked.
  void Load() {
    // A failed ASSERT leaves only this function, not the test that called it, so callers wrap Load
    // in ASSERT_NO_FATAL_FAILURE to stop there too.
    ASSERT_TRUE(Connect()) << driver.LastError().toStdString();
    ASSERT_TRUE(driver.GetTerminalsList(&terminals)) << driver.LastError().toStdString();
    ASSERT_TRUE(driver.GetTerminalsAddress(&address)) << driver.LastError().toStdString();
    for (TTerminal &t : terminals)
      t.Address = address.FindAddress(t._Object.AddressRID);
  }
  // A meter of the model on a terminal with an address.
  TDevice *Meter(quint8 code) {
    // Takes the first match in list order and passes over meters without systems, so callers may
    // use Items[0] of the result. When nothing fits the result is null, which they assert against
    // first.
    for (TTerminal &t : terminals)
      for (TDevice &d : t.Devices)
        if (d._Type == code && t.Address && !d.Systems.Items.empty())
          return &d;
    return nullptr;
  }
};

struct ReportViewDemo : ::testing::Test {
  // One server is started for the whole suite, since the tests only read from it. If it did not
  // start, the ASSERT in SetUp keeps each test body from running and shows the reason.
  static inline std::unique_ptr<TDemoServer> server;
  static void SetUpTestSuite() { server = std::make_unique<TDemoServer>(QStringList{"--terminals", "40"}); }
  static void TearDownTestSuite() { server.reset(); }
  void SetUp() override { ASSERT_TRUE(server->Ok()) << server->Error().toStdString(); }
};

} // namespace

TEST_F(ReportViewDemo, DailyReportOfAVzljotMeterInTheList) {
  TSession s(server->Address());
  ASSERT_NO_FATAL_FAILURE(s.Load());
  TDevice *d = s.Meter(17);
  ASSERT_NE(d, nullptr);

  TReportList list;
  list.SetRedRule([&](int item) { return s.controller.IsReportItemRed(item); });
  QComboBox systems;
  TComboBoxView systemsView(&systems);
  QString caption;
  ASSERT_TRUE(s.controller.UpdateSystems(d, &systemsView, caption));
  EXPECT_EQ(caption, d->Systems.Name);
  ASSERT_EQ(systems.count(), int(d->Systems.Items.size()));
  const QString system = systems.currentText();

  // The 10th is given as both start and end, yet a daily report covers the whole month around it:
  // 2024 is a leap year, so February gives 29 rows, from the 1st to the 29th.
  const double feb = EncodeDateTime(2024, 2, 10);
  ASSERT_TRUE(s.controller.UpdateReport(&list, d, rtDaily, system, feb, feb))
      << s.controller.ReportError().toStdString();
  EXPECT_TRUE(s.controller.ReportError().isEmpty());
  const QAbstractItemModel *m = list.model();
  ASSERT_EQ(m->rowCount(), 1);
  const QModelIndex group = m->index(0, 0);
  EXPECT_EQ(m->data(group).toString(), GetTerminalAddressSerialToStr(d->Terminal) +
                                           QStringLiteral(". Отчетные данные за 02.2024, ") + system);
  ASSERT_EQ(m->rowCount(group), 29);
  EXPECT_EQ(Cell(m, 0, 0, group), QStringLiteral("01.02.2024"));
  EXPECT_EQ(Cell(m, 28, 0, group), QStringLiteral("29.02.2024"));
  // One list column per shown report column, values in column order.
  const TReport &r = s.controller.Report();
  QStringList shown;
  for (const TReportColumn &c : r.Columns)
    if (c.Show)
      shown << (c.Value.isEmpty() ? c.Name : c.Name + QLatin1Char('(') + c.Value + QLatin1Char(')'));
  ASSERT_EQ(list.ColumnCount(), shown.size());
  for (int c = 0; c < shown.size(); ++c)
    EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), shown[c]);
  EXPECT_TRUE(shown.contains(QStringLiteral("tхв(°C)"))) << shown.join(u'|').toStdString();
  // Column 0 shows the date, which is not part of Strings, so list column 1 matches Strings[0].
  EXPECT_EQ(Cell(m, 3, 1, group), r.Items[3].Strings[0]);
  for (int i = 0; i < 29; ++i)
    EXPECT_FALSE(Red(m, i, group)) << i;
  for (int c = 0; c < list.ColumnCount(); ++c)
    EXPECT_GE(list.columnWidth(c), list.header()->sectionSizeHint(c)) << c;
}

TEST_F(ReportViewDemo, DaysWithoutDataAreRedAndAbnormalSituationsGroupPerDay) {
  TSession s(server->Address());
  ASSERT_NO_FATAL_FAILURE(s.Load());
  // This month's days from today on have not ended: the server has no row
  // for them yet.
  TDevice *d = s.Meter(9);
  ASSERT_NE(d, nullptr);
  TReportList list;
  list.SetRedRule([&](int item) { return s.controller.IsReportItemRed(item); });
  const QDate today = QDate::currentDate();
  const double day = DateToDays(today);
  ASSERT_TRUE(s.controller.UpdateReport(&list, d, rtDaily, d->Systems.Items[0].Name, day, day))
      << s.controller.ReportError().toStdString();
  const QAbstractItemModel *m = list.model();
  const QModelIndex group = m->index(0, 0);
  // The list has a row for every day of the month, with or without data, so a day sits at row day
  // - 1: the 10th at row 9.
  ASSERT_EQ(m->rowCount(group), today.daysInMonth());
  EXPECT_EQ(Cell(m, today.day() - 1, 0, group), DateToStr(day));
  EXPECT_TRUE(Red(m, today.day() - 1, group));
  // The last day of the month is today or later on whatever date the test runs, so it has not
  // ended either.
  EXPECT_TRUE(Red(m, today.daysInMonth() - 1, group));
  // On the 1st there is no yesterday in this month, and the row index would be -1.
  if (today.day() > 1) {
    EXPECT_FALSE(Red(m, today.day() - 2, group)) << "yesterday has ended";
  }

  // The same list is filled again with another layout: instead of one group for the period there
  // is now one group per day, with the situations of that day as its rows.
  ASSERT_TRUE(s.controller.UpdateReportErrors(&list, d, rtDaily, d->Systems.Items[0].Name,
                                              EncodeDateTime(2024, 3, 1), 0))
      << s.controller.ReportError().toStdString();
  const TReportErrors &e = s.controller.Errors();
  ASSERT_EQ(m->rowCount(), int(e.Items.size()));
  EXPECT_EQ(m->data(m->index(0, 0)).toString(), GetTerminalAddressSerialToStr(d->Terminal) +
                                                     QStringLiteral(". Нештатные ситуации за ") +
                                                     DateToStr(e.Items[0].Day));
  EXPECT_EQ(m->rowCount(m->index(0, 0)), e.Items[0].Count());
  EXPECT_FALSE(Red(m, 0, m->index(0, 0))) << "abnormal situations are never red";
}

TEST_F(ReportViewDemo, RefusedLoadKeepsTheListAndTheReason) {
  // Only the report data command is refused, so login and the loading of the network still succeed
  // and the failure comes from the report itself.
  TDemoServer refusing(QStringList{"--terminals", "40"} + fault::Refuse(cmdReportData));
  ASSERT_TRUE(refusing.Ok()) << refusing.Error().toStdString();
  TSession good(server->Address()), bad(refusing.Address());
  ASSERT_NO_FATAL_FAILURE(good.Load());
  ASSERT_NO_FATAL_FAILURE(bad.Load());
  TReportList list;
  list.SetRedRule([&](int item) { return bad.controller.IsReportItemRed(item); });
  const double day = EncodeDateTime(2024, 3, 5);
  TDevice *d = good.Meter(22);
  ASSERT_NE(d, nullptr);
  // The list is filled through the healthy session first, so there is something on screen that the
  // refused load could destroy.
  ASSERT_TRUE(good.controller.UpdateReport(&list, d, rtHour, d->Systems.Items[0].Name, day, day));
  ASSERT_GT(list.ItemCount(), 0);

  // The meter is looked up again because its pointer belongs to the session that loaded it.
  TDevice *same = bad.Meter(22);
  ASSERT_NE(same, nullptr);
  const int rows = list.ItemCount(), columns = list.ColumnCount();
  EXPECT_FALSE(bad.controller.UpdateReport(&list, same, rtHour, same->Systems.Items[0].Name, day, day));
  EXPECT_EQ(list.ItemCount(), rows);
  EXPECT_EQ(list.ColumnCount(), columns);
  EXPECT_FALSE(bad.controller.ReportError().isEmpty());
  // Each controller holds its own report: the rows still in the list came from the good one, and
  // the refused one stays empty.
  EXPECT_EQ(bad.controller.Report().Items.size(), 0u) << "nothing was loaded into it";
}
