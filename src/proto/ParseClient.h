#pragma once
// The workstation's packet: header, three-part command code and typed items,
// packed into a framed, escaped and checksummed byte string.
#include "proto/Parse.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

enum TDataType : quint8 { dtNone = 0, dtInteger = 1, dtString = 2, dtFloat = 3, dtDateTime = 4, dtBuff = 5 };

struct THeader {
  quint8 Version = 0;
  qint32 ID = 0;
};

struct TCommand {
  quint8 TypeCommand = 0;
  quint16 Command = 0;
  quint16 SubCommand = 0;
};

// One data item. IsString holds the single-byte (Windows-1251) text, at most
// 255 bytes; IsBuff is owned by the item.
struct TData {
  TDataType DataType = dtNone;
  qint32 IsInteger = 0;
  QByteArray IsString;
  double IsFloat = 0;
  double IsDateTime = 0;
  std::shared_ptr<TMemoryStream> IsBuff;

  static TData Integer(qint32 v);
  // Converted to Windows-1251 and cut to 255 bytes.
  static TData String(const QString &text);
  static TData Float(double v);
  static TData DateTime(double v);
  static TData Buff(std::shared_ptr<TMemoryStream> buff);
  QString StringText() const;
};

using TPacketData = std::vector<TData>;

class TPacketClient : public TPacket {
  ORVENT_OBJECT(TPacketClient, "uCore.Parse.Client")
public:
  static constexpr quint8 kStart = 0x0A;
  static constexpr quint8 kStop = 0x0B;
  static constexpr quint8 kEscape = 0x0D;
  TPacketClient();
  ~TPacketClient() override;

  THeader Header;
  TCommand Command;
  TPacketData Data;

  quint8 GetStartSymbol() const override { return kStart; }
  quint8 GetStopSymbol() const override { return kStop; }
  quint16 GetCRC16(const TMemoryStream &stream, qsizetype dataLng, qsizetype startPos) const override;
  // Checksum of `size` bytes, taken last byte first.
  static quint16 CRC16(const char *data, qsizetype size);
  // Zeroes Header and Command, empties Data, SubCommand := 1, frees the stream.
  TPacketStatus Clear() override;
  TPacketStatus Pack(TMemoryStream *stream) override;
  // psError on a bad frame or CRC (fields left as they were), and on a
  // malformed body: a count or length beyond the bytes that remain, or a
  // dtString item announcing more than 255 bytes.
  TPacketStatus UnPack(TMemoryStream *stream) override;

  // The codec uses 64-byte registers where the processor has them; tests
  // turn that off to check the narrower paths. True when they are in use.
  static bool AllowWideCodec(bool allow);

  // Item `index` as a buffer rewound to 0, or nullptr when absent or not a buffer.
  TMemoryStream *Buffer(size_t index = 0) const;
};
