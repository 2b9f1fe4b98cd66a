// The packet: wire layout, escaping, checksum, malformed answers and the
// byte-order conversions.
#include "proto/Commands.h"
#include "proto/ParseClient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

// Takes pairs of hex digits, so the packets below can be written byte for byte in wire order.
QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// Straight from the definition: bit by bit, last byte first.
quint16 referenceCrc(const QByteArray &bytes) {
  // The register starts at zero, so an empty or all-zero run gives 0. Each byte enters at the low
  // end and is shifted out to the right: a register of 0001 becomes 5103 after one step, one of
  // 0002 becomes 0001.
  quint16 crc = 0;
  for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0x5103) : static_cast<quint16>(crc >> 1);
  }
  return crc;
}

// An independent encoder: frames an unescaped body the slow, obvious way.
QByteArray referenceWire(const QByteArray &body, quint8 version = 2, qint32 id = 0) {
  // The checksum covers the unescaped body alone, not the version or the ID, and goes out low byte
  // first. The ID is copied as it lies in memory, so the expected wires hold on a little-endian
  // machine.
  QByteArray inner;
  quint16 crc = referenceCrc(body);
  inner.append(static_cast<char>(crc & 0xFF)).append(static_cast<char>(crc >> 8));
  inner.append(static_cast<char>(version));
  inner.append(reinterpret_cast<const char *>(&id), 4);
  inner.append(body);
  // The start and stop bytes are added outside the escaping loop. That is why a bare 0A or 0B can
  // stand only at the two ends of the result.
  QByteArray wire(1, '\x0A');
  for (char c : inner) {
    switch (static_cast<unsigned char>(c)) {
    case 0x0A: wire.append("\x0D\x0C", 2); break;
    case 0x0B: wire.append("\x0D\x0E", 2); break;
    case 0x0D: wire.append("\x0D\x0D", 2); break;
    default: wire.append(c);
    }
  }
  return wire.append('\x0B');
}

// Packs into a new stream and checks that Pack leaves it rewound, ready to be read from the start.
// The checks are EXPECT because an ASSERT cannot be used in a function that returns a value.
QByteArray pack(TPacketClient &p) {
  TMemoryStream out;
  EXPECT_EQ(p.Pack(&out), psOK);
  EXPECT_EQ(out.Position(), 0);
  return out.Data();
}

// Returns the status unchecked, since some callers expect a refusal. The packet is the caller's,
// so its fields can be inspected afterwards.
TPacketStatus unpack(TPacketClient &p, const QByteArray &wire) {
  TMemoryStream in(wire);
  return p.UnPack(&in);
}

// The same size and seed give the same bytes on each run, so a failing case can be repeated. Only
// the low eight bits of each draw are kept.
QByteArray randomBytes(qsizetype n, unsigned seed) {
  std::mt19937 rng(seed);
  QByteArray b(n, Qt::Uninitialized);
  for (char &c : b)
    c = static_cast<char>(rng());
  return b;
}

std::shared_ptr<TMemoryStream> buffer(const QByteArray &bytes) { return std::make_shared<TMemoryStream>(bytes); }

} // namespace

TEST(PacketCrc, MatchesDefinition) {
  EXPECT_EQ(TPacketClient::CRC16("abc", 3), 0x141D);
  EXPECT_EQ(TPacketClient::CRC16(hex("01010000000000").constData(), 7), 0x7A9B);
  EXPECT_EQ(TPacketClient::CRC16("", 0), 0);
  // Every length and alignment around the eight-byte steps.
  QByteArray data = randomBytes(300, 1);
  // The four offsets shift the start address against the eight-byte steps, and sizes 0 to 40 give
  // zero to five whole steps with each possible remainder.
  for (qsizetype from : {0, 1, 3, 7})
    for (qsizetype n = 0; n <= 40; ++n)
      ASSERT_EQ(TPacketClient::CRC16(data.constData() + from, n), referenceCrc(data.mid(from, n)))
          << "from " << from << " size " << n;
  EXPECT_EQ(TPacketClient::CRC16(data.constData(), data.size()), referenceCrc(data));
}

// Long runs take the folding path: every length around its 16- and 64-byte
// steps and its threshold, at odd alignments, and long ones.
TEST(PacketCrc, LongRunsMatchDefinition) {
  const QByteArray data = randomBytes(5000, 2);
  for (qsizetype from : {0, 1, 5, 13})
    for (qsizetype n = 200; n <= 400; ++n)
      ASSERT_EQ(TPacketClient::CRC16(data.constData() + from, n), referenceCrc(data.mid(from, n)))
          << "from " << from << " size " << n;
  for (qsizetype n : {511, 512, 513, 1023, 1024, 4096, 4999})
    ASSERT_EQ(TPacketClient::CRC16(data.constData(), n), referenceCrc(data.left(n))) << "size " << n;
  // All-ones and all-zero runs: the checksum must not lean on random data.
  for (char fill : {'\0', '\xFF', '\x0D'}) {
    // For the zero fill the expected checksum is 0, as no bit ever enters the register.
    const QByteArray same(3000, fill);
    EXPECT_EQ(TPacketClient::CRC16(same.constData(), same.size()), referenceCrc(same)) << int(fill);
  }
}

// The processor's widest paths and the narrower ones give the same bytes:
// the other tests check whichever this machine takes, this one the rest.
TEST(PacketCodec, NarrowPathsAgreeWithWidePaths) {
  std::mt19937 rng(21);
  // The three bytes that need escaping, the two that follow 0D in an escape, and one ordinary
  // byte. Drawing from these puts escapes side by side and makes data that looks like half an
  // escape.
  const char dense[] = {'\x0A', '\x0B', '\x0C', '\x0D', '\x0E', 'a'};
  struct TResult {
    quint16 crc;
    QByteArray wire;
    TPacketStatus status;
    QByteArray back;
  };
  // Collects all that one codec setting yields: checksum and wire come from packing the bytes,
  // status and returned buffer from unpacking the stray wire. The psError in the initializer is
  // only a placeholder until the unpacking has run.
  const auto run = [](const QByteArray &bytes, const QByteArray &stray) {
    TPacketClient p;
    p.Header.Version = 2;
    p.Data.push_back(TData::Buff(buffer(bytes)));
    TResult r{TPacketClient::CRC16(bytes.constData(), bytes.size()), pack(p), psError, {}};
    TPacketClient q;
    r.status = unpack(q, stray);
    if (r.status == psOK && q.Buffer(0))
      r.back = q.Buffer(0)->Data();
    return r;
  };
  for (qsizetype n : {63, 64, 65, 255, 256, 257, 1000, 4097}) {
    // Mix 0 leaves the random bytes alone, mix 1 replaces about half of them with dense ones, mix
    // 2 about one in eight.
    for (int mix = 0; mix < 3; ++mix) {
      QByteArray bytes = randomBytes(n, static_cast<unsigned>(n * 3 + mix));
      if (mix > 0)
        for (char &c : bytes)
          if (rng() % (mix == 1 ? 2 : 8) == 0)
            c = dense[rng() % sizeof dense];
      // A wire with lone escape bytes too: every 0D 0D may lose its first byte.
      TPacketClient p;
      p.Header.Version = 2;
      p.Data.push_back(TData::Buff(buffer(bytes)));
      QByteArray stray = pack(p);
      // Going backwards means a removal shifts only bytes already visited. Starting at size - 3
      // keeps i + 1 before the stop byte, and i > 0 spares the start byte. A removal may also
      // change the meaning: 0D 0D 0D 0C is 0D then 0A, but 0D 0D 0C is 0D then 0C. So this wire
      // may be refused, and the test asks only that both settings agree on it.
      for (qsizetype i = stray.size() - 3; i > 0; --i)
        if (stray[i] == '\x0D' && stray[i + 1] == '\x0D' && rng() % 3 == 0)
          stray.remove(i, 1);
      // The switch is static and so outlives the packets. It is set back to true before the first
      // check, which keeps the narrow setting from leaking into later rounds and tests.
      TPacketClient::AllowWideCodec(true);
      const TResult wide = run(bytes, stray);
      TPacketClient::AllowWideCodec(false);
      const TResult narrow = run(bytes, stray);
      TPacketClient::AllowWideCodec(true);
      EXPECT_EQ(wide.crc, narrow.crc) << n << "/" << mix;
      EXPECT_EQ(wide.wire, narrow.wire) << n << "/" << mix;
      EXPECT_EQ(wide.status, narrow.status) << n << "/" << mix;
      EXPECT_EQ(wide.back, narrow.back) << n << "/" << mix;
    }
  }
}

TEST(PacketCrc, GetCRC16CoversStartPosToDataLngAndKeepsPosition) {
  TPacketClient p;
  TMemoryStream s(QByteArray("xxabcyy"));
  s.Seek(5);
  // The second argument is an end offset, not a length: from 2 up to 5 in "xxabcyy" is "abc",
  // whose checksum is 141D. Taken as a length, it would run on into "yy".
  EXPECT_EQ(p.GetCRC16(s, 5, 2), 0x141D);
  EXPECT_EQ(s.Position(), 5);
  EXPECT_EQ(p.GetCRC16(s, 100, 7), 0); // nothing in range
}

TEST(PacketPack, WorkedExamples) {
  TPacketClient login;
  login.Header.Version = 2;
  login.Command.TypeCommand = ctRead;
  login.Command.Command = cmdChallenge;
  // Read in order: start 0A, checksum 7A9B as 9B 7A, version 02, four ID bytes, type 01, command
  // 01 00, subcommand 00 00, item count 00 00, stop 0B.
  EXPECT_EQ(pack(login), hex("0A9B7A0200000000010100000000000B"));

  TPacketClient devices;
  devices.Header.Version = 2;
  devices.Command.TypeCommand = ctRead;
  devices.Command.Command = cmdDeviceSystems;
  devices.Data.push_back(TData::Integer(13));
  // The item count is 01 00, then comes the item: type 01 and the integer 13 as 0D 00 00 00. Its
  // first byte is the escape byte itself, so it appears doubled and the wire grows by one byte.
  EXPECT_EQ(pack(devices), hex("0A6B650200000000" "01B2040000010001" "0D0D000000" "0B"));
}

TEST(PacketPack, MatchesReferenceEncoderForBuffersOfAnySize) {
  // 70001 does not fit in 16 bits, so it needs the full four-byte length field. Size 0 checks that
  // an empty buffer still sends its type and length.
  for (qsizetype n : {0, 1, 7, 8, 9, 64, 1000, 70001}) {
    QByteArray bytes = randomBytes(n, static_cast<unsigned>(n));
    TPacketClient p;
    p.Header.Version = 2;
    p.Header.ID = 0x0D0A0B0D; // header bytes are escaped too
    p.Command.TypeCommand = ctWrite;
    p.Command.Command = cmdSetDeviceVerification;
    p.Data.push_back(TData::Buff(buffer(bytes)));
    p.Data.push_back(TData::Integer(-1));
    qint32 len = static_cast<qint32>(n);
    // Type 02, command BF 04, subcommand 00 00 and a count of two, then the buffer as type 05,
    // length and bytes, then the integer -1 as type 01 and four FF. The integer after the buffer
    // shows whether the buffer ended where its length says.
    QByteArray body = hex("02BF0400000200") + '\x05' + QByteArray(reinterpret_cast<const char *>(&len), 4) + bytes +
                      hex("01FFFFFFFF");
    QByteArray wire = pack(p);
    ASSERT_EQ(wire, referenceWire(body, 2, 0x0D0A0B0D)) << "buffer of " << n;
    // Whatever the buffer holds, the start and stop bytes must stay unique in the wire, or a
    // reader could not find the packet's ends by them.
    EXPECT_EQ(wire.count('\x0A'), 1);
    EXPECT_EQ(wire.count('\x0B'), 1);

    TPacketClient back;
    ASSERT_EQ(unpack(back, wire), psOK);
    ASSERT_NE(back.Buffer(0), nullptr);
    EXPECT_EQ(back.Buffer(0)->Data(), bytes);
  }
}

// A buffer that ends the packet keeps the unpacked bytes without a copy; it
// must read, grow and be written like any other buffer.
TEST(PacketUnPack, LastBufferOfAnySizeRoundTrips) {
  // The buffer is the last item here, unlike in the test above where an integer follows it.
  for (qsizetype n : {0, 1, 300, 70001}) {
    QByteArray bytes = randomBytes(n, static_cast<unsigned>(n) + 7);
    TPacketClient p;
    p.Header.Version = 2;
    p.Command.TypeCommand = ctRead;
    p.Command.Command = cmdDevices;
    p.Data.push_back(TData::Integer(5));
    p.Data.push_back(TData::Buff(buffer(bytes)));
    TPacketClient back;
    ASSERT_EQ(unpack(back, pack(p)), psOK) << n;
    ASSERT_EQ(back.Data.size(), 2u);
    EXPECT_EQ(back.Data[0].IsInteger, 5);
    TMemoryStream *b = back.Buffer(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Data(), bytes);
    // The write has to happen at the end: it must add four bytes and leave the first n as they
    // were.
    b->Seek(b->Size());
    b->WriteInteger(42);
    EXPECT_EQ(b->Size(), n + 4);
    EXPECT_EQ(b->Data().left(n), bytes);
    // Packed again, the buffer gives the same wire as a fresh one.
    TPacketClient again;
    again.Header.Version = 2;
    again.Command = back.Command;
    again.Data.push_back(TData::Integer(5));
    // The last four bytes are taken from the grown buffer, so the comparison does not depend on
    // how WriteInteger lays out its number.
    again.Data.push_back(TData::Buff(buffer(bytes + b->Data().right(4))));
    EXPECT_EQ(pack(back), pack(again)) << n;
  }
}

TEST(PacketPack, SpecialBytesOfBufferAndCrcAreEscaped) {
  TPacketClient p;
  p.Data.push_back(TData::Buff(buffer(hex("0A0B0D"))));
  // Length 03 00 00 00, then 0A as 0D 0C, 0B as 0D 0E and 0D as 0D 0D, then the bare stop byte.
  EXPECT_TRUE(pack(p).contains(hex("030000000D0C0D0E0D0D0B")));

  // Find packets whose CRC's low byte is each special byte in turn.
  const std::pair<char, QByteArray> cases[] = {{'\x0A', hex("0D0C")}, {'\x0B', hex("0D0E")}, {'\x0D', hex("0D0D")}};
  for (const auto &[special, escaped] : cases) {
    TPacketClient q;
    q.Data.push_back(TData::Integer(0));
    // Counts up until the reference checksum of the body ends in the wanted byte. The item is set
    // before the test, so at the break q already holds the matching value.
    for (qint32 v = 0;; ++v) {
      q.Data[0].IsInteger = v;
      QByteArray body = hex("00000000000100") + '\x01' + QByteArray(reinterpret_cast<const char *>(&v), 4);
      if ((referenceCrc(body) & 0xFF) == static_cast<unsigned char>(special))
        break;
    }
    QByteArray wire = pack(q);
    // The low checksum byte comes right after the start byte, so its escape takes places 1 and 2
    // of the wire.
    EXPECT_EQ(wire.mid(1, 2), escaped);
    TPacketClient back;
    ASSERT_EQ(unpack(back, wire), psOK);
    EXPECT_EQ(back.Data.at(0).IsInteger, q.Data[0].IsInteger);
  }
}

TEST(PacketPack, EveryItemTypeRoundTrips) {
  TPacketClient p;
  p.Header = {7, -123456};
  p.Command = {ctWrite, cmdTemperatureSchedule, 0xFFFF};
  p.Data.push_back(TData::Integer(std::numeric_limits<qint32>::min()));
  p.Data.push_back(TData::String(QString()));
  p.Data.push_back(TData::String(QStringLiteral("Котельная №3, ул. Ленина")));
  p.Data.push_back(TData::Float(-0.1));
  p.Data.push_back(TData::DateTime(45000.5));
  p.Data.push_back(TData::Buff(buffer(hex("000A0B0D0DFF"))));
  p.Data.push_back(TData::Buff(nullptr)); // sent as an empty buffer
  p.Data.push_back(TData{});
  TData odd;
  // Only the type byte travels for such an item, and the reader must likewise take no payload for
  // it, or the packet would not unpack.
  odd.DataType = static_cast<TDataType>(9); // unknown types carry nothing
  p.Data.push_back(odd);

  TPacketClient back;
  ASSERT_EQ(unpack(back, pack(p)), psOK);
  EXPECT_EQ(back.Header.Version, 7);
  EXPECT_EQ(back.Header.ID, -123456);
  EXPECT_EQ(back.Command.TypeCommand, ctWrite);
  EXPECT_EQ(back.Command.Command, cmdTemperatureSchedule);
  EXPECT_EQ(back.Command.SubCommand, 0xFFFF);
  ASSERT_EQ(back.Data.size(), p.Data.size());
  // The type must survive even where there is no value to compare, as with the default item and
  // the unknown type.
  for (size_t i = 0; i < p.Data.size(); ++i)
    EXPECT_EQ(back.Data[i].DataType, p.Data[i].DataType) << i;
  EXPECT_EQ(back.Data[0].IsInteger, std::numeric_limits<qint32>::min());
  EXPECT_TRUE(back.Data[1].IsString.isEmpty());
  EXPECT_EQ(back.Data[2].StringText(), QStringLiteral("Котельная №3, ул. Ленина"));
  // Exact equality is meant: the value has to travel as a full double, since -0.1 passed through a
  // float would come back different.
  EXPECT_EQ(back.Data[3].IsFloat, -0.1);
  EXPECT_EQ(back.Data[4].IsDateTime, 45000.5);
  EXPECT_EQ(back.Buffer(5)->Data(), hex("000A0B0D0DFF"));
  // A null buffer does not come back as null: the reader gets a real stream of size 0.
  ASSERT_NE(back.Buffer(6), nullptr);
  EXPECT_EQ(back.Buffer(6)->Size(), 0);
}

TEST(PacketPack, StringsAreWindows1251AndAtMost255Bytes) {
  // One byte for each letter, so six letters give six bytes. The 255 limit in the next check thus
  // counts letters and bytes alike: 300 letters are cut to 255.
  EXPECT_EQ(TData::String(QStringLiteral("Привет")).IsString, hex("CFF0E8E2E5F2"));
  EXPECT_EQ(TData::String(QString(300, QChar(u'ж'))).IsString, QByteArray(255, '\xE6'));

  // A string set directly beyond the item's capacity is cut on the wire.
  TPacketClient p;
  TData d;
  d.DataType = dtString;
  // Setting the field directly goes round the cut made by TData::String, so Pack has to make its
  // own. The length sent must be the cut one, or the unpacking would fail.
  d.IsString = QByteArray(300, 'x');
  p.Data.push_back(d);
  TPacketClient back;
  ASSERT_EQ(unpack(back, pack(p)), psOK);
  EXPECT_EQ(back.Data.at(0).IsString, QByteArray(255, 'x'));
}

TEST(PacketPack, ReplacesStreamContentAndNeedsAStream) {
  TPacketClient p;
  EXPECT_EQ(p.Pack(nullptr), psError);
  TMemoryStream out(QByteArray(100, 'z'));
  out.Seek(50);
  ASSERT_EQ(p.Pack(&out), psOK);
  EXPECT_EQ(out.Position(), 0);
  // Nothing of the 100 old bytes may remain. An empty packet is 16 bytes: start, two of checksum,
  // one of version, four of ID, seven of body, stop. The body is all zero, so its checksum is 0
  // and nothing needs escaping.
  EXPECT_EQ(out.Size(), 16);

  // The count has two bytes and ends at 65535. One item more would wrap to 0, so Pack must refuse
  // it.
  p.Data.resize(65536);
  EXPECT_EQ(p.Pack(&out), psError); // the count field cannot hold it
}

TEST(PacketUnPack, ZeroItemAnswerReplacesData) {
  TPacketClient p;
  p.Data.push_back(TData::Integer(5));
  // The checksum is the same 9B 7A as in the login example although the ID is now 5, because the
  // ID lies outside the checksum. The integer already in the packet must be gone afterwards.
  ASSERT_EQ(unpack(p, hex("0A9B7A0205000000010100000000000B")), psOK);
  EXPECT_TRUE(p.Data.empty());
  EXPECT_EQ(p.Header.Version, 2);
  EXPECT_EQ(p.Header.ID, 5);
  EXPECT_EQ(p.Command.TypeCommand, ctRead);
  EXPECT_EQ(p.Command.Command, cmdChallenge);
  EXPECT_EQ(p.Command.SubCommand, 0);
}

// Long answers dense with special bytes, where some escaped 0D before an
// ordinary byte come as a stray 0D: every block form of the scan, escape
// bytes side by side and across block ends among them.
TEST(PacketUnPack, LongAnswersWithStrayEscapesKeepTheirBytes) {
  std::mt19937 rng(9);
  const char alphabet[] = {'\x0A', '\x0B', '\x0C', '\x0D', '\x0E', 'a', 'b'};
  for (int round = 0; round < 20; ++round) {
    QByteArray body(1000 + round * 97, Qt::Uninitialized);
    for (char &c : body)
      c = alphabet[rng() % sizeof alphabet];
    qint32 n = static_cast<qint32>(body.size());
    const QByteArray wire = referenceWire(hex("02BF040000010005") + QByteArray(reinterpret_cast<const char *>(&n), 4) + body);
    // Tokens of the wire: a byte, or 0D with the byte it escapes.
    QByteArray stray(1, wire[0]);
    // Walks the wire from after the start byte up to the stop byte, one token at a time, and so
    // never splits an escape pair.
    for (qsizetype i = 1; i + 1 < wire.size();) {
      const bool pair = wire[i] == '\x0D';
      const bool escapedEscape = pair && wire[i + 1] == '\x0D';
      // The byte after the pair decides whether the lone form is possible. In 0D 0D 61 the first
      // 0D can go, as 0D 61 still reads as those two bytes. Before 0C, 0E or 0D the remaining 0D
      // would form a new escape: 0D 0C would read as 0A. A pair just before the stop byte is kept
      // whole.
      const char next = i + 2 < wire.size() - 1 ? wire[i + 2] : '\x0B';
      if (escapedEscape && next != '\x0C' && next != '\x0E' && next != '\x0D' && next != '\x0B' && rng() % 2)
        stray.append('\x0D'); // the lone form of this escaped 0D
      else
        stray.append(wire.mid(i, pair ? 2 : 1));
      // The step follows the original wire, so it is two for a pair even when only one byte was
      // written.
      i += pair ? 2 : 1;
    }
    stray.append(wire.back());
    TPacketClient p;
    // The checksum still fits, since it is taken over the unescaped body and both forms unpack to
    // the same bytes.
    ASSERT_EQ(unpack(p, stray), psOK) << round;
    ASSERT_NE(p.Buffer(0), nullptr);
    EXPECT_EQ(p.Buffer(0)->Data(), body) << round;
  }
}

TEST(PacketUnPack, StrayEscapeBytesPassThrough) {
  // Our encoder never sends these, but an answer that does keeps the bytes:
  // 0D before an ordinary byte stays with it, and a last 0D stays alone.
  // Every length moves them across the 16- and 64-byte steps of the scan.
  auto withBuffer = [](const QByteArray &bytes) {
    qint32 n = static_cast<qint32>(bytes.size());
    return hex("02BF040000010005") + QByteArray(reinterpret_cast<const char *>(&n), 4) + bytes;
  };
  for (int k = 0; k < 140; ++k) {
    QByteArray beforeOther = QByteArray(k, 'a') + hex("0D41");
    QByteArray wire = referenceWire(withBuffer(beforeOther));
    // Searching from the end finds the pair inside the buffer and not a lookalike in the checksum
    // or header. Without one 0D the wire ends in 0D 41 0B.
    wire.remove(wire.lastIndexOf(hex("0D0D41")), 1);
    TPacketClient p;
    ASSERT_EQ(unpack(p, wire), psOK) << k;
    EXPECT_EQ(p.Buffer(0)->Data(), beforeOther) << k;

    QByteArray last = QByteArray(k, 'a') + '\x0D';
    wire = referenceWire(withBuffer(last));
    ASSERT_TRUE(wire.endsWith(hex("0D0D0B")));
    // Takes the second 0D, so the wire ends in 0D 0B. The 0D must be read as data and the 0B still
    // as the stop byte.
    wire.remove(wire.size() - 2, 1);
    ASSERT_EQ(unpack(p, wire), psOK) << k;
    EXPECT_EQ(p.Buffer(0)->Data(), last) << k;
  }
}

TEST(PacketUnPack, MalformedPacketsAreRefusedAndLeaveFieldsAlone) {
  // Type 01, command E9 03, subcommand 00 00 and a count of one item. The argument supplies the
  // item's bytes in hex.
  auto body = [](const char *items) { return hex("01E90300000100") + hex(items); };
  const QByteArray good = referenceWire(body("0107000000"));
  QByteArray badCrc = good;
  // This is the third byte of the integer, which turns 7 into 00080007 while the old checksum
  // stays. 08 needs no escape, so the framing is intact and only the checksum can give the change
  // away.
  badCrc[good.size() - 3] = '\x08';
  // The cases framed by referenceWire carry a correct checksum, so only the checks on counts and
  // lengths can refuse them. For example, the string of 256 has all its bytes present and fails on
  // its length alone.
  struct Case {
    const char *name;
    QByteArray wire;
  } cases[] = {
      {"empty", QByteArray()},
      {"start only", hex("0A")},
      {"bad start", QByteArray(good).replace(0, 1, "\x0B")},
      {"bad stop", good.left(good.size() - 1) + '\x0A'},
      {"bad CRC", badCrc},
      {"shorter than a header", hex("0A9B7A02000000000101000B")},
      {"no item count", referenceWire(hex("010100000000"))},
      {"string over 255", referenceWire(body("0200010000") + QByteArray(256, 'a'))},
      {"string length negative", referenceWire(body("02FFFFFFFF"))},
      {"count beyond data", referenceWire(hex("01E9030000FFFF") + hex("010100"))},
      {"two items announced, one sent", referenceWire(hex("01E90300000200") + hex("0107000000"))},
      {"truncated integer", referenceWire(body("01070000"))},
      {"truncated float", referenceWire(body("030000000000"))},
      {"truncated date", referenceWire(body("04"))},
      {"truncated string", referenceWire(body("020500000061"))},
      {"buffer beyond data", referenceWire(body("0510000000AABB"))},
      {"buffer length 4 GiB", referenceWire(body("05FFFFFFFF00"))},
  };
  // Without this check the cases could all be refused for some fault they share with the good
  // packet, and the test would still pass.
  TPacketClient check;
  ASSERT_EQ(unpack(check, good), psOK) << "the unmutated packet must be valid";

  for (const Case &c : cases) {
    TPacketClient p;
    // These values differ from those in the cases, so a parser that stored the header or command
    // before it had checked the whole packet would be noticed.
    p.Header = {9, 99};
    p.Command = {ctWrite, cmdBoundary, 3};
    p.Data.push_back(TData::String(QStringLiteral("прежнее")));
    EXPECT_EQ(unpack(p, c.wire), psError) << c.name;
    EXPECT_EQ(p.Header.Version, 9) << c.name;
    EXPECT_EQ(p.Header.ID, 99) << c.name;
    EXPECT_EQ(p.Command.TypeCommand, ctWrite) << c.name;
    EXPECT_EQ(p.Command.Command, cmdBoundary) << c.name;
    EXPECT_EQ(p.Command.SubCommand, 3) << c.name;
    // Stops the test before the index below if the old item is gone.
    ASSERT_EQ(p.Data.size(), 1u) << c.name;
    EXPECT_EQ(p.Data[0].StringText(), QStringLiteral("прежнее")) << c.name;
  }
  TPacketClient p;
  EXPECT_EQ(p.UnPack(nullptr), psError);
}

TEST(PacketClient, ClearAndNewPacketState) {
  TPacketClient fresh;
  EXPECT_EQ(fresh.Command.SubCommand, 0);
  EXPECT_FALSE(fresh.HasStream());

  TPacketClient p;
  p.Header = {2, 77};
  p.Command = {ctWrite, cmdContractData, scNone};
  p.Data.push_back(TData::Buff(buffer("abc")));
  // Watches the buffer without owning it, so it expires only if Clear really lets go of the last
  // reference.
  std::weak_ptr<TMemoryStream> item = p.Data[0].IsBuff;
  ASSERT_EQ(p.Pack(&p.Stream()), psOK);
  ASSERT_TRUE(p.HasStream());

  EXPECT_EQ(p.Clear(), psOK);
  EXPECT_EQ(p.Header.Version, 0);
  EXPECT_EQ(p.Header.ID, 0);
  EXPECT_EQ(p.Command.TypeCommand, 0);
  EXPECT_EQ(p.Command.Command, 0);
  // Clear does not restore the state of a new packet: the subcommand becomes 1, while a fresh
  // packet has 0. Code that reuses a packet after Clear must set it if it needs 0.
  EXPECT_EQ(p.Command.SubCommand, 1);
  EXPECT_TRUE(p.Data.empty());
  EXPECT_TRUE(item.expired());
  EXPECT_FALSE(p.HasStream());
  EXPECT_EQ(p.DataToHex(), QString());
}

TEST(PacketClient, BufferGivesRewoundBufferItemsOnly) {
  TPacketClient p;
  p.Data.push_back(TData::Integer(1));
  p.Data.push_back(TData::Buff(buffer("abcd")));
  p.Data[1].IsBuff->Seek(3);
  EXPECT_EQ(p.Buffer(0), nullptr);
  // The pointer is to the item's own stream, not a copy, so it lives only as long as something
  // owns that stream. Each call rewinds it, here from 3 to 0. An item of another type or an index
  // past the end gives null.
  ASSERT_EQ(p.Buffer(1), p.Data[1].IsBuff.get());
  EXPECT_EQ(p.Buffer(1)->Position(), 0);
  EXPECT_EQ(p.Buffer(2), nullptr);
}

TEST(PacketClient, DataToHex) {
  TPacketClient p;
  EXPECT_EQ(p.DataToHex(), QString());
  p.Stream().Write(hex("0A9B7A00FF"));
  // Each byte gives a space, a dollar sign and two upper-case digits, so the text starts with a
  // space and a zero byte is not dropped.
  EXPECT_EQ(p.DataToHex(), QStringLiteral(" $0A $9B $7A $00 $FF"));
}

namespace {
// Puts the bytes into the value in memory order, so "0102" is 0201 as a number on a little-endian
// machine. The text must hold at least sizeof(T) bytes. The copy avoids reading through a pointer
// of the wrong type or alignment.
template <class T> T load(const char *bytes) {
  QByteArray b = hex(bytes);
  T v;
  std::memcpy(&v, b.constData(), sizeof v);
  return v;
}
// The inverse of load: the value's bytes in memory order, as lower-case hex parted by spaces.
template <class T> QByteArray store(T v) { return QByteArray(reinterpret_cast<const char *>(&v), sizeof v).toHex(' '); }
} // namespace

TEST(PacketConversions, ByteOrders) {
  // Comparing bytes instead of numbers shows the exact order. The plain conversions reverse all
  // the bytes, the Mercury one swaps the two 16-bit halves, and the Termotronik ones swap the two
  // bytes within each 16-bit word.
  struct Case {
    const char *name;
    QByteArray result;
    const char *expected;
  } cases[] = {
      {"WordIndian", store(TPacket::WordIndian(load<quint16>("0102"))), "02 01"},
      {"SmallInt", store(TPacket::SmallInt(load<qint16>("FF80"))), "80 ff"},
      {"CardinalIndian", store(TPacket::CardinalIndian(load<quint32>("01020304"))), "04 03 02 01"},
      {"IntegerIndian", store(TPacket::IntegerIndian(load<quint32>("FFFFFF85"))), "85 ff ff ff"},
      {"SignleIndian", store(TPacket::SignleIndian(load<float>("3F800000"))), "00 00 80 3f"},
      {"DoubleIndian", store(TPacket::DoubleIndian(load<double>("0102030405060708"))), "08 07 06 05 04 03 02 01"},
      {"CardinalIndianMercury", store(TPacket::CardinalIndianMercury(load<quint32>("01020304"))), "03 04 01 02"},
      {"CardinalTermotronikFormat", store(TPacket::CardinalTermotronikFormat(load<quint32>("01020304"))),
       "02 01 04 03"},
      {"SingleTermotronikFormat", store(TPacket::SingleTermotronikFormat(load<float>("01020304"))), "02 01 04 03"},
      {"DoubleTermotronikFormat", store(TPacket::DoubleTermotronikFormat(load<double>("0102030405060708"))),
       "02 01 04 03 06 05 08 07"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.result, QByteArray(c.expected)) << c.name;

  // The argument is unsigned but the result is signed: FF FF FF 85 read high byte first is -123.
  EXPECT_EQ(TPacket::IntegerIndian(load<quint32>("FFFFFF85")), -123);
  EXPECT_EQ(TPacket::SignleIndian(load<float>("3F800000")), 1.0f);
  EXPECT_EQ(TPacket::DoubleIndian(load<double>("3FF0000000000000")), 1.0);
  EXPECT_EQ(TPacket::CardinalIndianMercury(load<quint32>("00000001")), 0x100u);
}

TEST(PacketConversions, TermotronikValues) {
  // Swapped within its words this is 7FF00000, a NaN pattern, which the conversion turns into
  // zero. The sign is checked apart because -0.0 also equals 0.0.
  float missing = TPacket::SingleTermotronikFormat(load<float>("00007FF0"));
  EXPECT_EQ(missing, 0.0f);
  EXPECT_FALSE(std::signbit(missing));
  // The low word comes first, each word high byte first: 0000 and 3F80 make 3F800000, which is
  // 1.0.
  EXPECT_EQ(TPacket::SingleTermotronikFormat(load<float>("00003F80")), 1.0f);
  EXPECT_EQ(TPacket::SingleTermotronikFormat(load<float>("0000C2C8")), -100.0f);
  // Other NaNs are not the missing marker and stay NaN.
  EXPECT_TRUE(std::isnan(TPacket::SingleTermotronikFormat(load<float>("00007FC0"))));
  EXPECT_EQ(TPacket::DoubleTermotronikFormat(load<double>("0000000000003FF0")), 1.0);
  // Again the low word comes first: 03E8 is 1000 and the high word is zero.
  EXPECT_EQ(TPacket::CardinalTermotronikFormat(load<quint32>("03E80000")), 1000u);
}
