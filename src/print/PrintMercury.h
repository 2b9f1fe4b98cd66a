#pragma once
// Меркурий 230 (code 5): daily and free-period reports of energy by tariff.
// The first and last rows received hold the meter's readings in kWh, so the
// template shows them as the readings at the ends of the period.
#include "print/PrintGrid.h"

class TMercuryPrint : public TGridPrint {
  ORVENT_OBJECT(TMercuryPrint, "uCore.Print.Mercury")
public:
  using TGridPrint::TGridPrint;

  QString GetTemplate(const TReport &report) override;
  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override;
  bool AddDevInfo(const TReport &report, TSheet &sheet) override;
  bool AddInfo(const TReport &report, TSheet &sheet) override;
};
