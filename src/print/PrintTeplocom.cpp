#include "print/PrintTeplocom.h"

QString TTeplocomPrint::Question() {
  return QStringLiteral("Вы хотите распечатать отчет с подробным отображением НС?");
}

QString TTeplocomPrint::GetTemplate(const TReport &report) {
  // Asked for every report type; only daily and free periods have a template.
  FNSReportExtended = AskYesNo(Question());
  if (report._Type != rtDaily && report._Type != rtAny)
    return {};
  return ModelTemplate(report, 1,
                       FNSReportExtended ? QStringLiteral("суточный_итоговый+нс.xls")
                                         : QStringLiteral("суточный_итоговый_Qr.xls"));
}

ORVENT_PRINT_LAYOUT(TTeplocomPrint, 1)
