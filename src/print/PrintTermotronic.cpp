#include "print/PrintTermotronic.h"

QString TTermotronicPrint::GetTemplate(const TReport &report) {
  FNSReportExtended = false;
  if (report._Type != rtDaily && report._Type != rtAny)
    return {};
  return QStringLiteral("templates\\Termotronic\\суточный_итоговый.xls");
}

ORVENT_PRINT_LAYOUT(TTermotronicPrint, 13)
