#pragma once
// Byte transports under the server connection: a plain TCP socket for direct
// connections and a libcurl tunnel for HTTP and SOCKS proxies. Every wait is
// bounded; failures throw ETransportError carrying an operator-readable text.
#include "core/Object.h"

#include <QString>
#include <atomic>
#include <memory>

enum TProxyKind { pkDirect, pkAuto, pkHTTP, pkSOCKS4, pkSOCKS4A, pkSOCKS5 };

struct TProxySettings {
  TProxyKind Kind = pkDirect;
  QString Host;
  quint16 Port = 0;
  bool Auth = false;
  QString Login;
  QString Password;
};

// Text() is what the operator sees; the message adds the technical detail
// for the work log (never a password).
class ETransportError : public Exception {
public:
  ETransportError(const QString &text, const QString &detail = {})
      : Exception(detail.isEmpty() ? text : text + QStringLiteral(" (") + detail + QLatin1Char(')')),
        FText(text) {}
  const char *ClassName() const override { return "ETransportError"; }
  const QString &Text() const { return FText; }

private:
  QString FText;
};

namespace TransportText {
inline QString ServerUnavailable() { return QStringLiteral("Сервер недоступен"); }
inline QString ServerNotFound() { return QStringLiteral("Не удалось найти сервер"); }
inline QString ConnectTimeout() { return QStringLiteral("Истекло время ожидания подключения к серверу"); }
inline QString AnswerTimeout() { return QStringLiteral("Истекло время ожидания ответа сервера"); }
inline QString SendTimeout() { return QStringLiteral("Истекло время ожидания отправки данных серверу"); }
inline QString ServerClosed() { return QStringLiteral("Сервер закрыл соединение"); }
inline QString ConnectionBroken() { return QStringLiteral("Соединение с сервером прервано"); }
inline QString BadFrameLength() { return QStringLiteral("Сервер прислал пакет недопустимой длины"); }
inline QString NotConnected() { return QStringLiteral("Нет подключения к серверу"); }
inline QString Cancelled() { return QStringLiteral("Операция отменена"); }
inline QString ProxyUnavailable() { return QStringLiteral("Прокси-сервер недоступен"); }
inline QString ProxyNotFound() { return QStringLiteral("Не удалось найти прокси-сервер"); }
inline QString ProxyAuthRejected() { return QStringLiteral("Прокси-сервер отклонил логин или пароль"); }
inline QString ProxyAuthRequired() { return QStringLiteral("Прокси-сервер требует логин и пароль"); }
inline QString ProxyDenied() { return QStringLiteral("Прокси-сервер запретил подключение к серверу"); }
inline QString ProxyCannotReach() { return QStringLiteral("Прокси-сервер не смог подключиться к серверу"); }
inline QString ProxyTimeout() {
  return QStringLiteral("Истекло время ожидания подключения через прокси-сервер");
}
inline QString ProxyBadAnswer() { return QStringLiteral("Прокси-сервер ответил не по протоколу"); }
inline QString ProxyFailed() { return QStringLiteral("Ошибка подключения через прокси-сервер"); }
inline QString ProxyNoAddress() { return QStringLiteral("Не указан адрес прокси-сервера"); }
inline QString DamagedAnswer() { return QStringLiteral("Ответ сервера поврежден"); }
} // namespace TransportText

class TTransport {
public:
  virtual ~TTransport() = default;
  // Opens the stream to host:port; throws ETransportError.
  virtual void Connect(const QString &host, quint16 port, int timeoutMs) = 0;
  // Writes all bytes or throws; the connection is then out of step.
  virtual void SendAll(const char *data, qsizetype size, int timeoutMs) = 0;
  // Reads exactly `size` bytes within `timeoutMs` (for the whole read) or throws.
  virtual void RecvExact(char *data, qsizetype size, int timeoutMs) = 0;
  virtual void Close() = 0;
  // False once closed, or when the peer has hung up (the socket is then closed).
  virtual bool IsOpen() = 0;
  // While `*flag` is set (from any thread) every wait ends within 100 ms
  // with TransportText::Cancelled().
  void SetCancelFlag(const std::atomic<bool> *flag) { FCancel = flag; }

protected:
  const std::atomic<bool> *FCancel = nullptr;
};

class TSocketTransport : public TTransport {
public:
  TSocketTransport() = default;
  ~TSocketTransport() override;
  TSocketTransport(const TSocketTransport &) = delete;
  TSocketTransport &operator=(const TSocketTransport &) = delete;

  void Connect(const QString &host, quint16 port, int timeoutMs) override;
  void SendAll(const char *data, qsizetype size, int timeoutMs) override;
  void RecvExact(char *data, qsizetype size, int timeoutMs) override;
  void Close() override;
  bool IsOpen() override;

private:
  int FSocket = -1;
};

// A tunnel made by libcurl (CONNECT_ONLY) through an HTTP or SOCKS proxy.
class TCurlTransport : public TTransport {
public:
  // A proxy chosen by the operator: kind, host, port and optional credentials.
  explicit TCurlTransport(const TProxySettings &proxy);
  // A proxy URL from the environment (http://, socks4://, socks4a://,
  // socks5://, socks5h://); libcurl honours no_proxy for it.
  static std::unique_ptr<TCurlTransport> FromUrl(const QString &url);
  ~TCurlTransport() override;
  TCurlTransport(const TCurlTransport &) = delete;
  TCurlTransport &operator=(const TCurlTransport &) = delete;

  void Connect(const QString &host, quint16 port, int timeoutMs) override;
  void SendAll(const char *data, qsizetype size, int timeoutMs) override;
  void RecvExact(char *data, qsizetype size, int timeoutMs) override;
  void Close() override;
  bool IsOpen() override;

private:
  TCurlTransport() = default;
  int Socket() const;
  void Wait(short events, qint64 deadline, const QString &timeoutText);

  TProxySettings FProxy;
  QString FProxyUrl; // set for a proxy from the environment
  void *FCurl = nullptr;
};

// The proxy URL that automatic mode would use (all_proxy, https_proxy,
// http_proxy, upper or lower case, in that order), or empty.
QString EnvironmentProxy();

// The transport for the given settings; pkAuto looks at the environment now.
std::unique_ptr<TTransport> CreateTransport(const TProxySettings &proxy);

// Readable name of a proxy kind for the work log.
QString ProxyKindName(TProxyKind kind);
