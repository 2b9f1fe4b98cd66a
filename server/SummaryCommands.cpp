// Summary reports (1,1307) heat, (1,1309) water and (1,1310) electricity: one
// row per meter or pulse channel with what it consumed over the period. The
// figures are computed from the very readings the per-meter data answer
// (1,1302) gives for the same meter and period, so a summary always agrees
// with the meters' own reports.
#include "Commands.h"
#include "ReportData.h"

#include "core/FormatSettings.h"
#include "core/TypesReport.h"
#include "proto/Commands.h"

#include <cmath>
#include <optional>

using namespace reportdata;

namespace {

// More entries than any group of meters an operator ticks.
constexpr qint32 kMaxEntries = 10000;

struct TRequestError {
  QString Text;
};

// One counter of a meter or channel, as its report reads it.
struct TCounter {
  TMeter Meter;
  size_t Channel = 0;
  bool Present = false; // false: the meter has no such counter
};

std::optional<double> Value(const TCounter &c, double hour, bool mayMiss = true) {
  if (!c.Present)
    return std::nullopt;
  const QString text = Reading(c.Meter, c.Channel, hour, mayMiss);
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || v == static_cast<double>(kMissingMarker))
    return std::nullopt;
  return v;
}

QString Cell(std::optional<double> v) {
  return v ? QString::number(*v, 'f', 4) : MissingMarkerText();
}

const TNetDevice &Meter(TRequest &r, const QString &ridText) {
  bool ok = false;
  const qint32 rid = ridText.trimmed().toInt(&ok);
  const TNetDevice *d = ok ? r.Ctx.Network.FindDevice(rid) : nullptr;
  if (!d)
    throw TRequestError{QStringLiteral("no meter \"%1\"").arg(ridText)};
  return *d;
}

const TMeterFamily *FamilyOf(const TNetDevice &d) {
  return d.Family ? d.Family : TFamilyRegistry::Instance().FamilyOf(d.Code);
}

// The n-th (from 0) counter of the meter's system whose unit is `unit`;
// operating time (hours, minutes) never counts.
TCounter CounterOf(const TNetDevice &d, int system, const QString &unit, int n) {
  TCounter c;
  c.Meter.Device = &d;
  c.Meter.Family = FamilyOf(d);
  c.Meter.System = system;
  if (!c.Meter.Family || system < 1 || system > qMax<int>(1, int(d.Systems.size())))
    return c;
  c.Meter.Channels = c.Meter.Family->MeterChannels(d, system);
  for (size_t i = 0; i < c.Meter.Channels.size(); ++i) {
    const TReportChannel &ch = c.Meter.Channels[i];
    if (ch.Kind == TReportChannel::Counter && ch.Unit == unit && n-- == 0) {
      c.Channel = i;
      c.Present = true;
      break;
    }
  }
  return c;
}

// A pulse channel's counter: the meter's report column of the same name,
// or else a counter of its own that grows by the kind of meter behind it.
TCounter ChannelCounter(const TNetDevice &d, const TNetPulseChannel &p) {
  TCounter c;
  c.Meter.Device = &d;
  c.Meter.Family = FamilyOf(d);
  if (c.Meter.Family) {
    c.Meter.Channels = c.Meter.Family->MeterChannels(d, 1);
    for (size_t i = 0; i < c.Meter.Channels.size(); ++i)
      if (c.Meter.Channels[i].Kind == TReportChannel::Counter && c.Meter.Channels[i].Header == p.ChannelName) {
        c.Channel = i;
        c.Present = true;
        return c;
      }
  }
  const bool electric = p.Device.Type == pkElectric;
  c.Meter.System = 100 + p.AssociatedRID; // a seed of the channel's own
  c.Meter.Channels = {{p.ChannelName, p.ChannelName, electric ? QStringLiteral("кВт*ч") : p.Device.Units,
                       TReportChannel::Counter, electric ? 25000.0 : 1500.0, electric ? 4.5 : 0.12, 3}};
  c.Channel = 0;
  c.Present = true;
  return c;
}

const TNetPulseChannel &Channel(TRequest &r, const QString &ridText, const QString &name, int kind,
                                const TNetDevice *&meter) {
  meter = &Meter(r, ridText);
  for (const TNetPulseChannel &p : meter->Channels)
    if (p.ChannelName == name) {
      if (p.Device.Type != kind)
        throw TRequestError{QStringLiteral("channel %1:%2 is not a %3 meter")
                                .arg(ridText, name, kind == pkWater ? QStringLiteral("water") : QStringLiteral("electricity"))};
      return p;
    }
  throw TRequestError{QStringLiteral("no channel %1:%2").arg(ridText, name)};
}

qint32 Count(TMemoryStream &b) {
  const qint32 n = b.ReadInteger();
  // Every entry is two texts of at least their 4-byte length.
  if (n < 0 || n > kMaxEntries || qint64(n) * 8 > b.Remaining())
    throw TRequestError{QStringLiteral("malformed meter list")};
  return n;
}

// Consumption over the archive rows of `word`: the last reading minus the
// first, both the first and last that were read; each row holds the
// registers at the end of its period, as the meters' own reports do (a heat
// meter's day archive keeps every register).
std::optional<double> Consumption(const TCounter &c, const std::vector<double> &times, const QString &word) {
  const bool archive = !word.isEmpty() && word != QStringLiteral("Часовой");
  std::optional<double> first, last;
  for (double t : times)
    if (auto v = Value(c, RowHour(word, t), !archive)) {
      if (!first)
        first = v;
      last = v;
    }
  if (!first || times.size() < 2)
    return std::nullopt;
  return *last - *first;
}

TReply Heat(TRequest &r) {
  bool ok = false;
  const int group = r.Text(0).trimmed().toInt(&ok);
  if (!ok || group != mgrHeat)
    return TReply::Refuse(QStringLiteral("not the heat meter group: \"%1\"").arg(r.Text(0)));
  const int system = r.Text(1).trimmed().toInt(&ok);
  if (!ok || system < 1)
    return TReply::Refuse(QStringLiteral("not a parameter group: \"%1\"").arg(r.Text(1)));
  std::vector<double> times;
  QString error;
  if (!RowTimes(r.Text(2), r.Text(3), r.Text(4), times, error, -1, true))
    return TReply::Refuse(error);
  TMemoryStream &b = r.Buffer(5);
  const qint32 n = Count(b);
  if (n == 0)
    return TReply::Refuse(QStringLiteral("no meters"));
  struct TColumn {
    QString Header, Unit;
    int Nth;
  };
  const std::vector<TColumn> columns = {{QStringLiteral("Q, Гкал"), QStringLiteral("Гкал"), 0},
                                        {QStringLiteral("M1, т"), QStringLiteral("т"), 0},
                                        {QStringLiteral("M2, т"), QStringLiteral("т"), 1},
                                        {QStringLiteral("V1, м3"), QStringLiteral("м3"), 0},
                                        {QStringLiteral("V2, м3"), QStringLiteral("м3"), 1}};
  TAnswer a;
  a.Integer(static_cast<qint32>(columns.size() + 1)).Integer(n + 1);
  // The heat table shows its first column under this name.
  a.Text(QStringLiteral("Объект"));
  for (const TColumn &c : columns)
    a.Text(c.Header);
  for (qint32 i = 0; i < n; ++i) {
    const QString rid = b.ReadText();
    b.ReadText(); // the type code: the server knows its meters
    const TNetDevice &d = Meter(r, rid);
    if (d.Group != mgrHeat)
      throw TRequestError{QStringLiteral("meter %1 is not a heat meter").arg(rid)};
    a.Text(QString::number(d.RID));
    // A meter without the chosen group of parameters has nothing to give.
    for (const TColumn &c : columns)
      a.Text(Cell(Consumption(CounterOf(d, system, c.Unit, c.Nth), times, r.Text(2))));
  }
  if (b.Remaining() != 0)
    return TReply::Refuse(QStringLiteral("bytes after the meter list"));
  return TReply::Answer(a);
}

// The period of an electricity or water summary: its first and last whole
// hours, none later than now.
bool Hours(TRequest &r, double &from, double &to, QString &error) {
  double a = 0, b = 0;
  if (!TryStrToDateTime(r.Text(1), a) || !TryStrToDateTime(r.Text(2), b) || b < a) {
    error = QStringLiteral("not a period: \"%1\" - \"%2\"").arg(r.Text(1), r.Text(2));
    return false;
  }
  const double now = NowDays();
  from = std::floor(a * 24 + 1e-9) / 24;
  to = std::floor(std::min(b, now) * 24 + 1e-9) / 24;
  return true;
}

// Start and end readings and what was consumed between them.
void Cells(TAnswer &a, const TCounter &c, double from, double to) {
  std::optional<double> start, end;
  if (from <= to) {
    start = Value(c, HourIndex(from));
    end = Value(c, HourIndex(to));
  }
  a.Text(Cell(start)).Text(Cell(end));
  a.Text(Cell(start && end ? std::optional<double>(*end - *start) : std::nullopt));
}

TReply PulseSummary(TRequest &r, bool water) {
  if (r.Text(0).trimmed() != QLatin1String("1"))
    return TReply::Refuse(QStringLiteral("unexpected first item: \"%1\"").arg(r.Text(0)));
  double from = 0, to = 0;
  QString error;
  if (!Hours(r, from, to, error))
    return TReply::Refuse(error);
  TMemoryStream &b = r.Buffer(3);
  const qint32 devices = water ? 0 : Count(b);
  const qint32 channels = Count(b);
  if (devices + channels == 0)
    return TReply::Refuse(QStringLiteral("no meters"));
  TAnswer a;
  a.Integer(water ? 5 : 6).Integer(devices + channels + 1);
  a.Text(QStringLiteral("DevID")).Text(QStringLiteral("Channel"));
  if (!water)
    a.Text(QStringLiteral("IsPulseChannel"));
  a.Text(QStringLiteral("На начало")).Text(QStringLiteral("На конец")).Text(QStringLiteral("Показания"));
  for (qint32 i = 0; i < devices; ++i) {
    const QString rid = b.ReadText();
    b.ReadText();
    const TNetDevice &d = Meter(r, rid);
    if (d.Group != mgrElectric)
      throw TRequestError{QStringLiteral("meter %1 is not an electricity meter").arg(rid)};
    const TModelInfo *model = TFamilyRegistry::Instance().Model(d.Code);
    a.Text(QString::number(d.RID)).Text((model ? model->Name : QStringLiteral("Прибор")) + QStringLiteral(" №") + d.Serial);
    a.Text(QStringLiteral("0"));
    Cells(a, CounterOf(d, 1, QStringLiteral("кВт*ч"), 0), from, to);
  }
  if (b.Remaining() < qint64(channels) * 8)
    return TReply::Refuse(QStringLiteral("malformed meter list"));
  for (qint32 i = 0; i < channels; ++i) {
    const QString rid = b.ReadText(), name = b.ReadText();
    const TNetDevice *d = nullptr;
    const TNetPulseChannel &p = Channel(r, rid, name, water ? pkWater : pkElectric, d);
    a.Text(QString::number(d->RID)).Text(p.ChannelName);
    if (!water)
      a.Text(QStringLiteral("1"));
    Cells(a, ChannelCounter(*d, p), from, to);
  }
  if (b.Remaining() != 0)
    return TReply::Refuse(QStringLiteral("bytes after the meter list"));
  return TReply::Answer(a);
}

// Request errors become refusals with their reason.
THandler Refusing(std::function<TReply(TRequest &)> body) {
  return [body = std::move(body)](TRequest &r) {
    try {
      return body(r);
    } catch (const TRequestError &e) {
      return TReply::Refuse(e.Text);
    } catch (const std::exception &) {
      return TReply::Refuse(QStringLiteral("malformed meter list"));
    }
  };
}

} // namespace

void RegisterSummaryCommands(TCommandTable &t) {
  t.Add({ctRead, cmdGeneralHeat, QStringLiteral("summary heat report"),
         {dtString, dtString, dtString, dtString, dtString, dtBuff}, true, Refusing(Heat)});
  t.Add({ctRead, cmdGeneralWater, QStringLiteral("summary water report"), {dtString, dtString, dtString, dtBuff}, true,
         Refusing([](TRequest &r) { return PulseSummary(r, true); })});
  t.Add({ctRead, cmdGeneralElectric, QStringLiteral("summary electricity report"),
         {dtString, dtString, dtString, dtBuff}, true, Refusing([](TRequest &r) { return PulseSummary(r, false); })});
}
