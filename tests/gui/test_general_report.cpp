// The "Сводный отчет" window offscreen against the demo server: the tree
// with check boxes, a heat summary of three ticked meters against their own
// daily reports, the stale report, the kinds with times of day, and the main
// window's menu item.
#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/QtApp.h"
#include "support/Windows.h"
#include "ui/GeneralReport.h"
#include "ui/MainEntries.h"
#include "ui/TerminalTreePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Runs the summary report window against a demo server process shared by the tests here, with a
// fresh connection and window for each of them. Activating the window loads the terminal tree;
// ticked meter nodes and the chosen period then form the request, and the result fills a grouped
// list. The main test rebuilds the expected figures from the meters' own daily reports instead of
// using fixed numbers. Others check which controls go with a meter kind, what the window refuses,
// and that clicks arriving during a load are put off.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

struct TWindowTest : ::testing::Test, TControllerSession {
  static inline TDemoServer *server = nullptr;
  // Starting the server once for the suite spares a start per test. SetUp checks Ok(), so a failed
  // start shows up as a failure with the server's error text.
  static void SetUpTestSuite() { server = new TDemoServer({QStringLiteral("--terminals"), QStringLiteral("40")}); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  TfrmGeneralReport *window = nullptr;
  QStringList boxes;

  void SetUp() override {
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    ASSERT_TRUE(Connect(server->Address()));
    window = new TfrmGeneralReport(nullptr, &controller);
    // Message boxes are collected as text, since a real modal box would stop the test. An empty
    // list therefore means that nothing was refused.
    window->SetMessageBoxShow([this](QMessageBox::Icon, const QString &text) { boxes << text; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    // The first activation loads the tree.
    QTRY_VERIFY_WITH_TIMEOUT(window->TreePanel()->UI() && window->TreePanel()->Tree()->model(), 30000);
  }
  // The window uses the controller inherited by the fixture, so it is deleted here, before the
  // fixture itself is destroyed.
  void TearDown() override { delete window; }

  QTreeView *Tree() { return window->TreePanel()->Tree(); }
  // Ticks the meter nodes of `rids` as the operator does, the tree expanded.
  void Tick(const std::vector<qint32> &rids) {
    Find<QToolButton>(window, "btnExpandAll")->click();
    QAbstractItemModel *model = Tree()->model();
    // A lambda cannot name itself, so it receives itself as the second argument in order to
    // descend the tree.
    const auto visit = [&](const QModelIndex &parent, auto &&self) -> void {
      for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        const TNodeId node = index.data(TCategoryModel::NodeRole).toInt();
        const TCategoryNodeData &data = window->TreePanel()->UI()->CurrentCategory()->Store().Data(node);
        // The kind is tested first, because Device() is wanted only for meter nodes. Setting the
        // check role goes through the model, so the window sees the tick as it would see a user's.
        if (data.Kind == nkDevice && std::find(rids.begin(), rids.end(), data.Device()->RID) != rids.end())
          model->setData(index, Qt::Checked, Qt::CheckStateRole);
        self(index, self);
      }
    };
    visit(QModelIndex(), visit);
  }
  // Gives the first n matching meters in terminal order, or fewer if there are not enough, so
  // callers have to check the size. The pointers lead into the window's own terminal list and do
  // not survive its reload.
  std::vector<TDevice *> Meters(const std::function<bool(const TDevice &)> &test, size_t n) {
    std::vector<TDevice *> out;
    for (TTerminal &t : *window->TreePanel()->UI()->Terminals())
      for (TDevice &d : t.Devices)
        if (out.size() < n && test(d))
          out.push_back(&d);
    return out;
  }
};

// The 10th exists in each month and, a month back, lies wholly in the past. On 31 March,
// addMonths(-1) lands on the last day of February and the result is 10 February.
double LastMonth() {
  const QDate d = QDate::currentDate().addMonths(-1);
  return DateToDays(QDate(d.year(), d.month(), 10));
}

} // namespace

TEST_F(TWindowTest, OpensWithTheDailyHeatChoiceAndNoPulseCounters) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Сводный отчет"));
  EXPECT_TRUE(Find<QRadioButton>(window, "RGTypeReports_1")->isChecked()) << "Суточный";
  QComboBox *kinds = Find<QComboBox>(window, "cbbTreeMeterFilter");
  QStringList items;
  for (int i = 0; i < kinds->count(); ++i)
    items << kinds->itemText(i);
  EXPECT_EQ(items, QStringList({"Теплосчетчики", "Электросчетчики", "Водосчетчики"}));
  EXPECT_EQ(Find<QComboBox>(window, "cbbSystems")->currentText(), QStringLiteral("Группа параметров 1"));
  EXPECT_EQ(Find<QToolButton>(window, "btnExpandAll")->text(), QStringLiteral("+"));
  EXPECT_EQ(Find<QToolButton>(window, "btnCollapsAll")->toolTip(), QStringLiteral("Свернуть все"));
  EXPECT_TRUE(Tree()->model()->index(0, 0).flags() & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(Find<QTimeEdit>(window, "dtpUpTime")->isVisible());

  // Nothing fetched yet: the export refuses.
  window->IBExportClick();
  // value() gives an empty string when no box was shown, so a missing refusal fails the comparison
  // instead of crashing.
  EXPECT_EQ(boxes.value(0), TFormDriverGeneralReport::StaleExportText());
  // Nothing ticked: the join fails with the reason.
  window->IBShowReportClick();
  EXPECT_TRUE(boxes.value(1).startsWith(TFormDriverGeneralReport::JoinErrorText())) << boxes.join('|').toStdString();
  // The right-hand panel must be usable after the failed report, so that the operator can correct
  // the choice.
  EXPECT_TRUE(window->findChild<QWidget *>(QStringLiteral("PRight"))->isEnabled());

  EXPECT_NE(FindMainEntry(QStringLiteral("mniGeneralReport")), nullptr) << "the main window's menu item opens it";
}

// The window's own steps turn no event loop of theirs: a click that comes
// while the tree loads is handled after the load, not inside it (where it
// could start a second reload of the same tree).
TEST_F(TWindowTest, AClickWhileTheTreeLoadsWaitsForTheLoad) {
  QComboBox *kinds = Find<QComboBox>(window, "cbbTreeMeterFilter");
  TLateClick click;
  click.Run([&] { window->FormActivate(); });
  // Changing the kind reloads the tree too. With one click per run, both are expected after the
  // loads and none inside.
  click.Run([&] { kinds->setCurrentIndex(1); });
  EXPECT_EQ(click.Inside(), 0);
  EXPECT_EQ(click.After(), 2) << "the clicks are not lost either";
  EXPECT_TRUE(Find<QTimeEdit>(window, "dtpUpTime")->isVisible()) << "the kind change ran to its end";
}

TEST_F(TWindowTest, ThreeTickedMetersMatchTheirOwnDailyReports) {
  const std::vector<TDevice *> meters =
      Meters([](const TDevice &d) { return (d._Type == 9 || d._Type == 22) && !d.Systems.Items.empty(); }, 3);
  ASSERT_EQ(meters.size(), 3u);
  Find<QDateTimeEdit>(window, "DTPUp")->setDateTime(DaysToDateTime(LastMonth()));
  Tick({meters[0]->RID, meters[1]->RID, meters[2]->RID});
  ASSERT_EQ(window->CheckedNodes().size(), 3u);

  window->IBShowReportClick();
  ASSERT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
  QTreeWidget *list = Find<QTreeWidget>(window, "LVReports");
  ASSERT_EQ(list->topLevelItemCount(), 1);
  QTreeWidgetItem *group = list->topLevelItem(0);
  EXPECT_TRUE(group->text(0).startsWith(QStringLiteral("Сводный отчет по группе приборов учета \"Теплосчетчик\".")));
  // Rows 0 to 2 are the meters, row 3 the separator and row 4 the totals.
  ASSERT_EQ(group->childCount(), 5) << "three meters, the separator and the totals";
  EXPECT_EQ(group->child(4)->text(0), QStringLiteral("Итого за период"));

  double total = 0;
  for (int i = 0; i < 3; ++i) {
    // Rows in tree order: find the meter by its serial in the caption.
    QTreeWidgetItem *row = group->child(i);
    TDevice *meter = nullptr;
    for (TDevice *d : meters)
      if (row->text(0).contains(QStringLiteral("№") + d->Serial + QStringLiteral(",")))
        meter = d;
    ASSERT_NE(meter, nullptr) << row->text(0).toStdString();
    TReport own;
    ASSERT_TRUE(session->driver.GetReport(meter, rtDaily, &meter->Systems.Items.front(), LastMonth(), LastMonth(), &own));
    // The two meter types name their energy column differently, so the column is looked up by name
    // in the meter's own report.
    const QString energy = meter->_Type == 9 ? QStringLiteral("W") : QStringLiteral("Q1");
    int column = -1;
    // Columns has one leading entry without a value in Strings, hence the shift by one: the column
    // at index 3 is read from Strings[2]. A result of -1 means that the name was not found.
    for (size_t c = 1; c < own.Columns.size(); ++c)
      if (own.Columns[c].Name == energy)
        column = int(c) - 1;
    ASSERT_GE(column, 0);
    double days = 0;
    for (const TReportItem &item : own.Items)
      if (item.Strings[column] != QLatin1String("---"))
        days += item.Strings[column].toDouble();
    EXPECT_NEAR(row->text(1).toDouble(), days, 0.02) << meter->RID;
    total += row->text(1).toDouble();
  }
  // The total is compared with the sum of the figures as displayed in the rows, and the tolerance
  // leaves room for their rounding.
  EXPECT_NEAR(group->child(4)->text(1).toDouble(), total, 0.011);

  // The report matches the options: no refusal. A tick changes that.
  EXPECT_FALSE(window->Logic().Stale());
  Tick({meters[0]->RID});
  // Ticking the rest makes the choice differ from the one the rows were fetched for, so the export
  // refuses just as it did before the first report.
  Find<QToolButton>(window, "btnCheckAll")->click();
  EXPECT_TRUE(window->Logic().Stale());
  window->IBExportClick();
  EXPECT_EQ(boxes.value(0), TFormDriverGeneralReport::StaleExportText());
}

TEST_F(TWindowTest, ElectricityAndWaterTakeTimesOfDay) {
  QDateTimeEdit *up = Find<QDateTimeEdit>(window, "DTPUp");
  QDateTimeEdit *down = Find<QDateTimeEdit>(window, "DTPDown");
  // The arbitrary period shows both pickers; make them the same moment.
  Find<QComboBox>(window, "cbbTreeMeterFilter")->setCurrentIndex(1);
  EXPECT_TRUE(Find<QRadioButton>(window, "RGTypeReports_3")->isChecked()) << "Произвольный";
  // A start equal to the end leaves no period to report. With both on the 10th, the switch to
  // water meters must move the start to the 9th.
  up->setDateTime(down->dateTime());
  Find<QComboBox>(window, "cbbTreeMeterFilter")->setCurrentIndex(2);
  EXPECT_EQ(up->date(), down->date().addDays(-1)) << "the start moves a day back";
  EXPECT_TRUE(Find<QTimeEdit>(window, "dtpUpTime")->isVisible());
  EXPECT_TRUE(Find<QLabel>(window, "Label1")->isVisible());
  EXPECT_FALSE(Find<QGroupBox>(window, "RGTypeReports")->isVisible());
  EXPECT_FALSE(Find<QComboBox>(window, "cbbSystems")->isVisible());
  EXPECT_EQ(window->Kind(), tsfWaterMeter);

  // Back to heat: the report type and group come back.
  Find<QComboBox>(window, "cbbTreeMeterFilter")->setCurrentIndex(0);
  EXPECT_TRUE(Find<QGroupBox>(window, "RGTypeReports")->isVisible());
  EXPECT_FALSE(Find<QTimeEdit>(window, "dtpUpTime")->isVisible());
}
