/*
 * Declares a heat-input decoder with its own last-data reading, parameter reading and conversion;
 * constructors and the other operations are inherited from THeatInputDevice.
 */
#pragma once
// Термотроник ТВ7 (code 13).
#include "supported/HeatInputs.h"

namespace supported {

class TTermotronic : public THeatInputDevice {
  ORVENT_OBJECT(TTermotronic, "uCore.Supported.Termotronic")
public:
  using THeatInputDevice::THeatInputDevice;

  bool ReportReadDataLast(TPacketClient *packet, TReport *report) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;
};

} // namespace supported
