/*
 * Moves whole packets over a replaceable byte transport, each as a frame of an 8-byte big-endian
 * length followed by the packed bytes. SetHost() supplies the address, and SetActive() reaches
 * Open(), which builds a transport from the proxy settings, hands it the cancel flag and connects.
 * SendPacket() and ReadPacket() then share that transport. An I/O failure goes through Drop(),
 * which keeps the text for LastError() and closes the connection, because the next frame boundary
 * is no longer known. A packet that merely fails to pack or unpack leaves the connection open.
 */
#include "proto/Proto.h"

#include "core/Guarded.h"

#include <QByteArray>

namespace {

// Fills the array from its last byte, so the most significant byte comes first: 258 becomes six
// zero bytes, then 01 02.
QByteArray FrameHeader(quint64 size) {
  QByteArray header(8, '\0');
  for (int i = 7; i >= 0; --i) {
    header[i] = char(size & 0xFF);
    size >>= 8;
  }
  return header;
}

// Inverse of FrameHeader(). The quint8 cast matters where char is signed: a byte of 0x80 or above
// would otherwise be sign-extended and set all the upper bits of the length.
quint64 FrameLength(const char *header) {
  quint64 size = 0;
  for (int i = 0; i < 8; ++i)
    size = (size << 8) | quint8(header[i]);
  return size;
}

} // namespace

TClient::TClient() : FTransport(std::make_unique<TSocketTransport>()) {}

TClient::~TClient() {
  guarded(this, FLogs, [&] {
    Close();
    return true;
  });
}

QString TClient::Host() const {
  // The address counts as unset only when both parts are blank. SetHost(":80") is accepted and
  // reads back as ":80", but Open() refuses the empty host.
  if (!FTransport || (FHostName.isEmpty() && FPort == 0))
    return {};
  return FHostName + QLatin1Char(':') + QString::number(FPort);
}

void TClient::SetHost(const QString &text) {
  guarded(this, FLogs, [&] {
    qsizetype colon = text.indexOf(QLatin1Char(':'));
    QString host = colon < 0 ? text : text.left(colon);
    QString portText = colon < 0 ? QString() : text.mid(colon + 1);
    // Five digits at most keep toUInt() from overflowing; "99999" passes here and fails the range
    // check below. An empty, signed or space-padded port becomes 0 and is refused.
    bool digits = !portText.isEmpty() && portText.size() <= 5;
    for (QChar ch : portText)
      digits = digits && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    uint port = digits ? portText.toUInt() : 0;
    if (port < 1 || port > 65535)
      throw EConvertError(QStringLiteral("\"%1\" не является допустимым номером порта").arg(portText));
    // Validation is over by now, so a bad address has neither closed the connection nor changed
    // the fields. The old connection is closed before the new address is stored.
    bool reopen = FTransport && FTransport->IsOpen();
    if (reopen)
      Close();
    FHostName = host;
    FPort = quint16(port);
    if (reopen)
      Open();
    return true;
  });
}

bool TClient::Active() const {
  // Not a pure query: IsOpen() closes the socket when it finds that the peer has gone.
  return guardedOr(false, this, FLogs, [&] { return FTransport && FTransport->IsOpen(); });
}

void TClient::SetActive(bool value) {
  guarded(this, FLogs, [&] {
    if (!value) {
      Close();
      return true;
    }
    try {
      Open();
      FLoggedConnectError.clear();
    } catch (const std::exception &e) {
      // A server that stays down is logged once, not at every attempt.
      const QString message = ExceptionMessage(e);
      // Only the latest message is remembered: failures A, A, B, A are rethrown for logging as A,
      // B, A.
      if (message == FLoggedConnectError)
        return false;
      FLoggedConnectError = message;
      throw;
    }
    return true;
  });
}

void TClient::Open() {
  if (FTransport && FTransport->IsOpen())
    return;
  FError.clear();
  try {
    if (FHostName.trimmed().isEmpty() || FPort == 0)
      throw ETransportError(QStringLiteral("Не указан адрес сервера"));
    // The transport is chosen at each connect: automatic mode reads the
    // environment's proxy at that moment.
    FTransport = CreateTransport(FProxy);
    // A new transport has no cancel flag, so it must get one before Connect() or Cancel() could
    // not interrupt the connecting itself.
    FTransport->SetCancelFlag(&FCancel);
    FTransport->Connect(FHostName, FPort, FConnectTimeoutMs);
  } catch (const std::exception &e) {
    Drop(e);
    throw;
  }
}

void TClient::Close() {
  if (FTransport)
    FTransport->Close();
}

void TClient::Drop(const std::exception &e) {
  if (auto *t = dynamic_cast<const ETransportError *>(&e))
    FError = t->Text();
  else
    FError = ExceptionMessage(e);
  Close();
}

void TClient::Log(const QString &text) const {
  if (FLogs)
    FLogs->Add(text);
}

void TClient::SetProxy(const TProxySettings &proxy) {
  guarded(this, FLogs, [&] {
    Close();
    FProxy = proxy;
    FTransport = CreateTransport(FProxy);
    FTransport->SetCancelFlag(&FCancel);
    return true;
  });
}

void TClient::SetTimeouts(int connectMs, int readMs) {
  // Zero and negative values become 1 ms; neither means an unlimited wait.
  FConnectTimeoutMs = qMax(1, connectMs);
  FReadTimeoutMs = qMax(1, readMs);
}

std::unique_ptr<TPacket> TClient::NewPacket() const { return FPacketClass ? FPacketClass() : nullptr; }

bool TClient::SendPacket(TPacket *packet) {
  if (!packet)
    return false;
  if (!Active()) {
    FError = TransportText::NotConnected();
    return false;
  }
  FError.clear();
  return guarded(this, FLogs, [&] {
    TMemoryStream &stream = packet->Stream();
    // Nothing has been written at this point, so the stream is still in step and needs no Drop().
    if (packet->Pack(&stream) == psError) {
      Log(QStringLiteral("TClient.SendPacket, ошибка упаковки данных") + QStringLiteral("\r\n") +
          QStringLiteral("HEX: ") + packet->DataToHex());
      return false;
    }
    // One write for the frame: the header and the packet leave together.
    QByteArray frame = FrameHeader(quint64(stream.Size()));
    // A 5-byte packet makes a 13-byte frame.
    frame += stream.Data();
    try {
      // The read timeout bounds the whole send as well.
      FTransport->SendAll(frame.constData(), frame.size(), FReadTimeoutMs);
    } catch (const std::exception &e) {
      Drop(e); // a partly written frame leaves the stream out of step
      throw;
    }
    return true;
  });
}

bool TClient::ReadPacket(TPacket *packet) {
  if (!packet)
    return false;
  FError.clear();
  QByteArray body;
  bool received = guarded(this, FLogs, [&] {
    try {
      // No hang-up check here: a server that closed is reported as such by the read.
      if (!FTransport)
        throw ETransportError(TransportText::NotConnected());
      char header[8];
      FTransport->RecvExact(header, sizeof(header), FReadTimeoutMs);
      quint64 size = FrameLength(header);
      if (size == 0 || size > kMaxFrameSize)
        throw ETransportError(TransportText::BadFrameLength(), QString::number(size));
      // Grown as the bytes arrive: a bare header does not make us allocate
      // what it announces.
      constexpr qsizetype kChunk = 4 * 1024 * 1024;
      while (quint64(body.size()) < size) {
        // A 10 MiB body is read in parts of 4, 4 and 2 MiB. Each part gets a full read timeout of
        // its own.
        qsizetype part = qsizetype(qMin<quint64>(size - quint64(body.size()), kChunk));
        qsizetype at = body.size();
        // The resize may move the buffer, so the position is kept as an offset and data() is taken
        // afterwards.
        body.resize(at + part);
        FTransport->RecvExact(body.data() + at, part, FReadTimeoutMs);
      }
    } catch (const std::exception &e) {
      Drop(e);
      throw;
    }
    return true;
  });
  if (!received)
    return false;
  // The frame has been consumed completely, so an unpacking failure clears the packet and reports
  // damage without closing the connection.
  return guarded(this, FLogs, [&] {
    TMemoryStream &stream = packet->Stream();
    stream.SetData(body);
    TPacketStatus status = psError;
    try {
      status = packet->UnPack(&stream);
    } catch (...) {
      FError = TransportText::DamagedAnswer();
      packet->Clear();
      throw;
    }
    if (status == psOK)
      return true;
    Log(QStringLiteral("TClient.ReadPacket, ошибка распаковки данных") + QStringLiteral("\r\n") +
        QStringLiteral("HEX: ") + TPacket::BytesToHex(body));
    FError = TransportText::DamagedAnswer();
    packet->Clear();
    return false;
  });
}
