// Mass printing of daily reports to PDF files against the demo server with
// the real office, warm (the office started by an earlier print).
// Goal: under 1.5 s per report; 50 reports in a run.
#include "controller/FormDriver.h"
#include "controller/MassPrint.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "print/LibreOfficeEngine.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

#include "Quick.h"

namespace {

void BM_MassPrintDailyToPdf(benchmark::State &state) {
  if (!CheckFoxExcel()) {
    state.SkipWithError("no office on this machine");
    return;
  }
  // The number of timed reports; one more meter is needed for the warm-up.
  const size_t count = FullOrQuick<size_t>(50, 2);
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("300")});
  if (!server.Ok()) {
    state.SkipWithError(server.Error().toUtf8().constData());
    return;
  }
  TDriverSession session(server.Address(), QStringLiteral("demo"), 5000, 30000);
  TTerminals terminals;
  if (!session.Connect() || !session.driver.GetTerminalsList(&terminals)) {
    state.SkipWithError(session.driver.LastError().toUtf8().constData());
    return;
  }
  // Holds pointers to devices inside `terminals`, which must therefore outlive the list and stay
  // unchanged.
  std::vector<TMassPrintMeter> meters;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices)
      if (meters.size() < count + 1 && FindPrintLayout(d._Type) && !d.Systems.Items.empty())
        meters.push_back({&d, nullptr});
  if (meters.size() < count + 1) {
    state.SkipWithError("too few meters with a print layout");
    return;
  }
  TClientOptions options;
  options.SetDefault();
  TFormDriverClient controller;
  controller.SetDriver(&session.driver);
  controller.SetOptions(&options);
  QTemporaryDir dir;
  // Takes the meters by value, so each job owns its list and the original can serve every pass. Up
  // and Down are the same day, and the files go to a temporary folder that is removed when the
  // function ends.
  auto job = [&](std::vector<TMassPrintMeter> of) {
    TMassPrintJob j;
    j.Meters = std::move(of);
    j.Type = rtDaily;
    j.Up = j.Down = DateToDays(QDate(2026, 11, 1));
    j.ToFiles = true;
    j.Folder = dir.path();
    j.TemplatesPath = DefaultTemplatesPath();
    return j;
  };
  // Warms the office up; not timed.
  TMassPrint warm(&controller);
  // Prints one meter, which then leaves the list, so that exactly `count` remain for timing: in
  // quick mode 3 are found, 1 warms up and 2 are timed.
  warm.Start(job({meters.front()}));
  warm.Next();
  meters.erase(meters.begin());

  size_t printed = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TMassPrint run(&controller);
    run.Start(job(meters));
    // Each call to Next() carries the job forward, and false ends it; the loop needs no body.
    while (run.Next()) {
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Reset per pass, because the counters describe the last pass and not a sum.
    printed = 0;
    for (const TMassPrintResult &r : run.Results())
      printed += r.Ok() ? 1 : 0;
  }
  // Meters without data take no office time; the figure is per printed report.
  state.counters["reports"] = double(meters.size());
  // May be lower than "reports", since only results that are Ok() count.
  state.counters["printed"] = double(printed);
  state.counters["total_s"] = seconds;
  // Divides by what was printed: 60 s for 40 printed out of 50 gives 1.5 s, not 1.2 s. With
  // nothing printed the figure is 0 rather than a division by zero.
  state.counters["per_report_s"] = printed ? seconds / double(printed) : 0;
  state.counters["goal_per_report_s"] = 1.5;
  // The office stays up between prints, so it has to be stopped explicitly. The early returns
  // above come before the first print and need no such call.
  TLibreOfficeEngine::ShutdownOffice();
}

} // namespace

// One iteration is enough, as it already covers the whole batch.
BENCHMARK(BM_MassPrintDailyToPdf)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
