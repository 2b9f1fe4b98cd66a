// Логика СПТ941, СПТ941.10 and СПТ943: consumption schemes.
#include "Families.h"

namespace {
class TLogikaFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Логика"); }
  std::vector<TModelInfo> Models() const override {
    return {{7, QStringLiteral("СПТ941"), mgrHeat, 4},
            {8, QStringLiteral("СПТ941.10"), mgrHeat, 5},
            {18, QStringLiteral("СПТ943"), mgrHeat, 4}};
  }
  TSystemsInfo Systems(quint8 code) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Схема потребления");
    s.MinCount = 1;
    s.MaxCount = code == 18 ? 2 : 1;
    s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QString::number(rnd.Range(10000, 99999));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TLogikaFamily)
