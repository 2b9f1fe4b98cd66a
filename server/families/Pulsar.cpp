// Пульсар 10 pulse counter: up to ten pulse inputs.
#include "Families.h"

namespace {
class TPulsarFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Пульсар 10"); }
  std::vector<TModelInfo> Models() const override { return {{23, QStringLiteral("Пульсар 10"), mgrPulse, 6}}; }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Система");
    s.Kinds = {QStringLiteral("Импульсные входы")};
    return s;
  }
  int MakePulseInputs(quint8, TRandom &rnd) const override { return rnd.Int(2, 8); }
};
} // namespace

ORVENT_SERVER_FAMILY(TPulsarFamily)
