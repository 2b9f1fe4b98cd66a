// Энергомера CE-301 electricity meters.
#include "Families.h"

namespace {
class TCe301Family : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Энергомера CE-301"); }
  std::vector<TModelInfo> Models() const override {
    return {{11, QStringLiteral("Энергомера CE-301"), mgrElectric, 3}};
  }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Система");
    s.Kinds = {QStringLiteral("Электроэнергия")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QStringLiteral("0092170%1").arg(rnd.Range(1, 99999999), 8, 10, QLatin1Char('0'));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TCe301Family)
