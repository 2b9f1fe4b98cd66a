// Printing ТЭМ reports end to end: reports of the demo server's ТЭМ meters
// through the driver and the printing entry into the shipped templates, one
// print per template family by the real office, checked in the PDF; a
// missing template; orvent-cli report, errors, params and print for every
// ТЭМ model.
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "print/LibreOfficeEngine.h"
#include "print/Print.h"
#include "print/PrintTem.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/PrintSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(ORVENT_SOURCE_DIR "/data/templates");

// One demo server and one logged-in driver for the program; the templates
// copied where a test may take one away.
class TTemWorld : public ::testing::Environment {
public:
  static TTemWorld *Get() { return FWorld; }
  void SetUp() override {
    FWorld = this;
    Server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QStringLiteral("40")});
    if (!Server->Ok())
      return;
    Session = std::make_unique<TDriverSession>(Server->Address(), QStringLiteral("demo"), 10000, 30000);
    TDriverClient &driver = Session->driver;
    if (!Session->Connect() || !driver.GetTerminalsAddress(&Root) || !driver.GetTerminalsList(&Terminals))
      return;
    QHash<qint32, TAddress *> leaves;
    Collect(&Root, leaves);
    for (TTerminal &t : Terminals)
      t.Address = leaves.value(t._Object.AddressRID);
    Templates = Session->dir.Path() + QStringLiteral("templates");
    QDirIterator it(kSource, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString src = it.next();
      const QString dst = Templates + QLatin1Char('/') + QDir(kSource).relativeFilePath(src);
      QDir().mkpath(QFileInfo(dst).absolutePath());
      QFile::copy(src, dst);
    }
    Ready = true;
  }
  void TearDown() override {
    TLibreOfficeEngine::ShutdownOffice();
    Session.reset();
    Server.reset();
  }

  // The first meter of the model with a system of the kind.
  bool Find(quint8 code, const QString &kind, TDevice *&device, TDeviceSystem *&system) {
    for (TTerminal &t : Terminals)
      for (TDevice &d : t.Devices)
        for (TDeviceSystem &s : d.Systems.Items)
          if (d._Type == code && s._Type == kind) {
            device = &d;
            system = &s;
            return true;
          }
    return false;
  }

  std::unique_ptr<TDemoServer> Server;
  std::unique_ptr<TDriverSession> Session;
  TAddress Root;
  TTerminals Terminals;
  QString Templates;
  bool Ready = false;

private:
  static void Collect(TAddress *node, QHash<qint32, TAddress *> &leaves) {
    if (node->RID != 0)
      leaves.insert(node->RID, node);
    for (int i = 0; i < node->ChildCount(); ++i)
      Collect(node->Child(i), leaves);
  }
  static inline TTemWorld *FWorld = nullptr;
};
[[maybe_unused]] const auto *gWorld = ::testing::AddGlobalTestEnvironment(new TTemWorld);

TTemWorld &W() { return *TTemWorld::Get(); }

// Prints to the file the test names; answers the volume question as told.
class TOutput : public IPrintOutput {
public:
  QString Path;
  bool Yes = false;
  int Questions = 0;
  bool ChooseFile(const QString &, QString &path) override {
    path = Path;
    return true;
  }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
  bool AskYesNo(const QString &) override {
    ++Questions;
    return Yes;
  }
};

class PrintTem : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(W().Ready) << (W().Server ? W().Server->Error().toStdString() : std::string("no server"));
    FController.SetDriver(&W().Session->driver);
    FController.SetLogs(&W().Session->logs);
    FOptions.SetDefault();
    FOptions.SetWorkDir(W().Session->dir.Path() + QStringLiteral("work"));
    FController.SetOptions(&FOptions);
    FController.SetPrintOutput(&FOutput);
  }

  // Loads a report of February 2024 (the 10th for an hourly one, the 10th
  // to the 14th for a free period).
  void Load(TDevice *device, TDeviceSystem *system, TReportType type) {
    ASSERT_TRUE(W().Session->driver.GetReport(device, type, system, EncodeDateTime(2024, 2, 10),
                                              EncodeDateTime(2024, 2, 14), &FController.Report()))
        << W().Session->driver.LastError().toStdString();
  }

  // Prints the loaded report to a PDF; false with the operator's message.
  bool Print(const QString &name, const QString &templates, QString &error) {
    FOutput.Path = FOut.File(name);
    QFile::remove(FOutput.Path);
    return FController.PrintReport(templates, false, true, error);
  }

  TTempDir FOut;
  TClientOptions FOptions;
  TFormDriverClient FController;
  TOutput FOutput;
};

TEST_F(PrintTem, EveryTemplateFamilyPrintsTheMeterPeriodAndReadings) {
  if (!CheckFoxExcel())
    GTEST_SKIP() << "office not installed";
  struct {
    quint8 code;
    const char *kind;
    TReportType type;
    bool volume;
    const char *caption; // a column caption of the chosen template
  } cases[] = {
      {2, "Подача", rtDaily, false, "M2, масса"},
      {25, "Подача + P", rtHour, false, "P2, обратка"},
      {2, "Тупиковая ГВС", rtHour, true, "V, объем"},
      {2, "Тупиковая ГВС", rtDaily, false, "M, масса"},
      {25, "ГВС с циркуляцией", rtAny, true, "V2, объем"},
      {2, "ГВС с циркуляцией", rtHour, false, "M2, масса"},
      {3, "Расходомер V", rtDaily, false, "V2, объем"},
      {3, "Расходомер", rtHour, false, "M, масса"},
      {24, "Открытая", rtDaily, false, "холодная"},
      {24, "Подпитка НСО", rtAny, false, "P, давление"},
  };
  for (const auto &c : cases) {
    const QString kind = QString::fromUtf8(c.kind);
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.code).arg(kind).arg(int(c.type)).toStdString());
    TDevice *d = nullptr;
    TDeviceSystem *s = nullptr;
    ASSERT_TRUE(W().Find(c.code, kind, d, s));
    Load(d, s, c.type);
    FOutput.Yes = c.volume;
    FOutput.Questions = 0;
    QString error;
    ASSERT_TRUE(Print(QStringLiteral("tem.pdf"), W().Templates, error)) << error.toStdString();
    EXPECT_EQ(FOutput.Questions, kind.contains(QStringLiteral("ГВС")) ? 1 : 0);
    EXPECT_EQ(PdfPages(FOutput.Path), 1);
    const QString text = PdfText(FOutput.Path);
    EXPECT_TRUE(text.contains(d->Serial)) << text.toStdString();
    EXPECT_TRUE(text.contains(kind));
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.caption)));
    // A reading of the report's first row that has one, as decoded.
    const TReport &r = FController.Report();
    QString value;
    for (const QString &cell : r.Items.front().Strings)
      if (cell != QLatin1String("---")) {
        value = cell;
        break;
      }
    ASSERT_FALSE(value.isEmpty());
    EXPECT_TRUE(text.contains(value)) << value.toStdString();
    EXPECT_TRUE(text.contains(c.type == rtHour ? QStringLiteral("24:00") : QStringLiteral("10.02")));
  }
}

TEST_F(PrintTem, WithoutItsTemplateTheOperatorIsToldWhichFileAndTheNextPrintWorks) {
  if (!CheckFoxExcel())
    GTEST_SKIP() << "office not installed";
  TTempDir own;
  const QString templates = own.Path() + QStringLiteral("templates");
  QDir().mkpath(templates + QStringLiteral("/TEMPribor"));
  QFile::copy(kSource + QStringLiteral("/TEMPribor/tem104_tup_gvs.fods"),
              templates + QStringLiteral("/TEMPribor/tem104_tup_gvs.fods"));
  // A workbook that is no workbook.
  QFile bad(templates + QStringLiteral("/TEMPribor/tem106_rash.fods"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a spreadsheet");
  bad.close();

  TDevice *d = nullptr;
  TDeviceSystem *s = nullptr;
  QString error;
  ASSERT_TRUE(W().Find(2, QStringLiteral("Подача"), d, s));
  Load(d, s, rtDaily);
  EXPECT_FALSE(Print(QStringLiteral("missing.pdf"), templates, error));
  EXPECT_TRUE(error.contains(QStringLiteral("tem104_pod+obr"))) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(FOutput.Path));

  ASSERT_TRUE(W().Find(3, QStringLiteral("Расходомер"), d, s));
  Load(d, s, rtDaily);
  EXPECT_FALSE(Print(QStringLiteral("bad.pdf"), templates, error));
  EXPECT_TRUE(error.contains(QStringLiteral("tem106_rash"))) << error.toStdString();

  // A monthly report of hot water: the question, then the table layout.
  QDir().mkpath(templates + QStringLiteral("/generic"));
  QFile::copy(kSource + QStringLiteral("/generic/table.fods"), templates + QStringLiteral("/generic/table.fods"));
  ASSERT_TRUE(W().Find(2, QStringLiteral("Тупиковая ГВС"), d, s));
  Load(d, s, rtMonthly);
  FOutput.Questions = 0;
  ASSERT_TRUE(Print(QStringLiteral("monthly.pdf"), templates, error)) << error.toStdString();
  EXPECT_EQ(FOutput.Questions, 1);
  EXPECT_TRUE(PdfText(FOutput.Path).contains(QString::fromUtf8("Месячный отчет")));

  Load(d, s, rtDaily);
  FOutput.Yes = false;
  ASSERT_TRUE(Print(QStringLiteral("next.pdf"), templates, error)) << error.toStdString();
  EXPECT_TRUE(PdfText(FOutput.Path).contains(d->Serial));
}

// ---- orvent-cli ----

int RunCli(const QStringList &args, QString &out, QString &err) {
  const TCliRun run = RunCli(args, TCliOptions().Port(W().Server->Port())
      .WorkDir(W().Session->dir.Path() + QStringLiteral("cli"))
      .TemplatesDir(W().Templates));
  out = run.OutText();
  err = run.ErrText();
  return run.Code;
}

TEST_F(PrintTem, CliReportsErrorsParametersAndPrintsEveryModel) {
  struct {
    quint8 code;
    const char *kind;
  } meters[] = {{2, "ГВС с циркуляцией"}, {3, "Расходомер"}, {24, "Открытая"}, {25, "Подача + P"}};
  TTempDir dir;
  for (const auto &m : meters) {
    SCOPED_TRACE(int(m.code));
    TDevice *d = nullptr;
    TDeviceSystem *s = nullptr;
    ASSERT_TRUE(W().Find(m.code, QString::fromUtf8(m.kind), d, s));
    const QStringList meter = {QStringLiteral("--device"), QString::number(d->RID), QStringLiteral("--system"), s->Name};
    QString out, err;
    ASSERT_EQ(RunCli(QStringList{QStringLiteral("report"), QStringLiteral("--type"), QStringLiteral("hour"),
                                 QStringLiteral("--from"), QStringLiteral("2024-02-10")} + meter,
                     out, err),
              0)
        << err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(report.value(QStringLiteral("Items")).toArray().size(), 24);
    ASSERT_EQ(RunCli(QStringList{QStringLiteral("params")} + meter, out, err), 0) << err.toStdString();
    const QJsonArray params = QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("Params")).toArray();
    ASSERT_GE(params.size(), 2);
    EXPECT_FALSE(params.at(0).toObject().value(QStringLiteral("DU")).toString().isEmpty());
    ASSERT_EQ(RunCli(QStringList{QStringLiteral("errors"), QStringLiteral("--type"), QStringLiteral("day"),
                                 QStringLiteral("--from"), QStringLiteral("2024-02-10")} + meter,
                     out, err),
              0)
        << err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(out.toUtf8()).object().value(QStringLiteral("Columns")).toArray().size(), 3);

    if (!CheckFoxExcel())
      continue;
    const QString pdf = dir.File(QStringLiteral("cli-%1.pdf").arg(m.code));
    ASSERT_EQ(RunCli(QStringList{QStringLiteral("print"), QStringLiteral("--type"), QStringLiteral("day"),
                                 QStringLiteral("--from"), QStringLiteral("2024-02-10"), QStringLiteral("--pdf"), pdf,
                                 QStringLiteral("--volume")} + meter,
                     out, err),
              0)
        << err.toStdString();
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(d->Serial));
    // "--volume" answers the hot-water question with Yes.
    if (m.code == 2) {
      EXPECT_TRUE(text.contains(QStringLiteral("V2, объем"))) << text.toStdString();
    }
  }
  // An hourly print carries the day; a monthly one prints as a table.
  TDevice *d = nullptr;
  TDeviceSystem *s = nullptr;
  ASSERT_TRUE(W().Find(2, QStringLiteral("Тупиковая ГВС"), d, s));
  const QStringList meter = {QStringLiteral("--device"), QString::number(d->RID), QStringLiteral("--system"), s->Name,
                             QStringLiteral("--from"), QStringLiteral("2024-02-10"), QStringLiteral("--pdf"),
                             dir.File(QStringLiteral("h.pdf"))};
  QString out, err;
  if (CheckFoxExcel()) {
    ASSERT_EQ(RunCli(QStringList{QStringLiteral("print"), QStringLiteral("--type"), QStringLiteral("hour")} + meter, out, err), 0)
        << err.toStdString();
    EXPECT_TRUE(PdfText(dir.File(QStringLiteral("h.pdf"))).contains(QStringLiteral("Часовой отчет с 10.02.2024")));
    ASSERT_EQ(RunCli(QStringList{QStringLiteral("print"), QStringLiteral("--type"), QStringLiteral("month")} + meter, out, err), 0)
        << err.toStdString();
    EXPECT_TRUE(PdfText(dir.File(QStringLiteral("h.pdf"))).contains(QString::fromUtf8("Месячный отчет")));
  }
}

} // namespace
