// The main window and the one background thread: the runner made before the
// login (as the program makes it) serves the window too, and a search typed
// just before F5 waits for the refill instead of running inside its waits.
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "print/SpreadsheetEngine.h"
#include "proto/Commands.h"
#include "startup/Main.h"
#include "support/DemoServer.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "support/Windows.h"
#include "support/Workstation.h"
#include "ui/Main.h"
#include "ui/ServerCalls.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

ORVENT_TEST_BROWSER_APPLICATION()

namespace {

class MainWindowWaits : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("ORVENT_WORK_DIR", (tmp.Path() + QStringLiteral("work")).toUtf8());
    qputenv("ORVENT_LOCK_DIR", tmp.Path().toUtf8());
  }
  void TearDown() override {
    window.reset();
    calls.reset();
    core.reset();
    qunsetenv("ORVENT_WORK_DIR");
    qunsetenv("ORVENT_LOCK_DIR");
  }
  // Logged in to `server` with the program's runner made first, the window
  // open after its first load.
  void Start(const TDemoServer &server) {
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    core = std::make_unique<TCore>(&coreOptions);
    ASSERT_FALSE(core->Halt());
    calls = std::make_unique<TServerCalls>(core->Driver());
    core->SetAuthWindowFactory([] { return std::make_unique<TDirectLogin>(); });
    auto *options = static_cast<TClientOptions *>(core->Options());
    options->Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server.Port())}};
    options->Connection().HostsIndex = 0;
    options->User().Login = QStringLiteral("admin");
    ASSERT_TRUE(core->Authorization());
    window = std::make_unique<TfrmMain>(core.get());
    window->SetMessageBoxShow([](QMessageBox::Icon, const QString &text) { ADD_FAILURE() << text.toStdString(); });
    window->FormDriver()->SetUpdateNotice([](pfrmUpdatesParams) {});
    QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(30000));
    ASSERT_TRUE(refreshed.first().first().toBool());
  }

  TTempDir tmp;
  TCoreOptions coreOptions = WorkstationCore(QStringLiteral("ClientZORMMutexWaits"));
  std::unique_ptr<TCore> core;
  std::unique_ptr<TServerCalls> calls;
  std::unique_ptr<TfrmMain> window;
};

} // namespace

TEST_F(MainWindowWaits, TheRunnerMadeBeforeTheLoginServesTheWindowAndOutlivesIt) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("5")});
  Start(server);
  EXPECT_EQ(window->ServerCalls(), calls.get()) << "no second thread for the same connection";
  EXPECT_EQ(core->Driver()->Runner(), calls.get());
  EXPECT_EQ(OfficeRunner(), calls.get());
  EXPECT_EQ(calls->Strip()->window(), window.get()) << "its strip sits in the main window's status bar";
  window.reset();
  EXPECT_EQ(core->Driver()->Runner(), calls.get()) << "the window's end leaves the program's runner working";
  bool ran = false;
  EXPECT_TRUE(core->Driver()->Serve(QStringLiteral("Проверка…"), [&] { return ran = true; }));
  EXPECT_TRUE(ran);
}

// The lists load slowly; the search pause ends in the middle of the load.
// The search must not run while the background thread works (it would
// write the nodes the refill is about to replace); it runs after, with the
// text the operator typed.
TEST_F(MainWindowWaits, ASearchTypedJustBeforeF5WaitsForTheRefill) {
  TDemoServer server(QStringList{QStringLiteral("--terminals"), QStringLiteral("30")} +
                     fault::Delay(cmdTerminals, TCategory::kSearchPauseMs * 3));
  Start(server);
  TARMClientCategory *category = window->UI()->CurrentCategory();
  ASSERT_NE(category, nullptr);
  ASSERT_GT(window->UI()->Terminals()->Count(), 0);
  const QString typed = QString::number(window->UI()->Terminals()->Items(0)->Serial);

  // What the category searched for while a command ran, sampled often.
  QStringList searchedWhileBusy;
  int busySamples = 0;
  QTimer sampler;
  sampler.setInterval(20);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    if (!calls->Running())
      return;
    ++busySamples;
    if (category->SearchString() == typed)
      searchedWhileBusy << category->SearchString();
  });
  sampler.start();

  auto *search = Find<QLineEdit>(window.get(), "BESearch");
  QTest::keyClicks(search, typed);
  ASSERT_TRUE(category->SearchPending());
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  QTest::keyClick(window.get(), Qt::Key_F5);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(30000));
  EXPECT_TRUE(refreshed.first().first().toBool());
  EXPECT_GT(busySamples, 10) << "the refill waited on the server long enough to matter";
  EXPECT_TRUE(searchedWhileBusy.isEmpty()) << "the search ran inside the refill";

  // Not lost: it runs once the refill is over.
  QTRY_COMPARE_WITH_TIMEOUT(category->SearchString(), typed, 10000);
  sampler.stop();
  EXPECT_EQ(window->UI()->CurrentCategory(), category);
  EXPECT_EQ(search->text(), typed);
}
