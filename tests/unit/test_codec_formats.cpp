/*
 * Checks the conversions that carry text, dates, numbers and stream fields between program values
 * and their stored form. Dates are doubles counting days from 30 December 1899 with the time of
 * day as the fraction, so computed times are compared by SameSecond. Bad input is reported in two
 * ways: the Try functions return false, while StrToDateTime and the stream reads throw. A stream
 * has one position, so a test rewinds it after writing and reads the fields in the order they were
 * written.
 */
#include "core/Decimal.h"
#include "core/FormatSettings.h"
#include "core/PlainDateTime.h"
#include "core/Stream.h"
#include "core/TextCodec.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Codec, AllBytesRoundTrip) {
  QByteArray all;
  for (int b = 0; b < 256; ++b)
    all.append(static_cast<char>(b));
  QString text = FromAnsi(all);
  ASSERT_EQ(text.size(), 256);
  // The way back succeeds only if no two bytes share a character. That includes 0x98, which
  // Windows-1251 leaves unassigned.
  EXPECT_EQ(ToAnsi(text), all);
  EXPECT_EQ(text[0xC0], QChar(0x0410)); // А
  EXPECT_EQ(text[0xFF], QChar(0x044F)); // я
  EXPECT_EQ(text[0xA8], QChar(0x0401)); // Ё
  EXPECT_EQ(text[0xB9], QChar(0x2116)); // №
  EXPECT_EQ(text[0x88], QChar(0x20AC)); // €
}

TEST(Codec, UnmappableCharactersBecomeQuestionMarks) {
  // Each character gives one byte, known or not, so the text keeps its length: Ж is C6, the
  // Chinese character is the question mark, € is 88.
  EXPECT_EQ(ToAnsi(QStringLiteral("Ж中€")), QByteArray("\xC6?\x88"));
  EXPECT_EQ(ToAnsi(QString()), QByteArray());
}

TEST(Formats, DayCounts) {
  EXPECT_EQ(EncodeDateTime(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDateTime(1900, 1, 1), 2.0);
  // Noon is half a day, hence the .5.
  EXPECT_DOUBLE_EQ(EncodeDateTime(2024, 12, 7, 12), 45633.5);
  double d = EncodeDateTime(2026, 12, 15, 10, 0, 0);
  EXPECT_EQ(DateTimeToStr(d), QStringLiteral("15.12.2026 10:00:00"));
  EXPECT_EQ(DateToStr(d), QStringLiteral("15.12.2026"));
  EXPECT_EQ(DaysToDateTime(d), QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
  EXPECT_TRUE(SameSecond(d, d + 0.4 / kSecondsPerDay));
  EXPECT_FALSE(SameSecond(d, d + 1.0 / kSecondsPerDay));
  // A whole hour built by adding fractions still lands on the hour.
  double t = EncodeDateTime(2026, 12, 15);
  // 1/24 has no exact binary form, so the sum may end slightly off midnight. Cutting off the
  // fraction could then print 23:59:59 of the 15th; the formatting and DateOf must both round to
  // the second first.
  for (int i = 0; i < 24; ++i)
    t += 1.0 / 24;
  EXPECT_EQ(DateTimeToStr(t), QStringLiteral("16.12.2026 00:00:00"));
  EXPECT_EQ(DateOf(t), EncodeDateTime(2026, 12, 16));
}

TEST(Formats, ParsingDatesAndNumbers) {
  struct Case {
    const char *text;
    bool ok;
    double value;
  } cases[] = {
      {"15.12.2026 10:00:00", true, EncodeDateTime(2026, 12, 15, 10)},
      {"5.3.2026 7:05", true, EncodeDateTime(2026, 3, 5, 7, 5)},
      {"15.12.2026", true, EncodeDateTime(2026, 12, 15)},
      {"01.01.25 00:00:01", true, EncodeDateTime(2025, 1, 1, 0, 0, 1)},
      {"31.02.2026", false, 0},
      {"15.12.2026 24:00:00", false, 0},
      {"2026-12-15", false, 0},
      {"", false, 0},
      // The server's own forms are read without the general pattern; the
      // same rules hold there.
      {"29.02.2024 23:59:59", true, EncodeDateTime(2024, 2, 29, 23, 59, 59)},
      {"29.02.2025 00:00:00", false, 0},
      {"15.12.2026 10:60:00", false, 0},
      {"15.12.2026 10:00:60", false, 0},
      {"00.12.2026", false, 0},
      {"15.13.2026", false, 0},
      {"15.12.0000", false, 0},
      {"1a.12.2026", false, 0},
      {"15/12/2026", false, 0},
      {"15.12.2026T10:00:00", false, 0},
      {" 15.12.2026", true, EncodeDateTime(2026, 12, 15)},
      {"15.12.2026 10:00:00 ", true, EncodeDateTime(2026, 12, 15, 10)},
  };
  // The value is compared only for accepted texts; a refused one has 0 in the table merely as a
  // filler.
  for (const Case &c : cases) {
    double v = -1;
    EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_TRUE(SameSecond(v, c.value)) << c.text;
    }
  }
  double d = 0;
  // The date-only parser refuses a text with a time instead of dropping the time.
  EXPECT_FALSE(TryStrToDate(QStringLiteral("15.12.2026 10:00:00"), d));
  EXPECT_TRUE(TryStrToDate(QStringLiteral("15.12.2026"), d));
  EXPECT_TRUE(SameSecond(d, EncodeDateTime(2026, 12, 15)));
  // Straight from bytes: in the form, not valid, or another form.
  EXPECT_EQ(ReadPlainDateTime("15.12.2026 10:00:00", 19, d, true), 1);
  // The last argument tells whether a time may follow the date: the same text gives 1 with it and
  // 0 without.
  EXPECT_EQ(ReadPlainDateTime("15.12.2026 10:00:00", 19, d, false), 0);
  EXPECT_EQ(ReadPlainDateTime("31.04.2026", 10, d, false), 0);
  // -1 is not a refusal: single-digit fields are another form, and the general parser accepts this
  // very text above.
  EXPECT_EQ(ReadPlainDateTime("5.3.2026 7:05", 13, d, true), -1);
  EXPECT_THROW(StrToDateTime(QStringLiteral("вчера")), EConvertError);

  double f = 0;
  EXPECT_TRUE(TryStrToFloat(QStringLiteral("12,5"), f));
  EXPECT_EQ(f, 12.5);
  EXPECT_TRUE(TryStrToFloat(QStringLiteral(" -0.25 "), f));
  EXPECT_EQ(f, -0.25);
  EXPECT_FALSE(TryStrToFloat(QStringLiteral("abc"), f));
  // Many number parsers accept "nan"; here it must fail, or a NaN could pass for a measured value.
  EXPECT_FALSE(TryStrToFloat(QStringLiteral("nan"), f));
  EXPECT_EQ(FloatToStr(12.5), QStringLiteral("12.5"));
}

TEST(Stream, FieldsAndShortReads) {
  TMemoryStream s;
  s.WriteInteger(-5);
  s.WriteText(QStringLiteral("Взлет"));
  s.WriteWideText(QStringLiteral("вызов"));
  s.WriteByte(1);
  s.Seek(0);
  EXPECT_EQ(s.ReadInteger(), -5);
  EXPECT_EQ(s.ReadText(), QStringLiteral("Взлет"));
  EXPECT_EQ(s.ReadWideText(), QStringLiteral("вызов"));
  EXPECT_EQ(s.ReadByte(), 1);
  // All fields are consumed, so even one more byte is an error and not a zero.
  EXPECT_THROW(s.ReadByte(), EReadError);

  // A length beyond what remains is refused before anything is allocated.
  TMemoryStream bad;
  bad.WriteInteger(0x7FFFFFFF);
  bad.Seek(0);
  EXPECT_THROW(bad.ReadText(), EReadError);
  // The failed read may have consumed the length, so the stream is rewound to give the wide text
  // the same bad length.
  bad.Seek(0);
  EXPECT_THROW(bad.ReadWideText(), EReadError);
  TMemoryStream negative;
  negative.WriteInteger(-1);
  // A negative length must be caught as well; converted to an unsigned size it would become huge.
  negative.Seek(0);
  EXPECT_THROW(negative.ReadText(), EReadError);
}

// Texts that travel to the server: the shortest decimal that reads back, at
// most 15 significant digits, a point, never an exponent.
TEST(Formats, PlainDecimalIsShortNoExponentFifteenDigitsAtMost) {
  // 0.1 + 0.2 is really 0.30000000000000004; fifteen digits bring it back to 0.3. Negative zero
  // loses its sign, and 1e20 is written out in full.
  const struct {
    double value;
    const char *text;
  } cases[] = {
      {0.1 + 0.2, "0.3"},         {1e-4, "0.0001"},       {0.3, "0.3"},
      {-2.5, "-2.5"},             {1500, "1500"},         {1e20, "100000000000000000000"},
      {0, "0"},                   {-0.0, "0"},            {123456.789, "123456.789"},
      {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"}, {-1.25e-7, "-0.000000125"},
      {70, "70"},                 {5.05, "5.05"},
  };
  for (const auto &c : cases) {
    const QString text = PlainDecimal(c.value);
    EXPECT_EQ(text.toStdString(), c.text) << c.value;
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(text, back)) << c.text;
    // The tolerance is relative because fifteen digits cut the tail of values such as 1/3. For
    // zero it shrinks to nothing, so zero must read back exactly.
    EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-14) << c.text;
  }
  // Neither NaN nor infinity has a decimal form, so both are sent as 0.
  EXPECT_EQ(PlainDecimal(std::nan("")), QStringLiteral("0"));
  EXPECT_EQ(PlainDecimal(HUGE_VAL), QStringLiteral("0"));
}
