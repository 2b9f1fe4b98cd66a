// The demo server's fault switches and malformed input, through raw frames
// over TCP.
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

// Starts the demo server with fault switches or feeds it broken bytes, then reads the raw frames
// that come back. The fault tests give one command one fault each and check both the damage on the
// wire and that commands without a switch still work. The malformed-input test sends broken
// frames, each on a new connection, and expects that connection to close while the server goes on
// serving others. Several faults end the connection, so the checks open a fresh client instead of
// sharing one.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {

// ------------------------------------------------------------ fault switches

TEST(DemoServerFaults, EachSwitchActsOnItsCommandOnly) {
  // One server carries six faults, each bound to a different command, so a fault that leaked to
  // another command would show up in one of the blocks below.
  START_SERVER(server, QStringList{"--terminals", "5"} + fault::Refuse(cmdProviders) + fault::Close(cmdObjectGroups) +
                           fault::Truncate(cmdAddresses) + fault::BadChecksum(cmdSystems) +
                           fault::Delay(cmdPulseChannels, 700) + fault::Empty(cmdVersion));
  // Gives each block its own logged-in connection, because the close and truncate faults leave
  // theirs unusable. EXPECT is used since ASSERT cannot return from a lambda that yields a value.
  auto fresh = [&] {
    auto c = std::make_unique<TRawClient>(server.Port());
    EXPECT_TRUE(c->Login(QStringLiteral("demo"), QStringLiteral("demo")));
    return c;
  };

  {
    auto c = fresh();
    TPacketClient a;
    ASSERT_TRUE(c->Call(ctRead, cmdProviders, a));
    EXPECT_EQ(a.Command.SubCommand, scRefused);
    EXPECT_EQ(a.Data.size(), 1u) << "the refusal carries its reason";
    ASSERT_TRUE(c->Call(ctRead, cmdVersion, a));
    EXPECT_EQ(a.Command.SubCommand, scNone);
    // The empty fault still reports success: the sub-command is scNone and only the data items are
    // absent, unlike the refusal above, which has one item.
    EXPECT_TRUE(a.Data.empty());
    // Other commands on the same connection are answered normally.
    EXPECT_TRUE(c->Fetch(ctRead, cmdTerminals));
  }
  {
    auto c = fresh();
    TPacketClient req;
    TRawClient::Prepare(req, ctRead, cmdObjectGroups, c->Key);
    c->Send(req);
    QByteArray bytes;
    EXPECT_EQ(c->ReadFrame(bytes), TRead::Closed);
    // Nothing is pending, so the server closed before sending even part of a length prefix.
    EXPECT_EQ(c->Pending().size(), 0);
  }
  {
    auto c = fresh();
    TPacketClient req;
    TRawClient::Prepare(req, ctRead, cmdAddresses, c->Key);
    c->Send(req);
    QByteArray bytes;
    quint64 announced = 0;
    EXPECT_EQ(c->ReadFrame(bytes, 15000, &announced), TRead::Closed);
    ASSERT_GT(announced, 0u);
    // Eight bytes are the length prefix; what follows it must be shorter than the length
    // announced, yet not empty, as the next line checks. That tells a truncated answer from a
    // plain close.
    EXPECT_LT(static_cast<quint64>(c->Pending().size() - 8), announced);
    EXPECT_GT(c->Pending().size(), 8);
  }
  {
    auto c = fresh();
    TPacketClient req;
    TRawClient::Prepare(req, ctRead, cmdSystems, c->Key);
    c->Send(req);
    QByteArray bytes;
    // The framing is intact, so the frame arrives whole and only UnPack can notice the damage.
    ASSERT_EQ(c->ReadFrame(bytes), TRead::Frame);
    TPacketClient a;
    TMemoryStream s(bytes);
    EXPECT_EQ(a.UnPack(&s), psError);
    // The next answer on the same connection is whole again.
    EXPECT_TRUE(c->Fetch(ctRead, cmdDevices));
  }
  {
    auto c = fresh();
    QElapsedTimer t;
    // Started after the login, so the 700 ms measure the delayed command alone.
    t.start();
    EXPECT_TRUE(c->Fetch(ctRead, cmdPulseChannels));
    EXPECT_GE(t.elapsed(), 700);
  }
  // Read last, when each fault has been triggered once and has left its trace.
  QString log = server.Log();
  for (const char *word : {"--refuse", "--close", "--empty", "bad checksum", "truncated", "delayed 700 ms"})
    EXPECT_TRUE(log.contains(QString::fromLatin1(word))) << word;
}

TEST(DemoServerFaults, LoginStepsCanBeRefused) {
  START_SERVER(server, QStringList{"--terminals", "5"} + fault::Refuse(cmdLogin));
  TRawClient c(server.Port());
  EXPECT_FALSE(c.Login(QStringLiteral("demo"), QStringLiteral("demo")));
}

// ------------------------------------------------------- malformed input

TEST(DemoServerMalformed, BrokenFramesCloseOnlyTheirConnection) {
  START_SERVER(server, "--terminals", "5");
  TPacketClient ok;
  // The challenge is asked before any login, so the session key is 0.
  TRawClient::Prepare(ok, ctRead, cmdChallenge, 0);
  TMemoryStream packed;
  ASSERT_EQ(ok.Pack(&packed), psOK);
  QByteArray good = packed.Data();
  QByteArray badCrc = good;
  // One bit is flipped after packing, so content and checksum no longer agree.
  badCrc[1] = static_cast<char>(badCrc[1] ^ 0x01);
  {
    // The hand-made packets below are well formed but for their one fault.
    TRawClient control(server.Port());
    // If RawPacket built something unreadable, the cases below would be rejected for the wrong
    // reason; this accepted challenge rules that out.
    control.SendRaw(TFramedServer::Frame(RawPacket(QByteArray::fromHex("01010000000000"))));
    QByteArray bytes;
    ASSERT_EQ(control.ReadFrame(bytes), TRead::Frame);
    TPacketClient answer;
    TMemoryStream s(bytes);
    ASSERT_EQ(answer.UnPack(&s), psOK);
    EXPECT_EQ(answer.Command.SubCommand, scNone);
    EXPECT_EQ(answer.Data.size(), 1u);
  }

  // The first two cases break the 8-byte length prefix itself: 0x10000001 is 268435457, one more
  // than 256 MiB. The others go through Frame, so their fault lies inside the packet. Numbers
  // there are little-endian: e8030000 is 1000, 0500 is five items, 2c010000 is 300.
  struct TCase {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"zero length", QByteArray(8, '\0')},
      {"length above 256 MiB", QByteArray::fromHex("0000000010000001") + "x"},
      {"garbage", TFramedServer::Frame("hello, server")},
      {"no stop symbol", TFramedServer::Frame(good.left(good.size() - 1))},
      {"checksum wrong", TFramedServer::Frame(badCrc)},
      // cmdPromoFiles, one buffer item announcing 1000 bytes with 4 present.
      {"item beyond the end",
       TFramedServer::Frame(RawPacket(QByteArray::fromHex("01ec030000" "0100" "05e8030000" "61616161")))},
      // cmdVersion announcing five items and carrying none.
      {"item count beyond the end", TFramedServer::Frame(RawPacket(QByteArray::fromHex("01e9030000" "0500")))},
      // A text item of 300 bytes.
      {"text item above 255 bytes",
       TFramedServer::Frame(RawPacket(QByteArray::fromHex("01ec030000" "0100" "022c010000") + QByteArray(300, 'a')))},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    TRawClient bad(server.Port());
    ASSERT_TRUE(bad.Connected());
    bad.SendRaw(c.bytes);
    QByteArray answer;
    // Closed is the only accepted outcome: an answer frame or ten seconds of silence fails the
    // case.
    EXPECT_EQ(bad.ReadFrame(answer, 10000), TRead::Closed);
    // The server is alive and serves a new client.
    LOGGED_IN(other, server);
    EXPECT_TRUE(other.Fetch(ctRead, cmdObjectGroups));
  }
  EXPECT_TRUE(server.Running());
}

} // namespace
