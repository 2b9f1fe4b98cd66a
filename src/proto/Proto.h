#pragma once
// The workstation's one connection to the server: opens and closes it and
// moves whole packets over it as length-prefixed frames.
#include "core/Logs.h"
#include "core/Object.h"
#include "proto/Parse.h"
#include "proto/Transport.h"

#include <QString>
#include <functional>
#include <memory>

class TClient : public TObject {
  ORVENT_OBJECT(TClient, "uCore.Proto")
public:
  using TPacketFactory = std::function<std::unique_ptr<TPacket>()>;

  static constexpr int kDefaultConnectTimeoutMs = 10000;
  static constexpr int kDefaultReadTimeoutMs = 60000;
  // Larger frames are refused: the length is taken as a broken stream.
  static constexpr quint64 kMaxFrameSize = quint64(256) * 1024 * 1024;

  TClient();
  ~TClient() override;
  TClient(const TClient &) = delete;
  TClient &operator=(const TClient &) = delete;

  // "host:port", or empty before an address was set.
  QString Host() const;
  // Splits at the first colon; the port must be a decimal 1..65535, else the
  // error is logged and the previous address stays. Reconnects when open.
  void SetHost(const QString &text);

  bool Active() const;
  // Errors are logged, never thrown; Active() tells whether it worked.
  void SetActive(bool value);

  virtual bool SendPacket(TPacket *packet);
  virtual bool ReadPacket(TPacket *packet);

  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }

  // The packet class of this connection (the core sets TPacketClient).
  void SetPacketClass(TPacketFactory factory) { FPacketClass = std::move(factory); }
  const TPacketFactory &PacketClass() const { return FPacketClass; }
  // A new packet of that class, or nullptr when none is set.
  std::unique_ptr<TPacket> NewPacket() const;

  // Takes effect at the next connect; an open connection is closed.
  void SetProxy(const TProxySettings &proxy);
  const TProxySettings &Proxy() const { return FProxy; }

  void SetTimeouts(int connectMs, int readMs);
  int ConnectTimeout() const { return FConnectTimeoutMs; }
  int ReadTimeout() const { return FReadTimeoutMs; }

  // Any thread: the current wait of the connection ends within 100 ms with
  // "Операция отменена" and the connection closes; until ResetCancel every
  // further wait ends the same way.
  void Cancel() { FCancel = true; }
  void ResetCancel() { FCancel = false; }
  bool CancelRequested() const { return FCancel; }

  // The operator-readable text of the last failure of the connection or of
  // the last send or read (a damaged answer too); empty after a successful
  // connect and at the start of each send and read.
  QString LastError() const { return FError; }

private:
  void Open();
  void Close();
  // Closes after an I/O failure (the stream is out of step) and keeps the text.
  void Drop(const std::exception &e);
  void Log(const QString &text) const;

  std::unique_ptr<TTransport> FTransport;
  std::atomic<bool> FCancel{false};
  QString FHostName;
  quint16 FPort = 0;
  TProxySettings FProxy;
  TLogs *FLogs = nullptr;
  TPacketFactory FPacketClass;
  int FConnectTimeoutMs = kDefaultConnectTimeoutMs;
  int FReadTimeoutMs = kDefaultReadTimeoutMs;
  QString FError;
  // The last connection failure logged since the last successful connect.
  QString FLoggedConnectError;
};
