// Меркурий 230 electricity meters: readings by tariff.
#include "Families.h"

namespace {
class TMercuryFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Меркурий 230"); }
  std::vector<TModelInfo> Models() const override { return {{5, QStringLiteral("Меркурий"), mgrElectric, 7}}; }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Тариф");
    s.MinCount = 1;
    s.MaxCount = 2;
    s.Kinds = {QStringLiteral("Электроэнергия")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QStringLiteral("%1").arg(rnd.Range(1, 99999999), 8, 10, QLatin1Char('0'));
  }
  QString MakeSWVersion(quint8, TRandom &rnd) const override {
    return QStringLiteral("7.%1.%2").arg(rnd.Int(1, 3)).arg(rnd.Int(0, 9));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TMercuryFamily)
