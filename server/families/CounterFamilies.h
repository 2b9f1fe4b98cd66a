#pragma once
// What the counter families (Меркурий 230, CE-301, Аксион, Пульсар 10) share:
// their registers' life events and their abnormal situations.
//
// Registers: a few meters of each model have one event in their history,
// chosen by the meter's DataSeed, so that the workstation's handling of a
// falling register can be seen:
//   - a reset: every counter restarts from zero at kResetMoment;
//   - a replacement: from kReplaceMoment a new meter is read, whose
//     registers start from a small reading of their own.
#include "Families.h"

#include "core/FormatSettings.h"
#include "core/TypesReport.h"

#include <cmath>

namespace counters {

enum TRegisterEvent { reNone, reReset, reReplaced };

// One meter in eleven is reset, another one in eleven replaced.
inline TRegisterEvent RegisterEvent(const TNetDevice &device) {
  switch (device.DataSeed % 11) {
  case 4: return reReset;
  case 7: return reReplaced;
  default: return reNone;
  }
}

// Hours since 01.01.2000 of the events: 15.06.2024 12:00 and 20.06.2024 09:00.
inline double EventHour(TRegisterEvent event) {
  const double at = event == reReset ? EncodeDateTime(2024, 6, 15, 12) : EncodeDateTime(2024, 6, 20, 9);
  return std::round((at - EncodeDateTime(2000, 1, 1)) * 24.0);
}

// A generated counter reading with the meter's event applied; `marker` is
// the text the model sends for a reading it does not have. Other channels
// and readings before the event pass unchanged.
inline QString CounterCell(const TNetDevice &device, const TReportChannel &channel, double hour,
                           const std::function<QString(double)> &generated, const QString &marker) {
  const QString text = generated(hour);
  const TRegisterEvent event = RegisterEvent(device);
  const QString generatorMarker = MissingMarkerText();
  if (text == generatorMarker)
    return marker;
  if (channel.Kind != TReportChannel::Counter || event == reNone || hour < EventHour(event))
    return text;
  // The register's value at the event: the first reading the generator has
  // from then on.
  QString atEvent;
  for (double h = EventHour(event); atEvent.isEmpty() || atEvent == generatorMarker; ++h)
    atEvent = generated(h);
  double start = 0;
  if (event == reReplaced) // the new meter left the factory with a little on it
    start = channel.Rate * (3 + double(device.DataSeed % 17));
  const double value = start + text.toDouble() - atEvent.toDouble();
  return QString::number(value, 'f', channel.Decimals);
}

inline const std::vector<TCatalogueSituation> &ElectricSituations() {
  static const std::vector<TCatalogueSituation> items = {
      {QStringLiteral("1"), QStringLiteral("Отключение фазы A"), 4},
      {QStringLiteral("2"), QStringLiteral("Отключение фазы B"), 3},
      {QStringLiteral("3"), QStringLiteral("Отключение фазы C"), 3},
      {QStringLiteral("10"), QStringLiteral("Напряжение выше допустимого"), 2},
      {QStringLiteral("11"), QStringLiteral("Напряжение ниже допустимого"), 3},
      {QStringLiteral("20"), QStringLiteral("Вскрытие крышки клеммника"), 1},
      {QStringLiteral("30"), QStringLiteral("Перезапуск счетчика"), 1},
  };
  return items;
}

inline const std::vector<TCatalogueSituation> &PulseSituations() {
  static const std::vector<TCatalogueSituation> items = {
      {QStringLiteral("1"), QStringLiteral("Обрыв линии импульсного входа"), 3},
      {QStringLiteral("2"), QStringLiteral("Короткое замыкание импульсного входа"), 2},
      {QStringLiteral("4"), QStringLiteral("Разряд батареи"), 2},
      {QStringLiteral("8"), QStringLiteral("Отключение внешнего питания"), 4},
      {QStringLiteral("16"), QStringLiteral("Вскрытие корпуса"), 1},
  };
  return items;
}

// Electricity meters: the server's own columns, their situations.
inline TSituationsInfo ElectricSituationsInfo() {
  return {{QStringLiteral("Дата"), QStringLiteral("Код"), QStringLiteral("Описание")}, &ElectricSituations()};
}

// The electricity meters' registers: raw values in 1/2000 kWh (kvarh), with
// the model's own marker for a reading the meter does not have, and now and
// then an empty cell the terminal left unread.
inline QString ElectricCell(const TNetDevice &device, const TReportChannel &channel, double hour,
                            const std::function<QString(double)> &generated) {
  TRandom rnd(device.DataSeed ^ (quint64(static_cast<qint64>(hour)) * 0x9E3779B97F4A7C15ull) ^ qHash(channel.Header));
  if (rnd.Chance(0.002))
    return QString();
  return CounterCell(device, channel, hour, generated, MissingMarkerText(kMissingMarkerElectric));
}

// A register channel in raw units: `kwh` a typical reading, `perHour` the
// mean use per hour, both in kWh.
inline TReportChannel Register(const QString &name, const QString &unit, double kwh, double perHour) {
  return {name, name, unit, TReportChannel::Counter, kwh * 2000, perHour * 2000, 0};
}

// Pulse counters: one column per input in use, named as the workstation
// names the channel ("Канал N"), in the units of the meter behind it.
inline std::vector<TReportChannel> PulseChannels(int inputs) {
  std::vector<TReportChannel> out;
  for (int k = 1; k <= inputs; ++k)
    out.push_back({QStringLiteral("Канал %1").arg(k), QStringLiteral("Канал %1").arg(k), QStringLiteral("м3"),
                   TReportChannel::Counter, 1500.0 - 100 * k, 0.12 - 0.01 * k, 3});
  return out;
}

inline std::vector<TReportChannel> PulseChannels(const TNetDevice &device) {
  std::vector<TReportChannel> out = PulseChannels(qMax(1, int(device.Channels.size())));
  for (size_t k = 0; k < device.Channels.size(); ++k) {
    const TNetPulseDevice &meter = device.Channels[k].Device;
    TReportChannel &ch = out[k];
    ch.Header = ch.UnitName = device.Channels[k].ChannelName;
    ch.Unit = meter.Units;
    if (meter.Type == pkElectric) {
      ch.Base = 18000;
      ch.Rate = 3.5;
    } else if (meter.Type == pkGas) {
      ch.Base = 4200;
      ch.Rate = 0.4;
    }
  }
  return out;
}

// A pulse counter model: one system of pulse inputs, 2 to `inputs` of them in
// use, fixed abnormal-situation columns.
class TPulseFamily : public TMeterFamily {
public:
  TPulseFamily(QString name, TModelInfo model, int inputs) : FName(std::move(name)), FModel(std::move(model)), FInputs(inputs) {}

  QString Name() const override { return FName; }
  std::vector<TModelInfo> Models() const override { return {FModel}; }
  TSystemsInfo Systems(quint8) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Система");
    s.Kinds = {QStringLiteral("Импульсные входы")};
    return s;
  }
  int MakePulseInputs(quint8, TRandom &rnd) const override { return rnd.Int(2, FInputs); }
  std::vector<TReportChannel> ReportChannels(quint8, int) const override { return PulseChannels(FInputs); }
  std::vector<TReportChannel> MeterChannels(const TNetDevice &device, int) const override {
    return PulseChannels(device);
  }
  QString ReportCell(const TNetDevice &device, const TReportChannel &channel, double hour,
                     const std::function<QString(double)> &generated) const override {
    return CounterCell(device, channel, hour, generated, MissingMarkerText());
  }
  TSituationsInfo Situations(quint8) const override { return {{}, &PulseSituations()}; }

private:
  QString FName;
  TModelInfo FModel;
  int FInputs;
};

} // namespace counters
