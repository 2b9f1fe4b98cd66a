#pragma once
// Взлет heat calculators: ТСРВ-034 (9), ТСРВ-026 (10), ТСРВ-024 (17) and
// ТСРВ-042 (22). One class; most operations branch on the meter's code.
#include "supported/Supported.h"

namespace supported {

class TVzljot : public TDevice {
  ORVENT_OBJECT(TVzljot, "uCore.Supported.Vzljot")
public:
  using TDevice::TDevice;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  quint8 GetSystemNumber(const TDeviceSystem *system, const QString &name) override;
  bool ReportReadUnits(TPacketClient *packet, TReport *report) override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportReadDataLast(TPacketClient *packet, TReport *report) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportReadColumnsDefault(TPacketClient *packet, TReport *report) override;
  bool ReportReadColumnsSelected(TPacketClient *packet, TReport *report) override;
  bool ReportWriteColumnsSelected(TPacketClient *packet, TReport *report) override;
  bool ReportPrepare(TReport *report) override;
  bool ReportConversion(TReport *report) override;

  // The name a unit-list channel takes in the report of a meter `code`.
  static QString UnitName(quint8 code, const QString &received);
};

} // namespace supported
