#pragma once
// Логика СПТ941 (7), СПТ941.10 (8) and СПТ943 (18): the server's figures are
// shown as they come, the system number is always 0.
#include "supported/Supported.h"

namespace supported {

class TLogika : public TDevice {
  ORVENT_OBJECT(TLogika, "uCore.Supported.Logika")
public:
  using TDevice::TDevice;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  quint8 GetSystemNumber(const TDeviceSystem *system, const QString &name) override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportReadDataLast(TPacketClient *packet, TReport *report) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportWriteColumnsSelected(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;
};

} // namespace supported
