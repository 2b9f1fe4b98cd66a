// ТЭМ-104 of the newer series (code 25), read by its own model class.
#include "Families.h"

namespace {
class TTesmartFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("ТЭМ-104 (новая серия)"); }
  std::vector<TModelInfo> Models() const override { return {{25, QStringLiteral("ТЭМ-104"), mgrHeat, 2}}; }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Система");
    s.MinCount = 1;
    s.MaxCount = 2;
    s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QStringLiteral("%1").arg(rnd.Range(1, 999999), 6, 10, QLatin1Char('0'));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TTesmartFamily)
