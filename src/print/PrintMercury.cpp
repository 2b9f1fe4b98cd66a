/*
 * Chooses the monthly template for daily and free-period reports and fills in the meter's
 * identity, the period and the time of the latest reading. AddInfo writes the identity through
 * AddDevInfo and stops if that fails. The bounds go to rows 2 and 3 of column 12, and their source
 * depends on the report type.
 */
#include "print/PrintMercury.h"

#include "core/FormatSettings.h"

#include <QDate>

namespace {
// The template's dates are written with '/', which stands for the regional
// date separator.
QString Regional(double days, const QString &format) {
  return DaysToDateTime(days).toString(format).replace(QLatin1Char('/'), QLatin1Char('.'));
}
} // namespace

QString TMercuryPrint::GetTemplate(const TReport &report) {
  if (report._Type != rtDaily && report._Type != rtAny)
    return {};
  return ModelTemplate(report, 5, QStringLiteral("month.xls"));
}

bool TMercuryPrint::AddErrors(const TReportDayErrors &, TSheet &) { return true; }

bool TMercuryPrint::AddDevInfo(const TReport &report, TSheet &sheet) {
  return Step([&] {
    const TDevice &d = Meter(report);
    sheet.SetText(3, 3, d.TypeToStr());
    sheet.SetText(4, 3, d.Serial);
    sheet.SetText(6, 3, GetTerminalAddress(d.Terminal));
    return true;
  });
}

bool TMercuryPrint::AddInfo(const TReport &report, TSheet &sheet) {
  if (!AddDevInfo(report, sheet))
    return false;
  return Step([&] {
    switch (report._Type) {
    case rtDaily: {
      const QDate up = DaysToDate(report.Up);
      sheet.SetText(2, 12, Regional(report.Up, QStringLiteral("01/MM/yy")));
      // The last day comes from the calendar month of Up, whatever Up's own day is: 10 February
      // 2024 gives 01.02.24 in the cell above and 29.02.24 here.
      sheet.SetText(3, 12, QString::number(up.daysInMonth()) + Regional(report.Up, QStringLiteral("/MM/yy")));
      break;
    }
    case rtAny:
      sheet.SetText(2, 12, DateToStr(report.Up));
      sheet.SetText(3, 12, DateToStr(report.Down));
      break;
    case rtHour:
      // front() and back() need at least one row, so an empty Source leaves both cells as they
      // were.
      if (!report.Source.empty()) {
        sheet.SetText(2, 12, DateToStr(report.Source.front().DateTime));
        sheet.SetText(3, 12, DateToStr(report.Source.back().DateTime));
      }
      break;
    default:
      break;
    }
    if (!report.LastData.Strings.isEmpty())
      sheet.SetText(4, 12, Regional(report.LastData.DateTime, QStringLiteral("dd/MM/yyг. HH ч")));
    return true;
  });
}

ORVENT_PRINT_LAYOUT(TMercuryPrint, 5)
