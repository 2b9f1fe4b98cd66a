#pragma once
// Service contracts of metered objects as the demo server keeps them, with
// the reference lists the contract offers. Most objects have a generated
// contract; what workstations write is kept in the state file and wins.
#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

struct TServerContext;

struct TNetContractLoad {
  qint32 RID = 0;
  qint32 Month = 0; // 1..12
  QString CH, HW;
};

struct TNetContract {
  QString User;
  QString Number;
  double Date = 0; // day count
  qint32 TempScheduleRID = 0;
  double TempDeflex = 0, FlowPmin = 0, FlowPmax = 0, Tmin = 0, Tmax = 0, TDeflexDay = 0, TDeflexNight = 0;
  qint32 HWTypeRID = 0;
  std::vector<TNetContractLoad> Loads;
};

// A heating temperature schedule: the supply temperature the heat source
// keeps at each outdoor temperature.
struct TNetTemperatureSchedule {
  qint32 RID = 0;
  QString Name;
  double SupplyAtDesign = 95; // at the design outdoor temperature
  double ReturnAtDesign = 70;
  double DesignOutdoor = -26;
  double SupplyAt(double outdoor) const;
};

const std::vector<TNetTemperatureSchedule> &TemperatureSchedules();
const TNetTemperatureSchedule *FindTemperatureSchedule(qint32 rid);
// The name of a kind of hot-water supply; empty for an unknown one.
QString HWTypeName(qint32 rid);

// The contract of the object, stored or generated; none for a few objects
// (and for identifiers that are no object of the network).
std::optional<TNetContract> FindContract(const TServerContext &ctx, qint32 objectRid);
