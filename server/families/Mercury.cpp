// Меркурий 230 electricity meters: four tariffs; the terminal reads the
// energy registers (active and reactive, import and export) as raw values
// in 1/2000 kWh (kvarh).
#include "CounterFamilies.h"

namespace {
// Models a meter whose systems are its four tariffs, a fixed number because the minimum and
// maximum are equal. Every tariff reports the same four energy registers, as the system number is
// ignored, and the text of each cell and the situations come from the shared electricity helpers
// in counters.
class TMercuryFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Меркурий 230"); }
  std::vector<TModelInfo> Models() const override { return {{5, QStringLiteral("Меркурий"), mgrElectric, 7}}; }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Typed = false;
    s.Prefix = QStringLiteral("Тариф");
    s.MinCount = 4;
    s.MaxCount = 4;
    s.Kinds = {QStringLiteral("Электроэнергия")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    // Zero-padded to eight characters, so a draw of 4521 becomes 00004521; the serial has to stay
    // text, since a number would lose the leading zeros.
    return QStringLiteral("%1").arg(rnd.Range(1, 99999999), 8, 10, QLatin1Char('0'));
  }
  QString MakeSWVersion(quint8, TRandom &rnd) const override {
    return QStringLiteral("7.%1.%2").arg(rnd.Int(1, 3)).arg(rnd.Int(0, 9));
  }
  std::vector<TReportChannel> ReportChannels(quint8, int) const override {
    return {counters::Register(QStringLiteral("A+"), QStringLiteral("кВт*ч"), 25000, 4.5),
            counters::Register(QStringLiteral("A-"), QStringLiteral("кВт*ч"), 40, 0.01),
            counters::Register(QStringLiteral("R+"), QStringLiteral("квар*ч"), 6000, 1.1),
            counters::Register(QStringLiteral("R-"), QStringLiteral("квар*ч"), 300, 0.05)};
  }
  QString ReportCell(const TNetDevice &device, const TReportChannel &channel, double hour,
                     const std::function<QString(double)> &generated) const override {
    return counters::ElectricCell(device, channel, hour, generated);
  }
  TSituationsInfo Situations(quint8) const override { return counters::ElectricSituationsInfo(); }
};
} // namespace

ORVENT_SERVER_FAMILY(TMercuryFamily)
