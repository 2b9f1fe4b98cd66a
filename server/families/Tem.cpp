// ТЭМ-104, ТЭМ-106 and ТЭМ-104М; systems carry a kind the operator may rename.
#include "Families.h"

namespace {
class TTemFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("ТЭМ"); }
  std::vector<TModelInfo> Models() const override {
    return {{2, QStringLiteral("ТЭМ-104"), mgrHeat, 10},
            {3, QStringLiteral("ТЭМ-106"), mgrHeat, 5},
            {24, QStringLiteral("ТЭМ-104М"), mgrHeat, 4}};
  }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Система");
    s.MinCount = 1;
    s.MaxCount = 4;
    s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС"), QStringLiteral("Вентиляция"),
               QStringLiteral("ХВС")};
    s.UserTypes = {QStringLiteral("Отопление, корпус А"), QStringLiteral("ГВС циркуляция"),
                   QStringLiteral("Калориферы"), QStringLiteral("Подпитка")};
    s.UserTypeChance = 0.2;
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QStringLiteral("%1").arg(rnd.Range(1, 9999999), 8, 10, QLatin1Char('0'));
  }
  QString MakeSWVersion(quint8, TRandom &rnd) const override {
    return QStringLiteral("%1.%2").arg(rnd.Int(2, 3)).arg(rnd.Int(0, 15), 2, 10, QLatin1Char('0'));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TTemFamily)
