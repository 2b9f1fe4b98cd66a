#pragma once
// Логика СПТ941 (7) and СПТ941.10 (8): daily and free-period reports; the
// template follows the consumption scheme of the chosen source. The СПТ943
// (18) has none, so its reports are not printed.
#include "print/PrintGrid.h"

class TLogikaPrint : public TGridPrint {
  ORVENT_OBJECT(TLogikaPrint, "uCore.Print.Logika")
public:
  using TGridPrint::TGridPrint;

  QString GetTemplate(const TReport &report) override;
  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override;
  bool AddDevInfo(const TReport &report, TSheet &sheet) override;
  bool AddInfo(const TReport &report, TSheet &sheet) override;

protected:
  QString RowDate(double days) const override;
  bool PrintsLatest() const override { return false; }
  // The archive holds each day's own figures, not the registers, and the
  // meter's readings are not fetched: no day is printed as the period's
  // start and end readings.
  bool PrintsFirstAndLast() const override { return false; }
};
