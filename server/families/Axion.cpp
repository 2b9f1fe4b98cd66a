// Аксион СР-01.16 pulse counter: water, electricity and gas meters on its inputs.
#include "Families.h"

namespace {
class TAxionFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Аксион"); }
  std::vector<TModelInfo> Models() const override {
    return {{12, QStringLiteral("Аксион СР-01.16"), mgrPulse, 4}};
  }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Система");
    s.Kinds = {QStringLiteral("Импульсные входы")};
    return s;
  }
  int MakePulseInputs(quint8, TRandom &rnd) const override { return rnd.Int(2, 6); }
};
} // namespace

ORVENT_SERVER_FAMILY(TAxionFamily)
