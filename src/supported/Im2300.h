/*
 * Declares the decoder whose parameter reading and conversion are defined in Im2300.cpp, with the
 * rest inherited from THeatInputDevice.
 */
#pragma once
// Маяк ИМ2300 (code 4).
#include "supported/HeatInputs.h"

namespace supported {

class TIm2300 : public THeatInputDevice {
  ORVENT_OBJECT(TIm2300, "uCore.Supported.Im2300")
public:
  using THeatInputDevice::THeatInputDevice;

  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;
};

} // namespace supported
