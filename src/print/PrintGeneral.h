#pragma once
// Summary reports (heat, electricity and water groups): the table is written
// straight into the printed sheet, one spreadsheet row per report row, and
// sorted by its first column.
#include "print/Print.h"

class TGeneralPrint : public TPrint {
  ORVENT_OBJECT(TGeneralPrint, "uCore.Print.General")
public:
  // The template's single data row of "Лист1" and the columns a row spans.
  static constexpr int kFirstRow = 6;
  static constexpr int kColumns = 20;

  using TPrint::TPrint;

  QString GetTemplate(const TReport &report) override;
  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override;
  bool AddDevInfo(const TReport &report, TSheet &sheet) override;
  bool AddInfo(const TReport &report, TSheet &sheet) override;
  bool AddReport(const TReport &report, TSheet &sheet) override;
  bool NeedsMeterData() const override { return false; }

  // The title of a heat summary for its parameter group.
  static QString HeatTitle(const QString &systemName);
  // The meter text of a row (column 4).
  static QString MeterText(const TReport &report, const TReportItem &row);
};
