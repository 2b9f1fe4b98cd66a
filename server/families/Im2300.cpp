// Маяк ИМ2300: one or two heat inputs.
#include "HeatInputs.h"

namespace {
class TIm2300Family : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("ИМ2300"); }
  std::vector<TModelInfo> Models() const override { return {{4, QStringLiteral("ИМ2300"), mgrHeat, 3}}; }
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
};
} // namespace

ORVENT_SERVER_FAMILY(TIm2300Family)
