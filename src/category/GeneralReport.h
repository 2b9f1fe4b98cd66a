#pragma once
// The tables of a general (group) report: what a report list view shows,
// built from the report and the terminal list without any widget. The window
// lays the table into its list view.
#include "core/Types.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TReportListItem {
  TTerminal *Data = nullptr; // the row's terminal, when found
  QString Caption;
  QStringList SubItems;
};

struct TReportListView {
  // Captions in order; every column is fitted to its header and content.
  QStringList Columns;
  bool GroupView = false;
  QString GroupHeader; // the one group every item belongs to
  std::vector<TReportListItem> Items;

  void Clear() { *this = TReportListView(); }
};

constexpr int kReportSeparatorWidth = 50;

// Each fills `list` (cleared first) from a general report; the report's rows
// get their terminal, meter and channel. False without a list or a report.
bool AddGeneralReportForHeatMeter(TReportListView *list, TReport *report, TTerminals *terminals);
bool AddGeneralReportForElectricMeter(TReportListView *list, TReport *report, TTerminals *terminals);
bool AddGeneralReportForWaterMeter(TReportListView *list, TReport *report, TTerminals *terminals);
