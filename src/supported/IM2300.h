/*
 * Declares a heat-input decoder that supplies its own parameter reading and conversion and
 * inherits the rest from THeatInputDevice.
 */
#pragma once
// Маяк ИМ2300 (code 4).
#include "supported/HeatInputs.h"

namespace supported {

class TIM2300 : public THeatInputDevice {
  ORVENT_OBJECT(TIM2300, "uCore.Supported.IM2300")
public:
  using THeatInputDevice::THeatInputDevice;

  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;
};

} // namespace supported
