// The report commands: data tables, unit lists, abnormal situations, latest
// readings, parameters, outdoor temperatures, column choices and bounds (the
// summaries are in SummaryCommands.cpp). The channels come from the meter's
// family; the readings follow from the meter's DataSeed and the time alone,
// so every request for the same hour gives the same figures and counters
// only grow. Writes (parameters,
// column choices, bounds) go to the state file.
#include "Catalogue.h"
#include "Commands.h"
#include "Families.h"
#include "ReportData.h"
#include "Outdoor.h"

#include "core/FormatSettings.h"
#include "core/TypesReport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace reportdata {

const QString kMissing = MissingMarkerText();

quint64 Mix(quint64 a, quint64 b) {
  TRandom r(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull));
  return r.Next();
}
double Unit(quint64 a, quint64 b, quint64 c) {
  return static_cast<double>(Mix(Mix(a, b), c) >> 11) * (1.0 / 9007199254740992.0);
}

// Hours since 01.01.2000, the time base of every generated reading.
double HourIndex(double days) { return std::round((days - EncodeDateTime(2000, 1, 1)) * 24.0); }

// A request's meter and word, as its family sees them.
class TMeterReadings : public TReadingSource {
public:
  TMeterReadings(const TMeter &meter, const QString &word) : FMeter(meter), FWord(word) {}
  const TNetDevice &Device() const override { return *FMeter.Device; }
  int System() const override { return FMeter.System; }
  const QString &Word() const override { return FWord; }
  const std::vector<TReportChannel> &Channels() const override { return FMeter.Channels; }
  QString Generated(size_t channel, double hour) const override {
    // A heat meter's day and month archives hold every register: a reading
    // missing there would put two periods' consumption in one row.
    const bool archive = !FWord.isEmpty() && FWord != QStringLiteral("Часовой");
    const bool kept = archive && FMeter.Device->Group == mgrHeat &&
                      FMeter.Channels[channel].Kind == TReportChannel::Counter;
    return Reading(FMeter, channel, hour, !kept);
  }
  QString At(size_t channel, double hour) const { return FMeter.Family->ReportReading(*this, channel, hour); }

private:
  const TMeter &FMeter;
  QString FWord;
};

// The common generator's reading of channel `c` at a whole hour.
QString Generated(const TMeter &m, size_t c, double hour, bool mayMiss) {
  const TReportChannel &ch = m.Channels[c];
  const quint64 seed = m.Device->DataSeed ^ (quint64(m.System) << 56);
  const auto h = static_cast<quint64>(static_cast<qint64>(hour));
  // A few cells are not read by the terminal.
  if (mayMiss && Unit(seed, c * 7919 + 1, h) < 0.008)
    return kMissing;
  if (m.Flow && ch.Kind == TReportChannel::Instant && ch.Header.toUpper() == QLatin1String("T1"))
    return QString::number(FlowT1(*m.Flow, *m.Device, m.System, hour), 'f', ch.Decimals);
  if (ch.Kind == TReportChannel::Flag) {
    bool raised = Unit(seed, c * 7919 + 2, h / 24) < 0.05;
    if (ch.Header == QLatin1String("StateWord") || ch.Header == QLatin1String("ControlData"))
      return raised ? QStringLiteral("0x0004") : QStringLiteral("0x0000");
    return raised ? QStringLiteral("1") : QStringLiteral("0");
  }
  const double personal = 0.6 + 0.8 * Unit(seed, c, 0); // meters differ in size
  const double phase = 2 * M_PI * std::fmod(hour, 24.0) / 24.0;
  if (ch.Kind == TReportChannel::Counter && ch.Rate >= 1.0 && (ch.Unit == QStringLiteral("ч") || ch.Unit == QStringLiteral("мин"))) {
    // Operating time: one hour per hour.
    return QString::number(ch.Base * personal + hour, 'f', ch.Decimals);
  }
  if (ch.Kind == TReportChannel::Counter) {
    // Grows by 0.07..1.9 times the rate each hour: jitter and a daily swing
    // never outweigh the steady growth.
    const double rate = ch.Rate * personal;
    double v = ch.Base * personal + rate * hour + rate * 0.8 * Unit(seed, c, h) + rate * 0.5 * std::sin(phase);
    return QString::number(v, 'f', ch.Decimals);
  }
  double v = ch.Base + ch.Rate * 0.7 * std::cos(phase) + ch.Rate * 0.3 * (2 * Unit(seed, c, h) - 1);
  return QString::number(v, 'f', ch.Decimals);
}

// The reading of channel `c` at a whole hour, as the meter's family has it.
QString Reading(const TMeter &m, size_t c, double hour, bool mayMiss) {
  return m.Family->ReportCell(*m.Device, m.Channels[c], hour,
                              [&m, c, mayMiss](double h) { return Generated(m, c, h, mayMiss); });
}

bool ParseRid(const QString &text, qint32 &rid) {
  bool ok = false;
  rid = text.trimmed().toInt(&ok);
  return ok;
}

// The meter named by item `index`; an error text when there is none.
QString FindMeter(TRequest &r, size_t index, int system, TMeter &m) {
  qint32 rid = 0;
  if (!ParseRid(r.Text(index), rid))
    return QStringLiteral("not an identifier: \"%1\"").arg(r.Text(index));
  const TNetDevice *d = r.Ctx.Network.FindDevice(rid);
  if (!d)
    return QStringLiteral("no meter %1").arg(rid);
  m.Device = d;
  m.Family = d->Family ? d->Family : TFamilyRegistry::Instance().FamilyOf(d->Code);
  if (!m.Family)
    return QStringLiteral("no family for meter %1").arg(rid);
  m.System = system >= 1 && system <= int(d->Systems.size()) ? system : 1;
  m.Channels = m.Family->MeterChannels(*d, m.System);
  m.Flow = FlowTargetsOf(r.Ctx, *d);
  return {};
}

int SystemItem(TRequest &r, size_t index) {
  bool ok = false;
  int v = r.Text(index).trimmed().toInt(&ok);
  return ok ? v : 1;
}

namespace {
bool Hourly(const QString &word) { return word.isEmpty() || word == QStringLiteral("Часовой"); }
bool Monthly(const QString &word) { return word == QStringLiteral("Месячный"); }
// When the period of an archive row stamped `t` ends.
double PeriodEnd(const QString &word, double t) {
  if (Hourly(word))
    return t;
  if (Monthly(word)) {
    const QDate d = DaysToDate(t);
    return DateToDays(QDate(d.year(), d.month(), 1).addMonths(1));
  }
  return DateOf(t) + 1;
}
} // namespace

double RowHour(const QString &word, double t) { return HourIndex(PeriodEnd(word, t)); }

double LatestData(const TServerContext &ctx, const TNetDevice &device) {
  for (const TNetTerminal &t : ctx.Network.Terminals)
    if (t.RID == device.TerminalRID && !t.Status)
      return std::min(NowDays(), ctx.StartedDays - t.OfflineHours / 24.0);
  return NowDays();
}

// Row times for a report word and period, none later than `until`.
bool RowTimes(const QString &word, const QString &fromText, const QString &toText, std::vector<double> &times,
              QString &error, double until, bool wholePeriods) {
  double from = 0, to = 0;
  if (!TryStrToDateTime(fromText, from) || !TryStrToDateTime(toText, to)) {
    error = QStringLiteral("not a period: \"%1\" - \"%2\"").arg(fromText, toText);
    return false;
  }
  const double now = until < 0 ? NowDays() : until;
  auto push = [&](double t) {
    if ((wholePeriods ? PeriodEnd(word, t) : t) > now + 1e-9)
      return false;
    times.push_back(t);
    return times.size() <= size_t(kMaxRows);
  };
  if (word == QStringLiteral("Часовой")) {
    for (double h = HourIndex(std::floor(from * 24) / 24); ; ++h) {
      double t = EncodeDateTime(2000, 1, 1) + h / 24.0;
      if (t > to + 1e-9 || !push(t))
        break;
    }
  } else if (word == QStringLiteral("Месячный")) {
    QDate d = DaysToDate(from), end = DaysToDate(to);
    for (QDate m(d.year(), d.month(), 1); m <= end; m = m.addMonths(1))
      if (!push(DateToDays(m)))
        break;
  } else {
    for (double d = DateOf(from); d <= DateOf(to) + 1e-9; d += 1)
      if (!push(d))
        break;
  }
  if (times.size() > size_t(kMaxRows)) {
    error = QStringLiteral("period too long");
    return false;
  }
  return true;
}

} // namespace reportdata

namespace {
using namespace reportdata;

// `times` are the rows' stamps; each row holds the registers at the end of
// its period (`byDay`: a day's end for every row, as latest readings stamped
// by day are).
void WriteTable(TAnswer &a, const TMeter &m, const QString &word, const std::vector<double> &times,
                bool byDay = false) {
  const TMeterReadings readings(m, word);
  a.Integer(static_cast<qint32>(m.Channels.size() + 1));
  a.Integer(static_cast<qint32>(times.size() + 1));
  a.Text(QStringLiteral("Дата"));
  for (const TReportChannel &ch : m.Channels)
    a.Text(ch.Header);
  for (double t : times) {
    a.DateTime(t);
    const double hour = byDay ? HourIndex(DateOf(t) + 1) : RowHour(word, t);
    for (size_t c = 0; c < m.Channels.size(); ++c)
      a.Text(readings.At(c, hour));
  }
}

TReply Data(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, SystemItem(r, 1), m);
  std::vector<double> times;
  // A row once its whole period has passed, and nothing after the
  // terminal was last heard.
  if (error.isEmpty())
    RowTimes(r.Text(2), r.Text(3), r.Text(4), times, error, LatestData(r.Ctx, *m.Device), true);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  TAnswer a;
  WriteTable(a, m, r.Text(2), times);
  return TReply::Answer(a);
}

TReply Units(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, 1, m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  // Every system's channels: the request does not name one.
  std::vector<std::pair<QString, QString>> pairs;
  for (int s = 1; s <= qMax<int>(1, int(m.Device->Systems.size())); ++s)
    for (const TReportChannel &ch : m.Family->MeterChannels(*m.Device, s))
      if (!ch.UnitName.isEmpty() &&
          std::find_if(pairs.begin(), pairs.end(), [&](const auto &p) { return p.first == ch.UnitName; }) == pairs.end())
        pairs.emplace_back(ch.UnitName, ch.Unit);
  TAnswer a;
  a.Integer(static_cast<qint32>(pairs.size())).Integer(static_cast<qint32>(pairs.size()));
  for (const auto &[name, unit] : pairs)
    a.Text(name).Text(unit);
  return TReply::Answer(a);
}

TReply Situations(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, SystemItem(r, 2), m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  double from = 0, to = 0;
  std::vector<std::pair<double, const TCatalogueSituation *>> rows;
  // Empty texts (a monthly request): the last thirty days.
  if (r.Text(3).isEmpty() && r.Text(4).isEmpty()) {
    to = DateOf(NowDays()) + 1;
    from = to - 30;
  } else if (!TryStrToDateTime(r.Text(3), from) || !TryStrToDateTime(r.Text(4), to)) {
    return TReply::Refuse(QStringLiteral("not a period"));
  }
  const TSituationsInfo info = m.Family->Situations(m.Device->Code);
  const auto &catalogue = info.Catalogue ? *info.Catalogue : Catalogue::HeatSituations();
  int total = 0;
  for (const auto &s : catalogue)
    total += s.Weight;
  const double now = NowDays();
  const quint64 seed = m.Device->DataSeed ^ (quint64(m.System) << 56) ^ 0xE44;
  for (double h = HourIndex(from); h < HourIndex(to) && rows.size() < size_t(kMaxRows); ++h) {
    const auto hi = static_cast<quint64>(static_cast<qint64>(h));
    if (Unit(seed, 1, hi) >= 0.02)
      continue;
    double t = EncodeDateTime(2000, 1, 1) + (h + std::floor(Unit(seed, 2, hi) * 60) / 60.0) / 24.0;
    if (t > now)
      break;
    int pick = static_cast<int>(Unit(seed, 3, hi) * total);
    const TCatalogueSituation *s = &catalogue.front();
    for (const auto &c : catalogue) {
      s = &c;
      if ((pick -= c.Weight) < 0)
        break;
    }
    rows.emplace_back(t, s);
  }
  TAnswer a;
  if (!info.Columns.isEmpty()) {
    // The meter's own columns: a header row, then date-time, code, text and
    // empty cells for any further column.
    a.Integer(static_cast<qint32>(info.Columns.size())).Integer(static_cast<qint32>(rows.size() + 1));
    for (const QString &c : info.Columns)
      a.Text(c);
    for (const auto &[t, s] : rows) {
      a.DateTime(t).Text(s->Code).Text(s->Text);
      for (qsizetype c = 3; c < info.Columns.size(); ++c)
        a.Text(QString());
    }
    return TReply::Answer(a);
  }
  if (m.Family->SituationsWithHeader(m.Device->Code)) {
    a.Integer(3).Integer(static_cast<qint32>(rows.size() + 1));
    a.Text(QStringLiteral("Дата")).Text(QStringLiteral("Код")).Text(QStringLiteral("Описание"));
  } else {
    a.Integer(static_cast<qint32>(rows.size())).Integer(static_cast<qint32>(rows.size()));
  }
  for (const auto &[t, s] : rows)
    a.DateTime(t).Text(s->Code).Text(s->Text);
  return TReply::Answer(a);
}

TReply LastData(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, SystemItem(r, 1), m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  double from = 0, to = 0;
  const double now = std::floor(LatestData(r.Ctx, *m.Device) * 24) / 24;
  if (!TryStrToDateTime(r.Text(3), from) || !TryStrToDateTime(r.Text(4), to))
    from = to = now;
  TAnswer a;
  if (!SameSecond(from, to) && m.Family->LatestByDay(m.Device->Code)) {
    // Stamped by the day whose end they were read at: the last one is the
    // newest day that has ended.
    const double lastDay = DateOf(now) - 1;
    WriteTable(a, m, QString(), {qMin(DateOf(from), lastDay), qMin(DateOf(to), lastDay)}, true);
    return TReply::Answer(a);
  }
  // The first row is the reading at the start, the last the newest one up to
  // the end (a one-day request means "now").
  std::vector<double> times{qMin(from, now), SameSecond(from, to) ? now : qMin(to, now)};
  // The latest readings are the registers themselves, whatever archive word
  // the request names: no word for the family.
  WriteTable(a, m, QString(), times);
  return TReply::Answer(a);
}

const QString kParams = QStringLiteral("params");

TReply Params(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, SystemItem(r, 1), m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  // What the workstation saved is what it reads back.
  const QJsonValue stored = r.Ctx.State.Section(kParams).value(QString::number(m.Device->RID));
  if (stored.isObject())
    return TReply::Answer(m.Family->StoredReportParams(*m.Device, m.System, stored.toObject()));
  return TReply::Answer(m.Family->ReportParams(*m.Device, m.System));
}

// --------------------------------------------------------------- writes

const QString kColumns = QStringLiteral("columns");
const QString kBounds = QStringLiteral("bounds");

void Store(TServerContext &ctx, const QString &section, const QString &key, const QJsonValue &value) {
  QJsonObject s = ctx.State.Section(section);
  s.insert(key, value);
  ctx.State.SetSection(section, s);
  ctx.SaveState();
}

TReply StoreParams(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, 1, m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  TMemoryStream &b = r.Buffer(1);
  QJsonObject entry;
  QJsonArray rows;
  try {
    int count = b.ReadByte();
    entry.insert(QStringLiteral("Config"), b.ReadText());
    for (int i = 0; i < count; ++i) {
      QString du = b.ReadText(), gmin = b.ReadText(), gmax = b.ReadText();
      rows.append(QJsonObject{{QStringLiteral("DU"), du}, {QStringLiteral("Gmin"), gmin}, {QStringLiteral("Gmax"), gmax}});
    }
  } catch (const std::exception &) {
    return TReply::Refuse(QStringLiteral("malformed parameters"));
  }
  entry.insert(QStringLiteral("Rows"), rows);
  Store(r.Ctx, kParams, QString::number(m.Device->RID), entry);
  return TReply::Answer(QByteArray());
}

QString ColumnsKey(const TMeter &m) { return QStringLiteral("%1/%2").arg(m.Device->RID).arg(m.System); }

TReply Columns(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, SystemItem(r, 1), m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  QJsonValue stored = r.Ctx.State.Section(kColumns).value(ColumnsKey(m));
  // Nothing chosen yet: an empty list, which the workstation shows as all.
  QStringList names;
  for (const QJsonValue &v : stored.toArray())
    names << v.toString();
  TAnswer a;
  a.Integer(static_cast<qint32>(names.size())).Integer(static_cast<qint32>(names.size()));
  for (const QString &n : names)
    a.Text(n);
  return TReply::Answer(a);
}

TReply StoreColumns(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, SystemItem(r, 1), m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  TMemoryStream &b = r.Buffer(2);
  QJsonArray names;
  try {
    int count = b.ReadByte();
    for (int i = 0; i < count; ++i)
      names.append(b.ReadText());
  } catch (const std::exception &) {
    return TReply::Refuse(QStringLiteral("malformed column list"));
  }
  Store(r.Ctx, kColumns, ColumnsKey(m), names);
  return TReply::Answer(QByteArray());
}

QString BoundsKey(const TMeter &m, const QString &archive) {
  return QStringLiteral("%1/%2").arg(m.Device->RID).arg(archive.isEmpty() ? QStringLiteral("-") : archive);
}

TReply Bounds(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, 1, m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  struct TEntry {
    QString Name;
    QString Min, Max;
  };
  std::vector<TEntry> entries;
  QJsonValue stored = r.Ctx.State.Section(kBounds).value(BoundsKey(m, r.Text(1)));
  if (stored.isArray()) {
    for (const QJsonValue &v : stored.toArray()) {
      QJsonObject o = v.toObject();
      entries.push_back({o.value(QStringLiteral("Name")).toString(), FloatToStr(o.value(QStringLiteral("Min")).toDouble()),
                         FloatToStr(o.value(QStringLiteral("Max")).toDouble())});
    }
  } else {
    // Defaults: the usual range of each measured value.
    for (const TReportChannel &ch : m.Channels)
      if (ch.Kind == TReportChannel::Instant)
        entries.push_back({ch.Header, QString::number(ch.Base - ch.Rate * 1.5, 'f', 2),
                           QString::number(ch.Base + ch.Rate * 1.5, 'f', 2)});
  }
  TAnswer a;
  a.Integer(static_cast<qint32>(entries.size() * 2));
  for (const TEntry &e : entries) {
    a.Text(e.Name).Text(QStringLiteral("min")).Text(e.Min);
    a.Text(e.Name).Text(QStringLiteral("max")).Text(e.Max);
  }
  return TReply::Answer(a);
}

TReply StoreBounds(TRequest &r) {
  TMeter m;
  QString error = FindMeter(r, 0, 1, m);
  if (!error.isEmpty())
    return TReply::Refuse(error);
  TMemoryStream &b = r.Buffer(2);
  QJsonArray entries;
  try {
    int count = b.ReadByte();
    for (int i = 0; i < count; ++i) {
      QString name = b.ReadText();
      double lo = b.ReadDouble(), hi = b.ReadDouble();
      if (!std::isfinite(lo) || !std::isfinite(hi))
        return TReply::Refuse(QStringLiteral("bound of %1 is not a number").arg(name));
      entries.append(QJsonObject{{QStringLiteral("Name"), name}, {QStringLiteral("Min"), lo}, {QStringLiteral("Max"), hi}});
    }
    if (b.Remaining() != 0)
      return TReply::Refuse(QStringLiteral("bytes after the bounds"));
  } catch (const std::exception &) {
    return TReply::Refuse(QStringLiteral("malformed bounds"));
  }
  Store(r.Ctx, kBounds, BoundsKey(m, r.Text(1)), entries);
  return TReply::Answer(QByteArray());
}

} // namespace

void RegisterReportCommands(TCommandTable &t) {
  const std::vector<TDataType> s2{dtString, dtString}, s3{dtString, dtString, dtString},
      s5{dtString, dtString, dtString, dtString, dtString};
  t.Add({ctRead, cmdReportUnits, QStringLiteral("report units"), {dtString}, true, Units});
  t.Add({ctRead, cmdReportData, QStringLiteral("report data"), s5, true, Data});
  t.Add({ctRead, cmdReportErrors, QStringLiteral("abnormal situations"), s5, true, Situations});
  t.Add({ctRead, cmdReportParams, QStringLiteral("meter parameters"), s2, true, Params});
  t.Add({ctRead, cmdReportLastData, QStringLiteral("latest readings"), s5, true, LastData});
  t.Add({ctRead, cmdReportTemperature, QStringLiteral("outdoor temperature"), s3, true, OutdoorTemperature});
  t.Add({ctWrite, cmdSetReportParams, QStringLiteral("meter parameters write"), {dtString, dtBuff}, true, StoreParams});
  t.Add({ctRead, cmdColumns, QStringLiteral("report columns"), s2, true, Columns});
  t.Add({ctWrite, cmdSetColumns, QStringLiteral("report columns write"), {dtString, dtString, dtBuff}, true, StoreColumns});
  t.Add({ctRead, cmdBoundary, QStringLiteral("column bounds"), s2, true, Bounds});
  t.Add({ctWrite, cmdSetBoundary, QStringLiteral("column bounds write"), {dtString, dtString, dtBuff}, true, StoreBounds});
  RegisterSummaryCommands(t);
}
