#pragma once
// The main window's test fixtures: a core logged in to the demo server
// through a stand-in login window, the window opened after its first load,
// the boxes it showed; and one network shared by a suite.
#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/Commands.h"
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

inline const QString kConnectionLost = QStringLiteral("Соединение с сервером было потеряно!");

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
inline bool IsVzljot(const TDevice &d) { return d._Type == 9 || d._Type == 17 || d._Type == 22; }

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
    return QStringList{QStringLiteral("--terminals"), QStringLiteral("30")} + fault::Delay(cmdReportData, 5000);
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
  static inline TDemoServer *server = nullptr;
};
