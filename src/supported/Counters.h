#pragma once
// What the counter families share. Electricity meters (Меркурий 230,
// Энергомера CE-301) and pulse counters (Аксион, Пульсар 10) show the
// consumption of each row as the difference of consecutive register readings.
#include "supported/Supported.h"

#include <functional>

namespace supported {

// The consumption between two readings of a counter. A reading below the
// previous one means the register was reset or the meter replaced: the row
// then shows the new reading's own growth from zero, never a negative use.
inline double Consumption(double current, double previous) {
  return current < previous ? current : current - previous;
}

// The difference pass over the source rows from 1: each matched grid row
// becomes rdsNormal; each cell of a column `counter` accepts (all when it is
// empty) that is not missing shows its consumption with 3 decimals. The
// previous reading of a cell is the last one before the row that is not
// missing, 0 when there is none (so a counter's first reading of all is shown
// whole, and the base row of a month stays an empty row).
void ConvertCounters(TReport *report, qint64 marker, const std::function<bool(const QString &name)> &counter = {});

// Electricity meters: plain system list, system number always 0 (the server
// keeps one set of readings per meter), abnormal situations with the
// server's columns, the latest reading scaled from the register, no
// parameters, and a column choice the server stores.
class TElectricMeter : public TDevice {
  ORVENT_OBJECT(TElectricMeter, "uCore.Supported")
public:
  using TDevice::TDevice;

  // A register reading in kWh: the raw value divided by 2000.
  static constexpr double kRegisterScale = 2000;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  quint8 GetSystemNumber(const TDeviceSystem *system, const QString &name) override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportReadDataLast(TPacketClient *packet, TReport *report) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportReadColumnsSelected(TPacketClient *packet, TReport *report) override;
  bool ReportWriteColumnsSelected(TPacketClient *packet, TReport *report) override;
};

// Pulse counters: typed system list, fixed abnormal-situation columns, the
// base latest readings; every column is a counter. No parameters and no
// column choice (the base operations refuse them).
class TPulseCounter : public TDevice {
  ORVENT_OBJECT(TPulseCounter, "uCore.Supported")
public:
  using TDevice::TDevice;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportConversion(TReport *report) override;
};

} // namespace supported
