/*
 * Chooses a template by model and work mode or scheme, fills its data sheet and shortens the
 * printed table. AddInfo writes the meter and the period and then rewrites some cells of the key
 * row; AddReport reads that row to place the report's columns, so AddInfo has to run before it.
 * AddReport also writes the period's first and last readings and, once the data is in place,
 * deletes the unused bottom of the printed table.
 */
#include "print/PrintVzljot.h"

#include "core/FormatSettings.h"
#include "supported/Supported.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace {
// Without a device the code is 0, which matches no model: no template is chosen and no table is
// trimmed.
quint8 Code(const TReport &report) { return report.Device ? report.Device->_Type : 0; }

// Cell i of a row; "" for a cell the row does not have.
QString Cell(const TReportItem &item, int i) {
  return i >= 0 && i < item.Strings.size() ? item.Strings.at(i) : QString();
}

// A reading of a source row as the server sent it, except its "no reading"
// marker, which prints as the report shows it, never as a huge number.
// Not supported::IsMissing: that also takes any text for the marker, and a
// text reading must print as it is.
QString Reading(const TReportItem &item, int i) {
  const QString text = Cell(item, i);
  bool number = false;
  const double v = text.trimmed().toDouble(&number);
  // Truncating before the comparison lets a marker with a fractional part count as well. Text that
  // does not parse as a number leaves number false and is returned unchanged.
  if (number && std::trunc(v) == static_cast<double>(supported::kMissingMarker))
    return QStringLiteral("---");
  return text;
}

QString MonthYear(double days) { return DaysToDate(days).toString(QStringLiteral("MM.yyyy")); }

bool AtHour23(double days) {
  const QTime t = DaysToDateTime(days).time();
  return t.hour() == 23 && t.minute() == 0;
}
} // namespace

QString TVzljotPrint::NoDataText() { return QStringLiteral("нет данных"); }

bool TVzljotPrint::TableRows(quint8 code, int &first, int &last) {
  // Each range holds 31 rows, as many as kMaxRows allows: 13 to 43 for code 9, for instance.
  switch (code) {
  case 9: first = 13, last = 43; return true;
  case 17: first = 6, last = 36; return true;
  case 22: first = 7, last = 37; return true;
  default: return false;
  }
}

QString TVzljotPrint::GetTemplate(const TReport &report) {
  // The empty check has to precede front() below, which is undefined on an empty container.
  if (report.Params.empty() || (report._Type != rtDaily && report._Type != rtAny))
    return {};
  const TReportParam &p = report.Params.front();
  switch (Code(report)) {
  case 9: {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Blanks and letter case are dropped before matching, so "АналогА - 0" and "аналога-0" choose
    // the same template.
    const QString mode = QString(p.WorkMode).remove(blanks).toLower();
    if (mode == QStringLiteral("аналога-0") || mode == QStringLiteral("аналогб-0"))
      return ModelTemplate(report, 9, QStringLiteral("TCPB-03X_А-0_Б-0_daily.xls"));
    if (mode == QStringLiteral("аналогв-0"))
      return ModelTemplate(report, 9, QStringLiteral("TCPB-03X_В-0_daily.xls"));
    if (mode == QStringLiteral("аналога-2"))
      return ModelTemplate(report, 9, QStringLiteral("TCPB-03X_А-2_daily.xls"));
    if (mode == QStringLiteral("аналогб-1"))
      return ModelTemplate(report, 9, QStringLiteral("TCPB-03X_Б-1_daily.xls"));
    return {};
  }
  case 17:
    return ModelTemplate(report, 9, QStringLiteral("TCPB-02X_daily.xls"));
  case 22:
    if (p.Scheme == QLatin1String("A1") || p.Scheme == QLatin1String("A2"))
      return ModelTemplate(report, 9, QStringLiteral("TCPB-04X_A1_daily.xls"));
    return {};
  default:
    return {};
  }
}

bool TVzljotPrint::AddErrors(const TReportDayErrors &, TSheet &) { return true; }

bool TVzljotPrint::AddDevInfo(const TReport &report, TSheet &sheet) {
  return Step([&] {
    if (!report.Device)
      throw Exception(QStringLiteral("Не указан прибор учета."));
    const TDevice &d = *report.Device;
    sheet.SetText(3, 3, GetTerminalAddress(d.Terminal));
    sheet.SetText(4, 3, d.TypeToStr());
    sheet.SetText(5, 3, d.Serial);
    if (!report.Params.empty()) {
      const TReportParam &p = report.Params.front();
      if (d._Type == 9) {
        sheet.SetText(6, 3, p.WorkMode);
        sheet.SetText(7, 3, p.ColdWaterTemp);
        sheet.SetText(8, 3, p.CalculationFormula);
      } else if (d._Type == 17) {
        sheet.SetText(9, 3, p.System);
      }
    }
    return true;
  });
}

bool TVzljotPrint::AddInfo(const TReport &report, TSheet &sheet) {
  if (!AddDevInfo(report, sheet))
    return false;
  return Step([&] {
    if (report._Type == rtDaily) {
      sheet.SetText(2, 12, QStringLiteral("01.") + MonthYear(report.Up));
      sheet.SetText(3, 12, QStringLiteral("%1.").arg(DaysToDate(report.Up).daysInMonth(), 2, 10, QLatin1Char('0')) +
                               MonthYear(report.Up));
    } else if (report._Type == rtAny) {
      sheet.SetText(2, 12, DateToStr(report.Up));
      sheet.SetText(3, 12, DateToStr(report.Down));
    }
    const quint8 code = Code(report);
    if (code == 9) {
      // Mass keys when the report carries "m1"-like channels, else volume.
      bool mass = false;
      // The name must be shorter than three characters, so "M1" selects mass while a longer name
      // such as "Mode" does not. One match is enough.
      for (const TReportColumn &c : report.Columns)
        mass = mass || (c.Name.toLower().startsWith(QLatin1Char('m')) && c.Name.size() < 3);
      const QString k = mass ? QStringLiteral("m") : QStringLiteral("V");
      sheet.SetText(kKeyRow, 5, k + QLatin1Char('1'));
      sheet.SetText(kKeyRow, 8, k + QLatin1Char('2'));
      if (sheet.Text(kKeyRow, 9) == QLatin1String("Fg3"))
        sheet.SetText(kKeyRow, 11, k + QLatin1Char('3'));
    } else if (code == 22 && report.System && report.System->Number == 2) {
      // For system number 2 the template's keys are replaced with those of channels 3 and 4, so
      // AddReport picks up these columns with no special case.
      static const std::pair<int, const char *> second[] = {{3, "T3"},  {4, "T4"}, {5, "M3"},  {6, "M4"},
                                                             {8, "P3"},  {9, "P4"}, {10, "V3"}, {11, "V4"}};
      for (const auto &[column, key] : second)
        sheet.SetText(kKeyRow, column, QString::fromLatin1(key));
    }
    return true;
  });
}

bool TVzljotPrint::AddReport(const TReport &report, TSheet &sheet) {
  return Step([&] {
    const quint8 code = Code(report);
    const TReportItems &rows = report.Items;
    // Data rows run from 18 to 48; a longer report is refused before the sheet is touched.
    if (rows.size() > size_t(kMaxRows))
      throw Exception(QStringLiteral("В шаблоне места не более чем для %1 строк отчета.").arg(kMaxRows));
    int dateColumn = 0;
    for (size_t j = 0; j < report.Columns.size(); ++j)
      if (report.Columns[j].Name.trimmed() == QStringLiteral("Дата")) {
        dateColumn = int(j);
        break;
      }
    auto label = [&](size_t k) {
      const double at = rows[k].DateTime;
      // A row after one at 23:00 belongs to the end of the previous day: at 00:00 on 5 March it
      // becomes "04.03 24:00:00". The first row has no predecessor and gets its plain date.
      if (k > 0 && AtHour23(rows[k - 1].DateTime))
        return DaysToDate(at).addDays(-1).toString(QStringLiteral("dd.MM")) + QStringLiteral(" 24:00:00");
      return DaysToDate(at).toString(QStringLiteral("dd.MM.yyyy"));
    };

    // Stage 1: the data sheet, by the keys of the template.
    QStringList keys;
    for (int c = 1; c <= kKeyColumns; ++c)
      keys << sheet.Text(kKeyRow, c);
    for (int c = 1; c <= kKeyColumns; ++c) {
      const QString &key = keys[c - 1];
      if (key.isEmpty())
        continue;
      for (size_t jj = 0; jj < report.Columns.size(); ++jj) {
        const TReportColumn &column = report.Columns[jj];
        // Case is ignored here, so the key "m1" written by AddInfo finds a column named "M1". The
        // search goes on after a match, so of two columns with the same name the later one stays.
        if (column.Name.compare(key, Qt::CaseInsensitive) != 0)
          continue;
        // Strings has no cell for the date, so column j reads cell j - 1.
        const int j = int(jj);
        const bool isDate = j == dateColumn;
        sheet.SetText(kUnitRow, c, column.Value);
        for (size_t k = 0; k < rows.size(); ++k)
          sheet.SetText(kFirstDataRow + int(k), c, isDate ? label(k) : Cell(rows[k], j - 1));
        // Rows 14 and 15 hold the readings at the ends of the period. Code 17 takes them from
        // FirstData and LastData and leaves a row alone when its answer is empty; codes 9 and 22
        // take the ends of Source.
        if (code == 17) {
          const QString suffix = QStringLiteral(" 23:59");
          if (!report.FirstData.Strings.isEmpty())
            sheet.SetText(14, c,
                          isDate ? DaysToDate(report.FirstData.DateTime).toString(QStringLiteral("dd.MM.yy")) + suffix
                                 : Reading(report.FirstData, j - 1));
          if (!report.LastData.Strings.isEmpty())
            sheet.SetText(15, c,
                          isDate ? DaysToDate(report.LastData.DateTime).toString(QStringLiteral("dd.MM.yy")) + suffix
                                 : Reading(report.LastData, j - 1));
        } else if (code == 9 || code == 22) {
          if (report.Source.empty()) {
            // Nothing was received: say so instead of reading past the rows.
            const QString text = isDate ? NoDataText() : QStringLiteral("---");
            sheet.SetText(14, c, text);
            sheet.SetText(15, c, text);
          } else {
            const TReportItem &first = report.Source.front(), &last = report.Source.back();
            sheet.SetText(14, c, isDate ? DateToStr(first.DateTime) + QStringLiteral(" 23:00") : Reading(first, j - 1));
            sheet.SetText(15, c, isDate ? DateToStr(last.DateTime) + QStringLiteral(" 23:00") : Reading(last, j - 1));
          }
        }
      }
    }

    // Stage 2: the printed table ends at its first unlabelled row.
    int first = 0, last = 0;
    if (TableRows(code, first, last)) {
      TSheet page = sheet.Sheet(PrintSheet());
      for (int r = first; r <= last; ++r) {
        // With 28 labelled rows for code 9, rows 13 to 40 are kept and the first blank one is 41,
        // so rows 41 to 43 go.
        const QString text = page.Text(r, 1);
        if (text.isEmpty() || text == QLatin1String("---")) {
          page.DeleteUp(r, 1, last, kTrimColumns);
          // The one deletion reaches down to last and moves the rows below up, so going on would
          // test content from under the table.
          break;
        }
      }
    }
    return true;
  });
}

ORVENT_PRINT_LAYOUT(TVzljotPrint, 9, 10, 17, 22)
