// The window "Графики и анализ" offscreen against the demo server: a heat
// meter's plain chart and its temperature analysis on both pages, a terminal
// node refused, a second activation that keeps the operator's choice, the
// contract menu of the right-clicked node, and the landscape print.
#include "category/CategoryModel.h"
#include "category/ClientCategory.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/QtApp.h"
#include "support/Windows.h"
#include "ui/Analysis.h"
#include "chart/ChartRenderer.h"
#include "ui/Contract.h"
#include "ui/TerminalTreePanel.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

// Drives the chart window as an operator would, by setting its widgets and calling its click
// handlers, and checks the chart description, labels and message texts that result. One demo
// server serves the whole suite, while each test gets its own connection and window. Message boxes
// are diverted into a list, so a refusal is read as text instead of blocking the run. Tests that
// need a chart set a period first, then try the heat meters until one is shown without a box.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

// Connect and controller come from TControllerSession. The window works through that controller,
// so it has to be gone before the base classes are destroyed; TearDown sees to that.
struct TAnalysisWindow : ::testing::Test, TControllerSession {
  static inline TDemoServer *server = nullptr;
  // The server is only started here. Whether it came up is checked in SetUp, where a failed ASSERT
  // stops the test that needs it.
  static void SetUpTestSuite() { server = new TDemoServer({QStringLiteral("--terminals"), QStringLiteral("20")}); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  TfrmAnalysis *window = nullptr;
  // Texts of the message boxes in the order shown; the icon is dropped. It grows during a test, so
  // a check for an exact list needs a clear() before it when earlier steps may have added a box.
  QStringList boxes;

  void SetUp() override {
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    ASSERT_TRUE(Connect(server->Address()));
    window = TCoreForm::ShowSingle<TfrmAnalysis>(nullptr, &controller);
    // Set before anything is clicked: a real modal box would wait for an answer that never comes
    // in an offscreen run.
    window->SetMessageBoxShow([this](QMessageBox::Icon, const QString &text) { boxes << text; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(window->TreePanel()->UI() && Tree()->model());
    // Rows() walks the model and would find collapsed nodes too, but visualRect() is empty for a
    // row under a collapsed parent, and the contract menu test needs that rectangle.
    Find<QToolButton>(window, "btnExpandAll")->click();
  }
  // googletest calls this even after a failed ASSERT in SetUp; window is then possibly still null,
  // which delete accepts.
  void TearDown() override { delete window; }

  QTreeView *Tree() { return window->TreePanel()->Tree(); }
  // Asked from the panel at each call and not kept, because a reload of the tree replaces the
  // lists behind it.
  const TNodeStore &Store() { return window->TreePanel()->UI()->CurrentCategory()->Store(); }
  // The tree's rows whose node is of `kind`, in tree order.
  std::vector<QModelIndex> Rows(TCategoryNodeKind kind) {
    std::vector<QModelIndex> out;
    QAbstractItemModel *model = Tree()->model();
    // The lambda receives itself as self in order to recurse. The explicit void return type is
    // required, since a deduced one would not be known yet at the inner call.
    const auto visit = [&](const QModelIndex &parent, auto &&self) -> void {
      for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        // NodeRole holds the node's number in the store, not the node; the kind has to be looked
        // up there.
        if (Store().Data(index.data(TCategoryModel::NodeRole).toInt()).Kind == kind)
          out.push_back(index);
        // Children come right after their parent, whatever the parent's kind, so front() and
        // back() of the result are the topmost and lowest matches in the tree.
        self(index, self);
      }
    };
    visit(QModelIndex(), visit);
    return out;
  }
  // The last whole hour and two days before it.
  void SetPeriod() {
    // Worked in days: at 14:37 the hours are floored to 14:00 and one more hour is taken off,
    // giving 13:00. The period then runs from 13:00 two days earlier, and the hour still in
    // progress stays out of it.
    const QDateTime to = DaysToDateTime(std::floor(NowDays() * 24) / 24 - 1.0 / 24);
    const QDateTime from = to.addDays(-2);
    Find<QDateEdit>(window, "dtpUp")->setDate(from.date());
    Find<QTimeEdit>(window, "dtpUpTime")->setTime(from.time());
    Find<QDateEdit>(window, "dtpDown")->setDate(to.date());
    Find<QTimeEdit>(window, "dtpDownTime")->setTime(to.time());
  }
  const charts::TChartSpec &Spec() { return Find<TChartView>(window, "chtChart")->Spec(); }
  // Selects the heat meters in turn and shows each until one shows without
  // a box (the demo server has models this build does not decode, and
  // objects without a contract); false when none did.
  bool ShowSomeMeter() {
    // The list is cleared before each try, so after a failure boxes holds the messages of the last
    // meter tried; callers print them. The chosen meter stays selected on success.
    for (const QModelIndex &meter : Rows(nkDevice)) {
      Tree()->setCurrentIndex(meter);
      boxes.clear();
      window->IBShowReportClick();
      if (boxes.isEmpty())
        return true;
    }
    return false;
  }
};

} // namespace

TEST_F(TAnalysisWindow, OnlyHeatMetersWithHelpAndThePeriodOfTheLastDay) {
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Графики и анализ"));
  EXPECT_EQ(Find<QLabel>(window, "lblHelpCaption")->text(),
            QStringLiteral("Форма просмотра данных в графическом виде и их анализа"));
  EXPECT_TRUE(Find<QLabel>(window, "lblHelpInfo")->text().endsWith(QStringLiteral("удерживайте левую кнопку мыши")));
  const std::vector<QModelIndex> meters = Rows(nkDevice);
  ASSERT_FALSE(meters.empty());
  for (const QModelIndex &m : meters)
    EXPECT_EQ(Store().Data(m.data(TCategoryModel::NodeRole).toInt()).Device()->Group, dvgHeatMeter);
  const QDateTime up(Find<QDateEdit>(window, "dtpUp")->date(), Find<QTimeEdit>(window, "dtpUpTime")->time());
  const QDateTime down(Find<QDateEdit>(window, "dtpDown")->date(), Find<QTimeEdit>(window, "dtpDownTime")->time());
  // The two ends are a day apart, 86400 s, with a minute of tolerance. The end may lie up to two
  // minutes from the current time, which leaves room for a slow start of the test.
  EXPECT_NEAR(up.secsTo(down), 86400, 60);
  EXPECT_LE(std::abs(down.secsTo(QDateTime::currentDateTime())), 120);
  EXPECT_FALSE(Find<QTabWidget>(window, "pgcAnalysis")->tabBar()->isVisible());
}

// Activation turns no event loop of its own: a click that comes while the
// tree loads is handled after the load, not inside it.
TEST_F(TAnalysisWindow, AClickWhileTheTreeLoadsWaitsForTheLoad) {
  TLateClick click;
  click.Run([&] { window->FormActivate(); });
  EXPECT_EQ(click.Inside(), 0);
  EXPECT_EQ(click.After(), 1) << "the click is not lost either";
  EXPECT_TRUE(Tree()->model() && Tree()->model()->rowCount() > 0);
}

TEST_F(TAnalysisWindow, PlainChartThenAnalysisOnBothPages) {
  SetPeriod();
  auto *pages = Find<QTabWidget>(window, "pgcAnalysis");
  // The analysis box is still unchecked here, so the meter that passes gives the plain chart.
  ASSERT_TRUE(ShowSomeMeter()) << boxes.join('\n').toStdString();
  EXPECT_GT(Find<QComboBox>(window, "cbbSystems")->count(), 0);
  EXPECT_TRUE(Find<QRadioButton>(window, "rbCH")->isChecked());
  EXPECT_EQ(Spec().Title, QStringLiteral("Часовые отчетные данные"));
  EXPECT_GT(Spec().Series.size(), 1u);
  // The description and the drawn chart must agree: one Qt series for each series of the spec.
  EXPECT_EQ(Find<TChartView>(window, "chtChart")->chart()->series().size(), int(Spec().Series.size()));

  auto *check = Find<QCheckBox>(window, "chkAnalysisTemperature");
  check->setChecked(true);
  EXPECT_TRUE(pages->tabBar()->isVisible());
  // Checking the box reveals the tabs, but the chart is requested anew here. The search starts
  // again from the first meter and may end on another one, because the analysis also needs a
  // contract.
  ASSERT_TRUE(ShowSomeMeter()) << "no heat meter of the demo server has a contract";
  EXPECT_EQ(Spec().Title, QStringLiteral("Анализ температуры теплоносителя"));
  EXPECT_EQ(Spec().Series.size(), 3u);
  // The page must be current before the memo is tested below: isVisibleTo() is false for a widget
  // on a tab page that is not shown.
  pages->setCurrentWidget(Find<QWidget>(window, "tsAnalysis"));
  EXPECT_EQ(Find<QLabel>(window, "lblAssayTitle")->text(),
            QStringLiteral("По результатам анализа температуры теплоносителя было установлено, что"));
  EXPECT_TRUE(Find<QLabel>(window, "lblAssayPeriod")->text().startsWith(QStringLiteral("за период с ")));
  EXPECT_FALSE(Find<QLabel>(window, "lblAssayMessage")->text().isEmpty());
  // The memo is visible exactly when it has text, so the check holds whether or not the analysis
  // found something to list.
  EXPECT_EQ(Find<QPlainTextEdit>(window, "mmoText")->isVisibleTo(window),
            !Find<QPlainTextEdit>(window, "mmoText")->toPlainText().isEmpty());
  // Done while the analysis page is current, to show that unchecking leads back to the chart page
  // and not just hides the tabs.
  check->setChecked(false);
  EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tsGraphics"));
  EXPECT_FALSE(pages->tabBar()->isVisible());
}

TEST_F(TAnalysisWindow, TerminalNodeAndMissingSystemAreRefused) {
  const std::vector<QModelIndex> terminals = Rows(nkTerminal);
  ASSERT_FALSE(terminals.empty());
  Tree()->setCurrentIndex(terminals.front());
  window->IBShowReportClick();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("Не выбран прибор для загрузки показаний!\r\n Пожалуйста, выберите "
                                              "прибор учета в левой части окна.")});
  Tree()->setCurrentIndex(Rows(nkDevice).front());
  auto *systems = Find<QComboBox>(window, "cbbSystems");
  // No current system stands for a meter without any. Both radio buttons must follow and lose
  // their mark.
  systems->setCurrentIndex(-1);
  EXPECT_FALSE(Find<QRadioButton>(window, "rbCH")->isChecked());
  EXPECT_FALSE(Find<QRadioButton>(window, "rbGVS")->isChecked());
  // Drops the refusal of the terminal node, so that the next comparison sees one box alone.
  boxes.clear();
  window->IBShowReportClick();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("Отсутствует список в группе \"") +
                               Find<QGroupBox>(window, "grpTypeReport")->title() +
                               QStringLiteral("\"!\r\nОбратитесь в обслуживающую организацию.")});
}

TEST_F(TAnalysisWindow, ActivatingAgainKeepsTreeSelectionAndPeriodReloadingKeepsTheMeter) {
  // The last meter, so that a fall back to the first one would be noticed wherever the tree has
  // several.
  const QModelIndex meter = Rows(nkDevice).back();
  Tree()->setCurrentIndex(meter);
  const TNodeId node = window->TreePanel()->CurrentNode();
  const QAbstractItemModel *model = Tree()->model();
  // A fixed date and an odd time, which a reset to the default period of the last day would
  // overwrite.
  const QDate up(2026, 3, 1);
  Find<QDateEdit>(window, "dtpUp")->setDate(up);
  Find<QTimeEdit>(window, "dtpUpTime")->setTime(QTime(7, 15));
  window->resize(1100, 700);
  const QSize size = window->size();

  EXPECT_EQ(TCoreForm::ShowSingle<TfrmAnalysis>(nullptr, &controller), window);
  // Lets work queued by the activation run before the state is compared. The same model pointer
  // then shows that the tree was not rebuilt.
  QApplication::processEvents();
  EXPECT_EQ(Tree()->model(), model);
  EXPECT_EQ(window->TreePanel()->CurrentNode(), node);
  EXPECT_EQ(Find<QDateEdit>(window, "dtpUp")->date(), up);
  EXPECT_EQ(Find<QTimeEdit>(window, "dtpUpTime")->time(), QTime(7, 15));
  EXPECT_EQ(window->size(), size);

  // Another display mode reloads the tree into new lists: the same meter is
  // chosen again there, with its systems.
  const qint32 rid = window->TreePanel()->Device(node)->RID;
  // The meter is remembered by RID and its number of systems, since node numbers and device
  // pointers taken before the reload belong to the old lists.
  const int systems = Find<QComboBox>(window, "cbbSystems")->count();
  ASSERT_GT(systems, 0);
  auto *mode = Find<QComboBox>(window, "cbbTreeDisplayFilter");
  // Picks an index that differs from the current one in either case: 0 becomes 1, anything else
  // becomes 0. Setting the same index again would emit no change signal.
  mode->setCurrentIndex(mode->currentIndex() == 0 ? 1 : 0);
  const TDevice *again = window->TreePanel()->Device(window->TreePanel()->CurrentNode());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->RID, rid);
  EXPECT_EQ(Find<QComboBox>(window, "cbbSystems")->count(), systems);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

TEST_F(TAnalysisWindow, ContractMenuOpensTheRightClickedTerminal) {
  const std::vector<QModelIndex> terminals = Rows(nkTerminal);
  // With a single terminal the selected and the right-clicked node would be the same and the test
  // would prove nothing.
  ASSERT_GE(terminals.size(), 2u);
  // The selection stays on the first terminal; the menu was opened on the last.
  Tree()->setCurrentIndex(terminals.front());
  const TNodeId popup = terminals.back().data(TCategoryModel::NodeRole).toInt();
  Tree()->scrollTo(terminals.back());
  // The signal is emitted by hand with a point in viewport coordinates, hence the scroll before
  // it. The menu is still open afterwards, so the handler must not block until it closes.
  emit Tree()->customContextMenuRequested(Tree()->visualRect(terminals.back()).center());
  EXPECT_EQ(window->PopupNode(), popup);
  auto *menu = Find<QMenu>(window, "pmObjectContract");
  EXPECT_TRUE(menu->isVisible());
  menu->close();
  window->mniShowObjectContractClick();
  TfrmContract *contract = TfrmContract::Instance();
  ASSERT_NE(contract, nullptr);
  // Compares pointers: the contract window has to work on the very terminal of the store, the
  // clicked one and not the selected one.
  EXPECT_EQ(contract->Presenter().Terminal(), Store().Data(popup).Terminal());
  // The fixture deletes only its own window; this second one belongs to the test.
  delete contract;
}

TEST_F(TAnalysisWindow, ExportPrintsTheChartOnALandscapePage) {
  // No chart has been built yet, so the export must end in a box and not in an empty print.
  window->IBExportClick();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("Нет графика для печати. Пожалуйста, постройте график.")});
  SetPeriod();
  ASSERT_TRUE(ShowSomeMeter()) << boxes.join('\n').toStdString();
  QSizeF page;
  int pages = 0;
  QString text;
  window->SetPreviewShow([&](const QString &path) {
    QPdfDocument pdf;
    // A failed ASSERT leaves the lambda only. The page count then stays 0 and the check after the
    // export fails as well.
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    pages = pdf.pageCount();
    page = pdf.pagePointSize(0);
    text = pdf.getAllText(0).text();
  });
  window->IBExportClick();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
  EXPECT_EQ(pages, 1);
  // PDF points are 1/72 inch: 297 mm / 25.4 * 72 is about 842, and 210 mm about 595.
  EXPECT_NEAR(page.width(), 842, 2); // A4 across
  EXPECT_NEAR(page.height(), 595, 2);
  EXPECT_TRUE(text.contains(Spec().Title)) << text.toStdString(); // the chart laid out, not blank
}
