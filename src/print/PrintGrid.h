#pragma once
// The keyed grid: the table writer of the Меркурий 230, Aswega and Логика
// layouts. Row 16 of "Datas" names, in template columns 1 to 20, the report
// column each one shows; the writer fills the unit, the rows, the first and
// last readings received and, where the layout wants them, the latest ones.
#include "print/Print.h"

class TGridPrint : public TPrint {
  ORVENT_OBJECT(TGridPrint, "uCore.Print.Grid")
public:
  static constexpr int kFirstRow = 13;    // first reading received
  static constexpr int kLastRow = 14;     // last reading received
  static constexpr int kLatestRow = 15;   // the meter's latest reading
  static constexpr int kKeyRow = 16;
  static constexpr int kUnitRow = 17;
  static constexpr int kFirstDataRow = 18;
  static constexpr int kKeyColumns = 20;
  static constexpr int kMaxRows = 31;

  using TPrint::TPrint;

  bool AddReport(const TReport &report, TSheet &sheet) override;

  // Shown for the period's first and last readings when nothing was received.
  static QString NoDataText();
  // A cell of a received row as the template shows it: the model's "no
  // reading" marker (either marker for electricity meters) as "---", a cell
  // the row does not have as nothing, anything else as it is.
  static QString Reading(const TReport &report, const TReportItem &item, int cell);

protected:
  // Date labels of the rows: "dd.MM.yyyy", or the layout's own.
  virtual QString RowDate(double days) const;
  // Whether row 15 gets the latest readings.
  virtual bool PrintsLatest() const { return true; }
  // Whether rows 13 and 14 get the first and last rows received: they are
  // the meter's readings only where the archive holds registers.
  virtual bool PrintsFirstAndLast() const { return true; }
  // Aswega and Логика: the period in L2 and L3 as "01.MM.yyyy" and
  // "<days>.MM.yyyy" for a daily report, the short dates for a free period.
  void WritePeriod(const TReport &report, TSheet &sheet);
  // The meter of the report; throws when there is none.
  static const TDevice &Meter(const TReport &report);
};
