// The demo server as a process, driven through raw frames over TCP: login,
// the checks every request passes, and the session commands.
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

// Talks to the demo server as a client would and checks its answers field by field. The login
// tests cover the user list and the challenge exchange, the check test sends requests that break
// one rule each over a single logged-in connection, and the last test decodes the version, news
// and promo answers. Decoding reads the fields in wire order and ends by checking that nothing
// remains, so an added, lost or reordered field is noticed.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {

// ----------------------------------------------------------------- login

TEST(DemoServerLogin, PasswordsUsersAndLoginTypes) {
  TTempDir dir;
  QFile users(dir.File(QStringLiteral("users.txt")));
  ASSERT_TRUE(users.open(QIODevice::WriteOnly));
  // A line holds login, MD5 digest of the password and login type, separated by colons. The
  // comment and the blank line are there to be skipped.
  users.write("# operators\n\noperator:" + Md5Hex("s3cret") + ":2\nchief:" + Md5Hex("boss") + ":1\n");
  // Closing flushes the text to disk before a server process opens the file.
  users.close();

  START_SERVER(builtIn, "--terminals", "5");
  START_SERVER(fromFile, "--terminals", "5", "--users", users.fileName());

  QFile plain(dir.File(QStringLiteral("plain.txt")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("# a plain password, not its digest\ndemo:demo:2\n");
  plain.close();
  // Built directly, without START_SERVER, because this start has to fail.
  TDemoServer refused({QStringLiteral("--users"), plain.fileName()});
  EXPECT_FALSE(refused.Ok());
  EXPECT_TRUE(refused.Log().contains(QStringLiteral("plain.txt:2"))) << refused.Log().toStdString();

  // The last case shows that a users file replaces the built-in accounts: demo/demo works on the
  // first server and is refused on the second. Refused logins have no type to compare.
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
    // A new connection for each case keeps one login from influencing the next.
    TRawClient client(c.server->Port());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.Login(QString::fromLatin1(c.login), QString::fromLatin1(c.password)), c.ok);
    if (!c.ok)
      continue;
    auto info = client.Fetch(ctRead, cmdLoginInfo);
    ASSERT_TRUE(info);
    info->Seek(0);
    // Skips the leading integer of the answer; only the type text after it is of interest here.
    info->ReadInteger();
    EXPECT_EQ(info->ReadText(), QString::fromLatin1(c.type));
    EXPECT_EQ(info->Remaining(), 0);
  }
}

TEST(DemoServerLogin, AChallengeServesOneLoginOnItsConnection) {
  START_SERVER(server, "--terminals", "5");
  TRawClient client(server.Port());
  ASSERT_TRUE(client.Connected());
  // Sends a ready-made response followed by the login name, under key 0 because no session exists
  // yet, and tells whether it was accepted. A refusal must still bring one item with its reason.
  auto login = [&](const QByteArray &response) {
    TPacketClient answer;
    EXPECT_TRUE(client.Call(ctRead, cmdLogin, answer,
                            {TData::String(QString::fromLatin1(response)), TData::String(QStringLiteral("demo"))}, 0));
    EXPECT_EQ(answer.Command.Command, 2);
    if (answer.Command.SubCommand != 0) {
      EXPECT_EQ(answer.Data.size(), 1u) << "the refusal carries its reason";
    }
    return answer.Command.SubCommand == scNone;
  };
  auto challenge = [&](TRawClient &on) {
    TPacketClient answer;
    EXPECT_TRUE(on.Call(ctRead, cmdChallenge, answer, {}, 0));
    // An answer without a buffer yields an empty string, which the ASSERT on the foreign challenge
    // below catches.
    return answer.Buffer(0) ? answer.Buffer(0)->ReadWideText() : QString();
  };
  EXPECT_FALSE(login(Md5Hex(Md5Hex("demo")))); // no challenge yet

  // The response is MD5(hex MD5 of the password + challenge), so the password digest is not sent
  // by itself.
  QByteArray response = Md5Hex(Md5Hex("demo") + challenge(client).toLatin1());
  EXPECT_TRUE(login(response));
  // A challenge is used up by the login it served, so repeating a response that was just accepted
  // must fail.
  EXPECT_FALSE(login(response)); // the same answer again

  // The answer must be to this connection's own challenge.
  TRawClient other(server.Port());
  // The client asks for its own challenge first. Without one pending, the refusal below would only
  // repeat the "no challenge yet" case and say nothing about foreign challenges.
  QString own = challenge(client), foreign = challenge(other);
  ASSERT_FALSE(foreign.isEmpty());
  // Equal challenges would make the foreign response a valid one and the next check meaningless.
  ASSERT_NE(own, foreign);
  EXPECT_FALSE(login(Md5Hex(Md5Hex("demo") + foreign.toLatin1())));
}

// ------------------------------------------------------- request checks

TEST(DemoServerChecks, RequestsFailingChecksAreRefusedAndTheConnectionLives) {
  START_SERVER(server, "--terminals", "5");
  LOGGED_IN(client, server);

  // Each row breaks a single rule and keeps the rest valid, so the refusal can be put down to that
  // rule.
  struct TCase {
    const char *name;
    quint8 version;
    // Left empty, the key of the session is used; 0 is a real value here and means a request sent
    // without a key.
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
                                            // A well-formed buffer, count 1 and one name, so that
                                            // only the name itself is wrong. The case before it
                                            // has a count of 3 and no names at all.
                                            auto b = std::make_shared<TMemoryStream>();
                                            b->WriteByte(1);
                                            b->WriteText(QStringLiteral("nope.png"));
                                            return b;
                                          }())}},
  };
  // The rows share one connection on purpose: a refusal that closed or upset it would fail the
  // following row.
  for (TCase &c : cases) {
    SCOPED_TRACE(c.name);
    TPacketClient req;
    TRawClient::Prepare(req, c.type, c.command, c.key.value_or(client.Key), c.items);
    // Set after Prepare and before Send, so the packet goes out with the version of the row.
    req.Header.Version = c.version;
    client.Send(req);
    QByteArray bytes;
    ASSERT_EQ(client.ReadFrame(bytes), TRead::Frame);
    TPacketClient answer;
    TMemoryStream s(bytes);
    ASSERT_EQ(answer.UnPack(&s), psOK);
    EXPECT_EQ(answer.Command.SubCommand, scRefused);
    EXPECT_EQ(answer.Data.size(), 1u) << "the refusal carries its reason";
    // The refusal repeats command and type of the request, even for an unknown command, so a
    // client can match it. Its header has version 2 even when the request came with version 1.
    EXPECT_EQ(answer.Command.Command, c.command);
    EXPECT_EQ(answer.Command.TypeCommand, c.type);
    EXPECT_EQ(answer.Header.Version, 2);
  }
  // Still logged in on the same connection.
  EXPECT_TRUE(client.Fetch(ctRead, cmdObjectGroups));
  QString log = server.Log();
  EXPECT_TRUE(log.contains(QStringLiteral("refused: wrong session key"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("refused: unknown command")));
}

// ------------------------------------------------------- session commands

TEST(DemoServerSession, VersionNewsAndPromos) {
  // The version text and the start block are set by switches, so the test knows what must come
  // back.
  START_SERVER(server, "--terminals", "5", "--version-text", "3.0.1.7", "--block-start");
  LOGGED_IN(client, server);

  auto version = client.Fetch(ctRead, cmdVersion);
  ASSERT_TRUE(version);
  version->Seek(0);
  EXPECT_TRUE(IsDateTime(version->ReadText()));
  EXPECT_EQ(version->ReadText(), QStringLiteral("3.0.1.7"));
  // The change log is prefixed with its length: the inner call reads the length, the outer one
  // that many bytes.
  QByteArray rtf = version->ReadBytes(version->ReadInteger());
  EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.left(40).toStdString();
  EXPECT_TRUE(rtf.contains("\\ansicpg1251"));
  // The closing byte is the flag turned on by --block-start.
  EXPECT_EQ(version->ReadByte(), 1);
  EXPECT_EQ(version->Remaining(), 0);

  auto news = client.Fetch(ctRead, cmdNews);
  ASSERT_TRUE(news);
  news->Seek(0);
  news->ReadInteger();
  qint32 count = news->ReadInteger();
  // Without this an empty list would pass, as the loop would check nothing.
  ASSERT_GE(count, 1);
  for (qint32 i = 0; i < count; ++i) {
    double from = 0, to = 0;
    // Asserted, not expected: if a date does not parse, the rest of the record can't be relied on.
    ASSERT_TRUE(TryStrToDateTime(news->ReadText(), from));
    ASSERT_TRUE(TryStrToDateTime(news->ReadText(), to));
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
    list->ReadText().toInt(&idOk);
    names << list->ReadText();
    // Number fields travel as text, so the conversion result is checked apart from the value;
    // toInt gives 0 for unreadable text.
    EXPECT_GT(list->ReadText().toInt(&intervalOk), 0);
    EXPECT_TRUE(idOk && intervalOk);
    EXPECT_TRUE(IsDateTime(list->ReadText()));
  }
  EXPECT_EQ(list->Remaining(), 0);

  // Asked in reverse order, answered in the asked order; every file a PNG.
  auto request = std::make_shared<TMemoryStream>();
  // The request buffer is one count byte followed by that many names.
  request->WriteByte(static_cast<quint8>(names.size()));
  for (qsizetype i = names.size() - 1; i >= 0; --i)
    request->WriteText(names[i]);
  auto files = client.Fetch(ctRead, cmdPromoFiles, {TData::Buff(request)});
  ASSERT_TRUE(files);
  files->Seek(0);
  for (qsizetype i = names.size() - 1; i >= 0; --i) {
    EXPECT_EQ(files->ReadText(), names[i]);
    QByteArray png = files->ReadBytes(files->ReadInteger());
    // These eight bytes are the PNG signature. The size check after it rules out a file that is
    // little more than its header.
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_GT(png.size(), 200);
  }
  EXPECT_EQ(files->Remaining(), 0);
}

} // namespace
