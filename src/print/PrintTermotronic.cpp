/*
 * Chooses the one template for daily and free-period reports and keeps the detailed-section flag
 * off.
 */
#include "print/PrintTermotronic.h"

QString TTermotronicPrint::GetTemplate(const TReport &report) {
  FNSReportExtended = false;
  if (report._Type != rtDaily && report._Type != rtAny)
    return {};
  return ModelTemplate(report, 13, QStringLiteral("суточный_итоговый.xls"));
}

ORVENT_PRINT_LAYOUT(TTermotronicPrint, 13)
