#pragma once
// ТЭМ heat meters (codes 2, 3, 24; 25 registers in PrintTesmart.cpp): hourly,
// daily and arbitrary-period reports. The template follows the kind of the system and the report type;
// for hot water the operator chooses between volume and mass. The meter's
// flow parameters and the codes of the day's abnormal situations go along.
#include "print/Print.h"

class TTemPrint : public TPrint {
  ORVENT_OBJECT(TTemPrint, "uCore.Print.Tem")
public:
  // Key, unit, last-row and last-reading rows of "Datas"; the first data
  // row; the template columns searched; the column of the situation codes.
  static constexpr int kKeyRow = 15;
  static constexpr int kUnitRow = 14;
  static constexpr int kLastReadingRow = 13;
  static constexpr int kLastRowRow = 12;
  static constexpr int kFirstDataRow = 16;
  static constexpr int kKeyColumns = 20;
  static constexpr int kMaxRows = 31;
  static constexpr int kErrorColumn = 21;
  // Parameter rows the sheet has room for above the period cells.
  static constexpr int kMaxParams = 5;

  using TPrint::TPrint;

  QString GetTemplate(const TReport &report) override;
  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override;
  bool AddDevInfo(const TReport &report, TSheet &sheet) override;
  bool AddInfo(const TReport &report, TSheet &sheet) override;
  bool AddReport(const TReport &report, TSheet &sheet) override;

  static QString VolumeQuestion();
  // The template file (in the model's template folder) of a system kind and
  // report type with the operator's answer; empty when there is none.
  static QString TemplateFor(const QString &kind, TReportType type, bool volume);
  // The label of grid row k in the date column.
  static QString RowLabel(const TReportItems &rows, size_t k, TReportType type);
};
