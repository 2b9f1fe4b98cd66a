// The decoder framework: base readers, the empty grid, the conversion
// helpers and the registry, on in-memory answers.
#include "driver/DriverClient.h"
#include "test_decoder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <limits>

using supported::FormatFixed;

namespace {
// The base behaviour only: a model that converts nothing.
class TPlain : public supported::TDevice {
public:
  using TDevice::TDevice;
  // Reports success without touching the report, so the tests see rows just as the base class
  // leaves them. The using lines below make further base operations callable from the tests.
  bool ReportConversion(TReport *) override { return true; }
  using TDevice::ReadColumnsList;
  using TDevice::ReadFirstAndLast;
  using TDevice::ReadTypedSystems;
  using TDevice::WriteColumnsList;
};
} // namespace

// The expected texts follow from two limits: ten significant digits, then the decimals asked for,
// with halves going away from zero. So 123456.1234567 is cut to 123456.1235 and padded to
// 123456.123500 at six decimals. 2.675 is stored slightly below its written value and still has to
// give 2.68.
TEST(DecoderFormat, FixedRoundsHalfAwayAtTenDigitsWithoutNegativeZero) {
  // Once the rounded value needs more than ten integer digits, the text changes to exponent form
  // with nine decimals, whatever number was asked for: 9999999999.5 becomes 1.000000000E+10, while
  // 4999999999.96 still fits as 5000000000.0. A result of nothing but zeros loses its minus sign,
  // as -0.0004 at three decimals does.
  struct {
    double value;
    int decimals;
    const char *text;
  } cases[] = {
      {0.125, 2, "0.13"},        {-0.125, 2, "-0.13"},      {2.675, 2, "2.68"},
      {1.5, 0, "2"},             {-2.5, 0, "-3"},           {-0.0004, 3, "0.000"},
      {-0.0, 2, "0.00"},         {9.9996, 3, "10.000"},     {0.05, 1, "0.1"},
      {1e-7, 3, "0.000"},        {1234.5, 4, "1234.5000"},  {123456.1234567, 6, "123456.123500"},
      {4999999999.96, 1, "5000000000.0"}, {12345678901.5, 2, "1.234567890E+10"}, {0, 3, "0.000"},
      {999.9996, 3, "1000.000"}, {9999999999.5, 0, "1.000000000E+10"}, {-9999999999.5, 0, "-1.000000000E+10"},
      {1.5e-300, 2, "0.00"},     {-1.5e-300, 2, "0.00"},    {0.000123456789, 18, "0.000123456789000000"},
      {1e300, 1, "1.000000000E+300"}, {12.3456, 0, "12"},   {-7.25, 1, "-7.3"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatFixed(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value << " " << c.decimals;
}

// A row's texts share one block of storage; each must still behave as a
// text of its own: right contents, terminated, unaffected by a neighbour's
// change, and nothing half-read from a short answer.
TEST(DecoderHelpers, RowTextsShareStorageYetStayTheirOwn) {
  const QStringList texts = {QStringLiteral("1.5"), QString(), QStringLiteral("Тепло"), QStringLiteral("x")};
  TMemoryStream b;
  for (const QString &t : texts)
    b.WriteText(t);
  const QByteArray whole = b.Data();
  b.Seek(0);
  QStringList read = {QStringLiteral("before")};
  // ReadTexts appends: the entry already in the list stays in front and the four texts land at
  // indices 1 to 4.
  b.ReadTexts(4, read);
  ASSERT_EQ(read, QStringList{QStringLiteral("before")} + texts);
  EXPECT_EQ(b.Remaining(), 0);
  for (const QString &t : read)
    EXPECT_EQ(t.utf16()[t.size()], 0) << t.toStdString();
  // Growing a text in place would run into its neighbour in the block, so "x" right behind this
  // one must come through intact.
  read[3].append(QStringLiteral("вод"));
  read[2] += QStringLiteral("!"); // the empty one
  EXPECT_EQ(read, (QStringList{QStringLiteral("before"), QStringLiteral("1.5"), QStringLiteral("!"),
                               QStringLiteral("Тепловод"), QStringLiteral("x")}));
  // The first cut falls inside the first text; the second loses only the final byte, after three
  // texts that are complete. Both must throw with the list still empty and the position still at
  // 0, so a read takes all the texts or none.
  for (qsizetype cut : {qsizetype(2), whole.size() - 1}) {
    TMemoryStream shortAnswer(whole.left(cut));
    QStringList none;
    EXPECT_THROW(shortAnswer.ReadTexts(4, none), EReadError) << cut;
    EXPECT_TRUE(none.isEmpty()) << cut;
    EXPECT_EQ(shortAnswer.Position(), 0) << cut;
  }

  supported::TRowTexts row;
  QStringList cells = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  // SetFixed only gathers; the cells change at Flush. Indices may come in any order, and a cell
  // that was not set, here "b", keeps its text.
  row.SetFixed(2, 1234.5678, 2);
  row.SetFixed(0, -0.0004, 3);
  row.SetFixed(7, 1, 0); // past the row: dropped
  row.Flush(cells);
  EXPECT_EQ(cells, (QStringList{QStringLiteral("0.000"), QStringLiteral("b"), QStringLiteral("1234.57")}));
  EXPECT_EQ(cells[2].utf16()[cells[2].size()], 0);
  cells[0].append(QLatin1Char('1'));
  EXPECT_EQ(cells[2], QStringLiteral("1234.57"));
  row.Flush(cells); // nothing gathered since: nothing changes
  EXPECT_EQ(cells[0], QStringLiteral("0.0001"));
  // In order, with a text kept as it is, into a list another row shares.
  const QStringList shared = {QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---")};
  // The assignment only shares the list's data. Flush has to detach its copy before writing, or
  // "FF" would show up in the other list as well.
  cells = shared;
  row.Set(0, QStringLiteral("FF"));
  row.SetFixed(1, 2.675, 2);
  row.SetFixed(3, 1, 0); // past the row: dropped
  row.Flush(cells);
  EXPECT_EQ(cells, (QStringList{QStringLiteral("FF"), QStringLiteral("2.68"), QStringLiteral("---")}));
  EXPECT_EQ(shared, (QStringList{QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("---")}));
}

TEST(DecoderHelpers, MissingAndPreviousReading) {
  TReportItems src(4);
  src[0].Strings = {QStringLiteral("10"), QStringLiteral("5")};
  // The second cell counts as missing although it carries a fraction, so the check is not a plain
  // comparison with the text 2147483647.
  src[1].Strings = {QStringLiteral("2147483647"), QStringLiteral("2147483647.5")};
  src[2].Strings = {QStringLiteral("2147483647"), QStringLiteral("")};
  src[3].Strings = {QStringLiteral("14"), QStringLiteral("8")};
  EXPECT_TRUE(supported::IsMissing(src[1], 1));
  EXPECT_TRUE(supported::IsMissing(src[2], 1)) << "an empty cell has no value";
  EXPECT_FALSE(supported::IsMissing(src[3], 0));
  EXPECT_TRUE(supported::IsMissing(src[0], 5)) << "past the last cell";
  // The search passes over the gap back to the last valid reading.
  EXPECT_DOUBLE_EQ(supported::PreviousValue(src, 3, 0), 10);
  // From row 3 the search steps over the empty cell in row 2 and 2147483647.5 in row 1, and ends
  // at the 5 in row 0.
  EXPECT_DOUBLE_EQ(supported::PreviousValue(src, 3, 1), 5);
  // A real reading of 0 gives the same result, so the caller cannot tell the two apart by the
  // value.
  EXPECT_DOUBLE_EQ(supported::PreviousValue(src, 0, 0), 0) << "the first reading has none";
  // Passing the other marker does not turn 2147483647 into a reading; rows 2 and 1 are still
  // passed over.
  EXPECT_DOUBLE_EQ(supported::PreviousValue(src, 3, 0, supported::kMissingMarkerElectric), 10);
}

TEST(DecoderHelpers, GridIndexMatchesToTheSecondAndFirstDuplicateWins) {
  TReportItems items(3);
  items[0].DateTime = EncodeDateTime(2024, 3, 5, 1);
  items[1].DateTime = EncodeDateTime(2024, 3, 5, 2);
  items[2].DateTime = EncodeDateTime(2024, 3, 5, 2);
  supported::TGridIndex grid(items);
  EXPECT_EQ(grid.Find(EncodeDateTime(2024, 3, 5, 2)), 1);
  // A day count a hair off the second still names it; a half hour does not.
  EXPECT_EQ(grid.Find(EncodeDateTime(2024, 3, 5, 1) + 1e-9), 0);
  EXPECT_EQ(grid.Find(EncodeDateTime(2024, 3, 5, 1, 30)), -1);
}

TEST(DecoderBase, ReadsTheTableAndRefusesImpossibleCounts) {
  TPlain d(nullptr, nullptr);
  TReport r;
  // The date is a column but not a cell: it goes to DateTime, so three columns give two strings
  // per row. Columns[1] therefore belongs to Strings[0].
  auto ok = TableAnswer({QStringLiteral("Дата"), QStringLiteral("Q1"), QStringLiteral("T1")},
                                 {{At(5, 3, 2024), QStringLiteral("1.5"), QString()}});
  ASSERT_TRUE(d.ReportReadData(ok.get(), &r));
  ASSERT_EQ(r.Columns.size(), 3u);
  EXPECT_EQ(r.Columns[1].Name, QStringLiteral("Q1"));
  ASSERT_EQ(r.Source.size(), 1u);
  EXPECT_EQ(r.Source[0].Strings, (QStringList{QStringLiteral("1.5"), QString()})) << "count 0 is an empty text";
  EXPECT_TRUE(SameSecond(r.Source[0].DateTime, EncodeDateTime(2024, 3, 5)));

  auto headerOnly = TableAnswer({QStringLiteral("Дата"), QStringLiteral("Q1")}, {});
  ASSERT_TRUE(d.ReportReadData(headerOnly.get(), &r));
  // The report still held a row from the answer before; reading replaces the rows and does not add
  // to them.
  EXPECT_TRUE(r.Source.empty());

  // Writes any pair of counts but only one text after them, so the counts promise more than the
  // answer holds.
  auto counts = [](qint32 c, qint32 rows) {
    return AnswerPacket([&](TAnswer &b) {
      b.Integer(c);
      b.Integer(rows);
      b.Text(QStringLiteral("Дата"));
    });
  };
  // 1x0 is refused although a table with only a header reads well, so a row count of zero is not
  // how an answer says it has no rows. For the last pair a 32-bit product would wrap to 1, which
  // is just the number of texts present; the check must not be made in that width.
  for (auto [c, rows] : {std::pair{1, 0}, {0, 1}, {-1, 2}, {1, 0x7FFFFFFF}, {0x7FFFFFFF, 0x7FFFFFFF}}) {
    auto bad = counts(c, rows);
    EXPECT_THROW(d.ReportReadData(bad.get(), &r), EReadError) << c << "x" << rows;
  }
  auto notDate = TableAnswer({QStringLiteral("Дата")}, {{QStringLiteral("вчера")}});
  // A well-formed table with a bad date fails as a conversion error, which keeps it apart from the
  // read error for a wrong shape.
  EXPECT_THROW(d.ReportReadData(notDate.get(), &r), EConvertError);
  TPacketClient noItem;
  EXPECT_THROW(d.ReportReadData(&noItem, &r), EReadError);
}

TEST(DecoderBase, UnitsMatchNamesExactlyAndShowEveryColumn) {
  TPlain d(nullptr, nullptr);
  TReport r;
  r.Columns = Cols({QStringLiteral("Дата"), QStringLiteral("Q1"), QStringLiteral("t1")});
  auto p = UnitsAnswer({{QStringLiteral("Q1"), QStringLiteral("Гкал")}, {QStringLiteral("T1"), QStringLiteral("°C")}});
  ASSERT_TRUE(d.ReportReadUnits(p.get(), &r));
  EXPECT_EQ(r.Columns[1].Value, QStringLiteral("Гкал"));
  EXPECT_EQ(r.Columns[2].Value, QString()) << "names compare case-sensitively";
  // Showing a column does not depend on its unit: t1 got none and is shown all the same.
  for (const TReportColumn &c : r.Columns)
    EXPECT_TRUE(c.Show);
  auto huge = AnswerPacket([](TAnswer &b) {
    b.Integer(0);
    b.Integer(1 << 30);
  });
  // An impossible count makes the units reader return false, where the table reader above throws.
  EXPECT_FALSE(d.ReportReadUnits(huge.get(), &r));
}

TEST(DecoderBase, EmptyGridByReportType) {
  auto source = [](std::initializer_list<double> times) {
    TReportItems s;
    for (double t : times) {
      TReportItem i;
      i.DateTime = t;
      i.Strings = {QStringLiteral("1"), QStringLiteral("2")};
      s.push_back(i);
    }
    return s;
  };
  // The type decides where the grid's times come from. Hourly and monthly grids follow the source
  // rows: 9:00, 10:30 and 11:00 give the two hours 10:00 and 11:00. A daily grid fills the month
  // given by Up, so February has 29 rows in 2024 and 28 in 2023, with or without source rows.
  struct {
    const char *name;
    TReportType type;
    // Only the free period uses both ends. It goes by whole days: from 27 February 15:00 to 2
    // March 2024 makes five rows, the first at midnight of the 27th. The daily cases leave Down at
    // 0.
    double up, down;
    TReportItems src;
    size_t rows;
    double first, last;
  } cases[] = {
      {"hour: base row dropped, 10:30 cut to 10:00", rtHour, 0, 0,
       source({EncodeDateTime(2024, 3, 5, 9), EncodeDateTime(2024, 3, 5, 10, 30), EncodeDateTime(2024, 3, 5, 11)}), 2,
       EncodeDateTime(2024, 3, 5, 10), EncodeDateTime(2024, 3, 5, 11)},
      {"hour: empty answer", rtHour, 0, 0, {}, 0, 0, 0},
      {"day: leap February", rtDaily, EncodeDateTime(2024, 2, 1), 0, source({EncodeDateTime(2024, 1, 31)}), 29,
       EncodeDateTime(2024, 2, 1), EncodeDateTime(2024, 2, 29)},
      {"day: common February", rtDaily, EncodeDateTime(2023, 2, 1), 0, {}, 28, EncodeDateTime(2023, 2, 1),
       EncodeDateTime(2023, 2, 28)},
      {"month: source times", rtMonthly, 0, 0, source({EncodeDateTime(2023, 12, 1), EncodeDateTime(2024, 1, 1)}), 2,
       EncodeDateTime(2023, 12, 1), EncodeDateTime(2024, 1, 1)},
      {"free period, ends included", rtAny, EncodeDateTime(2024, 2, 27, 15), EncodeDateTime(2024, 3, 2), {}, 5,
       EncodeDateTime(2024, 2, 27), EncodeDateTime(2024, 3, 2)},
  };
  TPlain d(nullptr, nullptr);
  for (auto &c : cases) {
    TReport r;
    r._Type = c.type;
    r.Up = c.up;
    r.Down = c.down;
    r.Source = c.src;
    ASSERT_TRUE(d.ReportPrepare(&r)) << c.name;
    ASSERT_EQ(r.Items.size(), c.rows) << c.name;
    // An empty grid has no front or back row to look at.
    if (c.rows == 0)
      continue;
    EXPECT_TRUE(SameSecond(r.Items.front().DateTime, c.first)) << c.name;
    EXPECT_TRUE(SameSecond(r.Items.back().DateTime, c.last)) << c.name;
    // The width of a grid row is taken from the source rows. Without any, a row has its date and
    // no cells at all.
    const qsizetype cells = c.src.empty() ? 0 : 2;
    for (const TReportItem &i : r.Items) {
      EXPECT_EQ(i.Status, rdsNoData);
      EXPECT_EQ(i.Strings.size(), cells) << c.name;
      for (const QString &s : i.Strings)
        EXPECT_EQ(s, QStringLiteral("---"));
    }
  }
  TReport backwards;
  backwards._Type = rtAny;
  backwards.Up = EncodeDateTime(2024, 3, 5);
  backwards.Down = EncodeDateTime(2024, 3, 4);
  // A period that ends before it starts is an error for the free type, not an empty grid.
  EXPECT_THROW(d.ReportPrepare(&backwards), EConvertError);
}

TEST(DecoderBase, AbnormalSituationsGroupByDayInArrivalOrder) {
  TPlain d(nullptr, nullptr);
  TReportErrors e;
  e.Columns = Cols({QStringLiteral("Дата"), QStringLiteral("Код"), QStringLiteral("Текст ошибки")});
  auto answer = [](const std::vector<QStringList> &rows) {
    return AnswerPacket([&](TAnswer &b) {
      // This number does not set the row width: the rows are three texts wide, as e.Columns says,
      // and still read correctly with a 7 here.
      b.Integer(7);
      b.Integer(static_cast<qint32>(rows.size()));
      for (const QStringList &r : rows)
        for (const QString &s : r)
          b.Text(s);
    });
  };
  auto none = answer({});
  // Stands for a group left from an earlier answer; an answer without rows has to clear it.
  e.Items.resize(1);
  ASSERT_TRUE(d.ReportReadErrors(none.get(), &e)) << "no situations is a success";
  EXPECT_TRUE(e.Items.empty());

  auto rows = answer({{At(5, 3, 2024, 3, 15), QStringLiteral("4"), QStringLiteral("Отказ")},
                               {At(5, 3, 2024, 14), QStringLiteral("2147483647"), QStringLiteral("Нет питания")},
                               {At(6, 3, 2024, 1), QStringLiteral("1"), QStringLiteral("x")},
                               {At(5, 3, 2024, 20), QStringLiteral("1"), QStringLiteral("y")}});
  ASSERT_TRUE(d.ReportReadErrors(rows.get(), &e));
  // A row is compared with the group opened last, not with all of them: the days 5, 5, 6, 5 make
  // groups of two, one and one.
  ASSERT_EQ(e.Items.size(), 3u) << "a day that comes back later opens a new group";
  EXPECT_EQ(e.Items[0].Count(), 2);
  EXPECT_TRUE(SameSecond(e.Items[0].Day, EncodeDateTime(2024, 3, 5, 3, 15))) << "the day keeps the row's time";
  EXPECT_EQ(e.Items[0].Items[1].Strings, (QStringList{QStringLiteral("---"), QStringLiteral("Нет питания")}));

  auto lying = AnswerPacket([](TAnswer &b) {
    b.Integer(0);
    b.Integer(1000);
  });
  // A thousand rows are claimed and no text follows. Like the negative count below, this returns
  // false and does not throw.
  EXPECT_FALSE(d.ReportReadErrors(lying.get(), &e));
  auto negative = AnswerPacket([](TAnswer &b) {
    b.Integer(0);
    b.Integer(-3);
  });
  EXPECT_FALSE(d.ReportReadErrors(negative.get(), &e));
}

TEST(DecoderBase, LastReadingTemperatureAndColumnChoice) {
  TPlain d(nullptr, nullptr);
  TReport r;
  auto last = TableAnswer({QStringLiteral("Дата"), QStringLiteral("Q1")},
                                   {{At(1, 3, 2024), QStringLiteral("1")}, {At(2, 3, 2024), QStringLiteral("2147483647")}});
  // The latest reading comes from the last row, 2 March, and its marker is shown as dashes.
  ASSERT_TRUE(d.ReportReadDataLast(last.get(), &r));
  EXPECT_TRUE(SameSecond(r.LastData.DateTime, EncodeDateTime(2024, 3, 2)));
  EXPECT_EQ(r.LastData.Strings, QStringList{QStringLiteral("---")});

  auto firstLast = TableAnswer({QStringLiteral("Дата"), QStringLiteral("Q1")}, {{At(1, 3, 2024), QStringLiteral("7")}});
  ASSERT_TRUE(d.ReadFirstAndLast(firstLast.get(), &r)) << "a missing second row leaves the latest reading empty";
  EXPECT_EQ(r.FirstData.Strings, QStringList{QStringLiteral("7")});
  // The missing reading still has one cell for each data column, here a single empty text, so it
  // differs from a list without cells.
  EXPECT_EQ(r.LastData.Strings, QStringList{QString()});
  auto lowestRowCount = AnswerPacket([](TAnswer &b) {
    b.Integer(1);
    // Subtracting even 1 from this value would overflow a signed 32-bit integer. This reader takes
    // the negative count as "no rows", where ReportReadData refuses it.
    b.Integer(std::numeric_limits<qint32>::min());
    b.Text(QStringLiteral("Дата"));
  });
  EXPECT_TRUE(d.ReadFirstAndLast(lowestRowCount.get(), &r)) << "no rows, no overflow";
  EXPECT_EQ(r.FirstData.Strings, QStringList{});

  auto temp = AnswerPacket([](TAnswer &b) {
    b.Integer(1);
    for (const QString &s : {At(5, 3, 2024, 1), QStringLiteral("-12.5"), QStringLiteral("abc"), QStringLiteral("80")})
      b.Text(s);
    // Five settings follow the temperature rows, sent as texts. The third, 75, arrives in
    // TemperatureMax; "x" is not a number, and the matching setting reads as 0.
    for (const char *s : {"3", "60", "75", "5", "x"})
      b.Text(QString::fromLatin1(s));
    b.Text(QStringLiteral("ГВС с циркуляцией"));
  });
  ASSERT_TRUE(d.ReportReadTemperature(temp.get(), &r));
  ASSERT_EQ(r.Temperature.size(), 1u);
  EXPECT_DOUBLE_EQ(r.Temperature[0].TDayFromForecast, -12.5);
  EXPECT_DOUBLE_EQ(r.Temperature[0].T72h, 0) << "not a number reads as 0";
  EXPECT_DOUBLE_EQ(r.TemperatureMax, 75);
  EXPECT_DOUBLE_EQ(r.TemperatureDeflexNight, 0);
  EXPECT_EQ(r.SystemHWName, QStringLiteral("ГВС с циркуляцией"));

  r.Columns = Cols({QStringLiteral("Дата"), QStringLiteral("Q1"), QStringLiteral("T1"), QStringLiteral("T2")});
  r.Columns[0].Show = true;
  auto chosen = AnswerPacket([](TAnswer &b) {
    b.Integer(0);
    b.Integer(2);
    b.Text(QStringLiteral("T1"));
    b.Text(QStringLiteral("T2"));
  });
  ASSERT_TRUE(d.ReadColumnsList(chosen.get(), &r));
  // The answer names data columns only, so the date column is not hidden for being absent from it;
  // Q1 is.
  EXPECT_TRUE(r.Columns[0].Show);
  EXPECT_FALSE(r.Columns[1].Show);
  EXPECT_TRUE(r.Columns[2].Show && r.Columns[3].Show);

  TPacketClient request;
  // WriteColumnsList fills the stream in the third item, so the request must already hold one
  // there.
  request.Data = {TData::String(QStringLiteral("1")), TData::String(QStringLiteral("1")),
                  TData::Buff(std::make_shared<TMemoryStream>())};
  ASSERT_TRUE(d.WriteColumnsList(&request, &r));
  TMemoryStream &b = *request.Data[2].IsBuff;
  // The count is a single byte here, while the answer read above sends it as an integer. The date
  // column is shown but neither counted nor written, which gives 2 and not 3.
  EXPECT_EQ(b.ReadByte(), 2);
  EXPECT_EQ(b.ReadText(), QStringLiteral("T1"));
  EXPECT_EQ(b.ReadText(), QStringLiteral("T2"));
  EXPECT_EQ(b.Remaining(), 0);
}

TEST(DecoderBase, TypedSystemListAndSystemNumber) {
  TPlain d(nullptr, nullptr);
  TDeviceSystems s;
  // Two blocks, each a count followed by pairs: name and type, then name and the user's own type.
  // The second is matched to the first by name, so its order does not matter and the unknown
  // "Система 9" is dropped without adding a system.
  auto p = AnswerPacket([](TAnswer &b) {
    b.Integer(2);
    for (const char *t : {"Система 1", "Отопление", "Система 2", "ГВС"})
      b.Text(QString::fromUtf8(t));
    b.Integer(2);
    for (const char *t : {"Система 2", "ГВС циркуляция", "Система 9", "чужая"})
      b.Text(QString::fromUtf8(t));
  });
  ASSERT_TRUE(d.ReadTypedSystems(p.get(), &s));
  ASSERT_EQ(s.Items.size(), 2u);
  EXPECT_EQ(s.Items[1]._Type, QStringLiteral("ГВС"));
  EXPECT_EQ(s.Items[1].UserType, QStringLiteral("ГВС циркуляция"));
  EXPECT_TRUE(s.Items[0].UserType.isEmpty());

  // 0 means "no number". The name must be the prefix, a space and digits with nothing after them,
  // so the trailing space in the last case spoils it. 300 is out of range and also gives 0, not a
  // cut-off value.
  struct {
    const char *name;
    int number;
  } numbers[] = {{"Система 2", 2}, {"Система 12", 12}, {"Система 300", 0}, {"Система x", 0}, {"Схема 1", 0}, {"Система 2 ", 0}};
  for (const auto &c : numbers) {
    TDeviceSystem sys;
    sys.Name = QString::fromUtf8(c.name);
    EXPECT_EQ(d.GetSystemNumber(&sys, QStringLiteral("Система")), c.number) << c.name;
  }
  EXPECT_EQ(d.GetSystemNumber(nullptr, QStringLiteral("Система")), 0);
}

TEST(DecoderRegistry, CodesAndPrefixes) {
  QString prefix;
  for (quint8 code : {9, 10}) {
    auto d = Decoder(code, &prefix);
    ASSERT_TRUE(d) << int(code);
    EXPECT_STREQ(d->ClassName(), "TVzljot");
    EXPECT_EQ(prefix, QStringLiteral("W"));
  }
  for (quint8 code : {17, 22}) {
    ASSERT_TRUE(Decoder(code, &prefix));
    EXPECT_EQ(prefix, QStringLiteral("Система"));
  }
  // A live decoder is passed in so that the loop can show it is released even when the new code is
  // unknown; the caller cannot go on using the old one.
  std::unique_ptr<supported::TDevice> held = Decoder(9);
  for (quint8 code : {0, 19, 20, 21, 26, 254}) {
    EXPECT_FALSE(supported::CreateDecoder(code, held, prefix, nullptr, nullptr)) << int(code);
    EXPECT_FALSE(held) << "the decoder held before is freed";
  }
  // The families register themselves: exactly the registered codes decode.
  const std::vector<quint8> registered = supported::RegisteredDecoders();
  for (quint8 code : {9, 10, 17, 22})
    EXPECT_NE(std::find(registered.begin(), registered.end(), code), registered.end()) << int(code);
  // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would never end.
  for (int code = 0; code < 256; ++code) {
    const bool listed = std::find(registered.begin(), registered.end(), quint8(code)) != registered.end();
    EXPECT_EQ(bool(Decoder(static_cast<quint8>(code))), listed) << code;
  }
}

TEST(DecoderBase, MissingOperationsFailAsAbstract) {
  TPlain d(nullptr, nullptr);
  TReport r;
  TPacketClient p;
  // TPlain does not supply these two operations. Calling them throws, so a missing operation
  // cannot be mistaken for an answer that failed to read, which returns false elsewhere.
  EXPECT_THROW(d.ReportReadParams(&p, &r), EAbstractError);
  EXPECT_THROW(d.ReportWriteColumnsSelected(&p, &r), EAbstractError);
}
