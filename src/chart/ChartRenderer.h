#pragma once
// Draws a chart description of the analysis logic with Qt Charts, and the
// chart view of the windows: legend markers switch series, a left drag
// pans, Ctrl with the wheel zooms, a hint shows the point under the mouse.
#include "controller/Charts.h"

#include <QChartView>

class QChart;
class QLabel;

// Replaces everything on `chart` with `spec`.
void RenderChart(const charts::TChartSpec &spec, QChart *chart);

class TChartView : public QChartView, public IChartView {
  Q_OBJECT
public:
  explicit TChartView(QWidget *parent = nullptr);
  void ShowChart(const charts::TChartSpec &spec) override;
  const charts::TChartSpec &Spec() const { return FSpec; }

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;

private:
  void ShowHint(const QPoint &at);
  charts::TChartSpec FSpec;
  QLabel *FHint = nullptr;
  bool FDragging = false;
  QPoint FLast;
};
