#pragma once
// Daily summary print of the heat-input meters (ВКТ-7 in PrintTeplocom, ТВ7 in
// PrintTermotronic): "Datas" is filled by the template's key row, then every
// template channel the report does not show is cut out of "Лист1" — from the
// main table, from the detailed abnormal-situation section when it is
// printed, and from the totals table — so that the rest closes up.
#include "print/Print.h"

class THeatInputPrint : public TPrint {
public:
  // "Datas": first and last readings, keys, units, first report row.
  static constexpr int kFirstRow = 14;
  static constexpr int kLastRow = 15;
  static constexpr int kKeyRow = 16;
  static constexpr int kUnitRow = 17;
  static constexpr int kDataRow = 18;
  static constexpr int kKeyColumns = 43;
  static constexpr int kMaxRows = 31; // Datas rows 18..48
  // The walk over the template columns stops here at the latest.
  static constexpr int kTrimColumns = 24;
  // "Лист1": the main table (keys in its first row), the detailed section's
  // distance from it, and the totals table.
  static constexpr int kTableTop = 14;
  static constexpr int kTableBottom = 48;
  static constexpr int kTableColumns = 21;
  static constexpr int kExtendedOffset = 20;
  static constexpr int kTotalsTop = 52;
  static constexpr int kTotalsBottom = 56;
  static constexpr int kTotalsFirst = 2;
  static constexpr int kTotalsLast = 24;
  // Columns of "Лист1" that hold anything, and the widths the tables get.
  static constexpr int kSheetColumns = 45;
  static constexpr double kDateWidthCm = 2.3;
  static constexpr double kValueWidthCm = 1.75;

  using TPrint::TPrint;

  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override;
  bool AddDevInfo(const TReport &report, TSheet &sheet) override;
  bool AddInfo(const TReport &report, TSheet &sheet) override;
  bool AddReport(const TReport &report, TSheet &sheet) override;

  bool NSReportExtended() const { return FNSReportExtended; }

  // The layout's own date formats: "dd/MM/yy" and "HH:mm".
  static QString DateText(double days);
  static QString DateTimeText(double days);

protected:
  // ВКТ-7 writes the firmware and labels its first reading a day earlier.
  virtual bool WritesSWVersion() const = 0;
  virtual int FirstDataLabelShift() const = 0;

  bool FNSReportExtended = false;
};
