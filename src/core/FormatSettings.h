#pragma once
// Regional formats pinned for the whole program (Russian by default),
// independent of the host locale, and the day-count date-time helpers.
#include <QDateTime>
#include <QString>

struct TFormatSettings {
  QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  QString LongTimeFormat = QStringLiteral("HH:mm:ss");
  QChar DateSeparator = QLatin1Char('.');
  QChar TimeSeparator = QLatin1Char(':');
  QChar DecimalSeparator = QLatin1Char('.');
};

const TFormatSettings &FormatSettings();

// Date-times are day counts since 30.12.1899, the fraction being the time.
constexpr double kSecondsPerDay = 86400.0;
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                      int second = 0, int msec = 0);
double DateToDays(const QDate &date);
double DateTimeToDays(const QDateTime &dateTime);
QDate DaysToDate(double days);
QDateTime DaysToDateTime(double days);
double NowDays();
// Whole seconds since the epoch of day counts; compare date-times with these.
qint64 DaysToSeconds(double days);
inline bool SameSecond(double a, double b) { return DaysToSeconds(a) == DaysToSeconds(b); }
// The date part only (whole days).
double DateOf(double days);

// Texts in the pinned formats.
QString DateToStr(double days);                 // dd.MM.yyyy
QString TimeToStr(double days);                 // HH:mm:ss
QString DateTimeToStr(double days);             // dd.MM.yyyy HH:mm:ss
// Accepts d.M.yyyy (or yy) with an optional H:mm[:ss[.zzz]] part.
bool TryStrToDateTime(const QString &text, double &days);
bool TryStrToDate(const QString &text, double &days);
// Throw EConvertError with the system's message when the text is not a date.
double StrToDateTime(const QString &text);
double StrToDate(const QString &text);

// Numbers: written with '.', read with '.' or ','.
QString FloatToStr(double value);
bool TryStrToFloat(const QString &text, double &value);
bool TryStrToInt(const QString &text, qint64 &value);
