/*
 * Computes artificial weather and flow temperatures for a meter from its DataSeed and the hour
 * alone, and answers the outdoor temperature request from them. Nothing is stored: Unit() hashes
 * seed, a number per use and time into a fraction, so asking again gives the same figure.
 * FlowTargetsOf() has to succeed first, because FlowT1() and the answer both pass OutdoorAt()
 * through the schedule it finds.
 */
#include "Outdoor.h"

#include "Network.h"
#include "Random.h"

#include "core/FormatSettings.h"
#include "proto/AnswerWriter.h"

#include <algorithm>
#include <cmath>

namespace {

// Compared with the difference of two inclusive dates, so up to 401 days, or 9624 hourly rows,
// pass.
constexpr int kMaxDays = 400;

double Base2000() { return EncodeDateTime(2000, 1, 1); }

// A uniform number in [0, 1) fixed by its three keys.
double Unit(quint64 a, quint64 b, quint64 c) {
  TRandom r(a * 0x9E3779B97F4A7C15ull ^ (b * 0xD1B54A32D192ED03ull) ^ (c + 0x632BE59BD9B4E019ull));
  r.Next();
  // The top 53 bits fit a double exactly; scaled by 2^-53, the largest result stays just below 1.
  return static_cast<double>(r.Next() >> 11) * (1.0 / 9007199254740992.0);
}

// Rounds down, so hour -1 belongs to day -1 and not to day 0.
quint64 DayKey(double hour) { return static_cast<quint64>(static_cast<qint64>(std::floor(hour / 24))); }

const TNetTerminal *TerminalOf(const TNetwork &net, const TNetDevice &device) {
  for (const TNetTerminal &t : net.Terminals)
    if (t.RID == device.TerminalRID)
      return &t;
  return nullptr;
}

} // namespace

double OutdoorAt(const TNetDevice &device, double hour) {
  // Winter days around -8 °C, colder at night, the days differing a little.
  const double ofDay = std::fmod(hour, 24.0);
  // The sine peaks at 15:00 (-3) and is lowest at 03:00 (-13). The day's shift, at most 3 degrees
  // either way, is the same for all its hours, so values stay between -16 and 0.
  return -8 + 5 * std::sin(2 * M_PI * (ofDay - 9) / 24.0) + 6 * (Unit(device.DataSeed, 77, DayKey(hour)) - 0.5);
}

std::optional<TFlowTargets> FlowTargetsOf(const TServerContext &ctx, const TNetDevice &device) {
  const TNetTerminal *t = TerminalOf(ctx.Network, device);
  if (!t)
    return std::nullopt;
  std::optional<TNetContract> c = FindContract(ctx, t->ObjectRID);
  const TNetTemperatureSchedule *s = c ? FindTemperatureSchedule(c->TempScheduleRID) : nullptr;
  if (!s)
    return std::nullopt;
  return TFlowTargets{*c, *s};
}

double FlowT1(const TFlowTargets &targets, const TNetDevice &device, int system, double hour) {
  const TNetContract &c = targets.Contract;
  const bool heating = system <= 1;
  const double wanted = heating ? targets.Schedule.SupplyAt(OutdoorAt(device, hour)) : (c.Tmin + c.Tmax) / 2;
  // The system number changes the high bits, so systems differ in noise and excursions, while
  // OutdoorAt() uses the plain seed: one weather for the whole meter.
  const quint64 seed = device.DataSeed ^ (quint64(system) << 48);
  const double noise = 0.01 * (2 * Unit(seed, 5, static_cast<quint64>(hour)) - 1);
  double v = wanted * (1 + noise);
  // On about half of the days one excursion of three hours.
  const quint64 day = DayKey(hour);
  if (Unit(seed, 11, day) < 0.5) {
    // The start is 0 to 20, so the three hours end before midnight and stay under one day key.
    const double start = std::floor(Unit(seed, 12, day) * 21), ofDay = std::fmod(hour, 24.0);
    if (ofDay >= start && ofDay < start + 3) {
      const bool up = Unit(seed, 13, day) < 0.5;
      // Replaces the noisy value: with TempDeflex 3 and 80 wanted, the reading is 9 percent off,
      // 87.2 or 72.8.
      if (heating)
        v = wanted * (1 + (up ? 1 : -1) * (c.TempDeflex + 6) / 100);
      else
        v = up ? c.Tmax * (1 + (c.TDeflexNight + 6) / 100) : c.Tmin * (1 - (c.TDeflexNight + 6) / 100);
    }
  }
  return v;
}

TReply OutdoorTemperature(TRequest &r) {
  bool ok = false;
  const qint32 rid = r.Text(0).trimmed().toInt(&ok);
  const TNetDevice *d = ok ? r.Ctx.Network.FindDevice(rid) : nullptr;
  if (!d)
    return TReply::Refuse(QStringLiteral("no meter \"%1\"").arg(r.Text(0)));
  double from = 0, to = 0;
  if (!TryStrToDate(r.Text(1), from) || !TryStrToDate(r.Text(2), to) || to < from)
    return TReply::Refuse(QStringLiteral("not a period"));
  if (to - from > kMaxDays)
    return TReply::Refuse(QStringLiteral("period too long"));
  std::optional<TFlowTargets> targets = FlowTargetsOf(r.Ctx, *d);
  if (!targets)
    return TReply::Refuse(QStringLiteral("no contract or temperature schedule for the object"));
  // Hourly, from 00:00 of the first day to 23:00 of the last, none later than now.
  const double now = NowDays();
  const double first = std::round((DateOf(from) - Base2000()) * 24), last = std::round((DateOf(to) - Base2000()) * 24) + 23;
  std::vector<double> hours;
  // A period wholly in the future leaves the list empty; the answer then holds a count of 0 and
  // the contract's figures.
  for (double h = first; h <= last && Base2000() + h / 24 <= now; ++h)
    hours.push_back(h);
  const TNetContract &c = targets->Contract;
  TAnswer a;
  a.Integer(static_cast<qint32>(hours.size()));
  for (double h : hours) {
    const double outside = OutdoorAt(*d, h);
    a.DateTime(Base2000() + h / 24)
        .Text(QString::number(outside, 'f', 1))
        .Text(QStringLiteral("0"))
        .Text(QString::number(targets->Schedule.SupplyAt(outside), 'f', 1));
  }
  for (double v : {c.TempDeflex, c.Tmin, c.Tmax, c.TDeflexDay, c.TDeflexNight})
    a.Text(QString::number(v));
  a.Text(HWTypeName(c.HWTypeRID));
  return TReply::Answer(a);
}
