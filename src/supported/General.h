#pragma once
// Summary reports: one row per meter or pulse channel of a group of heat
// meters, electricity meters or water meters. The rows are keyed by the
// meter's identifier and the row caption, not by time; the caller sets
// Report.GeneralType, which decides the row layout.
#include "supported/Supported.h"

namespace supported {

class TGeneral : public TDevice {
  ORVENT_OBJECT(TGeneral, "uCore.Supported.General")
public:
  using TDevice::TDevice;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  bool ReportReadData(TPacketClient *packet, TReport *report) override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportWriteColumnsSelected(TPacketClient *packet, TReport *report) override;
  bool ReportPrepare(TReport *report) override;
  bool ReportConversion(TReport *report) override;

  // How many texts a row of the summary type starts with (the identifier
  // included): heat 1, electricity 3, water 2; 0 for a type without a layout.
  static int LeadingTexts(TReportGeneralType type);
};

} // namespace supported
