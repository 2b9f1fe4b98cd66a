#pragma once
// Взлет heat calculators (codes 9, 10, 17, 22): daily and arbitrary-period
// reports. The template depends on the model and, for the ТСРВ-034, on its
// work mode; some template keys are rewritten to the report's channels and
// the unlabelled rows at the bottom of the printed table are removed.
#include "print/Print.h"

class TVzljotPrint : public TPrint {
  ORVENT_OBJECT(TVzljotPrint, "uCore.Print.Vzljot")
public:
  // Key row, unit row and first data row of "Datas"; template columns searched.
  static constexpr int kKeyRow = 16;
  static constexpr int kUnitRow = 17;
  static constexpr int kFirstDataRow = 18;
  static constexpr int kKeyColumns = 40;
  static constexpr int kMaxRows = 31;
  // The block removed from the printed sheet spans these columns.
  static constexpr int kTrimColumns = 60;

  using TPrint::TPrint;

  QString GetTemplate(const TReport &report) override;
  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override;
  bool AddDevInfo(const TReport &report, TSheet &sheet) override;
  bool AddInfo(const TReport &report, TSheet &sheet) override;
  bool AddReport(const TReport &report, TSheet &sheet) override;

  // The rows of the printed table on "Лист1" for a model; false for others.
  static bool TableRows(quint8 code, int &first, int &last);
  // Shown in place of the period's first and last readings when the
  // report has no source rows.
  static QString NoDataText();
};
