// Filling a small template and exporting it to PDF: cold (the office is not
// running yet) and warm (the office of an earlier print is reused).
// Goals: cold under 8 s, warm under 1.5 s.
#include "print/LibreOfficeEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kTemplate =
    QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/data/print/engine.fods"));

QTemporaryDir &Work() {
  static QTemporaryDir dir;
  return dir;
}

// One print: 31 rows of 10 cells on the data sheet, hide it, protect, PDF.
bool PrintOnce(benchmark::State &state) {
  TLibreOfficeEngine e(Work().filePath(QStringLiteral("office")), nullptr);
  const QString data = QStringLiteral("Datas");
  bool ok = e.Open(kTemplate);
  for (int r = 0; ok && r < 31; ++r)
    for (int c = 0; ok && c < 10; ++c)
      ok = e.SetText(data, c, 10 + r, QString::number(r * 10 + c));
  ok = ok && e.SetSheetVisible(data, false) && e.ProtectSheet(data, QStringLiteral("1")) &&
       e.ProtectWorkbook(QStringLiteral("2")) &&
       e.ExportPdf(Work().filePath(QStringLiteral("out.pdf"))) && e.Close();
  if (!ok)
    state.SkipWithError(e.LastError().toUtf8().constData());
  return ok;
}

void BM_PrintCold(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    TLibreOfficeEngine::ShutdownOffice();
    state.ResumeTiming();
    if (!PrintOnce(state))
      break;
  }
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

} // namespace

BENCHMARK(BM_PrintCold)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PrintWarm)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (!CheckFoxExcel()) {
    fprintf(stderr, "bench_print: office not installed, nothing to measure\n");
    return 0;
  }
  benchmark::RunSpecifiedBenchmarks();
  TLibreOfficeEngine::ShutdownOffice();
  benchmark::Shutdown();
  return 0;
}
