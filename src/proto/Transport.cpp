/*
 * Carries a byte stream to the server, either on a non-blocking TCP socket or on a connection that
 * libcurl makes through a proxy. CreateTransport() picks the kind; the cancel flag should be set
 * before Connect(), and data can flow only after it. SendAll() and RecvExact() try the transfer
 * first and wait in WaitSocket() only when it would block, against one deadline taken at entry.
 * Failures leave as ETransportError, and these two methods do not close the connection themselves:
 * the caller has to, since part of the data may already have moved.
 */
#include "proto/Transport.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The steady clock keeps deadlines unaffected when the system time is changed.
qint64 NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A timeout of 0 or less gives a deadline that has already passed: WaitSocket() then returns false
// without polling, though a transfer that needs no wait still succeeds.
qint64 DeadlineAfter(int timeoutMs) { return NowMs() + qMax(0, timeoutMs); }

QString ErrnoText(int err) { return QString::fromLocal8Bit(strerror(err)); }

// Waits for `events` on `fd` until the deadline. True when the socket is
// ready (or failed: the next send/recv tells how), false on time-out.
// A set `cancel` ends the wait with an error; it is looked at every 100 ms.
bool WaitSocket(int fd, short events, qint64 deadline, const std::atomic<bool> *cancel) {
  for (;;) {
    // Checked before the deadline, so a wait that is both cancelled and out of time reports the
    // cancellation.
    if (cancel && cancel->load())
      throw ETransportError(TransportText::Cancelled());
    qint64 left = deadline - NowMs();
    if (left <= 0)
      return false;
    pollfd p{fd, events, 0};
    // With a flag and 250 ms left, an idle socket is polled for about 100, 100 and 50 ms. Without
    // a flag the one-hour cap keeps the value within int, and the loop simply polls again.
    int rc = poll(&p, 1, int(qMin<qint64>(left, cancel ? 100 : 1000 * 60 * 60)));
    if (rc > 0)
      return true;
    // An interrupted poll goes round again with the remaining time recomputed, so signals cannot
    // extend the wait.
    if (rc < 0 && errno != EINTR)
      throw ETransportError(TransportText::ConnectionBroken(), ErrnoText(errno));
  }
}

// The peer has hung up and nothing is left to read.
bool PeerGone(int fd) {
  // The zero timeout makes this a snapshot that never blocks.
  pollfd p{fd, short(POLLIN | POLLRDHUP), 0};
  if (poll(&p, 1, 0) <= 0)
    return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
    return true;
  // POLLRDHUP says only that the peer has finished sending; bytes that arrived earlier may still
  // be unread. With 20 bytes pending the connection counts as alive, and once they are read it
  // counts as gone.
  if (p.revents & POLLRDHUP) {
    int pending = 0;
    return ioctl(fd, FIONREAD, &pending) != 0 || pending == 0;
  }
  return false;
}

// A host for a URL: IPv6 literals go in brackets.
QByteArray UrlHost(const QString &host) {
  // "::1" becomes "[::1]", since its colons would otherwise run into the port separator. A host
  // already in brackets is left as it is.
  QByteArray h = host.toUtf8();
  if (h.contains(':') && !h.startsWith('['))
    return '[' + h + ']';
  return h;
}

void GlobalInitCurl() {
  // Connects may come from several threads, and call_once makes the later ones wait until the
  // process-wide libcurl setup has finished.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURL *AsCurl(void *p) { return static_cast<CURL *>(p); }

} // namespace

QString ProxyKindName(TProxyKind kind) {
  switch (kind) {
  case pkDirect: return QStringLiteral("direct");
  case pkAuto: return QStringLiteral("auto");
  case pkHTTP: return QStringLiteral("HTTP");
  case pkSOCKS4: return QStringLiteral("SOCKS4");
  case pkSOCKS4A: return QStringLiteral("SOCKS4A");
  case pkSOCKS5: return QStringLiteral("SOCKS5");
  }
  // Reached only by a value outside the enumerators.
  return QStringLiteral("unknown");
}

// ---------------------------------------------------------------------------
// Plain socket

TSocketTransport::~TSocketTransport() { Close(); }

// Tries the resolved addresses in the order given until one accepts. FSocket is set only on
// success, so a failed call leaves the transport closed.
void TSocketTransport::Connect(const QString &host, quint16 port, int timeoutMs) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *list = nullptr;
  int rc = getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &list);
  if (rc != 0 || !list)
    throw ETransportError(TransportText::ServerNotFound(),
                          host + QStringLiteral(": ") + QString::fromLocal8Bit(gai_strerror(rc)));
  // Frees the address list on each way out, whether by return or by exception.
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(list, &freeaddrinfo);

  // One deadline is shared by all addresses: a slow first address leaves less time for the next.
  const qint64 deadline = DeadlineAfter(timeoutMs);
  int lastError = ECONNREFUSED;
  bool timedOut = false;
  for (addrinfo *ai = list; ai && !timedOut; ai = ai->ai_next) {
    // Non-blocking mode is what lets the deadline and the cancel flag work, as connect, send and
    // recv return at once instead of hanging. SOCK_CLOEXEC keeps the descriptor from leaking into
    // programs started later.
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int err = 0;
    if (connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      err = errno;
      // After EINTR the connection attempt carries on in the background just as with EINPROGRESS,
      // so both cases wait for the socket to become writable.
      if (err == EINPROGRESS || err == EINTR) {
        bool ready = false;
        // The descriptor is not in FSocket yet, so Close() would not release it when the wait is
        // cancelled or fails.
        try {
          ready = WaitSocket(fd, POLLOUT, deadline, FCancel);
        } catch (...) {
          ::close(fd);
          throw;
        }
        if (!ready) {
          // No time is left for the remaining addresses, so this also ends the outer loop.
          timedOut = true;
          err = ETIMEDOUT;
        } else {
          // Writable means only that the attempt has ended. SO_ERROR holds its result: 0 for
          // success, or a code such as ECONNREFUSED that sends the loop to the next address.
          socklen_t len = sizeof(err);
          if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = errno;
        }
      }
    }
    if (err != 0) {
      lastError = err;
      ::close(fd);
      continue;
    }
    int one = 1;
    // Without TCP_NODELAY a small write could be held back until earlier data is acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one));
    FSocket = fd;
    return;
  }
  QString where = host + QLatin1Char(':') + QString::number(port);
  if (timedOut)
    throw ETransportError(TransportText::ConnectTimeout(), where);
  // With several addresses, the detail describes the failure of the last one tried.
  throw ETransportError(TransportText::ServerUnavailable(),
                        where + QStringLiteral(": ") + ErrnoText(lastError));
}

void TSocketTransport::SendAll(const char *data, qsizetype size, int timeoutMs) {
  if (FSocket < 0)
    throw ETransportError(TransportText::NotConnected());
  const qint64 deadline = DeadlineAfter(timeoutMs);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error; the default SIGPIPE
    // would end the process. The call may accept only part of the data, hence the loop.
    ssize_t n = ::send(FSocket, data, size_t(size), MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= n;
      continue;
    }
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitSocket(FSocket, POLLOUT, deadline, FCancel))
        throw ETransportError(TransportText::SendTimeout());
      continue;
    }
    // A return of 0 does not set errno, so EPIPE stands in for it.
    throw ETransportError(TransportText::ConnectionBroken(), ErrnoText(n < 0 ? errno : EPIPE));
  }
}

void TSocketTransport::RecvExact(char *data, qsizetype size, int timeoutMs) {
  if (FSocket < 0)
    throw ETransportError(TransportText::NotConnected());
  const qint64 deadline = DeadlineAfter(timeoutMs);
  while (size > 0) {
    ssize_t n = ::recv(FSocket, data, size_t(size), 0);
    if (n > 0) {
      data += n;
      size -= n;
      continue;
    }
    // The requested size is above zero here, so 0 can only mean that the peer ended the stream,
    // possibly in the middle of the requested block.
    if (n == 0)
      throw ETransportError(TransportText::ServerClosed());
    if (errno == EINTR)
      continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitSocket(FSocket, POLLIN, deadline, FCancel))
        throw ETransportError(TransportText::AnswerTimeout());
      continue;
    }
    throw ETransportError(TransportText::ConnectionBroken(), ErrnoText(errno));
  }
}

void TSocketTransport::Close() {
  if (FSocket >= 0) {
    ::close(FSocket);
    // Resetting the field makes a repeated Close() harmless; the system may already have given the
    // old number to another descriptor.
    FSocket = -1;
  }
}

bool TSocketTransport::IsOpen() {
  if (FSocket < 0)
    return false;
  if (PeerGone(FSocket)) {
    Close();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// libcurl tunnel

TCurlTransport::TCurlTransport(const TProxySettings &proxy) : FProxy(proxy) {}

std::unique_ptr<TCurlTransport> TCurlTransport::FromUrl(const QString &url) {
  // The default constructor is private, so make_unique cannot be used here.
  std::unique_ptr<TCurlTransport> t(new TCurlTransport());
  t->FProxy.Kind = pkAuto;
  // A non-empty FProxyUrl, not Kind, is what makes Connect() take the environment branch.
  t->FProxyUrl = url;
  return t;
}

TCurlTransport::~TCurlTransport() { Close(); }

namespace {

// Values copied out of the curl handle so that the failure can be worded; a ConnectCode of 0 means
// no CONNECT response was received.
struct TCurlFailure {
  CURLcode Code;
  long ConnectCode;
  long ProxyError;
  long PrimaryPort;
};

QString MapCurlFailure(const TCurlFailure &f, bool withCredentials, bool fromEnvironment,
                       quint16 serverPort) {
  using namespace TransportText;
  // The proxy's HTTP answer says more than the general curl code, so it is judged first. The order
  // of the tests counts: 407 and 403 have their own texts, 502 means the proxy could not reach the
  // server, and what remains from 300 up, such as 404, is a general failure.
  if (f.ConnectCode == 407 || f.ConnectCode == 401)
    return withCredentials ? ProxyAuthRejected() : ProxyAuthRequired();
  if (f.ConnectCode == 403)
    return ProxyDenied();
  if (f.ConnectCode >= 500)
    return ProxyCannotReach();
  if (f.ConnectCode >= 300)
    return ProxyFailed();
  switch (f.Code) {
  case CURLE_COULDNT_RESOLVE_PROXY: return ProxyNotFound();
  case CURLE_COULDNT_RESOLVE_HOST: return ServerNotFound();
  case CURLE_COULDNT_CONNECT:
    // From the environment, no_proxy may have sent libcurl straight to the server.
    if (fromEnvironment && f.PrimaryPort == serverPort)
      return ServerUnavailable();
    return ProxyUnavailable();
  case CURLE_OPERATION_TIMEDOUT: return ProxyTimeout();
  case CURLE_PROXY:
    // ProxyError refines CURLE_PROXY alone; the other codes are worded without it.
    switch (CURLproxycode(f.ProxyError)) {
    case CURLPX_USER_REJECTED:
    case CURLPX_RECV_AUTH:
    case CURLPX_SEND_AUTH: return ProxyAuthRejected();
    case CURLPX_NO_AUTH: return withCredentials ? ProxyAuthRejected() : ProxyAuthRequired();
    case CURLPX_REPLY_NOT_ALLOWED:
    case CURLPX_IDENTD:
    case CURLPX_IDENTD_DIFFER: return ProxyDenied();
    case CURLPX_REQUEST_FAILED:
    case CURLPX_REPLY_CONNECTION_REFUSED:
    case CURLPX_REPLY_HOST_UNREACHABLE:
    case CURLPX_REPLY_NETWORK_UNREACHABLE:
    case CURLPX_REPLY_TTL_EXPIRED:
    case CURLPX_REPLY_GENERAL_SERVER_FAILURE: return ProxyCannotReach();
    case CURLPX_RESOLVE_HOST: return ServerNotFound();
    case CURLPX_BAD_VERSION:
    case CURLPX_BAD_ADDRESS_TYPE:
    case CURLPX_RECV_ADDRESS:
    case CURLPX_RECV_REQACK:
    case CURLPX_REPLY_UNASSIGNED:
    case CURLPX_REPLY_COMMAND_NOT_SUPPORTED:
    case CURLPX_REPLY_ADDRESS_TYPE_NOT_SUPPORTED: return ProxyBadAnswer();
    default: return ProxyFailed();
    }
  case CURLE_RECV_ERROR:
  case CURLE_GOT_NOTHING:
  case CURLE_WEIRD_SERVER_REPLY: return ProxyBadAnswer();
  default: return ProxyFailed();
  }
}

} // namespace

void TCurlTransport::Connect(const QString &host, quint16 port, int timeoutMs) {
  Close();
  GlobalInitCurl();
  // The settings' Host and Port are checked only for a proxy chosen by the operator; one from the
  // environment has its address in the URL.
  const bool fromEnvironment = !FProxyUrl.isEmpty();
  if (!fromEnvironment && FProxy.Host.trimmed().isEmpty())
    throw ETransportError(TransportText::ProxyNoAddress());
  if (!fromEnvironment && FProxy.Port == 0)
    throw ETransportError(TransportText::ProxyNoAddress(), QStringLiteral("port 0"));

  CURL *c = curl_easy_init();
  if (!c)
    throw ETransportError(TransportText::ProxyFailed(), QStringLiteral("curl_easy_init"));
  // Stored at once so that Close() or the destructor releases the handle whichever way this method
  // ends.
  FCurl = c;
  QByteArray errorBuffer(CURL_ERROR_SIZE + 1, '\0');

  QByteArray url = "http://" + UrlHost(host) + ':' + QByteArray::number(port) + '/';
  curl_easy_setopt(c, CURLOPT_URL, url.constData());
  curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
  // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
  // The minimum of 1 matters: libcurl reads 0 as its own default of 300 seconds.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, timeoutMs)));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer.data());
  // Without the tunnel the stream would end at an HTTP proxy.
  curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);

  QByteArray proxy;
  if (fromEnvironment) {
    proxy = FProxyUrl.toUtf8();
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
  } else {
    long type = CURLPROXY_HTTP;
    const char *scheme = "http://";
    switch (FProxy.Kind) {
    case pkSOCKS4:
      type = CURLPROXY_SOCKS4;
      scheme = "socks4://";
      break;
    // With SOCKS4A the proxy resolves the server name, unlike the SOCKS4 case above.
    case pkSOCKS4A:
      type = CURLPROXY_SOCKS4A;
      scheme = "socks4a://";
      break;
    // The server name is resolved here, as for SOCKS4.
    case pkSOCKS5:
      type = CURLPROXY_SOCKS5;
      scheme = "socks5://";
      break;
    // pkHTTP keeps the HTTP type and scheme set before the switch.
    default: break;
    }
    proxy = scheme + UrlHost(FProxy.Host.trimmed()) + ':' + QByteArray::number(FProxy.Port);
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(c, CURLOPT_PROXYTYPE, type);
    // The operator chose this proxy: the environment's no_proxy does not apply.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    if (FProxy.Auth) {
      // libcurl percent-decodes proxy credentials, so they go in escaped.
      auto escaped = [c](const QString &text) {
        QByteArray raw = text.toUtf8();
        // A login "a%41" would be decoded to "aA"; escaped as "a%2541" it decodes back to "a%41".
        char *e = curl_easy_escape(c, raw.constData(), int(raw.size()));
        QByteArray out = e ? QByteArray(e) : QByteArray();
        curl_free(e);
        return out;
      };
      QByteArray user = escaped(FProxy.Login);
      QByteArray password = escaped(FProxy.Password);
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, user.constData());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, password.constData());
    }
  }

  CURLcode rc = curl_easy_perform(c);
  if (rc == CURLE_OK) {
    // The handle lives on after this method but the local buffer does not, so libcurl must let go
    // of the pointer.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    // Later waits poll this descriptor, so a connection without one is treated as failed.
    if (Socket() >= 0)
      return;
    Close();
    throw ETransportError(TransportText::ProxyFailed(), QStringLiteral("no socket"));
  }

  TCurlFailure f{rc, 0, 0, 0};
  // All details are read before Close(), which destroys the handle that holds them.
  curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &f.ConnectCode);
  curl_easy_getinfo(c, CURLINFO_PROXY_ERROR, &f.ProxyError);
  curl_easy_getinfo(c, CURLINFO_PRIMARY_PORT, &f.PrimaryPort);
  QString detail = QString::fromUtf8(curl_easy_strerror(rc));
  QString extra = QString::fromUtf8(errorBuffer.constData());
  if (!extra.isEmpty())
    detail += QStringLiteral(": ") + extra;
  if (f.ConnectCode)
    detail += QStringLiteral("; CONNECT ") + QString::number(f.ConnectCode);
  // An environment URL may hold a login itself, so it counts as having credentials and a 407 is
  // worded as a rejection.
  const bool withCredentials = fromEnvironment || FProxy.Auth;
  QString text = MapCurlFailure(f, withCredentials, fromEnvironment, port);
  Close();
  throw ETransportError(text, detail);
}

// Returns -1 both before a connect and when libcurl no longer has an active connection.
int TCurlTransport::Socket() const {
  if (!FCurl)
    return -1;
  curl_socket_t s = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(AsCurl(FCurl), CURLINFO_ACTIVESOCKET, &s) != CURLE_OK || s == CURL_SOCKET_BAD)
    return -1;
  return int(s);
}

// Asks for the descriptor anew at each wait and turns a time-out into the caller's own text, so a
// normal return means that the transfer can be retried.
void TCurlTransport::Wait(short events, qint64 deadline, const QString &timeoutText) {
  int fd = Socket();
  if (fd < 0)
    throw ETransportError(TransportText::ConnectionBroken(), QStringLiteral("no socket"));
  if (!WaitSocket(fd, events, deadline, FCancel))
    throw ETransportError(timeoutText);
}

void TCurlTransport::SendAll(const char *data, qsizetype size, int timeoutMs) {
  if (!FCurl)
    throw ETransportError(TransportText::NotConnected());
  const qint64 deadline = DeadlineAfter(timeoutMs);
  while (size > 0) {
    size_t n = 0;
    CURLcode rc = curl_easy_send(AsCurl(FCurl), data, size_t(size), &n);
    if (rc == CURLE_OK && n > 0) {
      data += n;
      size -= qsizetype(n);
      continue;
    }
    // Success with 0 bytes is handled like CURLE_AGAIN; retrying without a wait would spin.
    if (rc == CURLE_AGAIN || (rc == CURLE_OK && n == 0)) {
      Wait(POLLOUT, deadline, TransportText::SendTimeout());
      continue;
    }
    throw ETransportError(TransportText::ConnectionBroken(), QString::fromUtf8(curl_easy_strerror(rc)));
  }
}

void TCurlTransport::RecvExact(char *data, qsizetype size, int timeoutMs) {
  if (!FCurl)
    throw ETransportError(TransportText::NotConnected());
  const qint64 deadline = DeadlineAfter(timeoutMs);
  while (size > 0) {
    size_t n = 0;
    CURLcode rc = curl_easy_recv(AsCurl(FCurl), data, size_t(size), &n);
    if (rc == CURLE_OK) {
      // Unlike in SendAll(), success with 0 bytes is final here: the peer has closed the stream.
      if (n == 0)
        throw ETransportError(TransportText::ServerClosed());
      data += n;
      size -= qsizetype(n);
      continue;
    }
    if (rc == CURLE_AGAIN) {
      Wait(POLLIN, deadline, TransportText::AnswerTimeout());
      continue;
    }
    throw ETransportError(TransportText::ConnectionBroken(), QString::fromUtf8(curl_easy_strerror(rc)));
  }
}

void TCurlTransport::Close() {
  if (FCurl) {
    // Cleanup also closes the connection held by the handle, so the descriptor from Socket() must
    // not be used afterwards.
    curl_easy_cleanup(AsCurl(FCurl));
    FCurl = nullptr;
  }
}

bool TCurlTransport::IsOpen() {
  int fd = Socket();
  if (fd < 0)
    return false;
  if (PeerGone(fd)) {
    Close();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

QString EnvironmentProxy() {
  static const char *const names[] = {"all_proxy",   "ALL_PROXY",  "https_proxy",
                                      "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"};
  for (const char *name : names) {
    // A blank value counts as unset: with all_proxy blank and both HTTPS_PROXY and http_proxy
    // filled, HTTPS_PROXY wins.
    QString value = qEnvironmentVariable(name).trimmed();
    if (!value.isEmpty())
      return value;
  }
  return {};
}

// The result is not connected and has no cancel flag yet; both are up to the caller.
std::unique_ptr<TTransport> CreateTransport(const TProxySettings &proxy) {
  switch (proxy.Kind) {
  case pkDirect: return std::make_unique<TSocketTransport>();
  case pkAuto: {
    QString url = EnvironmentProxy();
    // Automatic mode without a proxy in the environment means a direct connection.
    if (url.isEmpty())
      return std::make_unique<TSocketTransport>();
    return TCurlTransport::FromUrl(url);
  }
  case pkHTTP:
  case pkSOCKS4:
  case pkSOCKS4A:
  case pkSOCKS5: return std::make_unique<TCurlTransport>(proxy);
  }
  return std::make_unique<TSocketTransport>();
}
