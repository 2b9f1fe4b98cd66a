#pragma once
// The rules of a report page that need no display: which report a row opens,
// what moment a row stands for, whether the chosen system can be reported,
// and which option flag each search menu item stands for.
#include "core/OptionsClient.h"
#include "core/TypesReport.h"

#include <QString>

#include <optional>
#include <span>

// The report a double click on a row of a `type` report opens: a month row
// its days, a day row (of a daily or an arbitrary report) its hours; nothing
// below hourly.
std::optional<TReportType> DrillDownType(int type);

// The first cell of a report row as a moment: a date and time, a date, or a
// month ("MM.yyyy", its first day).
bool RowMoment(const QString &text, double &days);

// Why a report of the chosen system cannot be loaded.
struct TSystemRefusal {
  bool Warning = false; // an inactive system warns; a missing list is an error
  QString Text;
};
// `system` is the chooser's text, `index` its current index, `label` the
// caption in front of the chooser; nothing when the report can be loaded.
std::optional<TSystemRefusal> CheckReportSystem(const QString &system, int index, const QString &label);

// One item of the search options menu and the filter flag it switches.
struct TSearchFlagItem {
  const char *Name; // the menu item's object name
  const char *Text;
  bool SeparatorBefore;
  bool TOptionsTerminalFilter::*Flag;
};
// In menu order.
std::span<const TSearchFlagItem> SearchFlagItems();
// The flag behind the menu item named `itemName`, or null.
bool *SearchFlag(TOptionsTerminalFilter &filter, const QString &itemName);
