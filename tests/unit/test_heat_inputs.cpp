// The ВКТ-7, ИМ2300 and ТВ7 decoders beyond their golden fixtures (broken
// parameter rows, column-choice answers) and their print layout on an
// in-memory workbook: the template and question, the cells written and the
// columns cut out of the printed sheet.
#include "print/PrintTeplocom.h"
#include "print/PrintTermotronic.h"
#include "support/FakeSpreadsheet.h"
#include "supported/HeatInputs.h"
#include "test_decoder_fixture.h"

#include <gtest/gtest.h>

namespace {

// "Datas" takes the raw keys, units and readings; "Лист1" is the printed sheet whose columns get
// cut.
const QString kData = QStringLiteral("Datas");
const QString kPage = QString::fromUtf8("Лист1");

// Makes the decoder for a meter code. The codes used in these tests must all come with the same
// system name prefix, checked here once for every caller.
std::unique_ptr<supported::TDevice> Decoder(quint8 code) {
  std::unique_ptr<supported::TDevice> d;
  QString prefix;
  EXPECT_TRUE(supported::CreateDecoder(code, d, prefix, nullptr, nullptr));
  EXPECT_EQ(prefix, QString::fromUtf8("Тепловой ввод"));
  return d;
}

// Writes the count and then the texts, without comparing the two. Tests use that to build short
// answers: Texts(1, {"1", "2"}) announces one row of ten values and delivers two.
TAnswerPacket Texts(qint32 count, const QStringList &texts) {
  return AnswerPacket([&](TAnswer &b) {
    b.Integer(count);
    for (const QString &t : texts)
      b.Text(t);
  });
}

// The column-list layout: an ignored count, N, then the names.
TAnswerPacket Names(qint32 n, const QStringList &names) {
  // n may be larger than the number of names, which gives an answer that breaks off early.
  return AnswerPacket([&](TAnswer &b) {
    b.Integer(n);
    b.Integer(n);
    for (const QString &t : names)
      b.Text(t);
  });
}

TEST(HeatInputDecoders, TenValueRowKeepsWhatWasReadBeforeABadNumber) {
  // Codes 1 and 4 read the parameter row alike, so both go through the same checks.
  for (quint8 code : {1, 4}) {
    auto d = Decoder(code);
    TReport r;
    // Three rows are there beforehand, so a size of one afterwards proves that the old ones were
    // cleared before reading.
    r.Params.resize(3);
    // "1" fills GpodMax as "1.00", then "abc" stops the reading at GpodMin. The call fails, but
    // the half-filled row stays in the report.
    EXPECT_FALSE(d->ReportReadParams(Texts(1, {QStringLiteral("1"), QStringLiteral("abc")}).get(), &r));
    ASSERT_EQ(r.Params.size(), 1u) << "earlier rows dropped";
    EXPECT_EQ(r.Params[0].GpodMax, QStringLiteral("1.00"));
    EXPECT_TRUE(r.Params[0].GpodMin.isEmpty());
    // A short answer fails too, and so does a number that is not finite.
    EXPECT_FALSE(d->ReportReadParams(Texts(1, {QStringLiteral("1"), QStringLiteral("2")}).get(), &r));
    EXPECT_FALSE(d->ReportReadParams(Texts(1, {QStringLiteral("inf")}).get(), &r));
  }
  // ТВ7: one empty row whatever follows the count.
  auto tv7 = Decoder(13);
  TReport r;
  // The count says 5 and the text is no number, yet the call succeeds with a single blank row.
  ASSERT_TRUE(tv7->ReportReadParams(Texts(5, {QStringLiteral("x")}).get(), &r));
  ASSERT_EQ(r.Params.size(), 1u);
  EXPECT_TRUE(r.Params[0].GpodMax.isEmpty() && r.Params[0].T3.isEmpty());
}

TEST(HeatInputDecoders, ColumnChoiceHidesOnlyAfterAWholeAnswer) {
  // With no names saved nothing is hidden. A full answer hides t1, which it does not name. The
  // partial one announces three names and brings one, so it fails and hides nothing, although V1
  // was readable: hiding has to wait until all names are in.
  struct {
    const char *name;
    TAnswerPacket answer;
    bool ok;
    QList<bool> shown; // t1, V1, HC
  } cases[] = {
      {"no saved choice", Names(0, {}), true, {true, true, true}},
      {"full", Names(2, {QStringLiteral("V1"), QStringLiteral("HC")}), true, {false, true, true}},
      {"partial", Names(3, {QStringLiteral("V1")}), false, {true, true, true}},
      {"no buffer", std::make_unique<TPacketClient>(), false, {true, true, true}},
  };
  // Taken by reference because each case owns its answer packet.
  for (auto &c : cases) {
    auto d = Decoder(1);
    TReport r;
    // Every column starts out shown, so a hidden one can only be the decoder's doing.
    r.Columns = Cols({QString::fromUtf8("Дата"), QStringLiteral("t1"), QStringLiteral("V1"), QStringLiteral("HC")});
    for (TReportColumn &col : r.Columns)
      col.Show = true;
    EXPECT_EQ(d->ReportReadColumnsSelected(c.answer.get(), &r), c.ok) << c.name;
    // The date column is named in none of the answers and still stays visible, unlike t1 in the
    // full case.
    EXPECT_TRUE(r.Columns[0].Show) << c.name;
    EXPECT_EQ((QList<bool>{r.Columns[1].Show, r.Columns[2].Show, r.Columns[3].Show}), c.shown) << c.name;
  }
}

// The number of columns is sent as a single byte, so 255 is the most a request can carry.
TEST(HeatInputDecoders, AChoiceOfMoreThan255ColumnsIsRefused) {
  auto d = Decoder(13);
  TReport r;
  r.Columns.push_back(TReportColumn{QString::fromUtf8("Дата"), {}, true});
  // These 256 come on top of the date column, which is not counted: after one is removed, 255
  // remain beside the date and the byte written is 255.
  for (int i = 0; i < 256; ++i)
    r.Columns.push_back(TReportColumn{QStringLiteral("c%1").arg(i), {}, true});
  // The third element is an empty buffer that the decoder fills with the choice, so it must exist
  // before the call.
  TPacketClient request;
  request.Data = {TData::String(QStringLiteral("1")), TData::String(QStringLiteral("1")),
                  TData::Buff(std::make_shared<TMemoryStream>())};
  EXPECT_FALSE(d->ReportWriteColumnsSelected(&request, &r));
  EXPECT_TRUE(d->LastError().contains(QStringLiteral("256"))) << d->LastError().toStdString();
  r.Columns.pop_back();
  ASSERT_TRUE(d->ReportWriteColumnsSelected(&request, &r));
  // The count is the first thing in the buffer; the column names are not checked here.
  EXPECT_EQ(request.Data[2].IsBuff->ReadByte(), 255);
}

// ---- print layout ----

class TAnswering : public IPrintOutput {
public:
  // The reply given to every question; a test sets it before the code under test asks.
  bool Yes = false;
  // Keeps each question in order, so a test can tell one question from none or from two.
  QStringList Asked;
  bool ChooseFile(const QString &, QString &) override { return false; }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
  bool AskYesNo(const QString &q) override {
    Asked << q;
    return Yes;
  }
};

TEST(HeatInputLayout, TheVkt7AsksForEveryReportTypeAndTheTv7Never) {
  // The answer picks between templates only where one exists. Hourly and monthly reports have
  // none, but the question is still put and its answer still kept.
  struct {
    TReportType type;
    bool yes;
    const char *file; // "" for none
  } cases[] = {
      {rtDaily, true, "templates\\Teplocom\\суточный_итоговый+нс.xls"},
      {rtAny, false, "templates\\Teplocom\\суточный_итоговый_Qr.xls"},
      {rtHour, true, ""},
      {rtMonthly, false, ""},
  };
  for (const auto &c : cases) {
    TAnswering out;
    out.Yes = c.yes;
    TTeplocomPrint print;
    print.SetOutput(&out);
    TReport r;
    r._Type = c.type;
    // An empty and a null QString compare equal, so "" matches either form of "no template".
    EXPECT_EQ(print.GetTemplate(r), QString::fromUtf8(c.file));
    // Comparing with a list of one text also checks that the question was put just once.
    EXPECT_EQ(out.Asked, QStringList{TTeplocomPrint::Question()});
    EXPECT_EQ(print.NSReportExtended(), c.yes);
  }
  TAnswering out;
  // Set to yes on purpose: the extended flag must stay false because this printer does not ask.
  out.Yes = true;
  TTermotronicPrint tv7;
  tv7.SetOutput(&out);
  TReport r;
  r._Type = rtDaily;
  EXPECT_EQ(tv7.GetTemplate(r), QString::fromUtf8("templates\\Termotronic\\суточный_итоговый.xls"));
  EXPECT_TRUE(out.Asked.isEmpty());
  EXPECT_FALSE(tv7.NSReportExtended());
}

// The device points at the terminal member, and the reports from Daily point at the device and
// system, so the object must stay alive and in place while a report is in use.
struct TMeter {
  TTerminal terminal;
  TDevice device;
  TDeviceSystem system;
  TMeter(quint8 code) {
    device._Type = code;
    device.Serial = QStringLiteral("512345");
    device.NetworkNumber = 7;
    device.SWVersion = QStringLiteral("2.5");
    device.Terminal = &terminal;
    system.Name = QString::fromUtf8("Тепловой ввод 2");
  }
  // Daily report of February 2024: two days, the columns shown or not.
  TReport Daily(const QList<std::pair<QString, bool>> &columns) {
    TReport r;
    r.Device = &device;
    r.System = &system;
    r._Type = rtDaily;
    r.Up = EncodeDateTime(2024, 2, 1);
    r.Down = EncodeDateTime(2024, 2, 29);
    // The date is a column but has no entry in Strings, so Strings[i] belongs to Columns[i + 1].
    r.Columns.push_back(TReportColumn{QString::fromUtf8("Дата"), {}, true});
    for (const auto &[name, show] : columns)
      r.Columns.push_back(TReportColumn{name, QStringLiteral("u-") + name, show});
    // Each cell is the column name followed by the day number, so t1 on the second day reads
    // "t12". A value that lands in the wrong cell can be recognised by its text.
    for (int d = 0; d < 2; ++d) {
      TReportItem item;
      // Adding a whole number moves the date by that many days, here to 1 and 2 February.
      item.DateTime = r.Up + d;
      for (const auto &c : columns)
        item.Strings << c.first + QString::number(d + 1);
      r.Items.push_back(item);
    }
    // Copied after the loop, so Source holds the same two days as Items.
    r.Source = r.Items;
    return r;
  }
};

// A workbook laid out as the shipped ВКТ-7 templates: keys on "Datas" row 16,
// the main table keyed in row 14 of "Лист1" with the detailed section's copy
// 21 columns to the right, the totals keyed in row 52.
TBook Workbook(const QStringList &keys) {
  TBook book;
  // Tracks the next free totals column, which drifts away from c because most keys take two
  // columns there. For t1, t3, V1, V3, BOC, HC, Z9 the keys land in columns 2, 4, 6, 8, 10, none
  // and 11.
  int total = 2;
  for (int c = 1; c <= keys.size(); ++c) {
    const QString &k = keys[c - 1];
    book.At(kData, 16, c) = k;
    book.At(kPage, 14, c) = k;
    book.At(kPage, 14, c + 21) = k;
    // The date and HC have no total, so they take no column in row 52.
    if (k == QString::fromUtf8("Дата") || k == QStringLiteral("HC"))
      continue;
    book.At(kPage, 52, total) = k;
    total += k == QStringLiteral("BOC") || k == QStringLiteral("BHP") ? 1 : 2;
  }
  return book;
}

// Lists the deleted ranges in the order they were made. The order matters, because each cut shifts
// the cells that the next one addresses.
QStringList Deletes(const TBook &book) {
  QStringList out;
  for (const QString &op : book.Ops)
    if (op.startsWith(QStringLiteral("Delete ")))
      out << op.mid(7);
  return out;
}

// The channel cuts among them: whole columns of the main table (rows 14-48)
// and of the totals (52-56). Rows of days and the detailed section's caption
// go by other rules.
QStringList ChannelCuts(const TBook &book) {
  // Told apart by the last row of the range, 48 or 56, so a cut such as G10:R10 is left out.
  QStringList out;
  for (const QString &d : Deletes(book))
    if (d.endsWith(QStringLiteral("48 left")) || d.endsWith(QStringLiteral("56 left")))
      out << d;
  return out;
}

TEST(HeatInputLayout, CutsTheChannelsTheReportDoesNotShow) {
  // The keys fill columns A to H. Z9 is in neither report but is never cut, and HC survives in the
  // second case although that report lacks it: a key missing from the report is not always a
  // reason to cut.
  const QStringList keys = {QString::fromUtf8("Дата"), QStringLiteral("t1"), QStringLiteral("t3"),
                            QStringLiteral("V1"),      QStringLiteral("V3"), QStringLiteral("BOC"),
                            QStringLiteral("HC"),      QStringLiteral("Z9")};
  struct {
    const char *name;
    bool extended;
    QList<std::pair<QString, bool>> columns;
    QStringList deletes;
    QStringList row14; // "Лист1" row 14 afterwards, columns 1..
  } cases[] = {
      {"without the third pipe",
       false,
       {{QStringLiteral("t1"), true}, {QStringLiteral("V1"), true}, {QStringLiteral("BOC"), true}, {QStringLiteral("HC"), true}},
       {QStringLiteral("Лист1!C14:C48 left"), QStringLiteral("Лист1!D52:E56 left"),
        QStringLiteral("Лист1!D14:D48 left"), QStringLiteral("Лист1!F52:G56 left")},
       {QString::fromUtf8("Дата"), QStringLiteral("t1"), QStringLiteral("V1"), QStringLiteral("BOC"), QStringLiteral("HC"),
        QStringLiteral("Z9")}},
      {"detailed section, two channels cut: four columns go",
       true,
       {{QStringLiteral("t1"), true}, {QStringLiteral("t3"), false}, {QStringLiteral("V1"), true},
        {QStringLiteral("V3"), true}, {QStringLiteral("BOC"), false}},
       {QStringLiteral("Лист1!C14:C48 left"), QStringLiteral("Лист1!W14:W48 left"),
        QStringLiteral("Лист1!D52:E56 left"), QStringLiteral("Лист1!E14:E48 left"),
        QStringLiteral("Лист1!X14:X48 left"), QStringLiteral("Лист1!H52:H56 left")},
       {QString::fromUtf8("Дата"), QStringLiteral("t1"), QStringLiteral("V1"), QStringLiteral("V3"), QStringLiteral("HC"),
        QStringLiteral("Z9")}},
  };
  for (auto &c : cases) {
    TMeter m(1);
    TReport r = m.Daily(c.columns);
    TBook book = Workbook(keys);
    TFakeEngine engine(book);
    TSheet datas(engine, kData);
    TAnswering out;
    out.Yes = c.extended;
    TTeplocomPrint print;
    print.SetOutput(&out);
    // Called for its effect, not its result: it puts the question and keeps the answer, which
    // AddReport then uses to decide whether the detailed section is cut as well. It has to come
    // first.
    print.GetTemplate(r);
    ASSERT_TRUE(print.AddReport(r, datas)) << c.name;
    EXPECT_EQ(ChannelCuts(book), c.deletes) << c.name;
    QStringList row14;
    for (int j = 1; j <= c.row14.size(); ++j)
      row14 << book.Get(kPage, 14, j);
    EXPECT_EQ(row14, c.row14) << c.name;
    if (c.extended) {
      // The detailed section lost the same channels and closed up.
      QStringList detail;
      // The copy of the date starts in column 22. The two cuts in the main table to its left bring
      // it to column 20.
      for (int j = 20; j <= 24; ++j)
        detail << book.Get(kPage, 14, j);
      EXPECT_EQ(detail, (QStringList{QString::fromUtf8("Дата"), QStringLiteral("t1"), QStringLiteral("V1"),
                                     QStringLiteral("V3"), QStringLiteral("HC")}));
    }
    // Hidden or absent channels keep no unit; the shown ones have theirs.
    EXPECT_EQ(book.Get(kData, 17, 2), QStringLiteral("u-t1"));
    // Column 3 holds the key t3, absent from the first report and hidden in the second; both leave
    // its unit blank. The "Datas" columns themselves are not closed up.
    EXPECT_TRUE(book.Get(kData, 17, 3).isEmpty());
    // Readings start in row 18, so the second day of t1 is in row 19.
    EXPECT_EQ(book.Get(kData, 19, 2), QStringLiteral("t12"));
  }
}

TEST(HeatInputLayout, WritesMeterParametersPeriodAndReadings) {
  // The two printers share this layout; the expectations that differ between them are chosen by
  // code below.
  for (quint8 code : {1, 13}) {
    TMeter m(code);
    TReport r = m.Daily({{QStringLiteral("V1"), true}, {QStringLiteral("M1"), true}});
    r.Params.resize(1);
    r.Params[0].T3 = QStringLiteral("0");
    r.Params[0].GpodMax = QStringLiteral("3.50");
    r.Params[0].ShcemeConnection = QStringLiteral("Закрытая");
    r.FirstData.DateTime = EncodeDateTime(2024, 2, 1);
    // One value against two columns: the missing cell must be left blank and not read past the end
    // of the list.
    r.FirstData.Strings = {QStringLiteral("100.5")}; // shorter than the columns
    r.LastData.DateTime = EncodeDateTime(2024, 2, 29, 13);
    r.LastData.Strings = {QStringLiteral("140.25"), QStringLiteral("---")};
    TBook book = Workbook({QString::fromUtf8("Дата"), QStringLiteral("V1"), QStringLiteral("M1")});
    book.At(kPage, 10, 7) = QStringLiteral("G3");
    // Column 19 is S, the first cell to the right of G10:R10, so it shows how far the line moves.
    book.At(kPage, 10, 19) = QStringLiteral("after");
    TFakeEngine engine(book);
    TSheet datas(engine, kData);
    std::unique_ptr<THeatInputPrint> print;
    if (code == 1)
      print = std::make_unique<TTeplocomPrint>();
    else
      print = std::make_unique<TTermotronicPrint>();
    ASSERT_TRUE(print->AddInfo(r, datas));
    ASSERT_TRUE(print->AddReport(r, datas));
    EXPECT_EQ(book.Get(kData, 3, 3), QStringLiteral("7"));
    EXPECT_EQ(book.Get(kData, 4, 3), QStringLiteral("512345"));
    // The system is named "Тепловой ввод 2", and the number closing that name is what this cell
    // expects.
    EXPECT_EQ(book.Get(kData, 6, 3), QStringLiteral("2"));
    EXPECT_EQ(book.Get(kData, 7, 3), QString::fromUtf8("Закрытая"));
    EXPECT_EQ(book.Get(kData, 2, 8), QStringLiteral("3.50"));
    // Only the first of the two printers writes the software version; the other leaves the cell
    // blank.
    EXPECT_EQ(book.Get(kData, 11, 3), code == 1 ? QStringLiteral("2.5") : QString());
    EXPECT_EQ(book.Get(kData, 2, 12), QStringLiteral("01/02/24"));
    EXPECT_EQ(book.Get(kData, 3, 12), QStringLiteral("29/02/24"));
    // This text takes its day and hour from the last reading, 13:00, and not from the end of the
    // period.
    EXPECT_EQ(book.Get(kData, 4, 12), QString::fromUtf8("29/02/24г. 13 ч"));
    EXPECT_EQ(book.Get(kData, 18, 1), QStringLiteral("01/02/24"));
    // The first reading's label: a day earlier on the ВКТ-7.
    EXPECT_EQ(book.Get(kData, 14, 1), code == 1 ? QStringLiteral("31/01/24 24:00") : QStringLiteral("01/02/24 24:00"));
    EXPECT_EQ(book.Get(kData, 14, 2), QStringLiteral("100.5"));
    EXPECT_TRUE(book.Get(kData, 14, 3).isEmpty()) << "no cell past a short reading";
    // The last reading was taken at 13:00, but its label still says 24:00 of that date.
    EXPECT_EQ(book.Get(kData, 15, 1), QStringLiteral("29/02/24 24:00"));
    EXPECT_EQ(book.Get(kData, 15, 3), QStringLiteral("---"));
    // T3 "0": the third pipe's line closes up.
    EXPECT_TRUE(Deletes(book).contains(QStringLiteral("Лист1!G10:R10 left")));
    // Twelve cells, columns 7 to 18, are removed from row 10, so the text of column 19 arrives in
    // column 7.
    EXPECT_EQ(book.Get(kPage, 10, 7), QStringLiteral("after"));
  }
}

TEST(HeatInputLayout, NoReadingsLeaveTheirRowsEmptyAndOtherT3KeepsTheLine) {
  // Daily leaves FirstData and LastData untouched, so this report has days but no meter readings
  // at either end.
  TMeter m(1);
  TReport r = m.Daily({{QStringLiteral("V1"), true}});
  r.Params.resize(1);
  r.Params[0].T3 = QStringLiteral("1");
  TBook book = Workbook({QString::fromUtf8("Дата"), QStringLiteral("V1")});
  TFakeEngine engine(book);
  TSheet datas(engine, kData);
  TTeplocomPrint print;
  ASSERT_TRUE(print.AddInfo(r, datas));
  ASSERT_TRUE(print.AddReport(r, datas));
  // V1 is the only key beside the date and the report shows it, so no channel has to go.
  EXPECT_TRUE(ChannelCuts(book).isEmpty());
  // Column 1 is included: without a reading the row does not even get its date label.
  for (int c = 1; c <= 2; ++c) {
    EXPECT_TRUE(book.Get(kData, 14, c).isEmpty());
    EXPECT_TRUE(book.Get(kData, 15, c).isEmpty());
  }
  // With no last reading there is no day and hour to print here either.
  EXPECT_TRUE(book.Get(kData, 4, 12).isEmpty());
  // Without a meter nothing is written.
  r.Device = nullptr;
  EXPECT_FALSE(print.AddDevInfo(r, datas));
}

} // namespace
