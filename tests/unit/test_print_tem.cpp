// The ТЭМ layout on an in-memory workbook: the template by system kind,
// report type and the volume question; the meter, period and parameter
// cells; the keyed table with its row labels, last rows and latest
// readings; the codes of the day's abnormal situations.
#include "core/FormatSettings.h"
#include "print/PrintTem.h"
#include "support/FakeSpreadsheet.h"


#include <gtest/gtest.h>

namespace {

// The sheet that the tests below both fill and read; cells are addressed by row, then column.
const QString kData = QStringLiteral("Datas");

// Answers the volume question as told and counts the questions.
class TAnswering : public IPrintOutput {
public:
  // The answer given to every question. Asked keeps the texts, so a test can check both the
  // wording and that nothing was asked twice.
  bool Yes = false;
  QStringList Asked;
  bool ChooseFile(const QString &, QString &) override { return false; }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
  bool AskYesNo(const QString &question) override {
    Asked << question;
    return Yes;
  }
};

// A meter with its terminal, address and system, tied together by plain pointers. Reports point to
// the device and system in here too, so the meter must outlive them, and a copied one would still
// point into the first.
struct TMeter {
  TAddress street{QStringLiteral("ул. Мира, д. 12")};
  TTerminal terminal;
  TDevice device;
  TDeviceSystem system;

  explicit TMeter(quint8 code = 2, const QString &kind = QStringLiteral("Подача")) {
    terminal._Object._Type = QStringLiteral("Школа");
    terminal._Object.Name = QStringLiteral("МБОУ СОШ № 12");
    terminal.Address = &street;
    device._Type = code;
    device.Serial = QStringLiteral("08663115");
    device.Terminal = &terminal;
    system.Name = QStringLiteral("Система 2");
    system._Type = kind;
    system.Number = 2;
  }

  // A report of `type` with rows at the given times; cells "<column>:<row>".
  TReport Report(TReportType type, const std::vector<double> &times, const QStringList &columns) {
    // Needs at least one time, in ascending order, because the period is taken from the first and
    // the last. Up and Down keep the date only.
    TReport r;
    r.Device = &device;
    r.System = &system;
    r._Type = type;
    r.Up = DateOf(times.front());
    r.Down = DateOf(times.back());
    for (const QString &c : columns)
      r.Columns.push_back(TReportColumn{c, c + QStringLiteral("-ед"), true});
    for (size_t k = 0; k < times.size(); ++k) {
      TReportItem item;
      item.DateTime = times[k];
      // Starts at 1 because the first column has no cell: for a report led by its date, that value
      // lives in DateTime. The cell of column j is therefore Strings[j - 1].
      for (int j = 1; j < columns.size(); ++j)
        item.Strings << QStringLiteral("%1:%2").arg(columns[j]).arg(k);
      r.Items.push_back(item);
    }
    // A separate copy, so a test can change the printed rows and the source rows independently.
    r.Source = r.Items;
    return r;
  }
};

// Hours may run past the day: Hours(0, 25) ends with hour 24, which is 00:00 of 6 March.
std::vector<double> Hours(int first, int count) {
  std::vector<double> t;
  for (int h = first; h < first + count; ++h)
    t.push_back(EncodeDateTime(2024, 3, 5) + h / 24.0);
  return t;
}

} // namespace

TEST(TemLayout, TemplateByKindReportTypeAndTheVolumeQuestion) {
  // The hourly templates end in _h, and a yes to the volume question puts _v before it, as in
  // tem104_tup_gvs_v_h. For "Расходомер V" the volume template follows from the kind itself, as no
  // question is asked there. Some kinds have a template for daily reports but none for hourly
  // ones.
  struct {
    const char *kind;
    TReportType type;
    bool yes;
    const char *name; // "" for none
  } cases[] = {
      {"Подача+расходомер", rtHour, false, "tem_p+pod_h"},
      {"Подача + P", rtDaily, false, "tem_p+pod"},
      {"Подача", rtAny, false, "tem104_pod+obr"},
      {"Обратка", rtHour, false, "tem104_pod+obr_h"},
      {"Тупиковая ГВС", rtHour, true, "tem104_tup_gvs_v_h"},
      {"Тупиковая ГВС", rtDaily, false, "tem104_tup_gvs"},
      {"ГВС с циркуляцией", rtAny, true, "tem104_gvs_rec_v"},
      {"ГВС с циркуляцией", rtHour, false, "tem104_gvs_rec_h"},
      {"Расходомер V", rtDaily, true, "tem104_rash+v"},
      {"Расходомер", rtHour, false, "tem106_rash_h"},
      {"Открытая", rtDaily, false, "tem104_open"},
      {"Открытая", rtHour, false, ""},
      {"Подпитка НСО", rtAny, false, "tem_p+podpitka_nso"},
      {"Подпитка НСО", rtHour, false, ""},
      // Asked even for a monthly report, which then has no template.
      {"Тупиковая ГВС", rtMonthly, true, ""},
      {"Подача", rtMonthly, false, ""},
      {"Отопление", rtDaily, false, ""},
  };
  for (const auto &c : cases) {
    TMeter m(25, QString::fromUtf8(c.kind));
    TReport r = m.Report(c.type, Hours(0, 2), {QStringLiteral("Дата")});
    // A new output for each case, so Asked holds the questions of this case alone.
    TAnswering answers;
    answers.Yes = c.yes;
    TTemPrint print;
    print.SetOutput(&answers);
    const QString name = print.GetTemplate(r);
    const QString expected = *c.name ? QStringLiteral("templates\\TEMPribor\\%1.xls").arg(QString::fromUtf8(c.name)) : QString();
    EXPECT_EQ(name, expected) << c.kind << " " << int(c.type);
    const bool hotWater = QString::fromUtf8(c.kind).contains(QStringLiteral("ГВС"));
    // Comparing whole lists checks the count as well: exactly one question for the hot water kinds
    // and none for the others, whatever answer was prepared.
    EXPECT_EQ(answers.Asked, hotWater ? QStringList{TTemPrint::VolumeQuestion()} : QStringList()) << c.kind;
    // Every name of the table is a template we ship.
    if (!name.isEmpty()) {
      EXPECT_FALSE(ResolveTemplate(QStringLiteral(ORVENT_SOURCE_DIR "/data/templates"), name).isEmpty()) << c.name;
    }
  }
  EXPECT_EQ(TTemPrint::VolumeQuestion(),
            QStringLiteral("Вы хотите распечатать отчет с показателем объема \"V\" вместо массы \"M\"?"));
}

TEST(TemLayout, MeterPeriodAndParameters) {
  TMeter m;
  // Number stays 2, so the 12 expected in the system cell cannot have come from it.
  m.system.Name = QStringLiteral("Система 12");
  TReport daily = m.Report(rtDaily, {EncodeDateTime(2024, 1, 31), EncodeDateTime(2024, 2, 1), EncodeDateTime(2024, 2, 29)},
                           {QStringLiteral("Дата")});
  // Moves the start of the period off the first row. The period cell must now show 01.02.2024 from
  // Up, while the cell in row 9, column 2 still shows 31.01.2024 from the row.
  daily.Up = EncodeDateTime(2024, 2, 1);
  // Seven pipes: the rows past the fifth would run into the period cells.
  for (int i = 0; i < 7; ++i) {
    TReportParam p;
    p.DU = QStringLiteral("DU%1").arg(i);
    p.Gmin = QStringLiteral("Gmin%1").arg(i);
    p.Gmax = QStringLiteral("Gmax%1").arg(i);
    p.Kv = QStringLiteral("Kv%1").arg(i);
    p.Fmax = QStringLiteral("Fmax%1").arg(i);
    daily.Params.push_back(p);
  }
  TBook book;
  // The engine works on the book, so whatever the print writes through the sheet can be read
  // straight back from it.
  TFakeEngine engine(book);
  TSheet datas(engine, kData);
  TTemPrint print;
  ASSERT_TRUE(print.AddInfo(daily, datas)) << print.LastError().toStdString();
  const QStringList meter = {book.Get(kData, 1, 2), book.Get(kData, 2, 2), book.Get(kData, 3, 2), book.Get(kData, 4, 2),
                             book.Get(kData, 5, 2), book.Get(kData, 6, 2)};
  EXPECT_EQ(meter, (QStringList{QStringLiteral("ТЭМ-104"), QStringLiteral("08663115"), QString(),
                                QStringLiteral("Школа МБОУ СОШ № 12 (ул. Мира, д. 12)"), QStringLiteral("12"),
                                QStringLiteral("Подача")}));
  EXPECT_EQ((QStringList{book.Get(kData, 3, 5), book.Get(kData, 3, 6), book.Get(kData, 3, 7), book.Get(kData, 3, 8),
                         book.Get(kData, 3, 9)}),
            (QStringList{"DU0", "Gmin0", "Gmax0", "Kv0", "Fmax0"}));
  // Pipe i goes to row 3 + i, so DU4 in row 7 is the last one. A sixth would land in row 8, where
  // the period starts.
  EXPECT_EQ(book.Get(kData, 7, 5), QStringLiteral("DU4"));
  const QStringList period = {book.Get(kData, 8, 5), book.Get(kData, 8, 6), book.Get(kData, 9, 5), book.Get(kData, 9, 6)};
  // A daily period starts at 01:00:00 of its first day, while the hourly one below starts at
  // 00:00:00.
  EXPECT_EQ(period, (QStringList{"01.02.2024", "01:00:00", "29.02.2024", "00:00:00"}));
  EXPECT_EQ(book.Get(kData, 9, 2), QStringLiteral("31.01.2024"));
  EXPECT_EQ(book.Get(kData, 10, 2), QStringLiteral("29.02.2024"));

  TReport any = daily;
  any._Type = rtAny;
  // Both dates lie outside the rows, which run from 31 January to 29 February or end elsewhere, so
  // the period can only come from Up and Down.
  any.Up = EncodeDateTime(2024, 1, 30);
  any.Down = EncodeDateTime(2024, 2, 2);
  ASSERT_TRUE(print.AddInfo(any, datas));
  EXPECT_EQ((QStringList{book.Get(kData, 8, 5), book.Get(kData, 9, 5)}), (QStringList{"30.01.2024", "02.02.2024"}));

  TReport hourly = m.Report(rtHour, Hours(0, 25), {QStringLiteral("Дата")});
  ASSERT_TRUE(print.AddInfo(hourly, datas));
  EXPECT_EQ((QStringList{book.Get(kData, 8, 5), book.Get(kData, 8, 6), book.Get(kData, 9, 5), book.Get(kData, 9, 6)}),
            (QStringList{"05.03.2024", "00:00:00", "06.03.2024", "00:00:00"}));

  TReport none = hourly;
  none.Device = nullptr;
  EXPECT_FALSE(print.AddInfo(none, datas)) << "no meter";
}

TEST(TemLayout, KeyedTableLabelsLastRowAndLatestReadings) {
  TMeter m;
  // An hourly report: the base row and the hours 01:00 .. 00:00 of the next day.
  TReport r = m.Report(rtHour, Hours(0, 25), {QStringLiteral("Дата"), QStringLiteral("Q1"), QStringLiteral("T1"),
                                              QStringLiteral("M9")});
  // Drops the base row from the printed rows only; Source keeps all 25. The first printed row is
  // now 01:00 with the cells "Q1:1" and "T1:1".
  r.Items.erase(r.Items.begin());
  // Strings[0] is Q1, as the date has no cell. Only Source changes, so the table still prints
  // "T1:24" in its last row while row 12 shows the values set here.
  r.Source.back().Strings[0] = QStringLiteral("2147483647");
  r.Source.back().Strings[1] = QStringLiteral("71.25");
  r.LastData.DateTime = EncodeDateTime(2024, 12, 16, 2);
  r.LastData.Strings = QStringList{QStringLiteral("12345.678")}; // fewer cells than columns
  TBook book;
  // Row 15 holds the keys that AddReport matches with the report's column names. Units go to row
  // 14 above a key and values to row 16 and down. A key without a column, V1, leaves the
  // template's cells as they were, and a column without a key, M9, is not printed.
  book.At(kData, 15, 1) = QStringLiteral("Date");
  book.At(kData, 15, 2) = QStringLiteral("Q1");
  book.At(kData, 15, 3) = QStringLiteral("T1");
  book.At(kData, 15, 4) = QStringLiteral("V1"); // the report has none
  book.At(kData, 16, 4) = QStringLiteral("template text");
  TFakeEngine engine(book);
  TSheet datas(engine, kData);
  TTemPrint print;
  ASSERT_TRUE(print.AddReport(r, datas)) << print.LastError().toStdString();

  EXPECT_EQ(book.Get(kData, 14, 2), QStringLiteral("Q1-ед"));
  EXPECT_EQ(book.Get(kData, 16, 1), QStringLiteral("01:00"));
  EXPECT_EQ(book.Get(kData, 38, 1), QStringLiteral("23:00"));
  EXPECT_EQ(book.Get(kData, 39, 1), QStringLiteral("24:00")) << "the row after 23:00";
  EXPECT_EQ(book.Get(kData, 16, 2), QStringLiteral("Q1:1"));
  EXPECT_EQ(book.Get(kData, 39, 3), QStringLiteral("T1:24"));
  EXPECT_EQ(book.Get(kData, 16, 4), QStringLiteral("template text"));
  for (int c = 1; c <= 21; ++c)
    EXPECT_NE(book.Get(kData, 16, c), QStringLiteral("M9:1")) << "not keyed, not printed";
  // The last source row: the marker prints as no value.
  EXPECT_EQ(book.Get(kData, 12, 1), QStringLiteral("06.03.2024"));
  EXPECT_EQ(book.Get(kData, 12, 2), QStringLiteral("---"));
  EXPECT_EQ(book.Get(kData, 12, 3), QStringLiteral("71.25")) << "as received";
  // The latest readings.
  EXPECT_EQ(book.Get(kData, 13, 1), QStringLiteral("16.12.2024"));
  EXPECT_EQ(book.Get(kData, 8, 2), QStringLiteral("02:00:00"));
  EXPECT_EQ(book.Get(kData, 11, 2), QStringLiteral("16.12.2024"));
  EXPECT_EQ(book.Get(kData, 13, 2), QStringLiteral("12345.678"));
  EXPECT_EQ(book.Get(kData, 13, 3), QStringLiteral("---")) << "a cell the latest readings lack";

  // Daily labels; the date column found under "Date" as well; no latest
  // readings leave their cells alone.
  TReport d = m.Report(rtAny, {EncodeDateTime(2024, 2, 28, 23), EncodeDateTime(2024, 2, 29), EncodeDateTime(2024, 3, 1)},
                       {QStringLiteral("Q1"), QStringLiteral("Date")});
  TBook book2;
  book2.At(kData, 15, 1) = QStringLiteral("Date");
  book2.At(kData, 15, 2) = QStringLiteral("Q1");
  TFakeEngine engine2(book2);
  TSheet datas2(engine2, kData);
  ASSERT_TRUE(print.AddReport(d, datas2));
  EXPECT_EQ((QStringList{book2.Get(kData, 16, 1), book2.Get(kData, 17, 1), book2.Get(kData, 18, 1)}),
            (QStringList{"28.02", "28.02 24:00:00", "01.03"}));
  EXPECT_EQ(book2.Get(kData, 16, 2), QString()) << "Q1 is column 0 here: the date column's cells are not its";
  EXPECT_EQ(book2.Get(kData, 13, 1), QString());

  // More rows than the template has.
  TReport big = m.Report(rtAny, std::vector<double>(32, EncodeDateTime(2024, 1, 1)), {QStringLiteral("Дата")});
  EXPECT_FALSE(print.AddReport(big, datas2));
}

TEST(TemLayout, CodesOfTheDaysAbnormalSituations) {
  TReportDayErrors day;
  // Adds one situation with its code in the first cell and a text in the second. An empty code
  // makes an item with no cells at all, not one with an empty cell.
  auto add = [&](int hour, int minute, const QString &code) {
    TReportItem item;
    item.DateTime = EncodeDateTime(2024, 3, 5, hour, minute);
    if (!code.isEmpty())
      item.Strings << code << QStringLiteral("текст");
    day.Items.push_back(item);
  };
  add(0, 15, QStringLiteral("12"));
  add(1, 40, QStringLiteral("1"));
  add(14, 0, QStringLiteral("4"));
  add(14, 30, QStringLiteral("5")); // the later one of the hour wins
  add(15, 0, QString());            // no cells: nothing to write
  TBook book;
  TFakeEngine engine(book);
  TSheet datas(engine, kData);
  TTemPrint print;
  ASSERT_TRUE(print.AddErrors(day, datas));
  // Hour h goes to row 15 + h with the minutes dropped: 01:40 to row 16, 14:30 to row 29. Hour 0
  // is taken as 24 and lands in row 39. These are the same rows the hourly table uses, so a code
  // stands beside its hour, in column 21.
  EXPECT_EQ(book.Get(kData, 39, 21), QStringLiteral("12")) << "hour 0 counts as 24";
  EXPECT_EQ(book.Get(kData, 16, 21), QStringLiteral("1"));
  EXPECT_EQ(book.Get(kData, 29, 21), QStringLiteral("5"));
  EXPECT_EQ(book.Get(kData, 30, 21), QString());
  // A day without situations is a success, not a failure.
  EXPECT_TRUE(print.AddErrors(TReportDayErrors{}, datas));
}
