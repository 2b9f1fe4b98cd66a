// Энергомера CE-301 electricity meters: active and reactive import
// registers. The latest readings are the raw registers in 1/2000 kWh
// (kvarh); the archives hold the same registers in kWh (kvarh), as the
// workstation shows their differences unscaled.
#include "CounterFamilies.h"

namespace {
class TCe301Family : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Энергомера CE-301"); }
  std::vector<TModelInfo> Models() const override {
    return {{11, QStringLiteral("Энергомера CE-301"), mgrElectric, 3}};
  }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Typed = false;
    s.Prefix = QStringLiteral("Система");
    s.Kinds = {QStringLiteral("Электроэнергия")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QStringLiteral("0092170%1").arg(rnd.Range(1, 99999999), 8, 10, QLatin1Char('0'));
  }
  std::vector<TReportChannel> ReportChannels(quint8, int) const override {
    return {counters::Register(QStringLiteral("A+"), QStringLiteral("кВт*ч"), 18000, 3.2),
            counters::Register(QStringLiteral("R+"), QStringLiteral("квар*ч"), 4100, 0.8)};
  }
  QString ReportCell(const TNetDevice &device, const TReportChannel &channel, double hour,
                     const std::function<QString(double)> &generated) const override {
    return counters::ElectricCell(device, channel, hour, generated);
  }
  QString ReportReading(const TReadingSource &source, size_t channel, double hour) const override {
    const QString raw = source.Generated(channel, hour);
    if (source.Word().isEmpty() || source.Channels()[channel].Kind != TReportChannel::Counter)
      return raw;
    // Markers and empty cells pass as they are; only readings are scaled.
    bool number = false;
    const double v = raw.toDouble(&number);
    if (!number || std::trunc(v) == static_cast<double>(kMissingMarkerElectric) ||
        std::trunc(v) == static_cast<double>(kMissingMarker))
      return raw;
    return QString::number(v / 2000, 'f', 3);
  }
  TSituationsInfo Situations(quint8) const override { return counters::ElectricSituationsInfo(); }
};
} // namespace

ORVENT_SERVER_FAMILY(TCe301Family)
