#include "print/PrintAswega.h"

#include "core/FormatSettings.h"

QString TAswegaPrint::GetTemplate(const TReport &report) {
  if ((report._Type != rtDaily && report._Type != rtAny) || !report.Device)
    return {};
  switch (report.Device->_Type) {
  case 6:
  case 14:
  case 15:
    return ModelTemplate(report, 6, QStringLiteral("daily_m.xls"));
  case 16:
    return ModelTemplate(report, 6, QStringLiteral("daily_v.xls"));
  default:
    return {};
  }
}

bool TAswegaPrint::AddErrors(const TReportDayErrors &errors, TSheet &sheet) {
  return Step([&] {
    // Hours 1 to 24 in rows 16 to 39; a later situation of an hour wins.
    for (const TReportItem &row : errors.Items) {
      if (row.Strings.isEmpty())
        continue;
      int hour = DaysToDateTime(row.DateTime).time().hour();
      if (hour == 0)
        hour = 24;
      sheet.SetText(15 + hour, 21, row.Strings.front());
    }
    return true;
  });
}

bool TAswegaPrint::AddDevInfo(const TReport &report, TSheet &sheet) {
  return Step([&] {
    const TDevice &d = Meter(report);
    // No contract number reaches the workstation: the line leaves it out
    // rather than print a dummy one.
    sheet.SetText(2, 3, QString());
    sheet.SetText(4, 3, d.Serial);
    sheet.SetText(6, 3, GetTerminalAddress(d.Terminal));
    if (!report.Params.empty()) {
      sheet.SetText(3, 3, report.Params.front()._Type);
      sheet.SetText(5, 3, report.Params.front().Config);
    }
    return true;
  });
}

bool TAswegaPrint::AddInfo(const TReport &report, TSheet &sheet) {
  if (!AddDevInfo(report, sheet))
    return false;
  return Step([&] {
    WritePeriod(report, sheet);
    // Without latest readings the cell stays empty rather than showing the
    // zero date.
    sheet.SetText(4, 12, report.LastData.DateTime == 0 ? QString() : DateTimeToStr(report.LastData.DateTime));
    // Three rows per channel above the first readings (row 13); further
    // channels would overwrite the table.
    const size_t rows = qMin(report.Params.size(), size_t(kMaxParamRows));
    for (size_t i = 0; i < rows; ++i) {
      const TReportParam &p = report.Params[i];
      const int at = 2 + 3 * int(i);
      sheet.SetText(at, 8, p.DU);
      sheet.SetText(at + 1, 8, p.Gmin);
      sheet.SetText(at + 2, 8, p.Gmax);
    }
    return true;
  });
}

ORVENT_PRINT_LAYOUT(TAswegaPrint, 6, 14, 15, 16)
