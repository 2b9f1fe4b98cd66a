/*
 * Picks the template for daily and free-period reports of codes 7 and 8 and fills the cells of its
 * header. GetTemplate joins a model part, a scheme part and the extension; an empty name means
 * that there is no template. AddInfo calls AddDevInfo first and adds the period after it, while
 * RowDate supplies the text of a row's date.
 */
#include "print/PrintLogika.h"

#include "core/FormatSettings.h"

QString TLogikaPrint::GetTemplate(const TReport &report) {
  if ((report._Type != rtDaily && report._Type != rtAny) || !report.Device)
    return {};
  QString name;
  switch (report.Device->_Type) {
  case 7:
    name = ModelTemplate(report, 7, QStringLiteral("spt941_daily"));
    break;
  case 8:
    name = ModelTemplate(report, 7, QStringLiteral("spt941.10_daily"));
    break;
  default:
    return {};
  }
  // Scheme 5 or 6 adds a suffix, so code 7 with scheme 6 ends in spt941_daily_sp6.xls; without a
  // system, or with another scheme, the plain name stays.
  const QString scheme = report.System ? report.System->_Type : QString();
  if (scheme == QLatin1String("5"))
    name += QStringLiteral("_sp5");
  else if (scheme == QLatin1String("6"))
    name += QStringLiteral("_sp6");
  return name + QStringLiteral(".xls");
}

bool TLogikaPrint::AddErrors(const TReportDayErrors &, TSheet &) { return true; }

bool TLogikaPrint::AddDevInfo(const TReport &report, TSheet &sheet) {
  return Step([&] {
    const TDevice &d = Meter(report);
    sheet.SetText(2, 3, DaysToDateTime(NowDays()).toString(QStringLiteral("dd.MM.yyyy HH:mm")));
    sheet.SetText(3, 3, GetTerminalAddress(d.Terminal));
    sheet.SetText(4, 3, d.TypeToStr());
    sheet.SetText(5, 3, d.Serial);
    sheet.SetText(6, 3, QString::number(d.NetworkNumber));
    sheet.SetText(7, 3, report.System ? report.System->_Type : QString());
    return true;
  });
}

bool TLogikaPrint::AddInfo(const TReport &report, TSheet &sheet) {
  if (!AddDevInfo(report, sheet))
    return false;
  return Step([&] {
    WritePeriod(report, sheet);
    return true;
  });
}

QString TLogikaPrint::RowDate(double days) const {
  return DaysToDate(days).toString(QStringLiteral("dd.MM.yy")) + QStringLiteral("       00:00");
}

ORVENT_PRINT_LAYOUT(TLogikaPrint, 7, 8, 18)
