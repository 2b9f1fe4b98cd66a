/*
 * Holds one chart view that fills the page and redraws it from a report on request.
 */
#include "ui/GraphicsPage.h"

#include "controller/FormDriverAnalysis.h"
#include "chart/ChartRenderer.h"

#include <QVBoxLayout>

TGraphicsPage::TGraphicsPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TSGraphics"));
  setWindowTitle(QStringLiteral("График"));
  chtGraphics = new TChartView(this);
  chtGraphics->setObjectName(QStringLiteral("chtGraphics"));
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(chtGraphics);
}

bool TGraphicsPage::UpdateGraphics(const TReport &report, const TTerminal *terminal) {
  charts::TChartSpec spec;
  // The spec stays empty for a report without rows or of type rtNone or rtErrors. It is still
  // passed to ShowChart, and the same emptiness becomes the false result.
  if (!report.Items.empty() && report._Type != rtNone && report._Type != rtErrors)
    spec = charts::PlainChart(report, TFormDriverAnalysis::Place(terminal));
  // Nothing stays drawn of an earlier report.
  chtGraphics->ShowChart(spec);
  return !spec.Empty();
}
