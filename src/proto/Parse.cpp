/*
 * Reorders the bytes of 16-, 32- and 64-bit values for packet decoders, and holds the packet's
 * lazily created stream with its hex dump. The conversions are stateless; floating-point ones work
 * on the bit pattern as an integer and reinterpret it afterwards.
 */
#include "proto/Parse.h"

#include <cstring>

namespace {
// Copying the bytes avoids the undefined behaviour of reading a value through a pointer to another
// type.
template <class To, class From> To bitsOf(From v) {
  static_assert(sizeof(To) == sizeof(From));
  To out;
  std::memcpy(&out, &v, sizeof out);
  return out;
}

// Byte order of a 32-bit value: b1 b0 b3 b2 (bytes exchanged within each half).
quint32 swapWithinHalves(quint32 v) { return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu); }
} // namespace

TMemoryStream &TPacket::Stream() {
  if (!FStream)
    FStream = std::make_unique<TMemoryStream>();
  return *FStream;
}

quint16 TPacket::WordIndian(quint16 v) { return static_cast<quint16>((v >> 8) | (v << 8)); }

qint16 TPacket::SmallInt(qint16 v) { return static_cast<qint16>(WordIndian(static_cast<quint16>(v))); }

quint32 TPacket::CardinalIndian(quint32 v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

qint32 TPacket::IntegerIndian(quint32 v) { return static_cast<qint32>(CardinalIndian(v)); }

float TPacket::SignleIndian(float v) { return bitsOf<float>(CardinalIndian(bitsOf<quint32>(v))); }

double TPacket::DoubleIndian(double v) {
  auto bits = bitsOf<quint64>(v);
  // Reversing each half and exchanging the halves reverses all eight bytes.
  quint64 out = (static_cast<quint64>(CardinalIndian(static_cast<quint32>(bits))) << 32) |
                CardinalIndian(static_cast<quint32>(bits >> 32));
  return bitsOf<double>(out);
}

// Exchanges the 16-bit halves only: 0x11223344 becomes 0x33441122.
quint32 TPacket::CardinalIndianMercury(quint32 v) { return (v >> 16) | (v << 16); }

quint32 TPacket::CardinalTermotronikFormat(quint32 v) { return swapWithinHalves(v); }

float TPacket::SingleTermotronikFormat(float v) {
  quint32 bits = swapWithinHalves(bitsOf<quint32>(v));
  // Tested after the swap, so the value as loaded is 0xF07F0000. Read as a float the pattern is a
  // NaN, which would spread through later arithmetic.
  if (bits == 0x7FF00000u)
    return 0.0f;
  return bitsOf<float>(bits);
}

double TPacket::DoubleTermotronikFormat(double v) {
  auto bits = bitsOf<quint64>(v);
  // The same exchange within each 16-bit unit, but with no pattern replaced by zero.
  quint64 out = ((bits & 0x00FF00FF00FF00FFull) << 8) | ((bits >> 8) & 0x00FF00FF00FF00FFull);
  return bitsOf<double>(out);
}

TPacketStatus TPacket::Clear() {
  // Destroys the stream, so references obtained from Stream() become invalid.
  FStream.reset();
  return psOK;
}

QString TPacket::DataToHex() const {
  if (!FStream)
    return {};
  return BytesToHex(FStream->Data());
}

QString TPacket::BytesToHex(const QByteArray &bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  QString out(bytes.size() * 4, Qt::Uninitialized);
  QChar *dst = out.data();
  for (char c : bytes) {
    // A plain char may be negative, and its shifted value would then index outside kDigits.
    auto b = static_cast<unsigned char>(c);
    *dst++ = QLatin1Char(' ');
    *dst++ = QLatin1Char('$');
    *dst++ = QLatin1Char(kDigits[b >> 4]);
    *dst++ = QLatin1Char(kDigits[b & 0x0F]);
  }
  return out;
}
