// Теплоком calculators: ВКТ-7 and ВКТ-9; systems are heat inputs.
#include "HeatInputs.h"

namespace {
// Supplies the models, kinds and identity strings, while the channels and the parameter row come
// from the heat-input base; the final false leaves P1 and P2 out.
class TTeplocomFamily : public heatinputs::THeatInputFamily {
public:
  TTeplocomFamily()
      : THeatInputFamily(QStringLiteral("Теплоком"),
                         {{1, QStringLiteral("ВКТ-7"), mgrHeat, 14}, {21, QStringLiteral("ВКТ-9"), mgrHeat, 3}}, 2,
                         {QStringLiteral("Отопление"), QStringLiteral("ГВС")}, false) {}
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QString::number(rnd.Range(100000, 999999));
  }
  QString MakeSWVersion(quint8 code, TRandom &rnd) const override {
    // Code 1 gives 2.3 to 2.8, the other model 1.0 to 1.4.
    return code == 1 ? QStringLiteral("2.%1").arg(rnd.Int(3, 8)) : QStringLiteral("1.%1").arg(rnd.Int(0, 4));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TTeplocomFamily)
