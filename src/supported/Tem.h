#pragma once
// ТЭМ heat meters: ТЭМ-104 (2), ТЭМ-106 (3) and ТЭМ-104М (24). The ТЭМ-104 of
// the newer series (25) is decoded alike by a family of its own (Tesmart.h).
#include "supported/Supported.h"

namespace supported {

class TTem : public TDevice {
  ORVENT_OBJECT(TTem, "uCore.Supported.Tem")
public:
  using TDevice::TDevice;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;

  // Decimals of a column and whether it shows the difference from the
  // previous reading, by its name.
  static bool IsCounter(const QString &name, int &decimals);
};

} // namespace supported
