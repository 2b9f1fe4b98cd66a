#include "proto/ParseClient.h"

#include "core/Guarded.h"
#include "core/TextCodec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
// GCC 12 warns about the deliberately undefined registers inside its own
// 512-bit intrinsics.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace {
constexpr quint16 kPolynomial = 0x5103;
constexpr qsizetype kMaxString = 255;
// Start, CRC, Version, ID | TypeCommand, Command, SubCommand, count | stop.
constexpr qsizetype kHeaderSize = 8;
constexpr qsizetype kFixedBody = 7;
constexpr qsizetype kMinPacket = kHeaderSize + kFixedBody + 1;

// Tk[i] is the checksum of byte i followed by k zero bytes; sixteen tables
// let the loop take sixteen bytes per step instead of one.
constexpr int kSlices = 16;
using TCrcTables = std::array<std::array<quint16, 256>, kSlices>;

constexpr TCrcTables makeCrcTables() {
  TCrcTables t{};
  for (unsigned i = 0; i < 256; ++i) {
    quint16 crc = static_cast<quint16>(i);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ kPolynomial) : static_cast<quint16>(crc >> 1);
    t[0][i] = crc;
  }
  for (size_t k = 1; k < t.size(); ++k)
    for (unsigned i = 0; i < 256; ++i)
      t[k][i] = static_cast<quint16>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
  return t;
}

constexpr TCrcTables kCrc = makeCrcTables();

// Continues `crc` over p[size-1] down to p[0] with the tables.
quint16 crcTables(quint16 crc, const unsigned char *p, qsizetype size) {
  const unsigned char *q = p + size;
  while (q - p >= kSlices) {
    q -= kSlices;
    // Taken in the order q[15], q[14], ..., q[0]; the running checksum
    // meets the first two of them.
    unsigned c = kCrc[kSlices - 1][(crc ^ q[kSlices - 1]) & 0xFF] ^ kCrc[kSlices - 2][(crc >> 8) ^ q[kSlices - 2]];
    for (int j = 0; j < kSlices - 2; ++j)
      c ^= kCrc[j][q[j]];
    crc = static_cast<quint16>(c);
  }
  while (q > p) {
    --q;
    crc = static_cast<quint16>((crc >> 8) ^ kCrc[0][(crc ^ *q) & 0xFF]);
  }
  return crc;
}

#if defined(__x86_64__) || defined(__i386__)
#define ORVENT_CLMUL_CRC 1
// Long runs go through carry-less multiplication: four 16-byte lanes are
// folded forward 64 bytes at a time, then into one, and the last 16 bytes
// and the rest go through the tables.
//
// In a register a 16-byte block of the byte stream (in the order the
// checksum takes the bytes) is a polynomial with bit i the coefficient of
// x^(127-i); the low half H and high half L give B = H*x^64 + L. Moving B
// forward by F bits: B*x^F = H*x^(F+64) + L*x^F, each factor taken mod the
// generator. The product of two such 64-bit halves comes out one degree
// high, so the constants are x^(F+63) and x^(F-1) mod the generator.
struct TClmulConstants {
  quint64 Fold512[2];
  quint64 Fold128[2];
};

// x^n modulo the generator x^16 + (the polynomial written the other way round).
constexpr quint32 xPowMod(unsigned n) {
  quint32 normal = 0;
  for (int b = 0; b < 16; ++b)
    if (kPolynomial & (1u << b))
      normal |= 1u << (15 - b);
  quint32 r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000)
      r ^= 0x10000 | normal;
  }
  return r;
}

// The polynomial (degree below 16) as the high-degree-first 64-bit half.
constexpr quint64 reflect64(quint32 k) {
  quint64 v = 0;
  for (int d = 0; d < 16; ++d)
    if (k & (1u << d))
      v |= quint64(1) << (63 - d);
  return v;
}

constexpr TClmulConstants kClmul = {
    {reflect64(xPowMod(512 + 63)), reflect64(xPowMod(512 - 1))},
    {reflect64(xPowMod(128 + 63)), reflect64(xPowMod(128 - 1))},
};

// The 16 bytes ending at `end`, last byte first.
__attribute__((target("pclmul,ssse3"))) inline __m128i crcBlock(const unsigned char *end) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(end - 16)), reverse);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i crcFold(__m128i acc, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x00), _mm_clmulepi64_si128(acc, k, 0x11)), next);
}

__attribute__((target("pclmul,ssse3"))) quint16 crcClmul(quint16 crc, const unsigned char *p, qsizetype size) {
  const __m128i k512 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kClmul.Fold512));
  const __m128i k128 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kClmul.Fold128));
  const unsigned char *q = p + size;
  // The running checksum meets the first two bytes taken.
  __m128i a0 = _mm_xor_si128(crcBlock(q), _mm_cvtsi32_si128(crc));
  __m128i a1 = crcBlock(q - 16), a2 = crcBlock(q - 32), a3 = crcBlock(q - 48);
  q -= 64;
  while (q - p >= 64) {
    a0 = crcFold(a0, k512, crcBlock(q));
    a1 = crcFold(a1, k512, crcBlock(q - 16));
    a2 = crcFold(a2, k512, crcBlock(q - 32));
    a3 = crcFold(a3, k512, crcBlock(q - 48));
    q -= 64;
  }
  __m128i acc = crcFold(crcFold(crcFold(a0, k128, a1), k128, a2), k128, a3);
  while (q - p >= 16) {
    acc = crcFold(acc, k128, crcBlock(q));
    q -= 16;
  }
  // The folded block is a 16-byte run of its own: its checksum from zero,
  // then the bytes left.
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(rest), acc);
  quint16 c = 0;
  for (unsigned char b : rest)
    c = static_cast<quint16>((c >> 8) ^ kCrc[0][(c ^ b) & 0xFF]);
  return crcTables(c, p, q - p);
}

bool haveClmul() {
  static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return have;
}

// The same folding on 64-byte registers where the processor has them: four
// registers move 256 bytes per step, then fold into one, into four 16-byte
// lanes, and on as above.
#define ORVENT_WIDE_CODEC 1
#define ORVENT_WIDE_TARGET                                                                                           \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,vpclmulqdq,pclmul,ssse3,bmi2,popcnt")))

const quint64 kFold2048[2] = {reflect64(xPowMod(2048 + 63)), reflect64(xPowMod(2048 - 1))};

// The 64 bytes ending at `end`, last byte first: four crcBlock lanes.
ORVENT_WIDE_TARGET inline __m512i crcBlock64(const unsigned char *end) {
  const __m512i reverse = _mm512_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                          40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58,
                                          59, 60, 61, 62, 63);
  return _mm512_permutexvar_epi8(reverse, _mm512_loadu_si512(end - 64));
}

ORVENT_WIDE_TARGET inline __m512i crcFold64(__m512i acc, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(acc, k, 0x00), _mm512_clmulepi64_epi128(acc, k, 0x11),
                                   next, 0x96);
}

// Needs size >= 256.
ORVENT_WIDE_TARGET quint16 crcClmulWide(quint16 crc, const unsigned char *p, qsizetype size) {
  const __m512i k2048 = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(kFold2048)));
  const __m512i k512 = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(kClmul.Fold512)));
  const __m128i k128 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(kClmul.Fold128));
  const unsigned char *q = p + size;
  __m512i z0 = _mm512_xor_si512(crcBlock64(q), _mm512_zextsi128_si512(_mm_cvtsi32_si128(crc)));
  __m512i z1 = crcBlock64(q - 64), z2 = crcBlock64(q - 128), z3 = crcBlock64(q - 192);
  q -= 256;
  while (q - p >= 256) {
    z0 = crcFold64(z0, k2048, crcBlock64(q));
    z1 = crcFold64(z1, k2048, crcBlock64(q - 64));
    z2 = crcFold64(z2, k2048, crcBlock64(q - 128));
    z3 = crcFold64(z3, k2048, crcBlock64(q - 192));
    q -= 256;
  }
  __m512i z = crcFold64(crcFold64(crcFold64(z0, k512, z1), k512, z2), k512, z3);
  while (q - p >= 64) {
    z = crcFold64(z, k512, crcBlock64(q));
    q -= 64;
  }
  __m128i acc = crcFold(crcFold(crcFold(_mm512_extracti32x4_epi32(z, 0), k128, _mm512_extracti32x4_epi32(z, 1)), k128,
                                _mm512_extracti32x4_epi32(z, 2)),
                        k128, _mm512_extracti32x4_epi32(z, 3));
  while (q - p >= 16) {
    acc = crcFold(acc, k128, crcBlock(q));
    q -= 16;
  }
  alignas(16) unsigned char rest[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(rest), acc);
  quint16 c = 0;
  for (unsigned char b : rest)
    c = static_cast<quint16>((c >> 8) ^ kCrc[0][(c ^ b) & 0xFF]);
  return crcTables(c, p, q - p);
}

std::atomic<bool> gWideAllowed{true};

bool haveWide() {
  if (!gWideAllowed.load(std::memory_order_relaxed))
    return false;
  static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("vpclmulqdq") &&
                           __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") &&
                           __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  return have;
}
#endif

// Continues `crc` over p[size-1] down to p[0]: the checksum runs from the
// last byte to the first.
quint16 crcUpdate(quint16 crc, const unsigned char *p, qsizetype size) {
#ifdef ORVENT_WIDE_CODEC
  if (size >= 256 && haveWide())
    return crcClmulWide(crc, p, size);
#endif
#ifdef ORVENT_CLMUL_CRC
  if (size >= 256 && haveClmul())
    return crcClmul(crc, p, size);
#endif
  return crcTables(crc, p, size);
}

constexpr char escapedForm(unsigned char b) {
  return b == TPacketClient::kStart ? 0x0C : b == TPacketClient::kStop ? 0x0E : 0x0D;
}

constexpr bool isSpecial(unsigned char b) {
  return b == TPacketClient::kStart || b == TPacketClient::kStop || b == TPacketClient::kEscape;
}

// The passes below copy up to 64 bytes at a time and only stop at the bytes
// that matter; they may store up to 63 bytes past what they report written,
// so the destination needs kSlack bytes of room beyond the result.
constexpr qsizetype kSlack = 64;

#ifdef ORVENT_CLMUL_CRC
// Escaping eight bytes at once: for each pattern of special bytes among
// them, a shuffle that spreads the eight to their places (a zero where the
// escape byte goes) and the escape bytes to lay over it.
struct TEscapeTables {
  alignas(16) unsigned char Shuffle[256][16];
  alignas(16) unsigned char Escape[256][16];
  // Unescaping: the eight bytes with the marked ones left out, closed up.
  alignas(16) unsigned char Compress[256][16];
};

constexpr TEscapeTables makeEscapeTables() {
  TEscapeTables t{};
  for (int m = 0; m < 256; ++m) {
    int k = 0;
    for (int i = 0; i < 8; ++i) {
      if (m & (1 << i)) {
        t.Shuffle[m][k] = 0x80;
        t.Escape[m][k] = TPacketClient::kEscape;
        ++k;
      }
      t.Shuffle[m][k++] = static_cast<unsigned char>(i);
    }
    for (; k < 16; ++k)
      t.Shuffle[m][k] = 0x80;
    k = 0;
    for (int i = 0; i < 8; ++i)
      if (!(m & (1 << i)))
        t.Compress[m][k++] = static_cast<unsigned char>(i);
    for (; k < 16; ++k)
      t.Compress[m][k] = 0x80;
  }
  return t;
}

constexpr TEscapeTables kEscapeTables = makeEscapeTables();

__attribute__((target("ssse3,popcnt"))) char *escapeToShuffled(char *dst, const char *src, qsizetype size) {
  const char *end = src + size;
  const __m128i start = _mm_set1_epi8(static_cast<char>(TPacketClient::kStart));
  const __m128i stop = _mm_set1_epi8(static_cast<char>(TPacketClient::kStop));
  const __m128i escape = _mm_set1_epi8(static_cast<char>(TPacketClient::kEscape));
  // 0x0A becomes 0x0C (+2), 0x0B becomes 0x0E (+3), 0x0D stays.
  const __m128i two = _mm_set1_epi8(2), three = _mm_set1_epi8(3);
  while (end - src >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i isStart = _mm_cmpeq_epi8(v, start), isStop = _mm_cmpeq_epi8(v, stop);
    const __m128i hit = _mm_or_si128(_mm_or_si128(isStart, isStop), _mm_cmpeq_epi8(v, escape));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
      src += 16;
      dst += 16;
      continue;
    }
    const __m128i t =
        _mm_add_epi8(v, _mm_or_si128(_mm_and_si128(isStart, two), _mm_and_si128(isStop, three)));
    const unsigned lo = mask & 0xFF, hi = mask >> 8;
    const __m128i outLo =
        _mm_or_si128(_mm_shuffle_epi8(t, _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeTables.Shuffle[lo]))),
                     _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeTables.Escape[lo])));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), outLo);
    dst += 8 + __builtin_popcount(lo);
    const __m128i outHi = _mm_or_si128(
        _mm_shuffle_epi8(_mm_srli_si128(t, 8), _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeTables.Shuffle[hi]))),
        _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeTables.Escape[hi])));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), outHi);
    dst += 8 + __builtin_popcount(hi);
    src += 16;
  }
  for (; src < end; ++src) {
    auto b = static_cast<unsigned char>(*src);
    if (isSpecial(b)) {
      *dst++ = static_cast<char>(TPacketClient::kEscape);
      *dst++ = escapedForm(b);
    } else {
      *dst++ = static_cast<char>(b);
    }
  }
  return dst;
}

bool haveShuffle() {
  static const bool have = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return have;
}

// Escaping 64 bytes per step: a block without special bytes is copied as it
// is; in any other block each byte widens to two, a special byte to the
// escape byte and its escaped form, any other to itself and a filler that
// the compress drops.
ORVENT_WIDE_TARGET inline char *escapeHalf(char *dst, __m256i t, __mmask32 special) {
  const __m512i wide = _mm512_cvtepu8_epi16(t);
  const __m512i escaped = _mm512_or_si512(_mm512_slli_epi16(wide, 8), _mm512_set1_epi16(TPacketClient::kEscape));
  const __m512i words = _mm512_mask_mov_epi16(wide, special, escaped);
  const __mmask64 keep = 0x5555555555555555ull | _pdep_u64(special, 0xAAAAAAAAAAAAAAAAull);
  _mm512_storeu_si512(dst, _mm512_maskz_compress_epi8(keep, words));
  return dst + 32 + _mm_popcnt_u32(special);
}

ORVENT_WIDE_TARGET char *escapeToWide(char *dst, const char *src, qsizetype size) {
  const char *end = src + size;
  const __m512i start = _mm512_set1_epi8(static_cast<char>(TPacketClient::kStart));
  const __m512i stop = _mm512_set1_epi8(static_cast<char>(TPacketClient::kStop));
  const __m512i escape = _mm512_set1_epi8(static_cast<char>(TPacketClient::kEscape));
  const __m512i two = _mm512_set1_epi8(2), three = _mm512_set1_epi8(3);
  while (end - src >= 64) {
    const __m512i v = _mm512_loadu_si512(src);
    const __mmask64 isStart = _mm512_cmpeq_epi8_mask(v, start), isStop = _mm512_cmpeq_epi8_mask(v, stop);
    const __mmask64 special = isStart | isStop | _mm512_cmpeq_epi8_mask(v, escape);
    if (special == 0) {
      _mm512_storeu_si512(dst, v);
      src += 64;
      dst += 64;
      continue;
    }
    // 0x0A becomes 0x0C (+2), 0x0B becomes 0x0E (+3), 0x0D stays.
    const __m512i t = _mm512_mask_add_epi8(_mm512_mask_add_epi8(v, isStart, v, two), isStop, v, three);
    dst = escapeHalf(dst, _mm512_castsi512_si256(t), static_cast<__mmask32>(special));
    dst = escapeHalf(dst, _mm512_extracti64x4_epi64(t, 1), static_cast<__mmask32>(special >> 32));
    src += 64;
  }
  for (; src < end; ++src) {
    auto b = static_cast<unsigned char>(*src);
    if (isSpecial(b)) {
      *dst++ = static_cast<char>(TPacketClient::kEscape);
      *dst++ = escapedForm(b);
    } else {
      *dst++ = static_cast<char>(b);
    }
  }
  return dst;
}
#endif

// Copies `size` bytes to dst with the three special bytes escaped; returns
// the end of what was written (at most 2*size bytes).
char *escapeTo(char *dst, const char *src, qsizetype size) {
#ifdef ORVENT_WIDE_CODEC
  if (size >= 64 && haveWide())
    return escapeToWide(dst, src, size);
#endif
#ifdef ORVENT_CLMUL_CRC
  if (size >= 64 && haveShuffle())
    return escapeToShuffled(dst, src, size);
#endif
  const char *end = src + size;
#ifdef __SSE2__
  const __m128i start = _mm_set1_epi8(static_cast<char>(TPacketClient::kStart));
  const __m128i stop = _mm_set1_epi8(static_cast<char>(TPacketClient::kStop));
  const __m128i escape = _mm_set1_epi8(static_cast<char>(TPacketClient::kEscape));
  while (end - src >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, start), _mm_cmpeq_epi8(v, stop)),
                               _mm_cmpeq_epi8(v, escape));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask == 0) {
      src += 16;
      dst += 16;
      continue;
    }
    int at = std::countr_zero(mask);
    dst += at;
    auto b = static_cast<unsigned char>(src[at]);
    *dst++ = static_cast<char>(TPacketClient::kEscape);
    *dst++ = escapedForm(b);
    src += at + 1;
  }
#endif
  for (; src < end; ++src) {
    auto b = static_cast<unsigned char>(*src);
    if (isSpecial(b)) {
      *dst++ = static_cast<char>(TPacketClient::kEscape);
      *dst++ = escapedForm(b);
    } else {
      *dst++ = static_cast<char>(b);
    }
  }
  return dst;
}

#ifdef ORVENT_CLMUL_CRC
// src[0] is 0x0D and src[1] exists: one pair undone.
inline void unescapePair(char *&dst, const char *&src) {
  switch (static_cast<unsigned char>(src[1])) {
  case 0x0C: *dst++ = static_cast<char>(TPacketClient::kStart); break;
  case 0x0E: *dst++ = static_cast<char>(TPacketClient::kStop); break;
  case 0x0D: *dst++ = static_cast<char>(TPacketClient::kEscape); break;
  default:
    *dst++ = src[0];
    *dst++ = src[1];
  }
  src += 2;
}

__attribute__((target("ssse3,popcnt"))) char *unescapeShuffled(char *dst, const char *src, const char *end) {
  const __m128i escape = _mm_set1_epi8(static_cast<char>(TPacketClient::kEscape));
  const __m128i c0C = _mm_set1_epi8(0x0C), c0E = _mm_set1_epi8(0x0E);
  const __m128i two = _mm_set1_epi8(2), three = _mm_set1_epi8(3);
  while (end - src >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i isEscape = _mm_cmpeq_epi8(v, escape);
    const unsigned e = static_cast<unsigned>(_mm_movemask_epi8(isEscape));
    if (e == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
      src += 16;
      dst += 16;
      continue;
    }
    if ((e & (e << 1)) || (e & 0x8000)) {
      // Escape bytes side by side, or a pair across the block's end.
      _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
      const int at = __builtin_ctz(e);
      src += at;
      dst += at;
      if (src + 1 == end)
        *dst++ = *src++; // a last 0x0D passes alone
      else
        unescapePair(dst, src);
      continue;
    }
    // Each escape byte's follower: 0x0C and 0x0E go back to 0x0A and 0x0B
    // and the escape byte goes; any other follower passes with it.
    const __m128i follower = _mm_slli_si128(isEscape, 1);
    const __m128i back0C = _mm_and_si128(follower, _mm_cmpeq_epi8(v, c0C));
    const __m128i back0E = _mm_and_si128(follower, _mm_cmpeq_epi8(v, c0E));
    const __m128i t = _mm_sub_epi8(v, _mm_or_si128(_mm_and_si128(back0C, two), _mm_and_si128(back0E, three)));
    const unsigned drop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(back0C, back0E))) >> 1;
    const unsigned lo = drop & 0xFF, hi = drop >> 8;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                     _mm_shuffle_epi8(t, _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeTables.Compress[lo]))));
    dst += 8 - __builtin_popcount(lo);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst),
                     _mm_shuffle_epi8(_mm_srli_si128(t, 8),
                                      _mm_load_si128(reinterpret_cast<const __m128i *>(kEscapeTables.Compress[hi]))));
    dst += 8 - __builtin_popcount(hi);
    src += 16;
  }
  while (src < end) {
    if (static_cast<unsigned char>(*src) != TPacketClient::kEscape || src + 1 == end)
      *dst++ = *src++;
    else
      unescapePair(dst, src);
  }
  return dst;
}
#endif

#ifdef ORVENT_WIDE_CODEC
// Undoing the escaping 64 bytes per step. In a run of escape bytes the
// first, third, ... start a pair and the byte after each starter is its
// follower; a follower 0x0C, 0x0E or 0x0D is undone and its starter dropped,
// any other passes with its starter. A starter in the last place of a step
// is carried to the next step, where its follower is; the steps do not wait
// for one another's masks to know where to read.
ORVENT_WIDE_TARGET char *unescapeWide(char *dst, const char *src, const char *end) {
  const __m512i escape = _mm512_set1_epi8(static_cast<char>(TPacketClient::kEscape));
  const __m512i c0C = _mm512_set1_epi8(0x0C), c0E = _mm512_set1_epi8(0x0E);
  const __m512i two = _mm512_set1_epi8(2), three = _mm512_set1_epi8(3);
  constexpr quint64 kEven = 0x5555555555555555ull;
  quint64 carry = 0; // 1: the previous step ended with a starter not yet written
  // Runs of escape bytes that start on an odd place are shifted to even by
  // the carry of an addition; the followers are then every other place.
  const auto followers = [](quint64 e, quint64 carried) {
    const quint64 own = e & ~carried;
    const quint64 afterEscape = own << 1 | carried;
    const quint64 oddStarts = own & ~kEven & ~afterEscape;
    return (kEven ^ ((oddStarts + own) << 1)) & afterEscape;
  };
  while (end - src >= 64) {
    const __m512i v = _mm512_loadu_si512(src);
    const quint64 e = _mm512_cmpeq_epi8_mask(v, escape);
    if ((e | carry) == 0) {
      _mm512_storeu_si512(dst, v);
      src += 64;
      dst += 64;
      continue;
    }
    // The followers with and without a carried starter are both worked out
    // before the carry is known, so steps overlap.
    const quint64 f0 = followers(e, 0), f1 = followers(e, 1);
    const quint64 follower = f0 ^ ((f0 ^ f1) & (quint64(0) - carry));
    const quint64 starter = e & ~follower;
    const quint64 back0C = follower & _mm512_cmpeq_epi8_mask(v, c0C);
    const quint64 back0E = follower & _mm512_cmpeq_epi8_mask(v, c0E);
    const quint64 undone = back0C | back0E | (follower & e);
    // The carried starter is written now unless its follower undoes it.
    const quint64 late = carry & ~undone;
    const quint64 keep = ~(undone >> 1) & ~(starter & (quint64(1) << 63));
    carry = starter >> 63;
    const __m512i t = _mm512_mask_sub_epi8(_mm512_mask_sub_epi8(v, back0C, v, two), back0E, v, three);
    *dst = static_cast<char>(TPacketClient::kEscape);
    dst += late;
    _mm512_storeu_si512(dst, _mm512_maskz_compress_epi8(keep, t));
    dst += _mm_popcnt_u64(keep);
    src += 64;
  }
  if (carry)
    --src; // the starter goes with its follower below
  while (src < end) {
    if (static_cast<unsigned char>(*src) != TPacketClient::kEscape || src + 1 == end)
      *dst++ = *src++;
    else
      unescapePair(dst, src);
  }
  return dst;
}
#endif

// Undoes the escaping of `size` bytes into dst (room for `size` bytes plus
// kSlack); 0x0D before any byte but 0x0C, 0x0E, 0x0D passes on with that
// byte, and a 0x0D at the very end passes on alone. Returns the end written.
// A block whose escape bytes stand apart and inside it is undone with
// shuffles; any other block goes a pair at a time.
char *unescapeTo(char *dst, const char *src, qsizetype size) {
  const char *end = src + size;
#ifdef ORVENT_WIDE_CODEC
  if (size >= 64 && haveWide())
    return unescapeWide(dst, src, end);
#endif
#ifdef ORVENT_CLMUL_CRC
  if (size >= 64 && haveShuffle())
    return unescapeShuffled(dst, src, end);
#endif
  auto pair = [&] {
    // src[0] is 0x0D and src[1] exists.
    switch (static_cast<unsigned char>(src[1])) {
    case 0x0C: *dst++ = static_cast<char>(TPacketClient::kStart); break;
    case 0x0E: *dst++ = static_cast<char>(TPacketClient::kStop); break;
    case 0x0D: *dst++ = static_cast<char>(TPacketClient::kEscape); break;
    default:
      *dst++ = src[0];
      *dst++ = src[1];
    }
    src += 2;
  };
#ifdef __SSE2__
  const __m128i escape = _mm_set1_epi8(static_cast<char>(TPacketClient::kEscape));
  while (end - src >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, escape)));
    if (mask == 0) {
      src += 16;
      dst += 16;
      continue;
    }
    int at = std::countr_zero(mask);
    src += at;
    dst += at;
    if (src + 1 == end)
      *dst++ = *src++; // a last 0x0D passes alone
    else
      pair();
  }
#endif
  while (src < end) {
    if (static_cast<unsigned char>(*src) != TPacketClient::kEscape || src + 1 == end)
      *dst++ = *src++;
    else
      pair();
  }
  return dst;
}

[[noreturn]] void malformed(const QString &what) {
  throw EReadError(QStringLiteral("Пакет повреждён: %1").arg(what));
}

// Bounds-checked little-endian reads over the unescaped body.
class TBodyReader {
public:
  TBodyReader(const char *begin, const char *end) : p(begin), e(end) {}
  qsizetype Remaining() const { return e - p; }
  void Need(qsizetype n, const char *what) {
    if (n < 0 || n > Remaining())
      malformed(QStringLiteral("%1 выходит за конец данных").arg(QLatin1String(what)));
  }
  template <class T> T Read(const char *what) {
    Need(sizeof(T), what);
    T v;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
  }
  const char *Take(qsizetype n, const char *what) {
    Need(n, what);
    const char *at = p;
    p += n;
    return at;
  }

private:
  const char *p;
  const char *e;
};
} // namespace

// ---------------------------------------------------------------------------

TData TData::Integer(qint32 v) {
  TData d;
  d.DataType = dtInteger;
  d.IsInteger = v;
  return d;
}

TData TData::String(const QString &text) {
  TData d;
  d.DataType = dtString;
  d.IsString = ToAnsi(text);
  if (d.IsString.size() > kMaxString)
    d.IsString.truncate(kMaxString);
  return d;
}

TData TData::Float(double v) {
  TData d;
  d.DataType = dtFloat;
  d.IsFloat = v;
  return d;
}

TData TData::DateTime(double v) {
  TData d;
  d.DataType = dtDateTime;
  d.IsDateTime = v;
  return d;
}

TData TData::Buff(std::shared_ptr<TMemoryStream> buff) {
  TData d;
  d.DataType = dtBuff;
  d.IsBuff = std::move(buff);
  return d;
}

QString TData::StringText() const { return FromAnsi(IsString); }

// ---------------------------------------------------------------------------

// A new packet is all zeroes (SubCommand 0); only Clear sets SubCommand 1.
TPacketClient::TPacketClient() = default;

TPacketClient::~TPacketClient() = default;

quint16 TPacketClient::CRC16(const char *data, qsizetype size) {
  return crcUpdate(0, reinterpret_cast<const unsigned char *>(data), size);
}

quint16 TPacketClient::GetCRC16(const TMemoryStream &stream, qsizetype dataLng, qsizetype startPos) const {
  qsizetype from = std::clamp<qsizetype>(startPos, 0, stream.Size());
  qsizetype to = std::clamp<qsizetype>(dataLng, from, stream.Size());
  return CRC16(stream.Data().constData() + from, to - from);
}

TPacketStatus TPacketClient::Clear() {
  bool ok = guarded(this, FLogs, [&] {
    Header = THeader{};
    Command = TCommand{};
    Command.SubCommand = 1;
    Data.clear();
    TPacket::Clear();
    return true;
  });
  return ok ? psOK : psError;
}

TPacketStatus TPacketClient::Pack(TMemoryStream *stream) {
  if (!stream)
    return psError;
  bool ok = guarded(this, FLogs, [&] {
    if (Data.size() > std::numeric_limits<quint16>::max())
      throw Exception(QStringLiteral("Слишком много элементов данных в пакете: %1").arg(Data.size()));

    // The body is a run of small fields (kept in `small`) broken by the
    // bytes of buffers, which are escaped straight from their own streams.
    struct TPiece {
      qsizetype smallFrom; // -1: external bytes
      const char *data;
      qsizetype size;
    };
    qsizetype smallSize = kFixedBody;
    for (const TData &d : Data) {
      smallSize += 1;
      switch (d.DataType) {
      case dtInteger: smallSize += 4; break;
      case dtString: smallSize += 4 + std::min<qsizetype>(d.IsString.size(), kMaxString); break;
      case dtFloat:
      case dtDateTime: smallSize += 8; break;
      case dtBuff: smallSize += 4; break;
      default: break;
      }
    }
    QByteArray small(smallSize, Qt::Uninitialized);
    char *w = small.data();
    auto put = [&](const auto &v) {
      std::memcpy(w, &v, sizeof v);
      w += sizeof v;
    };
    std::vector<TPiece> pieces;
    qsizetype runFrom = 0;
    qsizetype bodySize = smallSize;

    put(Command.TypeCommand);
    put(Command.Command);
    put(Command.SubCommand);
    put(static_cast<quint16>(Data.size()));
    for (const TData &d : Data) {
      put(static_cast<quint8>(d.DataType));
      switch (d.DataType) {
      case dtInteger: put(d.IsInteger); break;
      case dtString: {
        // Longer texts do not fit the server's item; cut like TData::String.
        qsizetype n = std::min<qsizetype>(d.IsString.size(), kMaxString);
        put(static_cast<qint32>(n));
        std::memcpy(w, d.IsString.constData(), static_cast<size_t>(n));
        w += n;
        break;
      }
      case dtFloat: put(d.IsFloat); break;
      case dtDateTime: put(d.IsDateTime); break;
      case dtBuff: {
        qsizetype n = d.IsBuff ? d.IsBuff->Size() : 0;
        if (n > std::numeric_limits<qint32>::max())
          throw Exception(QStringLiteral("Слишком большой буфер в пакете: %1 байт").arg(n));
        put(static_cast<qint32>(n));
        if (n > 0) {
          qsizetype at = w - small.constData();
          pieces.push_back({runFrom, nullptr, at - runFrom});
          pieces.push_back({-1, d.IsBuff->Data().constData(), n});
          runFrom = at;
          bodySize += n;
        }
        break;
      }
      default: break;
      }
    }
    pieces.push_back({runFrom, nullptr, smallSize - runFrom});
    for (TPiece &p : pieces)
      if (p.smallFrom >= 0)
        p.data = small.constData() + p.smallFrom;

    quint16 crc = 0;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
      crc = crcUpdate(crc, reinterpret_cast<const unsigned char *>(it->data), it->size);

    char head[7];
    std::memcpy(head, &crc, 2);
    std::memcpy(head + 2, &Header.Version, 1);
    std::memcpy(head + 3, &Header.ID, 4);

    // Room for every inner byte doubling, so the pass never reallocates.
    // Requests are small; the spare room lives only as long as the stream.
    QByteArray out(2 + 2 * (static_cast<qsizetype>(sizeof head) + bodySize) + kSlack, Qt::Uninitialized);
    char *o = out.data();
    *o++ = static_cast<char>(kStart);
    o = escapeTo(o, head, sizeof head);
    for (const TPiece &p : pieces)
      o = escapeTo(o, p.data, p.size);
    *o++ = static_cast<char>(kStop);
    out.truncate(o - out.constData());
    stream->SetData(std::move(out));
    return true;
  });
  return ok ? psOK : psError;
}

TPacketStatus TPacketClient::UnPack(TMemoryStream *stream) {
  if (!stream)
    return psError;
  const QByteArray &wire = stream->Data();
  if (wire.size() < 2 || static_cast<unsigned char>(wire.front()) != kStart ||
      static_cast<unsigned char>(wire.back()) != kStop)
    return psError;

  bool ok = guarded(this, FLogs, [&] {
    QByteArray raw(wire.size() + kSlack, Qt::Uninitialized);
    char *r = raw.data();
    *r++ = static_cast<char>(kStart);
    r = unescapeTo(r, wire.constData() + 1, wire.size() - 2);
    *r++ = static_cast<char>(kStop);
    const qsizetype size = r - raw.constData();
    if (size < kMinPacket)
      return false; // too short to hold a header: a bad frame

    const char *base = raw.constData();
    quint16 crc;
    std::memcpy(&crc, base + 1, 2);
    if (crc != CRC16(base + kHeaderSize, size - 1 - kHeaderSize))
      return false;

    THeader header;
    std::memcpy(&header.Version, base + 3, 1);
    std::memcpy(&header.ID, base + 4, 4);
    TBodyReader in(base + kHeaderSize, base + size - 1);
    TCommand command;
    command.TypeCommand = in.Read<quint8>("тип команды");
    command.Command = in.Read<quint16>("команда");
    command.SubCommand = in.Read<quint16>("подкоманда");
    const quint16 count = in.Read<quint16>("число элементов");
    // Every item takes at least its type byte.
    in.Need(count, "число элементов");
    TPacketData data(count);
    TData *last = nullptr;
    qsizetype lastFrom = 0, lastSize = 0;
    for (TData &d : data) {
      d.DataType = static_cast<TDataType>(in.Read<quint8>("тип элемента"));
      switch (d.DataType) {
      case dtInteger: d.IsInteger = in.Read<qint32>("целое"); break;
      case dtString: {
        const quint32 n = in.Read<quint32>("длина строки");
        if (n > kMaxString)
          malformed(QStringLiteral("строка длиной %1 байт длиннее 255").arg(n));
        d.IsString = QByteArray(in.Take(n, "строка"), n);
        break;
      }
      case dtFloat: d.IsFloat = in.Read<double>("число"); break;
      case dtDateTime: d.IsDateTime = in.Read<double>("дата"); break;
      case dtBuff: {
        const quint32 n = in.Read<quint32>("длина буфера");
        const char *bytes = in.Take(n, "буфер");
        if (bytes + n == base + size - 1 && n > 0) {
          // The last bytes of the packet: the buffer keeps them where they
          // are instead of a copy (a large answer is this one item).
          last = &d;
          lastFrom = bytes - base;
          lastSize = n;
        } else {
          d.IsBuff = std::make_shared<TMemoryStream>(QByteArray(bytes, n));
        }
        break;
      }
      default: break; // no payload
      }
    }

    if (last) {
      // Cutting the front of an unshared array moves no bytes.
      raw.truncate(lastFrom + lastSize);
      raw.remove(0, lastFrom);
      last->IsBuff = std::make_shared<TMemoryStream>(std::move(raw));
    }
    Header = header;
    Command = command;
    Data = std::move(data);
    return true;
  });
  return ok ? psOK : psError;
}

bool TPacketClient::AllowWideCodec(bool allow) {
#ifdef ORVENT_WIDE_CODEC
  gWideAllowed = allow;
  return haveWide();
#else
  (void)allow;
  return false;
#endif
}

TMemoryStream *TPacketClient::Buffer(size_t index) const {
  if (index >= Data.size() || Data[index].DataType != dtBuff || !Data[index].IsBuff)
    return nullptr;
  TMemoryStream *buff = Data[index].IsBuff.get();
  buff->Seek(0);
  return buff;
}
