#include "core/TypesReport.h"

#include "core/FormatSettings.h"

double TReportItem::CellValue(int i) const {
  if (i < 0 || i >= Strings.size())
    return kReportNoValue;
  double value = 0;
  return TryStrToFloat(Strings.at(i), value) ? value : kReportNoValue;
}

QString ReportGeneralTypeToStr(TReportGeneralType type) {
  switch (type) {
  case rgtForHeatMeter:
    return QStringLiteral("Теплосчетчик");
  case rgtForElectricMeter:
    return QStringLiteral("Электросчетчик");
  case rgtForPulseMeter:
    return QStringLiteral("Счетчик импульсов");
  case rgtForWaterMeter:
    return QStringLiteral("Водосчетчик");
  case rgtForGasMeter:
    return QStringLiteral("Счетчик газа");
  case rgtNone:
    break;
  }
  return QStringLiteral("Неизвестно");
}

void TReport::Clear() {
  Device = nullptr;
  PulseDevice = nullptr;
  Up = 0;
  Down = 0;
  _Type = rtNone;
  System = nullptr;
  Columns.clear();
  Source.clear();
  Items.clear();
  Params.clear();
  FirstData = TReportItem();
  LastData = TReportItem();
}

void TReportErrors::Clear() {
  Device = nullptr;
  Up = 0;
  Down = 0;
  _Type = rtNone;
  System = nullptr;
  Columns.clear();
  Items.clear();
}
