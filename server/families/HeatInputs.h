#pragma once
// The heat-input meters (ВКТ-7, ИМ2300, ТВ7): their report channels and the
// base their families share. The names are
// what the workstation's conversion rules and print templates key on; "HC",
// "BOC" and "BHP" are Latin letters. The second heat input carries a third
// pipe (circulation), the first does not: the parameter row says so in T3.
#include "Commands.h"
#include "Families.h"

namespace heatinputs {

inline bool HasThirdPipe(int system) { return system >= 2; }

inline std::vector<TReportChannel> Channels(int system, bool pressures) {
  using C = TReportChannel;
  const QString deg = QStringLiteral("°C"), m3 = QStringLiteral("м3"), t = QStringLiteral("т"),
                h = QStringLiteral("ч");
  const bool third = HasThirdPipe(system);
  std::vector<TReportChannel> out;
  auto add = [&](const QString &name, const QString &unit, C::TKind kind, double base, double rate, int decimals) {
    out.push_back({name, name, unit, kind, base, rate, decimals});
  };
  add(QStringLiteral("t1"), deg, C::Instant, third ? 62 : 78, 6, 2);
  add(QStringLiteral("t2"), deg, C::Instant, third ? 45 : 52, 4, 2);
  if (third)
    add(QStringLiteral("t3"), deg, C::Instant, 40, 3, 2);
  if (pressures) {
    add(QStringLiteral("P1"), QStringLiteral("МПа"), C::Instant, 0.62, 0.03, 3);
    add(QStringLiteral("P2"), QStringLiteral("МПа"), C::Instant, 0.41, 0.03, 3);
  }
  add(QStringLiteral("V1"), m3, C::Counter, 84000, 1.6, 3);
  add(QStringLiteral("V2"), m3, C::Counter, 82000, 1.55, 3);
  if (third)
    add(QStringLiteral("V3"), m3, C::Counter, 12000, 0.3, 3);
  add(QStringLiteral("M1"), t, C::Counter, 83000, 1.58, 3);
  add(QStringLiteral("M2"), t, C::Counter, 81000, 1.53, 3);
  if (third)
    add(QStringLiteral("M3"), t, C::Counter, 11900, 0.3, 3);
  add(QStringLiteral("Qo"), QStringLiteral("Гкал"), C::Counter, 4300, 0.045, 4);
  // Operating time and the time the meter could not count, whole hours.
  add(QStringLiteral("BHP"), h, C::Counter, 38000, 1.0, 0);
  add(QStringLiteral("BOC"), h, C::Counter, 40, 0.01, 0);
  out.push_back({QStringLiteral("HC"), QStringLiteral("HC"), QString(), C::Flag, 0, 0, 0});
  return out;
}

// The ten-value parameter row: flow bounds, Ft, Txb, T3 and the scheme.
inline QByteArray TenValues(const TNetDevice &device, int system) {
  TRandom rnd(device.DataSeed ^ (0x7E7Aull + quint64(system)));
  const bool third = HasThirdPipe(system);
  const double g = 2 + rnd.Int(0, 40) / 4.0;
  auto num = [](double v) { return QString::number(v, 'f', 3); };
  static const QStringList schemes = {QStringLiteral("Закрытая"), QStringLiteral("Открытая"),
                                      QStringLiteral("Тупиковая ГВС"), QStringLiteral("Циркуляционная ГВС")};
  TAnswer a;
  a.Integer(1)
      .Text(num(g * 1.2))
      .Text(num(g * 0.04))
      .Text(num(g * 1.15))
      .Text(num(g * 0.04))
      .Text(num(third ? g * 0.3 : 0))
      .Text(num(third ? g * 0.01 : 0))
      .Text(QString::number(rnd.Int(1, 4)))
      .Text(num(rnd.Chance(0.5) ? 5 : 8))
      .Text(third ? QStringLiteral("1") : QStringLiteral("0"))
      .Text(schemes[third ? 2 + rnd.Int(0, 1) : rnd.Int(0, 1)]);
  return a.Take();
}

// What the three heat-input families share: systems named "Тепловой ввод N",
// the channels above, abnormal situations with their own header and the
// ten-value parameter row.
class THeatInputFamily : public TMeterFamily {
public:
  THeatInputFamily(QString name, std::vector<TModelInfo> models, int maxInputs, QStringList kinds, bool pressures)
      : FName(std::move(name)), FModels(std::move(models)), FMaxInputs(maxInputs), FKinds(std::move(kinds)),
        FPressures(pressures) {}

  QString Name() const override { return FName; }
  std::vector<TModelInfo> Models() const override { return FModels; }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Typed = false;
    s.Prefix = QStringLiteral("Тепловой ввод");
    s.MinCount = 1;
    s.MaxCount = FMaxInputs;
    s.Kinds = FKinds;
    return s;
  }
  std::vector<TReportChannel> ReportChannels(quint8, int system) const override {
    return Channels(system, FPressures);
  }
  bool SituationsWithHeader(quint8) const override { return true; }
  QByteArray ReportParams(const TNetDevice &device, int system) const override { return TenValues(device, system); }

private:
  QString FName;
  std::vector<TModelInfo> FModels;
  int FMaxInputs;
  QStringList FKinds;
  bool FPressures;
};

} // namespace heatinputs
