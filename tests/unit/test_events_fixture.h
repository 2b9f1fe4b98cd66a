#pragma once
// A small network for the events and labels tests, judged at a fixed "now":
//
//   T1 1204 «Жилой дом №5» (Уфа, Ленина, 5), pinged 1 h 59 min ago (on line)
//      heat 318 (ТЭМ-104), net 1, verification in 29 days, abnormal situation
//      electric 20, net 256 (cut off), verification in 30 days
//   T2 1100 «Школа №12» (Уфа, Мира, 10), pinged 2 h ago (silent)
//      heat 7, verification yesterday; heat 15, verification 10 days ago;
//      heat 9 without a verification date
//   T3 1300 «Жилой дом №3» (Уфа, Ленина, 3), on line
//      pulse meter 44 whose own verification (5 days ago) does not count;
//      channel «Подъезд 1»: water meter 501, verification in 3 days;
//      channel without a name: gas meter 502, no verification date
#include "core/FormatSettings.h"
#include "core/Types.h"
#include "support/Records.h"

#include <QString>

#include <memory>

namespace eventsfixture {

using records::Meter;

// 15.12.2026 12:00:00 (a literal: other files' statics may not be ready yet).
inline constexpr double kNow = 46371.5;
inline constexpr double kHour = 1.0 / 24;
inline constexpr double kMinute = 1.0 / 1440;

inline TPulseChannel Channel(const QString &name, const QString &type, const QString &model, const QString &serial,
                             qint32 rid, double verification) {
  TPulseChannel c;
  c.ChannelName = QStringLiteral("Канал 1");
  c.Name = name;
  c.PulseDevice.RID = rid;
  c.PulseDevice._Type = type;
  c.PulseDevice.Name = model;
  c.PulseDevice.Serial = serial;
  c.PulseDevice.Verification = verification;
  return c;
}

struct TNetwork {
  TAddress root;
  TServiceProvider north{1, QStringLiteral("УК Север"), {}, {}};
  TServiceProvider south{2, QStringLiteral("УК Юг"), {}, {}};
  TTerminals terminals;
  TTerminal *T1, *T2, *T3;

  TTerminal *Add(qint32 rid, qint32 serial, const QString &type, const QString &name, TAddress *address,
                 TServiceProvider *provider, double ping, TDevices devices) {
    TTerminal t;
    t.RID = rid;
    t.Serial = serial;
    t._Object._Type = type;
    t._Object.Name = name;
    t.Address = address;
    t.Provider = provider;
    t.Ping.DateTime = ping;
    return records::AddTerminal(terminals, t, std::move(devices));
  }

  TNetwork() {
    auto leaf = [&](qint32 rid, const char *street, const char *home) {
      return root.AddToTree(rid, QStringLiteral("Башкортостан"), QStringLiteral("Уфа"), QStringLiteral("Советский"),
                            QString::fromUtf8(street), QString::fromUtf8(home));
    };
    T1 = Add(11, 1204, QStringLiteral("Жилой дом"), QStringLiteral("№5"), leaf(1, "Ленина", "5"), &north,
             kNow - kHour - 59 * kMinute,
             {Meter(101, 2, dvgHeatMeter, QStringLiteral("318"), 1, kNow + 29),
              Meter(102, 5, dvgElectricMeter, QStringLiteral("20"), 256, kNow + 30)});
    T1->Devices[0].Error = true;
    T2 = Add(12, 1100, QStringLiteral("Школа"), QStringLiteral("№12"), leaf(2, "Мира", "10"), &south,
             kNow - 2 * kHour,
             {Meter(201, 2, dvgHeatMeter, QStringLiteral("7"), 1, kNow - 1),
              Meter(202, 2, dvgHeatMeter, QStringLiteral("15"), 2, kNow - 10),
              Meter(203, 2, dvgHeatMeter, QStringLiteral("9"), 3, 0)});
    TDevice pulse = Meter(301, 0, dvgPulseMeter, QStringLiteral("44"), 1, kNow - 5);
    pulse.PulseChannels.push_back(Channel(QStringLiteral("Подъезд 1"), QStringLiteral("Счетчик ХВС"),
                                          QStringLiteral("ВСХ-15"), QStringLiteral("501"), 501, kNow + 3));
    pulse.PulseChannels.push_back(Channel(QString(), QStringLiteral("Счетчик газа"), QStringLiteral("ВК-G4"),
                                          QStringLiteral("502"), 502, 0));
    T3 = Add(13, 1300, QStringLiteral("Жилой дом"), QStringLiteral("№3"), leaf(3, "Ленина", "3"), &north, kNow,
             {pulse});
  }
};

} // namespace eventsfixture
