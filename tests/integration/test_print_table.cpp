// Reports without a template of their family print as a table, end to end
// with the demo server and the real office: every model without a layout of
// its own, a monthly report, the abnormal-situation list over several pages,
// to PDF and .xlsx read back; orvent-cli print and mass printing.
#include "controller/FormDriver.h"
#include "controller/MassPrint.h"
#include "core/FormatSettings.h"
#include "core/Models.h"
#include "core/OptionsClient.h"
#include "print/LibreOfficeEngine.h"
#include "print/Print.h"
#include "print/PrintGeneric.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/PrintSupport.h"
#include "support/PrintWorld.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// One demo server and one driver session serve all tests of the program, because starting them for
// each test would be slow. SetUp only records in Ready whether both started; the fixture checks
// it, so a failed start is reported by the tests with the server's own error text.
class TWorld : public TPrintWorld {
public:
  TWorld() : TPrintWorld(60) {}
  static TWorld *Get() { return FWorld; }
  void SetUp() override {
    // Set before anything is started, so Get() returns the object even when the start fails and
    // the fixture can read its error.
    FWorld = this;
    // The session needs the server, so it is not tried when the server did not start.
    Ready = StartServer() && StartSession();
  }

private:
  static inline TWorld *FWorld = nullptr;
};
::testing::Environment *const world = ::testing::AddGlobalTestEnvironment(new TWorld);

// The texts of an .xlsx: its shared strings, where text cells live.
QString XlsxText(const QString &path) {
  // Equal texts share one entry and number cells are not stored there. A match therefore proves
  // that the value was written as text, but not in which cell or how often.
  return RunCommand(QStringLiteral("unzip -p '%1' xl/sharedStrings.xml").arg(path));
}

// The smallest font on the PDF's pages, in points: poppler's word boxes of
// Liberation Sans are 1.30 times the font size.
double SmallestFont(const QString &pdf) {
  // Arguments are passed as a list, without a shell, so the path needs no quoting.
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  p.waitForFinished(30000);
  static const QRegularExpression word(
      QStringLiteral(R"re(<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">)re"));
  // A page without words leaves this start value, which passes every minimum; the callers
  // therefore also check that expected texts are present.
  double smallest = 1e9;
  for (const auto &m : word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())))
    smallest = std::min(smallest, m.captured(2).toDouble() - m.captured(1).toDouble());
  // A word box 9.1 points high gives 9.1 / 1.30 = 7 points. Callers compare with 6.95 to leave
  // room for rounding in the box coordinates.
  return smallest / 1.30;
}

// "841.89 x 595.276": width over height of the first page.
bool Landscape(const QString &pdf) {
  static const QRegularExpression size(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+))"));
  const auto m = size.match(RunCommand(QStringLiteral("pdfinfo '%1'").arg(pdf)));
  // When pdfinfo gives no page size the answer is false, so a broken PDF fails a check for
  // landscape.
  return m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
}

// Each test has its own controller, options and output folder, but they all work through the one
// driver session of TWorld.
class PrintTable : public ::testing::Test {
protected:
  void SetUp() override {
    if (!CheckFoxExcel())
      GTEST_SKIP() << "office not installed";
    // Server can still be null when the start failed early, so it is tested before its error is
    // read.
    ASSERT_TRUE(W().Ready) << (W().Server ? W().Server->Error().toStdString() : std::string("no server"));
    FOptions.SetDefault();
    // Keeps working files inside the test's temporary folder, away from the user's own.
    FOptions.SetWorkDir(FOut.Path() + QStringLiteral("work"));
    FController.SetDriver(&W().Session->driver);
    FController.SetLogs(&W().Session->logs);
    FController.SetOptions(&FOptions);
    FController.SetPrintOutput(&FOutput);
  }
  static TWorld &W() { return *TWorld::Get(); }

  // Fills the controller's own report, which Print then prints, so Load has to come first. The
  // device must have at least one system. A daily report takes its month from `up`, so callers
  // leave `down` at 0.
  bool Load(TDevice *d, TReportType type, double up, double down = 0) {
    return W().Session->driver.GetReport(d, type, &d->Systems.Items.front(), up, down, &FController.Report());
  }
  // Prints the loaded report to `name`; the error text when it failed.
  QString Print(const QString &name) {
    // The PDF and .xlsx prints differ only in this name; the calls are otherwise the same.
    FOutput.Path = FOut.File(name);
    QString error;
    // A failure without a text becomes "failed", so an empty result always means success.
    if (!FController.PrintReport(DefaultTemplatesPath(), false, true, error))
      return error.isEmpty() ? QStringLiteral("failed") : error;
    return {};
  }

  TTempDir FOut;
  TClientOptions FOptions;
  TFormDriverClient FController;
  TFileOutput FOutput;
};

// What a table print of the loaded report must show.
void ExpectTable(const TReport &r, const QString &text, const std::string &label) {
  // The expected texts come from the same table builder the print uses, so this checks that the
  // table reaches the paper whole, not that its values are right. It needs at least one row,
  // because front() and back() are taken.
  const TGenericPrint::TTable t = TGenericPrint::Table(r);
  EXPECT_TRUE(text.contains(r.Device->Serial)) << label;
  EXPECT_TRUE(text.contains(r.Device->TypeToStr())) << label;
  EXPECT_TRUE(text.contains(r.Device->Terminal->Address->Value)) << label;
  EXPECT_TRUE(text.contains(QStringLiteral("Страница 1 из"))) << label;
  // Every header word whole, every unit and every cell of the first and last rows.
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // A header may wrap inside its cell, and the PDF text then has a line break between its words.
  // Whole words are compared because a break inside a word is the fault to catch.
  for (const QString &name : t.Names)
    for (const QString &w : name.split(blanks, Qt::SkipEmptyParts))
      EXPECT_TRUE(text.contains(w)) << label << ": header word " << w.toStdString();
  for (const QString &u : t.Units)
    EXPECT_TRUE(text.contains(u)) << label << ": unit " << u.toStdString();
  // The first and last rows are the ones lost if the table is cut at either end.
  for (const QStringList *row : {&t.Rows.front(), &t.Rows.back()})
    for (const QString &cell : *row)
      EXPECT_TRUE(text.contains(cell)) << label << ": cell " << cell.toStdString();
}

TEST_F(PrintTable, EveryModelWithoutALayoutPrintsItsDailyReportToPdfAndXlsx) {
  // Models the workstation decodes but has no layout for must print; the
  // others may refuse before printing, never with "no template".
  const std::set<quint8> decoded = {4, 11, 12, 23};
  int printed = 0;
  // An int counter with a cast for each lookup; codes 0 and 255 are left out.
  for (int code = 1; code < 255; ++code) {
    if (FindPrintLayout(quint8(code)))
      continue;
    TDevice *d = W().Find(quint8(code));
    if (!d)
      continue;
    const std::string label = "model " + std::to_string(code);
    if (!Load(d, rtDaily, EncodeDateTime(2024, 2, 10))) {
      // Only the listed models must load; for the others a refusal by the driver is accepted and
      // the model is skipped.
      EXPECT_FALSE(decoded.count(quint8(code))) << label << ": " << W().Session->driver.LastError().toStdString();
      continue;
    }
    const QString pdf = QStringLiteral("%1.pdf").arg(code), xlsx = QStringLiteral("%1.xlsx").arg(code);
    QString error = Print(pdf);
    ASSERT_TRUE(error.isEmpty()) << label << ": " << error.toStdString();
    const QString text = PdfText(FOut.File(pdf));
    ExpectTable(FController.Report(), text, label);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Суточный отчет"))) << label;
    // The report was asked for with 10 February, yet it covers the whole month, and 2024 is a leap
    // year, hence the 29th.
    EXPECT_TRUE(text.contains(QString::fromUtf8("с 01.02.2024 по 29.02.2024"))) << label;
    EXPECT_EQ(PdfPages(FOut.File(pdf)), 1) << label;
    // 9 pt on the page; nothing under 7 pt.
    EXPECT_GE(SmallestFont(FOut.File(pdf)), 6.95) << label;

    // The report is still loaded in the controller, so the same data goes to the second format
    // without asking the server again.
    error = Print(xlsx);
    ASSERT_TRUE(error.isEmpty()) << label << ": " << error.toStdString();
    const QString cells = XlsxText(FOut.File(xlsx));
    const TGenericPrint::TTable t = TGenericPrint::Table(FController.Report());
    EXPECT_TRUE(cells.contains(FController.Report().Device->Serial)) << label;
    for (const QString &value : t.Rows.back())
      EXPECT_TRUE(cells.contains(value)) << label << ": " << value.toStdString();
    ++printed;
  }
  // Most codes are skipped in the loop, so this guards against a run that passed without printing
  // anything.
  EXPECT_GE(printed, int(decoded.size()));
}

TEST_F(PrintTable, AMonthlyReportOfAFamilyWithTemplatesPrintsAsATable) {
  TDevice *d = W().Find(9);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(Load(d, rtMonthly, EncodeDateTime(2024, 1, 1), EncodeDateTime(2024, 12, 1))) << W().Session->driver.LastError().toStdString();
  // A reference to the controller's report, not a copy: the expectations below are built from the
  // very data that is printed.
  const TReport &r = FController.Report();
  // Fatal, since the table checks below take the first and last rows.
  ASSERT_FALSE(r.Items.empty());
  QString error = Print(QStringLiteral("month.pdf"));
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QString text = PdfText(FOut.File(QStringLiteral("month.pdf")));
  ExpectTable(r, text, "monthly");
  EXPECT_TRUE(text.contains(QString::fromUtf8("Месячный отчет"))) << text.toStdString();
  // The period runs from January to December, so the heading names the year instead of two dates.
  EXPECT_TRUE(text.contains(QString::fromUtf8("2024 год")));
  EXPECT_GE(SmallestFont(FOut.File(QStringLiteral("month.pdf"))), 6.95);

  error = Print(QStringLiteral("month.xlsx"));
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QString cells = XlsxText(FOut.File(QStringLiteral("month.xlsx")));
  const TGenericPrint::TTable t = TGenericPrint::Table(r);
  // The shared strings are read as raw XML, where a character such as & is stored as &amp;, so the
  // header names are escaped the same way before they are looked for.
  for (const QString &name : t.Names)
    EXPECT_TRUE(cells.contains(name.toHtmlEscaped())) << name.toStdString();
  for (const QString &value : t.Rows.front())
    EXPECT_TRUE(cells.contains(value)) << value.toStdString();
}

// A long abnormal-situation list: several pages, each with the header
// row and its number; wide enough to turn the page.
TEST_F(PrintTable, ALongListRepeatsItsHeaderOnEveryNumberedPage) {
  TDevice *d = W().Find(11);
  ASSERT_NE(d, nullptr);
  // The list is built by hand in the controller, so its length and texts are known exactly and do
  // not depend on the demo data.
  TReportErrors &errors = FController.Errors();
  errors.Clear();
  errors.Device = d;
  errors.System = &d->Systems.Items.front();
  errors._Type = rtDaily;
  errors.Up = EncodeDateTime(2024, 2, 1);
  errors.Down = EncodeDateTime(2024, 2, 29);
  errors.Columns.push_back({QString::fromUtf8("Время"), {}, true});
  for (int c = 1; c <= 10; ++c)
    errors.Columns.push_back({QString::fromUtf8("Нештатная ситуация %1").arg(c), {}, true});
  // 20 days of 6 rows give 120 rows, enough for several pages.
  for (int day = 0; day < 20; ++day) {
    TReportDayErrors list;
    list.Day = errors.Up + day;
    for (int k = 0; k < 6; ++k) {
      TReportItem item;
      // Date-times are counted in days, so k / 24.0 adds k hours. The last row, day 19 and k = 5,
      // becomes 20.02.2024 05:00:00, which is looked for below to show that the end of the list
      // was printed.
      item.DateTime = list.Day + k / 24.0;
      for (int c = 1; c <= 10; ++c)
        item.Strings << QString::fromUtf8("Обрыв датчика t%1").arg(c);
      list.Items.push_back(item);
    }
    errors.Items.push_back(list);
  }
  // What the window does when it shows abnormal situations.
  FController.Report()._Type = rtErrors;
  const QString error = Print(QStringLiteral("errors.pdf"));
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  const QString pdf = FOut.File(QStringLiteral("errors.pdf"));
  const int pages = PdfPages(pdf);
  // Three pages are the least that include one which is neither first nor last. Fatal, because the
  // loop below would prove little on fewer.
  ASSERT_GE(pages, 3);
  EXPECT_TRUE(Landscape(pdf));
  EXPECT_GE(SmallestFont(pdf), 6.95);
  for (int page = 1; page <= pages; ++page) {
    // Both %1 marks take the page number, so -f and -l limit the text to that single page and a
    // header on another page cannot satisfy the check.
    const QString text =
        RunCommand(QStringLiteral("pdftotext -layout -f %1 -l %1 '%2' -").arg(page).arg(pdf));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Дата и время"))) << "page " << page;
    EXPECT_TRUE(text.contains(QString::fromUtf8("Страница %1 из %2").arg(page).arg(pages))) << "page " << page;
  }
  const QString all = PdfText(pdf);
  EXPECT_TRUE(all.contains(QString::fromUtf8("Нештатные ситуации")));
  EXPECT_TRUE(all.contains(QStringLiteral("20.02.2024 05:00:00")));
  EXPECT_FALSE(all.contains(QString::fromUtf8("Нештатная ситуация 10 ситуация"))) << "a header split mid-word";
}

// Every family's daily print: nothing under 7 pt on the paper, no dummy
// text; the ВКТ-7's detailed section holds the abnormal days alone.
TEST_F(PrintTable, EveryFamilysPrintIsReadableOnA4) {
  for (quint8 code : RegisteredPrintLayouts()) {
    TDevice *d = W().Find(code);
    if (!d || !ModelOf(code).Decoded) // refused before any print
      continue;
    const std::string label = "model " + std::to_string(code);
    ASSERT_TRUE(Load(d, rtDaily, EncodeDateTime(2024, 2, 10))) << label;
    // Answers yes to the controller's question for model 1 alone, since its detailed section is
    // examined below.
    FOutput.Yes = code == 1; // the detailed abnormal situations
    const QString name = QStringLiteral("family-%1.pdf").arg(code);
    const QString error = Print(name);
    // Put back before the assertion, so the answer applies to this one print.
    FOutput.Yes = false;
    ASSERT_TRUE(error.isEmpty()) << label << ": " << error.toStdString();
    const QString pdf = FOut.File(name);
    EXPECT_GE(SmallestFont(pdf), 6.95) << label;
    const QString text = PdfText(pdf);
    EXPECT_FALSE(text.contains(QStringLiteral("00000/0000"))) << label;
    EXPECT_TRUE(text.contains(d->Serial)) << label;
    if (code != 1)
      continue;
    const TReport &r = FController.Report();
    // Position of HC in a row's Strings. Columns starts with the time column, which Strings leaves
    // out, so column j is string j - 1; for example column 5 is string 4. The value -1 means not
    // found and stops the test.
    int hc = -1;
    for (size_t j = 1; j < r.Columns.size(); ++j)
      if (r.Columns[j].Name == QStringLiteral("HC"))
        hc = int(j) - 1;
    ASSERT_GE(hc, 0);
    QString detailed;
    // Only pages with the section's title are collected. The ordinary table lists every day, so
    // its pages would hide a normal day wrongly present in the section.
    for (int page = 1; page <= PdfPages(pdf); ++page) {
      const QString t = RunCommand(QStringLiteral("pdftotext -layout -f %1 -l %1 '%2' -").arg(page).arg(pdf));
      if (t.contains(QString::fromUtf8("Подробное отображение НС")))
        detailed += t;
    }
    ASSERT_FALSE(detailed.isEmpty());
    int abnormal = 0;
    for (const TReportItem &row : r.Items) {
      const QString day = DaysToDate(row.DateTime).toString(QStringLiteral("dd/MM/yy"));
      const bool ns = row.Strings.value(hc).toDouble() != 0 && row.Strings.value(hc) != QStringLiteral("---");
      abnormal += ns;
      // Checks both directions: an abnormal day must be in the section and a normal one must not.
      EXPECT_EQ(detailed.contains(day), ns) << day.toStdString();
    }
    // Without an abnormal day the comparisons above would only show that normal days are absent.
    EXPECT_GT(abnormal, 0) << "the demo meter has an abnormal day in February 2024";
  }
}

TEST_F(PrintTable, CliAndMassPrintingPrintATable) {
  TDevice *d = W().Find(11);
  ASSERT_NE(d, nullptr);
  const QString xlsx = FOut.File(QStringLiteral("cli.xlsx"));
  // The command line tool works against the same demo server but gets a work folder of its own, so
  // it shares no settings with the controller of this test.
  const TCliRun run = RunCli({QStringLiteral("print"), QStringLiteral("--device"), QString::number(d->RID),
                              QStringLiteral("--type"), QStringLiteral("day"), QStringLiteral("--from"),
                              QStringLiteral("2024-02-01"), QStringLiteral("--xlsx"), xlsx},
                             TCliOptions().Port(W().Server->Port()).WorkDir(FOut.Path() + QStringLiteral("cli")));
  ASSERT_EQ(run.Code, 0) << run.ErrText().toStdString();
  EXPECT_TRUE(XlsxText(xlsx).contains(d->Serial));
  // An hourly report of a family with templates only for days.
  TDevice *v = W().Find(17);
  ASSERT_NE(v, nullptr);
  const QString pdf = FOut.File(QStringLiteral("cli-hour.pdf"));
  const TCliRun hour = RunCli({QStringLiteral("print"), QStringLiteral("--device"), QString::number(v->RID),
                               QStringLiteral("--type"), QStringLiteral("hour"), QStringLiteral("--from"),
                               QStringLiteral("2024-02-03"), QStringLiteral("--pdf"), pdf},
                              TCliOptions().Port(W().Server->Port()).WorkDir(FOut.Path() + QStringLiteral("cli")));
  ASSERT_EQ(hour.Code, 0) << hour.ErrText().toStdString();
  const QString text = PdfText(pdf);
  EXPECT_TRUE(text.contains(QString::fromUtf8("Часовой отчет")) && text.contains(v->Serial)) << text.toStdString();

  TMassPrintJob job;
  job.Meters = {{W().Find(4), nullptr}, {d, nullptr}};
  // The device was looked up inside the initialiser, so it is checked here before the job uses it.
  ASSERT_NE(job.Meters[0].Device, nullptr);
  job.Type = rtDaily;
  // Both ends of the period are the same date, which for a daily report selects February 2024.
  job.Up = job.Down = EncodeDateTime(2024, 2, 1);
  job.ToFiles = true;
  job.Folder = FOut.Path() + QStringLiteral("mass");
  QDir().mkpath(job.Folder);
  job.Format = TFileFormat::Pdf;
  job.TemplatesPath = DefaultTemplatesPath();
  // Prints through the fixture's controller, and so through the same driver session as the single
  // prints.
  TMassPrint mass(&FController);
  ASSERT_TRUE(mass.Start(job)) << mass.LastError().toStdString();
  // Next() does the work and returns false when nothing is left, so the body stays empty.
  while (mass.Next()) {
  }
  // Fatal and ahead of the loop, which would otherwise pass on an empty list.
  ASSERT_EQ(mass.Results().size(), 2u);
  for (const TMassPrintResult &r : mass.Results()) {
    // The state is checked first, because File is only worth reading for a meter whose report was
    // saved.
    ASSERT_EQ(r.State, TMassPrintState::Saved) << r.Reason.toStdString();
    EXPECT_TRUE(PdfText(r.File).contains(r.Meter.Device->Serial));
  }
}

} // namespace
