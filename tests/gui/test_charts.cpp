// The chart renderer on an offscreen chart: series, visibility, the colours
// of flagged points, stairs, legend switches and the Ctrl+wheel zoom.
#include "chart/ChartRenderer.h"

#include "core/FormatSettings.h"
#include "support/QtApp.h"

#include <QApplication>
#include <QChart>
#include <QDateTimeAxis>
#include <QLegendMarker>
#include <QLineSeries>
#include <QWheelEvent>
#include <gtest/gtest.h>

// Builds chart descriptions from a small hourly report, gives them to a TChartView and inspects
// the Qt Charts objects that come out. The plain chart is used for visibility, legend and zoom;
// the analysis chart goes through limits and classification first, and its point colours are
// compared with that classification. Events are sent or signals emitted directly, so no real
// pointer is needed.
ORVENT_TEST_APPLICATION(QApplication)

using namespace charts;

namespace {

// Six hourly rows from 01:00 to 06:00. T1 jumps from 72 to about 90 and drops to 60 so that the
// analysis has points to flag, while P1 stays at 0.6.
TReport Report() {
  TReport r;
  r._Type = rtHour;
  r.Columns = {{QStringLiteral("Дата"), {}, true}, {QStringLiteral("T1"), QStringLiteral("°C"), true},
               {QStringLiteral("P1"), QStringLiteral("МПа"), true}};
  const char *t1[] = {"70", "72", "90", "91", "92", "60"};
  for (int i = 0; i < 6; ++i) {
    TReportItem row;
    row.DateTime = EncodeDateTime(2024, 1, 10, i + 1);
    row.Strings = {QString::fromLatin1(t1[i]), QStringLiteral("0.6")};
    r.Items.push_back(row);
  }
  r.Up = r.Items.front().DateTime;
  r.Down = r.Items.back().DateTime;
  r.Temperature = {{EncodeDateTime(2024, 1, 10), 0, 0, 75}};
  r.TemperatureDeflex = 10;
  r.TemperatureMin = 60;
  r.TemperatureMax = 75;
  r.TemperatureDeflexDay = 5;
  r.TemperatureDeflexNight = 10;
  return r;
}

// The cast is unchecked and relies on the renderer adding line series only. Tests address the
// lines by their position in this list.
QList<QLineSeries *> Lines(QChart *chart) {
  QList<QLineSeries *> out;
  for (QAbstractSeries *s : chart->series())
    out.append(static_cast<QLineSeries *>(s));
  return out;
}

} // namespace

TEST(ChartRenderer, PlainChartShowsT1AndTheLegendSwitchesTheOthers) {
  TChartView view;
  view.resize(800, 500);
  view.ShowChart(PlainChart(Report(), QStringLiteral("ТСД")));
  QList<QLineSeries *> lines = Lines(view.chart());
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0]->isVisible());
  // The hidden line is still part of the chart; it has to be there for its legend marker to exist.
  EXPECT_FALSE(lines[1]->isVisible());
  EXPECT_NE(lines[0]->pen().color(), lines[1]->pen().color());
  QApplication::processEvents();
  QList<QLegendMarker *> markers = view.chart()->legend()->markers(lines[1]);
  ASSERT_EQ(markers.size(), 1);
  // Qt hides a marker together with its series. The renderer has to keep it visible, or there
  // would be nothing left to click to bring the line back.
  EXPECT_TRUE(markers[0]->isVisible());
  emit markers[0]->clicked();
  QApplication::processEvents();
  EXPECT_TRUE(lines[1]->isVisible());
  EXPECT_TRUE(markers[0]->isVisible());
  auto *x = qobject_cast<QDateTimeAxis *>(view.chart()->axes(Qt::Horizontal).value(0));
  ASSERT_TRUE(x);
  // The axis starts on a full hour and has at most 25 ticks, enough for one day with both ends.
  EXPECT_LE(x->tickCount(), 25);
  EXPECT_EQ(x->min().time().minute(), 0);
}

TEST(ChartRenderer, AnalysisChartColoursFlaggedPointsAndDrawsStairs) {
  for (TSystemType type : {stCH, stHW}) {
    TReport r = Report();
    QString error;
    // The steps depend on each other: CalcT72h works on the report, BuildLimits reads that report,
    // and Classify needs the limits.
    ASSERT_TRUE(CalcT72h(r, error));
    TLimits limits = BuildLimits(r, type);
    TClassification classes = Classify(r.Temperature, limits);
    TChartView view;
    view.resize(800, 500);
    view.ShowChart(AnalysisChart(r, type, limits, classes, QStringLiteral("ТСД")));
    QList<QLineSeries *> lines = Lines(view.chart());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0]->color(), QColor(0x00, 0x80, 0x00));
    int red = 0, blue = 0;
    const auto configs = lines[0]->pointsConfiguration();
    for (size_t i = 0; i < classes.Colours.size(); ++i) {
      const QColor want = classes.Colours[i] == clRed ? QColor(Qt::red) : classes.Colours[i] == clBlue ? QColor(Qt::blue) : QColor();
      // An unflagged point must have no configuration at all; it then takes the line's own green.
      if (!want.isValid()) {
        EXPECT_FALSE(configs.contains(int(i)));
        continue;
      }
      (want == QColor(Qt::red) ? red : blue)++;
      EXPECT_EQ(configs.value(int(i)).value(QXYSeries::PointConfiguration::Color).value<QColor>(), want);
    }
    // Guards the loop above, which would also pass if the report produced no flagged point.
    EXPECT_GT(red + blue, 0);
    // Stairs hold each limit up to the next point.
    EXPECT_EQ(lines[1]->count(), type == stHW ? 2 * 6 - 1 : 6);
  }
}

TEST(ChartRenderer, CtrlWheelZoomsInAndBackwardOnAWholeChartDoesNothing) {
  TChartView view;
  view.resize(800, 500);
  view.show();
  view.ShowChart(PlainChart(Report(), QStringLiteral("ТСД")));
  const QPointF at(400, 250);
  // A delta of -120 is one notch backward.
  QWheelEvent back(at, view.mapToGlobal(at.toPoint()), {}, QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                   Qt::NoScrollPhase, false);
  // Wheel events of a scroll area arrive at its viewport, so they are sent there and not to the
  // view.
  QApplication::sendEvent(view.viewport(), &back);
  EXPECT_FALSE(view.chart()->isZoomed());
  QWheelEvent forward(at, view.mapToGlobal(at.toPoint()), {}, QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &forward);
  EXPECT_TRUE(view.chart()->isZoomed());
  // Five notches out against one in: the extra ones must stop at the whole chart and not shrink it
  // further.
  for (int i = 0; i < 5; ++i) {
    QWheelEvent out(at, view.mapToGlobal(at.toPoint()), {}, QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                    Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &out);
  }
  EXPECT_FALSE(view.chart()->isZoomed());
}
