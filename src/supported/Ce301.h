#pragma once
// Энергомера CE-301 electricity meters (code 11): every column is a counter.
#include "supported/Counters.h"

namespace supported {

class TCe301 : public TElectricMeter {
  ORVENT_OBJECT(TCe301, "uCore.Supported.Ce301")
public:
  using TElectricMeter::TElectricMeter;

  bool ReportConversion(TReport *report) override;
};

} // namespace supported
