#pragma once
// Records of reports, abnormal-situation lists, column bounds and service
// contracts. Included by core/Types.h; the meter records are only pointed at
// here, so forward declarations suffice.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

struct TTerminal;
struct TDevice;
struct TDeviceSystem;
struct TPulseDevice;
struct TPulseChannel;

enum TReportType : quint8 { rtHour, rtDaily, rtMonthly, rtAny, rtErrors, rtNone };
enum TReportGeneralType : quint8 {
  rgtNone,
  rgtForHeatMeter,
  rgtForElectricMeter,
  rgtForPulseMeter,
  rgtForWaterMeter,
  rgtForGasMeter
};
enum TReportDataStatus : quint8 { rdsNoData, rdsNormal };
enum TChartType : quint8 { ctAll, ctAnalysisTemperature };
enum TSystemType : quint8 { stCH, stHW };

// The number the server writes into a report cell that has no value: the
// largest signed 32-bit number, or for the electricity meters the largest
// unsigned one (the model table says which a model uses).
inline constexpr qint64 kMissingMarker = 2147483647;
inline constexpr qint64 kMissingMarkerElectric = 4294967295LL;
// A marker as the text of a cell.
inline QString MissingMarkerText(qint64 marker = kMissingMarker) { return QString::number(marker); }

// The value that stands for "no value" in report cells read as numbers.
constexpr double kReportNoValue = static_cast<double>(kMissingMarker);

struct TReportColumn {
  QString Name;  // the parameter's name as the meter model knows it
  QString Value; // its unit
  bool Show = false;
};
using TReportColumns = std::vector<TReportColumn>;

struct TReportItem {
  double DateTime = 0;
  QString Caption;
  bool IsPulseChannel = false;
  qint32 RID = 0;
  TTerminal *Terminal = nullptr;
  TDevice *Device = nullptr;
  TPulseChannel *PulseChannel = nullptr;
  TReportDataStatus Status = rdsNoData;
  QStringList Strings; // one value per column, in column order

  int Count() const { return static_cast<int>(Strings.size()); }
  // Cell i read as a number ('.' or ','); kReportNoValue when i is outside
  // the row or the text is not a number.
  double CellValue(int i) const;
};
using TReportItems = std::vector<TReportItem>;

struct TReportParam {
  QString DU, Gmin, Gmax, Kv, Fmax, _Type, Config, ShcemeConnection, Txb, Ft, T3, GpodMax,
      GpodMin, GobrMax, GobrMin, G3Max, G3Min, WorkMode, CalculationFormula, ColdWaterTemp,
      System, Scheme;
};
using TReportParams = std::vector<TReportParam>;

// A field of TReportParam and its record name.
struct TReportParamField {
  const char *Name;
  QString TReportParam::*Field;
};
// Every field of TReportParam, in record order.
const std::vector<TReportParamField> &ReportParamFields();

struct TReportAnalysisItem {
  double DateTime = 0;
  double Temperature = 0;
  double TemperatureDiff = 0;
  qint8 Direction = 0;
};
using TReportAnalysis = std::vector<TReportAnalysisItem>;

struct TReportTemperatureItem {
  double DateTime = 0;
  double TDayFromForecast = 0;
  double T72h = 0;
  double TFlowFromSchedule = 0;
};
using TReportTemperature = std::vector<TReportTemperatureItem>;

QString ReportGeneralTypeToStr(TReportGeneralType type);

struct TReport {
  TDevice *Device = nullptr;
  TPulseDevice *PulseDevice = nullptr;
  double Up = 0;
  double Down = 0;
  TReportType _Type = rtNone;
  TReportGeneralType GeneralType = rgtNone;
  TDeviceSystem *System = nullptr;
  QString SystemName;
  QString SystemHWName;
  TReportColumns Columns;
  TReportItems Source; // rows as received
  // The model's conversion has rewritten Source in place (electricity
  // registers scaled to kWh); a second conversion must not do it again.
  bool SourceScaled = false;
  TReportItems Items;  // rows prepared for display
  TReportTemperature Temperature;
  double TemperatureDeflex = 0;
  double TemperatureMin = 0;
  double TemperatureMax = 0;
  double TemperatureDeflexDay = 0;
  double TemperatureDeflexNight = 0;
  TReportParams Params;
  TReportItem FirstData;
  TReportItem LastData;

  // Forgets the meters, period, system and every row, including the first
  // and latest readings (a stale reading would be printed under the next
  // meter). GeneralType, SystemName, SystemHWName and the temperature
  // figures stay: the windows set them before asking for a report.
  void Clear();
  QString GeneralTypeToStr() const { return ReportGeneralTypeToStr(GeneralType); }
};

struct TReportDayErrors {
  double Day = 0;
  TReportItems Items;
  int Count() const { return static_cast<int>(Items.size()); }
};

struct TReportErrors {
  TDevice *Device = nullptr;
  double Up = 0;
  double Down = 0;
  TReportType _Type = rtNone;
  TDeviceSystem *System = nullptr;
  TReportColumns Columns;
  std::vector<TReportDayErrors> Items;

  void Clear();
};

struct TColumnBoundary {
  QString Name;
  double Min = 0;
  double Max = 0;
  bool Known = false; // the server keeps bounds for the column
};
using TColumnsBoundary = std::vector<TColumnBoundary>;

struct THWTypeItem {
  qint32 RID = 0;
  QString Name;
};
using THWTypes = std::vector<THWTypeItem>;

struct TContractAbonent {
  QString Name;
  double Date = 0;
};

struct TContractQMounth {
  qint32 RID = 0;
  QString Name;
};
using TContractQMounths = std::vector<TContractQMounth>;

struct TContractQItem {
  qint32 RID = 0;
  TContractQMounth Mounth;
  QString CH; // heating load
  QString HW; // hot-water load
};
using TContractQ = std::vector<TContractQItem>;

struct TContractData {
  TTerminal *Terminal = nullptr;
  QString User;
  TContractAbonent Self;
  qint32 TempScheduleRID = 0;
  double TempDeflex = 0;
  double FlowPmin = 0;
  double FlowPmax = 0;
  double Tmin = 0;
  double Tmax = 0;
  double TDeflexDay = 0;
  double TDeflexNight = 0;
  qint32 HWTypeRID = 0;
  TContractQ Q;
};

struct TTemperatureScheduleItem {
  qint32 RID = 0;
  QString Name;
};
using TTemperatureSchedule = std::vector<TTemperatureScheduleItem>;
