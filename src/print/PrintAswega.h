#pragma once
// Aswega 94 (codes 6, 14, 15, 16): daily and free-period reports, by mass
// for the 94/1, 94/2 and first 94/2M, by volume for the other 94/2M. The
// meter's flow parameters and the codes of the day's abnormal situations
// go beside the table.
#include "print/PrintGrid.h"

class TAswegaPrint : public TGridPrint {
  ORVENT_OBJECT(TAswegaPrint, "uCore.Print.Aswega")
public:
  // Flow parameters fit the template for this many channels.
  static constexpr int kMaxParamRows = 3;

  using TGridPrint::TGridPrint;

  QString GetTemplate(const TReport &report) override;
  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override;
  bool AddDevInfo(const TReport &report, TSheet &sheet) override;
  bool AddInfo(const TReport &report, TSheet &sheet) override;
};
