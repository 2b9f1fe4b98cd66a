// ТЭМ-104 of the newer series (code 25): read by its own model class on the
// workstation, otherwise a ТЭМ like the others.
#include "Tem.h"

namespace {
class TTesmartFamily : public TTemFamily {
public:
  QString Name() const override { return QStringLiteral("ТЭМ-104 (новая серия)"); }
  std::vector<TModelInfo> Models() const override { return {{25, QStringLiteral("ТЭМ-104"), mgrHeat, 2}}; }
  QStringList Kinds(quint8) const override { return {QStringLiteral("Подача + P"), QStringLiteral("ГВС с циркуляцией")}; }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QStringLiteral("%1").arg(rnd.Range(1, 999999), 6, 10, QLatin1Char('0'));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TTesmartFamily)
