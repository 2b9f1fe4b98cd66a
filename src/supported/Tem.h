#pragma once
// ТЭМ heat meters: ТЭМ-104 (2), ТЭМ-106 (3), ТЭМ-104М (24) and the ТЭМ-104 of
// the newer series (25). One decoding for all; the newer series has its own
// class only so that the registry and the print layouts can tell it apart.
#include "supported/Supported.h"

namespace supported {

class TTEMPribor : public TDevice {
  ORVENT_OBJECT(TTEMPribor, "uCore.Supported.TEMPribor")
public:
  using TDevice::TDevice;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  QString GetSystemsCaption() override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportReadParams(TPacketClient *packet, TReport *report) override;
  bool ReportConversion(TReport *report) override;

  // Decimals of a column and whether it shows the difference from the
  // previous reading, by its name.
  static bool IsCounter(const QString &name, int &decimals);
};

class TTesmart : public TTEMPribor {
  ORVENT_OBJECT(TTesmart, "uCore.Supported.Tesmart")
public:
  using TTEMPribor::TTEMPribor;
};

} // namespace supported
