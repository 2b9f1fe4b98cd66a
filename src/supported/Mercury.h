#pragma once
// Меркурий 230 electricity meters (code 5): the server sends raw register
// values; the report shows the consumption of the energy columns in kWh.
#include "supported/Counters.h"

namespace supported {

class TMercury : public TElectricMeter {
  ORVENT_OBJECT(TMercury, "uCore.Supported.Mercury")
public:
  using TElectricMeter::TElectricMeter;

  bool ReportReadData(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;
};

} // namespace supported
