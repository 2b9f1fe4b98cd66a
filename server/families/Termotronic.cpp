// Термотроник ТВ7: up to three heat inputs.
#include "HeatInputs.h"

namespace {
class TTermotronicFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Термотроник"); }
  std::vector<TModelInfo> Models() const override {
    return {{13, QStringLiteral("Термотроник ТВ7"), mgrHeat, 6}};
  }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Typed = false;
    s.Prefix = QStringLiteral("Тепловой ввод");
    s.MinCount = 1;
    s.MaxCount = 3;
    s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС"), QStringLiteral("Вентиляция")};
    return s;
  }
  std::vector<TReportChannel> ReportChannels(quint8, int system) const override {
    return heatinputs::Channels(system, true);
  }
  bool SituationsWithHeader(quint8) const override { return true; }
  QByteArray ReportParams(const TNetDevice &device, int system) const override {
    (void)device;
    (void)system;
    return TAnswer().Integer(0).Take(); // the workstation fills an empty row
  }
  QString MakeSWVersion(quint8, TRandom &rnd) const override {
    return QStringLiteral("01.%1").arg(rnd.Int(10, 28));
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TTermotronicFamily)
