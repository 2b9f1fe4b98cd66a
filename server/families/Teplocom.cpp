// Теплоком calculators: ВКТ-7 and ВКТ-9; systems are heat inputs.
#include "HeatInputs.h"

namespace {
class TTeplocomFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Теплоком"); }
  std::vector<TModelInfo> Models() const override {
    return {{1, QStringLiteral("ВКТ-7"), mgrHeat, 14}, {21, QStringLiteral("ВКТ-9"), mgrHeat, 3}};
  }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Typed = false;
    s.Prefix = QStringLiteral("Тепловой ввод");
    s.MinCount = 1;
    s.MaxCount = 2;
    s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС")};
    return s;
  }
  std::vector<TReportChannel> ReportChannels(quint8, int system) const override {
    return heatinputs::Channels(system, false);
  }
  bool SituationsWithHeader(quint8) const override { return true; }
  QByteArray ReportParams(const TNetDevice &device, int system) const override {
    return heatinputs::TenValues(device, system);
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QString::number(rnd.Range(100000, 999999));
  }
  QString MakeSWVersion(quint8 code, TRandom &rnd) const override {
    return code == 1 ? QStringLiteral("2.%1").arg(rnd.Int(3, 8)) : QStringLiteral("1.%1").arg(rnd.Int(0, 4));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TTeplocomFamily)
