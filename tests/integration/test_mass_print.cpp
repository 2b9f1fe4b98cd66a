// Mass printing against the demo server with the real office: many meters
// to PDFs in one run, a meter without data listed as failed while the rest
// print, cancel between meters leaving whole files only, spreadsheets that
// open again, a layout's question asked once per family.
#include "controller/FormDriver.h"
#include "controller/MassPrint.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "print/LibreOfficeEngine.h"
#include "print/PrintVzljot.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/PrintSupport.h"
#include "support/PrintWorld.h"
#include "supported/Coverage.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

namespace {

// One demo server, one logged-in driver and the meters that have a layout.
class TWorld : public TPrintWorld {
public:
  TWorld() : TPrintWorld(120) {}
  static TWorld *Get() { return FWorld; }
  void SetUp() override {
    FWorld = this;
    if (!StartServer() || !StartSession())
      return;
    Options.SetDefault();
    Controller.SetDriver(&Session->driver);
    Controller.SetOptions(&Options);
    Controller.SetLogs(&Session->logs);
    Ready = true;
  }

  // Whether the meter's daily report of November 2026 has any data (none
  // for a model whose reports are not decoded).
  bool HasData(TDevice *device) {
    if (!supported::NotDecodedText(device->_Type).isEmpty())
      return false;
    TReport report;
    if (!Session->driver.GetReport(device, rtDaily, &device->Systems.Items.front(), Up(), Up(), &report)) {
      ADD_FAILURE() << device->RID << " " << Session->driver.LastError().toStdString();
      return false;
    }
    for (const TReportItem &item : report.Items)
      if (item.Status == rdsNormal)
        return true;
    return false;
  }
  // Up to `withData` meters with a layout and data, of at least two models,
  // then `without` meters with a layout and no data.
  // Meters with a layout (of the class `layout` when given).
  std::vector<TMassPrintMeter> Meters(size_t withData, size_t without, const QString &layout = {}) {
    std::vector<TMassPrintMeter> data, none;
    for (TTerminal &t : Terminals)
      for (TDevice &d : t.Devices) {
        if (!FindPrintLayout(d._Type) || d.Systems.Items.empty())
          continue;
        if (!layout.isEmpty() && FindPrintLayout(d._Type)->ClassName != layout)
          continue;
        std::vector<TMassPrintMeter> &into = HasData(&d) ? data : none;
        if (into.size() < (&into == &data ? withData : without))
          into.push_back({&d, nullptr});
      }
    data.insert(data.end(), none.begin(), none.end());
    return data;
  }

  TClientOptions Options;
  TFormDriverClient Controller;
  // A function: the environment is made before the date epoch of another unit.
  static double Up() { return DateToDays(QDate(2026, 11, 1)); }

private:
  static inline TWorld *FWorld = nullptr;
};

::testing::Environment *const world = ::testing::AddGlobalTestEnvironment(new TWorld);

#define NEED_WORLD()                                                                                     \
  if (!CheckFoxExcel())                                                                                  \
    GTEST_SKIP() << "no office on this machine";                                                         \
  ASSERT_TRUE(TWorld::Get()->Ready) << (TWorld::Get()->Server ? TWorld::Get()->Server->Error().toStdString() : "")

TMassPrintJob FilesJob(const QString &folder, std::vector<TMassPrintMeter> meters, TFileFormat format = TFileFormat::Pdf) {
  TMassPrintJob job;
  job.Meters = std::move(meters);
  job.Type = rtDaily;
  job.Up = job.Down = TWorld::Up();
  job.ToFiles = true;
  job.Folder = folder;
  job.Format = format;
  job.TemplatesPath = DefaultTemplatesPath();
  return job;
}

QStringList Files(const QString &folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

TEST(MassPrint, TenMetersOfTwoModelsToPdfsAndAMeterWithoutDataListedAsFailed) {
  NEED_WORLD();
  TWorld &w = *TWorld::Get();
  std::vector<TMassPrintMeter> meters = w.Meters(10, 1);
  ASSERT_EQ(meters.size(), 11u) << "the demo network has too few meters with a layout";
  std::set<quint8> models;
  for (const TMassPrintMeter &m : meters)
    models.insert(m.Device->_Type);
  ASSERT_GE(models.size(), 2u) << "two models stand for two families";

  TTempDir dir;
  TMassPrint run(&w.Controller);
  ASSERT_TRUE(run.Start(FilesJob(dir.Path(), meters))) << run.LastError().toStdString();
  int officePid = -1;
  int steps = 0;
  while (run.Next()) {
    if (officePid < 0)
      officePid = TLibreOfficeEngine::OfficePid();
    EXPECT_EQ(TLibreOfficeEngine::OfficePid(), officePid) << "one office for the whole run";
    ++steps;
  }
  EXPECT_EQ(steps, 10);
  ASSERT_EQ(run.Results().size(), meters.size());
  QStringList expected;
  for (size_t i = 0; i < meters.size(); ++i) {
    const TMassPrintResult &r = run.Results()[i];
    EXPECT_EQ(r.Meter.Device, meters[i].Device);
    if (i < 10) {
      ASSERT_EQ(r.State, TMassPrintState::Saved) << r.Reason.toStdString();
      const QString name = QFileInfo(r.File).fileName();
      EXPECT_TRUE(name.contains(QStringLiteral("№") + meters[i].Device->Serial.trimmed())) << name.toStdString();
      EXPECT_TRUE(name.endsWith(QStringLiteral(" 11.2026.pdf"))) << name.toStdString();
      EXPECT_TRUE(PdfText(r.File).contains(meters[i].Device->Serial.trimmed())) << name.toStdString();
      expected << name;
    } else {
      EXPECT_EQ(r.State, TMassPrintState::Failed);
      // No data, or (the ТСРВ-026) no decoding: either is said as such.
      EXPECT_TRUE(r.Text() == QStringLiteral("Нет данных за период.") ||
                  r.Text().contains(QStringLiteral("Эта версия программы не расшифровывает отчеты")))
          << r.Text().toStdString();
    }
  }
  expected.sort();
  EXPECT_EQ(Files(dir.Path()), expected) << "one file per printed meter, nothing else";
}

TEST(MassPrint, CancelStopsAfterTheCurrentMeterAndLeavesWholeFilesOnly) {
  NEED_WORLD();
  TWorld &w = *TWorld::Get();
  std::vector<TMassPrintMeter> meters = w.Meters(5, 0);
  ASSERT_EQ(meters.size(), 5u);
  TTempDir dir;
  TMassPrint run(&w.Controller);
  ASSERT_TRUE(run.Start(FilesJob(dir.Path(), meters)));
  ASSERT_TRUE(run.Next());
  ASSERT_TRUE(run.Next());
  run.Cancel();
  EXPECT_FALSE(run.Next());
  EXPECT_FALSE(run.Running());
  ASSERT_EQ(run.Results().size(), 5u);
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(run.Results()[i].State, i < 2 ? TMassPrintState::Saved : TMassPrintState::Cancelled) << i;
  const QStringList files = Files(dir.Path());
  ASSERT_EQ(files.size(), 2);
  for (const QString &f : files)
    EXPECT_GT(PdfPages(QDir(dir.Path()).filePath(f)), 0) << f.toStdString();

  // The same run again: the files there keep their names, the new ones are numbered.
  TMassPrint again(&w.Controller);
  ASSERT_TRUE(again.Start(FilesJob(dir.Path(), {meters[0]})));
  EXPECT_FALSE(again.Next());
  EXPECT_TRUE(again.Results()[0].File.endsWith(QStringLiteral(" (2).pdf"))) << again.Results()[0].File.toStdString();
}

TEST(MassPrint, SpreadsheetsCarryTheFilledValuesAndOpenAgain) {
  NEED_WORLD();
  TWorld &w = *TWorld::Get();
  std::vector<TMassPrintMeter> meters = w.Meters(1, 0);
  ASSERT_EQ(meters.size(), 1u);
  const QString serial = meters[0].Device->Serial.trimmed();
  for (TFileFormat format : {TFileFormat::Xlsx, TFileFormat::Ods}) {
    TTempDir dir;
    TMassPrint run(&w.Controller);
    ASSERT_TRUE(run.Start(FilesJob(dir.Path(), meters, format)));
    run.Next();
    const TMassPrintResult &r = run.Results().at(0);
    ASSERT_EQ(r.State, TMassPrintState::Saved) << r.Reason.toStdString();
    ASSERT_TRUE(r.File.endsWith(QLatin1Char('.') + FileFormatSuffix(format)));
    // The saved workbook opens again in the office, with the serial in its data sheet.
    QString error;
    auto engine = CreateSpreadsheetEngine(dir.Path(), nullptr, error);
    ASSERT_TRUE(engine) << error.toStdString();
    ASSERT_TRUE(engine->Open(r.File)) << engine->LastError().toStdString();
    bool found = false;
    for (int row = 0; row < 20 && !found; ++row)
      for (int col = 0; col < 20 && !found; ++col) {
        QString text;
        found = engine->GetText(TPrint::DataSheet(), col, row, text) && text.contains(serial);
      }
    engine->Close();
    EXPECT_TRUE(found) << "serial " << serial.toStdString() << " in " << r.File.toStdString();
  }
  // .xlsx is a zip of XML parts: the value is there for any program.
  TTempDir dir;
  TMassPrint run(&w.Controller);
  ASSERT_TRUE(run.Start(FilesJob(dir.Path(), meters, TFileFormat::Xlsx)));
  run.Next();
  EXPECT_TRUE(RunCommand(QStringLiteral("unzip -p '%1' xl/sharedStrings.xml").arg(run.Results().at(0).File)).contains(serial));
}

// The Взлет layout with a question before it fills the template.
class TAskingVzljotPrint : public TVzljotPrint {
public:
  using TVzljotPrint::TVzljotPrint;
  bool AddInfo(const TReport &report, TSheet &sheet) override {
    AskYesNo(QStringLiteral("Печатать объем?"));
    return TVzljotPrint::AddInfo(report, sheet);
  }
};

class TCountingOutput : public IPrintOutput {
public:
  bool ChooseFile(const QString &, QString &) override { return false; }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
  bool AskYesNo(const QString &) override {
    ++Asked;
    return true;
  }
  int Asked = 0;
};

TEST(MassPrint, ALayoutsQuestionIsAskedOncePerRunAndItsAnswerShown) {
  NEED_WORLD();
  TWorld &w = *TWorld::Get();
  std::vector<TMassPrintMeter> meters = w.Meters(3, 0, QStringLiteral("TVzljotPrint"));
  ASSERT_EQ(meters.size(), 3u);
  std::vector<std::pair<quint8, TPrintLayout>> saved;
  for (quint8 code : RegisteredPrintLayouts())
    if (FindPrintLayout(code)->ClassName == QLatin1String("TVzljotPrint"))
      saved.emplace_back(code, *FindPrintLayout(code));
  for (const auto &[code, layout] : saved)
    RegisterPrintLayout({code}, {layout.ClassName, [](QObject *h) -> std::unique_ptr<TPrint> {
                                   return std::make_unique<TAskingVzljotPrint>(h);
                                 }});
  TCountingOutput output;
  w.Controller.SetPrintOutput(&output);
  TTempDir dir;
  TMassPrint run(&w.Controller);
  ASSERT_TRUE(run.Start(FilesJob(dir.Path(), meters)));
  while (run.Next()) {
  }
  w.Controller.SetPrintOutput(nullptr);
  for (const auto &[code, layout] : saved)
    RegisterPrintLayout({code}, layout);
  for (const TMassPrintResult &r : run.Results())
    EXPECT_TRUE(r.Ok()) << r.Reason.toStdString();
  EXPECT_EQ(output.Asked, 1);
  EXPECT_EQ(run.Answers(), QStringList{QStringLiteral("Vzljot: Печатать объем? — Да")});
}

} // namespace
