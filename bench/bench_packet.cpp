// Packing and unpacking a packet that carries a 1 MiB buffer, beside a plain
// memcpy of the same bytes. Goal: each within 4x of memcpy.
#include "proto/Commands.h"
#include "proto/ParseClient.h"

#include <benchmark/benchmark.h>

#include "Goals.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {
constexpr qsizetype kPayload = 1 << 20;
constexpr double kGoal = 4.0;

// Built on first use and then shared, so all three benchmarks handle the same bytes. The fixed
// seed keeps them the same from run to run, and the buffer may start uninitialized because the
// loop writes each byte.
const QByteArray &payload() {
  static const QByteArray bytes = [] {
    std::mt19937 rng(42);
    QByteArray b(kPayload, Qt::Uninitialized);
    for (char &c : b)
      c = static_cast<char>(rng());
    return b;
  }();
  return bytes;
}

// Gives Pack and UnPack the same packet: a small header and command, with the payload as its
// single buffer.
void fill(TPacketClient &p) {
  p.Header.Version = 2;
  p.Header.ID = 123456;
  p.Command.TypeCommand = ctRead;
  p.Command.Command = cmdReportUnits;
  p.Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(payload())));
}

void BM_Memcpy(benchmark::State &state) {
  const QByteArray &src = payload();
  QByteArray dst(kPayload, Qt::Uninitialized);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.constData(), static_cast<size_t>(kPayload));
    benchmark::DoNotOptimize(dst.data());
    // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  // Produces the bytes_per_second counter that TRatioReporter collects; a benchmark without it
  // would be absent from the ratios.
  state.SetBytesProcessed(state.iterations() * kPayload);
}

void BM_Pack(benchmark::State &state) {
  TPacketClient p;
  fill(p);
  TMemoryStream out;
  for (auto _ : state) {
    if (p.Pack(&out) != psOK)
      state.SkipWithError("Pack failed");
    benchmark::DoNotOptimize(out.Data().constData());
  }
  state.SetBytesProcessed(state.iterations() * kPayload);
}

void BM_UnPack(benchmark::State &state) {
  TPacketClient p;
  fill(p);
  // Packed once outside the timing. Every pass then unpacks this same stream into a new packet, so
  // UnPack has to work repeatedly on one stream.
  TMemoryStream wire;
  p.Pack(&wire);
  for (auto _ : state) {
    TPacketClient q;
    if (q.UnPack(&wire) != psOK)
      state.SkipWithError("UnPack failed");
    benchmark::DoNotOptimize(q.Data.data());
  }
  state.SetBytesProcessed(state.iterations() * kPayload);
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Pack);
BENCHMARK(BM_UnPack);

// Prints the usual table and remembers each benchmark's throughput.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  // Keyed by the full benchmark name, which main looks up literally: renaming a benchmark means
  // changing the strings there.
  std::map<std::string, double> rates;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      auto it = r.counters.find("bytes_per_second");
      // Failed runs are left out, so that their rate cannot enter a ratio.
      if (it != r.counters.end() && !r.error_occurred)
        rates[r.benchmark_name()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // Gives 0 for a benchmark that was filtered out or failed.
  auto rate = [&](const char *name) {
    auto it = reporter.rates.find(name);
    return it == reporter.rates.end() ? 0.0 : it->second;
  };
  const double copy = rate("BM_Memcpy");
  // Without the memcpy rate there is nothing to compare with, which is not an error.
  if (copy <= 0)
    return 0;
  std::printf("\n%-10s %12s %14s %8s\n", "1 MiB", "MB/s", "x memcpy", "goal");
  std::printf("%-10s %12.0f %14s %8s\n", "memcpy", copy / 1e6, "1.00", "");
  for (const char *name : {"BM_Pack", "BM_UnPack"}) {
    double r = rate(name);
    if (r <= 0)
      continue;
    // How many times slower than memcpy: 10 GB/s against 4 GB/s gives 2.5, within the goal of 4.
    double ratio = copy / r;
    // `name + 3` skips the "BM_" prefix.
    std::printf("%-10s %12.0f %14.2f %8s %s\n", name + 3, r / 1e6, ratio, "<= 4x", ratio <= kGoal ? "met" : "missed");
    PrintGoal(std::string("packet ") + (name + 3) + ", 1 MiB", Fixed(ratio, 2, "x memcpy"), "<= 4x memcpy",
              ratio <= kGoal);
  }
  return 0;
}
