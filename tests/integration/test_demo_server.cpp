// The demo server as a process, driven through raw frames over TCP: login,
// request checks, the directory and its consistency, determinism, several
// clients, fault switches, malformed input and the state file.
#include "core/FormatSettings.h"
#include "core/Stream.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "support/QtApp.h"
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

// Starts demo server processes and talks to them through TRawClient, a blocking socket that packs
// requests with TPacketClient and cuts answers out of the byte stream by their 8-byte length.
// Tests usually start a server with START_SERVER and log in with LOGGED_IN, which stores the
// session key that later requests carry. Fetch then serves where one buffer is expected, and Call
// where a refusal or an empty answer must be seen. Directory buffers become rows of text through
// Records, and RawPacket builds packets that Pack would not produce. Servers are local to each
// test, so switches, sessions and logs are not shared.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {


// The result is 32 lowercase hex characters. The case matters, because the login hashes this text
// again.
QByteArray Md5Hex(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

// Closed and Timeout are kept apart because the fault and malformed-input tests require the server
// to hang up, not merely to stay silent.
enum class TRead { Frame, Closed, Timeout };

// A workstation reduced to frames: packs requests, reads whole answer frames.
class TRawClient {
public:
  // Blocks for up to five seconds and does not report failure itself; callers have to check
  // Connected().
  explicit TRawClient(quint16 port) {
    FSocket.connectToHost(QHostAddress::LocalHost, port);
    FConnected = FSocket.waitForConnected(5000);
  }
  bool Connected() const { return FConnected; }

  // Sends the bytes as they are, without adding a length, so that broken frames can be sent too.
  // Nothing is returned: what became of them shows in the next ReadFrame.
  void SendRaw(const QByteArray &bytes) {
    FSocket.write(bytes);
    FSocket.waitForBytesWritten(5000);
  }
  void Send(TPacketClient &p) {
    TMemoryStream s;
    // A packet that does not pack is not sent. The assertion leaves only this method, so the
    // caller still goes on to wait for an answer.
    ASSERT_EQ(p.Pack(&s), psOK);
    SendRaw(TFramedServer::Frame(s.Data()));
  }

  // One frame's packet bytes; `announced` receives its length header.
  TRead ReadFrame(QByteArray &packet, int timeoutMs = 15000, quint64 *announced = nullptr) {
    // A single deadline covers the whole frame, however many pieces it arrives in.
    QElapsedTimer t;
    t.start();
    for (;;) {
      // The buffer is examined before the socket, since an earlier read may already have brought
      // in this frame along with the last one.
      if (FIn.size() >= 8) {
        // The length is big-endian: final bytes 01 2C make n first 1, then 0x12C = 300, and the
        // frame is whole once 308 bytes are here.
        quint64 n = 0;
        for (int i = 0; i < 8; ++i)
          n = (n << 8) | static_cast<quint8>(FIn[i]);
        // Reported as soon as the header is in, even if the rest never comes; the truncation test
        // relies on this to compare the promised length with what arrived.
        if (announced)
          *announced = n;
        if (static_cast<quint64>(FIn.size()) >= 8 + n) {
          packet = FIn.mid(8, static_cast<qsizetype>(n));
          // Only this frame is removed, so bytes of a following one stay for the next call. An
          // incomplete frame is left untouched and can be inspected with Pending().
          FIn.remove(0, static_cast<qsizetype>(8 + n));
          return TRead::Frame;
        }
      }
      int left = timeoutMs - static_cast<int>(t.elapsed());
      if (left <= 0)
        return TRead::Timeout;
      // A failed wait does not prove there is nothing to read: a peer may send its last bytes and
      // close at once. Those bytes are collected first, and Closed is reported on a later pass
      // when none remain.
      if (!FSocket.waitForReadyRead(left) && FSocket.bytesAvailable() == 0) {
        if (FSocket.state() != QAbstractSocket::ConnectedState)
          return TRead::Closed;
        if (t.elapsed() >= timeoutMs)
          return TRead::Timeout;
      }
      FIn.append(FSocket.readAll());
    }
  }
  // Received bytes not yet handed out as a frame, length header included; a caller interested in
  // the payload subtracts 8.
  QByteArray Pending() const { return FIn; }
  qint64 Available() { return FIn.size() + FSocket.bytesAvailable(); }

  // Fills in a request that passes the header check, with the session key as the packet ID. It is
  // separate from sending so that a test can spoil a field afterwards, as the version 1 case does.
  static void Prepare(TPacketClient &p, quint8 type, quint16 command, qint32 key, TPacketData items = {}) {
    p.Header.Version = 2;
    p.Header.ID = key;
    p.Command.TypeCommand = type;
    p.Command.Command = command;
    p.Command.SubCommand = scNone;
    p.Data = std::move(items);
  }

  // Sends and reads the answer; false when no frame came or it does not unpack.
  bool Call(quint8 type, quint16 command, TPacketClient &answer, TPacketData items = {},
            std::optional<qint32> key = {}) {
    TPacketClient req;
    // Without an explicit key the one from Login is used. Both login steps pass 0, because no
    // session exists yet.
    Prepare(req, type, command, key.value_or(Key), std::move(items));
    Send(req);
    QByteArray bytes;
    if (ReadFrame(bytes) != TRead::Frame)
      return false;
    TMemoryStream s(bytes);
    // True means only that an answer was unpacked. A refusal also returns true, so callers check
    // SubCommand themselves.
    return answer.UnPack(&s) == psOK;
  }

  // The two login steps with the password's digest as the workstation keeps it.
  bool Login(const QString &login, const QString &password) {
    // The first step asks for a challenge text, which arrives as a wide string in a buffer item.
    TPacketClient challenge;
    if (!Call(ctRead, cmdChallenge, challenge, {}, 0) || challenge.Command.SubCommand != 0 || !challenge.Buffer(0))
      return false;
    QString text = challenge.Buffer(0)->ReadWideText();
    // The response is the digest of the password's hex digest followed by the challenge, both
    // taken as text. The password itself is not sent, and a new challenge calls for a new
    // response.
    QByteArray response = Md5Hex(Md5Hex(password.toUtf8()) + text.toLatin1());
    TPacketClient answer;
    if (!Call(ctRead, cmdLogin, answer, {TData::String(QString::fromLatin1(response)), TData::String(login)}, 0))
      return false;
    if (answer.Command.SubCommand != 0 || !answer.Buffer(0))
      return false;
    // The session key comes in the buffer, and the answer's header must repeat it. Zero counts as
    // no session.
    Key = answer.Buffer(0)->ReadInteger();
    return Key != 0 && answer.Header.ID == Key;
  }

  // Item 0 of a successful answer to (type, command).
  std::shared_ptr<TMemoryStream> Fetch(quint8 type, quint16 command, TPacketData items = {}) {
    TPacketClient answer;
    if (!Call(type, command, answer, std::move(items)))
      return nullptr;
    // A refusal, an answer without items and one with several items all give null, so a test that
    // expects such answers has to use Call.
    if (answer.Command.SubCommand != 0 || answer.Data.size() != 1 || !answer.Buffer(0))
      return nullptr;
    // Sharing the pointer keeps the buffer alive after the local answer packet is gone.
    return answer.Data[0].IsBuff;
  }

  // Stays 0 until a login. It is public because tests alter it or use it on another connection to
  // provoke refusals.
  qint32 Key = 0;

private:
  QTcpSocket FSocket;
  QByteArray FIn;
  bool FConnected = false;
};

// N records of `fields` text fields; the buffer must end exactly after them.
std::vector<QStringList> Records(TMemoryStream &b, int fields) {
  // Starts from the beginning wherever the stream stood, so a buffer can be parsed again.
  b.Seek(0);
  std::vector<QStringList> out;
  qint32 n = b.ReadInteger();
  for (qint32 i = 0; i < n; ++i) {
    QStringList r;
    for (int f = 0; f < fields; ++f)
      r << b.ReadText();
    out.push_back(r);
  }
  // Catches a wrong field count: if two records of 12 fields were read as 11, two texts would be
  // left over.
  EXPECT_EQ(b.Remaining(), 0) << "bytes left after " << n << " records of " << fields << " fields";
  return out;
}

// A packet assembled by hand around `body` (type, command, subcommand,
// item count, items): right checksum and escaping whatever the body says.
QByteArray RawPacket(const QByteArray &body) {
  // The checksum covers the body alone, before escaping, and not the five header bytes added
  // below.
  quint16 crc = TPacketClient::CRC16(body.constData(), body.size());
  QByteArray inner;
  // The checksum goes out low byte first. As it is part of the escaped bytes, a value of 0x0A0D is
  // sent as 0D 0D 0D 0C.
  inner.append(static_cast<char>(crc & 0xFF)).append(static_cast<char>(crc >> 8));
  inner.append('\x02').append(QByteArray(4, '\0')).append(body);
  QByteArray out(1, '\x0A');
  // After this replacement the bytes 0x0A and 0x0B appear only at the two ends of the packet,
  // where they mark its start and stop.
  for (char c : inner)
    out.append(c == 0x0A ? QByteArray("\x0D\x0C") : c == 0x0B ? QByteArray("\x0D\x0E")
               : c == 0x0D ? QByteArray("\x0D\x0D") : QByteArray(1, c));
  return out.append('\x0B');
}

bool IsBool(const QString &s) { return s == QLatin1String("True") || s == QLatin1String("False"); }
bool IsDateTime(const QString &s) {
  double d;
  // The fixed length insists on the full form "17.06.2031 00:00:00", 10 + 1 + 8 characters; the
  // parse then rejects impossible dates of the right length.
  return s.size() == 19 && TryStrToDateTime(s, d);
}
bool IsDate(const QString &s) {
  double d;
  return s.size() == 10 && TryStrToDate(s, d);
}

// Declares the server in the caller's scope and leaves the test if it did not start. Being two
// statements with an ASSERT, it fits only in a braced block of a function returning void.
#define START_SERVER(var, ...)                                                                     \
  TDemoServer var(QStringList{__VA_ARGS__});                                                      \
  ASSERT_TRUE(var.Ok()) << var.Error().toStdString()

// Leaves a connected client with its key set, or ends the test and prints the server's log.
#define LOGGED_IN(var, server)                                                                     \
  TRawClient var((server).Port());                                                                 \
  ASSERT_TRUE(var.Connected());                                                                    \
  ASSERT_TRUE(var.Login(QStringLiteral("demo"), QStringLiteral("demo"))) << (server).Log().toStdString()

// ----------------------------------------------------------------- login

TEST(DemoServerLogin, PasswordsUsersAndLoginTypes) {
  TTempDir dir;
  QFile users(dir.File(QStringLiteral("users.txt")));
  ASSERT_TRUE(users.open(QIODevice::WriteOnly));
  // Each line holds a login, the hex digest of the password and the login type. The comment and
  // the blank line check that such lines are passed over.
  users.write("# operators\n\noperator:" + Md5Hex("s3cret") + ":2\nchief:" + Md5Hex("boss") + ":1\n");
  // Closing flushes the text to disk before the server process reads it.
  users.close();

  START_SERVER(builtIn, "--terminals", "5");
  // With a user file the built-in accounts no longer apply: demo/demo works on the first server
  // and is turned away by this one.
  START_SERVER(fromFile, "--terminals", "5", "--users", users.fileName());

  QFile plain(dir.File(QStringLiteral("plain.txt")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  // The comment takes the first line, so the bad entry is on the second and the server's message
  // must point to plain.txt:2.
  plain.write("# a plain password, not its digest\ndemo:demo:2\n");
  plain.close();
  TDemoServer refused({QStringLiteral("--users"), plain.fileName()});
  EXPECT_FALSE(refused.Ok());
  EXPECT_TRUE(refused.Log().contains(QStringLiteral("plain.txt:2"))) << refused.Log().toStdString();

  struct TCase {
    TDemoServer *server;
    const char *login, *password;
    bool ok;
    const char *type; // login type text of cmdLoginInfo
  } cases[] = {
      {&builtIn, "demo", "demo", true, "2"},       {&builtIn, "admin", "admin", true, "1"},
      {&builtIn, "demo", "wrong", false, ""},      {&builtIn, "nobody", "demo", false, ""},
      {&fromFile, "operator", "s3cret", true, "2"}, {&fromFile, "chief", "boss", true, "1"},
      {&fromFile, "demo", "demo", false, ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(std::string(c.login) + "/" + c.password);
    TRawClient client(c.server->Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Login(QString::fromLatin1(c.login), QString::fromLatin1(c.password)), c.ok);
    if (!c.ok)
      continue;
    auto info = client.Fetch(ctRead, cmdLoginInfo);
    ASSERT_TRUE(info);
    info->Seek(0);
    // An integer precedes the login type; its value is not checked, but it has to be read to reach
    // the text.
    info->ReadInteger();
    EXPECT_EQ(info->ReadText(), QString::fromLatin1(c.type));
    EXPECT_EQ(info->Remaining(), 0);
  }
}

TEST(DemoServerLogin, AChallengeServesOneLoginOnItsConnection) {
  START_SERVER(server, "--terminals", "5");
  TRawClient client(server.Port());
  ASSERT_TRUE(client.Connected());
  // Sends a response of the caller's choosing for the user demo and tells whether it was accepted.
  // Each refusal is also checked to carry no items.
  auto login = [&](const QByteArray &response) {
    TPacketClient answer;
    EXPECT_TRUE(client.Call(ctRead, cmdLogin, answer,
                            {TData::String(QString::fromLatin1(response)), TData::String(QStringLiteral("demo"))}, 0));
    EXPECT_EQ(answer.Command.Command, 2);
    if (answer.Command.SubCommand != 0) {
      EXPECT_TRUE(answer.Data.empty());
    }
    return answer.Command.SubCommand == scNone;
  };
  auto challenge = [&](TRawClient &on) {
    TPacketClient answer;
    EXPECT_TRUE(on.Call(ctRead, cmdChallenge, answer, {}, 0));
    return answer.Buffer(0) ? answer.Buffer(0)->ReadWideText() : QString();
  };
  // With no challenge requested, this is the response to an empty one, and it must not be
  // accepted.
  EXPECT_FALSE(login(Md5Hex(Md5Hex("demo")))); // no challenge yet

  QByteArray response = Md5Hex(Md5Hex("demo") + challenge(client).toLatin1());
  EXPECT_TRUE(login(response));
  // The first login used up the challenge, so repeating a response that has just worked fails.
  EXPECT_FALSE(login(response)); // the same answer again

  // The answer must be to this connection's own challenge.
  TRawClient other(server.Port());
  QString own = challenge(client), foreign = challenge(other);
  ASSERT_FALSE(foreign.isEmpty());
  // Two equal challenges would make the foreign response valid and the check below meaningless.
  ASSERT_NE(own, foreign);
  EXPECT_FALSE(login(Md5Hex(Md5Hex("demo") + foreign.toLatin1())));
}

// ------------------------------------------------------- request checks

TEST(DemoServerChecks, RequestsFailingChecksAreRefusedAndTheConnectionLives) {
  START_SERVER(server, "--terminals", "5");
  LOGGED_IN(client, server);

  // An empty key means the client's own valid key. That keeps it distinct from an explicit 0,
  // which is a case of its own.
  struct TCase {
    const char *name;
    quint8 version;
    std::optional<qint32> key;
    quint8 type;
    quint16 command;
    TPacketData items;
  } cases[] = {
      {"wrong session key", 2, client.Key + 1, ctRead, cmdTerminals, {}},
      {"no session key", 2, 0, ctRead, cmdObjectGroups, {}},
      {"header version 1", 1, {}, ctRead, cmdTerminals, {}},
      {"unknown command", 2, {}, ctRead, 4242, {}}, // no such number
      {"read command as write", 2, {}, ctWrite, cmdTerminals, {}},
      {"unexpected item", 2, {}, ctRead, cmdTerminals, {TData::Integer(1)}},
      {"integer instead of text", 2, {}, ctWrite, cmdSetDeviceVerification,
       {TData::Integer(100001), TData::String(QStringLiteral("01.01.2030"))}},
      {"promo names not in a buffer", 2, {}, ctRead, cmdPromoFiles, {TData::String(QStringLiteral("promo_heat.png"))}},
      {"promo buffer shorter than its count", 2, {}, ctRead, cmdPromoFiles,
       {TData::Buff(std::make_shared<TMemoryStream>(QByteArray("\x03", 1)))}},
      {"unknown promo", 2, {}, ctRead, cmdPromoFiles, {TData::Buff([] {
                                            // One name is announced and one follows, so this
                                            // buffer is well formed and the request can be refused
                                            // only for the unknown name.
                                            auto b = std::make_shared<TMemoryStream>();
                                            b->WriteByte(1);
                                            b->WriteText(QStringLiteral("nope.png"));
                                            return b;
                                          }())}},
  };
  for (TCase &c : cases) {
    SCOPED_TRACE(c.name);
    TPacketClient req;
    TRawClient::Prepare(req, c.type, c.command, c.key.value_or(client.Key), c.items);
    // Set after Prepare, which would otherwise put version 2 back.
    req.Header.Version = c.version;
    client.Send(req);
    QByteArray bytes;
    ASSERT_EQ(client.ReadFrame(bytes), TRead::Frame);
    TPacketClient answer;
    TMemoryStream s(bytes);
    ASSERT_EQ(answer.UnPack(&s), psOK);
    // A refusal repeats the request's type and command but carries no items and no reason. It is
    // sent with version 2 even when the request came with version 1.
    EXPECT_EQ(answer.Command.SubCommand, scRefused);
    EXPECT_TRUE(answer.Data.empty());
    EXPECT_EQ(answer.Command.Command, c.command);
    EXPECT_EQ(answer.Command.TypeCommand, c.type);
    EXPECT_EQ(answer.Header.Version, 2);
  }
  // Still logged in on the same connection.
  EXPECT_TRUE(client.Fetch(ctRead, cmdObjectGroups));
  // The reason for a refusal is found only in the server's log.
  QString log = server.Log();
  EXPECT_TRUE(log.contains(QStringLiteral("refused: wrong session key"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("refused: unknown command")));
}

// ------------------------------------------------------- session commands

TEST(DemoServerSession, VersionNewsAndPromos) {
  START_SERVER(server, "--terminals", "5", "--version-text", "3.0.1.7", "--block-start");
  LOGGED_IN(client, server);

  auto version = client.Fetch(ctRead, cmdVersion);
  ASSERT_TRUE(version);
  version->Seek(0);
  // Fields are read strictly in order: a date, the version text, a length with that many bytes of
  // RTF, and one flag byte. A reader that skipped one would misread the rest.
  EXPECT_TRUE(IsDateTime(version->ReadText()));
  EXPECT_EQ(version->ReadText(), QStringLiteral("3.0.1.7"));
  QByteArray rtf = version->ReadBytes(version->ReadInteger());
  EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.left(40).toStdString();
  EXPECT_TRUE(rtf.contains("\\ansicpg1251"));
  // This server was started with --block-start, and the last byte of the answer is 1.
  EXPECT_EQ(version->ReadByte(), 1);
  EXPECT_EQ(version->Remaining(), 0);

  auto news = client.Fetch(ctRead, cmdNews);
  ASSERT_TRUE(news);
  news->Seek(0);
  news->ReadInteger();
  qint32 count = news->ReadInteger();
  ASSERT_GE(count, 1);
  for (qint32 i = 0; i < count; ++i) {
    double from = 0, to = 0;
    ASSERT_TRUE(TryStrToDateTime(news->ReadText(), from));
    ASSERT_TRUE(TryStrToDateTime(news->ReadText(), to));
    // Each news item gives its start before its end, then a kind from 0 to 2 and a text that must
    // not be empty.
    EXPECT_LT(from, to);
    EXPECT_TRUE(QStringList({"0", "1", "2"}).contains(news->ReadText()));
    EXPECT_FALSE(news->ReadText().isEmpty());
  }
  EXPECT_EQ(news->Remaining(), 0);

  auto list = client.Fetch(ctRead, cmdPromoList);
  ASSERT_TRUE(list);
  list->Seek(0);
  list->ReadInteger();
  qint32 promos = list->ReadInteger();
  ASSERT_EQ(promos, 3);
  QStringList names;
  for (qint32 i = 0; i < promos; ++i) {
    bool idOk = false, intervalOk = false;
    // The numbers travel as text, so toInt's flag tells a real 0 from text that is not a number.
    list->ReadText().toInt(&idOk);
    names << list->ReadText();
    EXPECT_GT(list->ReadText().toInt(&intervalOk), 0);
    EXPECT_TRUE(idOk && intervalOk);
    EXPECT_TRUE(IsDateTime(list->ReadText()));
  }
  EXPECT_EQ(list->Remaining(), 0);

  // Asked in reverse order, answered in the asked order; every file a PNG.
  auto request = std::make_shared<TMemoryStream>();
  // The number of names is a single byte, which limits one request to 255 files.
  request->WriteByte(static_cast<quint8>(names.size()));
  for (qsizetype i = names.size() - 1; i >= 0; --i)
    request->WriteText(names[i]);
  auto files = client.Fetch(ctRead, cmdPromoFiles, {TData::Buff(request)});
  ASSERT_TRUE(files);
  files->Seek(0);
  for (qsizetype i = names.size() - 1; i >= 0; --i) {
    EXPECT_EQ(files->ReadText(), names[i]);
    // Each file is preceded by its length. Taking exactly that many bytes leaves the stream at the
    // next name.
    QByteArray png = files->ReadBytes(files->ReadInteger());
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_GT(png.size(), 200);
  }
  EXPECT_EQ(files->Remaining(), 0);
}

// --------------------------------------------------------------- directory

struct TDirectory {
  // Rows keep the order of the fields on the wire, and the tests address them by index. For a
  // device, 0 is its RID, 1 its terminal, 4 the model code, 5 the group and 11 the verification
  // date.
  std::vector<QStringList> devices, pulse, terminals, addresses, groups, pings;
  std::map<qint32, std::vector<QStringList>> systems; // device RID -> systems
  std::map<qint32, std::vector<qint32>> providers;    // provider RID -> terminal RIDs
};

void LoadDirectory(TRawClient &client, TDirectory &d) {
  auto buffer = [&](quint16 command) {
    auto b = client.Fetch(ctRead, command);
    EXPECT_TRUE(b) << "command " << command;
    // A failed request is recorded, and an empty stream stands in for the null pointer, so the
    // code below can dereference the result.
    return b ? b : std::make_shared<TMemoryStream>();
  };
  d.devices = Records(*buffer(cmdDevices), 12);
  d.pulse = Records(*buffer(cmdPulseChannels), 14);
  d.terminals = Records(*buffer(cmdTerminals), 18);
  d.addresses = Records(*buffer(cmdAddresses), 6);
  d.groups = Records(*buffer(cmdObjectGroups), 3);
  d.pings = Records(*buffer(cmdTerminalsPing), 5);

  auto systems = buffer(cmdSystems);
  systems->Seek(0);
  // Records cannot read this answer, since each meter has its own number of systems. The outer
  // count is a binary integer, the inner one is text.
  for (qint32 n = systems->ReadInteger(); n > 0; --n) {
    qint32 rid = systems->ReadText().toInt();
    systems->ReadText(); // device type code
    qint32 count = systems->ReadText().toInt();
    // The entry is created even when the count is 0, so a meter without systems is caught later by
    // the check for an empty list.
    auto &list = d.systems[rid];
    // Elements of a braced list are evaluated from left to right, so the three reads fill the
    // fields in wire order. As arguments of an ordinary function call their order would not be
    // guaranteed.
    for (qint32 i = 0; i < count; ++i)
      list.push_back({systems->ReadText(), systems->ReadText(), systems->ReadText()});
  }
  EXPECT_EQ(systems->Remaining(), 0);

  auto providers = buffer(cmdProviders);
  providers->Seek(0);
  for (qint32 n = providers->ReadInteger(); n > 0; --n) {
    qint32 rid = providers->ReadText().toInt();
    EXPECT_FALSE(providers->ReadText().isEmpty()); // name
    EXPECT_TRUE(providers->ReadText().startsWith(QStringLiteral("+7 ("))); // phone
    auto &list = d.providers[rid];
    // The terminals follow directly after their count, so a wrong count would shift all the
    // providers after it.
    for (qint32 c = providers->ReadText().toInt(); c > 0; --c)
      list.push_back(providers->ReadText().toInt());
  }
  EXPECT_EQ(providers->Remaining(), 0);
}

TEST(DemoServerDirectory, AnswersParseAndAgreeWithEachOther) {
  START_SERVER(server, "--terminals", "300", "--seed", "7");
  LOGGED_IN(client, server);
  TDirectory d;
  LoadDirectory(client, d);
  ASSERT_EQ(d.terminals.size(), 300u);

  // Terminals: unique serials, providers and groups that exist, their
  // announced meter counts equal to the meters that name them.
  std::map<qint32, int> metersOf;
  for (const QStringList &m : d.devices)
    metersOf[m[1].toInt()]++;
  std::set<qint32> addressRids, groupRids, terminalRids, serials;
  for (const QStringList &a : d.addresses) {
    EXPECT_TRUE(addressRids.insert(a[5].toInt()).second) << "address RID twice";
    for (int f = 0; f < 5; ++f)
      EXPECT_FALSE(a[f].isEmpty());
  }
  std::map<qint32, int> groupCount;
  for (const QStringList &g : d.groups)
    groupRids.insert(g[0].toInt()), groupCount[g[0].toInt()] = g[2].toInt();
  std::map<qint32, int> inGroup;
  int offline = 0, withErrors = 0, withoutAddress = 0;
  std::set<int> operators;
  for (const QStringList &t : d.terminals) {
    qint32 rid = t[0].toInt();
    terminalRids.insert(rid);
    EXPECT_TRUE(serials.insert(t[2].toInt()).second) << "serial twice: " << t[2].toStdString();
    EXPECT_TRUE(t[3].startsWith(QStringLiteral("ТСД")));
    operators.insert(t[6].toInt());
    // A terminal that no meter names gets 0 from the map, so an announced count of 0 is checked as
    // well.
    EXPECT_EQ(t[7].toInt(), metersOf[rid]) << "terminal " << rid;
    for (int f : {8, 9, 10})
      EXPECT_TRUE(IsBool(t[f])) << t[f].toStdString();
    offline += t[8] == QLatin1String("False");
    withErrors += t[10] == QLatin1String("True") && !t[11].isEmpty();
    // Address 0 means that the terminal has none. Any other value must be a listed address.
    qint32 address = t[15].toInt();
    if (address == 0)
      ++withoutAddress;
    else
      EXPECT_TRUE(addressRids.count(address)) << "address " << address;
    EXPECT_TRUE(groupRids.count(t[16].toInt()));
    inGroup[t[16].toInt()]++;
  }
  // Comparing whole maps also rules out an empty group: a group announced with 0 terminals would
  // be in groupCount but not in inGroup.
  EXPECT_EQ(inGroup, groupCount);
  EXPECT_GT(offline, 0);
  EXPECT_GT(withErrors, 0);
  EXPECT_GT(withoutAddress, 0);
  EXPECT_EQ(operators, (std::set<int>{1, 2, 3}));

  // Providers: 3..10, every terminal with exactly one, the one it names.
  EXPECT_GE(d.providers.size(), 3u);
  EXPECT_LE(d.providers.size(), 10u);
  std::map<qint32, qint32> providerOf;
  for (const auto &[provider, list] : d.providers)
    for (qint32 rid : list) {
      EXPECT_TRUE(terminalRids.count(rid)) << "provider lists unknown terminal " << rid;
      // emplace does not overwrite, so a terminal listed by a second provider is reported here and
      // stays with the first.
      EXPECT_TRUE(providerOf.emplace(rid, provider).second) << "terminal in two providers";
    }
  for (const QStringList &t : d.terminals)
    EXPECT_EQ(providerOf[t[0].toInt()], t[1].toInt());

  // Meters: about 2-3 per terminal, of known terminals, with systems whose
  // names end in one digit, and plausible dates and flags.
  double perTerminal = double(d.devices.size()) / d.terminals.size();
  EXPECT_GE(perTerminal, 2.0);
  EXPECT_LE(perTerminal, 3.0);
  std::set<qint32> deviceRids;
  std::map<qint32, int> groupOfDevice;
  int abnormal = 0, lost = 0, near = 0, past = 0;
  const double today = DateOf(NowDays());
  for (const QStringList &m : d.devices) {
    qint32 rid = m[0].toInt();
    deviceRids.insert(rid);
    groupOfDevice[rid] = m[5].toInt();
    EXPECT_TRUE(terminalRids.count(m[1].toInt()));
    EXPECT_TRUE(IsDateTime(m[7])) << m[7].toStdString();
    EXPECT_TRUE(IsBool(m[8]));
    abnormal += m[8] == QLatin1String("True") && !m[9].isEmpty();
    lost += m[6] == QLatin1String("256");
    double verification = 0;
    ASSERT_TRUE(TryStrToDateTime(m[11], verification)) << m[11].toStdString();
    // Counts dates within the next 30 days. A date of exactly today falls into neither this count
    // nor the past one.
    near += verification > today && verification < today + 30;
    past += verification < today;
    ASSERT_TRUE(d.systems.count(rid)) << "no systems for meter " << rid;
    ASSERT_FALSE(d.systems[rid].empty());
    for (const QStringList &s : d.systems[rid]) {
      // The name must end in exactly one digit: a name ending in "1" passes, one ending in "12"
      // does not. Looking at the last two characters requires a name of at least two.
      EXPECT_TRUE(s[0].back().isDigit() && !s[0].at(s[0].size() - 2).isDigit()) << s[0].toStdString();
      EXPECT_FALSE(s[1].isEmpty());
    }
  }
  EXPECT_GT(abnormal, 0);
  EXPECT_GT(lost, 0);
  EXPECT_GT(near, 0);
  EXPECT_GT(past, 0);
  // Every meter was found among the systems above, so equal sizes mean that no systems are listed
  // for an unknown meter.
  EXPECT_EQ(d.systems.size(), d.devices.size());

  // Pulse channels: about two per terminal, on pulse counters that exist.
  double channels = double(d.pulse.size()) / d.terminals.size();
  EXPECT_GE(channels, 1.3);
  EXPECT_LE(channels, 3.0);
  std::set<QString> units;
  for (const QStringList &c : d.pulse) {
    qint32 device = c[0].toInt();
    EXPECT_TRUE(deviceRids.count(device));
    // Group 3 is the one in which EveryModelIsPresentInItsGroup expects the pulse counters, codes
    // 12 and 23.
    EXPECT_EQ(groupOfDevice[device], 3);
    EXPECT_TRUE(IsDate(c[12])) << c[12].toStdString();
    bool ok = false;
    c[11].toDouble(&ok);
    EXPECT_TRUE(ok) << "pulse weight " << c[11].toStdString();
    units.insert(c[13]);
  }
  EXPECT_TRUE(units.count(QStringLiteral("м3")) && units.count(QStringLiteral("кВт*ч")));

  // Pings: one per terminal; last contact not in the future; signal 0-31 or 99.
  ASSERT_EQ(d.pings.size(), d.terminals.size());
  // Five seconds of allowance, written as a fraction of a day because times are counted in days.
  const double now = NowDays() + 5.0 / kSecondsPerDay;
  for (const QStringList &p : d.pings) {
    EXPECT_TRUE(terminalRids.count(p[0].toInt()));
    double last = 0;
    ASSERT_TRUE(TryStrToDateTime(p[1], last));
    EXPECT_LE(last, now);
    int signal = p[2].toInt();
    EXPECT_TRUE((signal >= 0 && signal <= 31) || signal == 99) << signal;
    EXPECT_GE(p[3].toLongLong(), 0);
    EXPECT_GE(p[4].toLongLong(), 0);
  }
}

TEST(DemoServerDirectory, EveryModelIsPresentInItsGroup) {
  START_SERVER(server, "--terminals", "25");
  LOGGED_IN(client, server);
  auto devices = client.Fetch(ctRead, cmdDevices);
  ASSERT_TRUE(devices);
  std::map<int, std::set<int>> groupsOf;
  // A set of groups for each model exposes a model that appears in two groups, which a single
  // stored number would hide.
  for (const QStringList &m : Records(*devices, 12))
    groupsOf[m[4].toInt()].insert(m[5].toInt());
  std::map<int, int> expected;
  // Codes 1 to 25 without 19 and 20 make 23 models, all in group 1 at first; the next two loops
  // move 5 and 11 to group 2, and 12 and 23 to group 3.
  for (int code = 1; code <= 25; ++code)
    if (code != 19 && code != 20)
      expected[code] = 1;
  for (int code : {5, 11})
    expected[code] = 2;
  for (int code : {12, 23})
    expected[code] = 3;
  for (const auto &[code, group] : expected) {
    ASSERT_TRUE(groupsOf.count(code)) << "model " << code << " missing";
    EXPECT_EQ(groupsOf[code], std::set<int>{group}) << "model " << code;
  }
  // With each expected model found, equal sizes show that the network holds no other.
  EXPECT_EQ(groupsOf.size(), expected.size());
}

TEST(DemoServerDirectory, PingsMoveWithTheClock) {
  START_SERVER(server, "--terminals", "50");
  LOGGED_IN(client, server);
  auto first = client.Fetch(ctRead, cmdTerminalsPing);
  ASSERT_TRUE(first);
  std::vector<QStringList> before = Records(*first, 5);
  // The times are texts in whole seconds, so a wait of 1.5 seconds is sure to cross a second
  // boundary.
  QThread::msleep(1500);
  auto second = client.Fetch(ctRead, cmdTerminalsPing);
  ASSERT_TRUE(second);
  std::vector<QStringList> after = Records(*second, 5);
  ASSERT_EQ(before.size(), after.size());
  int grown = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(before[i][0], after[i][0]);
    double a = 0, b = 0;
    ASSERT_TRUE(TryStrToDateTime(before[i][1], a) && TryStrToDateTime(after[i][1], b));
    EXPECT_GE(DaysToSeconds(b), DaysToSeconds(a)) << "last contact went back";
    EXPECT_GE(after[i][4].toLongLong(), before[i][4].toLongLong());
    // A single terminal need not move in so short a time. None may go back, and at least one must
    // have grown.
    grown += after[i][4].toLongLong() > before[i][4].toLongLong();
  }
  EXPECT_GT(grown, 0);
}

TEST(DemoServerDirectory, SameSeedSameBytes) {
  START_SERVER(a, "--terminals", "200", "--seed", "42");
  START_SERVER(b, "--terminals", "200", "--seed", "42");
  START_SERVER(c, "--terminals", "200", "--seed", "43");
  LOGGED_IN(ca, a);
  LOGGED_IN(cb, b);
  LOGGED_IN(cc, c);
  // The pings are not compared, because their answer changes with the clock even on a single
  // server.
  for (quint16 command : {cmdTerminals, cmdAddresses, cmdProviders, cmdObjectGroups, cmdSystems, cmdPulseChannels}) {
    SCOPED_TRACE(command);
    auto x = ca.Fetch(ctRead, command), y = cb.Fetch(ctRead, command), z = cc.Fetch(ctRead, command);
    ASSERT_TRUE(x && y && z);
    EXPECT_EQ(x->Data(), y->Data());
    if (command != cmdObjectGroups) { // the group names are a fixed list
      // A different seed must change the bytes; otherwise a server that ignored its seed would
      // pass the comparison above.
      EXPECT_NE(x->Data(), z->Data());
    }
  }
}

// ------------------------------------------------------------ connections

TEST(DemoServerConnections, ClientsAreServedIndependently) {
  // The switch takes a command number and milliseconds: here cmdTerminals is held back for 1.5
  // seconds.
  START_SERVER(server, "--terminals", "20", "--delay", "1101:1500");
  LOGGED_IN(slow, server);
  LOGGED_IN(quick, server);
  // Each connection has its own session: a key is no good on another one.
  TPacketClient refused;
  ASSERT_TRUE(quick.Call(ctRead, cmdObjectGroups, refused, {}, slow.Key));
  EXPECT_EQ(refused.Command.SubCommand, scRefused);

  // While the first waits for its delayed answer the second is served.
  TPacketClient held;
  TRawClient::Prepare(held, ctRead, cmdTerminals, slow.Key);
  // Sent without reading, since Call would block here until the delayed answer came and nothing
  // could be asked on the other connection meanwhile.
  slow.Send(held);
  ASSERT_TRUE(quick.Fetch(ctRead, cmdProviders));
  ASSERT_TRUE(quick.Fetch(ctRead, cmdObjectGroups));
  EXPECT_EQ(slow.Available(), 0);
  QByteArray bytes;
  ASSERT_EQ(slow.ReadFrame(bytes), TRead::Frame);
  TPacketClient answer;
  TMemoryStream s(bytes);
  ASSERT_EQ(answer.UnPack(&s), psOK);
  EXPECT_EQ(answer.Command.SubCommand, scNone);
  EXPECT_EQ(answer.Command.Command, cmdTerminals);
}

// ------------------------------------------------------------ fault switches

TEST(DemoServerFaults, EachSwitchActsOnItsCommandOnly) {
  // Each switch names its command by number, and the blocks below use them so: 1105 is
  // cmdProviders, 1106 cmdObjectGroups, 1104 cmdAddresses, 1203 cmdSystems, 1204 cmdPulseChannels
  // and 1001 cmdVersion.
  START_SERVER(server, "--terminals", "5", "--refuse", "1105", "--close", "1106", "--truncate", "1104",
               "--bad-crc", "1203", "--delay", "1204:700", "--empty", "1001");
  // Each block takes a new connection, because the close and truncate switches end the one they
  // act on.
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
    EXPECT_TRUE(a.Data.empty());
    ASSERT_TRUE(c->Call(ctRead, cmdVersion, a));
    // An emptied answer still counts as a success, unlike the refusal above, although neither
    // carries items.
    EXPECT_EQ(a.Command.SubCommand, scNone);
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
    // Checked first because a nonzero length proves the header arrived. Without those 8 bytes the
    // subtraction below could go negative and turn into a huge unsigned number.
    ASSERT_GT(announced, 0u);
    EXPECT_LT(static_cast<quint64>(c->Pending().size() - 8), announced);
    EXPECT_GT(c->Pending().size(), 8);
  }
  {
    auto c = fresh();
    TPacketClient req;
    TRawClient::Prepare(req, ctRead, cmdSystems, c->Key);
    c->Send(req);
    QByteArray bytes;
    // The frame itself is whole and has the right length; only the packet inside fails to unpack.
    // That is why the connection stays in step for the next request.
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
    t.start();
    EXPECT_TRUE(c->Fetch(ctRead, cmdPulseChannels));
    EXPECT_GE(t.elapsed(), 700);
  }
  QString log = server.Log();
  for (const char *word : {"--refuse", "--close", "--empty", "bad checksum", "truncated", "delayed 700 ms"})
    EXPECT_TRUE(log.contains(QString::fromLatin1(word))) << word;
}

TEST(DemoServerFaults, LoginStepsCanBeRefused) {
  // Command 2 is the second login step, so the challenge is still answered and the login fails on
  // its response.
  START_SERVER(server, "--terminals", "5", "--refuse", "2");
  TRawClient c(server.Port());
  EXPECT_FALSE(c.Login(QStringLiteral("demo"), QStringLiteral("demo")));
}

// ------------------------------------------------------- malformed input

TEST(DemoServerMalformed, BrokenFramesCloseOnlyTheirConnection) {
  START_SERVER(server, "--terminals", "5");
  TPacketClient ok;
  // A challenge request needs no session, so the cases made from it can be sent without logging
  // in.
  TRawClient::Prepare(ok, ctRead, cmdChallenge, 0);
  TMemoryStream packed;
  ASSERT_EQ(ok.Pack(&packed), psOK);
  QByteArray good = packed.Data();
  QByteArray badCrc = good;
  // Flips one bit in the byte after the start symbol, where the checksum begins; the length and
  // the rest of the packet stay right.
  badCrc[1] = static_cast<char>(badCrc[1] ^ 0x01);
  {
    // The hand-made packets below are well formed but for their one fault.
    TRawClient control(server.Port());
    // The body reads as type 1, command 1, subcommand 0 and no items, with two-byte numbers low
    // byte first. A normal answer shows that RawPacket's framing, checksum and escaping are
    // accepted.
    control.SendRaw(TFramedServer::Frame(RawPacket(QByteArray::fromHex("01010000000000"))));
    QByteArray bytes;
    ASSERT_EQ(control.ReadFrame(bytes), TRead::Frame);
    TPacketClient answer;
    TMemoryStream s(bytes);
    ASSERT_EQ(answer.UnPack(&s), psOK);
    EXPECT_EQ(answer.Command.SubCommand, scNone);
    EXPECT_EQ(answer.Data.size(), 1u);
  }

  // Numbers inside packets are little-endian, so e8030000 is 1000 and 2c010000 is 300. The frame
  // length is big-endian: 0000000010000001 is one more than 256 MiB.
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
    // The server must hang up by itself within ten seconds. Both an answer and silence fail the
    // case.
    EXPECT_EQ(bad.ReadFrame(answer, 10000), TRead::Closed);
    // The server is alive and serves a new client.
    LOGGED_IN(other, server);
    EXPECT_TRUE(other.Fetch(ctRead, cmdObjectGroups));
  }
  EXPECT_TRUE(server.Running());
}

// ------------------------------------------------------------ state file

TEST(DemoServerState, VerificationDatesSurviveARestart) {
  TTempDir dir;
  const QString state = dir.File(QStringLiteral("state/server.json"));
  const QStringList args = {QStringLiteral("--terminals"), QStringLiteral("40"), QStringLiteral("--state"), state};
  // Filled while the first server runs and read again through the lambda after the restart, so
  // they have to outlive the inner block.
  QString device, pulse;
  // The directory shows the stored dates.
  auto expectStored = [&](TRawClient &client) {
    auto devices = client.Fetch(ctRead, cmdDevices);
    auto channels = client.Fetch(ctRead, cmdPulseChannels);
    ASSERT_TRUE(devices && channels);
    int seen = 0;
    for (const QStringList &m : Records(*devices, 12))
      if (m[0] == device) {
        ++seen;
        EXPECT_EQ(m[11], QStringLiteral("17.06.2031 00:00:00"));
      }
    for (const QStringList &c : Records(*channels, 14))
      if (c[6] == pulse) {
        ++seen;
        EXPECT_EQ(c[12], QStringLiteral("03.02.2029"));
      }
    // Two rows, one from each list, must have been found; without this count the lambda would pass
    // when neither RID was there.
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
    // The pulse meter is identified by field 6. Field 0 of a channel holds the RID of the counter
    // it hangs on.
    pulse = Records(*channels, 14).at(1)[6];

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
    // The refused requests ran after the accepted ones, so this also shows that they did not
    // disturb the stored dates, such as 31.02.2031 sent for the same meter.
    expectStored(client);
    // Stopped explicitly so that the log, the state file and the second server are looked at after
    // the first has ended.
    server.Stop();
    EXPECT_TRUE(server.Log().contains(QStringLiteral("stopped")));
  }
  QFile f(state);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QJsonDocument::fromJson(f.readAll()).isObject());

  // The same arguments give the same state file and network size, and the meters picked earlier
  // must be found again with their dates.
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
  f.close();
  TDemoServer server({QStringLiteral("--state"), state});
  EXPECT_FALSE(server.Ok());
  // The file must be the same byte for byte: the server may not replace content it cannot read
  // with a fresh state.
  EXPECT_EQ(ReadAll(state), QByteArray("{ not json"));
}

} // namespace
