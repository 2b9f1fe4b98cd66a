/*
 * Runs the start-up core against a temporary folder: a test fills a TCoreOptions record, builds a
 * TCore from it and checks what was created, whether login succeeded and what reached the disk.
 * The fixture passes its folders through environment variables, which must be set before the core
 * is built. Login windows are played by a fake whose answer is a callback, and a second running
 * program by a forked child that holds the instance markers until it is killed.
 */
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "startup/Main.h"
#include "startup/SingleInstance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
TCoreOptions WorkstationOptions(QStringList *warnings) {
  TCoreOptions o;
  o.Options = [] { return std::make_unique<TClientOptions>(); };
  o.WordDir = QStringLiteral("ClientZORM");
  o.OptionsFileName = QStringLiteral("client.xml");
  o.Mutex = QStringLiteral("ClientZORMMutex");
  o.Packet = [] { return std::make_unique<TPacketClient>(); };
  o.Driver = [] { return std::make_unique<TDriverClient>(); };
  o.FormDriver = [] { return std::make_unique<TFormDriverClient>(); };
  o.LogsName = QStringLiteral("client");
  // Collects the text instead of showing it. The lambda keeps the raw pointer, so the list must
  // outlive any core built from this record.
  o.Warn = [warnings](const QString &t) { warnings->append(t); };
  return o;
}

// Points the work folder and the machine-wide marker into a temporary folder.
class CoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("ORVENT_WORK_DIR", (tmp.Path() + QStringLiteral("work")).toUtf8());
    qputenv("ORVENT_LOCK_DIR", tmp.Path().toUtf8());
  }
  // The environment belongs to the whole process; left set, it would point tests without this
  // fixture at a deleted folder.
  void TearDown() override {
    qunsetenv("ORVENT_WORK_DIR");
    qunsetenv("ORVENT_LOCK_DIR");
  }
  QString Work() const { return tmp.Path() + QStringLiteral("work/"); }
  TTempDir tmp;
};

struct TFakeAuth : IAuthWindow {
  // Must be set before ShowModal(): calling an empty std::function throws. While it runs,
  // IsShowing() reports true.
  std::function<bool()> modal;
  bool showing = false;
  int fronts = 0;
  TOptions *options = nullptr;
  void SetOptions(TOptions *o) override { options = o; }
  void SetDriver(TDriver *) override {}
  bool IsShowing() const override { return showing; }
  void BringToFront() override { ++fronts; }
  bool ShowModal() override {
    showing = true;
    bool r = modal();
    showing = false;
    return r;
  }
};

// Holds the markers in a child process until the pipe is closed.
pid_t HoldInChild(const QString &userDir, const QString &globalDir) {
  // The pipe only signals readiness. The parent blocks until the child has built its markers and
  // sent one byte; the child then sleeps until a signal ends it, so callers must kill and reap it.
  int ready[2];
  if (pipe(ready) != 0)
    return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    TSingleInstance held(QStringLiteral("ClientZORMMutex"), userDir, globalDir);
    char c = 1;
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  // With the parent's write end closed, the read below sees end of file instead of blocking
  // forever if the child dies early or fork() fails.
  close(ready[1]);
  char c = 0;
  (void)!read(ready[0], &c, 1);
  close(ready[0]);
  return pid;
}
} // namespace

TEST_F(CoreTest, StartUpCreatesLogAndDefaultsAndSavesOnlyAfterLogin) {
  QStringList warnings;
  TCoreOptions o = WorkstationOptions(&warnings);
  {
    // The scope destroys this core before the file check, so a save made on destruction would be
    // caught too.
    TCore core(&o);
    ASSERT_FALSE(core.Halt());
    EXPECT_EQ(core.WorkDir(), Work());
    ASSERT_NE(core.Logs(), nullptr);
    EXPECT_TRUE(core.Logs()->FileName().startsWith(Work() + QStringLiteral("logs/")));
    EXPECT_TRUE(core.Logs()->FileName().endsWith(QStringLiteral("_client.txt")));
    ASSERT_NE(dynamic_cast<TClientOptions *>(core.Options()), nullptr);
    ASSERT_NE(dynamic_cast<TDriverClient *>(core.Driver()), nullptr);
    ASSERT_NE(core.FormDriver(), nullptr);
    EXPECT_EQ(core.FormDriver()->Driver(), core.Driver());
    core.SetAuthWindowFactory([] {
      auto w = std::make_unique<TFakeAuth>();
      w->modal = [] { return false; };
      return w;
    });
    EXPECT_FALSE(core.Authorization());
  }
  EXPECT_FALSE(QFile::exists(Work() + QStringLiteral("client.xml"))) << "cancelled login writes nothing";
  EXPECT_TRUE(warnings.isEmpty());

  {
    TCore core(&o);
    core.SetAuthWindowFactory([] {
      auto w = std::make_unique<TFakeAuth>();
      w->modal = [] { return true; };
      return w;
    });
    EXPECT_TRUE(core.Authorization());
  }
  EXPECT_TRUE(QFile::exists(Work() + QStringLiteral("client.xml"))) << "saved after a successful login";
}

TEST_F(CoreTest, SecondLoginRequestWhileWindowOpenYieldsFalse) {
  QStringList warnings;
  TCoreOptions o = WorkstationOptions(&warnings);
  TCore core(&o);
  TFakeAuth *window = nullptr;
  // Starts true, so the last check passes only if the nested call really ran and returned false.
  bool inner = true;
  core.SetAuthWindowFactory([&] {
    auto w = std::make_unique<TFakeAuth>();
    window = w.get();
    w->modal = [&] {
      inner = core.Authorization(); // the connection timer asks again
      return true;
    };
    return w;
  });
  EXPECT_TRUE(core.Authorization());
  EXPECT_FALSE(inner);
}

TEST_F(CoreTest, SingleInstanceAcrossProcesses) {
  const QString user = tmp.Path() + QStringLiteral("user1");
  const QString other = tmp.Path() + QStringLiteral("user2");
  pid_t child = HoldInChild(user, tmp.Path());
  ASSERT_GT(child, 0);
  {
    TSingleInstance same(QStringLiteral("ClientZORMMutex"), user, tmp.Path());
    EXPECT_TRUE(same.AnotherRunning());
    TSingleInstance otherUser(QStringLiteral("ClientZORMMutex"), other, tmp.Path());
    EXPECT_FALSE(otherUser.AnotherRunning()) << "another user's instance starts";
  }
  // SIGKILL cannot be caught, so no destructor in the child gets to release the markers. Waiting
  // for the child makes sure it is gone before the next probe.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  TSingleInstance afterCrash(QStringLiteral("ClientZORMMutex"), user, tmp.Path());
  EXPECT_FALSE(afterCrash.AnotherRunning()) << "a killed instance leaves nothing stuck";
}

TEST_F(CoreTest, HaltsWhenAnotherInstanceRuns) {
  // The child takes the very folders that SetUp() gave the core, under the same mutex name, so the
  // two collide.
  pid_t child = HoldInChild(Work(), tmp.Path());
  ASSERT_GT(child, 0);
  QStringList warnings;
  TCoreOptions o = WorkstationOptions(&warnings);
  {
    TCore core(&o);
    EXPECT_TRUE(core.Halt());
    EXPECT_EQ(core.Logs(), nullptr);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Программа уже запущена!")});
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(CoreOptionsRecord, IncompleteRecordCreatesNothing) {
  TCoreOptions o;
  TCore core(&o);
  // An incomplete record is not reported through Halt(), so callers must test the pointers as
  // well.
  EXPECT_FALSE(core.Halt());
  EXPECT_EQ(core.Logs(), nullptr);
  EXPECT_EQ(core.Options(), nullptr);
  TCore none(nullptr);
  EXPECT_EQ(none.Driver(), nullptr);
}
