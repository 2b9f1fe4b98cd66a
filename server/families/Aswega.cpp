// Aswega 94/1, 94/2 and 94/2M.
#include "Families.h"

namespace {
class TAswegaFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Aswega"); }
  std::vector<TModelInfo> Models() const override {
    return {{6, QStringLiteral("Aswega 94/1"), mgrHeat, 2},
            {14, QStringLiteral("Aswega 94/2"), mgrHeat, 2},
            {15, QStringLiteral("Aswega 94/2M"), mgrHeat, 2},
            {16, QStringLiteral("Aswega 94/2M"), mgrHeat, 1}};
  }
  TSystemsInfo Systems(quint8 code) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Система");
    s.MinCount = 1;
    s.MaxCount = code == 6 ? 1 : 2;
    s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС")};
    return s;
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TAswegaFamily)
