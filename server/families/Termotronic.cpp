// Термотроник ТВ7: up to three heat inputs, with pressures.
#include "HeatInputs.h"

namespace {
class TTermotronicFamily : public heatinputs::THeatInputFamily {
public:
  TTermotronicFamily()
      : THeatInputFamily(QStringLiteral("Термотроник"), {{13, QStringLiteral("Термотроник ТВ7"), mgrHeat, 6}}, 3,
                         {QStringLiteral("Отопление"), QStringLiteral("ГВС"), QStringLiteral("Вентиляция")}, true) {}
  QByteArray ReportParams(const TNetDevice &, int) const override {
    return TAnswer().Integer(0).Take(); // the workstation fills an empty row
  }
  QString MakeSWVersion(quint8, TRandom &rnd) const override {
    return QStringLiteral("01.%1").arg(rnd.Int(10, 28));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TTermotronicFamily)
