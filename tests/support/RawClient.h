#pragma once
// A workstation reduced to frames, for the tests of the demo server itself:
// a raw client that packs requests and reads whole answer frames, packets
// assembled by hand, and readers of the answers' records and texts.
#include "core/FormatSettings.h"
#include "core/Stream.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "support/DemoServer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

inline QByteArray Md5Hex(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

enum class TRead { Frame, Closed, Timeout };

// A workstation reduced to frames: packs requests, reads whole answer frames.
class TRawClient {
public:
  explicit TRawClient(quint16 port) {
    FSocket.connectToHost(QHostAddress::LocalHost, port);
    FConnected = FSocket.waitForConnected(5000);
  }
  bool Connected() const { return FConnected; }

  void SendRaw(const QByteArray &bytes) {
    FSocket.write(bytes);
    FSocket.waitForBytesWritten(5000);
  }
  void Send(TPacketClient &p) {
    TMemoryStream s;
    ASSERT_EQ(p.Pack(&s), psOK);
    SendRaw(TFramedServer::Frame(s.Data()));
  }

  // One frame's packet bytes; `announced` receives its length header.
  TRead ReadFrame(QByteArray &packet, int timeoutMs = 15000, quint64 *announced = nullptr) {
    QElapsedTimer t;
    t.start();
    for (;;) {
      if (FIn.size() >= 8) {
        quint64 n = 0;
        for (int i = 0; i < 8; ++i)
          n = (n << 8) | static_cast<quint8>(FIn[i]);
        if (announced)
          *announced = n;
        if (static_cast<quint64>(FIn.size()) >= 8 + n) {
          packet = FIn.mid(8, static_cast<qsizetype>(n));
          FIn.remove(0, static_cast<qsizetype>(8 + n));
          return TRead::Frame;
        }
      }
      int left = timeoutMs - static_cast<int>(t.elapsed());
      if (left <= 0)
        return TRead::Timeout;
      if (!FSocket.waitForReadyRead(left) && FSocket.bytesAvailable() == 0) {
        if (FSocket.state() != QAbstractSocket::ConnectedState)
          return TRead::Closed;
        if (t.elapsed() >= timeoutMs)
          return TRead::Timeout;
      }
      FIn.append(FSocket.readAll());
    }
  }
  QByteArray Pending() const { return FIn; }
  qint64 Available() { return FIn.size() + FSocket.bytesAvailable(); }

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
    Prepare(req, type, command, key.value_or(Key), std::move(items));
    Send(req);
    QByteArray bytes;
    if (ReadFrame(bytes) != TRead::Frame)
      return false;
    TMemoryStream s(bytes);
    return answer.UnPack(&s) == psOK;
  }

  // The two login steps with the password's digest as the workstation keeps it.
  bool Login(const QString &login, const QString &password) {
    TPacketClient challenge;
    if (!Call(ctRead, cmdChallenge, challenge, {}, 0) || challenge.Command.SubCommand != 0 || !challenge.Buffer(0))
      return false;
    QString text = challenge.Buffer(0)->ReadWideText();
    QByteArray response = Md5Hex(Md5Hex(password.toUtf8()) + text.toLatin1());
    TPacketClient answer;
    if (!Call(ctRead, cmdLogin, answer, {TData::String(QString::fromLatin1(response)), TData::String(login)}, 0))
      return false;
    if (answer.Command.SubCommand != 0 || !answer.Buffer(0))
      return false;
    Key = answer.Buffer(0)->ReadInteger();
    return Key != 0 && answer.Header.ID == Key;
  }

  // Item 0 of a successful answer to (type, command).
  std::shared_ptr<TMemoryStream> Fetch(quint8 type, quint16 command, TPacketData items = {}) {
    TPacketClient answer;
    if (!Call(type, command, answer, std::move(items)))
      return nullptr;
    if (answer.Command.SubCommand != 0 || answer.Data.size() != 1 || !answer.Buffer(0))
      return nullptr;
    return answer.Data[0].IsBuff;
  }

  qint32 Key = 0;

private:
  QTcpSocket FSocket;
  QByteArray FIn;
  bool FConnected = false;
};

// N records of `fields` text fields; the buffer must end exactly after them.
inline std::vector<QStringList> Records(TMemoryStream &b, int fields) {
  b.Seek(0);
  std::vector<QStringList> out;
  qint32 n = b.ReadInteger();
  for (qint32 i = 0; i < n; ++i) {
    QStringList r;
    for (int f = 0; f < fields; ++f)
      r << b.ReadText();
    out.push_back(r);
  }
  EXPECT_EQ(b.Remaining(), 0) << "bytes left after " << n << " records of " << fields << " fields";
  return out;
}

// A packet assembled by hand around `body` (type, command, subcommand,
// item count, items): right checksum and escaping whatever the body says.
inline QByteArray RawPacket(const QByteArray &body) {
  quint16 crc = TPacketClient::CRC16(body.constData(), body.size());
  QByteArray inner;
  inner.append(static_cast<char>(crc & 0xFF)).append(static_cast<char>(crc >> 8));
  inner.append('\x02').append(QByteArray(4, '\0')).append(body);
  QByteArray out(1, '\x0A');
  for (char c : inner)
    out.append(c == 0x0A ? QByteArray("\x0D\x0C") : c == 0x0B ? QByteArray("\x0D\x0E")
               : c == 0x0D ? QByteArray("\x0D\x0D") : QByteArray(1, c));
  return out.append('\x0B');
}

inline bool IsBool(const QString &s) { return s == QLatin1String("True") || s == QLatin1String("False"); }
inline bool IsDateTime(const QString &s) {
  double d;
  return s.size() == 19 && TryStrToDateTime(s, d);
}
inline bool IsDate(const QString &s) {
  double d;
  return s.size() == 10 && TryStrToDate(s, d);
}

#define START_SERVER(var, ...)                                                                     \
  TDemoServer var(QStringList{__VA_ARGS__});                                                      \
  ASSERT_TRUE(var.Ok()) << var.Error().toStdString()

#define LOGGED_IN(var, server)                                                                     \
  TRawClient var((server).Port());                                                                 \
  ASSERT_TRUE(var.Connected());                                                                    \
  ASSERT_TRUE(var.Login(QStringLiteral("demo"), QStringLiteral("demo"))) << (server).Log().toStdString()
