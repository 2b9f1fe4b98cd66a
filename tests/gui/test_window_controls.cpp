// What the operator meets in the windows' controls, offscreen: digits typed
// into every date and time field, the tree's "+" and "-", header rows and
// labels that show their whole text, and the same link state in every
// terminal tree as in the main one.
#include "category/CategoryModel.h"
#include "category/ClientCategory.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "support/DemoServer.h"
#include "support/QtApp.h"
#include "support/RecordFakes.h"
#include "support/Windows.h"
#include "ui/Analysis.h"
#include "ui/Boundary.h"
#include "ui/ConnectOptions.h"
#include "ui/Contract.h"
#include "ui/DateVerification.h"
#include "ui/GeneralReport.h"
#include "ui/MassPrinting.h"
#include "ui/ReportList.h"
#include "ui/ReportPage.h"
#include "ui/TerminalTreePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <set>

ORVENT_TEST_APPLICATION(QApplication)

namespace {

// One demo network for every test of this file.
struct TWindowControls : ::testing::Test, TControllerSession {
  static inline TDemoServer *server = nullptr;
  static void SetUpTestSuite() { server = new TDemoServer({QStringLiteral("--terminals"), QStringLiteral("40")}); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    ASSERT_TRUE(Connect(server->Address()));
  }

  // The window of kind T shown as its menu item shows it, its tree loaded.
  template <class T> T *OpenWithTree() {
    T *window = TCoreForm::ShowSingle<T>(nullptr, &controller);
    window->SetMessageBoxShow([this](QMessageBox::Icon, const QString &text) { boxes << text; });
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->TreePanel()->UI() && window->TreePanel()->Tree()->model(); },
                                30000));
    return window;
  }

  QStringList boxes;
};

// Digits typed as the operator types them: a click into the field's first
// part (day or hours), then the digits.
void Type(QDateTimeEdit *field, const QString &digits) {
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(field->isVisible()) << field->objectName().toStdString();
  field->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(field->window()));
  auto *edit = field->findChild<QLineEdit *>();
  ASSERT_NE(edit, nullptr);
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(8, edit->height() / 2));
  ASSERT_TRUE(field->hasFocus()) << field->objectName().toStdString();
  // Keys go where the application sends them: to the widget with the focus.
  QTest::keyClicks(QApplication::focusWidget(), digits);
}

// The field shows what was typed: dates as dd.MM.yyyy, times as HH:mm.
void ExpectTyped(QDateTimeEdit *field, const QDate &date) {
  Type(field, date.toString(QStringLiteral("ddMMyyyy")));
  EXPECT_EQ(field->date(), date) << field->objectName().toStdString() << " shows " << field->text().toStdString();
}

void ExpectTyped(QDateTimeEdit *field, const QTime &time) {
  Type(field, time.toString(QStringLiteral("HHmm")));
  EXPECT_EQ(field->time().hour(), time.hour()) << field->objectName().toStdString();
  EXPECT_EQ(field->time().minute(), time.minute()) << field->objectName().toStdString() << " shows " << field->text().toStdString();
}

template <class T> T *Named(QWidget *window, const char *name) { return Find<T>(window, name); }

// The summary window's meter kind whose period has times of day.
bool ShowTimes(TfrmGeneralReport *window) {
  auto *kinds = Find<QComboBox>(window, "cbbTreeMeterFilter");
  for (int i = 0; i < kinds->count(); ++i) {
    kinds->setCurrentIndex(i);
    if (Find<QTimeEdit>(window, "dtpUpTime")->isVisible())
      return true;
  }
  return false;
}

// ---- the tree's buttons ----

QToolButton *TreeButton(TTerminalTreePanel *panel, const QString &text) {
  for (QToolButton *b : panel->findChildren<QToolButton *>())
    if (b->text() == text)
      return b;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

// Rows that have children, and how many of them are expanded.
std::pair<int, int> Branches(QTreeView *tree) {
  int parents = 0, expanded = 0;
  QAbstractItemModel *model = tree->model();
  const auto visit = [&](const QModelIndex &parent, auto &&self) -> void {
    for (int r = 0; r < model->rowCount(parent); ++r) {
      const QModelIndex index = model->index(r, 0, parent);
      if (model->rowCount(index) > 0) {
        ++parents;
        expanded += tree->isExpanded(index) ? 1 : 0;
        self(index, self);
      }
    }
  };
  visit(QModelIndex(), visit);
  return {parents, expanded};
}

// "+" left of "-", each with its hint; "+" opens every branch, "-" closes them.
void ExpectExpandCollapse(TTerminalTreePanel *panel) {
  QToolButton *plus = TreeButton(panel, QStringLiteral("+"));
  QToolButton *minus = TreeButton(panel, QStringLiteral("-"));
  ASSERT_TRUE(plus && minus);
  EXPECT_EQ(plus->toolTip(), QStringLiteral("Развернуть все"));
  EXPECT_EQ(minus->toolTip(), QStringLiteral("Свернуть все"));
  EXPECT_LT(plus->mapTo(panel, QPoint()).x(), minus->mapTo(panel, QPoint()).x());

  QTest::mouseClick(plus, Qt::LeftButton);
  const auto [parents, expanded] = Branches(panel->Tree());
  ASSERT_GT(parents, 1);
  EXPECT_EQ(expanded, parents);
  QTest::mouseClick(minus, Qt::LeftButton);
  EXPECT_EQ(Branches(panel->Tree()).second, 0);
  QTest::mouseClick(plus, Qt::LeftButton);
  EXPECT_EQ(Branches(panel->Tree()).second, parents);
}

// ---- link state ----

// The terminals a tree draws with the "no signal" picture, and all of them.
struct TLinkState {
  std::set<qint32> NoSignal;
  std::set<qint32> All;
};

TLinkState LinkState(TTerminalTreePanel *panel) {
  TLinkState state;
  TARMClientCategory *category = panel->UI()->CurrentCategory();
  const TNodeStore &store = category->Store();
  store.ForEachBelow(kRootNode, [&](TNodeId node) {
    if (const TTerminal *t = store.Data(node).Kind == nkTerminal ? store.Data(node).Terminal() : nullptr) {
      state.All.insert(t->RID);
      const TNodeImage image = category->vstListGetImageIndex(node, 0);
      if (image.List == TNodeImage::ilSignal && image.Index == 1)
        state.NoSignal.insert(t->RID);
    }
  });
  return state;
}

} // namespace

// ---------------------------------------------------------------- typed dates

TEST_F(TWindowControls, TypedDigitsChangeEveryDateAndTimeField) {
  {
    TReportPage page(nullptr, &controller, nullptr);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    Named<QRadioButton>(&page, "RGTypeReports_3")->click(); // Произвольный: both ends
    ExpectTyped(Named<QDateTimeEdit>(&page, "DTPUp"), QDate(2024, 3, 15));
    ExpectTyped(Named<QDateTimeEdit>(&page, "DTPDown"), QDate(2024, 4, 20));
    Named<QRadioButton>(&page, "RGTypeReports_0")->click(); // Часовой: the day
    ExpectTyped(Named<QDateTimeEdit>(&page, "DTPUp"), QDate(2023, 12, 31));
  }
  {
    auto *window = OpenWithTree<TfrmAnalysis>();
    ExpectTyped(Named<QDateEdit>(window, "dtpUp"), QDate(2024, 1, 2));
    ExpectTyped(Named<QDateEdit>(window, "dtpDown"), QDate(2024, 2, 3));
    ExpectTyped(Named<QTimeEdit>(window, "dtpUpTime"), QTime(9, 30));
    ExpectTyped(Named<QTimeEdit>(window, "dtpDownTime"), QTime(23, 5));
    delete window;
  }
  {
    auto *window = OpenWithTree<TfrmGeneralReport>();
    Named<QRadioButton>(window, "RGTypeReports_3")->click();
    ExpectTyped(Named<QDateTimeEdit>(window, "DTPUp"), QDate(2024, 5, 6));
    ExpectTyped(Named<QDateTimeEdit>(window, "DTPDown"), QDate(2024, 6, 7));
    ASSERT_TRUE(ShowTimes(window));
    ExpectTyped(Named<QTimeEdit>(window, "dtpUpTime"), QTime(8, 15));
    ExpectTyped(Named<QTimeEdit>(window, "dtpDownTime"), QTime(17, 45));
    delete window;
  }
  {
    auto *window = OpenWithTree<TfrmMassPrinting>();
    Named<QRadioButton>(window, "RGTypeReports_3")->click();
    ExpectTyped(Named<QDateTimeEdit>(window, "DTPUp"), QDate(2024, 7, 8));
    ExpectTyped(Named<QDateTimeEdit>(window, "DTPDown"), QDate(2024, 8, 9));
    delete window;
  }
  {
    TFakeContractCommands fake;
    TTerminal terminal;
    TDevice device;
    device.Verification = EncodeDateTime(2029, 2, 3);
    TfrmDateVerification window(nullptr, nullptr, &fake);
    window.show();
    window.SetRecords(&terminal, &device, nullptr);
    ExpectTyped(Named<QDateEdit>(&window, "dtpDateVerification"), QDate(2031, 10, 11));
  }
  {
    TFakeContractCommands fake;
    TTerminal terminal;
    terminal.RID = 10001;
    terminal._Object.RID = 40003;
    TfrmContract window(nullptr, nullptr, &fake);
    window.SetMessageBoxShow([this](QMessageBox::Icon, const QString &text) { boxes << text; });
    window.show();
    window.SetTerminal(&terminal);
    ExpectTyped(Named<QDateEdit>(&window, "dtpContract"), QDate(2025, 11, 12));
  }
}

// ---------------------------------------------------------------- "+" and "-"

TEST_F(TWindowControls, PlusExpandsAndMinusCollapsesInEveryTree) {
  {
    // The main window's panel as it stands beside the tree mode.
    TTerminalTreePanel panel(nullptr, &controller, nullptr);
    panel.resize(300, 500);
    panel.show();
    ASSERT_TRUE(panel.Reload(true)) << panel.LastError().toStdString();
    ExpectExpandCollapse(&panel);
  }
  {
    auto *window = OpenWithTree<TfrmAnalysis>();
    ExpectExpandCollapse(window->TreePanel());
    delete window;
  }
  {
    auto *window = OpenWithTree<TfrmGeneralReport>();
    ExpectExpandCollapse(window->TreePanel());
    delete window;
  }
  {
    auto *window = OpenWithTree<TfrmMassPrinting>();
    ExpectExpandCollapse(window->TreePanel());
    delete window;
  }
}

// ---------------------------------------------------------------- link state

TEST_F(TWindowControls, EverySecondaryTreeShowsTheMainTreesLinkState) {
  TTerminalTreePanel main(nullptr, &controller, nullptr);
  ASSERT_TRUE(main.Reload(true)) << main.LastError().toStdString();
  const TLinkState expected = LinkState(&main);
  ASSERT_FALSE(expected.All.empty());
  ASSERT_LT(expected.NoSignal.size(), expected.All.size()) << "most terminals of the demo network are online";

  // Each window narrows the tree to one kind of meter: the terminals it
  // shows have the main tree's state.
  const auto check = [&](TTerminalTreePanel *panel, const char *window) {
    const TLinkState shown = LinkState(panel);
    ASSERT_FALSE(shown.All.empty()) << window;
    int online = 0;
    for (qint32 rid : shown.All) {
      EXPECT_EQ(shown.NoSignal.count(rid), expected.NoSignal.count(rid)) << window << ", terminal " << rid;
      online += expected.NoSignal.count(rid) ? 0 : 1;
    }
    EXPECT_GT(online, 0) << window;
  };
  {
    auto *window = OpenWithTree<TfrmAnalysis>();
    check(window->TreePanel(), "Графики и анализ");
    delete window;
  }
  {
    auto *window = OpenWithTree<TfrmGeneralReport>();
    check(window->TreePanel(), "Сводный отчет");
    delete window;
  }
  {
    auto *window = OpenWithTree<TfrmMassPrinting>();
    check(window->TreePanel(), "Массовая печать");
    delete window;
  }
}

// ---------------------------------------------------------------- cut texts

// A header row is drawn to the list's right edge, not only over the data
// columns, and shows the end of its text when the list is narrower.
TEST(ReportListHeaders, HeaderRowsSpanTheListsWidth) {
  TReportList list;
  list.resize(700, 200);
  list.SetGroupView(true);
  list.AddColumn(QStringLiteral("Дата"));
  list.AddColumn(QStringLiteral("Показания"));
  const QString header = QStringLiteral("Терминал №1001, г. Энск, ул. Длинная, д. 1. Отчетные данные за период с "
                                        "01.03.2024 по 31.03.2024, Система 1");
  const int group = list.AddGroup(header, false);
  list.AddItem(group, QStringLiteral("01.03.2024"), {QStringLiteral("1")});
  list.FitColumns();
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  const QModelIndex row = list.model()->index(0, 0);
  ASSERT_TRUE(list.isFirstColumnSpanned(0, QModelIndex()));
  ASSERT_LT(list.header()->length(), list.viewport()->width() - 100) << "the data columns end well before the edge";

  const QImage shot = list.viewport()->grab().toImage();
  const QRect rect = list.visualRect(row);
  const QColor background = row.data(Qt::BackgroundRole).value<QColor>();
  EXPECT_EQ(shot.pixelColor(list.viewport()->width() - 2, rect.top() + 1), background)
      << "the header row's background reaches the right edge";
  // Text is drawn past the data columns (dark pixels in the header row there).
  int dark = 0;
  for (int x = list.header()->length() + 5; x < list.viewport()->width() - 5; ++x)
    for (int y = rect.top(); y <= rect.bottom(); ++y)
      dark += shot.pixelColor(x, y).lightness() < 100 ? 1 : 0;
  EXPECT_GT(dark, 20);
}

// The bounds grid shows its three columns whole, "Max" too.
TEST(BoundaryWindowFit, EveryColumnOfTheGridShowsWhole) {
  TDevice device;
  TReport report;
  report.Device = &device;
  report._Type = rtDaily;
  for (const char *name : {"Дата", "Температура подающего трубопровода, °C", "Q"})
    report.Columns.push_back({QString::fromUtf8(name), {}, true});
  TFakeBoundaryCommands fake;
  TfrmBoundary window(nullptr, nullptr, report, &fake);
  window.show();
  window.btnReloadClick();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto *grid = Find<QTableWidget>(&window, "dbgrdBoundary");
  ASSERT_EQ(grid->columnCount(), 3);
  const QFontMetrics fm(grid->horizontalHeader()->font());
  for (int c = 0; c < 3; ++c)
    EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(grid->horizontalHeaderItem(c)->text())) << c;
  EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width()) << "\"Max\" is not cut at the edge";
}

// The connection settings window is wide enough for its title, with the
// program's name the title bar adds, beside the bar's buttons.
TEST(ConnectOptionsFit, TheTitleFitsTheWindow) {
  const QString name = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QStringLiteral("ОРВЕНТ"));
  TfrmConnectOptions window;
  QFont title = window.font();
  title.setBold(true);
  const QString shown = window.windowTitle() + QStringLiteral(" — ОРВЕНТ");
  EXPECT_GE(window.width(), QFontMetrics(title).horizontalAdvance(shown) + 120);
  QGuiApplication::setApplicationDisplayName(name);
}

// Сводный отчет at its smallest keeps the kind radios and the pickers whole,
// also when the kind shows the time pickers beside the dates.
TEST_F(TWindowControls, SummaryWindowKeepsItsRadioLabelsWhole) {
  auto *window = OpenWithTree<TfrmGeneralReport>();
  window->resize(window->minimumSize());
  const auto expectWhole = [&](const char *when) {
    QTest::qWait(20);
    for (QRadioButton *radio : Find<QGroupBox>(window, "RGTypeReports")->findChildren<QRadioButton *>())
      EXPECT_GE(radio->width(), radio->sizeHint().width()) << when << ": " << radio->text().toStdString();
    for (QWidget *w : window->findChild<QWidget *>(QStringLiteral("PRight"))->findChildren<QWidget *>())
      if (w->isVisible() && (qobject_cast<QDateTimeEdit *>(w) || qobject_cast<QLabel *>(w)) &&
          w->objectName().startsWith(QLatin1String("L"))) {
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << when << ": " << w->objectName().toStdString();
      }
  };
  expectWhole("Суточный");
  Named<QRadioButton>(window, "RGTypeReports_3")->click();
  expectWhole("Произвольный");
  ASSERT_TRUE(ShowTimes(window));
  expectWhole("с временем суток");
  delete window;
}
