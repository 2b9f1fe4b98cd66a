/*
 * Fills the data sheet of a keyed template: the texts in the key row decide which report column
 * goes into which sheet column. AddReport walks the keys, finds the report column of the same name
 * and writes its unit, rows and first, last and latest readings. Derived layouts steer it through
 * RowDate, PrintsLatest and PrintsFirstAndLast. Reading turns missing-value markers into dashes
 * and is also usable without an object.
 */
#include "print/PrintGrid.h"

#include "core/FormatSettings.h"
#include "core/Models.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace {
QString Cell(const TReportItem &item, int i) {
  return i >= 0 && i < item.Strings.size() ? item.Strings.at(i) : QString();
}

// The fraction is ignored: for a marker of 999 both "999" and "999.50" match. Text that is not a
// number never does.
bool IsMarker(const QString &text, qint64 marker) {
  bool number = false;
  const double v = text.trimmed().toDouble(&number);
  return number && std::trunc(v) == static_cast<double>(marker);
}

bool AtHour23(double days) {
  const QTime t = DaysToDateTime(days).time();
  return t.hour() == 23 && t.minute() == 0;
}
} // namespace

QString TGridPrint::NoDataText() { return QStringLiteral("нет данных"); }

QString TGridPrint::Reading(const TReport &report, const TReportItem &item, int cell) {
  const QString text = Cell(item, cell);
  // Without a device the marker of model 0 applies.
  const qint64 marker = ModelOf(report.Device ? report.Device->_Type : 0).MissingMarker;
  // Electricity meters mark a missing reading with their own number, and a
  // cell the terminal did not fill comes as the heat meters' one.
  if (IsMarker(text, marker) || (marker == kMissingMarkerElectric && IsMarker(text, kMissingMarker)))
    return QStringLiteral("---");
  return text;
}

QString TGridPrint::RowDate(double days) const { return DaysToDate(days).toString(QStringLiteral("dd.MM.yyyy")); }

// Returns a reference, so a caller can use the meter without a null check of its own.
const TDevice &TGridPrint::Meter(const TReport &report) {
  if (!report.Device)
    throw Exception(QStringLiteral("Не указан прибор учета."));
  return *report.Device;
}

// Report types other than daily and free period leave both cells as the template has them. A daily
// report covers the month of Up: February 2024 gives 01.02.2024 and 29.02.2024.
void TGridPrint::WritePeriod(const TReport &report, TSheet &sheet) {
  if (report._Type == rtDaily) {
    const QDate up = DaysToDate(report.Up);
    const QString month = up.toString(QStringLiteral("MM.yyyy"));
    sheet.SetText(2, 12, QStringLiteral("01.") + month);
    sheet.SetText(3, 12, QStringLiteral("%1.").arg(up.daysInMonth()) + month);
  } else if (report._Type == rtAny) {
    sheet.SetText(2, 12, DateToStr(report.Up));
    sheet.SetText(3, 12, DateToStr(report.Down));
  }
}

bool TGridPrint::AddReport(const TReport &report, TSheet &sheet) {
  return Step([&] {
    const TReportItems &rows = report.Items;
    // Tested before anything is written; data rows run from 18 to 48.
    if (rows.size() > size_t(kMaxRows))
      throw Exception(QStringLiteral("В шаблоне места не более чем для %1 строк отчета.").arg(kMaxRows));
    // Column 0 is taken as the date when no column bears that name.
    int dateColumn = 0;
    for (size_t j = 0; j < report.Columns.size(); ++j)
      if (report.Columns[j].Name.trimmed() == QStringLiteral("Дата")) {
        dateColumn = int(j);
        break;
      }
    // The previous row decides: after 05.03 23:00 the row of 06.03 00:00 is labelled "05.03
    // 24:00:00". The first row has no predecessor and gets the plain date.
    auto label = [&](size_t k) {
      const double at = rows[k].DateTime;
      if (k > 0 && AtHour23(rows[k - 1].DateTime))
        return DaysToDate(at).addDays(-1).toString(QStringLiteral("dd.MM")) + QStringLiteral(" 24:00:00");
      return RowDate(at);
    };
    const bool latest = PrintsLatest() && !report.LastData.Strings.isEmpty();
    for (int c = 1; c <= kKeyColumns; ++c) {
      const QString key = sheet.Text(kKeyRow, c);
      if (key.isEmpty())
        continue;
      for (size_t jj = 0; jj < report.Columns.size(); ++jj) {
        const TReportColumn &column = report.Columns[jj];
        if (column.Name != key)
          continue;
        // Strings hold no date, so column j is read from cell j - 1; the date column takes its
        // text from DateTime instead.
        const int j = int(jj);
        const bool isDate = j == dateColumn;
        sheet.SetText(kUnitRow, c, column.Value);
        // Rows are written as received, markers included; only the first, last and latest readings
        // pass through Reading.
        for (size_t k = 0; k < rows.size(); ++k)
          sheet.SetText(kFirstDataRow + int(k), c, isDate ? label(k) : Cell(rows[k], j - 1));
        if (!PrintsFirstAndLast()) {
          // No source for the readings: the block stays empty.
        } else if (report.Source.empty()) {
          // Nothing received: say so instead of reading past the rows.
          sheet.SetText(kFirstRow, c, isDate ? NoDataText() : QStringLiteral("---"));
          sheet.SetText(kLastRow, c, isDate ? NoDataText() : QStringLiteral("---"));
        } else {
          // These come from Source, the rows received, and not from Items, which fill the table.
          const TReportItem &first = report.Source.front(), &last = report.Source.back();
          sheet.SetText(kFirstRow, c, isDate ? DateToStr(first.DateTime) : Reading(report, first, j - 1));
          sheet.SetText(kLastRow, c, isDate ? DateToStr(last.DateTime) : Reading(report, last, j - 1));
        }
        if (latest)
          sheet.SetText(kLatestRow, c,
                        isDate ? DaysToDateTime(report.LastData.DateTime).toString(QStringLiteral("HH-mm dd.MM.yyyy"))
                               : Reading(report, report.LastData, j - 1));
      }
    }
    return true;
  });
}
