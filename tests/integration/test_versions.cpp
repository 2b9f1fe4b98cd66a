// One version for the workstation and, by default, for the demo server: the
// program says it on --version, and a demo login opens no update notice.
#include "controller/FormDriver.h"
#include "core/Version.h"
#include "driver/DriverClient.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/QtApp.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

ORVENT_TEST_APPLICATION(QCoreApplication)

TEST(Versions, WorkstationPrintsItsVersionWithoutADisplay) {
  // One process object serves all three runs, which works because each run is waited for to its
  // end before the next start.
  QProcess arm;
  // A platform that cannot start here: the answer must come before it.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  arm.setProcessEnvironment(env);
  // Both spellings of the option go through the same checks, so neither can drift from the other.
  for (const QString &option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
    arm.start(QStringLiteral(ORVENT_BIN_DIR "/src/app/orvent-arm"), {option});
    ASSERT_TRUE(arm.waitForFinished(30000));
    EXPECT_EQ(arm.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(arm.exitCode(), 0) << arm.readAllStandardError().toStdString();
    // The whole of standard output is compared, newline included, so a single extra line printed
    // before or after the version fails the test.
    EXPECT_EQ(QString::fromUtf8(arm.readAllStandardOutput()),
              QStringLiteral("orvent-arm %1\n").arg(ProgramVersionText()));
  }
  arm.start(QStringLiteral(ORVENT_BIN_DIR "/src/app/orvent-arm"), {QStringLiteral("--help")});
  ASSERT_TRUE(arm.waitForFinished(30000));
  EXPECT_EQ(arm.exitCode(), 0);
  // Only the mention of the option is required here; the rest of the help text may change freely.
  EXPECT_TRUE(arm.readAllStandardOutput().contains("--version"));
}

TEST(Versions, DemoServerAnnouncesTheWorkstationsOwnVersionByDefault) {
  TDemoServer server;
  ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
  TDriverSession s(server.Address());
  TFormDriverClient controller;
  controller.SetLogs(&s.logs);
  controller.SetDriver(&s.driver);
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();
  int notices = 0;
  // The callback replaces the notice with a counter, so an unwanted one shows up as a number above
  // zero.
  controller.SetUpdateNotice([&](pfrmUpdatesParams) { ++notices; });

  TVersionInfo info;
  ASSERT_TRUE(s.driver.GetVersion(&info)) << s.driver.LastError().toStdString();
  // The server was started without switches, so the version it reports here is its default one.
  EXPECT_EQ(info.Version.Text(), ProgramVersionText());
  EXPECT_EQ(controller.CheckVersion(), cvtNotNew);
  EXPECT_EQ(notices, 0) << "a demo login opens no update notice";

  QProcess help;
  help.start(QStringLiteral(ORVENT_BIN_DIR "/server/orvent-demo-server"), {QStringLiteral("--help")});
  ASSERT_TRUE(help.waitForFinished(30000));
  // Only the text is checked, not the exit code.
  EXPECT_TRUE(QString::fromUtf8(help.readAllStandardOutput()).contains(ProgramVersionText()))
      << "the usage names the default version";
}
