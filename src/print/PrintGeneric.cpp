/*
 * Turns a report of whatever type into text cells and lays them out on the print sheet. AddDevInfo
 * fills the title block from Title and InfoLines. AddReport gets the cells from Table, fits the
 * template's rows and columns to their count, writes them, and hands the same table to
 * ColumnWidths, whose result goes on to PageFor for orientation and zoom. ErrorsReport converts a
 * list of situations into a TReport, so that it can take the same path. The static helpers work on
 * their arguments alone; the print options enter in AddReport.
 */
#include "print/PrintGeneric.h"

#include "core/FormatSettings.h"
#include "core/Models.h"
#include "print/PrintGrid.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {
// Rough widths of the template's Liberation Sans at 9 pt, in cm per
// character: generous, a column too wide costs less than a cut figure.
constexpr double kCharCm = 0.19;
// Headers are measured as bold text, units and data as plain text.
constexpr double kBoldCharCm = 0.21;
constexpr double kPaddingCm = 0.35;
constexpr double kMinWidthCm = 1.2;
constexpr double kMaxWidthCm = 6.0;
// A4 in cm.
constexpr double kPaperShortCm = 21.0;
constexpr double kPaperLongCm = 29.7;

// A report without a device counts as a summary too, so code that has ruled a summary out may use
// report.Device without a check.
bool IsSummary(const TReport &report) {
  return report.GeneralType != rgtNone || !report.Device || report.Device->_Type == kSummaryModel;
}

// An hourly row stamped within hour 0 reads 24:00:00, the end of the day it closes. A monthly row
// keeps only month and year, so 01.03.2024 gives 03.2024.
QString RowCaption(const TReport &report, const TReportItem &row) {
  switch (report._Type) {
  case rtHour:
    return DaysToDateTime(row.DateTime).time().hour() == 0 ? QStringLiteral("24:00:00") : TimeToStr(row.DateTime);
  case rtDaily:
  case rtAny:
    return DateToStr(row.DateTime);
  case rtMonthly:
    return DaysToDateTime(row.DateTime).toString(QStringLiteral("MM.yyyy"));
  case rtErrors:
    return DateToStr(row.DateTime) + QLatin1Char(' ') + TimeToStr(row.DateTime);
  default:
    return DateToStr(row.DateTime);
  }
}

// A daily report names the whole month of Up and ignores Down: Up on 15.02.2024 gives "с
// 01.02.2024 по 29.02.2024".
QString PeriodText(const TReport &report) {
  switch (report._Type) {
  case rtHour:
    return DateToStr(report.Up);
  case rtDaily: {
    const QDate up = DaysToDate(report.Up);
    const QString month = up.toString(QStringLiteral("MM.yyyy"));
    // The first arg fills both %1 places with the month, the second puts the day count into %2,
    // padded to two digits.
    return QStringLiteral("с 01.%1 по %2.%1").arg(month).arg(up.daysInMonth(), 2, 10, QLatin1Char('0'));
  }
  case rtMonthly:
    return DaysToDate(report.Up).toString(QStringLiteral("yyyy")) + QStringLiteral(" год");
  default:
    // A Down before Up, or on the same day, leaves a single date.
    if (report.Down > report.Up && DaysToDate(report.Down) != DaysToDate(report.Up))
      return QStringLiteral("с %1 по %2").arg(DateToStr(report.Up), DateToStr(report.Down));
    return DateToStr(report.Up);
  }
}

// Splits at runs of white space; a blank text gives 0, which leaves the column to its other
// measures and the minimum width.
qsizetype LongestWord(const QString &text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  qsizetype longest = 0;
  for (const QString &word : text.split(blanks, Qt::SkipEmptyParts))
    longest = std::max(longest, word.size());
  return longest;
}
} // namespace

QString TGenericPrint::GetTemplate(const TReport &) { return QStringLiteral("templates\\generic\\table.xls"); }

// Writes nothing and reports success; situations become table rows by way of ErrorsReport.
bool TGenericPrint::AddErrors(const TReportDayErrors &, TSheet &) { return true; }

QString TGenericPrint::Title(const TReport &report) {
  if (report._Type == rtErrors)
    return QStringLiteral("Нештатные ситуации");
  QString kind;
  switch (report._Type) {
  case rtHour: kind = QStringLiteral("Часовой отчет"); break;
  case rtDaily: kind = QStringLiteral("Суточный отчет"); break;
  case rtMonthly: kind = QStringLiteral("Месячный отчет"); break;
  default: kind = QStringLiteral("Отчет за период"); break;
  }
  // A summary's title replaces the kind chosen above, and the group is named only when GeneralType
  // is set.
  if (IsSummary(report))
    return QStringLiteral("Сводный отчет") +
           (report.GeneralType != rgtNone ? QStringLiteral(": ") + report.GeneralTypeToStr() : QString());
  return kind;
}

QStringList TGenericPrint::InfoLines(const TReport &report) {
  QStringList lines;
  // For a summary d is null even if the report has a device, which drops the meter, object and
  // address lines together.
  const TDevice *d = IsSummary(report) ? nullptr : report.Device;
  if (d) {
    QString meter = QStringLiteral("Прибор учета: ") + d->TypeToStr();
    if (!d->Serial.trimmed().isEmpty())
      meter += QStringLiteral(", зав. № ") + d->Serial.trimmed();
    if (d->SelectedPulseChannel)
      meter += QStringLiteral(", канал: ") + d->SelectedPulseChannel->ToStr();
    lines << meter;
    if (const TTerminal *t = d->Terminal) {
      const QString object = (t->_Object._Type + QLatin1Char(' ') + t->_Object.Name).trimmed();
      if (!object.isEmpty())
        lines << QStringLiteral("Объект: ") + object;
      if (t->Address && !t->Address->Value.trimmed().isEmpty())
        lines << QStringLiteral("Адрес: ") + t->Address->Value.trimmed();
    }
  }
  QString system;
  // With a device the system is captioned for its model, otherwise by its plain name. SystemName
  // serves when no System object is attached.
  if (report.System)
    system = d ? SystemCaption(*report.System, d->_Type, sccChooser) : report.System->Name;
  else
    system = report.SystemName;
  if (!system.trimmed().isEmpty())
    lines << QStringLiteral("Система: ") + system.trimmed();
  // The period is added unconditionally, so the list has one to five lines and fits kInfoRows.
  lines << QStringLiteral("Период: ") + PeriodText(report);
  return lines;
}

TGenericPrint::TTable TGenericPrint::Table(const TReport &report) {
  TTable table;
  if (IsSummary(report)) {
    // A summary row is an object and its figures; the last headers name them.
    int cells = 0;
    for (const TReportItem &row : report.Items)
      cells = std::max(cells, row.Count());
    table.Names << QStringLiteral("Объект");
    table.Units << QString();
    // Headers are matched from the right: with 5 columns and 3 cells the offset is 2, so columns 2
    // to 4 name the figures. If rows have more cells than the report has columns, the offset is
    // negative and the leading figures get blank headers.
    const int offset = int(report.Columns.size()) - cells;
    for (int k = 0; k < cells; ++k) {
      const TReportColumn *c = offset + k >= 0 ? &report.Columns[size_t(offset + k)] : nullptr;
      table.Names << (c ? c->Name : QString());
      table.Units << (c ? c->Value : QString());
    }
    for (const TReportItem &row : report.Items) {
      QString object = row.Caption;
      if (object.isEmpty())
        object = GetTerminalAddress(row.Terminal);
      QStringList cells{object};
      // A short row stays short; AddReport and ColumnWidths check the size of each row before
      // reading a cell.
      for (int k = 0; k < row.Count(); ++k)
        cells << row.Strings[k];
      table.Rows.push_back(cells);
    }
    return table;
  }

  // The window's choice of columns; a channel's report shows its own column.
  const size_t columns = report.Columns.size();
  std::vector<bool> shown(columns);
  std::vector<QString> names(columns);
  bool any = false;
  // Column 0 is the row caption and is added separately below, so its Show flag does not count as
  // a choice.
  for (size_t i = 0; i < columns; ++i) {
    shown[i] = report.Columns[i].Show;
    // The operator's names, as the report window heads the columns.
    names[i] = OperatorColumnName(report.Device, report.Columns[i].Name);
    any = any || (i > 0 && shown[i]);
  }
  if (const TPulseChannel *channel = report.Device ? report.Device->SelectedPulseChannel : nullptr) {
    // Overrides the Show flags from column 1 on: only columns whose report name equals the given
    // one stay, headed "Расход". An empty name matches nothing.
    auto pick = [&](const QString &name) {
      bool found = false;
      for (size_t i = 1; i < columns; ++i) {
        shown[i] = !name.isEmpty() && report.Columns[i].Name == name;
        if (shown[i]) {
          names[i] = QStringLiteral("Расход");
          found = true;
        }
      }
      return found;
    };
    // The ToStr text is tried first, then ChannelName, whose pass sets every flag anew. If both
    // miss, any becomes false and the step below shows all columns.
    if (!pick(channel->ToStr()))
      any = pick(channel->ChannelName);
    else
      any = true;
  }
  // A report whose columns carry no choice shows them all.
  if (!any)
    std::fill(shown.begin(), shown.end(), true);

  table.Names << (report._Type == rtErrors ? QStringLiteral("Дата и время")
                  : columns > 0 && !names[0].isEmpty() ? names[0]
                                                       : QStringLiteral("Дата"));
  table.Units << QString();
  // Headers, units and cells all follow this list, which keeps them in step.
  std::vector<size_t> picked;
  for (size_t i = 1; i < columns; ++i)
    if (shown[i]) {
      picked.push_back(i);
      table.Names << names[i];
      table.Units << report.Columns[i].Value;
    }
  for (const TReportItem &row : report.Items) {
    // A row's strings leave out the caption column, so report column i is read from cell i - 1.
    QStringList cells{RowCaption(report, row)};
    for (size_t i : picked)
      cells << TGridPrint::Reading(report, row, int(i) - 1);
    table.Rows.push_back(cells);
  }
  return table;
}

std::vector<double> TGenericPrint::ColumnWidths(const TTable &table) {
  std::vector<double> widths;
  for (int c = 0; c < table.Names.size(); ++c) {
    // For "Дата и время" the longest word has 5 letters, giving 5 * 0.21 + 0.35 = 1.40 cm; the
    // three-line rule gives 12 * 0.21 / 3 + 0.35 = 1.19 cm, so the word decides.
    double w = LongestWord(table.Names[c]) * kBoldCharCm + kPaddingCm;
    // Long headers take at most three lines.
    w = std::max(w, table.Names[c].size() * kBoldCharCm / 3 + kPaddingCm);
    if (c < table.Units.size())
      w = std::max(w, table.Units[c].size() * kCharCm + kPaddingCm);
    for (const QStringList &row : table.Rows)
      if (c < row.size())
        w = std::max(w, row[c].size() * kCharCm + kPaddingCm);
    // The cap takes hold at 30 plain characters: 30 * 0.19 + 0.35 = 6.05 becomes 6.0.
    widths.push_back(std::clamp(w, kMinWidthCm, kMaxWidthCm));
  }
  return widths;
}

TPageSetup TGenericPrint::PageFor(const std::vector<double> &widths, const TOptionsPrint &options) {
  TPageSetup page;
  page.TopCm = options.Margins.Top;
  page.LeftCm = options.Margins.Left;
  page.BottomCm = options.Margins.Bottom;
  page.RightCm = options.Margins.Right;
  double total = 0;
  for (double w : widths)
    total += w;
  const double side = page.LeftCm + page.RightCm;
  // Landscape is taken on request or when the columns do not fit portrait at full size, before any
  // scaling. With side margins of 1 cm each the limit is 19 cm.
  page.Orientation = options.Orientation == 2 || total > kPaperShortCm - side ? 2 : 1;
  const double usable = (page.Orientation == 2 ? kPaperLongCm : kPaperShortCm) - side;
  page.Zoom = std::clamp(int(options.Zoom), kReadableZoom, int(kMaxZoom));
  // With those margins landscape leaves 27.7 cm: a 35 cm table scales to floor(2770 / 35) = 79,
  // while a 40 cm one would need 69 and stops at kReadableZoom. Zoom is only ever lowered here.
  if (usable > 0 && total * page.Zoom / 100.0 > usable)
    page.Zoom = std::max(kReadableZoom, std::min(page.Zoom, int(std::floor(usable * 100.0 / total))));
  return page;
}

TReport TGenericPrint::ErrorsReport(const TReportErrors &errors) {
  TReport report;
  report.Device = errors.Device;
  report.System = errors.System;
  report.Up = errors.Up;
  report.Down = errors.Down;
  report._Type = rtErrors;
  report.Columns = errors.Columns;
  // Column 0 stands for the date and time, so a list that brings no columns still gets one.
  if (report.Columns.empty())
    report.Columns.push_back({});
  for (TReportColumn &c : report.Columns)
    c.Show = true;
  // The days are flattened in their given order, one report row per situation.
  for (const TReportDayErrors &day : errors.Items)
    for (const TReportItem &item : day.Items) {
      report.Items.push_back(item);
      report.Items.back().Status = rdsNormal;
    }
  report.Source = report.Items;
  return report;
}

bool TGenericPrint::AddDevInfo(const TReport &report, TSheet &sheet) {
  return Step([&] {
    TSheet page = sheet.Sheet(PrintSheet());
    page.SetText(kTitleRow, 1, Title(report));
    const QStringList lines = InfoLines(report);
    // The bound keeps the block inside its rows, clear of the table header.
    for (int i = 0; i < lines.size() && i < kInfoRows; ++i)
      page.SetText(kFirstInfoRow + i, 1, lines[i]);
    return true;
  });
}

bool TGenericPrint::AddInfo(const TReport &report, TSheet &sheet) { return AddDevInfo(report, sheet); }

bool TGenericPrint::AddReport(const TReport &report, TSheet &sheet) {
  return Step([&] {
    TSheet page = sheet.Sheet(PrintSheet());
    ISpreadsheetEngine &e = page.Engine();
    const TTable table = Table(report);
    const int n = int(table.Names.size());
    // Checked before the sheet is touched, since the template styles no more columns than this.
    if (n > kColumns)
      throw Exception(QStringLiteral("В таблице печати места не более чем для %1 столбцов.").arg(kColumns));
    // Without units their row goes.
    int dataRow = kDataRow;
    if (std::all_of(table.Units.begin(), table.Units.end(), [](const QString &u) { return u.trimmed().isEmpty(); })) {
      // The rows below move up, so the data row is now 9 instead of 10. This comes before the
      // insertion, whose range is counted from dataRow.
      page.DeleteUp(kUnitRow, 1, kUnitRow, kColumns);
      --dataRow;
    }
    for (int c = 0; c < n; ++c) {
      page.SetText(kHeadRow, c + 1, table.Names[c]);
      if (dataRow == kDataRow)
        page.SetText(kUnitRow, c + 1, table.Units[c]);
    }
    // For 3 rows and dataRow 10 the zero-based range below covers rows 9 to 10, two new rows
    // beside the template's own. With one row or none, that row is enough.
    const int m = int(table.Rows.size());
    // The template's data row moves down and stays the table's last row.
    if (m > 1)
      Check(e.InsertCellsDown(page.Name(), TCellRange{0, dataRow - 1, kColumns - 1, dataRow + m - 3}));
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < n && c < table.Rows[size_t(r)].size(); ++c) {
        const QString &text = table.Rows[size_t(r)][c];
        if (!text.isEmpty())
          page.SetText(dataRow + r, c + 1, text);
      }
    // The columns the report does not use go, borders and all.
    if (n < kColumns)
      page.DeleteLeft(kHeadRow, n + 1, dataRow + std::max(m, 1) - 1, kColumns);
    // Measured on the same table that was written, so width c belongs to sheet column c, counted
    // from 0 for the engine.
    const std::vector<double> widths = ColumnWidths(table);
    for (int c = 0; c < n; ++c)
      Check(e.SetColumnWidth(page.Name(), c, widths[size_t(c)]));
    Check(e.SetPageSetup(page.Name(), PageFor(widths, FOptions)));
    return true;
  });
}

const TPrintLayout &GenericPrintLayout() {
  // Built on the first call and kept, so the returned reference stays valid; each use of the
  // factory makes a new printer owned by the caller.
  static const TPrintLayout generic{QStringLiteral("TGenericPrint"), [](QObject *handle) -> std::unique_ptr<TPrint> {
                                      return std::make_unique<TGenericPrint>(handle);
                                    }};
  return generic;
}
