/*
 * Fills the summary report, one line per report item, for heat, electricity or water meters. The
 * inherited sequence calls AddInfo, which runs AddDevInfo before writing the period, and then
 * AddReport for the table; the error step writes nothing. The period goes to the data sheet that
 * is handed in, while the heat title and the table go straight to the printed sheet of the same
 * workbook. The table is sorted only after its last line is written.
 */
#include "print/PrintGeneral.h"

#include "core/FormatSettings.h"
#include "core/Models.h"

namespace {
QString HeatMeterText(const TDevice &d) {
  return d.TypeToStr() + QStringLiteral(" [№") + d.Serial + QStringLiteral(", ") + QString::number(d.NetworkNumber) +
         QLatin1Char(']');
}

TCellRange Row(int row, int column1, int column2) {
  // Sheet rows and columns from 1 here, from 0 in the engine.
  return {column1 - 1, row - 1, column2 - 1, row - 1};
}
} // namespace

QString TGeneralPrint::GetTemplate(const TReport &report) {
  // Any other kind gives an empty name, on which the inherited Print falls back to the table
  // layout.
  switch (report.GeneralType) {
  case rgtForHeatMeter: return ModelTemplate(kSummaryModel, QStringLiteral("general_heat.xls"));
  case rgtForElectricMeter: return ModelTemplate(kSummaryModel, QStringLiteral("general_el.xls"));
  case rgtForWaterMeter: return ModelTemplate(kSummaryModel, QStringLiteral("general_water.xls"));
  default: return {};
  }
}

bool TGeneralPrint::AddErrors(const TReportDayErrors &, TSheet &) { return true; }

// Only exact matches are replaced; another system name is printed as it is.
QString TGeneralPrint::HeatTitle(const QString &systemName) {
  if (systemName == QStringLiteral("Группа параметров 1"))
    return QStringLiteral("Центральное отопление");
  if (systemName == QStringLiteral("Группа параметров 2"))
    return QStringLiteral("Водоснабжение");
  return systemName;
}

bool TGeneralPrint::AddDevInfo(const TReport &report, TSheet &sheet) {
  return Step([&] {
    if (!report.Device)
      throw Exception(QStringLiteral("Не указан прибор учета."));
    if (report.GeneralType == rgtForHeatMeter)
      sheet.Sheet(PrintSheet()).SetText(3, 3, HeatTitle(report.SystemName));
    return true;
  });
}

bool TGeneralPrint::AddInfo(const TReport &report, TSheet &sheet) {
  if (!AddDevInfo(report, sheet))
    return false;
  return Step([&] {
    const QDate up = DaysToDate(report.Up), down = DaysToDate(report.Down);
    QString from, to;
    if (report.GeneralType != rgtForHeatMeter) {
      const QString format = QStringLiteral("HH:mm dd.MM.yy");
      from = DaysToDateTime(report.Up).toString(format);
      to = DaysToDateTime(report.Down).toString(format);
    } else if (report._Type == rtHour) {
      from = QStringLiteral("00:00 ") + up.toString(QStringLiteral("dd.MM.yy"));
      to = QStringLiteral("00:00 ") + down.toString(QStringLiteral("dd.MM.yy"));
    } else if (report._Type == rtDaily) {
      // The whole month of `Up`, whatever its day: February 2024 gives "01/02/24" and "29/02/24".
      from = up.toString(QStringLiteral("01/MM/yy"));
      to = QString::number(up.daysInMonth()) + up.toString(QStringLiteral("/MM/yy"));
    } else {
      // Arbitrary periods, and the months of a year, from day to day.
      from = DateToStr(report.Up);
      to = DateToStr(report.Down);
    }
    sheet.SetText(2, 12, from);
    sheet.SetText(3, 12, to);
    return true;
  });
}

// Gives an empty text when the row has no terminal or none of its meters has the row's RID.
QString TGeneralPrint::MeterText(const TReport &report, const TReportItem &row) {
  if (report.GeneralType == rgtForHeatMeter || !row.PulseChannel) {
    // A heat meter, or an electricity meter of its own (no channel): the
    // terminal's meter with the row's identifier.
    if (row.Terminal)
      for (const TDevice &d : row.Terminal->Devices)
        if (d.RID == row.RID)
          return HeatMeterText(d);
    return {};
  }
  return row.PulseChannel->ToStr();
}

bool TGeneralPrint::AddReport(const TReport &report, TSheet &sheet) {
  return Step([&] {
    TSheet page = sheet.Sheet(PrintSheet());
    ISpreadsheetEngine &e = page.Engine();
    const int n = static_cast<int>(report.Items.size());
    // Every line but the last inserts a row first: with three items, two rows are inserted and the
    // third item is written into the template's own row.
    for (int j = 0; j < n; ++j) {
      const TReportItem &row = report.Items[size_t(j)];
      const int b = kFirstRow + j;
      // The template's data row moves down and stays the table's last row.
      if (j < n - 1) {
        Check(e.InsertCellsDown(page.Name(), Row(b, 1, kColumns)));
        Check(e.AlignLeft(page.Name(), Row(b, 1, 3)));
      }
      if (report.GeneralType == rgtForHeatMeter) {
        page.SetText(b, 1, row.Caption);
      } else {
        // Without this check the line would be printed with an empty address.
        if (!row.Terminal)
          throw Exception(QStringLiteral("Строка сводного отчета без терминала: %1").arg(row.Caption));
        page.SetText(b, 1, GetTerminalAddress(row.Terminal));
      }
      // The values follow from column 5, which shows Strings[0]. A short row leaves its last
      // columns untouched, and values beyond kColumns are not printed.
      page.SetText(b, 4, MeterText(report, row));
      for (int c = 5; c <= kColumns && c - 5 < row.Count(); ++c)
        page.SetText(b, c, row.Strings[c - 5]);
    }
    // The block counts from 0: three lines span kFirstRow - 1 to kFirstRow + 1. With no lines its
    // end would lie above its start, hence the condition.
    if (n > 0) {
      const TCellRange block{0, kFirstRow - 1, kColumns - 1, kFirstRow + n - 2};
      Check(e.SortRows(page.Name(), block, 0, true));
    }
    return true;
  });
}
