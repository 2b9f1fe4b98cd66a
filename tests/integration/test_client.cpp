// The server connection against a real framed peer on loopback.
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "support/Peers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A packet whose packing and unpacking always fail.
class TBrokenPacket : public TPacket {
  ORVENT_OBJECT(TBrokenPacket, "test")
public:
  quint8 GetStartSymbol() const override { return 0x0A; }
  quint8 GetStopSymbol() const override { return 0x0B; }
  quint16 GetCRC16(const TMemoryStream &, qsizetype, qsizetype) const override { return 0; }
  TPacketStatus Pack(TMemoryStream *stream) override {
    // Three bytes are left in the stream before the failure is reported, so SendPacket has
    // something to dump; SendPacketWritesNothingWhenItCannot looks for exactly $0A $01 $FF in the
    // log.
    stream->SetData(QByteArray("\x0A\x01\xFF", 3));
    return psError;
  }
  TPacketStatus UnPack(TMemoryStream *) override { return psError; }
};

// Header and command are overwritten but the items are appended, so a packet filled twice would
// carry the list twice. A payload of 0 gives two items, a string and a negative integer; a
// positive one adds a buffer of that many bytes.
void FillRequest(TPacketClient &p, qsizetype payload = 0) {
  p.Header.Version = 2;
  p.Header.ID = 77;
  p.Command = {ctRead, cmdVersion, scNone};
  p.Data.push_back(TData::String(QStringLiteral("Проверка связи")));
  p.Data.push_back(TData::Integer(-5));
  if (payload > 0) {
    QByteArray bytes(payload, '\0');
    // Since 7 and 256 share no factor, the pattern runs through all 256 byte values before
    // repeating. At i = 38 the value is 266, which is 0x0A as a byte, and i = 75 gives 0x0D, so
    // even the 100-byte payload holds bytes used in framing.
    for (qsizetype i = 0; i < payload; ++i)
      bytes[i] = char(i * 7); // plenty of bytes that need escaping
    p.Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(bytes)));
  }
}

void ExpectSamePacket(const TPacketClient &a, const TPacketClient &b) {
  EXPECT_EQ(a.Header.Version, b.Header.Version);
  EXPECT_EQ(a.Header.ID, b.Header.ID);
  EXPECT_EQ(a.Command.TypeCommand, b.Command.TypeCommand);
  EXPECT_EQ(a.Command.Command, b.Command.Command);
  EXPECT_EQ(a.Command.SubCommand, b.Command.SubCommand);
  // The assertion guards the indexing of b.Data below. It leaves only this helper, not the calling
  // test, which goes on with its next check.
  ASSERT_EQ(a.Data.size(), b.Data.size());
  for (size_t i = 0; i < a.Data.size(); ++i) {
    EXPECT_EQ(a.Data[i].DataType, b.Data[i].DataType) << i;
    EXPECT_EQ(a.Data[i].IsInteger, b.Data[i].IsInteger) << i;
    EXPECT_EQ(a.Data[i].IsString, b.Data[i].IsString) << i;
    // Both sides must have a buffer or neither, otherwise the comparison below would dereference a
    // null pointer.
    ASSERT_EQ(bool(a.Data[i].IsBuff), bool(b.Data[i].IsBuff)) << i;
    if (a.Data[i].IsBuff) {
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both buffers, which may be 3
      // MiB each.
      EXPECT_TRUE(a.Data[i].IsBuff->Data() == b.Data[i].IsBuff->Data()) << i;
    }
  }
}

// GoogleTest builds a new fixture for each test, so connection counts and the log start afresh.
// Members are destroyed in reverse order: the client goes first, while the log object it was given
// by pointer and the server still exist.
class ClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    logs.SetLogFilePath(dir.Path());
    client.SetLogs(&logs);
    client.SetTimeouts(3000, 3000);
    client.SetHost(server.Address());
  }
  // Reads the file again on each call and returns everything logged since the test began, so a
  // test that counts lines has to take a count beforehand.
  QString Log() const { return QString::fromUtf8(ReadAll(logs.FileName())); }

  TTempDir dir;
  TLogs logs;
  TFramedServer server;
  TClient client;
};

TEST_F(ClientTest, RoundTripsPacketsOfEverySize) {
  client.SetActive(true);
  ASSERT_TRUE(client.Active()) << client.LastError().toStdString();
  EXPECT_TRUE(client.LastError().isEmpty());
  // The large one arrives in many pieces and must still be read whole.
  for (qsizetype payload : {qsizetype(0), qsizetype(100), qsizetype(3 * 1024 * 1024)}) {
    SCOPED_TRACE(payload);
    TPacketClient request;
    FillRequest(request, payload);
    ASSERT_TRUE(client.SendPacket(&request));
    TPacketClient answer;
    answer.Clear();
    ASSERT_TRUE(client.ReadPacket(&answer));
    ExpectSamePacket(request, answer);
    // On the wire: exactly the packed bytes after the length.
    ASSERT_FALSE(server.Received().empty());
    // SendPacket packs into the request's own stream, which therefore still holds the bytes to
    // compare with what the server got.
    EXPECT_TRUE(server.Received().back() == request.Stream().Data());
  }
  // All three exchanges used one connection; a silent reconnect between them would raise the
  // count.
  EXPECT_EQ(server.Accepted(), 1);
}

TEST_F(ClientTest, UnreadableAnswerIsLoggedClearedAndKeepsConnection) {
  // A 4-byte frame: its big-endian length read the other way round would be refused.
  server.Script({{TServerStep::Answer, QByteArray("\x0A\x01\x02\x0B", 4)}});
  client.SetActive(true);
  TPacketClient request;
  FillRequest(request);
  ASSERT_TRUE(client.SendPacket(&request));
  TPacketClient answer;
  // The answer is filled beforehand so that the checks below prove ReadPacket emptied it: without
  // this, no items and command 0 could simply be the initial state.
  FillRequest(answer);
  EXPECT_FALSE(client.ReadPacket(&answer));
  EXPECT_TRUE(answer.Data.empty());
  EXPECT_EQ(answer.Command.Command, 0);
  EXPECT_TRUE(Log().contains(
      QStringLiteral("TClient.ReadPacket, ошибка распаковки данных\r\nHEX:  $0A $01 $02 $0B;")));
  // The frame was read whole, so the stream is still in step.
  EXPECT_TRUE(client.Active());
  // The script held a single step, used up by the first request, so this one is echoed back.
  ASSERT_TRUE(client.SendPacket(&request));
  TPacketClient echo;
  EXPECT_TRUE(client.ReadPacket(&echo));
  ExpectSamePacket(request, echo);
}

TEST_F(ClientTest, BrokenAnswersEndInErrorAndClosedConnection) {
  // The frame is 8 length bytes plus 100 of payload. Its first 30 bytes announce 100 but carry 22,
  // so the client waits for the other 78 until its time runs out.
  QByteArray truncated = TFramedServer::Frame(QByteArray(100, 'a')).left(30);
  struct Case {
    const char *name;
    TServerStep step;
    QString error;
  } cases[] = {
      {"server closes", {TServerStep::Close, {}}, TransportText::ServerClosed()},
      {"server resets", {TServerStep::Reset, {}}, TransportText::ConnectionBroken()},
      {"length 0", {TServerStep::ZeroLength, {}}, TransportText::BadFrameLength()},
      {"length above 256 MiB", {TServerStep::HugeLength, {}}, TransportText::BadFrameLength()},
      {"no answer", {TServerStep::Stall, {}}, TransportText::AnswerTimeout()},
      {"short frame", {TServerStep::Raw, truncated}, TransportText::AnswerTimeout()},
  };
  // Only the second limit is shortened. The two cases that expect AnswerTimeout wait it out in
  // full, while connecting keeps its 3 seconds.
  client.SetTimeouts(3000, 300);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.Script({c.step});
    // One client runs through all the cases: each failed read closes the connection, and this call
    // opens it again for the next.
    client.SetActive(true);
    ASSERT_TRUE(client.Active());
    TPacketClient request;
    FillRequest(request);
    ASSERT_TRUE(client.SendPacket(&request));
    TPacketClient answer;
    answer.Clear();
    EXPECT_FALSE(client.ReadPacket(&answer));
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(client.LastError(), c.error);
    EXPECT_TRUE(Log().contains(QStringLiteral("ETransportError, сообщение: ") + c.error));
    // Nothing more goes out on a closed connection.
    size_t before = server.Received().size();
    EXPECT_FALSE(client.SendPacket(&request));
    EXPECT_EQ(server.Received().size(), before);
  }
  // The connection opens again afterwards.
  client.SetActive(true);
  TPacketClient request;
  FillRequest(request);
  ASSERT_TRUE(client.SendPacket(&request));
  TPacketClient echo;
  EXPECT_TRUE(client.ReadPacket(&echo));
}

TEST_F(ClientTest, ActiveNoticesServerHangUpWithoutReading) {
  server.Script({{TServerStep::Close, {}}});
  client.SetActive(true);
  TPacketClient request;
  FillRequest(request);
  ASSERT_TRUE(client.SendPacket(&request));
  // Waiting for the server's side to close first separates the two events. The client is then
  // polled, because the hang-up may reach it a moment later, and no ReadPacket call helps it
  // notice.
  ASSERT_TRUE(TFramedServer::WaitUntil([&] { return server.OpenConnections() == 0; }));
  EXPECT_TRUE(TFramedServer::WaitUntil([&] { return !client.Active(); }));
}

TEST_F(ClientTest, SendPacketWritesNothingWhenItCannot) {
  TPacketClient request;
  FillRequest(request);
  EXPECT_FALSE(client.SendPacket(&request)); // never connected
  EXPECT_FALSE(client.SendPacket(nullptr));
  EXPECT_FALSE(client.ReadPacket(nullptr));

  client.SetActive(true);
  TBrokenPacket broken;
  EXPECT_FALSE(client.SendPacket(&broken));
  EXPECT_TRUE(
      Log().contains(QStringLiteral("TClient.SendPacket, ошибка упаковки данных\r\nHEX:  $0A $01 $FF;")));

  client.SetActive(false);
  EXPECT_FALSE(client.Active());
  EXPECT_FALSE(client.SendPacket(&request));
  // Once the server has seen its single connection come and go, the empty list below covers the
  // whole test, the failed packing included.
  EXPECT_TRUE(
      TFramedServer::WaitUntil([&] { return server.Accepted() == 1 && server.OpenConnections() == 0; }));
  EXPECT_TRUE(server.Received().empty());
}

TEST_F(ClientTest, HostAcceptsOnlyDecimalPorts) {
  TClient fresh;
  EXPECT_TRUE(fresh.Host().isEmpty());
  EXPECT_EQ(client.Host(), server.Address());
  client.SetHost(QStringLiteral("server.example:8080"));
  EXPECT_EQ(client.Host(), QStringLiteral("server.example:8080"));
  for (const char *bad :
       {"h:abc", "h:", "h", "h:0", "h:65536", "h:-1", "h:+80", "h: 80", "h:1:2", "h:99999999999"}) {
    // A refused address must leave the former one in place. Among the cases are 0 and 65536, just
    // outside the port range, and "+80" and " 80", which a lenient number parser would take.
    SCOPED_TRACE(bad);
    client.SetHost(QString::fromLatin1(bad));
    EXPECT_EQ(client.Host(), QStringLiteral("server.example:8080"));
  }
  // One log entry for each of the ten bad addresses.
  EXPECT_EQ(Log().count(QStringLiteral("EConvertError")), 10);
  client.SetHost(QStringLiteral("h:65535"));
  EXPECT_EQ(client.Host(), QStringLiteral("h:65535"));
}

TEST_F(ClientTest, SetHostWhileConnectedReconnects) {
  client.SetActive(true);
  ASSERT_TRUE(client.Active());
  // The same address: closed and opened again.
  client.SetHost(server.Address());
  EXPECT_TRUE(client.Active());
  // Two accepted connections with one open show that the old one was closed and not just
  // abandoned. The server counts in its own time, hence the polling.
  EXPECT_TRUE(
      TFramedServer::WaitUntil([&] { return server.Accepted() == 2 && server.OpenConnections() == 1; }));

  TFramedServer other;
  client.SetHost(other.Address());
  EXPECT_TRUE(client.Active());
  EXPECT_TRUE(
      TFramedServer::WaitUntil([&] { return server.OpenConnections() == 0 && other.Accepted() == 1; }));
  TPacketClient request;
  FillRequest(request);
  ASSERT_TRUE(client.SendPacket(&request));
  TPacketClient echo;
  EXPECT_TRUE(client.ReadPacket(&echo));
  EXPECT_EQ(other.Received().size(), 1u);

  // A bad address while connected leaves the connection alone.
  client.SetHost(QStringLiteral("127.0.0.1:x"));
  EXPECT_TRUE(client.Active());
  EXPECT_EQ(client.Host(), other.Address());
}

TEST_F(ClientTest, ConnectFailuresAreLoggedNotThrown) {
  TFullBacklog hanging;
  struct Case {
    QString host;
    QString error;
  } cases[] = {
      {QStringLiteral("127.0.0.1:%1").arg(FreePort()), TransportText::ServerUnavailable()},
      {QStringLiteral("127.0.0.1:%1").arg(hanging.Port()), TransportText::ConnectTimeout()},
  };
  // Short limits keep the attempt at the hanging port, which is neither accepted nor refused, from
  // holding up the test.
  client.SetTimeouts(300, 300);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.host.toStdString());
    client.SetHost(c.host);
    client.SetActive(true);
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(client.LastError(), c.error);
    EXPECT_TRUE(Log().contains(c.error));
  }
  // Attempts at a server that stays down: the failure is logged once.
  const QString refused = cases[0].host;
  const auto lines = [&] { return Log().count(TransportText::ServerUnavailable()); };
  client.SetHost(refused);
  // The loop above has already logged this text for the same address, so the checks below count
  // from here: three more attempts must add one line.
  const qsizetype before = lines();
  for (int i = 0; i < 3; ++i)
    client.SetActive(true);
  EXPECT_FALSE(client.Active());
  EXPECT_EQ(client.LastError(), TransportText::ServerUnavailable()) << "each attempt still says why";
  EXPECT_EQ(lines(), before + 1);
  // A later success clears the error; the next loss is logged again.
  client.SetHost(server.Address());
  client.SetActive(true);
  EXPECT_TRUE(client.Active());
  EXPECT_TRUE(client.LastError().isEmpty());
  // Disconnecting first matters, as SetHost on a connected client reconnects by itself; this way
  // the attempt is made by SetActive.
  client.SetActive(false);
  client.SetHost(refused);
  client.SetActive(true);
  EXPECT_EQ(lines(), before + 2);
}

TEST_F(ClientTest, PacketClassMakesPacketsOfThatClass) {
  // There is no default packet class: NewPacket returns null until a factory has been set.
  EXPECT_EQ(client.NewPacket(), nullptr);
  client.SetPacketClass([] { return std::make_unique<TPacketClient>(); });
  auto packet = client.NewPacket();
  ASSERT_NE(packet, nullptr);
  EXPECT_STREQ(packet->ClassName(), "TPacketClient");
}

TEST(SocketTransport, BrokenPipeIsAnErrorNotASignal) {
  TFramedServer server;
  server.Script({{TServerStep::Close, {}}});
  TSocketTransport t;
  t.Connect(QStringLiteral("127.0.0.1"), server.Port(), 3000);
  // One small frame triggers the scripted close; the big writes start only after the server has
  // dropped the connection.
  QByteArray frame = TFramedServer::Frame("x");
  t.SendAll(frame.constData(), frame.size(), 3000);
  ASSERT_TRUE(TFramedServer::WaitUntil([&] { return server.OpenConnections() == 0; }));
  // Writing on after the peer is gone meets EPIPE; without MSG_NOSIGNAL the
  // process would die of SIGPIPE here.
  // Loopback buffers may take a few megabytes before the reset arrives.
  QByteArray big(1 << 20, 'y');
  // Two failures are required because the second is a write on a socket already found broken, and
  // it must report the same error. The loop gives up after 64 writes of 1 MiB.
  int failures = 0;
  for (int i = 0; i < 64 && failures < 2; ++i) {
    try {
      t.SendAll(big.constData(), big.size(), 3000);
    } catch (const ETransportError &e) {
      ++failures;
      EXPECT_EQ(e.Text(), TransportText::ConnectionBroken());
    }
  }
  EXPECT_EQ(failures, 2);
}

} // namespace
