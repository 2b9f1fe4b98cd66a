/*
 * Serves client sockets: each accepted one gets a TConnection that gathers bytes in FInput and
 * answers them one frame at a time, in order of arrival. ProcessFrames is the pump; new input,
 * drained output and the end of a held-back answer all lead to it. HandleFrame unpacks, checks,
 * runs and packs, then SendFrame writes. FBusy and FClosing stop the pump, and the key a handler
 * leaves in FSession decides which later requests pass Check.
 */
#include "Server.h"

#include "core/Object.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <exception>

namespace {

// Filled from the last byte backwards, low byte first: a length of 258 gives six zero bytes, then
// 01 02. ProcessFrames reads requests in the same layout.
QByteArray FrameHeader(quint64 length) {
  QByteArray h(8, '\0');
  for (int i = 7; i >= 0; --i, length >>= 8)
    h[i] = static_cast<char>(length & 0xFF);
  return h;
}

// A command that is not in the table is logged by its numbers alone, such as (1,1101).
QString CommandText(quint8 type, quint16 command, const TCommandSpec *spec) {
  QString text = QStringLiteral("(%1,%2)").arg(type).arg(command);
  if (spec)
    text += QLatin1Char(' ') + spec->Name;
  return text;
}

} // namespace

QByteArray CorruptChecksum(const QByteArray &packet) {
  if (packet.size() < 4)
    return packet;
  // Undo the escaping, change the checksum, escape again.
  QByteArray raw;
  raw.reserve(packet.size());
  raw.append(packet[0]);
  // The first and last bytes stay outside the escaping. Between them 0D 0C stands for 0A, 0D 0E
  // for 0B and 0D 0D for 0D.
  for (qsizetype i = 1; i < packet.size() - 1; ++i) {
    char c = packet[i];
    if (c == 0x0D && i + 1 < packet.size() - 1) {
      char n = packet[i + 1];
      if (n == 0x0C || n == 0x0E || n == 0x0D) {
        raw.append(n == 0x0C ? char(0x0A) : n == 0x0E ? char(0x0B) : char(0x0D));
        ++i;
        continue;
      }
    }
    raw.append(c);
  }
  raw.append(packet.back());
  // XOR with a non-zero constant changes the byte whatever it held. The result may itself need
  // escaping: 50 becomes 0A, which must travel as 0D 0C, so the change is made on unescaped bytes.
  raw[1] = static_cast<char>(raw[1] ^ 0x5A);
  raw[2] = static_cast<char>(raw[2] ^ 0xA5);
  QByteArray out;
  out.reserve(raw.size() + 8);
  out.append(raw[0]);
  for (qsizetype i = 1; i < raw.size() - 1; ++i) {
    char c = raw[i];
    if (c == 0x0A)
      out.append("\x0D\x0C", 2);
    else if (c == 0x0B)
      out.append("\x0D\x0E", 2);
    else if (c == 0x0D)
      out.append("\x0D\x0D", 2);
    else
      out.append(c);
  }
  out.append(raw.back());
  return out;
}

TProtocolServer::TProtocolServer(TServerContext &ctx, const TCommandTable &table, QObject *parent)
    : QObject(parent), FCtx(ctx), FTable(table) {
  connect(&FServer, &QTcpServer::newConnection, this, &TProtocolServer::OnNewConnection);
}

// Port 0 lets the system choose; Port() then tells the real number. On failure `error` names the
// address and the cause.
bool TProtocolServer::Listen(QString &error) {
  if (FServer.listen(QHostAddress(FCtx.Options.Listen), FCtx.Options.Port))
    return true;
  error = QStringLiteral("cannot listen on %1:%2: %3")
              .arg(FCtx.Options.Listen)
              .arg(FCtx.Options.Port)
              .arg(FServer.errorString());
  return false;
}

void TProtocolServer::OnNewConnection() {
  // One signal may stand for several waiting sockets, so the queue is emptied. Each TConnection
  // deletes itself when its socket is gone.
  while (QTcpSocket *socket = FServer.nextPendingConnection())
    new TConnection(socket, FCtx, FTable, this);
}

TConnection::TConnection(QTcpSocket *socket, TServerContext &ctx, const TCommandTable &table, QObject *parent)
    : QObject(parent), FSocket(socket), FCtx(ctx), FTable(table) {
  // Takes the socket over from the QTcpServer, so that it is destroyed together with this
  // connection.
  socket->setParent(this);
  FSession.Peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
  connect(socket, &QTcpSocket::readyRead, this, &TConnection::OnReadyRead);
  // A client that does not read its answers is not served further until
  // the queued ones have gone out.
  connect(socket, &QTcpSocket::bytesWritten, this, &TConnection::ProcessFrames);
  // Paths through Close() have logged their own line by now, so only a disconnect from the other
  // side is reported here.
  connect(socket, &QTcpSocket::disconnected, this, [this] {
    if (FCtx.Log && !FClosing)
      FCtx.Log(QStringLiteral("%1 disconnected").arg(FSession.Peer));
    deleteLater();
  });
  if (FCtx.Log)
    FCtx.Log(QStringLiteral("%1 connected").arg(FSession.Peer));
}

void TConnection::OnReadyRead() {
  if (FClosing) {
    FSocket->readAll();
    return;
  }
  FInput.append(FSocket->readAll());
  // Input piles up while an answer is delayed or the output queue is full. This bounds it at 512
  // MiB, enough for one frame of the largest size with its header.
  if (static_cast<quint64>(FInput.size()) > 2 * kMaxFrame) {
    Close(QStringLiteral("more than %1 bytes of requests waiting").arg(2 * kMaxFrame));
    return;
  }
  ProcessFrames();
}

// Returns with the bytes left in FInput when a frame is incomplete or the pump is stopped, so
// whoever lifts the obstacle must call it again.
void TConnection::ProcessFrames() {
  while (!FBusy && !FClosing && FInput.size() >= 8 && FSocket->bytesToWrite() < kMaxQueuedOutput) {
    quint64 length = 0;
    for (int i = 0; i < 8; ++i)
      length = (length << 8) | static_cast<quint8>(FInput[i]);
    // Checked before the length is used in sums and casts. After a bad length the start of the
    // next frame is unknown, so the connection cannot go on.
    if (length == 0 || length > kMaxFrame) {
      Close(QStringLiteral("frame length %1 outside 1..%2").arg(length).arg(kMaxFrame));
      return;
    }
    if (static_cast<quint64>(FInput.size()) < 8 + length)
      return;
    QByteArray frame = FInput.mid(8, static_cast<qsizetype>(length));
    // Removed before handling, because HandleFrame may call Close, which clears FInput.
    FInput.remove(0, static_cast<qsizetype>(8 + length));
    HandleFrame(frame);
  }
}

void TConnection::Close(const QString &why) {
  if (FCtx.Log && !why.isEmpty())
    FCtx.Log(QStringLiteral("%1 closed: %2").arg(FSession.Peer, why));
  FClosing = true;
  FInput.clear();
  // Data already written is still sent before the socket disconnects, and the disconnected signal
  // then deletes this object. A socket that is already unconnected sends no such signal, hence the
  // check below. deleteLater lets callers further up the stack finish first.
  FSocket->disconnectFromHost();
  if (FSocket->state() == QAbstractSocket::UnconnectedState)
    deleteLater();
}

// A negative `answerBytes` means that no answer goes out.
void TConnection::Log(const QString &command, const QString &result, qsizetype requestBytes,
                      qsizetype answerBytes) {
  if (!FCtx.Log)
    return;
  QString line = QStringLiteral("%1 %2 %3, request %4 B").arg(FSession.Peer, command, result).arg(requestBytes);
  if (answerBytes >= 0)
    line += QStringLiteral(", answer %1 B").arg(answerBytes);
  FCtx.Log(line);
}

// The order matters: `spec` must be known before its fields are read. Passing guarantees the
// handler the number and types of items it indexes.
QString TConnection::Check(const TPacketClient &req, const TCommandSpec *spec) const {
  if (req.Header.Version != 2)
    return QStringLiteral("header version %1, expected 2").arg(req.Header.Version);
  if (!spec)
    return QStringLiteral("unknown command");
  // Key 0 means not logged in, so a request carrying ID 0 cannot match an unopened session.
  if (spec->NeedsSession && (FSession.Key == 0 || req.Header.ID != FSession.Key))
    return FSession.Key == 0 ? QStringLiteral("not logged in") : QStringLiteral("wrong session key");
  if (req.Data.size() != spec->Items.size())
    return QStringLiteral("%1 items, expected %2").arg(req.Data.size()).arg(spec->Items.size());
  for (size_t i = 0; i < spec->Items.size(); ++i)
    if (req.Data[i].DataType != spec->Items[i])
      return QStringLiteral("item %1 has type %2, expected %3")
          .arg(i)
          .arg(int(req.Data[i].DataType))
          .arg(int(spec->Items[i]));
  return {};
}

// Keeps exceptions out of the Qt event loop: whatever a handler throws becomes a refusal and the
// connection stays open.
TReply TConnection::Run(const TPacketClient &req, const TCommandSpec &spec) {
  TRequest r{req, FSession, FCtx};
  try {
    return spec.Handler(r);
  } catch (const std::exception &e) {
    return TReply::Refuse(QStringLiteral("malformed request: %1").arg(ExceptionMessage(e)));
  } catch (...) {
    return TReply::Refuse(QStringLiteral("malformed request"));
  }
}

void TConnection::HandleFrame(const QByteArray &frame) {
  QElapsedTimer timer;
  timer.start();
  TPacketClient req;
  bool unpacked = false;
  try {
    TMemoryStream in(frame);
    unpacked = req.UnPack(&in) == psOK;
  } catch (const std::exception &) {
    unpacked = false;
  }
  if (!unpacked) {
    Close(QStringLiteral("unparseable packet of %1 B").arg(frame.size()));
    return;
  }

  const quint8 type = req.Command.TypeCommand;
  const quint16 command = req.Command.Command;
  const TCommandSpec *spec = FTable.Find(type, command);
  const TCommandFaults *faults = FCtx.Options.FaultsFor(command);
  const QString name = CommandText(type, command, spec);

  // The fault switches act only on requests that pass the checks.
  TReply reply;
  bool emptyAnswer = false;
  QString problem = Check(req, spec);
  if (!problem.isEmpty()) {
    reply = TReply::Refuse(problem);
    // Also keeps the later switches, such as --bad-crc and --delay, off this refusal.
    faults = nullptr;
  } else if (faults && faults->Close) {
    Log(name, QStringLiteral("closed (fault switch --close)"), frame.size(), -1);
    Close();
    return;
  } else if (faults && faults->Refuse) {
    reply = TReply::Refuse(QStringLiteral("fault switch --refuse"));
  } else if (faults && faults->Empty) {
    emptyAnswer = true;
  } else {
    reply = Run(req, *spec);
  }

  TPacketClient answer;
  answer.Header.Version = 2;
  // Read after the handler has run, so the answer to a login already carries the new key and the
  // answer to a challenge carries 0.
  answer.Header.ID = FSession.Key;
  answer.Command.TypeCommand = type;
  answer.Command.Command = command;
  answer.Command.SubCommand = reply.Refused ? scRefused : scNone;
  if (reply.Refused && !reply.Reason.isEmpty()) {
    // The reason travels with the refusal, so the workstation's log can say why.
    TAnswer why;
    why.Text(reply.Reason);
    answer.Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(why.Take())));
  } else if (!reply.Refused && !emptyAnswer) {
    auto buff = std::make_shared<TMemoryStream>(std::move(reply.Buffer));
    answer.Data.push_back(TData::Buff(buff));
  }
  TMemoryStream out;
  if (answer.Pack(&out) != psOK) {
    Log(name, QStringLiteral("closed: cannot pack the answer"), frame.size(), -1);
    Close();
    return;
  }
  QByteArray packet = out.Data();

  QString result = reply.Refused ? QStringLiteral("refused: ") + reply.Reason
                   : emptyAnswer ? QStringLiteral("ok, no items (fault switch --empty)")
                                 : QStringLiteral("ok");
  if (faults && faults->BadCrc) {
    packet = CorruptChecksum(packet);
    result += QStringLiteral(", bad checksum (fault switch)");
  }
  if (faults && faults->Truncate)
    result += QStringLiteral(", truncated (fault switch)");
  if (faults && faults->DelayMs > 0)
    result += QStringLiteral(", delayed %1 ms (fault switch)").arg(faults->DelayMs);
  // Measured before any --delay wait, so it shows only the server's own work.
  result += QStringLiteral(", %1 ms").arg(timer.elapsed());
  Log(name, result, frame.size(), packet.size() + 8);

  if (faults && faults->DelayMs > 0) {
    FBusy = true;
    // A copy for the timer's lambda, which runs after this call has returned. With `this` as
    // context the timer does not fire once the connection is deleted.
    TCommandFaults held = *faults;
    QTimer::singleShot(faults->DelayMs, this, [this, packet, held] {
      FBusy = false;
      SendFrame(packet, &held);
      // Requests that arrived during the wait sit in FInput, and no further readyRead need come
      // for them.
      ProcessFrames();
    });
    return;
  }
  SendFrame(packet, faults);
}

void TConnection::SendFrame(const QByteArray &packet, const TCommandFaults *faults) {
  // The connection may have been closed while a delayed answer was waiting.
  if (FClosing)
    return;
  if (faults && faults->Truncate) {
    // The length promises the whole packet; only half of it follows.
    FSocket->write(FrameHeader(static_cast<quint64>(packet.size())));
    FSocket->write(packet.left(packet.size() / 2));
    Close();
    return;
  }
  FSocket->write(FrameHeader(static_cast<quint64>(packet.size())));
  FSocket->write(packet);
}
