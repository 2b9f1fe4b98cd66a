/*
 * Fills the heat input template in two places: the data sheet, addressed by the keys in its key
 * row, and the print sheet, which is then cut down to what the report shows. AddInfo runs
 * AddDevInfo first and stops if it fails. AddReport works in stages whose order matters, because
 * each deletion moves the cells that later stages look for. FNSReportExtended adds the detailed
 * section beside the main table, and FOptions supplies the margins and zoom for the page.
 */
#include "print/PrintHeatInputs.h"

#include "core/FormatSettings.h"

#include <QDate>
#include <QSet>

namespace {
const QString kDate = QStringLiteral("Дата");
const QString kHC = QStringLiteral("HC");

// Cell i of a reading; "" for a cell it does not have (a short answer).
QString Cell(const TReportItem &item, int i) {
  return i >= 0 && i < item.Strings.size() ? item.Strings.at(i) : QString();
}

// These two totals take one column on the print sheet; the others take a pair.
bool OneColumnTotal(const QString &key) { return key == QLatin1String("BOC") || key == QLatin1String("BHP"); }

bool AtHour23(double days) {
  const QTime t = DaysToDateTime(days).time();
  return t.hour() == 23 && t.minute() == 0;
}
} // namespace

QString THeatInputPrint::DateText(double days) { return DaysToDate(days).toString(QStringLiteral("dd/MM/yy")); }

// A time of exactly midnight is left out, so the text is then the date alone.
QString THeatInputPrint::DateTimeText(double days) {
  const QDateTime at = DaysToDateTime(days);
  if (at.time() == QTime(0, 0))
    return DateText(days);
  return DateText(days) + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm"));
}

bool THeatInputPrint::AddErrors(const TReportDayErrors &, TSheet &) { return true; }

bool THeatInputPrint::AddDevInfo(const TReport &report, TSheet &sheet) {
  return Step([&] {
    if (!report.Device)
      throw Exception(QStringLiteral("Не указан прибор учета."));
    const TDevice &d = *report.Device;
    // Goes through the engine as a number, not as text, so a failure has to be raised here.
    if (!sheet.Engine().SetNumber(sheet.Name(), 2, 2, d.NetworkNumber))
      throw Exception(sheet.Engine().LastError());
    sheet.SetText(4, 3, d.Serial);
    sheet.SetText(5, 3, GetTerminalAddress(d.Terminal));
    // The heat input's number: the character after "Тепловой ввод ".
    QString number;
    if (report.System) {
      const QString &name = report.System->Name;
      // The phrase has 13 characters and a space follows, so in "Тепловой ввод 2" the digit stands
      // at offset 14. A name that ends sooner leaves the number empty.
      const qsizetype at = name.indexOf(QStringLiteral("Тепловой ввод"));
      if (at >= 0 && at + 14 < name.size())
        number = name.at(at + 14);
    }
    sheet.SetText(6, 3, number);
    return true;
  });
}

bool THeatInputPrint::AddInfo(const TReport &report, TSheet &sheet) {
  if (!AddDevInfo(report, sheet))
    return false;
  return Step([&] {
    if (!report.Params.empty()) {
      const TReportParam &p = report.Params.front();
      sheet.SetText(7, 3, p.ShcemeConnection);
      sheet.SetText(8, 3, p.Txb);
      sheet.SetText(9, 3, p.Ft);
      sheet.SetText(10, 3, p.T3);
      // Device is known to be set here, since AddDevInfo fails without one.
      if (WritesSWVersion())
        sheet.SetText(11, 3, report.Device->SWVersion);
      // The order of this list is the order of the cells, rows 2 to 7 of column 8.
      const QString *bounds[] = {&p.GpodMax, &p.GpodMin, &p.GobrMax, &p.GobrMin, &p.G3Max, &p.G3Min};
      for (int i = 0; i < 6; ++i)
        sheet.SetText(2 + i, 8, *bounds[i]);
      // No third pipe: its line under the header goes.
      if (p.T3 == QLatin1String("0"))
        sheet.Sheet(PrintSheet()).DeleteLeft(10, 7, 10, 18);
    }
    switch (report._Type) {
    // The whole month of Up: February 2024 gives 01/02/24 and 29/02/24.
    case rtDaily: {
      const QDate up = DaysToDate(report.Up);
      sheet.SetText(2, 12, up.toString(QStringLiteral("01/MM/yy")));
      sheet.SetText(3, 12, QStringLiteral("%1/").arg(up.daysInMonth()) + up.toString(QStringLiteral("MM/yy")));
      break;
    }
    case rtAny:
      sheet.SetText(2, 12, DateText(report.Up));
      sheet.SetText(3, 12, DateText(report.Down));
      break;
    case rtHour:
      // An hourly report states the span of the rows received; with none, the cells are left
      // alone.
      if (!report.Source.empty()) {
        sheet.SetText(2, 12, DateText(report.Source.front().DateTime));
        sheet.SetText(3, 12, DateText(report.Source.back().DateTime));
      }
      break;
    default:
      break;
    }
    if (!report.LastData.Strings.isEmpty())
      sheet.SetText(4, 12, DateText(report.LastData.DateTime) +
                               DaysToDateTime(report.LastData.DateTime).toString(QStringLiteral("'г.' HH' ч'")));
    return true;
  });
}

bool THeatInputPrint::AddReport(const TReport &report, TSheet &sheet) {
  return Step([&] {
    const TReportItems &rows = report.Items;
    if (rows.size() > size_t(kMaxRows))
      throw Exception(QStringLiteral("В шаблоне места не более чем для %1 строк отчета.").arg(kMaxRows));
    // The row after a 23:00 row closes that day: 06/03/24 00:00 becomes "05/03/24 24:00:00". Other
    // rows get DateTimeText.
    auto label = [&](size_t k) {
      const double at = rows[k].DateTime;
      if (k > 0 && AtHour23(rows[k - 1].DateTime))
        return DateText(DateOf(at) - 1) + QStringLiteral(" 24:00:00");
      return DateTimeText(at);
    };

    // Stage 1: the data sheet by the template's keys.
    QStringList keys;
    for (int c = 1; c <= kKeyColumns; ++c)
      keys << sheet.Text(kKeyRow, c);
    QSet<QString> shown;
    for (int c = 1; c <= kKeyColumns; ++c) {
      const QString &key = keys[c - 1];
      if (key.isEmpty())
        continue;
      for (size_t jj = 0; jj < report.Columns.size(); ++jj) {
        const TReportColumn &column = report.Columns[jj];
        if (column.Name != key)
          continue;
        const int j = int(jj);
        const bool isDate = column.Name == kDate;
        // Hidden columns still get their readings below, but no unit, and their key stays out of
        // shown, which is what has them cut in stage 2.
        if (column.Show) {
          sheet.SetText(kUnitRow, c, column.Value);
          shown.insert(key);
        }
        for (size_t k = 0; k < rows.size(); ++k)
          sheet.SetText(kDataRow + int(k), c, isDate ? label(k) : Cell(rows[k], j - 1));
        // FirstDataLabelShift is added in days before formatting, so it moves the printed date
        // while the reading stays the same.
        if (!report.FirstData.Strings.isEmpty())
          sheet.SetText(kFirstRow, c,
                        isDate ? DateText(DateOf(report.FirstData.DateTime) + FirstDataLabelShift()) +
                                     QStringLiteral(" 24:00")
                               : Cell(report.FirstData, j - 1));
        if (!report.LastData.Strings.isEmpty())
          sheet.SetText(kLastRow, c,
                        isDate ? DateText(report.LastData.DateTime) + QStringLiteral(" 24:00")
                               : Cell(report.LastData, j - 1));
      }
    }

    // Stage 2: cut the channels the report does not show out of "Лист1". A
    // shown channel stays even when its unit is empty.
    TSheet page = sheet.Sheet(PrintSheet());
    int extendedCut = 0, mainCut = 0;
    // Gives the column counted from 1, or 0 when the key is absent. The search is repeated for
    // every key because earlier cuts have moved the columns.
    auto find = [&](int row, int from, int to, const QString &key) {
      for (int j = from; j <= to; ++j)
        if (page.Text(row, j) == key)
          return j;
      return 0;
    };
    for (int c = 1; c <= kTrimColumns; ++c) {
      const QString &key = keys[c - 1];
      // Trimming ends at this key; it and the keys after it are left in place.
      if (key == kHC)
        break;
      if (key.isEmpty() || key == kDate || shown.contains(key))
        continue;
      if (const int j = find(kTableTop, 1, kTableColumns, key)) {
        page.DeleteLeft(kTableTop, j, kTableBottom, j);
        ++mainCut;
        if (FNSReportExtended) {
          // The cut just made has already pulled the detailed copy left along with the rest of the
          // row, and so did the earlier ones. Subtracting extendedCut follows that drift.
          const int x = j + kExtendedOffset - extendedCut;
          page.DeleteLeft(kTableTop, x, kTableBottom, x);
          ++extendedCut;
        }
      }
      // The totals table is searched separately, so a key can be cut there even if the main table
      // lacks it.
      if (const int j = find(kTotalsTop, kTotalsFirst, kTotalsLast, key))
        page.DeleteLeft(kTotalsTop, j, kTotalsBottom, OneColumnTotal(key) ? j : j + 1);
    }

    // Stage 3: readable on A4.
    const int rowsShown = int(rows.size());
    if (FNSReportExtended) {
      // The detailed section keeps the days with an abnormal situation only;
      // its copies of the readings go too.
      int hc = -1;
      for (size_t jj = 1; jj < report.Columns.size(); ++jj)
        if (report.Columns[jj].Name == kHC)
          hc = int(jj) - 1;
      auto abnormal = [&](int k) {
        if (k >= rowsShown || hc < 0)
          return false;
        bool number = false;
        // Blank or non-numeric text, zero and the missing marker all count as a normal day.
        const double v = Cell(rows[size_t(k)], hc).trimmed().toDouble(&number);
        return number && v != 0 && v != double(kMissingMarker);
      };
      // Both tables have lost mainCut columns, so with 2 cut the section starts at kTableColumns -
      // 1.
      const int first = 1 + kTableColumns - mainCut, last = first + kTableColumns - mainCut - 1;
      // Its caption above follows the columns cut from the main table.
      if (mainCut > 0)
        page.DeleteLeft(kTableTop - 1, first, kTableTop - 1, first + mainCut - 1);
      // Works from the bottom up, so that a deletion does not shift the rows still to be tested.
      // Each run of normal days goes in one call: with abnormal days at k = 4 and 9, the rows
      // after 9 go first, then 5 to 8, then 0 to 3.
      for (int r = kTableBottom; r >= kTableTop + 2;) {
        const int k = r - (kTableTop + 2);
        if (abnormal(k)) {
          --r;
          continue;
        }
        int top = r;
        while (top - 1 >= kTableTop + 2 && !abnormal(top - 1 - (kTableTop + 2)))
          --top;
        page.DeleteUp(top, first, r, last);
        r = top - 1;
      }
    }
    // The rows of days the period does not have go, across the whole sheet.
    const int gone = qMax(0, kMaxRows - rowsShown);
    if (gone > 0)
      page.DeleteUp(kTableTop + 2 + rowsShown, 1, kTableTop + 1 + kMaxRows, kSheetColumns);
    // Ten-digit readings need their width at 8 pt: the columns left widen,
    // and a table too wide for portrait turns the page.
    int columns = 0;
    for (int c = 1; c <= kTableColumns - mainCut; ++c)
      if (!page.Text(kTableTop, c).isEmpty())
        columns = c;
    // The totals have moved up by gone rows. Only columns beyond the main table are looked at,
    // since the wider of the two tables sets the width.
    for (int c = columns + 1; c <= kTotalsLast; ++c)
      if (!page.Text(kTotalsTop - gone, c).isEmpty())
        columns = c;
    const double widths = kDateWidthCm + (columns - 1) * kValueWidthCm;
    // Zoom is turned into sheet centimetres: with 1 cm margins and zoom 80, 19 cm of paper hold 19
    // * 100 / 80 = 23.75 cm. qMax prevents a division by zero.
    const double usable = (21.0 - FOptions.Margins.Left - FOptions.Margins.Right) * 100.0 / qMax(FOptions.Zoom, 1);
    // The engine counts columns from 0, hence 0 for the date and c - 1 below.
    Check(page.Engine().SetColumnWidth(page.Name(), 0, kDateWidthCm));
    for (int c = 2; c <= kSheetColumns; ++c)
      Check(page.Engine().SetColumnWidth(page.Name(), c - 1, kValueWidthCm));
    // The detailed section prints on pages of its own.
    if (FNSReportExtended)
      Check(page.Engine().SetColumnPageBreak(page.Name(), kTableColumns - mainCut));
    // If landscape is already chosen, or the table fits, the page setup is not touched. Otherwise
    // only the orientation departs from the options; the zoom is not reduced.
    if (widths > usable && FOptions.Orientation != 2) {
      TPageSetup setup;
      setup.TopCm = FOptions.Margins.Top;
      setup.LeftCm = FOptions.Margins.Left;
      setup.BottomCm = FOptions.Margins.Bottom;
      setup.RightCm = FOptions.Margins.Right;
      setup.Orientation = 2;
      setup.Zoom = FOptions.Zoom;
      Check(page.Engine().SetPageSetup(page.Name(), setup));
    }
    return true;
  });
}
