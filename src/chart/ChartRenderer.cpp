/*
 * Turns a chart description into Qt Charts series, axes and legend, and gives the result mouse
 * control. RenderChart does the building and can be used on a chart without a view. The view keeps
 * a copy of the description and builds a new chart from it on each ShowChart; panning and zooming
 * out then measure the data range from that copy, while the hint reads the points of the drawn
 * series. Days become milliseconds since the epoch on the way into the chart, so everything read
 * back from an axis or a series is in milliseconds.
 */
#include "chart/ChartRenderer.h"

#include "core/FormatSettings.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>

using namespace charts;

namespace {

// Red is in bits 16 to 23, green in 8 to 15, blue in 0 to 7: 0xFF8000 gives 255, 128, 0.
QColor Colour(TColour c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }
qint64 Ms(double days) { return DaysToDateTime(days).toMSecsSinceEpoch(); }

// A switched-off series keeps its legend entry, drawn faint.
void ShowMarkerState(QLegendMarker *marker, bool visible) {
  QColor c = marker->labelBrush().color();
  c.setAlpha(visible ? 255 : 90);
  marker->setLabelBrush(c);
  QBrush b = marker->brush();
  QColor bc = b.color();
  bc.setAlpha(visible ? 255 : 60);
  b.setColor(bc);
  marker->setBrush(b);
}

} // namespace

void RenderChart(const TChartSpec &spec, QChart *chart) {
  chart->removeAllSeries();
  // Axes go after the series that use them. removeAxis hands the axis back to the caller, hence
  // the delete.
  for (QAbstractAxis *axis : chart->axes())
    chart->removeAxis(axis), delete axis;
  // A line without text (no place known) leaves no gap.
  const QStringList sub = spec.Subtitle.toHtmlEscaped().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // Both texts are escaped because the title is rendered as HTML. The two-argument arg() fills
  // both places in one pass, so a "%2" inside the title stays as typed.
  chart->setTitle(spec.Title.isEmpty() ? QString()
                                        : QStringLiteral("<div align='center'><span style='font-size:12pt'>%1</span><br>"
                                                         "<span style='font-size:8pt'>%2</span></div>")
                                              .arg(spec.Title.toHtmlEscaped(), sub.join(QStringLiteral("<br>"))));
  chart->legend()->setVisible(!spec.Series.empty());
  chart->legend()->setShowToolTips(true); // a long name is cut on a narrow chart
  chart->legend()->setAlignment(spec.LegendBottom ? Qt::AlignBottom : Qt::AlignRight);
  // An empty description ends with a title and no axes, which is why the mouse handlers check the
  // axis for null.
  if (spec.Empty())
    return;
  auto *x = new QDateTimeAxis;
  // The day without its year: a tick's label is narrow, and the title gives the period with its years.
  x->setFormat(QStringLiteral("hh:mm<br>dd.MM"));
  auto *y = new QValueAxis;
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (const TChartSeries &s : spec.Series) {
    auto *line = new QLineSeries;
    line->setName(s.Title);
    QPen pen(Colour(s.Colour));
    pen.setWidth(s.Width);
    line->setPen(pen);
    QList<QPointF> points;
    // Stairs add a corner before each next point: (0, 5), (1, 7) becomes (0, 5), (1, 5), (1, 7).
    // That is at most twice the points.
    points.reserve(qsizetype(s.Points.size() * (s.Stairs ? 2 : 1)));
    for (size_t i = 0; i < s.Points.size(); ++i) {
      const TChartPoint &p = s.Points[i];
      points.append(QPointF(double(Ms(p.X)), p.Y));
      // A stair holds its value up to the next point.
      if (s.Stairs && i + 1 < s.Points.size())
        points.append(QPointF(double(Ms(s.Points[i + 1].X)), p.Y));
    }
    line->replace(points);
    if (s.Marked) {
      line->setPointsVisible(true);
      line->setMarkerSize(6);
      QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> configs;
      // Only points coloured differently from their series get an entry; the others keep the look
      // of the line.
      for (size_t i = 0; i < s.Points.size(); ++i)
        if (s.Points[i].Colour != s.Colour)
          configs[int(i)][QXYSeries::PointConfiguration::Color] = Colour(s.Points[i].Colour);
      line->setPointsConfiguration(configs);
    }
    // attachAxis works only when the series and the axis already belong to the same chart, so both
    // are added first.
    chart->addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
    line->setVisible(s.Visible);
  }
  double xMin = 0, xMax = 0, yMax = 0;
  spec.Range(xMin, xMax, yMax);
  // Two-line labels need about 100 pixels each.
  const qreal width = chart->size().width();
  // The tick limit follows the width: 650 pixels give 6, 250 are raised to 4, 3000 are cut to 25.
  // A chart without a size yet gets 25.
  const THourTicks ticks = HourTicks(xMin, xMax, width > 0 ? std::clamp(int(width / 100), 4, 25) : 25);
  x->setRange(DaysToDateTime(ticks.Min), DaysToDateTime(ticks.Max));
  x->setTickCount(ticks.Count);
  double top = 0;
  if (!spec.Range(xMin, xMax, top, true))
    top = yMax;
  // The top is rounded up before the pad: 12.3 with a pad of 1 gives 13 + 1 = 14. applyNiceNumbers
  // works on the range already set, so it must come after.
  y->setRange(spec.YMinFixed ? 0 : std::min(0.0, top), std::ceil(std::max(top, 0.0)) + spec.YMaxPad);
  y->applyNiceNumbers();
  if (spec.LegendCheckable) {
    const QList<QLegendMarker *> markers = chart->legend()->markers();
    for (QLegendMarker *m : markers) {
      m->setVisible(true);
      ShowMarkerState(m, m->series()->isVisible());
      // The legend hides the marker of a hidden series; keep it to switch back.
      QObject::connect(m->series(), &QAbstractSeries::visibleChanged, m, [m] { m->setVisible(true); },
                       Qt::QueuedConnection);
      // The marker is also the context object, so the connection ends with it.
      QObject::connect(m, &QLegendMarker::clicked, m, [m, chart, y] {
        QAbstractSeries *series = m->series();
        series->setVisible(!series->isVisible());
        ShowMarkerState(m, series->isVisible());
        // The axis follows what is switched on.
        double top = 0;
        for (QAbstractSeries *a : chart->series())
          if (a->isVisible())
            for (const QPointF &p : static_cast<QXYSeries *>(a)->points())
              top = std::max(top, p.y());
        // Only the upper end moves. The search starts at 0, so with every series off the axis ends
        // at 1.
        y->setMax(1 + top);
      });
    }
  }
}

TChartView::TChartView(QWidget *parent) : QChartView(new QChart, parent) {
  setObjectName(QStringLiteral("chtChart"));
  setRenderHint(QPainter::Antialiasing);
  // Without tracking, move events come only while a button is held, and the hint needs them at all
  // times.
  setMouseTracking(true);
  FHint = new QLabel(this);
  FHint->setObjectName(QStringLiteral("lblHint"));
  FHint->setPalette(QToolTip::palette());
  FHint->setAutoFillBackground(true);
  FHint->setFont(QToolTip::font());
  FHint->hide();
}

void TChartView::ShowChart(const TChartSpec &spec) {
  FSpec = spec;
  // A fresh chart: the items of removed axes would otherwise stay on screen
  // until the event loop deletes them.
  QChart *old = chart();
  auto *fresh = new QChart;
  // The new chart takes the old size at once, since RenderChart reads the width before the view
  // lays the chart out.
  fresh->resize(old->size());
  setChart(fresh);
  // setChart releases the previous chart to the caller, so it is deleted here, after it has been
  // replaced.
  delete old;
  FHint->hide();
  RenderChart(FSpec, fresh);
}

void TChartView::mousePressEvent(QMouseEvent *event) {
  setFocus();
  if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier)) {
    FDragging = true;
    FLast = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
  }
  QChartView::mousePressEvent(event);
}

void TChartView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && FDragging) {
    FDragging = false;
    unsetCursor();
  }
  QChartView::mouseReleaseEvent(event);
}

void TChartView::mouseMoveEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  if (FDragging) {
    // Pan by the pixels moved, never past the data.
    const qreal dx = at.x() - FLast.x();
    FLast = at;
    double xMin = 0, xMax = 0, yMax = 0;
    if (dx != 0 && FSpec.Range(xMin, xMax, yMax)) {
      auto *axis = qobject_cast<QDateTimeAxis *>(chart()->axes(Qt::Horizontal).value(0));
      const qreal width = chart()->plotArea().width();
      if (axis && width > 0) {
        const qint64 span = axis->max().toMSecsSinceEpoch() - axis->min().toMSecsSinceEpoch();
        // The sign makes the data follow the hand: 50 pixels to the right on a 500 pixel plot
        // showing 24 hours moves the view 2.4 hours earlier.
        const qint64 shift = qint64(-dx / width * double(span));
        const qint64 lo = Ms(xMin), hi = Ms(xMax);
        qint64 from = axis->min().toMSecsSinceEpoch() + shift;
        // With data from 0 to 24 h, a 6 h view may start from 0 to 18 h. A 30 h view is wider than
        // the data, so hi - span falls below lo, and min and max keep the clamp bounds in order:
        // -6 to 0 h.
        from = std::clamp(from, std::min(lo, hi - span), std::max(lo, hi - span));
        axis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(from + span));
      }
    }
  } else if (!(event->modifiers() & Qt::ControlModifier)) {
    ShowHint(at);
  }
  QChartView::mouseMoveEvent(event);
}

void TChartView::wheelEvent(QWheelEvent *event) {
  if (!(event->modifiers() & Qt::ControlModifier)) {
    QChartView::wheelEvent(event);
    return;
  }
  const int d = event->angleDelta().y(); // 120 a notch
  if (d > 0) {
    // One notch in scales by 1.054, one notch out by 0.94.
    chart()->zoom((100 + 0.045 * d) / 100);
  } else if (d < 0 && chart()->isZoomed()) {
    chart()->zoom((100 + 0.05 * d) / 100);
    // Once the whole data range is in view again, back to the first view.
    double xMin = 0, xMax = 0, yMax = 0;
    auto *axis = qobject_cast<QDateTimeAxis *>(chart()->axes(Qt::Horizontal).value(0));
    if (axis && FSpec.Range(xMin, xMax, yMax) && axis->min().toMSecsSinceEpoch() <= Ms(xMin) &&
        axis->max().toMSecsSinceEpoch() >= Ms(xMax))
      chart()->zoomReset();
  }
  event->accept();
}

void TChartView::ShowHint(const QPoint &at) {
  // The nearest point within a few pixels, the last series winning.
  QString text;
  for (QAbstractSeries *a : chart()->series()) {
    auto *s = static_cast<QXYSeries *>(a);
    if (!s->isVisible())
      continue;
    for (const QPointF &p : s->points()) {
      const QPointF pos = chart()->mapToPosition(p, s);
      // The distance is measured in pixels, so the reach of 4 each way stays the same at any zoom.
      if (std::abs(pos.x() - at.x()) <= 4 && std::abs(pos.y() - at.y()) <= 4)
        text = QStringLiteral("Дата: %1\nЗначение: %2")
                   .arg(QDateTime::fromMSecsSinceEpoch(qint64(p.x())).toString(QStringLiteral("HH:mm dd.MM.yyyy")))
                   .arg(p.y());
    }
  }
  if (text.isEmpty()) {
    FHint->hide();
    return;
  }
  FHint->setText(text);
  FHint->adjustSize();
  // The label sits up and to the right, one pixel off, so that it does not lie under the pointer.
  FHint->move(at.x() + 1, at.y() - FHint->height() - 1);
  FHint->show();
  FHint->raise();
}
