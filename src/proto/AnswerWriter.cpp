/*
 * Builds an answer by appending each field to one byte buffer, returning the object so that calls
 * can be chained. Text-like fields, including decimal numbers and dates, carry a four-byte length
 * first, while raw bytes, single bytes and doubles go in bare. A count not known in advance is
 * reserved as a zero and overwritten once its items are written.
 */
#include "proto/AnswerWriter.h"

#include "core/FormatSettings.h"
#include "core/TextCodec.h"

#include <QDate>

#include <cmath>
#include <cstring>

TAnswer &TAnswer::Integer(qint32 v) {
  char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
  FData.append(b, 4);
  return *this;
}

TAnswer &TAnswer::Byte(quint8 v) {
  FData.append(static_cast<char>(v));
  return *this;
}

TAnswer &TAnswer::Double(double v) {
  char b[sizeof v];
  std::memcpy(b, &v, sizeof v); // the wire and this machine are little-endian
  FData.append(b, sizeof b);
  return *this;
}

TAnswer &TAnswer::Text(const QString &text) {
  // Converted first, because the length on the wire counts encoded bytes, not characters of the
  // QString.
  QByteArray bytes = ToAnsi(text);
  Integer(static_cast<qint32>(bytes.size()));
  FData.append(bytes);
  return *this;
}

TAnswer &TAnswer::Number(qint64 v) {
  char buf[24];
  char *end = buf + sizeof buf;
  char *p = end;
  // Negating in unsigned arithmetic also works for the smallest qint64, whose positive value does
  // not fit the signed type. Its 19 digits and sign fit in `buf`.
  quint64 u = v < 0 ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
  // Digits come out lowest first, so they are stored backwards from the end; do-while makes zero
  // give "0".
  do {
    *--p = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0)
    *--p = '-';
  Integer(static_cast<qint32>(end - p));
  FData.append(p, end - p);
  return *this;
}

TAnswer &TAnswer::WideText(const QString &text) {
  // Counts UTF-16 units, so a character outside the basic plane counts as two.
  Integer(static_cast<qint32>(text.size()));
  for (QChar ch : text) {
    FData.append(static_cast<char>(ch.unicode() & 0xFF));
    FData.append(static_cast<char>(ch.unicode() >> 8));
  }
  return *this;
}

TAnswer &TAnswer::Bytes(const QByteArray &bytes) {
  FData.append(bytes);
  return *this;
}

namespace {
// The pinned formats written digit by digit: formatting through QDate's
// patterns costs microseconds per field, which a directory of 20000
// terminals multiplies into seconds.
void AppendDigits(char *&p, int value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10)
    p[i] = static_cast<char>('0' + value % 10);
  p += width;
}

QByteArray FormatDays(double days, bool withTime) {
  constexpr qint64 kMsPerDay = 86400000;
  static const qint64 kEpochJulian = QDate(1899, 12, 30).toJulianDay();
  // Rounding to milliseconds before the split lets a value just short of midnight carry into the
  // next day rather than print 24 hours.
  qint64 ms = std::llround(days * kMsPerDay);
  // Rounds down for negative values too, which keeps `rest` between 0 and one day. For 1.5 days,
  // `whole` is 1 and `rest` 43200000, giving 31.12.1899 12:00:00.
  qint64 whole = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  qint64 rest = ms - whole * kMsPerDay;
  int year = 0, month = 0, day = 0;
  QDate::fromJulianDay(kEpochJulian + whole).getDate(&year, &month, &day);
  // Other years do not fit the four digits written below.
  if (year < 1 || year > 9999)
    return ToAnsi(withTime ? DateTimeToStr(days) : DateToStr(days));
  char buf[32];
  char *p = buf;
  AppendDigits(p, day, 2);
  *p++ = '.';
  AppendDigits(p, month, 2);
  *p++ = '.';
  AppendDigits(p, year, 4);
  if (withTime) {
    int seconds = static_cast<int>(rest / 1000);
    *p++ = ' ';
    AppendDigits(p, seconds / 3600, 2);
    *p++ = ':';
    AppendDigits(p, seconds / 60 % 60, 2);
    *p++ = ':';
    AppendDigits(p, seconds % 60, 2);
  }
  return QByteArray(buf, p - buf);
}
} // namespace

TAnswer &TAnswer::DateTime(double days) {
  QByteArray text = FormatDays(days, true);
  Integer(static_cast<qint32>(text.size()));
  FData.append(text);
  return *this;
}

TAnswer &TAnswer::Date(double days) {
  QByteArray text = FormatDays(days, false);
  Integer(static_cast<qint32>(text.size()));
  FData.append(text);
  return *this;
}

qsizetype TAnswer::CountPlace() {
  // An offset, not a pointer, so it stays valid when later appends reallocate the buffer.
  qsizetype place = FData.size();
  Integer(0);
  return place;
}

void TAnswer::SetCount(qsizetype place, qint32 v) {
  char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
  // Four bytes replace four, so the fields after the count do not move.
  FData.replace(place, 4, b, 4);
}
