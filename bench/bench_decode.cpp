// Decoding a month of hourly data of a ТСРВ-042 (744 rows x 20 columns):
// reading the answer, the empty grid and the conversion. Goal: under 2 ms of
// CPU time (the goal line reads CPU time: on a shared machine the wall clock
// measures the neighbours).
#include "core/FormatSettings.h"
#include "core/Types.h"
#include "proto/ParseClient.h"
#include "supported/Supported.h"

#include <benchmark/benchmark.h>

#include "Goals.h"

namespace {
constexpr double kGoalMs = 2;

// Lays the answer out as the decoder reads it: column count, row count, the column names, then the
// cells row by row, all of them as text. The date is the first cell of each row.
QByteArray MonthOfHours() {
  TMemoryStream b;
  QStringList header = {QStringLiteral("Дата")};
  for (int k = 1; k <= 4; ++k)
    header << QStringLiteral("M%1").arg(k) << QStringLiteral("V%1").arg(k) << QStringLiteral("Q%1").arg(k);
  header << QStringLiteral("MeanT1") << QStringLiteral("T1") << QStringLiteral("P1") << QStringLiteral("WorkTimeOT")
         << QStringLiteral("WorkTimeGV") << QStringLiteral("HSFlags") << QStringLiteral("ControlData");
  header = header.mid(0, 21); // date + 20 channels
  // Both ends of the month are included: 745 rows run from 00:00 on 1 March to 00:00 on 1 April
  // (744 / 24 = 31 days). The benchmark expects 744 items once they are converted.
  const int rows = 744 + 1;
  b.WriteInteger(static_cast<qint32>(header.size()));
  // The extra one counts the row of column names.
  b.WriteInteger(rows + 1);
  for (const QString &h : header)
    b.WriteText(h);
  const double start = EncodeDateTime(2024, 3, 1);
  for (int r = 0; r < rows; ++r) {
    b.WriteText(DateTimeToStr(start + r / 24.0));
    // Scatters missing values: row 98 has one in column 1 (98 % 97 = 1), row 50 has none. Other
    // cells differ by row and column, for example row 2, column 3 gives 1000 + 30 + 2.468 =
    // "1032.468".
    for (int c = 1; c < header.size(); ++c)
      b.WriteText(r % 97 == c ? MissingMarkerText() : QString::number(1000 + c * 10 + r * 1.234, 'f', 3));
  }
  return b.Data();
}

void BM_DecodeMonthOfHours(benchmark::State &state) {
  const QByteArray answer = MonthOfHours();
  ::TDevice device;
  // The same type number that CreateDecoder gets below; change both together.
  device._Type = 22;
  for (auto _ : state) {
    TPacketClient packet;
    packet.Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(answer)));
    std::unique_ptr<supported::TDevice> decoder;
    QString prefix;
    supported::CreateDecoder(22, decoder, prefix, nullptr, nullptr);
    TReport report;
    report.Device = &device;
    report._Type = rtHour;
    report.Up = EncodeDateTime(2024, 3, 1);
    report.Down = EncodeDateTime(2024, 4, 1);
    // The three steps build on each other in this order, and the first that fails stops the chain.
    if (!decoder->ReportReadData(&packet, &report) || !decoder->ReportPrepare(&report) ||
        !decoder->ReportConversion(&report) || report.Items.size() != 744)
      state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(report.Items.data());
  }
  state.counters["goal_ms"] = kGoalMs;
}
BENCHMARK(BM_DecodeMonthOfHours)->Unit(benchmark::kMillisecond);

class TCollector : public benchmark::ConsoleReporter {
public:
  // Stays at -1 until a run succeeds, and main prints the goal line only for a value of zero or
  // more.
  double Ms = -1;
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    // Aggregates such as mean and median are passed over; with repetitions the last good run
    // remains. The time comes in the benchmark's own unit, so the registration must keep
    // kMillisecond for the comparison with kGoalMs to hold.
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        Ms = r.GetAdjustedCPUTime();
  }
};
} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  TCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
  if (collector.Ms >= 0)
    PrintGoal("decode a month of hours (744 x 20)", Fixed(collector.Ms, 2, " ms"), "< 2 ms", collector.Ms < kGoalMs);
  return 0;
}
