#pragma once
// The main window's page "График": the loaded report of the selected meter
// as a time chart of its value columns.
#include "core/TypesReport.h"

#include <QWidget>

class TChartView;

class TGraphicsPage : public QWidget {
  Q_OBJECT
public:
  explicit TGraphicsPage(QWidget *parent);

  // Draws `report` of a meter of `terminal`; false when the report has
  // nothing to chart (none loaded, or the list of abnormal situations).
  bool UpdateGraphics(const TReport &report, const TTerminal *terminal);
  TChartView *Chart() const { return chtGraphics; }

private:
  TChartView *chtGraphics = nullptr;
};
