#pragma once
// Aswega 94/1 (6), 94/2 (14) and 94/2M (15, 16) heat calculators. The
// workstation computes their consumption itself: hourly archives of the
// older models hold the hour's own values, every other archive cumulative
// readings whose differences are shown.
#include "supported/Supported.h"

namespace supported {

class TAswega : public TDevice {
  ORVENT_OBJECT(TAswega, "uCore.Supported.Aswega")
public:
  using TDevice::TDevice;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportWriteColumnsSelected(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;

  // The rows to save after the operator edited `edited` (DU, Gmin, Gmax):
  // the meter type and configuration travel with them as they were read in
  // `read`, never empty. False with `error` when nothing was read.
  static bool ParamsToSave(const TReportParams &read, const TReportParams &edited, TReportParams &out,
                           QString &error);
};

} // namespace supported
