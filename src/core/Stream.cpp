/*
 * Reads and writes raw bytes and length-prefixed texts in one memory buffer, with a single
 * position that reading and writing share. Readers compare the wanted size with what is left and
 * throw EReadError when the buffer is short; writers overwrite from the position and grow the
 * buffer as needed.
 */
#include "core/Stream.h"

#include "core/TextCodec.h"

#include <algorithm>

void TMemoryStream::Seek(qsizetype position) {
  // Keeps the position within 0..size, on which Write and the readers rely; a later Write
  // therefore leaves no gap.
  FPosition = std::clamp<qsizetype>(position, 0, FData.size());
}

void TMemoryStream::Write(const void *data, qsizetype size) {
  if (size <= 0)
    return;
  // Only the part past the end grows the buffer: 4 bytes at position 8 of 10 make it 12.
  if (FPosition + size > FData.size())
    FData.resize(FPosition + size);
  std::memcpy(FData.data() + FPosition, data, static_cast<size_t>(size));
  FPosition += size;
}

void TMemoryStream::Require(qsizetype size) const {
  // A damaged length field can be negative and would pass the second test alone.
  if (size < 0 || size > Remaining())
    throw EReadError(QStringLiteral("Ошибка чтения потока: данные неполные"));
}

void TMemoryStream::ReadExact(void *data, qsizetype size) {
  Require(size);
  if (size > 0)
    std::memcpy(data, FData.constData() + FPosition, static_cast<size_t>(size));
  FPosition += size;
}

QByteArray TMemoryStream::ReadBytes(qsizetype size) {
  Require(size);
  QByteArray out(FData.constData() + FPosition, size);
  FPosition += size;
  return out;
}

QString TMemoryStream::ReadText() {
  qint32 n = ReadInteger();
  Require(n);
  QString s = FromAnsi(FData.constData() + FPosition, n);
  FPosition += n;
  return s;
}

void TMemoryStream::ReadTexts(qint32 count, QStringList &into) {
  // The lengths first: a short buffer fails before anything is appended.
  qsizetype at = FPosition, chars = 0;
  for (qint32 i = 0; i < count; ++i) {
    qint32 n = 0;
    if (FData.size() - at < qsizetype(sizeof n))
      throw EReadError(QStringLiteral("Ошибка чтения потока: данные неполные"));
    std::memcpy(&n, FData.constData() + at, sizeof n);
    at += qsizetype(sizeof n);
    // Compared with what is left instead of adding n to `at`, so a huge length cannot overflow.
    if (n < 0 || n > FData.size() - at)
      throw EReadError(QStringLiteral("Ошибка чтения потока: данные неполные"));
    at += n;
    chars += qsizetype(n) + 1; // and its '\0'
  }
  if (count <= 0)
    return;
  QString block(chars, Qt::Uninitialized);
  // Taken before the block goes to the slicer, since data() on a shared QString would make a copy.
  char16_t *dst = reinterpret_cast<char16_t *>(block.data());
  TTextSlicer slicer(block, count);
  into.reserve(into.size() + count);
  qsizetype offset = 0;
  for (qint32 i = 0; i < count; ++i) {
    qint32 n = 0;
    // No checks in this pass: the first one has already walked the same lengths.
    std::memcpy(&n, FData.constData() + FPosition, sizeof n);
    FPosition += qsizetype(sizeof n);
    FromAnsiInto(FData.constData() + FPosition, n, dst + offset);
    dst[offset + n] = 0;
    FPosition += n;
    into.append(slicer.Slice(offset, n));
    offset += qsizetype(n) + 1;
  }
}

QString TMemoryStream::ReadWideText() {
  qint32 n = ReadInteger();
  // Halving what is left avoids doubling n, which could overflow.
  if (n < 0 || n > Remaining() / 2)
    throw EReadError(QStringLiteral("Ошибка чтения потока: данные неполные"));
  QString s(n, Qt::Uninitialized);
  for (qint32 i = 0; i < n; ++i) {
    // Low byte first, whatever the machine's byte order, as WriteWideText puts them.
    auto lo = static_cast<unsigned char>(FData[FPosition + 2 * i]);
    auto hi = static_cast<unsigned char>(FData[FPosition + 2 * i + 1]);
    s[i] = QChar(static_cast<char16_t>(lo | (hi << 8)));
  }
  FPosition += 2 * static_cast<qsizetype>(n);
  return s;
}

void TMemoryStream::WriteText(const QString &text) {
  // Encoded first, because the prefix counts bytes.
  QByteArray bytes = ToAnsi(text);
  WriteInteger(static_cast<qint32>(bytes.size()));
  Write(bytes);
}

void TMemoryStream::WriteWideText(const QString &text) {
  // This prefix counts UTF-16 units, half the number of bytes that follow.
  WriteInteger(static_cast<qint32>(text.size()));
  for (QChar ch : text) {
    char16_t u = ch.unicode();
    WriteByte(static_cast<quint8>(u & 0xFF));
    WriteByte(static_cast<quint8>(u >> 8));
  }
}
