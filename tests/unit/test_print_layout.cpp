// The print framework, the Взлет layout and the printing entry on an
// in-memory workbook: template choice, key rewrites, the cells written, the
// trimming of the printed table, the print sequence and the checks.
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "print/Print.h"
#include "print/PrintGeneric.h"
#include "print/PrintVzljot.h"
#include "support/FakeSpreadsheet.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

namespace {

// The layouts write their values to this sheet and read its keys; the sheet below carries the
// table that gets trimmed and printed. In the print sequence the first is hidden and both are
// protected.
const QString kData = QStringLiteral("Datas");
const QString kPage = QString::fromUtf8("Лист1");

// ORVENT_SOURCE_DIR must be a string literal from the build, as the compiler joins it with the
// text after it. The tests therefore run against the shipped templates and need the source tree in
// place.
QString Templates() { return QStringLiteral(ORVENT_SOURCE_DIR "/data/templates"); }

// A meter with its terminal and address, and reports of it.
struct TMeter {
  // The members point at one another (device to terminal, terminal to address) and reports point
  // here, so a TMeter is used in place and declared before the reports made from it.
  TAddress street{QString::fromUtf8("ул. Ленина, д. 5")};
  TTerminal terminal;
  TDevice device;
  TDeviceSystem system;

  // The system number decides which keys AddInfo writes for code 22: system 2 turns T1 into T3.
  explicit TMeter(quint8 code, quint8 systemNumber = 1) {
    terminal._Object._Type = QString::fromUtf8("Жилой дом");
    terminal._Object.Name = QString::fromUtf8("№ 7");
    terminal.Address = &street;
    device._Type = code;
    device.Serial = QStringLiteral("938872");
    device.Terminal = &terminal;
    system.Name = QString::fromUtf8("Система %1").arg(systemNumber);
    system.Number = systemNumber;
  }

  // A daily report of February 2024 with `days` rows; columns by name.
  TReport Daily(const QStringList &columns, int days = 29) {
    TReport r;
    r.Device = &device;
    r.System = &system;
    r._Type = rtDaily;
    r.Up = EncodeDateTime(2024, 2, 1);
    // The end stays at 29 February whatever the number of rows, so tests can ask for 31 or 32 rows
    // to reach the row limit. The rows past the 29th are then dated in March.
    r.Down = EncodeDateTime(2024, 2, 29);
    for (const QString &c : columns)
      r.Columns.push_back(TReportColumn{c, c == QString::fromUtf8("Дата") ? QString() : c + QStringLiteral("-ед"), true});
    for (int d = 0; d < days; ++d) {
      TReportItem item;
      item.DateTime = r.Up + d;
      // Strings hold no entry for the first column, whose value comes from DateTime: the second
      // column's value is Strings[0].
      for (int j = 1; j < columns.size(); ++j)
        item.Strings << QStringLiteral("%1:%2").arg(columns[j]).arg(d + 1);
      r.Items.push_back(item);
    }
    r.Source = r.Items;
    // One parameter row with default fields. Tests fill it in or clear it, as the template choice
    // for code 9 needs the row to be there.
    r.Params.resize(1);
    return r;
  }
};

// ---- template choice ----

TEST(VzljotLayout, ChoosesTheTemplateByModelWorkModeSchemeAndReportType) {
  // The mode is compared without regard to case and spacing, tabs included: "  АНАЛОГ   Б -0 "
  // counts as "Аналог Б-0". Modes А-0 and Б-0 share a workbook, as do schemes A1 and A2. Code 17
  // gets its workbook with an empty mode, but none when the parameter row is gone.
  struct {
    quint8 code;
    TReportType type;
    bool params;
    const char *mode;   // WorkMode for 9, Scheme for 22
    const char *result; // file name in templates\Vzljot\, or "" for none
  } cases[] = {
      {9, rtDaily, true, "Аналог А-0", "TCPB-03X_А-0_Б-0_daily.xls"},
      {9, rtAny, true, "Аналог Б-0", "TCPB-03X_А-0_Б-0_daily.xls"},
      {9, rtDaily, true, "  АНАЛОГ   Б -0 ", "TCPB-03X_А-0_Б-0_daily.xls"},
      {9, rtDaily, true, "Аналог В-0", "TCPB-03X_В-0_daily.xls"},
      {9, rtDaily, true, "Аналог А-2", "TCPB-03X_А-2_daily.xls"},
      {9, rtAny, true, "аналог\tб-1", "TCPB-03X_Б-1_daily.xls"},
      {9, rtDaily, true, "Аналог Б-2", ""},
      {9, rtDaily, true, "", ""},
      {9, rtDaily, false, "Аналог А-0", ""},
      {9, rtHour, true, "Аналог А-0", ""},
      {9, rtMonthly, true, "Аналог А-0", ""},
      {17, rtDaily, true, "", "TCPB-02X_daily.xls"},
      {17, rtAny, false, "", ""},
      {22, rtDaily, true, "A1", "TCPB-04X_A1_daily.xls"},
      {22, rtAny, true, "A2", "TCPB-04X_A1_daily.xls"},
      {22, rtDaily, true, "B1", ""},
      {22, rtHour, true, "A1", ""},
      {10, rtDaily, true, "Аналог А-0", ""},
  };
  for (const auto &c : cases) {
    TMeter m(c.code);
    TReport r = m.Daily({QString::fromUtf8("Дата"), QStringLiteral("W")});
    r._Type = c.type;
    if (!c.params)
      r.Params.clear();
    else if (c.code == 22)
      r.Params[0].Scheme = QString::fromUtf8(c.mode);
    else
      r.Params[0].WorkMode = QString::fromUtf8(c.mode);
    TVzljotPrint print;
    const QString name = print.GetTemplate(r);
    // *c.result is 0 for an empty string, so "no template" is expected as an empty name, without
    // the folder in front.
    const QString expected = *c.result ? QStringLiteral("templates\\Vzljot\\") + QString::fromUtf8(c.result) : QString();
    EXPECT_EQ(name, expected) << int(c.code) << " " << c.mode;
    // Every name the layout gives is a template that ships.
    if (!expected.isEmpty()) {
      // The names end in .xls while a shipped file may have another extension, so the check goes
      // through ResolveTemplate instead of testing for the file itself.
      EXPECT_FALSE(ResolveTemplate(Templates(), name).isEmpty()) << name.toStdString();
    }
  }
}

// ---- what AddInfo writes ----

TEST(VzljotLayout, WritesMeterPeriodAndRewritesKeys) {
  // For code 9 the report's columns choose the keys: m1 in either case gives the mass keys m1 and
  // m2, V1 without it gives V1 and V2. Column 11 gets the third channel's key when the template
  // has "Fg3", else "HC". For code 22 the second system moves the numbers up by two, T1 to T3 and
  // V2 to V4, while WorkTimeGV stays.
  struct {
    const char *name;
    quint8 code;
    quint8 system;
    QStringList columns;
    bool fg3;
    std::map<int, const char *> keys; // D(16, c) after AddInfo
  } cases[] = {
      {"034 mass", 9, 1, {"Дата", "W", "m1", "m2", "V1"}, false, {{5, "m1"}, {8, "m2"}, {11, "HC"}}},
      {"034 mass, third channel", 9, 1, {"Дата", "M1"}, true, {{5, "m1"}, {8, "m2"}, {11, "m3"}}},
      {"034 volume", 9, 1, {"Дата", "W", "V1", "V2", "Mtotal"}, false, {{5, "V1"}, {8, "V2"}, {11, "HC"}}},
      {"034 volume, third channel", 9, 1, {"Дата", "V1"}, true, {{5, "V1"}, {8, "V2"}, {11, "V3"}}},
      {"042 second system", 22, 2, {"Дата"}, false,
       {{3, "T3"}, {4, "T4"}, {5, "M3"}, {6, "M4"}, {7, "WorkTimeGV"}, {8, "P3"}, {9, "P4"}, {10, "V3"}, {11, "V4"}}},
      {"042 first system", 22, 1, {"Дата"}, false, {{3, "T1"}, {5, "M1"}, {8, "P1"}, {11, "V2"}}},
  };
  for (const auto &c : cases) {
    TMeter m(c.code, c.system);
    QStringList columns;
    for (const QString &s : c.columns)
      columns << s;
    TReport r = m.Daily(columns);
    // Set for both codes, though cell (6, 3) is expected to show it for code 9 and to stay empty
    // for code 22.
    r.Params[0].WorkMode = QString::fromUtf8("Аналог А-2");
    r.Params[0].ColdWaterTemp = QStringLiteral("5.0");
    r.Params[0].CalculationFormula = QStringLiteral("W = m1*(h1 - h2)");
    TBook book;
    // The template's own keys.
    const std::map<int, const char *> initial =
        c.code == 9 ? std::map<int, const char *>{{5, "m1"}, {8, "m2"}, {9, c.fg3 ? "Fg3" : "t3"}, {11, "HC"}}
                    : std::map<int, const char *>{{3, "T1"}, {4, "T2"}, {5, "M1"}, {6, "M2"}, {7, "WorkTimeGV"},
                                                  {8, "P1"}, {9, "P2"}, {10, "V1"}, {11, "V2"}};
    // The keys have to be in place before AddInfo runs, because it decides by what it finds in row
    // 16. In the third-channel cases column 9 starts as "Fg3" in place of "t3".
    for (const auto &[column, key] : initial)
      book.At(kData, 16, column) = QString::fromLatin1(key);
    TFakeEngine engine(book);
    TSheet datas(engine, kData);
    TVzljotPrint print;
    ASSERT_TRUE(print.AddInfo(r, datas)) << c.name;
    // The columns named in the case are compared and no others, so the first-system case checks
    // four of its nine keys.
    for (const auto &[column, key] : c.keys)
      EXPECT_EQ(book.Get(kData, 16, column), QString::fromLatin1(key)) << c.name << " column " << column;
    EXPECT_EQ(book.Get(kData, 3, 3), QString::fromUtf8("Жилой дом № 7 (ул. Ленина, д. 5)")) << c.name;
    EXPECT_EQ(book.Get(kData, 4, 3), m.device.TypeToStr()) << c.name;
    EXPECT_EQ(book.Get(kData, 5, 3), QStringLiteral("938872")) << c.name;
    EXPECT_EQ(book.Get(kData, 2, 12), QStringLiteral("01.02.2024")) << c.name;
    EXPECT_EQ(book.Get(kData, 3, 12), QStringLiteral("29.02.2024")) << c.name;
    EXPECT_EQ(book.Get(kData, 6, 3), c.code == 9 ? QString::fromUtf8("Аналог А-2") : QString()) << c.name;
  }
}

TEST(VzljotLayout, ArbitraryPeriodAndSystemOfThe024) {
  TMeter m(17);
  TReport r = m.Daily({QString::fromUtf8("Дата")});
  r._Type = rtAny;
  r.Up = EncodeDateTime(2024, 3, 5);
  r.Down = EncodeDateTime(2024, 3, 19);
  r.Params[0].System = QStringLiteral("1");
  TBook book;
  TFakeEngine engine(book);
  TSheet datas(engine, kData);
  TVzljotPrint print;
  ASSERT_TRUE(print.AddInfo(r, datas));
  EXPECT_EQ(book.Get(kData, 2, 12), QStringLiteral("05.03.2024"));
  EXPECT_EQ(book.Get(kData, 3, 12), QStringLiteral("19.03.2024"));
  EXPECT_EQ(book.Get(kData, 9, 3), QStringLiteral("1"));
  // Without a meter nothing can be said about it.
  r.Device = nullptr;
  EXPECT_FALSE(print.AddDevInfo(r, datas));
  EXPECT_FALSE(print.LastError().isEmpty());
}

// ---- what AddReport writes ----

TEST(VzljotLayout, FillsKeyedColumnsRowsAndReadings) {
  TMeter m(9);
  // Of the three columns after the date, "V9" has no key in the template below and must not turn
  // up in row 18.
  TReport r = m.Daily({QString::fromUtf8("Дата"), QStringLiteral("W"), QStringLiteral("M1"), QStringLiteral("V9")}, 3);
  // A short row: the missing cell prints empty instead of being read past.
  r.Items[1].Strings = QStringList{QStringLiteral("=1+1")};
  // Source rows are the readings at the ends of the period.
  r.Source = r.Items;
  r.Source.front().DateTime = EncodeDateTime(2024, 1, 31);
  r.Source.back().DateTime = EncodeDateTime(2024, 2, 3);
  // The server's "no reading" marker in a reading row.
  r.Source.back().Strings[0] = QStringLiteral("2147483647");
  TBook book;
  // These keys differ from the report's names by case, and here that still counts as a match,
  // unlike in the keyed-grid layouts. Columns 3, 4 and 6 have no key.
  book.At(kData, 16, 1) = QString::fromUtf8("ДАТА");
  book.At(kData, 16, 2) = QStringLiteral("w");
  book.At(kData, 16, 5) = QStringLiteral("m1");
  // A key that no report column answers to. AddReport has to pass over the column and keep the
  // text planted in row 18.
  book.At(kData, 16, 7) = QStringLiteral("nothing");
  book.At(kData, 18, 7) = QStringLiteral("template text");
  TFakeEngine engine(book);
  TSheet datas(engine, kData);
  TVzljotPrint print;
  ASSERT_TRUE(print.AddReport(r, datas)) << print.LastError().toStdString();

  EXPECT_EQ(book.Get(kData, 17, 2), QStringLiteral("W-ед"));
  EXPECT_EQ(book.Get(kData, 17, 5), QStringLiteral("M1-ед"));
  // Report row d lands at sheet row 18 + d with its date as the label.
  const QStringList dates = {book.Get(kData, 18, 1), book.Get(kData, 19, 1), book.Get(kData, 20, 1)};
  EXPECT_EQ(dates, QStringList({QStringLiteral("01.02.2024"), QStringLiteral("02.02.2024"), QStringLiteral("03.02.2024")}));
  EXPECT_EQ(book.Get(kData, 18, 2), QStringLiteral("W:1"));
  EXPECT_EQ(book.Get(kData, 18, 5), QStringLiteral("M1:1"));
  EXPECT_EQ(book.Get(kData, 19, 2), QStringLiteral("=1+1"));
  EXPECT_EQ(book.Get(kData, 19, 5), QString());
  EXPECT_EQ(book.Get(kData, 21, 2), QString()) << "only the report's rows";
  // An unmatched key leaves the template as it was; an unkeyed column is not printed.
  EXPECT_EQ(book.Get(kData, 18, 7), QStringLiteral("template text"));
  for (int c = 1; c <= 40; ++c)
    EXPECT_NE(book.Get(kData, 18, c), QStringLiteral("V9:1"));
  // First and last source rows.
  EXPECT_EQ(book.Get(kData, 14, 1), QStringLiteral("31.01.2024 23:00"));
  // For code 9 a reading's label ends in 23:00 although the source date set above is midnight.
  EXPECT_EQ(book.Get(kData, 15, 1), QStringLiteral("03.02.2024 23:00"));
  EXPECT_EQ(book.Get(kData, 14, 2), QStringLiteral("W:1"));
  EXPECT_EQ(book.Get(kData, 15, 2), QStringLiteral("---")) << "the marker is no reading";
  EXPECT_EQ(book.Get(kData, 15, 5), QStringLiteral("M1:3"));
}

TEST(VzljotLayout, HourTwentyFourLabelsReadingsOfThe024AndEmptySource) {
  // Rows after a 23:00 row are labelled with the day before at 24:00.
  TMeter m(17);
  // The rows are moved to 22:00, 23:00 and 00:00. The first two print the plain date; the third
  // becomes 01.02 24:00:00 because the row before it is at 23:00.
  TReport r = m.Daily({QString::fromUtf8("Дата"), QStringLiteral("Wтс"), QStringLiteral("n")}, 3);
  r.Items[0].DateTime = EncodeDateTime(2024, 2, 1, 22);
  r.Items[1].DateTime = EncodeDateTime(2024, 2, 1, 23);
  r.Items[2].DateTime = EncodeDateTime(2024, 2, 2);
  // For code 17 the reading rows 14 and 15 come from FirstData and LastData. Source still holds
  // "Wтс:1", so finding 100.5 shows which of them was used. These labels have a two-digit year and
  // the reading's own time.
  r.FirstData.DateTime = EncodeDateTime(2024, 1, 31, 23, 59);
  r.FirstData.Strings = QStringList{QStringLiteral("100.5")};
  r.LastData.DateTime = EncodeDateTime(2024, 2, 2, 23, 59);
  // The marker arrives here with decimals, "2147483647.000", and has to be recognised in this form
  // too.
  r.LastData.Strings = QStringList{QStringLiteral("200.5"), QStringLiteral("2147483647.000")};
  TBook book;
  book.At(kData, 16, 1) = QString::fromUtf8("Дата");
  book.At(kData, 16, 2) = QString::fromUtf8("Wтс");
  book.At(kData, 16, 3) = QStringLiteral("n");
  TFakeEngine engine(book);
  TSheet datas(engine, kData);
  TVzljotPrint print;
  ASSERT_TRUE(print.AddReport(r, datas));
  EXPECT_EQ(book.Get(kData, 18, 1), QStringLiteral("01.02.2024"));
  EXPECT_EQ(book.Get(kData, 19, 1), QStringLiteral("01.02.2024"));
  EXPECT_EQ(book.Get(kData, 20, 1), QStringLiteral("01.02 24:00:00"));
  EXPECT_EQ(book.Get(kData, 14, 1), QStringLiteral("31.01.24 23:59"));
  EXPECT_EQ(book.Get(kData, 15, 1), QStringLiteral("02.02.24 23:59"));
  EXPECT_EQ(book.Get(kData, 14, 2), QStringLiteral("100.5"));
  EXPECT_EQ(book.Get(kData, 15, 2), QStringLiteral("200.5"));
  EXPECT_EQ(book.Get(kData, 15, 3), QStringLiteral("---"));

  // A ТСРВ-042 report that received nothing says so in the reading rows.
  TMeter m22(22);
  TReport empty = m22.Daily({QString::fromUtf8("Дата"), QStringLiteral("M1")}, 2);
  // For code 22 an empty Source means that nothing was received, even though Items still has two
  // rows.
  empty.Source.clear();
  TBook book22;
  book22.At(kData, 16, 1) = QString::fromUtf8("Дата");
  book22.At(kData, 16, 5) = QStringLiteral("M1");
  TFakeEngine engine22(book22);
  TSheet datas22(engine22, kData);
  ASSERT_TRUE(print.AddReport(empty, datas22)) << print.LastError().toStdString();
  // The text goes into the label column of both reading rows, while a keyed column such as M1 gets
  // "---".
  EXPECT_EQ(book22.Get(kData, 14, 1), TVzljotPrint::NoDataText());
  EXPECT_EQ(book22.Get(kData, 15, 1), TVzljotPrint::NoDataText());
  EXPECT_EQ(book22.Get(kData, 14, 5), QStringLiteral("---"));

  // More rows than the template has room for are refused.
  TReport many = m.Daily({QString::fromUtf8("Дата")}, 32);
  EXPECT_FALSE(print.AddReport(many, datas));
}

TEST(VzljotLayout, TrimsThePrintedTableAtItsFirstUnlabelledRow) {
  // The spans start at row 13 for code 9, row 6 for 17 and row 7 for 22, and each has 31 rows.
  // With 29 labels from row 13 the last one is at 41, so rows 42 to 43 go. A "---" at offset 7
  // cuts at row 20, although later rows have labels.
  struct {
    quint8 code;
    int labelled;        // rows of the span with a label, from its first
    const char *dash;    // a label "---" at this offset, or null
    const char *deleted; // the block deleted, or "" for none
  } cases[] = {
      {9, 29, nullptr, "Лист1!A42:BH43 up"}, {9, 31, nullptr, ""}, {9, 0, nullptr, "Лист1!A13:BH43 up"},
      {9, 31, "7", "Лист1!A20:BH43 up"},     {17, 30, nullptr, "Лист1!A36:BH36 up"},
      {22, 28, nullptr, "Лист1!A35:BH37 up"}, {22, 31, nullptr, ""},
  };
  for (const auto &c : cases) {
    TMeter m(c.code);
    // The report has a single row, and the labels are planted on the printed sheet by hand, so the
    // cut depends on them and not on the report's length.
    TReport r = m.Daily({QString::fromUtf8("Дата")}, 1);
    int first = 0, last = 0;
    ASSERT_TRUE(TVzljotPrint::TableRows(c.code, first, last));
    // The cases count on a span of 31 rows: 31 labels must fill it exactly for nothing to be
    // deleted.
    ASSERT_EQ(last - first, 30);
    TBook book;
    for (int i = 0; i < c.labelled; ++i)
      book.At(kPage, first + i, 1) = QStringLiteral("label");
    if (c.dash)
      book.At(kPage, first + QByteArray(c.dash).toInt(), 1) = QStringLiteral("---");
    // Sits just past the span, where the rest of the page begins, and must move up by as many rows
    // as are deleted.
    book.At(kPage, last + 1, 1) = QStringLiteral("below");
    TFakeEngine engine(book);
    TSheet datas(engine, kData);
    TVzljotPrint print;
    ASSERT_TRUE(print.AddReport(r, datas));
    QStringList deletes;
    // Trimming shows up in the log as "Delete " and the block; cutting those seven characters
    // leaves the text that the cases list.
    for (const QString &op : book.Ops)
      if (op.startsWith(QStringLiteral("Delete ")))
        deletes << op.mid(7);
    EXPECT_EQ(deletes, *c.deleted ? QStringList{QString::fromUtf8(c.deleted)} : QStringList())
        << int(c.code) << " " << c.labelled;
    // What was below the table follows its last label.
    const int end = *c.deleted ? first + (c.dash ? 7 : c.labelled) : last + 1;
    // For code 9 with 29 labels the mark starts at row 44, two rows go, and it is found at 42 = 13
    // + 29. With no deletion it stays at last + 1.
    EXPECT_EQ(book.Get(kPage, end, 1), QStringLiteral("below")) << int(c.code) << " " << c.labelled;
  }
}

// ---- the print sequence ----

class TRecordingOutput : public IPrintOutput {
public:
  QString Path;       // what ChooseFile answers ("" = cancelled)
  QString Offered;    // the default name it was offered
  QString Previewed;  // the PDF shown
  // Noted at the moment of the call, because the PDF is removed once the preview is over and a
  // later look would not find it.
  bool PreviewFileExisted = false;
  // An empty Path answers false, as an operator who cancels would; the offered name is recorded in
  // either case.
  bool ChooseFile(const QString &defaultName, QString &path) override {
    Offered = defaultName;
    path = Path;
    return !Path.isEmpty();
  }
  void ShowPreview(const QString &pdf, const QString &, const TOptionsPrint &) override {
    Previewed = pdf;
    PreviewFileExisted = QFileInfo(pdf).isFile();
  }
};

TEST(PrintSequence, OpensFillsLocksExportsAndCloses) {
  TTempDir dir;
  TMeter m(17);
  TReport r = m.Daily({QString::fromUtf8("Дата"), QString::fromUtf8("Wтс")});
  TBook book;
  TRecordingOutput out;
  out.Path = dir.File(QStringLiteral("out.pdf"));
  TVzljotPrint print;
  // The factory ties the print's engine to this book, so the steps taken can be read from the
  // book's log afterwards.
  print.SetEngineFactory(FakeEngineFactory(book));
  print.SetOutput(&out);
  print.SetWorkFolder(dir.Path());
  print.SetPrintToFile(true);
  TOptionsPrint options = DefaultPrintOptions();
  // These values differ from the defaults, so the checks below can tell that the options reached
  // the page setup. In the margins the first number is the top and the last the right.
  options.Zoom = 80;
  options.Orientation = 2;
  options.Margins = TOptionsMargins{2, 1, 1, 3};
  print.SetOptions(options);
  ASSERT_TRUE(print.Print(r, {}, Templates())) << print.LastError().toStdString();

  // The layout names an .xls with backslashes; what gets opened is the shipped .fods of the same
  // name.
  EXPECT_TRUE(book.Opened.endsWith(QStringLiteral("Vzljot/TCPB-02X_daily.fods"))) << book.Opened.toStdString();
  QStringList ops = book.Ops;
  // Whether rows are deleted depends on the table's labels, which another test covers. What
  // remains is the order of the print: page setup and hiding, then the locks, the export while the
  // workbook is still open, and Close at the end.
  ops.removeIf([](const QString &op) { return op.startsWith(QStringLiteral("Delete")); });
  EXPECT_EQ(ops, QStringList({QStringLiteral("Open"), QStringLiteral("PageSetup Лист1"), QStringLiteral("Visible Datas 0"),
                              QStringLiteral("ProtectSheet Datas"), QStringLiteral("ProtectWorkbook"),
                              QStringLiteral("ProtectSheet Лист1"), QStringLiteral("ExportPdf"), QStringLiteral("Close")}));
  EXPECT_EQ(book.Setup.Zoom, 80);
  EXPECT_EQ(book.Setup.Orientation, 2);
  EXPECT_EQ(book.Setup.TopCm, 2);
  EXPECT_EQ(book.Setup.RightCm, 3);
  // One password for each of the three Protect steps above. The count is asserted first because
  // the loop would pass on an empty list without checking anything. Each has to be a decimal
  // number from 0 to 2147483646.
  ASSERT_EQ(book.Passwords.size(), 3);
  for (const QString &p : book.Passwords) {
    bool ok = false;
    const qint64 v = p.toLongLong(&ok);
    EXPECT_TRUE(ok && v >= 0 && v <= 2147483646) << p.toStdString();
  }
  // The offered name joins maker, model, serial number and period with underscores.
  EXPECT_EQ(out.Offered, QString::fromUtf8("Взлет_ТСРВ-024_938872_01.02.2024-29.02.2024.pdf"));
  EXPECT_TRUE(QFileInfo(out.Path).isFile());
}

TEST(PrintSequence, OutputModes) {
  TTempDir dir;
  TMeter m(17);
  TReport r = m.Daily({QString::fromUtf8("Дата")});

  // The operator cancels the file question: nothing exported, no failure.
  {
    TBook book;
    TRecordingOutput out;
    TVzljotPrint print;
    print.SetEngineFactory(FakeEngineFactory(book));
    print.SetOutput(&out);
    print.SetPrintToFile(true);
    // A cancel is the operator's choice and not an error, so Print still returns true.
    EXPECT_TRUE(print.Print(r, {}, Templates()));
    // The file is asked first: a cancel opens nothing at all.
    EXPECT_TRUE(book.Ops.isEmpty()) << book.Ops.join(QLatin1Char(' ')).toStdString();
  }
  // Preview: a temporary PDF is shown, then removed.
  {
    TBook book;
    TRecordingOutput out;
    TVzljotPrint print;
    print.SetEngineFactory(FakeEngineFactory(book));
    print.SetOutput(&out);
    // The temporary PDF goes into the work folder, so its path shows that the folder was used.
    print.SetWorkFolder(dir.Path());
    print.SetPreview(true);
    ASSERT_TRUE(print.Print(r, {}, Templates())) << print.LastError().toStdString();
    EXPECT_TRUE(out.PreviewFileExisted);
    EXPECT_TRUE(out.Previewed.startsWith(dir.Path()));
    // Print has to remove the file itself, once ShowPreview has returned.
    EXPECT_FALSE(QFileInfo::exists(out.Previewed)) << "the temporary PDF is left behind";
  }
  // Preview and print to file need somewhere to go.
  for (bool toFile : {false, true}) {
    TBook book;
    TVzljotPrint print;
    print.SetEngineFactory(FakeEngineFactory(book));
    // In each pass one of the two modes is on and no output is set. With the file the question
    // comes first, so the log stays empty. With the preview the output is missed after the
    // workbook was opened, so the log has to end with Close.
    print.SetPreview(!toFile);
    print.SetPrintToFile(toFile);
    EXPECT_FALSE(print.Print(r, {}, Templates()));
    EXPECT_FALSE(print.LastError().isEmpty());
    // Without a file to go to nothing is opened; a preview closes what it opened.
    if (toFile)
      EXPECT_TRUE(book.Ops.isEmpty());
    else
      EXPECT_EQ(book.Ops.value(book.Ops.size() - 1), QStringLiteral("Close"));
  }
}

TEST(PrintSequence, FailuresCloseTheWorkbookAndSayWhy) {
  TMeter m(17);
  TReport r = m.Daily({QString::fromUtf8("Дата")});
  TRecordingOutput out;
  TTempDir dir;
  out.Path = dir.File(QStringLiteral("x.pdf"));
  // Each name makes the fake engine fail at that step: page setup, writing of cells, locking,
  // export. The engine's own text with "сбой" has to reach LastError, and Close has to be the last
  // step, so that a failure leaves no workbook open.
  for (const char *failOn : {"PageSetup", "SetText", "ProtectWorkbook", "ExportPdf"}) {
    TBook book;
    book.FailOn = QString::fromLatin1(failOn);
    TVzljotPrint print;
    print.SetEngineFactory(FakeEngineFactory(book));
    print.SetOutput(&out);
    print.SetPrintToFile(true);
    EXPECT_FALSE(print.Print(r, {}, Templates())) << failOn;
    EXPECT_TRUE(print.LastError().contains(QStringLiteral("сбой"))) << failOn << " " << print.LastError().toStdString();
    EXPECT_EQ(book.Ops.last(), QStringLiteral("Close")) << failOn;
  }
  // No template of the family for the report: it prints as a table.
  {
    TBook book;
    TVzljotPrint print;
    print.SetEngineFactory(FakeEngineFactory(book));
    print.SetOutput(&out);
    print.SetPrintToFile(true);
    // A copy, so r stays daily for the block after this one; both point at the same meter.
    TReport hourly = r;
    hourly._Type = rtHour;
    EXPECT_TRUE(print.Print(hourly, {}, Templates())) << print.LastError().toStdString();
    EXPECT_TRUE(book.Opened.endsWith(QStringLiteral("generic/table.fods"))) << book.Opened.toStdString();
    // One engine serves the whole print: the switch to the table layout must not start a second.
    EXPECT_EQ(book.Engines, 1);
  }
  // The template file is missing from the folder.
  {
    TBook book;
    TVzljotPrint print;
    print.SetEngineFactory(FakeEngineFactory(book));
    // The folder holds no templates, so the layout gives a name but no file is found, and the
    // print has to stop before it opens anything.
    EXPECT_FALSE(print.Print(r, {}, dir.Path()));
    EXPECT_TRUE(print.LastError().contains(QString::fromUtf8("не найден"))) << print.LastError().toStdString();
    EXPECT_TRUE(book.Ops.isEmpty());
  }
}

TEST(PrintSequence, TemplateResolutionPrefersTheOperatorsWorkbook) {
  TTempDir dir;
  QDir().mkpath(dir.Path() + QStringLiteral("Vzljot"));
  // An ASSERT inside a lambda needs a void return, so this one gives nothing back. Path() is
  // joined to the name as it is and has to end with a separator.
  auto touch = [&](const QString &name) {
    QFile f(dir.Path() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  // The leading templates folder is dropped and the backslashes become slashes: the file is looked
  // for at Vzljot/T_daily.* in the given folder.
  const QString name = QStringLiteral("templates\\Vzljot\\T_daily.xls");
  EXPECT_EQ(ResolveTemplate(dir.Path(), name), QString());
  // The files are added from the weakest extension to the strongest, and each new one must win
  // over those already there: .xls comes before .xlsx, then .ods, then .fods.
  touch(QStringLiteral("Vzljot/T_daily.fods"));
  EXPECT_TRUE(ResolveTemplate(dir.Path(), name).endsWith(QStringLiteral("/Vzljot/T_daily.fods")));
  touch(QStringLiteral("Vzljot/T_daily.ods"));
  EXPECT_TRUE(ResolveTemplate(dir.Path(), name).endsWith(QStringLiteral("/Vzljot/T_daily.ods")));
  touch(QStringLiteral("Vzljot/T_daily.xlsx"));
  EXPECT_TRUE(ResolveTemplate(dir.Path(), name).endsWith(QStringLiteral("/Vzljot/T_daily.xlsx")));
  touch(QStringLiteral("Vzljot/T_daily.xls"));
  EXPECT_TRUE(ResolveTemplate(dir.Path(), name).endsWith(QStringLiteral("/Vzljot/T_daily.xls")));
  // The file does exist at that place, one level up and down again, so the empty answer shows that
  // a name with ".." is refused and not merely missed. A name that starts at the root gets the
  // same answer.
  EXPECT_EQ(ResolveTemplate(dir.Path() + QStringLiteral("Vzljot"), QStringLiteral("..\\Vzljot\\T_daily.xls")), QString());
  EXPECT_EQ(ResolveTemplate(dir.Path(), QStringLiteral("/etc/passwd")), QString());
}

// ---- the printing entry ----

// A layout that records what it was given instead of printing.
struct TSeen {
  int Prints = 0;
  quint8 Code = 0;
  int Zoom = 0;
  double ErrorsDay = 0;
  // Starts at -1 so that a print given no situations, which records 0, differs from no print at
  // all.
  int ErrorRows = -1;
};

class TRecordingPrint : public TPrint {
public:
  // The print object is made and released inside the controller's call, so what it saw goes into
  // the test's TSeen, which has to outlive it. The result argument decides whether Print succeeds.
  TRecordingPrint(QObject *handle, TSeen &seen, bool result) : TPrint(handle), FSeen(seen), FResult(result) {}
  QString GetTemplate(const TReport &) override { return QStringLiteral("x"); }
  bool AddErrors(const TReportDayErrors &, TSheet &) override { return true; }
  bool AddDevInfo(const TReport &, TSheet &) override { return true; }
  bool AddInfo(const TReport &, TSheet &) override { return true; }
  bool AddReport(const TReport &, TSheet &) override { return true; }
  // Says that the layout needs no meter data, so the entry can get as far as Print without a
  // server.
  bool NeedsMeterData() const override { return false; }
  // Replaces the whole sequence, so no template or engine is touched. The values are read during
  // the call because a summary's temporary meter is gone once the entry returns.
  bool Print(const TReport &report, const TReportDayErrors &errors, const QString &) override {
    ++FSeen.Prints;
    FSeen.Code = report.Device ? report.Device->_Type : 0;
    FSeen.Zoom = Options().Zoom;
    FSeen.ErrorsDay = errors.Day;
    FSeen.ErrorRows = errors.Count();
    // The reason is set on failure alone; the entry puts it at the end of its own error text.
    if (!FResult)
      FLastError = QStringLiteral("нет бумаги");
    return FResult;
  }

private:
  TSeen &FSeen;
  bool FResult;
};

TEST(PrintEntry, ChecksInOrderBeforeAnyPrint) {
  const QString noData = QString::fromUtf8("Нет данных для печати. Пожалуйста, загрузите отчет.");
  // The cases go in the order of the checks, each getting past what stopped the ones before it. No
  // rows and no report type share one text. 32 rows are too many, while with 31 the entry gets as
  // far as asking for the meter's parameters.
  struct {
    const char *name;
    int code; // -1: no meter
    int rows;
    TReportType type;
    QString error;
  } cases[] = {
      {"no meter", -1, 5, rtDaily, QString::fromUtf8("Внутренняя ошибка: не указан прибор учета.")},
      {"model 0", 0, 5, rtDaily, QString::fromUtf8("Внутренняя ошибка: не указан тип прибора учета.")},
      {"no rows", 9, 0, rtDaily, noData},
      {"no report type", 9, 5, rtNone, noData},
      {"32 rows", 9, 32, rtAny,
       QString::fromUtf8("Слишком много данных для печати отчета!\r\nДля успешной печати выбранный период не должен превышать 31 день.")},
      // Past the checks: the parameters cannot be fetched without a server.
      {"31 rows", 9, 31, rtAny, QString::fromUtf8("Невозможно получить данные о приборе учета.")},
  };
  for (const auto &c : cases) {
    // A quint8 cannot hold -1, so that case builds a meter of code 0 and takes it out of the
    // report below.
    TMeter m(quint8(qMax(c.code, 0)));
    TBook book;
    TFormDriverClient controller;
    controller.SetPrintEngineFactory(FakeEngineFactory(book));
    // The report belongs to the controller and is filled through this reference; filling a copy
    // would leave the controller's own one empty.
    TReport &r = controller.Report();
    r = m.Daily({QString::fromUtf8("Дата")}, c.rows);
    r._Type = c.type;
    if (c.code < 0)
      r.Device = nullptr;
    // An old text must be replaced by the reason of this call.
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(controller.PrintReport(Templates(), false, true, error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    // No engine may be made for a print that is refused.
    EXPECT_EQ(book.Engines, 0) << c.name;
    r.Device = nullptr; // m goes first
  }
  EXPECT_FALSE(TFormDriverClient::PrintNotSupportedText().isEmpty());

  TBook book;
  TFormDriverClient controller;
  controller.SetPrintEngineFactory(FakeEngineFactory(book));
  QString error;
  EXPECT_FALSE(controller.PrintGeneralReport(Templates(), true, false, error));
  EXPECT_EQ(error, noData);
  // Three rows are enough to get past the check for data. The failure after it comes from the
  // preview, which has nowhere to be shown here, and by then the table template was opened.
  controller.GeneralReport().Items.resize(3);
  EXPECT_FALSE(controller.PrintGeneralReport(Templates(), true, false, error)) << "no preview to show it in";
  EXPECT_TRUE(book.Opened.endsWith(QStringLiteral("generic/table.fods"))) << "a summary of no kind prints as a table";
  // The meter lent to a summary has to be taken back when the print fails, too.
  EXPECT_EQ(controller.GeneralReport().Device, nullptr);
}

TEST(PrintEntry, WorkerGivesOptionsOfTheGroupTheDayOfErrorsAndATemporaryMeter) {
  TClientOptions options;
  options.SetDefault();
  // Zoom tells the groups apart, so the number the print sees shows which row was picked: 77 for
  // group 11, 55 for 5 and 95 for the others.
  for (TOprtionsPrintForDevice &row : options.Print())
    row.OptionsPrint.Zoom = row.DeviceType == 11 ? 77 : row.DeviceType == 5 ? 55 : 95;
  TFormDriverClient controller;
  controller.SetOptions(&options);
  TSeen seen;
  bool result = true;
  // The result flag is captured by reference, so setting it to false further down makes later
  // prints fail through this same layout.
  auto layout = [&](QObject *h) -> std::unique_ptr<TPrint> { return std::make_unique<TRecordingPrint>(h, seen, result); };

  // A summary report: a code-255 meter during the print only.
  TReport &general = controller.GeneralReport();
  general.Items.resize(2);
  // An hourly report takes the situations of its day along, and Up on 5 March must pick the second
  // of the three days below.
  general._Type = rtHour;
  general.Up = EncodeDateTime(2024, 3, 5);
  controller.Errors().Items.resize(3);
  for (int i = 0; i < 3; ++i) {
    // The days are 4, 5 and 6 March with 1, 2 and 3 rows, so the count alone shows which day was
    // handed on: 2 means 5 March.
    controller.Errors().Items[i].Day = EncodeDateTime(2024, 3, 4 + i);
    controller.Errors().Items[i].Items.resize(i + 1);
  }
  QString error;
  ASSERT_TRUE(controller.PrintReport(layout, &general, Templates(), true, false, error));
  // The summary came without a meter. Code 255 belongs to the one made for the print, and it leads
  // to print group 11.
  EXPECT_EQ(seen.Code, 255);
  EXPECT_EQ(seen.Zoom, 77);
  EXPECT_TRUE(SameSecond(seen.ErrorsDay, EncodeDateTime(2024, 3, 5)));
  EXPECT_EQ(seen.ErrorRows, 2);
  EXPECT_EQ(general.Device, nullptr) << "the temporary meter outlived the print";

  // A daily report hands on no abnormal situations; a meter of group 5.
  TMeter m(9);
  TReport daily = m.Daily({QString::fromUtf8("Дата")});
  ASSERT_TRUE(controller.PrintReport(layout, &daily, Templates(), false, true, error));
  EXPECT_EQ(seen.Code, 9);
  EXPECT_EQ(seen.Zoom, 55);
  EXPECT_EQ(seen.ErrorRows, 0);
  // A report that had a meter keeps it: what is undone after the print is the temporary one.
  EXPECT_EQ(daily.Device, &m.device);

  // A failing print gives the internal-error text with the reason below it.
  result = false;
  EXPECT_FALSE(controller.PrintReport(layout, &general, Templates(), true, false, error));
  EXPECT_TRUE(error.startsWith(QString::fromUtf8("Внутренняя ошибка: возникла ошибка при печати.\r\n"))) << error.toStdString();
  EXPECT_TRUE(error.endsWith(QString::fromUtf8("нет бумаги")));
  EXPECT_EQ(general.Device, nullptr);
  EXPECT_FALSE(controller.PrintReport({}, &general, Templates(), true, false, error)) << "no class";
}

TEST(PrintEntry, OptionsByPrintGroup) {
  TClientOptions options;
  options.SetDefault();
  // The printer names carry the group number, so the checks below read off the group of a code: 9
  // and 22 are in 5, 25 in 3 and 255 in 11.
  for (TOprtionsPrintForDevice &row : options.Print())
    row.OptionsPrint.PrinterName = QStringLiteral("group%1").arg(row.DeviceType);
  EXPECT_EQ(PrintOptionsForDevice(&options, 9).PrinterName, QStringLiteral("group5"));
  EXPECT_EQ(PrintOptionsForDevice(&options, 22).PrinterName, QStringLiteral("group5"));
  EXPECT_EQ(PrintOptionsForDevice(&options, 25).PrinterName, QStringLiteral("group3"));
  EXPECT_EQ(PrintOptionsForDevice(&options, 255).PrinterName, QStringLiteral("group11"));
  // Codes in no group, and options without the group's row, print with the defaults.
  EXPECT_EQ(PrintOptionsForDevice(&options, 10), DefaultPrintOptions());
  // The last row is the one for group 11, so code 255 still belongs to a group but finds no
  // options for it.
  options.Print().removeLast();
  EXPECT_EQ(PrintOptionsForDevice(&options, 255), DefaultPrintOptions());
  EXPECT_EQ(PrintOptionsForDevice(nullptr, 9), DefaultPrintOptions());
  // Layouts register themselves from their own sources: the Взлет layout is
  // linked in and known by its codes; models whose layout is not built yet
  // and codes of no model have no entry.
  for (quint8 code : {9, 10, 17, 22}) {
    ASSERT_NE(FindPrintLayout(code), nullptr);
    EXPECT_TRUE(bool(FindPrintLayout(code)->Create));
    EXPECT_EQ(FindPrintLayout(code)->ClassName, QStringLiteral("TVzljotPrint"));
  }
  EXPECT_EQ(FindPrintLayout(1)->ClassName, QStringLiteral("TTeplocomPrint"));
  EXPECT_EQ(FindPrintLayout(13)->ClassName, QStringLiteral("TTermotronicPrint"));
  // Both a missing entry and an entry without a maker pass here.
  for (quint8 code : {4})
    EXPECT_FALSE(FindPrintLayout(code) && FindPrintLayout(code)->Create) << int(code);
  for (quint8 code : {11, 12, 21, 23, 0})
    EXPECT_EQ(FindPrintLayout(code), nullptr) << int(code);
  // Every registered code has a maker that builds its layout.
  for (quint8 code : RegisteredPrintLayouts()) {
    const TPrintLayout *layout = FindPrintLayout(code);
    ASSERT_TRUE(layout && layout->Create) << int(code);
    EXPECT_NE(layout->Create(nullptr), nullptr) << int(code);
  }
}

} // namespace

// ---- the table layout of reports without a family template ----

TEST(TableLayout, ShowsTheGridAsTheWindowDoes) {
  TMeter m(11);
  const QString date = QString::fromUtf8("Дата");
  // The window's column choice and the missing marker as "---".
  {
    TReport r = m.Daily({date, QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, 2);
    // Hides "B" in a daily report: its name, unit and values have to go together, and "C" moves
    // into third place with its own value "C:1".
    r.Columns[2].Show = false;
    // Two different numbers count as a missing reading, and either gives "---".
    r.Items[0].Strings[0] = QStringLiteral("4294967295");
    r.Items[1].Strings[0] = QStringLiteral("2147483647");
    const TGenericPrint::TTable t = TGenericPrint::Table(r);
    EXPECT_EQ(t.Names, QStringList({date, QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(t.Units, QStringList({QString(), QStringLiteral("A-ед"), QStringLiteral("C-ед")}));
    ASSERT_EQ(t.Rows.size(), 2u);
    EXPECT_EQ(t.Rows[0], QStringList({QStringLiteral("01.02.2024"), QStringLiteral("---"), QStringLiteral("C:1")}));
    EXPECT_EQ(t.Rows[1].value(1), QStringLiteral("---"));
  }
  // Columns that carry no choice all show; captions follow the report type.
  struct {
    TReportType type;
    double at;
    const char *caption;
  } captions[] = {
      {rtMonthly, EncodeDateTime(2024, 3, 1), "03.2024"},
      {rtHour, EncodeDateTime(2024, 3, 2), "24:00:00"},
      {rtHour, EncodeDateTime(2024, 3, 2, 5), "05:00:00"},
      {rtErrors, EncodeDateTime(2024, 3, 2, 5, 30), "02.03.2024 05:30:00"},
  };
  // In an hourly report midnight ends the day and reads 24:00:00, without a date. A monthly row
  // shows month and year, and a row of situations its full date and time.
  for (const auto &c : captions) {
    TReport r = m.Daily({date, QStringLiteral("A")}, 1);
    // Show is off, yet two columns are expected: for these report types the flag does not count.
    r.Columns[1].Show = false;
    r._Type = c.type;
    r.Items[0].DateTime = c.at;
    const TGenericPrint::TTable t = TGenericPrint::Table(r);
    EXPECT_EQ(t.Names.size(), 2) << c.caption;
    EXPECT_EQ(t.Rows.at(0).value(0), QString::fromUtf8(c.caption));
  }
  // A channel's report shows the channel's own column as its consumption.
  {
    TReport r = m.Daily({date, QString::fromUtf8("Канал 1"), QString::fromUtf8("Канал 2")}, 1);
    TPulseChannel channel;
    channel.ChannelName = QString::fromUtf8("Канал 2");
    // The selected channel makes the table drop "Канал 1" and rename "Канал 2" to "Расход", while
    // the value stays that of the channel's own column.
    m.device.SelectedPulseChannel = &channel;
    const TGenericPrint::TTable t = TGenericPrint::Table(r);
    // The channel is a local of this block and the meter outlives it, so the pointer is cleared
    // before the block ends.
    m.device.SelectedPulseChannel = nullptr;
    EXPECT_EQ(t.Names, QStringList({date, QString::fromUtf8("Расход")}));
    EXPECT_EQ(t.Rows.at(0).value(1), QString::fromUtf8("Канал 2:1"));
  }
}

TEST(TableLayout, PageTurnsAndScalesToTheWidthButStaysReadable) {
  TOptionsPrint options = DefaultPrintOptions(); // portrait, 95 %, 1 cm margins
  // 15 columns of 2 cm need 30 cm; landscape leaves 27.7, and 27.7 / 30 = 0.923 gives 92 %. 20
  // columns would give 69 %, which is raised to 78. 12 columns take 24 cm and fit the turned page,
  // so their 95 % stays.
  struct {
    int columns;
    double width;
    int orientation; // of the options
    int zoom;        // of the options
    int wantOrientation;
    int wantZoom;
  } cases[] = {
      {5, 2.0, 1, 95, 1, 95},   // fits portrait
      {12, 2.0, 1, 95, 2, 95},  // 24 cm: landscape
      {15, 2.0, 1, 95, 2, 92},  // 30 cm on 27.7: scaled
      {20, 2.0, 1, 95, 2, 78},  // far too wide: no smaller than readable
      {5, 2.0, 1, 50, 1, 78},   // the options' small zoom is raised
      {5, 2.0, 2, 100, 2, 100}, // the operator's landscape stays
  };
  for (const auto &c : cases) {
    options.Orientation = c.orientation;
    options.Zoom = c.zoom;
    // The columns are equally wide, so the table's width is their number times the width.
    const TPageSetup page = TGenericPrint::PageFor(std::vector<double>(size_t(c.columns), c.width), options);
    EXPECT_EQ(page.Orientation, c.wantOrientation) << c.columns << " columns";
    EXPECT_EQ(page.Zoom, c.wantZoom) << c.columns << " columns";
    // The margin comes from the options, whether or not the page is turned or scaled.
    EXPECT_EQ(page.LeftCm, 1);
  }
}

TEST(TableLayout, FillsTitleHeaderAndRowsAndDropsTheColumnsItDoesNotUse) {
  TTempDir dir;
  TMeter m(4);
  TReport r = m.Daily({QString::fromUtf8("Дата"), QStringLiteral("Q"), QStringLiteral("V")}, 3);
  TBook book;
  TRecordingOutput out;
  // The .xlsx extension asks for a spreadsheet instead of a PDF, which is why the workbook is not
  // to be locked.
  out.Path = dir.File(QStringLiteral("t.xlsx"));
  TGenericPrint print;
  print.SetEngineFactory(FakeEngineFactory(book));
  print.SetOutput(&out);
  print.SetPrintToFile(true);
  ASSERT_TRUE(print.Print(r, {}, Templates())) << print.LastError().toStdString();
  const QString page = TPrint::PrintSheet();
  EXPECT_EQ(book.Get(page, 1, 1), QString::fromUtf8("Суточный отчет"));
  EXPECT_EQ(book.Get(page, 2, 1), QString::fromUtf8("Прибор учета: ИМ2300, зав. № 938872"));
  EXPECT_EQ(book.Get(page, 3, 1), QString::fromUtf8("Объект: Жилой дом № 7"));
  EXPECT_EQ(book.Get(page, 4, 1), QString::fromUtf8("Адрес: ул. Ленина, д. 5"));
  EXPECT_EQ(book.Get(page, 6, 1), QString::fromUtf8("Период: с 01.02.2024 по 29.02.2024"));
  // Names are at row 8, units at row 9 and data from row 10; "V" is the third column.
  EXPECT_EQ(book.Get(page, 8, 3), QStringLiteral("V"));
  EXPECT_EQ(book.Get(page, 9, 3), QStringLiteral("V-ед"));
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(book.Get(page, 10 + d, 1), QStringLiteral("0%1.02.2024").arg(d + 1));
    EXPECT_EQ(book.Get(page, 10 + d, 2), QStringLiteral("Q:%1").arg(d + 1));
  }
  // Two rows inserted above the template's data row; the columns right of
  // the table go from the header to the last row.
  const QString ops = book.Ops.join(QLatin1Char('|'));
  // The template has one data row, so three report rows need two more and the data ends at row 12.
  // The table uses columns A to C, which leaves D to BH to be removed from rows 8 to 12.
  EXPECT_TRUE(ops.contains(QString::fromUtf8("Insert Лист1!A10:BH11"))) << ops.toStdString();
  EXPECT_TRUE(ops.contains(QString::fromUtf8("Delete Лист1!D8:BH12 left"))) << ops.toStdString();
  // A spreadsheet stays editable.
  EXPECT_FALSE(book.Ops.contains(QStringLiteral("ProtectWorkbook")));
  EXPECT_EQ(book.Ops.last(), QStringLiteral("Close"));
}
