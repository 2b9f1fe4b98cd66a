// Printing Взлет reports end to end: daily reports from the demo server
// through the driver and the printing entry, filled into the shipped
// templates by the real office, checked in the PDF; printing to a private
// CUPS queue; orvent-cli print.
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "print/LibreOfficeEngine.h"
#include "print/Print.h"
#include "print/PrintVzljot.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "proto/Commands.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/PrintSupport.h"
#include "support/PrintWorld.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every file under a folder with its digest: the templates must stay as
// they are and nothing (a lock file) may appear beside them.
QMap<QString, QByteArray> Snapshot(const QString &folder) {
  QMap<QString, QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out.insert(QDir(folder).relativeFilePath(path), QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Md5));
  }
  return out;
}

// One office, one demo server and one logged-in driver for the program.
class TWorld : public TPrintWorld {
public:
  TWorld() : TPrintWorld(40) {}
  static TWorld *Get() { return FWorld; }
  void SetUp() override {
    FWorld = this;
    if (!StartServer())
      return;
    Logs.SetLogFilePath(Dir.Path() + QStringLiteral("logs/"));
    Options.SetLogs(&Logs);
    Options.User().Login = QStringLiteral("demo");
    Options.Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(Server->Port())}};
    Client.SetLogs(&Logs);
    Client.SetPacketClass([] { return std::make_unique<TPacketClient>(); });
    Client.SetTimeouts(10000, 30000);
    Driver.SetLogs(&Logs);
    Driver.SetClient(&Client);
    if (!Driver.ConnectToServer(&Options, PasswordDigest(QStringLiteral("demo"))) ||
        !Driver.GetTerminalsAddress(&Root) || !Driver.GetTerminalsList(&Terminals))
      return;
    LinkAddresses();
    // Templates in a folder of the test's own, to watch it.
    Templates = Dir.Path() + QStringLiteral("templates");
    const QString from = QStringLiteral(ORVENT_SOURCE_DIR "/data/templates");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString src = it.next();
      const QString dst = Templates + QLatin1Char('/') + QDir(from).relativeFilePath(src);
      QDir().mkpath(QFileInfo(dst).absolutePath());
      QFile::copy(src, dst);
    }
    Ready = true;
  }

  TTempDir Dir;
  TLogs Logs;
  TClientOptions Options;
  TClient Client;
  TDriverClient Driver;
  QString Templates;

private:
  static inline TWorld *FWorld = nullptr;
};
[[maybe_unused]] const auto *gWorld = ::testing::AddGlobalTestEnvironment(new TWorld);

// The Взлет layout that also reads back the printed sheet after filling
// (AddErrors runs last): the row that follows the table.
class TInspectingPrint : public TVzljotPrint {
public:
  using TVzljotPrint::TVzljotPrint;
  QString AfterTable;
  int TableRowsShown = 0;
  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override {
    return Step([&] {
      int first = 0, last = 0;
      TableRows(FCode, first, last);
      TSheet page = sheet.Sheet(PrintSheet());
      AfterTable = page.Text(first + TableRowsShown, 1);
      return TVzljotPrint::AddErrors(errors, sheet);
    });
  }
  quint8 FCode = 0;
};

class PrintVzljot : public ::testing::Test {
protected:
  void SetUp() override {
    if (!CheckFoxExcel())
      GTEST_SKIP() << "office not installed";
    ASSERT_TRUE(W().Ready) << (W().Server ? W().Server->Error().toStdString() : std::string("no server"))
                           << W().Driver.LastError().toStdString();
    FController.SetDriver(&W().Driver);
    FController.SetLogs(&W().Logs);
    FOptions.SetDefault();
    FOptions.SetWorkDir(W().Dir.Path() + QStringLiteral("work"));
    FController.SetOptions(&FOptions);
    FController.SetPrintOutput(&FOutput);
  }

  static TWorld &W() { return *TWorld::Get(); }

  // Loads the daily report of February 2024 into the controller.
  void Load(TDevice *device, int system = 0) {
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(W().Driver.GetReport(device, rtDaily, &device->Systems.Items[size_t(system)],
                                     EncodeDateTime(2024, 2, 10), 0, &FController.Report()))
        << W().Driver.LastError().toStdString();
    ASSERT_EQ(FController.Report().Items.size(), 29u);
  }

  // Prints the loaded report to a PDF; its text.
  QString PrintToPdf(const QString &name) {
    FOutput.Path = FOut.File(name);
    QString error;
    EXPECT_TRUE(FController.PrintReport(W().Templates, false, true, error)) << error.toStdString();
    EXPECT_EQ(PdfPages(FOutput.Path), 1) << name.toStdString();
    return PdfText(FOutput.Path);
  }

  TTempDir FOut;
  TClientOptions FOptions;
  TFormDriverClient FController;
  TFileOutput FOutput;
};

TEST_F(PrintVzljot, EachModelsDailyReportShowsMeterPeriodUnitsAndValues) {
  const QMap<QString, QByteArray> before = Snapshot(W().Templates);
  struct {
    quint8 code;
    int systems;
    int system;
    const char *unit;
    const char *column; // a column whose first value must be printed
  } cases[] = {
      {9, 1, 0, "Гкал", "W"},     {17, 1, 0, "Гкал", "Wтс"}, {22, 2, 0, "Гкал", "M1"},
      {22, 2, 1, "Гкал", "T3"},   {9, 1, 0, "Гкал", "t1"}, // printed twice in a row
  };
  for (const auto &c : cases) {
    TDevice *d = W().Find(c.code, c.systems);
    Load(d, c.system);
    const TReport &r = FController.Report();
    const QString text = PrintToPdf(QStringLiteral("%1-%2.pdf").arg(c.code).arg(c.system));
    const std::string label = std::to_string(c.code) + "/" + std::to_string(c.system);
    EXPECT_TRUE(text.contains(d->Serial)) << label << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("01.02.2024"))) << label;
    EXPECT_TRUE(text.contains(QStringLiteral("29.02.2024"))) << label;
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.unit))) << label;
    EXPECT_TRUE(text.contains(d->Terminal->Address->Value)) << label;
    EXPECT_FALSE(text.contains(QString::fromUtf8("заполняется программой"))) << label << ": the data sheet was printed";
    int column = -1;
    for (size_t j = 1; j < r.Columns.size(); ++j)
      if (r.Columns[j].Name == QString::fromUtf8(c.column))
        column = int(j) - 1;
    ASSERT_GE(column, 0) << label;
    const QString value = r.Items[0].Strings[column];
    EXPECT_TRUE(text.contains(value)) << label << " value " << value.toStdString();
    // The second system's channels are printed under their own keys.
    if (c.code == 22 && c.system == 1) {
      EXPECT_TRUE(text.contains(QStringLiteral("T3")) && text.contains(QStringLiteral("M4"))) << text.toStdString();
      EXPECT_FALSE(text.contains(QStringLiteral("T1 ")));
    }
  }
  EXPECT_EQ(Snapshot(W().Templates), before) << "a template changed or a file appeared beside them";
}

// Ten-digit counters in the start and end readings print at the row's own
// size, none squeezed smaller than the date beside them.
TEST_F(PrintVzljot, LargeReadingsFitTheirCells) {
  for (const auto &[code, systems] : std::vector<std::pair<quint8, int>>{{9, 1}, {22, 2}}) {
    Load(W().Find(code, systems));
    TReport &r = FController.Report();
    ASSERT_FALSE(r.Source.empty()) << int(code);
    // The readings rows print the first and last rows received. Counters
    // grow that large; temperatures and pressures never do.
    for (TReportItem *reading : {&r.Source.front(), &r.Source.back()}) {
      for (int j = 0; j < reading->Strings.size() && j + 1 < int(r.Columns.size()); ++j) {
        const QString name = r.Columns[size_t(j) + 1].Name;
        const QChar kind = name.isEmpty() ? QChar() : name.front().toUpper();
        if (kind != u'T' && kind != u'P')
          reading->Strings[j] = QStringLiteral("513495.541");
      }
      reading->Strings[0] = QStringLiteral("22242.3925");
    }
    PrintToPdf(QStringLiteral("big-%1.pdf").arg(code));
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), FOutput.Path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    double top = -1, bottom = 1e9;
    struct TWord { double y, h; QString text; };
    std::vector<TWord> words;
    for (const auto &m : word.globalMatch(QString::fromUtf8(p.readAllStandardOutput()))) {
      const double y = m.captured(2).toDouble(), h = m.captured(4).toDouble() - y;
      if (m.captured(5) == QStringLiteral("периода:"))
        top = y + h;
      else if (m.captured(5) == QStringLiteral("Ответственный"))
        bottom = y;
      words.push_back({y, h, m.captured(5)});
    }
    ASSERT_GT(top, 0) << int(code);
    double dateHeight = 0;
    int big = 0;
    for (const TWord &w : words)
      if (w.y > top && w.y < bottom && w.text.contains(u':'))
        dateHeight = w.h; // the time beside the date
    ASSERT_GT(dateHeight, 0) << int(code);
    for (const TWord &w : words) {
      if (w.y <= top || w.y >= bottom || !(w.text == QStringLiteral("513495.541") || w.text == QStringLiteral("22242.3925")))
        continue;
      ++big;
      EXPECT_NEAR(w.h, dateHeight, dateHeight * 0.03) << int(code) << " " << w.text.toStdString() << " was squeezed";
    }
    EXPECT_GE(big, 4) << int(code);
  }
}

TEST_F(PrintVzljot, EveryWorkModeOfThe034TrimsTheShortMonthAndKeepsTextLiteral) {
  TDevice *d = W().Find(9);
  Load(d);
  TReport r = FController.Report();
  ASSERT_TRUE(W().Driver.GetReportParams(&r));
  // Data that looks like a formula or a date stays text.
  r.Items[0].Strings[0] = QStringLiteral("=1+1");
  r.Items[1].Strings[0] = QStringLiteral("05.03");
  const char *modes[] = {"Аналог А-0", "Аналог Б-0", "Аналог В-0", "Аналог А-2", "Аналог Б-1"};
  for (const char *mode : modes) {
    r.Params[0].WorkMode = QString::fromUtf8(mode);
    TInspectingPrint print;
    print.FCode = 9;
    print.TableRowsShown = 29;
    print.SetLogs(&W().Logs);
    print.SetWorkFolder(FOptions.WorkDir());
    print.SetPrintToFile(true);
    TFileOutput out;
    out.Path = FOut.File(QStringLiteral("mode.pdf"));
    print.SetOutput(&out);
    ASSERT_TRUE(print.Print(r, {}, W().Templates)) << mode << " " << print.LastError().toStdString();
    // February has 29 days: the two empty rows are gone from the page.
    EXPECT_EQ(print.AfterTable.toStdString(), "Показания на начало и конец периода:") << mode;
    const QString text = PdfText(out.Path);
    EXPECT_TRUE(text.contains(QString::fromUtf8(mode))) << mode;
    EXPECT_TRUE(text.contains(QStringLiteral("=1+1"))) << mode;
    EXPECT_TRUE(text.contains(QStringLiteral("05.03 "))) << mode;
    // The meter carries mass channels, so the mass keys are shown.
    EXPECT_TRUE(text.contains(QStringLiteral("m1")) && text.contains(QStringLiteral("m2"))) << mode;
    EXPECT_EQ(PdfPages(out.Path), 1) << mode;
  }
}

TEST_F(PrintVzljot, RefusalsOfTheEntry) {
  TDevice *d = W().Find(9);
  Load(d);
  QString error;
  // A ТСРВ-026 is not decoded: its report is refused before printing.
  TDevice *d10 = W().Find(10);
  ASSERT_NE(d10, nullptr);
  EXPECT_FALSE(W().Driver.GetReport(d10, rtDaily, &d10->Systems.Items[0], EncodeDateTime(2024, 2, 10), 0,
                                    &FController.Report()));
  EXPECT_TRUE(W().Driver.LastError().contains(QStringLiteral("не расшифровывает"))) << W().Driver.LastError().toStdString();
  // An hourly report has no template of the family: it prints as a table.
  ASSERT_TRUE(W().Driver.GetReport(d, rtHour, &d->Systems.Items[0], EncodeDateTime(2024, 2, 10), 0,
                                   &FController.Report()));
  FOutput.Path = FOut.File(QStringLiteral("hour.pdf"));
  EXPECT_TRUE(FController.PrintReport(W().Templates, false, true, error)) << error.toStdString();
  EXPECT_TRUE(PdfText(FOutput.Path).contains(QString::fromUtf8("Часовой отчет")));
}

// ---- a private CUPS daemon with a file: queue ----

class PrintVzljotQueue : public PrintVzljot {
protected:
  static void SetUpTestSuite() { FCups = new TPrivateCups({QString::fromUtf8("Бухгалтерия")}); }
  static void TearDownTestSuite() {
    delete FCups;
    FCups = nullptr;
  }
  void SetUp() override {
    if (!FCups->Ready())
      GTEST_SKIP() << "a private cupsd needs root and the cups package";
    PrintVzljot::SetUp();
  }

  static QString Output() { return FCups->Output(); }
  static int WaitPages(const QString &path) { return TPrivateCups::WaitPages(path); }

  static inline TPrivateCups *FCups = nullptr;
};

TEST_F(PrintVzljotQueue, PrintsCopiesOnTheGroupsPrinterAndRefusesAnUnknownOne) {
  Load(W().Find(17));
  const TDevicesGroup *group = FindDevicesGroup(17);
  ASSERT_NE(group, nullptr);
  auto setPrinter = [&](const QString &name, int copies) {
    for (TOprtionsPrintForDevice &row : FOptions.Print())
      if (row.DeviceType == group->ID) {
        row.OptionsPrint.PrinterName = name;
        row.OptionsPrint.CountOfCopy = copies;
      }
  };
  QString error;
  setPrinter(QString::fromUtf8("Бухгалтерия"), 2);
  ASSERT_TRUE(FController.PrintReport(W().Templates, false, false, error)) << error.toStdString();
  EXPECT_EQ(WaitPages(Output()), 2) << "two copies of the one-page report";
  EXPECT_TRUE(PdfText(Output()).contains(FController.Report().Device->Serial));

  QFile::remove(Output());
  setPrinter(QStringLiteral("nosuch"), 1);
  EXPECT_FALSE(FController.PrintReport(W().Templates, false, false, error));
  EXPECT_TRUE(error.contains(QString::fromUtf8("Принтер \"nosuch\" не найден."))) << error.toStdString();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(QFileInfo::exists(Output())) << "never a fallback to another printer";
}

// ---- orvent-cli print ----

TEST_F(PrintVzljot, CliPrintsToPdfAndReportsErrors) {
  TDevice *d = W().Find(22);
  ASSERT_NE(d, nullptr);
  auto run = [&](const QStringList &args, QString &out, QString &err) {
    const TCliRun run = RunCli(QStringList{QStringLiteral("print")} + args,
                               TCliOptions().Port(W().Server->Port()).TemplatesDir(W().Templates));
    out = run.OutText();
    err = run.ErrText();
    return run.Code;
  };
  const QString pdf = FOut.File(QStringLiteral("cli.pdf"));
  QString out, err;
  ASSERT_EQ(run({QStringLiteral("--device"), QString::number(d->RID), QStringLiteral("--type"), QStringLiteral("any"),
                 QStringLiteral("--from"), QStringLiteral("2024-02-03"), QStringLiteral("--to"),
                 QStringLiteral("2024-02-12"), QStringLiteral("--pdf"), pdf},
                out, err),
            0)
      << err.toStdString();
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(d->Serial));
  EXPECT_TRUE(text.contains(QStringLiteral("03.02.2024")) && text.contains(QStringLiteral("12.02.2024")));

  EXPECT_EQ(run({QStringLiteral("--device"), QString::number(d->RID), QStringLiteral("--type"), QStringLiteral("hour"),
                 QStringLiteral("--from"), QStringLiteral("2024-02-03"), QStringLiteral("--pdf"), pdf},
                out, err),
            0)
      << err.toStdString();
  EXPECT_TRUE(PdfText(pdf).contains(QString::fromUtf8("Часовой отчет")));
  EXPECT_EQ(run({QStringLiteral("--device"), QStringLiteral("1"), QStringLiteral("--type"), QStringLiteral("day"),
                 QStringLiteral("--from"), QStringLiteral("2024-02-03"), QStringLiteral("--pdf"), pdf},
                out, err),
            1);
  EXPECT_FALSE(err.trimmed().isEmpty());
}

// The latest readings fail (refused, or the server hangs up): the page is
// still written, but the exit status and standard error say what it lacks.
TEST_F(PrintVzljot, CliPrintWithoutTheLatestReadingsSaysSo) {
  const TDevice *d = W().Find(22);
  ASSERT_NE(d, nullptr);
  for (const QStringList &faultArgs : {fault::Refuse(cmdReportLastData), fault::Close(cmdReportLastData)}) {
    SCOPED_TRACE(faultArgs.join(QLatin1Char(' ')).toStdString());
    TDemoServer faulty(QStringList{QStringLiteral("--terminals"), QStringLiteral("40")} + faultArgs);
    ASSERT_TRUE(faulty.Ok()) << faulty.Error().toStdString();
    const QString pdf = FOut.File(QStringLiteral("lacking-%1.pdf").arg(faultArgs.first().mid(2)));
    const TCliRun run = RunCli({QStringLiteral("print"), QStringLiteral("--device"), QString::number(d->RID),
                                QStringLiteral("--type"), QStringLiteral("any"), QStringLiteral("--from"),
                                QStringLiteral("2024-02-03"), QStringLiteral("--to"), QStringLiteral("2024-02-12"),
                                QStringLiteral("--pdf"), pdf},
                               TCliOptions().Port(faulty.Port()).TemplatesDir(W().Templates));
    EXPECT_EQ(run.Code, 1) << run.ErrText().toStdString();
    EXPECT_TRUE(run.ErrText().contains(QStringLiteral("Невозможно получить последние измеренные данные")))
        << run.ErrText().toStdString();
    EXPECT_TRUE(run.ErrText().contains(pdf)) << "the file that lacks them is named";
    EXPECT_TRUE(QFileInfo::exists(pdf)) << "what could be printed is kept";
  }
}

} // namespace
