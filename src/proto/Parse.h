#pragma once
// The abstract packet: owns the byte stream of one packet and offers the
// byte-order conversions that meter decoders need.
#include "core/Logs.h"
#include "core/Object.h"
#include "core/Stream.h"

#include <cstdint>
#include <memory>

enum TPacketStatus : quint8 { psOK = 0, psError = 1 };

class TPacket : public TObject {
public:
  TPacket() = default;
  ~TPacket() override = default;
  TPacket(const TPacket &) = delete;
  TPacket &operator=(const TPacket &) = delete;

  // The packet's stream, created empty on first access.
  TMemoryStream &Stream();
  bool HasStream() const { return FStream != nullptr; }
  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }

  virtual quint8 GetStartSymbol() const = 0;
  virtual quint8 GetStopSymbol() const = 0;
  quint8 StartSymbol() const { return GetStartSymbol(); }
  quint8 StopSymbol() const { return GetStopSymbol(); }

  // Byte-order conversions of values loaded little-endian from memory.
  static quint16 WordIndian(quint16 v);
  static qint16 SmallInt(qint16 v);
  static quint32 CardinalIndian(quint32 v);
  static qint32 IntegerIndian(quint32 v);
  static float SignleIndian(float v);
  static double DoubleIndian(double v);
  static quint32 CardinalIndianMercury(quint32 v);
  static quint32 CardinalTermotronikFormat(quint32 v);
  // The bit pattern 7FF00000 (the meters' missing value) gives 0.0.
  static float SingleTermotronikFormat(float v);
  static double DoubleTermotronikFormat(double v);

  // Checksum of stream bytes StartPos..DataLng-1, taken last byte first.
  virtual quint16 GetCRC16(const TMemoryStream &stream, qsizetype dataLng, qsizetype startPos) const = 0;
  virtual TPacketStatus Clear();
  // Writes the wire form into `stream` from position 0, leaves it at 0.
  virtual TPacketStatus Pack(TMemoryStream *stream) = 0;
  // Parses one received packet (escaped form).
  virtual TPacketStatus UnPack(TMemoryStream *stream) = 0;

  // " $0A $9B ..." of the packet's stream; empty without a stream.
  QString DataToHex() const;
  static QString BytesToHex(const QByteArray &bytes);

protected:
  std::unique_ptr<TMemoryStream> FStream;
  TLogs *FLogs = nullptr;
};
