// Builds and renders a month of hourly data (744 rows, 12 value columns) as
// the plain chart and as the temperature analysis on an offscreen chart.
// Goal: under 200 ms each.
#include "controller/Charts.h"
#include "core/FormatSettings.h"
#include "chart/ChartRenderer.h"

#include "Quick.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <cmath>

namespace {

// Builds the synthetic report. Columns opens with the date column, but a row's Strings holds only
// the values that follow it, so 13 columns go with 12 strings per row.
TReport Month() {
  const int rows = FullOrQuick(744, 48), columns = 12;
  TReport r;
  r._Type = rtHour;
  r.Columns.push_back({QStringLiteral("Дата"), {}, true});
  for (int c = 0; c < columns; ++c)
    r.Columns.push_back({c == 0 ? QStringLiteral("T1") : QStringLiteral("C%1").arg(c), QStringLiteral("ед"), true});
  for (int i = 0; i < rows; ++i) {
    TReportItem row;
    // Dates count in days, so an hour is 1/24: row 0 is 01:00 on 1 January and row 743 (744 / 24 =
    // 31) is midnight on 1 February.
    row.DateTime = EncodeDateTime(2024, 1, 1) + (i + 1) / 24.0;
    for (int c = 0; c < columns; ++c)
      row.Strings.append(QString::number(80 + 10 * std::sin(i / 7.0 + c), 'f', 2));
    r.Items.push_back(row);
  }
  // With `<=` there is one day more than the rows fill: 744 / 24 = 31 gives 32 entries, the last
  // for 1 February, where the last row falls.
  for (int d = 0; d <= rows / 24; ++d)
    r.Temperature.push_back({EncodeDateTime(2024, 1, 1) + d, -8, 0, 80});
  r.TemperatureDeflex = 5;
  r.Up = r.Items.front().DateTime;
  r.Down = r.Items.back().DateTime;
  return r;
}

void Render(benchmark::State &state, bool analysis) {
  const TReport source = Month();
  TChartView view;
  view.resize(1200, 700);
  for (auto _ : state) {
    // A fresh copy per pass, so that nothing a pass changes in the report reaches the next one.
    // The copy is part of the timed work.
    TReport r = source;
    charts::TChartSpec spec;
    if (analysis) {
      QString error;
      charts::CalcT72h(r, error);
      const charts::TLimits limits = charts::BuildLimits(r, stCH);
      spec = charts::AnalysisChart(r, stCH, limits, charts::Classify(r.Temperature, limits), QStringLiteral("ТСД"));
    } else {
      spec = charts::PlainChart(r, QStringLiteral("ТСД"));
      for (charts::TChartSeries &s : spec.Series)
        s.Visible = true; // all twelve drawn
    }
    view.ShowChart(spec);
    // grab() paints the widget into a pixmap at once, without a shown window, so the drawing
    // itself falls inside the measurement.
    QPixmap picture = view.grab();
    benchmark::DoNotOptimize(picture.cacheKey());
  }
  state.counters["goal_ms"] = 200;
}

void BM_PlainChartMonthTwelveSeries(benchmark::State &state) { Render(state, false); }
void BM_AnalysisChartMonth(benchmark::State &state) { Render(state, true); }
BENCHMARK(BM_PlainChartMonthTwelveSeries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalysisChartMonth)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // Has to come before QApplication, which picks its platform plugin while it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
