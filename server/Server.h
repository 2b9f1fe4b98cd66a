#pragma once
// The listening side of the demo server: accepts workstations, cuts their
// byte streams into frames (8-byte big-endian length + escaped packet),
// checks each request, runs its handler from the command table and sends the
// answer, bending it as the fault switches say. Single-threaded: all
// connections are served by the Qt event loop.
#include "Commands.h"

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// Frames above this size are refused (the connection is closed).
constexpr quint64 kMaxFrame = 256ull * 1024 * 1024;
// Requests wait while this much of the answers is still queued for a client.
constexpr qint64 kMaxQueuedOutput = 64ll * 1024 * 1024;

class TProtocolServer : public QObject {
public:
  TProtocolServer(TServerContext &ctx, const TCommandTable &table, QObject *parent = nullptr);

  bool Listen(QString &error);
  quint16 Port() const { return FServer.serverPort(); }

private:
  void OnNewConnection();

  TServerContext &FCtx;
  const TCommandTable &FTable;
  QTcpServer FServer;
};

class TConnection : public QObject {
public:
  TConnection(QTcpSocket *socket, TServerContext &ctx, const TCommandTable &table, QObject *parent);

private:
  void OnReadyRead();
  void ProcessFrames();
  void HandleFrame(const QByteArray &frame);
  // Empty when the request may run; otherwise why it is refused.
  QString Check(const TPacketClient &request, const TCommandSpec *spec) const;
  TReply Run(const TPacketClient &request, const TCommandSpec &spec);
  void SendFrame(const QByteArray &packet, const TCommandFaults *faults);
  // Stops reading and closes after the queued answers; logs `why` if given.
  void Close(const QString &why = {});
  void Log(const QString &command, const QString &result, qsizetype requestBytes, qsizetype answerBytes);

  QTcpSocket *FSocket;
  TServerContext &FCtx;
  const TCommandTable &FTable;
  TSession FSession;
  QByteArray FInput;
  bool FBusy = false;    // an answer is being held back (--delay)
  bool FClosing = false;
};

// The escaped packet with its checksum replaced by a wrong one.
QByteArray CorruptChecksum(const QByteArray &packet);
