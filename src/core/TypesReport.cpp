/*
 * Reads report cells as numbers, names the meter kinds, empties the report records and lists the
 * fields of the parameter record. Cells are kept as text, and one that is absent or unreadable
 * comes out as kReportNoValue instead of failing. The clearing methods only drop their pointers to
 * meters and systems; they free nothing.
 */
#include "core/TypesReport.h"

#include "core/FormatSettings.h"

double TReportItem::CellValue(int i) const {
  if (i < 0 || i >= Strings.size())
    return kReportNoValue;
  double value = 0;
  // The default missing marker parses to 2147483647, which is kReportNoValue itself, so one
  // comparison covers both cases. The electricity marker comes back as 4294967295 and does not
  // equal it.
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
  // Listed without a default label, so a compiler can warn when a new kind has no case here.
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
  // Source is empty now and the next rows arrive unscaled; a flag left true would make the
  // conversion skip them.
  SourceScaled = false;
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

// The list is built once, on the first call, and shared by later callers.
const std::vector<TReportParamField> &ReportParamFields() {
  static const std::vector<TReportParamField> fields = {
      {"DU", &TReportParam::DU},
      {"Gmin", &TReportParam::Gmin},
      {"Gmax", &TReportParam::Gmax},
      {"Kv", &TReportParam::Kv},
      {"Fmax", &TReportParam::Fmax},
      {"_Type", &TReportParam::_Type},
      {"Config", &TReportParam::Config},
      {"ShcemeConnection", &TReportParam::ShcemeConnection},
      {"Txb", &TReportParam::Txb},
      {"Ft", &TReportParam::Ft},
      {"T3", &TReportParam::T3},
      {"GpodMax", &TReportParam::GpodMax},
      {"GpodMin", &TReportParam::GpodMin},
      {"GobrMax", &TReportParam::GobrMax},
      {"GobrMin", &TReportParam::GobrMin},
      {"G3Max", &TReportParam::G3Max},
      {"G3Min", &TReportParam::G3Min},
      {"WorkMode", &TReportParam::WorkMode},
      {"CalculationFormula", &TReportParam::CalculationFormula},
      {"ColdWaterTemp", &TReportParam::ColdWaterTemp},
      {"System", &TReportParam::System},
      {"Scheme", &TReportParam::Scheme},
  };
  // A field added to the record and not listed here would be missed by
  // whoever lists the fields.
  static_assert(sizeof(TReportParam) == 22 * sizeof(QString), "list every field of TReportParam");
  return fields;
}
