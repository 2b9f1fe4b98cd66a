// Взлет ТСРВ-024, -026, -034 and -042. The 026/034 name systems "W1", "W2";
// the others "Система 1", ...
#include "Families.h"

namespace {
class TVzljotFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Взлет"); }
  std::vector<TModelInfo> Models() const override {
    return {{9, QStringLiteral("Взлет ТСРВ-034"), mgrHeat, 5},
            {10, QStringLiteral("Взлет ТСРВ-026"), mgrHeat, 4},
            {17, QStringLiteral("Взлет ТСРВ-024"), mgrHeat, 3},
            {22, QStringLiteral("Взлет ТСРВ-042"), mgrHeat, 3}};
  }
  TSystemsInfo Systems(quint8 code) const override {
    TSystemsInfo s;
    if (code == 9 || code == 10) {
      s.Prefix = QStringLiteral("W");
      s.Separator.clear();
    } else {
      s.Prefix = QStringLiteral("Система");
    }
    s.MinCount = 1;
    s.MaxCount = 2;
    s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QString::number(rnd.Range(100000, 999999));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TVzljotFamily)
