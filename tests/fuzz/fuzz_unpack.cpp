// Any byte string given to UnPack: it must refuse or parse without a fault,
// and what it parses must pack and parse back to the same packet.
// An input starting with 0x0A is taken as it is; any other input is a body
// (after its first byte) that gets a valid frame and checksum here, so that
// mutations reach the item parser instead of dying at the checksum.
#include "proto/ParseClient.h"

#include <cstdint>
#include <cstring>

namespace {
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameItem(const TData &a, const TData &b) {
  if (a.DataType != b.DataType)
    return false;
  switch (a.DataType) {
  case dtInteger: return a.IsInteger == b.IsInteger;
  case dtString: return a.IsString == b.IsString;
  case dtFloat: return sameBits(a.IsFloat, b.IsFloat);
  case dtDateTime: return sameBits(a.IsDateTime, b.IsDateTime);
  case dtBuff: return a.IsBuff && b.IsBuff && a.IsBuff->Data() == b.IsBuff->Data();
  default: return true;
  }
}

bool samePacket(const TPacketClient &a, const TPacketClient &b) {
  if (a.Header.Version != b.Header.Version || a.Header.ID != b.Header.ID ||
      a.Command.TypeCommand != b.Command.TypeCommand || a.Command.Command != b.Command.Command ||
      a.Command.SubCommand != b.Command.SubCommand || a.Data.size() != b.Data.size())
    return false;
  for (size_t i = 0; i < a.Data.size(); ++i)
    if (!sameItem(a.Data[i], b.Data[i]))
      return false;
  return true;
}

QByteArray framed(const char *body, qsizetype size) {
  quint16 crc = TPacketClient::CRC16(body, size);
  QByteArray inner;
  inner.append(reinterpret_cast<const char *>(&crc), 2).append('\x02').append(4, '\0').append(body, size);
  QByteArray wire(1, '\x0A');
  for (char c : inner) {
    if (c == '\x0A' || c == '\x0B' || c == '\x0D')
      wire.append('\x0D').append(c == '\x0A' ? '\x0C' : c == '\x0B' ? '\x0E' : '\x0D');
    else
      wire.append(c);
  }
  return wire.append('\x0B');
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TPacketClient first;
  const auto *bytes = reinterpret_cast<const char *>(data);
  const auto n = static_cast<qsizetype>(size);
  TMemoryStream in(n > 0 && bytes[0] != '\x0A' ? framed(bytes + 1, n - 1)
                                                  : QByteArray(bytes, n));
  if (first.UnPack(&in) != psOK)
    return 0;
  for (size_t i = 0; i < first.Data.size(); ++i)
    if ((first.Buffer(i) != nullptr) != (first.Data[i].DataType == dtBuff))
      __builtin_trap();

  TMemoryStream wire;
  if (first.Pack(&wire) != psOK)
    __builtin_trap();
  TPacketClient second;
  if (second.UnPack(&wire) != psOK || !samePacket(first, second))
    __builtin_trap();
  // Our own encoding is canonical: packing again gives the same bytes.
  TMemoryStream again;
  if (second.Pack(&again) != psOK || again.Data() != wire.Data())
    __builtin_trap();
  return 0;
}
