// Summary reports without a server: the decoder on in-memory answers, the
// window's logic (which ticked nodes make the summary, the period, the stale
// flag) and the print layout on the spreadsheet fake.
#include "controller/FormDriver.h"
#include "controller/FormDriverGeneralReport.h"
#include "core/FormatSettings.h"
#include "print/PrintGeneral.h"
#include "proto/AnswerWriter.h"
#include "proto/ParseClient.h"
#include "supported/General.h"
#include "support/FakeSpreadsheet.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// An answer packet whose buffer holds a C x R table of texts.
std::unique_ptr<TPacketClient> Table(const std::vector<QStringList> &rows) {
  // The column count goes first, then the row count, then the cells row by row. The column count
  // is read from the first row, so the list must not be empty and each row must be as long as the
  // first. kFive is written as 5, 2 and ten texts.
  TAnswer a;
  a.Integer(static_cast<qint32>(rows.front().size())).Integer(static_cast<qint32>(rows.size()));
  for (const QStringList &row : rows)
    for (const QString &cell : row)
      a.Text(cell);
  auto p = std::make_unique<TPacketClient>();
  // The whole answer travels as one buffer, the packet's first Data element.
  p->Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(a.Take())));
  return p;
}

// Runs read, prepare and conversion in that order; && skips the later stages once one has failed.
// The caller must set report.GeneralType first, because it decides how the leading texts are read.
bool Decode(const std::vector<QStringList> &rows, TReport &report, QString *error = nullptr) {
  supported::TGeneral decoder(nullptr, nullptr);
  bool ok = false;
  try {
    // The temporary packet lives until the end of this full expression, so the raw pointer stays
    // valid through all three calls.
    ok = decoder.ReportReadData(Table(rows).get(), &report) && decoder.ReportPrepare(&report) &&
         decoder.ReportConversion(&report);
  } catch (const std::exception &) {
    ok = false; // the command layer logs it and fails
  }
  // Copied after the try block, so the text is handed out for a plain refusal and for an exception
  // alike.
  if (error)
    *error = decoder.LastError();
  return ok;
}

// A header row and one data row, used under several summary types. 2147483647 is the largest
// qint32 and comes out as "---", not as a number.
const std::vector<QStringList> kFive = {{"ID", "a", "b", "c", "d"}, {"17", "1", "0", "5", "2147483647"}};

} // namespace

// Decodes the same five texts twice. Heat takes 17 as the RID and the other four as values;
// electricity also takes "1" as the caption and "0" as the pulse flag, which leaves two values.
TEST(GeneralDecoder, TheSummaryTypeDecidesTheLeadingTexts) {
  TReport heat;
  heat.GeneralType = rgtForHeatMeter;
  ASSERT_TRUE(Decode(kFive, heat));
  // Fatal, so that Items[0] below is not reached with an empty list.
  ASSERT_EQ(heat.Items.size(), 1u);
  EXPECT_EQ(heat.Items[0].RID, 17);
  // Whole numbers gain two decimals, "1" becoming "1.00", while the 2147483647 cell turns into
  // dashes.
  EXPECT_EQ(heat.Items[0].Strings, QStringList({"1.00", "0.00", "5.00", "---"}));
  // One dashed value does not change the status of the row.
  EXPECT_EQ(heat.Items[0].Status, rdsNormal);

  TReport electric;
  electric.GeneralType = rgtForElectricMeter;
  ASSERT_TRUE(Decode(kFive, electric));
  EXPECT_EQ(electric.Items[0].Caption, QStringLiteral("1"));
  EXPECT_FALSE(electric.Items[0].IsPulseChannel);
  EXPECT_EQ(electric.Items[0].Strings, QStringList({"5.00", "---"}));
  // The ID, caption and flag headers count as columns too: five columns stand against two strings,
  // so the same index does not mean the same thing in both lists.
  EXPECT_EQ(electric.Columns.size(), 5u) << "every header text is a column";
}

TEST(GeneralDecoder, RefusesWhatItCannotRead) {
  // A flag that is neither a Boolean nor a number fails the whole answer.
  TReport electric;
  electric.GeneralType = rgtForElectricMeter;
  // "maybe" is in the third cell, where kFive has its readable "0"; the other cells of the row are
  // well formed.
  EXPECT_FALSE(Decode({{"ID", "Channel", "Flag", "V"}, {"1", "Канал 1", "maybe", "2"}}, electric));
  // A summary of a kind without a layout says so.
  for (TReportGeneralType type : {rgtNone, rgtForPulseMeter, rgtForGasMeter}) {
    // A fresh report for each type, so nothing carries over from the type before.
    TReport r;
    r.GeneralType = type;
    QString error;
    EXPECT_FALSE(Decode(kFive, r, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("не поддерживается"))) << error.toStdString();
  }
  supported::TGeneral decoder(nullptr, nullptr);
  TReport r;
  // The table is well formed, yet the call returns false: a summary takes no parameter rows.
  EXPECT_FALSE(decoder.ReportReadParams(Table(kFive).get(), &r));
}

// ------------------------------------------------------------ the window's logic

namespace {
// Two heat meters, an electricity meter and a pulse device with two channels. The nodes in the
// tests point straight at these members, so the object must outlive the node list.
struct TNetwork {
  TDevice heat1, heat2, electric, pulse;
  TPulseChannel water, power;
  TNetwork() {
    heat1.RID = 1;
    heat1.Group = dvgHeatMeter;
    heat2.RID = 2;
    heat2.Group = dvgHeatMeter;
    electric.RID = 3;
    electric.Group = dvgElectricMeter;
    pulse.RID = 4;
    pulse.Group = dvgPulseMeter;
    water.DeviceRID = 4;
    water.ChannelName = QStringLiteral("Канал 1");
    // A channel is sorted by the type of the meter wired to it, not by the group of the device
    // that carries it. That is how device 4 can feed the water and the electricity summary at
    // once.
    water.PulseDevice.Type = pdtWaterMeter;
    power.DeviceRID = 4;
    power.ChannelName = QStringLiteral("Канал 2");
    power.PulseDevice.Type = pdtElectricMeter;
  }
};

// Reduces the records to their RIDs in order, so one comparison shows a wrong order, a duplicate
// and a missing meter.
std::vector<qint32> Rids(const TDevices &devices) {
  std::vector<qint32> out;
  for (const TDevice &d : devices)
    out.push_back(d.RID);
  return out;
}
QStringList Names(const TPulseChannels &channels) {
  QStringList out;
  for (const TPulseChannel &c : channels)
    out << c.ChannelName;
  return out;
}
} // namespace

TEST(GeneralReportLogic, CollectsTheKindsRecordsOnceInTreeOrder) {
  // A node carries a device or a channel and leaves the other pointer null. The last node has
  // neither and must be passed over without being dereferenced.
  TNetwork n;
  // Tree order; a meter shown under two providers comes twice.
  const std::vector<TCheckedNode> nodes = {{&n.heat2, nullptr}, {&n.electric, nullptr}, {&n.pulse, nullptr},
                                           {nullptr, &n.water},  {&n.heat1, nullptr},    {nullptr, &n.power},
                                           {&n.heat2, nullptr},  {nullptr, nullptr}};
  // heat2 stands first and again near the end, heat1 in between. The first occurrence fixes the
  // place, giving 2, 1, and the repeat is dropped.
  TGeneralSelection heat = TFormDriverGeneralReport::Collect(nodes, tsfHeatMeter);
  EXPECT_EQ(heat.Type, rgtForHeatMeter);
  EXPECT_EQ(Rids(heat.Devices), (std::vector<qint32>{2, 1})) << "meter nodes only, each once";
  EXPECT_TRUE(heat.Channels.empty());

  // Electricity draws on both sources: device 3 by its group and "Канал 2" by its pulse meter's
  // type. The pulse device itself, RID 4, stays out.
  TGeneralSelection electric = TFormDriverGeneralReport::Collect(nodes, tsfElectricMeter);
  EXPECT_EQ(electric.Type, rgtForElectricMeter);
  EXPECT_EQ(Rids(electric.Devices), (std::vector<qint32>{3}));
  EXPECT_EQ(Names(electric.Channels), QStringList({"Канал 2"}));

  TGeneralSelection water = TFormDriverGeneralReport::Collect(nodes, tsfWaterMeter);
  EXPECT_EQ(water.Type, rgtForWaterMeter);
  EXPECT_TRUE(water.Devices.empty());
  EXPECT_EQ(Names(water.Channels), QStringList({"Канал 1"}));

  // The ticked nodes do include a pulse device, but these filters have no summary, so the type
  // stays rgtNone.
  for (TTreeShowMeterFilter other : {tsfPulseMeter, tsfAll})
    EXPECT_EQ(TFormDriverGeneralReport::Collect(nodes, other).Type, rgtNone);
  EXPECT_TRUE(TFormDriverGeneralReport::Collect({}, tsfHeatMeter).Empty());
}

TEST(GeneralReportLogic, PeriodRulesAndTheStaleReport) {
  // A date without a time is a whole number of days, so any fraction added below is a time of day.
  const double day = EncodeDateTime(2024, 3, 5);
  // Moment keeps the date of the first argument and replaces its time: 18:00 (0.75) with 8.5/24
  // gives 08:30 on the same day. Both sides are rounded to whole seconds, 86400 to a day, because
  // such fractions are not exact in a double.
  EXPECT_EQ(std::llround(TFormDriverGeneralReport::Moment(day + 0.75, 8.5 / 24) * 86400),
            std::llround((day + 8.5 / 24) * 86400));
  // An equal start and end would span no time, so the start goes back one day, here to 4 March. A
  // start that is already earlier, as on the next line, is left alone.
  EXPECT_EQ(TFormDriverGeneralReport::StartForTimedKinds(day, day), day - 1);
  EXPECT_EQ(TFormDriverGeneralReport::StartForTimedKinds(day - 3, day), day - 3);
  EXPECT_TRUE(TFormDriverGeneralReport::KindUsesTimes(tsfWaterMeter));
  EXPECT_FALSE(TFormDriverGeneralReport::KindUsesTimes(tsfHeatMeter));
  EXPECT_EQ(TFormDriverGeneralReport::SystemNames().size(), 8);

  TFormDriverClient controller;
  TFormDriverGeneralReport logic(&controller);
  EXPECT_TRUE(logic.Stale()) << "nothing shown yet";
  QString error;
  // The path plays no part in this refusal: the error is the stale text, so a stale report is
  // turned away first.
  EXPECT_FALSE(logic.Export(QStringLiteral("/nowhere"), error));
  EXPECT_EQ(error, TFormDriverGeneralReport::StaleExportText());
  // Without a connection the fetch fails and leaves the report empty.
  controller.GeneralReport().Items.resize(2);
  TNetwork n;
  // One heat meter is ticked, so the selection is not empty. The two rows put into the report
  // above must be gone afterwards, or old figures would remain under a new request.
  EXPECT_FALSE(logic.Fetch({{&n.heat1, nullptr}}, tsfHeatMeter, rtDaily, QStringLiteral("Группа параметров 1"), 0, 0));
  EXPECT_TRUE(controller.GeneralReport().Items.empty());
  // The flag is cleared even though the fetch failed, so "not stale" does not promise that there
  // are rows.
  EXPECT_FALSE(logic.Stale());
}

// ------------------------------------------------------------ the layout

namespace {
// Holds a report together with the records it points to. The address, terminal and channel
// pointers all lead to members of this object, so it must outlive the printing, and a copy would
// still point into the original.
struct TRows {
  TAddress street{QStringLiteral("ул. Мира, д. 1")};
  TTerminal terminal;
  TDevice meter;
  TPulseChannel channel;
  TReport report;

  explicit TRows(TReportGeneralType type) {
    terminal._Object._Type = QStringLiteral("Школа");
    terminal._Object.Name = QStringLiteral("№ 3");
    terminal.Address = &street;
    meter.RID = 10;
    meter._Type = 9;
    meter.Serial = QStringLiteral("555");
    meter.NetworkNumber = 2;
    // push_back stores a copy, so the meter's fields have to be set before this line.
    terminal.Devices.push_back(meter);
    channel.ChannelName = QStringLiteral("Канал 1");
    channel.Name = QStringLiteral("Подвал");
    channel.PulseDevice._Type = QStringLiteral("Счетчик ХВС");
    channel.PulseDevice.Name = QStringLiteral("ВСХ-15");
    channel.PulseDevice.Serial = QStringLiteral("77");
    report.GeneralType = type;
    report._Type = rtDaily;
    report.SystemName = QStringLiteral("Группа параметров 1");
    report.Up = EncodeDateTime(2024, 2, 1);
    report.Down = EncodeDateTime(2024, 2, 29);
  }
  // A row has no pointer to its meter. It carries RID 10 and the terminal, whose device list holds
  // the meter with that RID.
  void Add(const QString &caption, const QStringList &cells, bool withChannel = false) {
    TReportItem row;
    row.RID = 10;
    row.Caption = caption;
    row.Terminal = &terminal;
    row.PulseChannel = withChannel ? &channel : nullptr;
    row.Strings = cells;
    report.Items.push_back(row);
  }
};

// Answers the file question at once with a fixed path, so printing to a file runs without a
// dialog.
class TFileOutput : public IPrintOutput {
public:
  bool ChooseFile(const QString &, QString &path) override {
    path = QStringLiteral("/tmp/unused.pdf");
    return true;
  }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
};

// Prints the report into the caller's book through the fake engine, leaving cells and operations
// there to be checked. The report needs a device only while it is printed, so one is lent to it
// here.
bool PrintSummary(TReport &report, TBook &book, QString *error = nullptr) {
  TDevice general;
  general._Type = 255;
  report.Device = &general;
  TFileOutput out;
  TGeneralPrint print;
  print.SetEngineFactory(FakeEngineFactory(book));
  print.SetOutput(&out);
  print.SetPrintToFile(true);
  // The source directory macro must expand to a string literal, because it is joined to the path
  // at compile time.
  const bool ok = print.Print(report, {}, QStringLiteral(ORVENT_SOURCE_DIR "/data/templates"));
  if (error)
    *error = print.LastError();
  // The device is a local of this function. Clearing the pointer keeps the report from holding a
  // dangling address, and the same report can be printed again.
  report.Device = nullptr;
  return ok;
}

const QString kPage = QString::fromUtf8("Лист1");
} // namespace

TEST(GeneralPrint, GrowsTheTableAboveTheTemplateRowAndSortsIt) {
  // The rows are added out of alphabetical order, so the sort has something to change.
  TRows heat(rgtForHeatMeter);
  heat.Add(QStringLiteral("Вокзал"), {"1.50", "2.00"});
  heat.Add(QStringLiteral("Аптека"), {"3.00", "---"});
  heat.Add(QStringLiteral("Баня"), {"4.00", "5.00"});
  TBook book;
  // Row 6 is the template's table row and row 7 the text under it. Three report rows need two
  // insertions, which move that text from row 7 to row 9.
  book.At(kPage, 6, 5) = QStringLiteral("template row");
  book.At(kPage, 7, 1) = QStringLiteral("below the table");
  ASSERT_TRUE(PrintSummary(heat.report, book)) << book.Ops.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(book.Opened.endsWith(QStringLiteral("general/general_heat.fods"))) << book.Opened.toStdString();
  // Inserting at row 6 or at row 7 is accepted; only the total is fixed.
  EXPECT_EQ(book.Ops.count(QStringLiteral("Insert Лист1!A6:T6")) + book.Ops.count(QStringLiteral("Insert Лист1!A7:T7")),
            2) << "one row inserted for every report row but the last";
  // Three rows starting at row 6 end at row 8, so the text in row 9 lies outside the sorted range.
  EXPECT_TRUE(book.Ops.contains(QStringLiteral("Sort Лист1!A6:T8 by A6")));
  EXPECT_EQ(book.Get(kPage, 9, 1), QStringLiteral("below the table"));
  // Alphabetical by column 1, each row with its own cells and meter text.
  EXPECT_EQ(book.Get(kPage, 6, 1), QStringLiteral("Аптека"));
  EXPECT_EQ(book.Get(kPage, 6, 6), QStringLiteral("---"));
  EXPECT_EQ(book.Get(kPage, 7, 1), QStringLiteral("Баня"));
  EXPECT_EQ(book.Get(kPage, 8, 1), QStringLiteral("Вокзал"));
  // Values start in column 5. "1.50" has to follow its caption into row 8, which shows that whole
  // rows are sorted and not column 1 alone.
  EXPECT_EQ(book.Get(kPage, 8, 5), QStringLiteral("1.50"));
  // The text is built from the meter's type, its serial 555 and its network number 2.
  EXPECT_EQ(book.Get(kPage, 8, 4), QStringLiteral("Взлет ТСРВ-034 [№555, 2]"));
  EXPECT_EQ(book.Get(kPage, 3, 3), QStringLiteral("Центральное отопление"));
  // The period goes to "Datas", start in row 2 and end in row 3. A heat summary prints dates
  // without a time.
  EXPECT_EQ(book.Get(QStringLiteral("Datas"), 2, 12), QStringLiteral("01/02/24"));
  EXPECT_EQ(book.Get(QStringLiteral("Datas"), 3, 12), QStringLiteral("29/02/24"));

  // One row inserts nothing and fills the template's row.
  TRows one(rgtForHeatMeter);
  one.Add(QStringLiteral("Вокзал"), {"1"});
  TBook single;
  ASSERT_TRUE(PrintSummary(one.report, single));
  EXPECT_FALSE(single.Ops.join(QLatin1Char(' ')).contains(QStringLiteral("Insert")));
  EXPECT_EQ(single.Get(kPage, 6, 1), QStringLiteral("Вокзал"));
}

TEST(GeneralPrint, TitlesPeriodsAndPulseRows) {
  // The first two system names have a title of their own; any other name, like the third here, is
  // printed unchanged.
  struct {
    const char *system;
    const char *title;
  } titles[] = {{"Группа параметров 1", "Центральное отопление"},
                {"Группа параметров 2", "Водоснабжение"},
                {"Группа параметров 3", "Группа параметров 3"}};
  for (const auto &t : titles)
    EXPECT_EQ(TGeneralPrint::HeatTitle(QString::fromUtf8(t.system)), QString::fromUtf8(t.title));

  TRows water(rgtForWaterMeter);
  // 8.0 / 24 of a day is eight o'clock. A water summary prints this time before the date, as
  // checked below.
  water.report.Up = EncodeDateTime(2024, 3, 1) + 8.0 / 24;
  water.report.Down = EncodeDateTime(2024, 3, 2) + 8.0 / 24;
  water.Add(QStringLiteral("Канал 1"), {"1", "2", "1"}, true);
  TBook book;
  ASSERT_TRUE(PrintSummary(water.report, book));
  EXPECT_TRUE(book.Opened.endsWith(QStringLiteral("general/general_water.fods")));
  // For a channel row column 1 shows the object and its address, not the row's caption "Канал 1".
  EXPECT_EQ(book.Get(kPage, 6, 1), QStringLiteral("Школа № 3 (ул. Мира, д. 1)"));
  EXPECT_EQ(book.Get(kPage, 6, 4), QStringLiteral("Подвал, Счетчик ХВС ВСХ-15 [№77]"));
  EXPECT_EQ(book.Get(QStringLiteral("Datas"), 2, 12), QStringLiteral("08:00 01.03.24"));
  EXPECT_TRUE(book.Get(kPage, 3, 3).isEmpty()) << "only heat summaries have a title";

  // A channel without a name starts with its meter's type.
  water.channel.Name.clear();
  // The row added above points at water.channel, so the cleared name reaches it without another
  // Add. A new book keeps the two prints apart.
  TBook unnamed;
  ASSERT_TRUE(PrintSummary(water.report, unnamed));
  EXPECT_EQ(unnamed.Get(kPage, 6, 4), QStringLiteral("Счетчик ХВС ВСХ-15 [№77]"));

  // An electricity row of a meter of its own names the meter; a row
  // without a terminal fails the print.
  TRows electric(rgtForElectricMeter);
  // Added without a channel, so column 4 has to describe the meter found through the terminal.
  electric.Add(QStringLiteral("Меркурий"), {"1", "2", "1"});
  TBook meter;
  ASSERT_TRUE(PrintSummary(electric.report, meter));
  EXPECT_EQ(meter.Get(kPage, 6, 4), QStringLiteral("Взлет ТСРВ-034 [№555, 2]"));
  electric.report.Items[0].Terminal = nullptr;
  TBook none;
  QString error;
  EXPECT_FALSE(PrintSummary(electric.report, none, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("без терминала"))) << error.toStdString();

  // A summary of no kind has no template: it prints as a table.
  TRows nothing(rgtNone);
  nothing.Add(QStringLiteral("x"), {});
  TBook table;
  EXPECT_TRUE(PrintSummary(nothing.report, table, &error)) << error.toStdString();
  EXPECT_TRUE(table.Opened.endsWith(QStringLiteral("generic/table.fods"))) << table.Opened.toStdString();
  EXPECT_EQ(table.Get(kPage, 1, 1), QString::fromUtf8("Сводный отчет"));
  EXPECT_EQ(table.Get(kPage, 9, 1), QStringLiteral("x")) << "no units: their row goes";
}
