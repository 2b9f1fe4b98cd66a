// The directory of the metering network: meters, systems, pulse channels,
// terminals, addresses, providers, object groups and pings.
#include "Commands.h"

#include "Families.h"
#include "core/FormatSettings.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

// The client reads the fields by position, so their order here is part of the protocol. The count
// goes first and must equal the number of records that follow.
QByteArray Devices(const TNetwork &net) {
  TAnswer a;
  a.Integer(static_cast<qint32>(net.Devices.size()));
  for (const TNetDevice &d : net.Devices) {
    a.Number(d.RID).Number(d.TerminalRID).Number(d.TerminalSerial);
    a.Text(d.Serial);
    a.Number(d.Code).Number(d.Group).Number(d.NetworkNumber);
    a.DateTime(d.DateRegistration);
    a.Bool(d.Error).Text(d.ErrorText).Text(d.SWVersion);
    a.DateTime(d.Verification);
  }
  return a.Take();
}

// Each meter carries its own system count before the names, kinds and user types. A meter without
// systems still gets a record, with a count of 0.
QByteArray Systems(const TNetwork &net) {
  TAnswer a;
  a.Integer(static_cast<qint32>(net.Devices.size()));
  for (const TNetDevice &d : net.Devices) {
    a.Number(d.RID).Number(d.Code).Number(static_cast<qint64>(d.Systems.size()));
    for (const TNetSystem &s : d.Systems)
      a.Text(s.Name).Text(s.Kind).Text(s.UserType);
  }
  return a.Take();
}

// The total is not known before the nested loops have run, so a place for it is reserved at the
// front and filled in at the end. Two meters with 3 and 0 channels give a count of 3, and the
// second leaves no record.
QByteArray PulseChannels(const TNetwork &net) {
  TAnswer a;
  qsizetype place = a.CountPlace();
  qint32 count = 0;
  for (const TNetDevice &d : net.Devices)
    for (const TNetPulseChannel &c : d.Channels) {
      const TNetPulseDevice &p = c.Device;
      a.Number(c.DeviceRID).Number(c.ChannelRID).Text(c.ChannelName).Number(c.AssociatedRID);
      a.Text(c.Name).Text(c.Comments);
      a.Number(p.RID).Number(p.Type).Text(p.Kind).Text(p.Name).Text(p.Serial).Text(p.PulseWeight);
      a.Date(p.Verification).Text(p.Units);
      ++count;
    }
  a.SetCount(place, count);
  return a.Take();
}

// An unknown group gives an empty text, so the terminal record keeps its full number of fields.
QString GroupName(const TNetwork &net, qint32 rid) {
  for (const TNetGroup &g : net.Groups)
    if (g.RID == rid)
      return g.Name;
  return {};
}

QByteArray Terminals(const TNetwork &net) {
  TAnswer a;
  a.Integer(static_cast<qint32>(net.Terminals.size()));
  for (const TNetTerminal &t : net.Terminals) {
    a.Number(t.RID).Number(t.ProviderRID).Number(t.Serial);
    a.Text(t.ModelType).Text(t.ModelNum).Text(t.Firmware);
    a.Number(t.Operator).Number(static_cast<qint64>(t.Devices.size()));
    a.Bool(t.Status).Bool(t.ServiceFlag).Bool(t.Errors).Text(t.ErrorText);
    a.Number(t.ObjectRID).Text(t.ObjectKind).Text(t.ObjectName);
    a.Number(t.AddressRID).Number(t.GroupRID).Text(GroupName(net, t.GroupRID));
  }
  return a.Take();
}

QByteArray Addresses(const TNetwork &net) {
  TAnswer a;
  a.Integer(static_cast<qint32>(net.Addresses.size()));
  for (const TNetAddress &ad : net.Addresses)
    a.Text(ad.Region).Text(ad.Place).Text(ad.Area).Text(ad.Street).Text(ad.Home).Number(ad.RID);
  return a.Take();
}

// The terminal count stands before the identifiers, so a reader knows where the next provider
// begins.
QByteArray Providers(const TNetwork &net) {
  TAnswer a;
  a.Integer(static_cast<qint32>(net.Providers.size()));
  for (const TNetProvider &p : net.Providers) {
    a.Number(p.RID).Text(p.Name).Text(p.Phone).Number(static_cast<qint64>(p.Terminals.size()));
    for (qint32 rid : p.Terminals)
      a.Number(rid);
  }
  return a.Take();
}

QByteArray Groups(const TNetwork &net) {
  TAnswer a;
  a.Integer(static_cast<qint32>(net.Groups.size()));
  for (const TNetGroup &g : net.Groups)
    a.Number(g.RID).Text(g.Name).Number(g.Count);
  return a.Take();
}

// Link state moves with the clock: an online terminal was last heard at its
// latest reporting slot, its signal wanders a little, its traffic grows.
TReply Pings(TRequest &r) {
  const TNetwork &net = r.Ctx.Network;
  const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  const double now = NowDays();
  const qint64 nowSec = nowMs / 1000;
  // The maximum with 0 keeps traffic from shrinking below its base when the system clock is set
  // back to before the start.
  const double elapsedMin = std::max<qint64>(0, nowMs - r.Ctx.StartedMs) / 60000.0;
  TAnswer a;
  a.Integer(static_cast<qint32>(net.Terminals.size()));
  for (const TNetTerminal &t : net.Terminals) {
    double last;
    int signal = t.SignalBase;
    double running = elapsedMin;
    // With nowSec 1000, phase 20 and period 300, (1000 + 20) % 300 = 120, so the terminal was last
    // heard 120 seconds ago, at 880. The phase spreads terminals of equal period over time.
    if (t.Status) {
      // On a whole second: the start of the current reporting slot.
      qint64 lastMs = (nowSec - (nowSec + t.PingPhase) % t.PingPeriod) * 1000;
      last = now - (nowMs - lastMs) / (kSecondsPerDay * 1000);
      // A base of 99 is passed on unchanged. Other values move by -2 to +2 and stay within 0 to
      // 31. The shift depends on slot and RID, not on chance, so repeated requests within one slot
      // show the same signal: slot 3 and RID 6 give 9 % 5 - 2 = +2.
      if (signal != 99) {
        qint64 slot = (nowSec + t.PingPhase) / t.PingPeriod;
        signal = std::clamp<int>(signal + static_cast<int>((slot + t.RID) % 5) - 2, 0, 31);
      }
    } else {
      // Counted back from the server start and not from now, so the time last heard stands still
      // while the server runs: 36 offline hours put it 1.5 days before the start. With running at
      // 0 the traffic stays at its base values.
      last = r.Ctx.StartedDays - t.OfflineHours / 24.0;
      running = 0;
    }
    // Computes in double and caps at 2147483647, so a long run stops at the largest 32-bit value
    // and does not wrap. A base of 1000 and a rate of 50 give 1500 after 10 minutes.
    auto grow = [](qint32 base, int rate, double minutes) {
      double v = base + rate * minutes;
      return static_cast<qint64>(std::min<double>(v, std::numeric_limits<qint32>::max()));
    };
    a.Number(t.RID).DateTime(last).Number(signal);
    a.Number(grow(t.SentBase, t.SentRate, running)).Number(grow(t.ReceivedBase, t.ReceivedRate, running));
  }
  return TReply::Answer(a);
}

// The systems of one meter, in the list form the meter's model is read in:
// typed (name and kind, then the operator's names) or the names alone.
TReply MeterSystems(TRequest &r) {
  bool ok = false;
  const qint32 rid = r.Text(0).trimmed().toInt(&ok);
  // The lookup is skipped when the text is no number, and ok then selects which of the two
  // refusals is logged.
  const TNetDevice *d = ok ? r.Ctx.Network.FindDevice(rid) : nullptr;
  if (!d)
    return TReply::Refuse(ok ? QStringLiteral("no meter %1").arg(rid)
                             : QStringLiteral("not an identifier: \"%1\"").arg(r.Text(0)));
  // The family set on the meter has priority; the registry is asked by model code when there is
  // none.
  const TMeterFamily *family = d->Family ? d->Family : TFamilyRegistry::Instance().FamilyOf(d->Code);
  if (!family)
    return TReply::Refuse(QStringLiteral("no family for meter %1").arg(rid));
  TAnswer a;
  a.Integer(static_cast<qint32>(d->Systems.size()));
  if (!family->Systems(d->Code).Typed) {
    for (const TNetSystem &s : d->Systems)
      a.Text(s.Name);
    return TReply::Answer(a);
  }
  for (const TNetSystem &s : d->Systems)
    a.Text(s.Name).Text(s.Kind);
  // The second list holds just the systems with a user type, and its count must come before it, so
  // they are counted first with the same test that the writing loop uses. Three systems of which
  // one is named give 3, three pairs, 1, one pair.
  qint32 named = 0;
  for (const TNetSystem &s : d->Systems)
    named += s.UserType.isEmpty() ? 0 : 1;
  a.Integer(named);
  for (const TNetSystem &s : d->Systems)
    if (!s.UserType.isEmpty())
      a.Text(s.Name).Text(s.UserType);
  return TReply::Answer(a);
}

} // namespace

void RegisterDirectoryCommands(TCommandTable &t) {
  // Everything but the pings depends on the network only.
  auto cached = [](quint16 command, QByteArray (*build)(const TNetwork &)) -> THandler {
    // Command and build are captured by value because the handler outlives this function. The
    // inner lambda may capture by reference, since CachedAnswer calls it before returning.
    return [command, build](TRequest &r) {
      return TReply::Answer(r.Ctx.CachedAnswer(command, [&] { return build(r.Ctx.Network); }));
    };
  };
  t.Add({ctRead, cmdDevices, QStringLiteral("devices"), {}, true, cached(cmdDevices, Devices)});
  t.Add({ctRead, cmdSystems, QStringLiteral("systems"), {}, true, cached(cmdSystems, Systems)});
  // Not cached: the answer depends on the requested meter, while the cache holds one answer per
  // command number.
  t.Add({ctRead, cmdDeviceSystems, QStringLiteral("meter systems"), {dtString}, true, MeterSystems});
  t.Add({ctRead, cmdPulseChannels, QStringLiteral("pulse channels"), {}, true, cached(cmdPulseChannels, PulseChannels)});
  t.Add({ctRead, cmdTerminals, QStringLiteral("terminals"), {}, true, cached(cmdTerminals, Terminals)});
  t.Add({ctRead, cmdAddresses, QStringLiteral("addresses"), {}, true, cached(cmdAddresses, Addresses)});
  t.Add({ctRead, cmdProviders, QStringLiteral("providers"), {}, true, cached(cmdProviders, Providers)});
  t.Add({ctRead, cmdObjectGroups, QStringLiteral("object groups"), {}, true, cached(cmdObjectGroups, Groups)});
  t.Add({ctRead, cmdTerminalsPing, QStringLiteral("pings"), {}, true, Pings});
}
