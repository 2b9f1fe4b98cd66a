// The server connection through real proxy daemons started on loopback.
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "support/Peers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

// Percent signs, a colon and an at sign: they survive only if the
// credentials reach libcurl escaped.
const QString kLogin = QStringLiteral("orvent");
const QString kPassword = QStringLiteral("p%41ss:w@rd");
// The HTTP proxy's configuration takes only plain characters.
const QString kHttpPassword = QStringLiteral("s3cret-pw_1");

TProxySettings Proxy(TProxyKind kind, quint16 port, const QString &login = {}, const QString &password = {}) {
  TProxySettings p;
  p.Kind = kind;
  p.Host = QStringLiteral("127.0.0.1");
  p.Port = port;
  p.Auth = !login.isEmpty() || !password.isEmpty();
  p.Login = login;
  p.Password = password;
  return p;
}

// Runs each test with no proxy variables and puts the caller's back after it.
class TProxyEnvironment {
public:
  TProxyEnvironment() {
    for (const char *name : kNames) {
      const char *v = getenv(name);
      FSaved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  ~TProxyEnvironment() {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (FSaved[i])
        setenv(kNames[i], FSaved[i]->c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }
  void Clear() {
    for (const char *name : kNames)
      unsetenv(name);
  }

private:
  static constexpr const char *kNames[] = {"all_proxy",  "ALL_PROXY",  "https_proxy", "HTTPS_PROXY",
                                           "http_proxy", "HTTP_PROXY", "no_proxy",    "NO_PROXY"};
  std::vector<std::optional<std::string>> FSaved;
};

class ProxyTest : public ::testing::Test {
protected:
  void SetUp() override {
    logs.SetLogFilePath(dir.Path());
    client.SetLogs(&logs);
    client.SetTimeouts(5000, 5000);
  }
  QString Log() const { return QString::fromUtf8(ReadAll(logs.FileName())); }

  // Connects to the framed server (by `host`) and exchanges one frame.
  ::testing::AssertionResult Exchange(const QString &host = QStringLiteral("127.0.0.1")) {
    client.SetHost(host + QLatin1Char(':') + QString::number(server.Port()));
    client.SetActive(true);
    if (!client.Active())
      return ::testing::AssertionFailure() << "not connected: " << client.LastError().toStdString();
    size_t before = server.Received().size();
    TPacketClient request;
    request.Header.Version = 2;
    request.Command = {ctRead, cmdNews, scNone};
    request.Data.push_back(TData::String(QStringLiteral("через прокси")));
    if (!client.SendPacket(&request))
      return ::testing::AssertionFailure() << "send failed: " << client.LastError().toStdString();
    TPacketClient answer;
    answer.Clear();
    if (!client.ReadPacket(&answer))
      return ::testing::AssertionFailure() << "read failed: " << client.LastError().toStdString();
    if (server.Received().size() != before + 1)
      return ::testing::AssertionFailure() << "the server did not get the frame";
    if (answer.Data.size() != 1 || answer.Data[0].StringText() != QStringLiteral("через прокси"))
      return ::testing::AssertionFailure() << "wrong answer";
    client.SetActive(false);
    return ::testing::AssertionSuccess();
  }

  // The connect fails with `error`, and the password is nowhere in the log.
  void ExpectRefused(const QString &error, const QString &password = {}) {
    client.SetHost(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    client.SetActive(true);
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(client.LastError(), error);
    QString log = Log();
    EXPECT_TRUE(log.contains(error));
    if (!password.isEmpty()) {
      EXPECT_FALSE(log.contains(password));
      EXPECT_FALSE(log.contains(QStringLiteral("p%2541ss")));
    }
  }

  TProxyEnvironment env;
  TTempDir dir;
  TLogs logs;
  TFramedServer server;
  TClient client;
};

struct TRoute {
  const char *name;
  std::function<std::unique_ptr<TProxyPeer>()> start;
  TProxyKind kind;
  QString login, password;
  QString host; // the server's name as the proxy is asked for it
};

TEST_F(ProxyTest, ExchangesFramesThroughEveryProxyKind) {
  const QString ip = QStringLiteral("127.0.0.1");
  const TRoute routes[] = {
      {"HTTP CONNECT", [] { return TProxyPeer::Tinyproxy(); }, pkHTTP, {}, {}, ip},
      {"HTTP CONNECT with basic auth", [] { return TProxyPeer::Tinyproxy(kLogin, kHttpPassword); }, pkHTTP,
       kLogin, kHttpPassword, ip},
      {"SOCKS4", [] { return TProxyPeer::Dante(); }, pkSOCKS4, {}, {}, ip},
      {"SOCKS5", [] { return TProxyPeer::Dante(); }, pkSOCKS5, {}, {}, ip},
      {"SOCKS5 with user name", [] { return TProxyPeer::Microsocks(kLogin, kPassword); }, pkSOCKS5, kLogin,
       kPassword, ip},
      // The proxy resolves the name.
      {"SOCKS4A", [] { return TProxyPeer::SshDynamic(); }, pkSOCKS4A, {}, {}, QStringLiteral("localhost")},
  };
  for (const TRoute &r : routes) {
    SCOPED_TRACE(r.name);
    auto peer = r.start();
    ASSERT_TRUE(peer->Ok()) << peer->Error().toStdString();
    client.SetProxy(Proxy(r.kind, peer->Port(), r.login, r.password));
    EXPECT_TRUE(Exchange(r.host));
    if (r.kind == pkHTTP) {
      EXPECT_TRUE(peer->Output().contains(QStringLiteral("CONNECT %1:%2").arg(r.host).arg(server.Port())));
    }
  }
  EXPECT_FALSE(Log().contains(kPassword));
  EXPECT_FALSE(Log().contains(kHttpPassword));
}

TEST_F(ProxyTest, RefusalsEndWithClearTexts) {
  struct Case {
    const char *name;
    std::function<std::unique_ptr<TProxyPeer>()> start;
    TProxyKind kind;
    QString login, password;
    bool deadServer;
    QString error;
  } cases[] = {
      {"HTTP, wrong password", [] { return TProxyPeer::Tinyproxy(kLogin, kHttpPassword); }, pkHTTP, kLogin,
       QStringLiteral("p%41ss:w@rD"), false, TransportText::ProxyAuthRejected()},
      {"HTTP, no credentials",
       [] { return TProxyPeer::Tinyproxy(kLogin, kHttpPassword); },
       pkHTTP,
       {},
       {},
       false,
       TransportText::ProxyAuthRequired()},
      {"SOCKS5, wrong password", [] { return TProxyPeer::Microsocks(kLogin, kPassword); }, pkSOCKS5, kLogin,
       QStringLiteral("p%41ss:w@rD"), false, TransportText::ProxyAuthRejected()},
      {"SOCKS5, no credentials",
       [] { return TProxyPeer::Microsocks(kLogin, kPassword); },
       pkSOCKS5,
       {},
       {},
       false,
       TransportText::ProxyAuthRequired()},
      {"HTTP, server down",
       [] { return TProxyPeer::Tinyproxy(); },
       pkHTTP,
       {},
       {},
       true,
       TransportText::ProxyCannotReach()},
      {"SOCKS4, server down",
       [] { return TProxyPeer::Dante(); },
       pkSOCKS4,
       {},
       {},
       true,
       TransportText::ProxyCannotReach()},
      {"SOCKS5, server down",
       [] { return TProxyPeer::Dante(); },
       pkSOCKS5,
       {},
       {},
       true,
       TransportText::ProxyCannotReach()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto peer = c.start();
    ASSERT_TRUE(peer->Ok()) << peer->Error().toStdString();
    client.SetProxy(Proxy(c.kind, peer->Port(), c.login, c.password));
    if (c.deadServer) {
      client.SetHost(QStringLiteral("127.0.0.1:%1").arg(FreePort()));
      client.SetActive(true);
      EXPECT_FALSE(client.Active());
      EXPECT_EQ(client.LastError(), c.error);
    } else {
      ExpectRefused(c.error, c.password);
    }
  }
}

TEST_F(ProxyTest, DeadProxyPortFailsForEveryKind) {
  // The operator's proxy is used even for addresses that no_proxy lists.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  quint16 dead = FreePort();
  for (TProxyKind kind : {pkHTTP, pkSOCKS4, pkSOCKS4A, pkSOCKS5}) {
    SCOPED_TRACE(ProxyKindName(kind).toStdString());
    client.SetProxy(Proxy(kind, dead, kLogin, kPassword));
    ExpectRefused(TransportText::ProxyUnavailable(), kPassword);
  }
  // A proxy that takes the connection and never answers the greeting.
  TFramedServer silent;
  client.SetTimeouts(300, 300);
  client.SetProxy(Proxy(pkSOCKS5, silent.Port()));
  ExpectRefused(TransportText::ProxyTimeout());

  TProxySettings noHost = Proxy(pkSOCKS5, dead);
  noHost.Host.clear();
  client.SetProxy(noHost);
  ExpectRefused(TransportText::ProxyNoAddress());
  EXPECT_EQ(server.Accepted(), 0);
}

TEST_F(ProxyTest, TunnelReportsServerHangUpAndSilence) {
  auto peer = TProxyPeer::Dante();
  ASSERT_TRUE(peer->Ok()) << peer->Error().toStdString();
  client.SetProxy(Proxy(pkSOCKS5, peer->Port()));
  client.SetTimeouts(5000, 300);
  for (auto [step, error] : {std::pair{TServerStep::Close, TransportText::ServerClosed()},
                             std::pair{TServerStep::Stall, TransportText::AnswerTimeout()},
                             std::pair{TServerStep::ZeroLength, TransportText::BadFrameLength()}}) {
    SCOPED_TRACE(int(step));
    server.Script({{step, {}}});
    client.SetHost(QStringLiteral("127.0.0.1:%1").arg(server.Port()));
    client.SetActive(true);
    ASSERT_TRUE(client.Active()) << client.LastError().toStdString();
    TPacketClient request;
    request.Command = {ctRead, cmdVersion, scNone};
    ASSERT_TRUE(client.SendPacket(&request));
    TPacketClient answer;
    EXPECT_FALSE(client.ReadPacket(&answer));
    EXPECT_FALSE(client.Active());
    EXPECT_EQ(client.LastError(), error);
    EXPECT_FALSE(client.SendPacket(&request));
  }
}

TEST_F(ProxyTest, AutomaticModeFollowsTheEnvironment) {
  auto socks = TProxyPeer::Microsocks();
  auto http = TProxyPeer::Tinyproxy(kLogin, QStringLiteral("secret"));
  ASSERT_TRUE(socks->Ok()) << socks->Error().toStdString();
  ASSERT_TRUE(http->Ok()) << http->Error().toStdString();
  const QString dead = QStringLiteral("127.0.0.1:%1").arg(FreePort());
  const QString socksUrl = QStringLiteral("socks5h://127.0.0.1:%1").arg(socks->Port());
  const QString httpUrl = QStringLiteral("http://%1:secret@127.0.0.1:%2").arg(kLogin).arg(http->Port());
  const QString badHttpUrl = QStringLiteral("http://%1:wr0ngPw@127.0.0.1:%2").arg(kLogin).arg(http->Port());
  struct Case {
    const char *name;
    std::vector<std::pair<const char *, QString>> vars;
    QString error; // empty: the exchange works
  } cases[] = {
      {"nothing set: direct", {}, {}},
      {"all_proxy", {{"all_proxy", socksUrl}}, {}},
      {"HTTPS_PROXY with credentials", {{"HTTPS_PROXY", httpUrl}}, {}},
      {"http_proxy with a wrong password", {{"http_proxy", badHttpUrl}}, TransportText::ProxyAuthRejected()},
      {"ALL_PROXY dead",
       {{"ALL_PROXY", QStringLiteral("socks5://") + dead}},
       TransportText::ProxyUnavailable()},
      {"all_proxy wins over http_proxy",
       {{"all_proxy", QStringLiteral("http://") + dead}, {"http_proxy", httpUrl}},
       TransportText::ProxyUnavailable()},
      {"no_proxy bypasses",
       {{"all_proxy", QStringLiteral("socks5://") + dead}, {"no_proxy", QStringLiteral("127.0.0.1")}},
       {}},
  };
  client.SetProxy(Proxy(pkAuto, 0));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    env.Clear();
    for (const auto &[name, value] : c.vars)
      setenv(name, value.toUtf8().constData(), 1);
    if (c.error.isEmpty())
      EXPECT_TRUE(Exchange());
    else
      ExpectRefused(c.error, c.vars[0].second.contains(QStringLiteral("wr0ngPw")) ? QStringLiteral("wr0ngPw")
                                                                                  : QString());
  }
  // The tunnel through the HTTP proxy really went there.
  EXPECT_TRUE(http->Output().contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(server.Port())));
}

} // namespace
