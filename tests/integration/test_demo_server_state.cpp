// The demo server's state file: what survives a restart, and a file that
// does not read.
#include "core/FormatSettings.h"
#include "core/Stream.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "support/QtApp.h"
#include "support/RawClient.h"
#include "support/DemoServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

// Checks that verification dates written through the server reach its state file and come back
// after a restart, and that an unreadable state file blocks the start. The first test picks a
// device and a pulse meter from the running server, sets their dates among requests that must be
// refused, then stops the server and starts a second one with the same arguments. The same check
// runs before and after the restart, so both servers have to show the same dates.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {

// ------------------------------------------------------------ state file

TEST(DemoServerState, VerificationDatesSurviveARestart) {
  TTempDir dir;
  const QString state = dir.File(QStringLiteral("state/server.json"));
  const QStringList args = {QStringLiteral("--terminals"), QStringLiteral("40"), QStringLiteral("--state"), state};
  // Filled in by the first server's block and read by the lambda through references, so
  // expectStored may only be called after that.
  QString device, pulse;
  // The directory shows the stored dates.
  auto expectStored = [&](TRawClient &client) {
    auto devices = client.Fetch(ctRead, cmdDevices);
    auto channels = client.Fetch(ctRead, cmdPulseChannels);
    ASSERT_TRUE(devices && channels);
    // Counts matches, since the loops would pass silently if neither record were found: one device
    // plus one pulse meter makes 2.
    int seen = 0;
    for (const QStringList &m : Records(*devices, 12))
      if (m[0] == device) {
        ++seen;
        // A device date comes back with a time part, a pulse meter date without one, though both
        // were sent as a plain date.
        EXPECT_EQ(m[11], QStringLiteral("17.06.2031 00:00:00"));
      }
    for (const QStringList &c : Records(*channels, 14))
      if (c[6] == pulse) {
        ++seen;
        EXPECT_EQ(c[12], QStringLiteral("03.02.2029"));
      }
    EXPECT_EQ(seen, 2);
  };
  {
    TDemoServer server(args);
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    LOGGED_IN(client, server);
    auto devices = client.Fetch(ctRead, cmdDevices);
    auto channels = client.Fetch(ctRead, cmdPulseChannels);
    ASSERT_TRUE(devices && channels);
    device = Records(*devices, 12).at(3)[0];
    pulse = Records(*channels, 14).at(1)[6];

    // The accepted rows come first and the refused ones follow. Some of those name the same
    // device, for instance with 31.02.2031, a day that does not exist, so the stored dates also
    // show that a refusal changed nothing.
    struct TCase {
      quint16 command;
      QString rid, date;
      bool ok;
    } cases[] = {
        {cmdSetDeviceVerification, device, QStringLiteral("17.06.2031"), true},
        {cmdSetPulseDeviceVerification, pulse, QStringLiteral("03.02.2029"), true},
        {cmdSetDeviceVerification, QStringLiteral("999999999"), QStringLiteral("17.06.2031"), false},
        {cmdSetPulseDeviceVerification, device, QStringLiteral("03.02.2029"), false}, // a meter is no pulse meter
        {cmdSetDeviceVerification, device, QStringLiteral("31.02.2031"), false},
        {cmdSetDeviceVerification, QStringLiteral("abc"), QStringLiteral("17.06.2031"), false},
    };
    for (const TCase &c : cases) {
      SCOPED_TRACE(c.command);
      TPacketClient a;
      ASSERT_TRUE(client.Call(ctWrite, c.command, a, {TData::String(c.rid), TData::String(c.date)}));
      EXPECT_EQ(a.Command.SubCommand, c.ok ? scNone : scRefused) << c.rid.toStdString() << " " << c.date.toStdString();
    }
    expectStored(client);
    // The first process has to end before its file is read and a second server opens it.
    server.Stop();
    EXPECT_TRUE(server.Log().contains(QStringLiteral("stopped")));
  }
  QFile f(state);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QJsonDocument::fromJson(f.readAll()).isObject());

  TDemoServer again(args);
  ASSERT_TRUE(again.Ok()) << again.Error().toStdString();
  LOGGED_IN(client, again);
  expectStored(client);
}

TEST(DemoServerState, AMalformedStateFileIsLeftAloneAndStopsStart) {
  TTempDir dir;
  const QString state = dir.File(QStringLiteral("server.json"));
  QFile f(state);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("{ not json");
  // The text must be on disk before the server looks at it.
  f.close();
  TDemoServer server({QStringLiteral("--state"), state});
  EXPECT_FALSE(server.Ok());
  // The content is compared byte for byte: a failed start may not replace the file with a fresh
  // state.
  EXPECT_EQ(ReadAll(state), QByteArray("{ not json"));
}

} // namespace
