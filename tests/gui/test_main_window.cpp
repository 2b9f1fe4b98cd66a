// The main window in real widgets, offscreen, against the demo server: the
// session start, the tree, reports with drill-down, the search options, the
// display modes, the layout kept in the options, the connection watchdog;
// and the busy guard and promo pane it is built from.
#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Transport.h"
#include "startup/Main.h"
#include "print/Print.h"
#include "support/DemoServer.h"
#include "support/PrintSupport.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "support/Windows.h"
#include "support/Workstation.h"
#include "ui/Auth.h"
#include "ui/AuthWindow.h"
#include "ui/BusyGuard.h"
#include "ui/ImageButton.h"
#include "ui/Boundary.h"
#include "chart/ChartRenderer.h"
#include "ui/Contract.h"
#include "ui/Main.h"
#include "ui/Properties.h"
#include "ui/MainEntries.h"
#include "ui/Messages.h"
#include "ui/PromoBrowser.h"
#include "ui/ReportList.h"
#include "ui/ServerCalls.h"
#include "ui/TerminalTreePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

#ifdef ORVENT_WITH_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

#include <algorithm>
#include <stdexcept>

ORVENT_TEST_BROWSER_APPLICATION()

namespace {

const QString kConnectionLost = QStringLiteral("Соединение с сервером было потеряно!");

// The login window: logs in through the driver as the real one does, or
// is cancelled; counts how often it was shown.
struct TFakeAuth : IAuthWindow {
  TOptions *options = nullptr;
  TDriver *driver = nullptr;
  std::function<bool(TFakeAuth &)> *modal = nullptr;
  void SetOptions(TOptions *o) override { options = o; }
  void SetDriver(TDriver *d) override { driver = d; }
  bool IsShowing() const override { return false; }
  void BringToFront() override {}
  bool ShowModal() override { return (*modal)(*this); }
};

struct TBox {
  QMessageBox::Icon icon;
  QString text;
};

// The Взлет models whose reports the workstation decodes (not the ТСРВ-026).
bool IsVzljot(const TDevice &d) { return d._Type == 9 || d._Type == 17 || d._Type == 22; }

class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("ORVENT_WORK_DIR", (tmp.Path() + QStringLiteral("work")).toUtf8());
    qputenv("ORVENT_LOCK_DIR", tmp.Path().toUtf8());
    modal = [this](TFakeAuth &auth) {
      ++logins;
      if (!allowLogin)
        return false;
      return static_cast<TDriverClient *>(auth.driver)
          ->ConnectToServer(auth.options, PasswordDigest(QStringLiteral("admin")));
    };
  }
  void TearDown() override {
    window.reset();
    core.reset();
    qunsetenv("ORVENT_WORK_DIR");
    qunsetenv("ORVENT_LOCK_DIR");
  }

  // The core logged in to `server`.
  void LogIn(const TDemoServer &server) {
    if (!core) {
      core = std::make_unique<TCore>(&coreOptions);
      ASSERT_FALSE(core->Halt());
      core->SetAuthWindowFactory([this] {
        auto w = std::make_unique<TFakeAuth>();
        w->modal = &modal;
        return w;
      });
    }
    PointAt(server);
    options()->User().Login = QStringLiteral("admin");
    ASSERT_TRUE(core->Authorization());
  }
  void PointAt(const TDemoServer &server) {
    options()->Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server.Port())}};
    options()->Connection().HostsIndex = 0;
  }
  TClientOptions *options() { return static_cast<TClientOptions *>(core->Options()); }

  // A new main window, shown, after its first load.
  void Open() {
    window = std::make_unique<TfrmMain>(core.get());
    window->SetMessageBoxShow([this](QMessageBox::Icon icon, const QString &text) { boxes.append({icon, text}); });
    // The demo server publishes a newer version: its notice is only counted.
    window->FormDriver()->SetUpdateNotice([this](pfrmUpdatesParams) { ++notices; });
    QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(30000));
    ASSERT_TRUE(refreshed.first().first().toBool()) << BoxTexts().toStdString();
  }
  // Logged in to `server`, the window open, the first Vzljot meter selected.
  void OpenAtAMeter(const TDemoServer &server) {
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    LogIn(server);
    Open();
    const TDevice *meter = FirstVzljot();
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
  }
  // A server that holds every report answer back for 5 s.
  static QStringList StalledReports() {
    return {QStringLiteral("--terminals"), QStringLiteral("30"), QStringLiteral("--delay"),
            QStringLiteral("1302:5000")};
  }
  QTreeView *Tree() { return Find<QTreeView>(window.get(), "vstTerminals"); }
  QString BoxTexts() const {
    QStringList texts;
    for (const TBox &b : boxes)
      texts << b.text;
    return texts.join(QStringLiteral(" | "));
  }
  const TDevice *FirstVzljot() {
    for (const TTerminal &t : *window->UI()->Terminals())
      for (const TDevice &d : t.Devices)
        if (IsVzljot(d))
          return &d;
    return nullptr;
  }
  // `meter` selected in the tree and its report of `type` loaded for the default period.
  void ShowReportOf(const TDevice *meter, TReportType type) {
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
    window->SetReportTypeIndex(type);
    window->RGTypeReportsClick();
    ASSERT_TRUE(Show()) << BoxTexts().toStdString();
  }
  bool Show() {
    QSignalSpy loaded(window.get(), &TfrmMain::ReportLoaded);
    QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowReport"), Qt::LeftButton);
    return loaded.count() == 1 && loaded.first().first().toBool();
  }

  TTempDir tmp;
  TCoreOptions coreOptions = WorkstationCore(QStringLiteral("ClientZORMMutexTest"));
  std::unique_ptr<TCore> core;
  std::unique_ptr<TfrmMain> window;
  std::function<bool(TFakeAuth &)> modal;
  bool allowLogin = true;
  int logins = 0;
  int notices = 0;
  QList<TBox> boxes;
};

// One network for the tests that leave the server running.
class MainWindowSession : public MainWindowTest {
protected:
  static void SetUpTestSuite() {
    server = new TDemoServer({QStringLiteral("--terminals"), QStringLiteral("60")});
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
  }
  static TDemoServer *server;
};
TDemoServer *MainWindowSession::server = nullptr;

} // namespace

// ---- the busy guard ----

TEST(BusyGuard, DeferredActionsRunOnceAfterTheLastGuard) {
  TBusyState state;
  int refreshes = 0, other = 0;
  {
    TBusyGuard outer(state, {}, false);
    {
      TBusyGuard inner(state, {}, false);
      state.RunWhenIdle(QStringLiteral("refresh"), [&] { ++refreshes; });
      state.RunWhenIdle(QStringLiteral("refresh"), [&] { ++refreshes; });
      state.RunWhenIdle(QStringLiteral("other"), [&] { ++other; });
    }
    EXPECT_TRUE(state.Busy()) << "the outer sequence still runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes, 0);
  }
  EXPECT_FALSE(state.Busy());
  QTRY_COMPARE(refreshes, 1);
  EXPECT_EQ(other, 1);
  // Idle: at once.
  state.RunWhenIdle(QStringLiteral("refresh"), [&] { ++refreshes; });
  EXPECT_EQ(refreshes, 2);
}

TEST(BusyGuard, PanelsAndCursorComeBackWhenTheSequenceThrows) {
  TBusyState state;
  QWidget window;
  auto *panel = new QWidget(&window);
  auto *alreadyOff = new QWidget(&window);
  alreadyOff->setEnabled(false);
  auto *child = new QWidget(panel);
  try {
    TBusyGuard busy(state, {panel, alreadyOff});
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    // A panel inside a disabled one: its own state is what comes back.
    TBusyGuard nested(state, {child});
    throw std::runtime_error("server gone");
  } catch (const std::runtime_error &) {
  }
  EXPECT_TRUE(panel->isEnabled());
  EXPECT_TRUE(child->isEnabled());
  EXPECT_FALSE(alreadyOff->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(state.Busy());
}

// ---- the promo pane ----

#ifdef ORVENT_WITH_WEBENGINE
TEST(PromoBrowser, StyledAndKeptFromOtherLocalFiles) {
  TTempDir dir;
  QFile secret(dir.File(QStringLiteral("secret.txt")));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("password");
  secret.close();
  QFile page(dir.File(QStringLiteral("promo.html")));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html><body style='border:3px solid red'><p>Акция</p><script>"
             "window.leak='none';try{var x=new XMLHttpRequest();x.open('GET','secret.txt',false);x.send();"
             "window.leak=x.responseText;}catch(e){window.leak='blocked';}</script></body></html>");
  page.close();

  TPromoBrowser browser;
  browser.resize(300, 80);
  browser.show();
  QSignalSpy complete(&browser, &TPromoBrowser::DocumentComplete);
  browser.Navigate(dir.File(QStringLiteral("promo.html")));
  ASSERT_TRUE(complete.wait(30000));
  ASSERT_TRUE(complete.last().first().toBool());

  QVariant result;
  bool done = false;
  browser.View()->page()->runJavaScript(
      QStringLiteral("[getComputedStyle(document.body).overflowY, getComputedStyle(document.body).borderStyle,"
                     " document.body.style.cursor, document.documentElement.style.backgroundColor,"
                     " typeof document.oncontextmenu, typeof document.oncopy, typeof document.onselectstart,"
                     " String(window.leak)].join('|')"),
      [&](const QVariant &v) {
        result = v;
        done = true;
      });
  QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
  const QStringList parts = result.toString().split(QLatin1Char('|'));
  ASSERT_EQ(parts.size(), 8) << result.toString().toStdString();
  EXPECT_EQ(parts[0], QStringLiteral("hidden"));
  EXPECT_EQ(parts[1], QStringLiteral("none"));
  EXPECT_EQ(parts[2], QStringLiteral("default"));
  EXPECT_EQ(parts[3], QStringLiteral("rgb(194, 225, 255)"));
  EXPECT_EQ(parts[4], QStringLiteral("function"));
  EXPECT_EQ(parts[5], QStringLiteral("function"));
  EXPECT_EQ(parts[6], QStringLiteral("function"));
  EXPECT_NE(parts[7], QStringLiteral("password")) << "another local file was read";

  // An empty path shows the blank page.
  browser.Navigate(QString());
  EXPECT_EQ(browser.CurrentAddress(), QStringLiteral("about:blank"));
}
#endif

// A window reaches the main window through a registered opener: the item is
// enabled (a button shown) and using it calls the opener with the item.
TEST(MainEntries, RegisteredItemsAreOfferedAndOpenTheirWindow) {
  static QList<QObject *> opened;
  opened.clear();
  RegisterMainEntry("mniVerification", [](TfrmMain &, QObject *sender) { opened << sender; });
  RegisterMainEntry("IBMap", [](TfrmMain &, QObject *sender) { opened << sender; });
  TfrmMain window(nullptr);
  window.SetMessageBoxShow([](QMessageBox::Icon, const QString &) {}); // no session here
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Find<QWidget>(&window, "PTop")->setEnabled(true); // as after a login
  auto *item = window.findChild<QAction *>(QStringLiteral("mniVerification"));
  auto *button = window.findChild<TImageButton *>(QStringLiteral("IBMap"));
  ASSERT_NE(item, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_TRUE(button->isVisible());
  item->trigger();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(opened, (QList<QObject *>{item, button}));
}

// ---- the window over the demo server ----

TEST_F(MainWindowSession, SessionTreeReportsAndDrillDown) {
  LogIn(*server);
  options()->SetPingsInterval(10); // raised to the floor, never a ping storm
  Open();
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("ОРВЕНТ v")));
  EXPECT_GT(Tree()->model()->rowCount(), 0);
  EXPECT_TRUE(Find<QLabel>(window.get(), "StatusBar_Panel0")->text().startsWith(QStringLiteral("Общее количество ТСД: 60;")));
  EXPECT_EQ(Find<QLabel>(window.get(), "StatusBar_Panel3")->text(), QStringLiteral("Полный доступ"));
  EXPECT_GT(Find<QTreeWidget>(window.get(), "lvMessages")->topLevelItemCount(), 0) << "news of the server";
  EXPECT_EQ(Find<QTimer>(window.get(), "tmrPings")->interval(), TClientOptions::kMinPingsInterval);
  EXPECT_TRUE(Find<QTimer>(window.get(), "tmrPing")->isActive());
  EXPECT_TRUE(Find<QWidget>(window.get(), "PCLient")->isEnabled());
  EXPECT_EQ(window->ActivePage(), nullptr) << "no page before a meter is chosen";

  // A double click on an event opens the events window once.
  auto *events = Find<QTreeWidget>(window.get(), "lvMessages");
  events->setCurrentItem(events->topLevelItem(events->topLevelItemCount() - 1));
  window->lvMessagesDblClick();
  TfrmMessages *opened = TfrmMessages::Instance();
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(opened->isVisible());
  window->lvMessagesDblClick();
  EXPECT_EQ(TfrmMessages::Instance(), opened);
  opened->close();
  QTRY_COMPARE(TfrmMessages::Instance(), nullptr);

  const TDevice *meter = FirstVzljot();
  ASSERT_NE(meter, nullptr);
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
  EXPECT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSReports"));
  EXPECT_TRUE(window->ChangeReportOptions());
  auto *systems = Find<QComboBox>(window.get(), "cbbSystems");
  ASSERT_GT(systems->count(), 0);
  TReportList *list = window->ReportList();

  // A daily report of last month: one row per day.
  const QDate month = QDate::currentDate().addMonths(-1);
  auto *up = Find<QDateTimeEdit>(window.get(), "DTPUp");
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  up->setDateTime(QDateTime(QDate(month.year(), month.month(), 1), QTime(0, 0)));
  ASSERT_TRUE(Show()) << BoxTexts().toStdString();
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
  EXPECT_FALSE(window->ChangeReportOptions());
  EXPECT_EQ(list->ItemCount(), month.daysInMonth());

  // Monthly, then a month row drills down to that month's days.
  window->SetReportTypeIndex(rtMonthly);
  window->RGTypeReportsClick();
  ASSERT_TRUE(Show()) << BoxTexts().toStdString();
  ASSERT_GT(list->ItemCount(), 0);
  const QString monthRow = list->ReportModel()->ItemCells(0).value(0);
  const QDate rowMonth = QDate::fromString(monthRow, QStringLiteral("MM.yyyy"));
  ASSERT_TRUE(rowMonth.isValid()) << monthRow.toStdString();
  ASSERT_TRUE(window->LVReportsDblClick(monthRow));
  EXPECT_EQ(window->ReportTypeIndex(), rtDaily);
  EXPECT_EQ(up->date(), rowMonth);
  EXPECT_EQ(list->ItemCount(), rowMonth.daysInMonth());

  // A day drills down to its hours; an hour goes nowhere.
  const QString dayRow = list->ReportModel()->ItemCells(2).value(0);
  ASSERT_TRUE(window->LVReportsDblClick(dayRow));
  EXPECT_EQ(window->ReportTypeIndex(), rtHour);
  EXPECT_EQ(up->date(), rowMonth.addDays(2));
  EXPECT_EQ(list->ItemCount(), 24);
  const int hourly = list->ItemCount();
  EXPECT_FALSE(window->LVReportsDblClick(list->ReportModel()->ItemCells(0).value(0)));
  EXPECT_EQ(window->ReportTypeIndex(), rtHour);
  EXPECT_EQ(list->ItemCount(), hourly);

  // Abnormal situations by month cannot be printed: the print buttons go.
  auto *errors = Find<QCheckBox>(window.get(), "ChBErrors");
  auto *month2 = Find<QCheckBox>(window.get(), "chbErrorsEx");
  QTest::mouseClick(errors, Qt::LeftButton);
  EXPECT_TRUE(month2->isEnabled());
  EXPECT_TRUE(Find<QWidget>(window.get(), "RGTypeReports")->isHidden());
  EXPECT_FALSE(Find<QWidget>(window.get(), "IBShowErrors")->isHidden());
  QTest::mouseClick(month2, Qt::LeftButton);
  EXPECT_EQ(window->ReportTypeIndex(), rtDaily);
  EXPECT_TRUE(Find<QWidget>(window.get(), "IBExport")->isHidden());
  EXPECT_TRUE(Find<QWidget>(window.get(), "IBExportAdd")->isHidden());
  QTest::mouseClick(errors, Qt::LeftButton);
  EXPECT_FALSE(Find<QWidget>(window.get(), "IBExport")->isHidden());
  EXPECT_EQ(window->ReportTypeIndex(), rtHour) << "the type chosen before comes back";

  // Printing after the options changed asks for a reload first.
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  boxes.clear();
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBExport"), Qt::LeftButton);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Печать невозможна. Настройки отчета были изменены.")));
}

// The operator's file choice without a dialog; no preview is expected.
class TFileChoice : public IPrintOutput {
public:
  explicit TFileChoice(QString path) : FPath(std::move(path)) {}
  bool ChooseFile(const QString &defaultName, QString &path) override {
    Offered = defaultName;
    path = FPath;
    return true;
  }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override { ++Previews; }
  QString Offered;
  int Previews = 0;

private:
  QString FPath;
};

TEST_F(MainWindowSession, PrintsTheLoadedDailyReportToFile) {
  LogIn(*server);
  Open();
  const TDevice *meter = nullptr;
  for (const TTerminal &t : *window->UI()->Terminals())
    for (const TDevice &d : t.Devices)
      if (!meter && (d._Type == 9 || d._Type == 17 || d._Type == 22))
        meter = &d;
  ASSERT_NE(meter, nullptr);
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
  const QDate month = QDate::currentDate().addMonths(-1);
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  Find<QDateTimeEdit>(window.get(), "DTPUp")->setDateTime(QDateTime(QDate(month.year(), month.month(), 1), QTime(0, 0)));
  ASSERT_TRUE(Show()) << BoxTexts().toStdString();

  const QString pdf = tmp.Path() + QStringLiteral("report.pdf");
  TFileChoice choice(pdf);
  window->FormDriver()->SetPrintOutput(&choice);
  boxes.clear();
  QAction *toFile = nullptr;
  for (QAction *a : Find<QMenu>(window.get(), "pmPrintPreview")->actions())
    if (a->objectName() == QLatin1String("mniPrintToFile"))
      toFile = a;
  ASSERT_NE(toFile, nullptr);
  toFile->trigger();
  window->FormDriver()->SetPrintOutput(nullptr);

  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
  EXPECT_TRUE(choice.Offered.contains(meter->Serial)) << choice.Offered.toStdString();
  EXPECT_EQ(choice.Previews, 0);
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(meter->Serial)) << text.toStdString();
  EXPECT_TRUE(text.contains(month.toString(QStringLiteral("MM.yyyy")))) << "the period";
  EXPECT_FALSE(text.contains(QStringLiteral("Datas")));
  EXPECT_TRUE(Find<QWidget>(window.get(), "PRight")->isEnabled()) << "the panel comes back after printing";
}

TEST_F(MainWindowSession, SearchOptionsKeepOneAndSearchAgain) {
  LogIn(*server);
  Open();
  auto *menu = Find<QMenu>(window.get(), "pmFilterOptions");
  QList<QAction *> items;
  for (QAction *a : menu->actions())
    if (a->isCheckable())
      items << a;
  ASSERT_EQ(items.size(), 9);

  // Search a terminal's serial: found under its provider.
  const TTerminal *target = window->UI()->Terminals()->Items(7);
  auto *search = Find<QLineEdit>(window.get(), "BESearch");
  search->setText(QString::number(target->Serial));
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_EQ(Tree()->model()->rowCount(), 1);

  // Unchecking the serial option searches again without it.
  QAction *bySerial = Find<QAction>(window.get(), "mniBySerial");
  bySerial->trigger();
  EXPECT_FALSE(options()->TerminalFilter().BySerial);
  EXPECT_EQ(Tree()->model()->rowCount(), 0);

  // The provider option is stored like the others.
  Find<QAction>(window.get(), "mniByObjectServiceProvider")->trigger();
  EXPECT_FALSE(options()->TerminalFilter().ByObjectServiceProvider);

  // Unchecking the last one is refused with the error box.
  QList<QAction *> checked;
  for (QAction *a : items)
    if (a->isChecked())
      checked << a;
  ASSERT_EQ(checked.size(), 7);
  for (int i = 0; i + 1 < checked.size(); ++i)
    checked[i]->trigger();
  EXPECT_TRUE(boxes.isEmpty());
  QAction *last = checked.last();
  EXPECT_EQ(last->objectName(), QStringLiteral("mniByDeviceGroup"));
  last->trigger();
  EXPECT_TRUE(last->isChecked());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Не выбран ни один элемент поиска-фильтра. Последнее действие отменено."));
  EXPECT_EQ(options()->TerminalFilter(),
            (TOptionsTerminalFilter{false, false, false, false, false, false, false, true, false}))
      << "only the last option stays";

  // The menu shows the stored flags when it opens.
  options()->TerminalFilter().BySerial = true;
  emit menu->aboutToShow();
  EXPECT_TRUE(bySerial->isChecked());
}

TEST_F(MainWindowSession, DisplayModeRebuildsTheTreeWithTheSearchKept) {
  LogIn(*server);
  Open();
  EXPECT_EQ(Find<QComboBox>(window.get(), "cbbTreeFilter")->currentIndex(), int(tsfServiceProviders));
  EXPECT_EQ(Tree()->model()->columnCount(), 4);
  const TTerminal *target = window->UI()->Terminals()->Items(11);
  const QString serial = QString::number(target->Serial);
  auto *search = Find<QLineEdit>(window.get(), "BESearch");
  search->setText(serial);
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_EQ(Tree()->model()->rowCount(), 1);

  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  Find<QComboBox>(window.get(), "cbbTreeFilter")->setCurrentIndex(tsfDefault);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  EXPECT_EQ(Tree()->model()->columnCount(), 3) << "the address shape";
  EXPECT_EQ(search->text(), serial);
  EXPECT_EQ(window->UI()->CurrentCategory()->SearchString(), serial);
  // Only the settlement of the one terminal found is shown.
  EXPECT_EQ(Tree()->model()->rowCount(), 1);

  // F5 refreshes the tree in place: same shape, the search still applied.
  refreshed.clear();
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  EXPECT_TRUE(refreshed.last().first().toBool());
  EXPECT_EQ(Tree()->model()->columnCount(), 3);
  EXPECT_EQ(Tree()->model()->rowCount(), 1);

  // While a command sequence runs, F5 waits and runs once after it.
  refreshed.clear();
  {
    TBusyGuard busy(*window->BusyState(), {}, false);
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.count(), 0);
  }
  QTRY_COMPARE(refreshed.count(), 1);
  QTest::qWait(50);
  EXPECT_EQ(refreshed.count(), 1);
}

// F5 pressed while a command runs (its wait holds input back) is not lost:
// one refresh follows the command, however often it was pressed.
TEST_F(MainWindowSession, RefreshKeyDuringACommandIsQueued) {
  LogIn(*server);
  Open();
  TDriver *driver = window->FormDriver()->Driver();
  ASSERT_NE(driver, nullptr);
  ASSERT_NE(driver->Runner(), nullptr);
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTimer::singleShot(200, window.get(), [this] {
    QTest::keyClick(window.get(), Qt::Key_F5);
    QTest::keyClick(window.get(), Qt::Key_F5);
  });
  const bool ok = driver->Serve(QStringLiteral("Проверка…"), [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(refreshed.count(), 0) << "nothing runs during the command";
  QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, 20000);
  QTest::qWait(100);
  EXPECT_EQ(refreshed.count(), 1);
}

TEST_F(MainWindowSession, LayoutRoundTripThroughTheOptions) {
  LogIn(*server);
  TOptionsForm &form = options()->Forms().frmMain;
  form.Windows = TOptionsWindows{100, 80, 700, 900, 0};
  form.LeftPanel.Width = 320;
  form.BottomPanel.Height = 120;
  Open();
  EXPECT_EQ(window->geometry(), QRect(100, 80, 900, 700));
  auto *left = Find<QWidget>(window.get(), "PLeft");
  EXPECT_NEAR(left->width(), 320, 8);

  // Moved and resized, then maximised and closed: the last normal bounds stay.
  window->setGeometry(120, 90, 950, 720);
  QTRY_COMPARE(window->geometry(), QRect(120, 90, 950, 720));
  window->showMaximized();
  QTRY_VERIFY(window->isMaximized());
  window->close();
  EXPECT_EQ(form.Windows, (TOptionsWindows{120, 90, 720, 950, 2}));
  EXPECT_GT(form.LeftPanel.Width, 0);

  // Reopened: maximised, with those bounds to come back to.
  boxes.clear();
  Open();
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->NormalBounds(), QRect(120, 90, 950, 720));
  window->showNormal();
  QTRY_VERIFY(!window->isMaximized());
  QTRY_COMPARE(window->geometry(), QRect(120, 90, 950, 720));
  window->close();
  EXPECT_EQ(form.Windows.State, 0);
}

// The news and events at the bottom: the pictures of the events window, and
// columns refitted when the list changes size.
TEST_F(MainWindowSession, MessageListShowsTheEventPicturesAndRefitsWhenResized) {
  LogIn(*server);
  Open();
  auto *list = Find<QTreeWidget>(window.get(), "lvMessages");
  ASSERT_GT(list->topLevelItemCount(), 0);
  list->setCurrentItem(list->topLevelItem(0));
  window->lvMessagesDblClick();
  TfrmMessages *events = TfrmMessages::Instance();
  ASSERT_NE(events, nullptr);
  const auto image = [](const QIcon &icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
  int compared = 0;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem *row = list->topLevelItem(i);
    const auto *message = reinterpret_cast<const TORVENTMessage *>(row->data(0, Qt::UserRole).value<quintptr>());
    ASSERT_NE(message, nullptr);
    for (int n = 0; n < events->List()->topLevelItemCount(); ++n) {
      QTreeWidgetItem *node = events->List()->topLevelItem(n);
      if (TUIfrmMessages::NodeData(node).ID != message->ID)
        continue;
      EXPECT_FALSE(row->icon(0).isNull()) << row->text(1).toStdString();
      EXPECT_TRUE(image(row->icon(0)) == image(node->icon(0))) << row->text(1).toStdString();
      ++compared;
    }
  }
  EXPECT_EQ(compared, list->topLevelItemCount());

  // A column left too narrow (as by a fill while the list was hidden) is
  // fitted again by the next resize.
  int widest = 0;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->topLevelItem(i)->text(0)));
  list->setColumnWidth(0, 3);
  list->resize(list->width() - 20, list->height());
  EXPECT_GT(list->columnWidth(0), widest);
}

TEST_F(MainWindowTest, ReportLoadSaysItsOwnReasonAndKeepsTheReport) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("40")});
  ASSERT_NO_FATAL_FAILURE(OpenAtAMeter(server));
  const QString noData = QStringLiteral("За выбранный период на сервере отсутствуют данные!");
  auto *up = Find<QDateTimeEdit>(window.get(), "DTPUp");
  auto *down = Find<QDateTimeEdit>(window.get(), "DTPDown");
  const QDate today = QDate::currentDate();
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  up->setDateTime(QDateTime(today.addMonths(-1), QTime(0, 0)));
  ASSERT_TRUE(Show()) << BoxTexts().toStdString();
  ASSERT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
  const int rows = window->ReportList()->ItemCount();
  ASSERT_GT(rows, 27);

  // End before start: that reason alone, and the month stays on screen.
  window->SetReportTypeIndex(rtAny);
  window->RGTypeReportsClick();
  up->setDateTime(QDateTime(today.addDays(-1), QTime(0, 0)));
  down->setDateTime(QDateTime(today.addDays(-3), QTime(0, 0)));
  EXPECT_FALSE(Show());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Дата окончания периода раньше даты начала"));
  EXPECT_EQ(window->ReportList()->ItemCount(), rows);
  EXPECT_TRUE(window->ChangeReportOptions()) << "the list no longer matches the options";

  // A day after today: loaded, empty, and told as information.
  boxes.clear();
  window->SetReportTypeIndex(rtHour);
  window->RGTypeReportsClick();
  up->setDateTime(QDateTime(today.addDays(2), QTime(0, 0)));
  EXPECT_TRUE(Show());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_TRUE(boxes[0].text.startsWith(noData));

  // A day without abnormal situations is information as well.
  boxes.clear();
  QTest::mouseClick(Find<QCheckBox>(window.get(), "ChBErrors"), Qt::LeftButton);
  up->setDateTime(QDateTime(today.addDays(2), QTime(0, 0)));
  QSignalSpy loaded(window.get(), &TfrmMain::ReportLoaded);
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowErrors"), Qt::LeftButton);
  ASSERT_EQ(loaded.count(), 1);
  ASSERT_EQ(boxes.size(), 1) << BoxTexts().toStdString();
  EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
  EXPECT_EQ(window->ReportList()->ItemCount(), 1) << "the list says so in one row";
}

TEST_F(MainWindowTest, RefusedLoadSaysTheServersReason) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("40"), QStringLiteral("--refuse"),
                      QStringLiteral("1302")});
  ASSERT_NO_FATAL_FAILURE(OpenAtAMeter(server));
  EXPECT_FALSE(Show());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("отсутствуют данные"))) << boxes[0].text.toStdString();
  EXPECT_FALSE(boxes[0].text.isEmpty());
  EXPECT_TRUE(Find<QWidget>(window.get(), "PRight")->isEnabled());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A model this version does not decode: said before the server is asked
  // (which would refuse), and its print button is off with the reason.
  for (quint8 code : {10, 21}) {
    SCOPED_TRACE(int(code));
    const TDevice *meter = nullptr;
    for (const TTerminal &t : *window->UI()->Terminals())
      for (const TDevice &d : t.Devices)
        if (d._Type == code && !meter)
          meter = &d;
    ASSERT_NE(meter, nullptr);
    ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
    auto *print = Find<TImageButton>(window.get(), "IBExport");
    EXPECT_FALSE(print->isEnabled());
    EXPECT_TRUE(print->toolTip().contains(QStringLiteral("не расшифровывает"))) << print->toolTip().toStdString();
    boxes.clear();
    window->SetReportTypeIndex(rtDaily);
    window->RGTypeReportsClick();
    EXPECT_FALSE(Show());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Эта версия программы не расшифровывает отчеты приборов")))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(meter->TypeToStr())) << boxes[0].text.toStdString();
  }
  // A decoded meter again: printing is offered.
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(FirstVzljot()));
  EXPECT_TRUE(Find<TImageButton>(window.get(), "IBExport")->isEnabled());
}

TEST_F(MainWindowTest, WatchdogShowsTheLossAndTheLoginWindow) {
  auto server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QStringLiteral("30")});
  ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
  LogIn(*server);
  Open();
  const int loginsBefore = logins;
  ASSERT_GT(Tree()->model()->rowCount(), 0);

  allowLogin = false; // the operator cancels the login window
  server->Stop();
  QTRY_VERIFY_WITH_TIMEOUT(!boxes.isEmpty(), 8000);
  EXPECT_EQ(boxes[0].text, kConnectionLost);
  EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
  EXPECT_EQ(logins, loginsBefore + 1);
  EXPECT_EQ(Tree()->model() ? Tree()->model()->rowCount() : 0, 0);
  EXPECT_EQ(Find<QTreeWidget>(window.get(), "lvMessages")->topLevelItemCount(), 0);
  EXPECT_FALSE(Find<QWidget>(window.get(), "PCLient")->isEnabled());
  EXPECT_TRUE(Find<QWidget>(window.get(), "PTop")->isEnabled());
  EXPECT_FALSE(Find<QTimer>(window.get(), "tmrPing")->isActive());
  EXPECT_FALSE(Find<QTimer>(window.get(), "tmrPings")->isActive());

  // The re-login button brings the working state back (the server is back).
  TDemoServer again({QStringLiteral("--terminals"), QStringLiteral("30")});
  ASSERT_TRUE(again.Ok()) << again.Error().toStdString();
  PointAt(again);
  allowLogin = true;
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBRelogin"), Qt::LeftButton);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  EXPECT_TRUE(refreshed.first().first().toBool());
  EXPECT_EQ(logins, loginsBefore + 2);
  EXPECT_GT(Tree()->model()->rowCount(), 0);
  EXPECT_TRUE(Find<QWidget>(window.get(), "PCLient")->isEnabled());
  EXPECT_TRUE(Find<QTimer>(window.get(), "tmrPing")->isActive());
  EXPECT_EQ(boxes.size(), 1);
}

// The same loss with the real boxes and the real login window: the box
// first and only once, then the login window, and then nothing at all until
// the operator acts; a server back on the same port lets them in again.
// The boxes run their own event loops, so the operator is a timer.
TEST_F(MainWindowTest, LostServerShowsTheBoxThenTheLoginWindowAndWaits) {
  auto server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QStringLiteral("30")});
  ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
  const QString port = QString::number(server->Port());
  LogIn(*server);
  Open();
  window->SetMessageBoxShow({});
  core->SetAuthWindowFactory([] { return std::make_unique<TAuthWindow>(); });
  const auto logText = [&] {
    QFile file(core->Logs()->FileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  };

  // Every window that appears, in order ("box", "login" or another box's text).
  QStringList shown;
  QHash<QWidget *, bool> visible;
  QPointer<QMessageBox> lostBox;
  QPointer<TfrmAuth> login;
  QElapsedTimer clock, boxSince, loginSince;
  bool boxClosedByOperator = false;
  QString logAtLogin, logAfterWait;
  std::unique_ptr<TDemoServer> again;
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  // The operator leans on Enter from before the loss: the key repeats into
  // whatever window is active until the password is typed.
  QTimer heldEnter;
  QObject::connect(&heldEnter, &QTimer::timeout, [&] {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    if (!target)
      return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
    QApplication::sendEvent(target, &press);
  });
  QTimer operatorTimer;
  QObject::connect(&operatorTimer, &QTimer::timeout, [&] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      const bool now = w->isVisible();
      if (now && !visible.value(w)) {
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
          shown << (box->text() == kConnectionLost ? QStringLiteral("box") : box->text());
          if (box->text() == kConnectionLost && !lostBox) {
            lostBox = box;
            boxSince.start();
          }
        } else if (auto *auth = qobject_cast<TfrmAuth *>(w)) {
          shown << QStringLiteral("login");
          if (!login) {
            login = auth;
            loginSince.start();
            logAtLogin = logText();
          }
        } else if (w != window.get()) {
          shown << (QStringLiteral("window ") + w->metaObject()->className());
        }
      }
      visible[w] = now;
    }
    // The operator reads the box for 3 s, then presses OK.
    if (lostBox && lostBox->isVisible() && boxSince.elapsed() >= 3000 && !boxClosedByOperator) {
      boxClosedByOperator = true;
      lostBox->button(QMessageBox::Ok)->click();
    }
    // Looks at the login window for 10 s; meanwhile the server comes back on
    // its port; then the operator types the password and presses OK.
    if (login && login->isVisible() && loginSince.elapsed() >= 10000 && !again) {
      heldEnter.stop();
      logAfterWait = logText();
      again = std::make_unique<TDemoServer>(
          QStringList{QStringLiteral("--terminals"), QStringLiteral("30"), QStringLiteral("--port"), port});
      Find<QLineEdit>(login, "LEPassword")->setText(QStringLiteral("admin"));
      Find<QPushButton>(login, "BT_OK")->click();
    }
    // Whatever went wrong, the nested loops end.
    if (clock.elapsed() > 40000)
      if (QWidget *modal = QApplication::activeModalWidget())
        if (auto *dialog = qobject_cast<QDialog *>(modal))
          dialog->reject();
  });
  clock.start();
  operatorTimer.start(5);
  heldEnter.start(40);

  server->Stop();
  QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0 || clock.elapsed() > 45000, 50000);
  operatorTimer.stop();
  heldEnter.stop();
  const QString log = logText();
  ASSERT_TRUE(again) << shown.join(QStringLiteral(" | ")).toStdString() << "\n"
                     << log.right(3000).toStdString();
  ASSERT_TRUE(again->Ok()) << again->Error().toStdString();

  EXPECT_TRUE(boxClosedByOperator) << "the box stayed until OK";
  EXPECT_EQ(shown.join(QStringLiteral(" | ")), QStringLiteral("box | login"));
  // While the login window waited: no attempt to connect, a log that stays put.
  const QString waitLines = logAfterWait.mid(logAtLogin.size());
  EXPECT_LE(waitLines.count(QLatin1Char('\n')), 2) << waitLines.right(2000).toStdString();
  EXPECT_EQ(log.count(TransportText::ServerUnavailable()), 0) << "connection attempts";
  EXPECT_EQ(log.count(QStringLiteral("Соединение с сервером потеряно")), 1) << "the loss, logged once";

  // Logged in again on the restarted server.
  ASSERT_GT(refreshed.count(), 0);
  EXPECT_TRUE(refreshed.first().first().toBool());
  EXPECT_GT(Tree()->model()->rowCount(), 0);
  EXPECT_TRUE(Find<QWidget>(window.get(), "PCLient")->isEnabled());
  EXPECT_TRUE(Find<QTimer>(window.get(), "tmrPing")->isActive());
}

// The record windows open from the tree's menus and the report view for the
// selected meter and leave the main window's report as it was.
TEST_F(MainWindowSession, RecordWindowsOpenForTheSelectionAndKeepTheReport) {
  LogIn(*server);
  Open();
  const TDevice *meter = FirstVzljot();
  ASSERT_NO_FATAL_FAILURE(ShowReportOf(meter, rtDaily));
  const TReport &report = window->FormDriver()->Report();
  const size_t rows = report.Items.size();
  const TDevice *reported = report.Device;

  auto *verification = window->findChild<QAction *>(QStringLiteral("mniVerification"));
  auto *params = window->findChild<QAction *>(QStringLiteral("mniShowParams"));
  auto *contract = window->findChild<QAction *>(QStringLiteral("mniShowObjectContract"));
  ASSERT_TRUE(verification && params && contract);
  EXPECT_TRUE(params->isEnabled());
  EXPECT_TRUE(contract->isEnabled());
  params->trigger();
  auto *properties = TCoreForm::Instance<TfrmProperties>();
  ASSERT_NE(properties, nullptr);
  EXPECT_TRUE(properties->findChild<QLabel *>(QStringLiteral("lblDevice"))->text().contains(QStringLiteral("Взлет")));
  properties->close();
  contract->trigger();
  auto *contractWindow = TfrmContract::Instance();
  ASSERT_NE(contractWindow, nullptr);
  EXPECT_EQ(contractWindow->Presenter().Terminal(), meter->Terminal);
  contractWindow->close();

  auto *bounds = window->findChild<QAction *>(QStringLiteral("mniBoundary"));
  ASSERT_NE(bounds, nullptr);
  bounds->trigger();
  TfrmBoundary *boundary = TfrmBoundary::Instance();
  ASSERT_NE(boundary, nullptr);
  EXPECT_GT(boundary->findChild<QTableWidget *>(QStringLiteral("dbgrdBoundary"))->rowCount(), 0);
  QTest::mouseClick(boundary->findChild<QPushButton *>(QStringLiteral("btnReload")), Qt::LeftButton);
  boundary->close();
  EXPECT_EQ(window->FormDriver()->Report().Items.size(), rows);
  EXPECT_EQ(window->FormDriver()->Report().Device, reported);
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
}

// ---- the chart page ----

TEST_F(MainWindowSession, ChartButtonDrawsTheLoadedReportOrSaysThereIsNone) {
  LogIn(*server);
  Open();
  auto *chartButton = Find<TImageButton>(window.get(), "ibtnGraphics");
  EXPECT_TRUE(chartButton->isVisibleTo(window.get()));
  const QString none = QStringLiteral("Нет данных для построения графиков.\r\nПожалуйста, загрузите отчет с сервера!");
  QTest::mouseClick(chartButton, Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), none);

  ASSERT_NO_FATAL_FAILURE(ShowReportOf(FirstVzljot(), rtHour));
  boxes.clear();
  QTest::mouseClick(chartButton, Qt::LeftButton);
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
  ASSERT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSGraphics"));
  auto *chart = Find<TChartView>(window.get(), "chtGraphics");
  EXPECT_EQ(chart->Spec().Title, QStringLiteral("Часовые отчетные данные"));
  EXPECT_EQ(chart->chart()->series().size(), window->FormDriver()->Report().Columns.size() - 1);
  EXPECT_FALSE(Find<TImageButton>(window.get(), "IBReports")->Down());

  // Back to the table; a changed option makes the loaded report stale.
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBReports"), Qt::LeftButton);
  EXPECT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSReports"));
  window->SetReportTypeIndex(rtDaily);
  window->RGTypeReportsClick();
  QTest::mouseClick(chartButton, Qt::LeftButton);
  EXPECT_EQ(BoxTexts(), none);
  EXPECT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSReports"));
}

// F5 loads the lists on the server's thread and swaps them in at once: the
// selected meter and the search stay, and records point into the new lists.
TEST_F(MainWindowSession, RefreshSwapsTheListsKeepingSelectionAndSearch) {
  LogIn(*server);
  Open();
  const TDevice *meter = FirstVzljot();
  ASSERT_NE(meter, nullptr);
  const qint32 meterRID = meter->RID;
  auto *search = Find<QLineEdit>(window.get(), "BESearch");
  const QString searched = QString::number(meter->Terminal->Serial);
  search->setText(searched);
  QTest::keyClick(search, Qt::Key_Return);
  const int shown = Tree()->model()->rowCount();
  ASSERT_GT(shown, 0);
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
  const TTerminals *before = window->UI()->Terminals();

  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  ASSERT_TRUE(refreshed.last().first().toBool()) << BoxTexts().toStdString();
  EXPECT_NE(window->UI()->Terminals(), before) << "new lists, swapped in";
  EXPECT_EQ(search->text(), searched);
  EXPECT_EQ(window->UI()->CurrentCategory()->SearchString(), searched);
  EXPECT_EQ(Tree()->model()->rowCount(), shown);
  const TDevice *selected = window->TreePanel()->Device(window->SelectedNode());
  ASSERT_NE(selected, nullptr) << "the selection came through the swap";
  EXPECT_EQ(selected->RID, meterRID);
  EXPECT_EQ(window->ActivePage(), Find<QWidget>(window.get(), "TSReports"));
  EXPECT_TRUE(boxes.isEmpty()) << BoxTexts().toStdString();
}

// F5 replaces the lists the loaded report's meter belongs to: the report
// goes with them, so nothing reaches that meter afterwards (the column menu
// of the emptied list is one way that did).
TEST_F(MainWindowSession, RefreshForgetsTheLoadedReport) {
  LogIn(*server);
  Open();
  const TDevice *meter = nullptr;
  for (const TTerminal &t : *window->UI()->Terminals())
    for (const TDevice &d : t.Devices)
      if (!meter && d._Type == 1 && !d.Systems.Items.empty())
        meter = &d;
  ASSERT_NE(meter, nullptr) << "a meter with a choice of columns";
  ASSERT_NO_FATAL_FAILURE(ShowReportOf(meter, rtDaily));
  auto *list = Find<TReportList>(window.get(), "LVReports");
  auto *columns = Find<QMenu>(window.get(), "pmReportColumns");
  const auto rightClickHeader = [&] { emit list->header()->customContextMenuRequested(QPoint(5, 5)); };
  rightClickHeader();
  ASSERT_TRUE(columns->isVisible()) << "the column menu of the loaded report";
  columns->hide();

  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  ASSERT_TRUE(refreshed.last().first().toBool()) << BoxTexts().toStdString();
  EXPECT_EQ(window->FormDriver()->Report().Device, nullptr);
  EXPECT_TRUE(window->FormDriver()->Report().Items.empty());
  rightClickHeader();
  EXPECT_FALSE(columns->isVisible()) << "no menu from the report of the replaced lists";
  ASSERT_TRUE(Show()) << "the report loads again from the new lists";
  rightClickHeader();
  EXPECT_TRUE(columns->isVisible());
  columns->hide();
}

// Show pressed while another sequence holds the window (the session start,
// a refresh) is not lost: the report loads once that sequence has ended.
TEST_F(MainWindowSession, ShowWhileBusyLoadsOnceTheWindowIsIdle) {
  LogIn(*server);
  Open();
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(FirstVzljot()));
  QSignalSpy loaded(window.get(), &TfrmMain::ReportLoaded);
  {
    TBusyGuard busy(*window->BusyState(), {}, false);
    QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowReport"), Qt::LeftButton);
    EXPECT_EQ(loaded.count(), 0) << "not while the other sequence runs";
  }
  ASSERT_TRUE(loaded.count() > 0 || loaded.wait(20000)) << "the load followed";
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_TRUE(loaded.first().first().toBool()) << BoxTexts().toStdString();
  EXPECT_GT(Find<TReportList>(window.get(), "LVReports")->ItemCount(), 0);
}

// Branches the operator expanded stay expanded through F5.
TEST_F(MainWindowSession, RefreshKeepsExpandedBranches) {
  LogIn(*server);
  Open();
  QAbstractItemModel *model = Tree()->model();
  ASSERT_GT(model->rowCount(), 3);
  const auto label = [&](int row) { return model->index(row, 0).data().toString(); };
  const QStringList opened{label(0), label(2)};
  Tree()->expand(model->index(0, 0));
  Tree()->expand(model->index(2, 0));
  const QString closed = label(1);

  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  ASSERT_TRUE(refreshed.last().first().toBool()) << BoxTexts().toStdString();
  model = Tree()->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const QString text = label(row);
    EXPECT_EQ(Tree()->isExpanded(model->index(row, 0)), opened.contains(text) && text != closed)
        << text.toStdString();
  }
}

// A report whose answer the server holds back: after a second the status bar
// says what is awaited; "Отмена" ends the wait within a second, nothing of
// the report shows, and the watchdog's re-login follows.
TEST_F(MainWindowTest, StalledReportIsCancelledAndTheSessionStartsAgain) {
  TDemoServer server(StalledReports());
  ASSERT_NO_FATAL_FAILURE(OpenAtAMeter(server));
  const int loginsBefore = logins;

  TServerCalls *calls = window->ServerCalls();
  ASSERT_NE(calls, nullptr);
  QElapsedTimer clock;
  qint64 cancelledAt = -1;
  QString awaited;
  bool stripShown = false;
  QObject::connect(calls, &TServerCalls::Slow, calls, [&](const QString &what) {
    awaited = what;
    stripShown = Find<QWidget>(window.get(), "pnlCommandProgress")->isVisible();
    cancelledAt = clock.elapsed();
    QTest::mouseClick(Find<QPushButton>(window.get(), "btnCommandCancel"), Qt::LeftButton);
  });
  clock.start();
  EXPECT_FALSE(Show());
  const qint64 ended = clock.elapsed();
  ASSERT_GE(cancelledAt, 0) << "the strip came";
  EXPECT_GE(cancelledAt, TServerCalls::kStripDelayMs - 50);
  EXPECT_LT(ended - cancelledAt, 1000) << "cancel ends the wait within a second";
  EXPECT_EQ(awaited, QStringLiteral("Загрузка отчета…"));
  EXPECT_TRUE(stripShown);
  EXPECT_FALSE(Find<QWidget>(window.get(), "pnlCommandProgress")->isVisible());
  EXPECT_EQ(window->ReportList()->ItemCount(), 0) << "nothing half-loaded";
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_EQ(boxes[0].text, QStringLiteral("Операция отменена"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // The connection closed: the watchdog tells so and logs in again.
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTRY_VERIFY_WITH_TIMEOUT(boxes.size() >= 2, 8000);
  EXPECT_EQ(boxes[1].text, kConnectionLost);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(20000));
  EXPECT_TRUE(refreshed.last().first().toBool());
  EXPECT_EQ(logins, loginsBefore + 1);
}

// Closing the window while a command waits ends the command; the window then
// goes with its worker joined.
TEST_F(MainWindowTest, ClosingWhileACommandWaitsEndsItAndJoinsTheWorker) {
  TDemoServer server(StalledReports());
  ASSERT_NO_FATAL_FAILURE(OpenAtAMeter(server));
  QTimer::singleShot(300, window.get(), [this] { window->close(); });
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(Show());
  EXPECT_LT(clock.elapsed(), 1500);
  EXPECT_TRUE(boxes.isEmpty()) << "no box for a window that is going: " << BoxTexts().toStdString();
  window.reset();
  SUCCEED() << "destroyed with the worker joined";
}

// On a small screen (800×560) the window fits, and its check boxes and status
// bar keep their whole texts.
TEST_F(MainWindowSession, At800By560TheCheckBoxesAndTheStatusBarShowWhole) {
  LogIn(*server);
  Open();
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(FirstVzljot()));
  window->resize(800, 560);
  QTest::qWait(50);
  EXPECT_LE(window->width(), 800);
  EXPECT_LE(window->height(), 560);
  QWidget *right = Find<QWidget>(window.get(), "PRight");
  for (const char *name : {"ChBErrors", "chbErrorsEx"}) {
    auto *box = Find<QCheckBox>(window.get(), name);
    EXPECT_GE(box->width(), box->sizeHint().width()) << name;
    const QRect inRight(box->mapTo(right, QPoint()), box->size());
    EXPECT_TRUE(right->rect().contains(inRight)) << name;
  }
  auto *bar = Find<QWidget>(window.get(), "StatusBar");
  EXPECT_TRUE(window->rect().contains(QRect(bar->mapTo(window.get(), QPoint()), bar->size())));
  auto *counters = Find<QLabel>(window.get(), "StatusBar_Panel0");
  ASSERT_FALSE(counters->text().isEmpty());
  // On one line, or on two where one is too narrow: each line whole, all shown.
  const QStringList lines = counters->text().split(QLatin1Char('\n'));
  EXPECT_LE(lines.size(), 2);
  for (const QString &line : lines)
    EXPECT_GE(counters->contentsRect().width(), counters->fontMetrics().horizontalAdvance(line)) << line.toStdString();
  EXPECT_GE(counters->height(), int(lines.size()) * counters->fontMetrics().height());
  EXPECT_TRUE(lines.join(QLatin1Char(' ')).startsWith(QStringLiteral("Общее количество ТСД: 60; ТСД, передающие")));
  EXPECT_TRUE(lines.last().contains(QStringLiteral("Приборы учета с ошибками: ")));
  auto *access = Find<QLabel>(window.get(), "StatusBar_Panel3");
  EXPECT_GE(access->width(), access->fontMetrics().horizontalAdvance(access->text()));
}
