#pragma once
// What the ВКТ-7, ИМ2300 and ТВ7 decoders share: systems are heat inputs, the
// abnormal-situation table brings its own header, the operator's column
// choice is kept by the server, and the conversion copies values (no
// differences) by a per-model rule for each cell.
#include "supported/Supported.h"

namespace supported {

// What a conversion rule makes of one cell.
struct TCellPlan {
  enum TAction { Skip, Raw, Fixed };
  TAction Action = Skip;
  int Decimals = 2;
};

// A model's rule: the column's name, the cell's value, whether it is the
// missing marker and whether it is a number at all.
using TCellRule = TCellPlan (*)(const QString &name, double value, bool missing);

class THeatInputDevice : public TDevice {
public:
  using TDevice::TDevice;

  bool GetSystems(TPacketClient *packet, TDeviceSystems *systems) override;
  bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors) override;
  bool ReportReadColumnsSelected(TPacketClient *packet, TReport *report) override;
  bool ReportWriteColumnsSelected(TPacketClient *packet, TReport *report) override;

  static QString Prefix();

protected:
  // Ten texts: the flow bounds, Ft, Txb, T3 and the connection scheme.
  bool ReadTenValueParams(TPacketClient *packet, TReport *report);
  // Every source row from the first onto its grid row by `rule`.
  bool Convert(TReport *report, TCellRule rule);
};

// The special channels, exact and in Latin letters.
bool IsCountColumn(const QString &name);  // "BOC", "BHP"
inline bool IsHcColumn(const QString &name) { return name == QLatin1String("HC"); }

} // namespace supported
