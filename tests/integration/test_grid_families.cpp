// Aswega, Логика and Меркурий 230 end to end: reports, abnormal situations
// and parameters of every model from the demo server through orvent-cli,
// prints of every template family through the real office, and the
// Меркурий template filled from a report built here.
#include "core/FormatSettings.h"
#include "print/LibreOfficeEngine.h"
#include "print/PrintMercury.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "supported/Aswega.h"
#include "support/PrintSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Taken from the source tree through a build macro, so the prints use the templates kept beside
// this code and not an installed set.
const QString kTemplates = QStringLiteral(ORVENT_SOURCE_DIR "/data/templates");

// An environment is torn down once, after the last test of the program, so prints made in this
// process can share one office instead of starting it for each test.
class TOfficeDown : public ::testing::Environment {
public:
  void TearDown() override { TLibreOfficeEngine::ShutdownOffice(); }
};
// Registered during static initialisation, since GoogleTest wants environments added before the
// tests run. GoogleTest owns and deletes the object; the variable exists only to make the call
// happen.
[[maybe_unused]] const auto *gOffice = ::testing::AddGlobalTestEnvironment(new TOfficeDown);

// One server, one work folder and one list of meters serve the whole suite, because starting the
// server for each test would be slow. What a test saves on the server is therefore seen by the
// tests after it.
class GridFamilies : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Comes first because Cli builds the work folder of each run from this path, and the terminals
    // command below already goes through Cli.
    FWork = new TTempDir;
    FServer = new TDemoServer({QStringLiteral("--terminals"), QStringLiteral("60")});
    // Leaves the meter list empty; SetUp then fails each test with the server's own error text.
    if (!FServer->Ok())
      return;
    const TCliRun t = Cli({QStringLiteral("terminals")});
    // Files each device under its numeric model code, in the order the server lists them. First
    // depends on that order to pick the same meter in each test.
    for (const QJsonValue &terminal : QJsonDocument::fromJson(t.Out).array())
      for (const QJsonValue &d : terminal[QStringLiteral("Devices")].toArray())
        FMeters[d[QStringLiteral("_Type")].toInt()].append(d.toObject());
  }
  static void TearDownTestSuite() {
    delete FServer;
    FServer = nullptr;
    delete FWork;
    FWork = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(FServer->Ok()) << FServer->Error().toStdString(); }

  static TCliRun Cli(const QStringList &args) {
    // A work folder of its own for each run: never the real one, and one
    // office profile per office.
    return RunCli(args, TCliOptions().Port(FServer->Port())
        .WorkDir(FWork->Path() + QStringLiteral("run%1").arg(++FRuns))
        .TemplatesDir(kTemplates));
  }
  // A print; again when the office itself failed to come up, which a
  // loaded machine sometimes sees (the office's own start, not the print).
  static TCliRun Print(const QStringList &args) {
    // Only the office's start-up message leads to another attempt; success or any other error ends
    // the loop at once, so a real print failure is not hidden. After three attempts the last
    // result is returned. Each attempt goes through Cli and so gets a fresh folder and office
    // profile.
    TCliRun r;
    for (int attempt = 0; attempt < 3; ++attempt) {
      r = Cli(args);
      if (r.Code == 0 || !r.ErrText().contains(QStringLiteral("Офисный пакет завершился при запуске")))
        break;
    }
    return r;
  }
  // The date is fixed so that the tests can count rows: "day" covers the month around it, 1 to 29
  // February 2024, which is 29 rows, and "hour" the 24 hours of 10 February itself.
  static QStringList MeterArgs(const QJsonObject &meter, const QString &command, const QString &type) {
    return {command, QStringLiteral("--device"), QString::number(meter[QStringLiteral("RID")].toInt()),
            QStringLiteral("--type"), type, QStringLiteral("--from"), QStringLiteral("2024-02-10")};
  }
  // The first meter of a model, or the first whose first system is of `kind`.
  static QJsonObject First(int code, const QString &kind = {}) {
    // An absent code gives an empty list, and a meter without systems gives an empty kind, so
    // neither case fails here. The caller gets an empty object when nothing matches, and its RID
    // would then read as 0.
    for (const QJsonObject &m : FMeters.value(code))
      if (kind.isEmpty() || m[QStringLiteral("Systems")][0][QStringLiteral("_Type")].toString() == kind)
        return m;
    return {};
  }

  static inline TDemoServer *FServer = nullptr;
  static inline TTempDir *FWork = nullptr;
  // Raised before use, so the terminals command of the set-up works in run1 and each later run,
  // repeated prints included, has a new number.
  static inline int FRuns = 0;
  static inline QMap<int, QList<QJsonObject>> FMeters;
};

// The shown cells of a report by column name.
QMap<QString, QStringList> ByColumn(const QJsonObject &report) {
  // The first column is the row's date, which is not among the row's Strings, so cell j belongs to
  // column j + 1: Strings[0] goes under Columns[1]. Cells beyond the last column are dropped. Each
  // list has one entry per row, in row order, as long as column names are unique and rows are
  // complete.
  QMap<QString, QStringList> out;
  const QJsonArray columns = report[QStringLiteral("Columns")].toArray();
  for (const QJsonValue &item : report[QStringLiteral("Items")].toArray()) {
    const QJsonArray cells = item[QStringLiteral("Strings")].toArray();
    for (int j = 0; j < cells.size() && j + 1 < columns.size(); ++j)
      out[columns[j + 1][QStringLiteral("Name")].toString()] << cells[j].toString();
  }
  return out;
}

} // namespace

TEST_F(GridFamilies, EveryModelsReportsDecodeFromTheServer) {
  // Both patterns are anchored and start with a digit, so "-0.125" fails as surely as a wrong
  // number of decimals does.
  static const QRegularExpression decimals3(QStringLiteral("^\\d+\\.\\d{3}$")), decimals4(QStringLiteral("^\\d+\\.\\d{4}$"));
  for (int code : {6, 14, 15, 16, 7, 8, 18}) {
    ASSERT_FALSE(FMeters.value(code).isEmpty()) << "no meter of code " << code;
    // Every meter of the model, daily: counters never negative, even where
    // a register was reset or a meter replaced in the month.
    for (const QJsonObject &meter : FMeters[code]) {
      const TCliRun r = Cli(MeterArgs(meter, QStringLiteral("report"), QStringLiteral("day")));
      ASSERT_EQ(r.Code, 0) << code << " " << r.ErrText().toStdString();
      const QJsonObject report = r.Json();
      ASSERT_EQ(report[QStringLiteral("Items")].toArray().size(), 29) << code;
      const QMap<QString, QStringList> cells = ByColumn(report);
      // Only Q is required. A model without V1 or V2 yields an empty list in the loop below and
      // simply adds nothing to the count.
      ASSERT_TRUE(cells.contains(QStringLiteral("Q"))) << code;
      int shown = 0;
      for (const QString &name : {QStringLiteral("Q"), QStringLiteral("V1"), QStringLiteral("V2")})
        for (const QString &v : cells.value(name)) {
          if (v == QStringLiteral("---"))
            continue;
          ++shown;
          // The whole && expression is the condition: Q of codes 7, 8 and 18 needs four decimals,
          // while their V1 and V2 and all columns of the other codes need three.
          EXPECT_TRUE((code == 7 || code == 8 || code == 18) && name == QStringLiteral("Q") ? decimals4.match(v).hasMatch()
                                                                                               : decimals3.match(v).hasMatch())
              << code << " " << name.toStdString() << " " << v.toStdString();
          // A day's consumption, not a whole register.
          EXPECT_LT(v.toDouble(), 200.0) << code << " " << name.toStdString();
        }
      // Three full columns would give 29 * 3 = 87 values. At least 59 are asked for, so up to 28
      // dashes pass, but two columns alone are not enough.
      EXPECT_GT(shown, 29 * 2) << code;
    }
  }
  // Hourly: the 94/1's archive holds the hours' own values (rule H); the
  // 94/2M of code 16 has cumulative ones whose differences are shown.
  for (int code : {6, 16}) {
    const TCliRun r = Cli(MeterArgs(First(code), QStringLiteral("report"), QStringLiteral("hour")));
    ASSERT_EQ(r.Code, 0) << r.ErrText().toStdString();
    const QMap<QString, QStringList> cells = ByColumn(r.Json());
    ASSERT_EQ(cells.value(QStringLiteral("V1")).size(), 24) << code;
    for (const QString &v : cells.value(QStringLiteral("V1")))
      if (v != QStringLiteral("---")) {
        // A cumulative reading shown by mistake instead of the hour's own amount would be expected
        // to break this limit.
        EXPECT_LT(v.toDouble(), 10.0) << code << " " << v.toStdString();
      }
    // Temperatures carry exactly one decimal: "65.4" leaves "4" after the point. A text without a
    // point leaves nothing and fails.
    for (const QString &t : cells.value(QStringLiteral("t1")))
      EXPECT_TRUE(t == QStringLiteral("---") || t.section(u'.', 1).size() == 1) << t.toStdString();
  }
}

TEST_F(GridFamilies, AbnormalSituationsAndParameters) {
  // Логика's situations come with the server's header, Aswega's in fixed columns.
  const TCliRun logika = Cli(MeterArgs(First(8), QStringLiteral("errors"), QStringLiteral("day")));
  ASSERT_EQ(logika.Code, 0) << logika.ErrText().toStdString();
  QJsonArray columns = logika.Json()[QStringLiteral("Columns")].toArray();
  ASSERT_EQ(columns.size(), 3);
  EXPECT_EQ(columns[2][QStringLiteral("Name")].toString(), QStringLiteral("Описание"));
  const TCliRun aswega = Cli(MeterArgs(First(14), QStringLiteral("errors"), QStringLiteral("day")));
  ASSERT_EQ(aswega.Code, 0) << aswega.ErrText().toStdString();
  columns = aswega.Json()[QStringLiteral("Columns")].toArray();
  ASSERT_EQ(columns.size(), 3);
  EXPECT_EQ(columns[2][QStringLiteral("Name")].toString(), QStringLiteral("Текст ошибки"));

  // Aswega parameters: the type and configuration on every channel's row.
  const struct {
    int code;
    const char *type;
    int rows;
  } models[] = {{6, "94/1", 1}, {14, "94/2", 2}, {16, "94/2M", 2}};
  for (const auto &m : models) {
    const TCliRun r = Cli({QStringLiteral("params"), QStringLiteral("--device"),
                           QString::number(First(m.code)[QStringLiteral("RID")].toInt())});
    ASSERT_EQ(r.Code, 0) << r.ErrText().toStdString();
    const QJsonArray rows = r.Json()[QStringLiteral("Params")].toArray();
    // One row per channel: a single one for the 94/1, two for the other models.
    ASSERT_EQ(rows.size(), m.rows) << m.code;
    for (const QJsonValue &row : rows) {
      EXPECT_EQ(row[QStringLiteral("_Type")].toString(), QString::fromUtf8(m.type));
      EXPECT_FALSE(row[QStringLiteral("Config")].toString().isEmpty());
      // The cells are texts and are compared as numbers, because as text "10" would come before
      // "2". Two empty cells both read as 0 and fail the strict comparison.
      EXPECT_GT(row[QStringLiteral("Gmax")].toString().toDouble(), row[QStringLiteral("Gmin")].toString().toDouble());
    }
  }
  // A model without such parameters answers with success and an empty list, not with an error.
  const TCliRun none = Cli({QStringLiteral("params"), QStringLiteral("--device"),
                            QString::number(First(7)[QStringLiteral("RID")].toInt())});
  ASSERT_EQ(none.Code, 0) << none.ErrText().toStdString();
  EXPECT_TRUE(none.Json()[QStringLiteral("Params")].toArray().isEmpty());
}

TEST_F(GridFamilies, SavedAswegaParametersKeepWhatWasReadAndComeBack) {
  TDriverSession s(FServer->Address());
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();
  TTerminals terminals;
  ASSERT_TRUE(s.driver.GetTerminalsList(&terminals));
  // Will point into terminals, so that list must stay unchanged for as long as the device is used,
  // which is to the end of the test.
  TDevice *device = nullptr;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices)
      if (d.RID == First(14)[QStringLiteral("RID")].toInt())
        device = &d;
  ASSERT_NE(device, nullptr);
  TReport read;
  read.Device = device;
  read.System = &device->Systems.Items.at(0);
  ASSERT_TRUE(s.driver.GetReportParams(&read)) << s.driver.LastError().toStdString();
  ASSERT_EQ(read.Params.size(), 2u);
  // The operator changed the flow limits only, as the parameters window
  // collects them.
  TReportParams edited(2), save;
  edited[0].DU = QStringLiteral("80");
  edited[0].Gmin = QStringLiteral("1.5");
  edited[0].Gmax = QStringLiteral("60");
  edited[1].DU = QStringLiteral("25");
  edited[1].Gmin = QStringLiteral("0.1");
  edited[1].Gmax = QStringLiteral("6");
  QString error;
  // Merges the two lists: the edited fields come from the second, while the type and configuration
  // are carried over from what was read. Sending edited itself would give the server blank ones.
  ASSERT_TRUE(supported::TAswega::ParamsToSave(read.Params, edited, save, error)) << error.toStdString();
  // The suite's server keeps these values. The print test below uses the same meter and looks for
  // its type "94/2", so the save must not lose it.
  ASSERT_TRUE(s.driver.SetReportParams(device, &save)) << s.driver.LastError().toStdString();
  // A fresh report, so that the values checked next can only come from the server's answer and not
  // from the first reading.
  TReport again;
  again.Device = device;
  again.System = read.System;
  ASSERT_TRUE(s.driver.GetReportParams(&again));
  ASSERT_EQ(again.Params.size(), 2u);
  EXPECT_EQ(again.Params[0]._Type, read.Params[0]._Type);
  EXPECT_EQ(again.Params[0].Config, read.Params[0].Config) << "the configuration is never blanked";
  EXPECT_EQ(again.Params[0].DU, QStringLiteral("80"));
  EXPECT_EQ(again.Params[1].Gmax, QStringLiteral("6"));
}

TEST_F(GridFamilies, CliPrintsTheAswegaAndLogikaTemplates) {
  if (!TPrint::CheckFoxExcel())
    GTEST_SKIP() << "office not installed";
  TTempDir out;
  // Code 8 appears twice because the template depends on the kind of the meter's first system and
  // not on the model alone.
  struct {
    int code;
    const char *scheme; // the kind of the meter's first system, "" for any
    const char *caption; // a text that template has
  } cases[] = {{14, "", "Масса подача"}, {16, "", "Объем подача"}, {7, "6", "Масса ГВС"},
               {8, "5", "t ГВС"}, {8, "1", "Сетевой номер"}};
  for (const auto &c : cases) {
    // An empty scheme turns into an empty kind, for which First accepts any meter of the model.
    const QJsonObject meter = First(c.code, QString::fromUtf8(c.scheme));
    ASSERT_FALSE(meter.isEmpty()) << c.code << " of scheme " << c.scheme;
    const TCliRun report = Cli(MeterArgs(meter, QStringLiteral("report"), QStringLiteral("day")));
    ASSERT_EQ(report.Code, 0);
    // The Q of the report's fourth row, taken from a separate run; the same figure must then turn
    // up in the printed page.
    const QString value = ByColumn(report.Json()).value(QStringLiteral("Q")).value(3);
    const QString pdf = out.File(QStringLiteral("%1-%2.pdf").arg(c.code).arg(QString::fromUtf8(c.scheme)));
    const TCliRun r = Print(MeterArgs(meter, QStringLiteral("print"), QStringLiteral("day")) + QStringList{QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.Code, 0) << c.code << " " << r.ErrText().toStdString();
    EXPECT_EQ(PdfPages(pdf), 1) << c.code;
    const QString text = PdfText(pdf);
    const std::string label = std::to_string(c.code) + "/" + c.scheme;
    EXPECT_TRUE(text.contains(meter[QStringLiteral("Serial")].toString())) << label << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.caption))) << label;
    EXPECT_TRUE(text.contains(QStringLiteral("01.02.2024")) && text.contains(QStringLiteral("29.02.2024"))) << label;
    EXPECT_TRUE(value == QStringLiteral("---") || text.contains(value)) << label << " " << value.toStdString();
    // Words from the template's own filler text: finding them in the print would mean that a field
    // was left unfilled.
    EXPECT_FALSE(text.contains(QStringLiteral("заполняется программой"))) << label;
    if (c.code == 14) {
      EXPECT_TRUE(text.contains(QStringLiteral("94/2"))) << "the type from the parameters";
    }
    if (c.code == 7 || c.code == 8) {
      // No day's figures under the period's readings: that block stays empty.
      const qsizetype at = text.indexOf(QStringLiteral("Показания на начало и конец периода"));
      ASSERT_GE(at, 0) << label;
      // Cuts from the block's heading to the first "Ответственный". The pattern below looks for a
      // digit, a point and a digit, so it would catch a reading such as 12.3 and a date such as
      // 01.02 alike.
      const QString block = text.mid(at).section(QStringLiteral("Ответственный"), 0, 0);
      EXPECT_FALSE(block.contains(QRegularExpression(QStringLiteral("\\d\\.\\d")))) << label << block.toStdString();
    }
  }
  // The СПТ943 has no template of its family: it prints as a table.
  const TCliRun r = Cli(MeterArgs(First(18), QStringLiteral("print"), QStringLiteral("day")) +
                        QStringList{QStringLiteral("--pdf"), out.File(QStringLiteral("18.pdf"))});
  ASSERT_EQ(r.Code, 0) << r.ErrText().toStdString();
  const QString text = PdfText(out.File(QStringLiteral("18.pdf")));
  EXPECT_TRUE(text.contains(QString::fromUtf8("Суточный отчет")) && text.contains(First(18)[QStringLiteral("Serial")].toString()))
      << text.toStdString();
}

// Prints to the file it is given, without questions.
class TFileOutput : public IPrintOutput {
public:
  // Has to be set before Print, since ChooseFile hands it over as the chosen file.
  QString Path;
  // Returning true stands for a confirmed choice.
  bool ChooseFile(const QString &, QString &path) override {
    path = Path;
    return true;
  }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
};

TEST(GridPrint, MercuryTemplatePrintsAReportBuiltByHand) {
  if (!TPrint::CheckFoxExcel())
    GTEST_SKIP() << "office not installed";
  TTempDir dir;
  TAddress street{QStringLiteral("ул. Ленина, д. 5")};
  TTerminal terminal;
  terminal._Object._Type = QStringLiteral("Жилой дом");
  // The print reaches the address through report, device and terminal by plain pointers. All of
  // these locals are declared before the report and outlive the call to Print.
  terminal.Address = &street;
  TDevice device;
  device._Type = 5;
  device.Serial = QStringLiteral("01234567");
  device.Terminal = &terminal;
  TDeviceSystem system;
  system.Name = QStringLiteral("Тариф 1");
  TReport r;
  r.Device = &device;
  r.System = &system;
  r._Type = rtDaily;
  r.Up = EncodeDateTime(2024, 2, 1);
  r.Down = EncodeDateTime(2024, 2, 29);
  // The date column has no counterpart in Strings, so the rows below carry two texts for three
  // columns.
  r.Columns = {{QStringLiteral("Дата"), {}, true}, {QStringLiteral("A+"), QStringLiteral("кВт*ч"), true},
               {QStringLiteral("R+"), QStringLiteral("квар*ч"), true}};
  // Source rows hold the readings in kWh, the grid each day's consumption.
  for (int d = 0; d <= 29; ++d) {
    TReportItem s;
    // Day 0 is 31 January and day 29 is 29 February, so there are 30 source rows for 29 grid rows.
    s.DateTime = r.Up + d - 1;
    // The A+ reading is 12345.500 on day 0 and 12345.5 + 10.25 * 29 = 12642.750 on day 29. These
    // are the opening and closing figures looked for in the print.
    s.Strings = {QString::number(12345.5 + 10.25 * d, 'f', 3), d == 29 ? QStringLiteral("4294967295") : QStringLiteral("77.000")};
    r.Source.push_back(s);
    // The day before the period only supplies the opening reading and gets no row in the grid.
    if (d == 0)
      continue;
    TReportItem i;
    i.DateTime = s.DateTime;
    i.Status = rdsNormal;
    // 10.250 is the step between neighbouring source rows, for example 12355.750 - 12345.500, so
    // the grid agrees with the readings.
    i.Strings = {QStringLiteral("10.250"), QStringLiteral("---")};
    r.Items.push_back(i);
  }
  // Later than the period's end, so the current reading 12777.125 cannot be confused with the
  // closing one.
  r.LastData.DateTime = EncodeDateTime(2024, 3, 5, 14);
  r.LastData.Strings = {QStringLiteral("12777.125"), QStringLiteral("80.500")};
  TMercuryPrint print;
  TFileOutput output;
  output.Path = dir.File(QStringLiteral("month.pdf"));
  print.SetOutput(&output);
  // Sends the print to the path from ChooseFile, so the output object has to be set as well before
  // Print is called.
  print.SetPrintToFile(true);
  print.SetWorkFolder(dir.Path() + QStringLiteral("work"));
  ASSERT_TRUE(print.Print(r, {}, kTemplates)) << print.LastError().toStdString();
  EXPECT_EQ(PdfPages(output.Path), 1);
  const QString text = PdfText(output.Path);
  // The same moment is expected in two forms, "05.03.24г. 14 ч" and "14-00 05.03.2024", because
  // the page shows the time of the last data in two places with different formats.
  for (const char *expected : {"01234567", "Меркурий", "01.02.24", "29.02.24", "05.03.24г. 14 ч", "12345.500", "12642.750",
                               "14-00 05.03.2024", "12777.125", "10.250", "кВт*ч", "ул. Ленина, д. 5"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}
