// Filling a small template and exporting it to PDF, and printing a daily
// Взлет report with its real template to a PDF file: cold (the office is not
// running yet) and warm (the office of an earlier print is reused).
// Goals: cold under 8 s, warm under 1.5 s.
#include "core/FormatSettings.h"
#include "print/LibreOfficeEngine.h"
#include "print/PrintVzljot.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "Quick.h"

namespace {

// Put together at compile time from the source directory, so the source tree must still be there
// when the benchmark runs.
const QString kTemplate = QStringLiteral(ORVENT_SOURCE_DIR "/tests/data/print/engine.fods");

// Created on first use and removed at program exit. All prints share it, and with it the "office"
// folder inside.
QTemporaryDir &Work() {
  static QTemporaryDir dir;
  return dir;
}

// One print: 31 rows of 10 cells on the data sheet, hide it, protect, PDF.
bool PrintOnce(benchmark::State &state) {
  TLibreOfficeEngine e(Work().filePath(QStringLiteral("office")), nullptr);
  const QString data = QStringLiteral("Datas");
  bool ok = e.Open(kTemplate);
  // Stops at the first cell that fails, which keeps its error for the message below. Data starts
  // at row index 10: r = 30, c = 9 writes "309" to column 9, row 40.
  for (int r = 0; ok && r < 31; ++r)
    for (int c = 0; ok && c < 10; ++c)
      ok = e.SetText(data, c, 10 + r, QString::number(r * 10 + c));
  // The sheet is filled before it is protected, and the PDF is made only after all changes. A
  // failed step skips the rest, so LastError() belongs to that step.
  ok = ok && e.SetSheetVisible(data, false) && e.ProtectSheet(data, QStringLiteral("1")) &&
       e.ProtectWorkbook(QStringLiteral("2")) &&
       e.ExportPdf(Work().filePath(QStringLiteral("out.pdf"))) && e.Close();
  if (!ok)
    state.SkipWithError(e.LastError().toUtf8().constData());
  return ok;
}

void BM_PrintCold(benchmark::State &state) {
  for (auto _ : state) {
    // Stopping the previous office is kept out of the figure, while starting the new one, which
    // happens inside the print, is counted.
    state.PauseTiming();
    TLibreOfficeEngine::ShutdownOffice();
    state.ResumeTiming();
    if (!PrintOnce(state))
      break;
  }
  // In seconds, while the table shows milliseconds: 8.0 stands against 8000 ms.
  state.counters["goal_s"] = 8.0;
}

void BM_PrintWarm(benchmark::State &state) {
  if (!PrintOnce(state)) // starts the office; not timed
    return;
  for (auto _ : state)
    if (!PrintOnce(state))
      break;
  state.counters["goal_s"] = 1.5;
}

// A ТСРВ-034 daily report of a 31-day month, printed to a file.
class TBenchOutput : public IPrintOutput {
public:
  // Answers the file question at once with a fixed path, so no dialog holds up the run and each
  // print writes to the same file.
  bool ChooseFile(const QString &, QString &path) override {
    path = Work().filePath(QStringLiteral("daily.pdf"));
    return true;
  }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
};

// Prints the daily report through the full print path. The report is built on the first call only;
// later calls reuse it.
bool PrintDaily(benchmark::State &state) {
  // The report refers to these objects by pointer, so they are static like the report itself and
  // are declared before it.
  static TTerminal terminal;
  static TAddress street(QStringLiteral("ул. Мира, д. 1"));
  static TDevice device;
  static TDeviceSystem system;
  static TReport report = [] {
    terminal._Object._Type = QStringLiteral("Жилой дом");
    terminal.Address = &street;
    device._Type = 9;
    device.Serial = QStringLiteral("938872");
    device.Terminal = &terminal;
    system.Name = QStringLiteral("W1");
    system.Number = 1;
    TReport r;
    r.Device = &device;
    r.System = &system;
    r._Type = rtDaily;
    // 31 rows, one per day: the last has d = 30, which is 31 March and equals Down.
    r.Up = EncodeDateTime(2024, 3, 1);
    r.Down = EncodeDateTime(2024, 3, 31);
    for (const char *c : {"Дата", "W", "m1", "m2", "V1", "V2", "t1", "t2", "t3", "P1", "P2", "n", "HC"})
      r.Columns.push_back(TReportColumn{QString::fromUtf8(c), QStringLiteral("ед"), true});
    for (int d = 0; d < 31; ++d) {
      TReportItem item;
      item.DateTime = r.Up + d;
      // Starts at 1 because column 0 is the date, kept in DateTime; 13 columns give 12 strings.
      // For d = 2, j = 4 the cell is 20 + 4 / 8 = "20.500".
      for (size_t j = 1; j < r.Columns.size(); ++j)
        item.Strings << QString::number(d * 10.0 + double(j) / 8, 'f', 3);
      r.Items.push_back(item);
    }
    // Copied only after the rows are complete, so that both lists hold the same data.
    r.Source = r.Items;
    TReportParam p;
    p.WorkMode = QStringLiteral("Аналог А-0");
    r.Params = {p};
    return r;
  }();
  // Declared before `print`, which keeps a pointer to it, so it is destroyed after `print`.
  TBenchOutput output;
  TVzljotPrint print;
  // The same office folder that PrintOnce uses.
  print.SetWorkFolder(Work().filePath(QStringLiteral("office")));
  print.SetOutput(&output);
  print.SetPrintToFile(true);
  const QString templates = QStringLiteral(ORVENT_SOURCE_DIR "/data/templates");
  const bool ok = print.Print(report, {}, templates);
  if (!ok)
    state.SkipWithError(print.LastError().toUtf8().constData());
  return ok;
}

void BM_PrintDailyCold(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Without this the office left by an earlier benchmark or pass would be reused, and the print
    // would be a warm one.
    TLibreOfficeEngine::ShutdownOffice();
    state.ResumeTiming();
    if (!PrintDaily(state))
      break;
  }
  state.counters["goal_s"] = 8.0;
}

void BM_PrintDailyWarm(benchmark::State &state) {
  if (!PrintDaily(state)) // starts the office; not timed
    return;
  for (auto _ : state)
    if (!PrintDaily(state))
      break;
  state.counters["goal_s"] = 1.5;
}

} // namespace

// Iterations are fixed because each print is slow. Real time is needed, since the office works in
// a process of its own whose CPU time would not show up here.
BENCHMARK(BM_PrintCold)->Unit(benchmark::kMillisecond)->Iterations(FullOrQuick(2, 1))->UseRealTime();
BENCHMARK(BM_PrintWarm)->Unit(benchmark::kMillisecond)->Iterations(FullOrQuick(5, 1))->UseRealTime();
BENCHMARK(BM_PrintDailyCold)->Unit(benchmark::kMillisecond)->Iterations(FullOrQuick(2, 1))->UseRealTime();
BENCHMARK(BM_PrintDailyWarm)->Unit(benchmark::kMillisecond)->Iterations(FullOrQuick(5, 1))->UseRealTime();

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  // A machine without the office ends with exit code 0, so a missing office does not count as a
  // failure.
  if (!CheckFoxExcel()) {
    fprintf(stderr, "bench_print: office not installed, nothing to measure\n");
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  // The last print leaves the office running for reuse; this stops it before the program ends.
  TLibreOfficeEngine::ShutdownOffice();
  benchmark::Shutdown();
  return 0;
}
