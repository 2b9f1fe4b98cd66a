/*
 * Converts dates, times and numbers between text and double, independently of the host locale. A
 * moment is whole days from the epoch plus the fraction of the day, before the epoch too. Date
 * texts of 10 or 19 characters go first to a fixed-position reader, other forms to a regular
 * expression; both end in EncodeDateTime, and the way back to text goes through DaysToDateTime.
 * The Try functions leave their output untouched on failure, where StrToDateTime and StrToDate
 * throw.
 */
#include "core/FormatSettings.h"
#include "core/Decimal.h"

#include "core/Object.h"
#include "core/PlainDateTime.h"

#include <QRegularExpression>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

const TFormatSettings &FormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

double DateToDays(const QDate &date) { return static_cast<double>(kEpoch.daysTo(date)); }

// The date must be valid: daysTo gives 0 for an invalid one, which would pass as the epoch day.
// Both parsers check it beforehand.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int msec) {
  double ms = ((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec;
  return DateToDays(QDate(year, month, day)) + ms / kMsPerDay;
}

double DateTimeToDays(const QDateTime &dt) {
  QTime t = dt.time();
  return EncodeDateTime(dt.date().year(), dt.date().month(), dt.date().day(), t.hour(),
                        t.minute(), t.second(), t.msec());
}

QDate DaysToDate(double days) { return kEpoch.addDays(static_cast<qint64>(std::floor(days))); }

QDateTime DaysToDateTime(double days) {
  // Rounding to whole milliseconds first keeps binary noise in the fraction from showing as a time
  // just short of the intended one.
  qint64 ms = std::llround(days * kMsPerDay);
  // Division rounded down, so the time stays within the day before the epoch as well: -0.25 gives
  // whole -1 and rest 64800000, that is 29.12.1899 18:00.
  qint64 whole = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
  qint64 rest = ms - whole * kMsPerDay;
  return QDateTime(kEpoch.addDays(whole), QTime::fromMSecsSinceStartOfDay(static_cast<int>(rest)));
}

double NowDays() { return DateTimeToDays(QDateTime::currentDateTime()); }

qint64 DaysToSeconds(double days) { return std::llround(days * kSecondsPerDay); }

double DateOf(double days) { return std::floor(days + 0.5 / kSecondsPerDay); }

QString DateToStr(double days) { return DaysToDateTime(days).date().toString(FormatSettings().ShortDateFormat); }

QString TimeToStr(double days) { return DaysToDateTime(days).time().toString(FormatSettings().LongTimeFormat); }

QString DateTimeToStr(double days) {
  QDateTime dt = DaysToDateTime(days);
  return dt.date().toString(FormatSettings().ShortDateFormat) + QLatin1Char(' ') +
         dt.time().toString(FormatSettings().LongTimeFormat);
}

// Returns 1 when read, 0 when the form fits but the value is refused, -1 when the form differs and
// another parser may try. The text needs no terminator, since the size test comes before any fixed
// index.
int ReadPlainDateTime(const char *text, qsizetype size, double &days, bool allowTime) {
  if (size != 10 && size != 19)
    return -1;
  const auto num = [text](int at, int len) {
    int v = 0;
    for (int i = at; i < at + len; ++i) {
      const unsigned d = static_cast<unsigned char>(text[i]) - unsigned('0');
      if (d > 9)
        return -1;
      v = v * 10 + int(d);
    }
    return v;
  };
  if (text[2] != '.' || text[5] != '.')
    return -1;
  const int day = num(0, 2), month = num(3, 2), year = num(6, 4);
  if (day < 0 || month < 0 || year < 0)
    return -1;
  int h = 0, mi = 0, se = 0;
  if (size == 19) {
    if (text[10] != ' ' || text[13] != ':' || text[16] != ':')
      return -1;
    h = num(11, 2), mi = num(14, 2), se = num(17, 2);
    if (h < 0 || mi < 0 || se < 0)
      return -1;
    if (!allowTime)
      return 0;
  }
  if (!QDate::isValid(year, month, day) || h > 23 || mi > 59 || se > 59)
    return 0;
  days = EncodeDateTime(year, month, day, h, mi, se);
  return 1;
}

namespace {
bool ParseDateTime(const QString &text, double &days, bool allowTime) {
  // The server's own forms without the general pattern.
  if (text.size() == 10 || text.size() == 19) {
    char plain[19];
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      ascii = ascii && c < 128;
      plain[i] = static_cast<char>(c);
    }
    // Only ASCII may take the short way: the cast to char cuts the code, so U+0131 would pass for
    // the digit 1. A result of 0 is final; -1 goes on to the pattern, as for "1.3.24 9:5", which
    // has 10 characters but no dot at index 2.
    if (ascii)
      if (const int r = ReadPlainDateTime(plain, text.size(), days, allowTime); r >= 0)
        return r == 1;
  }
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2})(?:\.(\d{1,3}))?)?)?\s*$)"));
  auto m = re.match(text);
  if (!m.hasMatch())
    return false;
  int year = m.captured(3).toInt();
  // Two-digit years pivot at 50: 49 is 2049, 50 is 1950.
  if (m.captured(3).size() == 2)
    year += year < 50 ? 2000 : 1900;
  QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
  if (!date.isValid())
    return false;
  int h = 0, mi = 0, s = 0, ms = 0;
  if (m.capturedLength(4) > 0) {
    if (!allowTime)
      return false;
    h = m.captured(4).toInt();
    mi = m.captured(5).toInt();
    s = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
    // The digits are a decimal fraction, so they are padded on the right: ".5" is 500 ms, ".05" is
    // 50 ms.
    if (m.capturedLength(7) > 0)
      ms = m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
    if (h > 23 || mi > 59 || s > 59)
      return false;
  }
  days = EncodeDateTime(date.year(), date.month(), date.day(), h, mi, s, ms);
  return true;
}
} // namespace

bool TryStrToDateTime(const QString &text, double &days) { return ParseDateTime(text, days, true); }
bool TryStrToDate(const QString &text, double &days) { return ParseDateTime(text, days, false); }

double StrToDateTime(const QString &text) {
  double d = 0;
  if (!TryStrToDateTime(text, d))
    throw EConvertError(QStringLiteral("'%1' - недопустимая дата и время").arg(text));
  return d;
}

double StrToDate(const QString &text) {
  double d = 0;
  if (!TryStrToDate(text, d))
    throw EConvertError(QStringLiteral("'%1' - недопустимая дата").arg(text));
  return d;
}

QString FloatToStr(double value) {
  if (std::isnan(value) || std::isinf(value))
    return QStringLiteral("0");
  // Shortest text that reads back to the same value, always with '.'.
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString PlainDecimal(double value) {
  if (!std::isfinite(value) || value == 0)
    return QStringLiteral("0");
  // The fewest significant digits that read back; 15 at most, which every
  // double keeps whatever binary noise it carries.
  char buf[64];
  std::to_chars_result res{};
  // For 1500, one digit gives 2e+03, which reads back as 2000; two digits give 1.5e+03, which
  // matches and ends the loop. Without a match the 15-digit text stays.
  for (int digits = 1; digits <= 15; ++digits) {
    res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    double back = 0;
    std::from_chars(buf, res.ptr, back);
    if (back == value)
      break;
  }
  const std::string text(buf, res.ptr);
  const size_t e = text.find('e');
  std::string mantissa;
  for (size_t i = 0; i < e; ++i)
    if (std::isdigit(static_cast<unsigned char>(text[i])))
      mantissa += text[i];
  // Zeros remain when the loop ran to 15 digits: 0.1 + 0.2 arrives as 3.00000000000000e-01 and
  // shrinks to "3", printed as 0.3.
  while (mantissa.size() > 1 && mantissa.back() == '0')
    mantissa.pop_back();
  const int point = std::stoi(text.substr(e + 1)) + 1; // digits before the decimal point
  std::string out = text[0] == '-' ? "-" : "";
  // The three cases place the point: 0.0001 has point -3 and gets three zeros after "0."; 1500 has
  // mantissa "15" and point 4, so two zeros follow; 12.5 has "125" and point 2, so it is split.
  if (point <= 0) {
    out += "0." + std::string(static_cast<size_t>(-point), '0') + mantissa;
  } else if (point >= static_cast<int>(mantissa.size())) {
    out += mantissa + std::string(static_cast<size_t>(point) - mantissa.size(), '0');
  } else {
    out += mantissa.substr(0, static_cast<size_t>(point)) + '.' + mantissa.substr(static_cast<size_t>(point));
  }
  return QString::fromLatin1(out.c_str());
}

bool TryStrToFloat(const QString &text, double &value) {
  QString t = text.trimmed();
  // A comma is always a decimal separator, never a thousands one: "1,234" reads as 1.234, and
  // "1,234.5" is refused for its two points.
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty())
    return false;
  bool ok = false;
  double v = t.toDouble(&ok);
  if (!ok || std::isnan(v) || std::isinf(v))
    return false;
  value = v;
  return true;
}

bool TryStrToInt(const QString &text, qint64 &value) {
  bool ok = false;
  // Base 10 is fixed, so "010" is ten and "0x10" is refused, as is a number beyond the qint64
  // range.
  qint64 v = text.trimmed().toLongLong(&ok, 10);
  if (!ok)
    return false;
  value = v;
  return true;
}
