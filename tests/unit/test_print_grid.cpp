// The keyed-grid layouts of the Меркурий 230, Aswega and Логика meters on an
// in-memory workbook: template choice, the meter and period cells, the
// parameters and abnormal situations of the Aswega, and the grid itself.
#include "core/FormatSettings.h"
#include "print/PrintAswega.h"
#include "print/PrintLogika.h"
#include "print/PrintMercury.h"
#include "support/FakeSpreadsheet.h"

#include <gtest/gtest.h>

namespace {

// The key cells the tests plant and the cells they read back are on the sheet of this name, so
// TSheet and TBook must be given the same one.
const QString kData = QStringLiteral("Datas");

// A report built here holds pointers to this object's device and system, and the device and
// terminal point at sibling members. So a meter must outlive its reports and must not be copied:
// the copy's device would still point at the first object's terminal.
struct TMeter {
  TAddress street{QStringLiteral("ул. Мира, д. 12")};
  TTerminal terminal;
  TDevice device;
  TDeviceSystem system;

  explicit TMeter(quint8 code) {
    terminal._Object._Type = QStringLiteral("Школа");
    terminal._Object.Name = QStringLiteral("МБОУ СОШ № 12");
    terminal.Address = &street;
    device._Type = code;
    device.Serial = QStringLiteral("04512");
    device.NetworkNumber = 17;
    device.Terminal = &terminal;
    system.Name = QStringLiteral("Система 1");
    system._Type = QStringLiteral("5");
  }

  // A report of February 2024 with `days` rows of the named columns.
  TReport Report(TReportType type, const QStringList &columns, int days = 29) {
    // The first column is the row's label and takes its value from DateTime, so Strings begin with
    // the second column: columns[j] is in Strings[j - 1]. With {"Дата", "A+"} the first row gets
    // Strings[0] = "A+:1".
    TReport r;
    r.Device = &device;
    r.System = &system;
    r._Type = type;
    r.Up = EncodeDateTime(2024, 2, 1);
    // The row count is also the day of the month on which the period ends, so for February 2024 it
    // must lie in 1..29. A longer report gets its further rows appended by hand, as in the last
    // test.
    r.Down = EncodeDateTime(2024, 2, days);
    for (const QString &c : columns)
      r.Columns.push_back(TReportColumn{c, c == QStringLiteral("Дата") ? QString() : c + QStringLiteral("-ед"), true});
    for (int d = 0; d < days; ++d) {
      TReportItem item;
      // Dates are numbers that count days, so adding d moves the row d days on: d = 28 gives
      // 29.02.2024.
      item.DateTime = r.Up + d;
      for (int j = 1; j < columns.size(); ++j)
        item.Strings << QStringLiteral("%1:%2").arg(columns[j]).arg(d + 1);
      r.Items.push_back(item);
    }
    // Source starts as a copy of the rows. A test that edits Items afterwards has to assign it
    // again, or the two differ.
    r.Source = r.Items;
    return r;
  }
};

// A workbook in memory and its data sheet.
struct TPage {
  // The order of the members matters: they are built as declared, and the engine needs the book,
  // the sheet the engine.
  TBook book;
  TFakeEngine engine{book};
  TSheet datas{engine, kData};
  QString Get(int row, int column) const { return book.Get(kData, row, column); }
};

// The keys of a template's row 16, from column 1.
void Keys(TPage &page, const QStringList &keys) {
  // Cells count from 1 and the list from 0, hence c + 1. An empty string in the list leaves a
  // column without a key.
  for (int c = 0; c < keys.size(); ++c)
    page.book.At(kData, 16, c + 1) = keys[c];
}

} // namespace

TEST(GridLayouts, ChooseTheirTemplates) {
  // The scheme goes into system._Type. For code 7 the values "1", "5" and "6" lead to three
  // different workbooks, and for code 8 "6" leads to another one than an empty scheme does. A
  // report type the family has no workbook for gives an empty name, as rtMonthly does for code 8.
  struct {
    quint8 code;
    TReportType type;
    const char *scheme;
    const char *name; // "" when none
  } cases[] = {
      {5, rtDaily, "", "templates\\incotex\\month.xls"},   {5, rtAny, "", "templates\\incotex\\month.xls"},
      {5, rtHour, "", ""},                                  {5, rtMonthly, "", ""},
      {6, rtDaily, "", "templates\\aswega\\daily_m.xls"},  {14, rtAny, "", "templates\\aswega\\daily_m.xls"},
      {15, rtDaily, "", "templates\\aswega\\daily_m.xls"}, {16, rtDaily, "", "templates\\aswega\\daily_v.xls"},
      {16, rtHour, "", ""},                                 {7, rtDaily, "1", "templates\\logika\\spt941_daily.xls"},
      {7, rtDaily, "6", "templates\\logika\\spt941_daily_sp6.xls"},
      {7, rtAny, "5", "templates\\logika\\spt941_daily_sp5.xls"},
      {8, rtDaily, "", "templates\\logika\\spt941.10_daily.xls"},
      {8, rtDaily, "6", "templates\\logika\\spt941.10_daily_sp6.xls"},
      {8, rtMonthly, "5", ""},                              {18, rtDaily, "5", ""},
  };
  for (const auto &c : cases) {
    TMeter m(c.code);
    m.system._Type = QString::fromUtf8(c.scheme);
    TReport r = m.Report(c.type, {QStringLiteral("Дата")});
    const TPrintLayout *layout = FindPrintLayout(c.code);
    // Stop here when the code has no entry, as the next line dereferences it. The cast to int
    // makes the message show a number: a quint8 would be streamed as a character.
    ASSERT_NE(layout, nullptr) << int(c.code);
    EXPECT_EQ(layout->Create(nullptr)->GetTemplate(r), QString::fromUtf8(c.name)) << int(c.code) << " " << c.scheme;
  }
  EXPECT_EQ(FindPrintLayout(5)->ClassName, QStringLiteral("TMercuryPrint"));
  EXPECT_EQ(FindPrintLayout(16)->ClassName, QStringLiteral("TAswegaPrint"));
  EXPECT_EQ(FindPrintLayout(18)->ClassName, QStringLiteral("TLogikaPrint"));
}

TEST(GridLayouts, MeterAndPeriodCells) {
  // Меркурий: model, serial, address; the period with the regional separator.
  {
    TMeter m(5);
    TReport r = m.Report(rtDaily, {QStringLiteral("Дата")});
    // The minutes are there to be dropped: 10:30 is expected as "10 ч".
    r.LastData.DateTime = EncodeDateTime(2024, 3, 5, 10, 30);
    r.LastData.Strings = {QStringLiteral("1.000")};
    TPage book;
    TMercuryPrint print;
    ASSERT_TRUE(print.AddInfo(r, book.datas)) << print.LastError().toStdString();
    EXPECT_EQ(book.Get(3, 3), QStringLiteral("Меркурий"));
    EXPECT_EQ(book.Get(4, 3), QStringLiteral("04512"));
    EXPECT_EQ(book.Get(6, 3), QStringLiteral("Школа МБОУ СОШ № 12 (ул. Мира, д. 12)"));
    EXPECT_EQ(book.Get(2, 12), QStringLiteral("01.02.24"));
    EXPECT_EQ(book.Get(3, 12), QStringLiteral("29.02.24"));
    EXPECT_EQ(book.Get(4, 12), QStringLiteral("05.03.24г. 10 ч"));
    // A free period; no latest readings leave their cell alone.
    r._Type = rtAny;
    r.Down = EncodeDateTime(2024, 2, 10);
    r.LastData = TReportItem{};
    // A fresh page, since the cells written above would otherwise hide a cell that this call
    // should leave empty.
    TPage other;
    ASSERT_TRUE(print.AddInfo(r, other.datas));
    EXPECT_EQ(other.Get(2, 12), QStringLiteral("01.02.2024"));
    EXPECT_EQ(other.Get(3, 12), QStringLiteral("10.02.2024"));
    EXPECT_EQ(other.Get(4, 12), QString());
  }
  // Aswega: contract placeholder, type and configuration of the parameters,
  // three rows per channel, and the time of the latest readings.
  {
    TMeter m(14);
    TReport r = m.Report(rtDaily, {QStringLiteral("Дата")});
    // One row more than there are channels to print. The values carry the row index, so a cell
    // shows where it came from: channel i is expected at rows 2 + 3i (DU), 3 + 3i (Gmin) and 4 +
    // 3i (Gmax), which puts Gmin1 at row 6 and Gmax2 at row 10.
    r.Params.resize(4);
    for (size_t i = 0; i < r.Params.size(); ++i) {
      r.Params[i]._Type = QStringLiteral("94/2");
      r.Params[i].Config = QStringLiteral("Закрытая");
      r.Params[i].DU = QStringLiteral("DU%1").arg(i);
      r.Params[i].Gmin = QStringLiteral("Gmin%1").arg(i);
      r.Params[i].Gmax = QStringLiteral("Gmax%1").arg(i);
    }
    TPage book;
    // A key in the same column as the channel values, planted to see that AddInfo leaves row 16 as
    // it was.
    book.book.At(kData, 16, 8) = QStringLiteral("M1");
    TAswegaPrint print;
    ASSERT_TRUE(print.AddInfo(r, book.datas)) << print.LastError().toStdString();
    EXPECT_EQ(book.Get(2, 3), QString()) << "no dummy contract number";
    EXPECT_EQ(book.Get(3, 3), QStringLiteral("94/2"));
    EXPECT_EQ(book.Get(4, 3), QStringLiteral("04512"));
    EXPECT_EQ(book.Get(5, 3), QStringLiteral("Закрытая"));
    EXPECT_EQ(book.Get(2, 12), QStringLiteral("01.02.2024"));
    EXPECT_EQ(book.Get(3, 12), QStringLiteral("29.02.2024"));
    EXPECT_EQ(book.Get(4, 12), QString()) << "no latest readings: no zero date";
    EXPECT_EQ(book.Get(2, 8), QStringLiteral("DU0"));
    EXPECT_EQ(book.Get(6, 8), QStringLiteral("Gmin1"));
    EXPECT_EQ(book.Get(10, 8), QStringLiteral("Gmax2"));
    EXPECT_EQ(book.Get(11, 8), QString()) << "a fourth channel would run into the table";
    EXPECT_EQ(book.Get(16, 8), QStringLiteral("M1"));
    r.LastData.DateTime = EncodeDateTime(2024, 3, 5, 10);
    // With no parameter row there is nothing to take the type from, so cell (3, 3) must stay empty
    // while the call still succeeds.
    r.Params.clear();
    TPage other;
    ASSERT_TRUE(print.AddInfo(r, other.datas));
    EXPECT_EQ(other.Get(4, 12), QStringLiteral("05.03.2024 10:00:00"));
    EXPECT_EQ(other.Get(3, 3), QString()) << "no parameter row";
  }
  // Логика: when, where, what, its bus address and scheme.
  {
    TMeter m(8);
    m.system._Type = QStringLiteral("6");
    TReport r = m.Report(rtDaily, {QStringLiteral("Дата")});
    TPage book;
    TLogikaPrint print;
    const QString today = DateToStr(NowDays());
    ASSERT_TRUE(print.AddInfo(r, book.datas)) << print.LastError().toStdString();
    EXPECT_TRUE(book.Get(2, 3).startsWith(today + QLatin1Char(' '))) << book.Get(2, 3).toStdString();
    // Ten characters of date, a space and five of time make 16. The time changes from run to run,
    // so its length is checked instead of its value.
    EXPECT_EQ(book.Get(2, 3).size(), 16);
    EXPECT_EQ(book.Get(3, 3), QStringLiteral("Школа МБОУ СОШ № 12 (ул. Мира, д. 12)"));
    EXPECT_EQ(book.Get(4, 3), QStringLiteral("СПТ941.10"));
    EXPECT_EQ(book.Get(5, 3), QStringLiteral("04512"));
    // This is the meter's NetworkNumber; the cell below it holds the system's _Type.
    EXPECT_EQ(book.Get(6, 3), QStringLiteral("17"));
    EXPECT_EQ(book.Get(7, 3), QStringLiteral("6"));
    EXPECT_EQ(book.Get(3, 12), QStringLiteral("29.02.2024"));
  }
  // No meter: refused with a reason.
  TReport none;
  TPage book;
  // One code for each of the three layouts: 5 is the Меркурий, 6 the Aswega, 7 the Логика.
  for (quint8 code : {5, 6, 7}) {
    auto print = FindPrintLayout(code)->Create(nullptr);
    EXPECT_FALSE(print->AddInfo(none, book.datas)) << int(code);
    EXPECT_FALSE(print->LastError().isEmpty());
  }
}

// The code from Strings[0] goes to column 21 at row 15 + hour, with midnight counted as 24: 05:20
// gives row 20, 23:20 row 38 and 00:20 row 39. Two entries of one hour share a cell.
TEST(GridLayouts, AswegaWritesTheCodesOfTheDaysSituationsByHour) {
  TReportDayErrors day;
  for (auto [hour, code] : std::vector<std::pair<int, const char *>>{{0, "12"}, {5, "1"}, {5, "4"}, {23, "8"}}) {
    TReportItem item;
    item.DateTime = EncodeDateTime(2024, 2, 5, hour, 20);
    item.Strings = {QString::fromUtf8(code), QStringLiteral("текст")};
    day.Items.push_back(item);
  }
  day.Items.push_back(TReportItem{}); // a row without cells writes nothing
  TPage book;
  TAswegaPrint print;
  ASSERT_TRUE(print.AddErrors(day, book.datas));
  EXPECT_EQ(book.Get(39, 21), QStringLiteral("12")) << "hour 0 counts as 24";
  EXPECT_EQ(book.Get(20, 21), QStringLiteral("4")) << "the later situation of the hour";
  EXPECT_EQ(book.Get(38, 21), QStringLiteral("8"));
  // Four situations in three different hours and one empty row make three cells; the text in
  // Strings[1] must not add another.
  EXPECT_EQ(book.book.Cells[kData].size(), 3u);
  // The others write no situations.
  TPage quiet;
  EXPECT_TRUE(TMercuryPrint().AddErrors(day, quiet.datas));
  EXPECT_TRUE(TLogikaPrint().AddErrors(day, quiet.datas));
  EXPECT_TRUE(quiet.book.Cells[kData].empty());
}

TEST(GridLayouts, KeyedGridRowsReadingsAndLatest) {
  TMeter m(5);
  TReport r = m.Report(rtAny, {QStringLiteral("Дата"), QStringLiteral("A+"), QStringLiteral("R+"), QStringLiteral("P")}, 3);
  // The text looks like a formula and must reach the cell unchanged. The row has a value for "A+"
  // and none for "R+" or "P".
  r.Items[1].Strings = QStringList{QStringLiteral("=1+1")}; // a short row
  // Copied after the change above, so the last received row still holds "R+:3". The first one is
  // then given its own date and values.
  r.Source = r.Items;
  r.Source.front().DateTime = EncodeDateTime(2024, 1, 31);
  r.Source.front().Strings = {QStringLiteral("4294967295"), QStringLiteral("2147483647"), QStringLiteral("12.000")};
  r.LastData.DateTime = EncodeDateTime(2024, 3, 5, 9, 7);
  r.LastData.Strings = {QStringLiteral("1500.250")}; // shorter than the report
  TPage book;
  // Column 3 differs from a report column by case alone, column 4 has no key, and the report's "P"
  // has no column in the template.
  Keys(book, {QStringLiteral("Дата"), QStringLiteral("A+"), QStringLiteral("a+"), QString(), QStringLiteral("R+")});
  book.book.At(kData, 18, 3) = QStringLiteral("template text");
  TMercuryPrint print;
  ASSERT_TRUE(print.AddReport(r, book.datas)) << print.LastError().toStdString();

  EXPECT_EQ(book.Get(17, 2), QStringLiteral("A+-ед"));
  EXPECT_EQ(book.Get(17, 1), QString());
  // Report row d is expected at sheet row 18 + d, so three rows end at 20 and row 21 stays
  // untouched.
  const QStringList dates = {book.Get(18, 1), book.Get(19, 1), book.Get(20, 1)};
  EXPECT_EQ(dates, (QStringList{"01.02.2024", "02.02.2024", "03.02.2024"}));
  EXPECT_EQ(book.Get(18, 2), QStringLiteral("A+:1"));
  EXPECT_EQ(book.Get(19, 2), QStringLiteral("=1+1"));
  EXPECT_EQ(book.Get(19, 5), QString()) << "a cell the row lacks";
  EXPECT_EQ(book.Get(20, 5), QStringLiteral("R+:3"));
  EXPECT_EQ(book.Get(18, 3), QStringLiteral("template text")) << "keys match exactly";
  EXPECT_EQ(book.Get(21, 2), QString()) << "only the report's rows";
  // First and last rows received; for electricity both markers are no reading.
  EXPECT_EQ(book.Get(13, 1), QStringLiteral("31.01.2024"));
  EXPECT_EQ(book.Get(14, 1), QStringLiteral("03.02.2024"));
  EXPECT_EQ(book.Get(13, 2), QStringLiteral("---"));
  EXPECT_EQ(book.Get(13, 5), QStringLiteral("---"));
  EXPECT_EQ(book.Get(14, 5), QStringLiteral("R+:3"));
  // The latest readings, cut to what the answer had.
  EXPECT_EQ(book.Get(15, 1), QStringLiteral("09-07 05.03.2024"));
  EXPECT_EQ(book.Get(15, 2), QStringLiteral("1500.250"));
  EXPECT_EQ(book.Get(15, 5), QString());
}

TEST(GridLayouts, LogikaDatesHourTwentyFourNoDataAndTooManyRows) {
  // Логика: short years with the midnight, no latest readings, and its
  // archive's first and last days are no readings of the period: that block
  // stays empty.
  TMeter m(7);
  TReport r = m.Report(rtDaily, {QStringLiteral("Дата"), QStringLiteral("Q")}, 2);
  // The readings are filled in on purpose: were the block written, rows 13 to 15 would show
  // something and the loop below would catch it.
  r.Source.back().Strings = {QStringLiteral("2147483647")};
  r.Source.front().Strings = {QStringLiteral("4294967295")};
  r.LastData.Strings = {QStringLiteral("5")};
  TPage book;
  Keys(book, {QStringLiteral("Дата"), QStringLiteral("Q")});
  TLogikaPrint logika;
  ASSERT_TRUE(logika.AddReport(r, book.datas));
  EXPECT_EQ(book.Get(18, 1), QStringLiteral("01.02.24       00:00"));
  EXPECT_EQ(book.Get(19, 2), QStringLiteral("Q:2")) << "the grid as the report holds it";
  for (int row : {13, 14, 15})
    for (int column : {1, 2})
      EXPECT_EQ(book.Get(row, column), QString()) << row << ", " << column;

  // After a row at 23:00 the next is labelled hour 24 of the day before; no
  // "Дата" column: column 0 is the date.
  TMeter a(16);
  TReport h = a.Report(rtAny, {QStringLiteral("Time"), QStringLiteral("V1")}, 2);
  h.Items[0].DateTime = EncodeDateTime(2024, 2, 1, 23);
  // Midnight of 2 February follows a row at 23:00, so its label keeps 01.02 and counts the hour as
  // 24.
  h.Items[1].DateTime = EncodeDateTime(2024, 2, 2);
  h.Source.clear(); // nothing received
  TPage hb;
  Keys(hb, {QStringLiteral("Time"), QStringLiteral("V1")});
  TAswegaPrint aswega;
  ASSERT_TRUE(aswega.AddReport(h, hb.datas));
  EXPECT_EQ(hb.Get(19, 1), QStringLiteral("01.02 24:00:00"));
  EXPECT_EQ(hb.Get(13, 1), QStringLiteral("нет данных"));
  EXPECT_EQ(hb.Get(14, 2), QStringLiteral("---"));

  // More rows than the template holds: refused with a reason.
  TReport big = a.Report(rtAny, {QStringLiteral("Дата"), QStringLiteral("V1")}, 29);
  // These are rows 30 to 40, dated 1 to 11 March. They are appended here because Report() would
  // use the count as a day of February. The refusal has to name the limit of 31.
  for (int d = 29; d < 40; ++d) {
    TReportItem item;
    item.DateTime = big.Up + d;
    big.Items.push_back(item);
  }
  EXPECT_FALSE(aswega.AddReport(big, hb.datas));
  EXPECT_TRUE(aswega.LastError().contains(QStringLiteral("31"))) << aswega.LastError().toStdString();
}
