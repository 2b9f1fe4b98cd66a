#pragma once
// The table layout: a report whose family has no template of it (another
// report type, a model without a layout, an abnormal-situation list, a
// summary of another kind) prints as a plain table under a title block.
// The program lays the sheet out itself: it writes the grid as the window
// shows it, sizes the columns to their texts and turns the page or scales
// it (never below a readable size) to fit the width.
#include "print/Print.h"

#include <vector>

class TGenericPrint : public TPrint {
  ORVENT_OBJECT(TGenericPrint, "uCore.Print.Generic")
public:
  // Rows of "Лист1" as the template has them, from 1.
  static constexpr int kTitleRow = 1;
  static constexpr int kFirstInfoRow = 2; // to 6: meter, object, address, system, period
  static constexpr int kInfoRows = 5;
  static constexpr int kHeadRow = 8;
  static constexpr int kUnitRow = 9;
  static constexpr int kDataRow = 10;
  // Styled columns of the template.
  static constexpr int kColumns = 60;
  // The template's 9 pt text stays at 7 pt or more on paper.
  static constexpr int kReadableZoom = 78;

  using TPrint::TPrint;

  QString GetTemplate(const TReport &report) override;
  bool AddErrors(const TReportDayErrors &errors, TSheet &sheet) override;
  bool AddDevInfo(const TReport &report, TSheet &sheet) override;
  bool AddInfo(const TReport &report, TSheet &sheet) override;
  bool AddReport(const TReport &report, TSheet &sheet) override;
  // The table shows the report as loaded; nothing more is asked.
  bool NeedsMeterData() const override { return false; }

  // What the table holds: the shown columns with their names and units,
  // and the rows as the window shows them (missing readings as "---").
  struct TTable {
    QStringList Names;
    QStringList Units;
    std::vector<QStringList> Rows;
  };
  static TTable Table(const TReport &report);
  // "Суточный отчет" and the like.
  static QString Title(const TReport &report);
  // The title block below the title: meter, object, address, system and
  // period, each line only when it has something to say.
  static QStringList InfoLines(const TReport &report);
  // Column widths (cm) that keep each cell on one line and every word of a
  // header whole: a header wraps between words only.
  static std::vector<double> ColumnWidths(const TTable &table);
  // Orientation and zoom that fit `widths` across an A4 page with the
  // options' margins: landscape when portrait is too narrow, then smaller,
  // but never under kReadableZoom.
  static TPageSetup PageFor(const std::vector<double> &widths, const TOptionsPrint &options);
  // An abnormal-situation list as a report the table prints: one row per
  // situation, headed by its date and time.
  static TReport ErrorsReport(const TReportErrors &errors);
};
