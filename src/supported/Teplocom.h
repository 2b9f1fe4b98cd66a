/*
 * Declares a heat-input decoder that overrides last-data reading, parameter reading and
 * conversion, and inherits its constructors and the other operations from THeatInputDevice.
 */
#pragma once
// Теплоком ВКТ-7 (code 1).
#include "supported/HeatInputs.h"

namespace supported {

class TTeplocom : public THeatInputDevice {
  ORVENT_OBJECT(TTeplocom, "uCore.Supported.Teplocom")
public:
  using THeatInputDevice::THeatInputDevice;

  bool ReportReadDataLast(TPacketClient *packet, TReport *report) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;
};

} // namespace supported
