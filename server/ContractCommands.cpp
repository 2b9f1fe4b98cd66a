// Contracts of metered objects (1,1601)/(2,1611) and their reference lists
// (1,1602..1604). Written contracts are kept in the state file, section
// "contracts": {objectRID: {User, Number, Date "yyyy-MM-dd", TempScheduleRID,
// TempDeflex, ..., HWTypeRID, Loads: [{RID, Month, CH, HW}]}}.
#include "Commands.h"
#include "Contracts.h"
#include "Random.h"

#include "core/FormatSettings.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace {

// Objects are keyed in this section by their identifier as decimal text, since JSON object keys
// are strings.
const QString kSection = QStringLiteral("contracts");
constexpr int kMonths = 12;

// The list starts at index 0 while months count from 1, so callers index it with month - 1.
const QStringList &MonthNames() {
  static const QStringList names = {
      QStringLiteral("Январь"), QStringLiteral("Февраль"), QStringLiteral("Март"),    QStringLiteral("Апрель"),
      QStringLiteral("Май"),    QStringLiteral("Июнь"),    QStringLiteral("Июль"),    QStringLiteral("Август"),
      QStringLiteral("Сентябрь"), QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"), QStringLiteral("Декабрь")};
  return names;
}

struct THWType {
  qint32 RID;
  QString Name;
};
// Contracts store the RID and not the position in this list, so entries may be reordered, but a
// changed number would alter the meaning of contracts already written to the state file.
const std::vector<THWType> &HWTypes() {
  static const std::vector<THWType> types = {{1, QStringLiteral("Тупиковая ГВС")},
                                             {2, QStringLiteral("ГВС с циркуляцией")},
                                             {3, QStringLiteral("Открытая система ГВС")}};
  return types;
}

// Compares the identifier of the metered object, not the terminal's own RID. The first match wins,
// and the pointer leads into the network's terminal list, so it must not be kept across a change
// of that list.
const TNetTerminal *FindObject(const TNetwork &net, qint32 objectRid) {
  for (const TNetTerminal &t : net.Terminals)
    if (t.ObjectRID == objectRid)
      return &t;
  return nullptr;
}

// Identifiers of monthly loads are large on purpose: a client that keeps
// them in a byte would send back another number.
qint32 LoadRid(qint32 objectRid, int month) { return objectRid * 100 + month; }

// Makes up a contract without storing it. The seed depends on the object identifier alone, and the
// fields are drawn from one generator in sequence, so adding or removing a draw in the middle
// shifts the values of the fields after it.
std::optional<TNetContract> Generated(const TNetTerminal &t) {
  TRandom rnd(static_cast<quint64>(t.ObjectRID) * 2654435761ull + 17);
  // A few objects have no contract yet.
  if (rnd.Chance(0.15))
    return std::nullopt;
  TNetContract c;
  // The whole list is built before the pick, so the school number is drawn even when another name
  // is chosen.
  c.User = rnd.Pick(QStringList{QStringLiteral("ООО \"Теплосервис\""), QStringLiteral("ТСЖ \"Наш дом\""),
                                QStringLiteral("МБОУ СОШ №%1").arg(rnd.Int(1, 60)),
                                QStringLiteral("ЖСК \"Рассвет\""), QStringLiteral("ИП Кузнецов А.В.")});
  // Days stop at 28 so that the date exists in every month, February included.
  const QDate signedOn(rnd.Int(2015, 2024), rnd.Int(1, 12), rnd.Int(1, 28));
  c.Number = QStringLiteral("%1-ТС/%2").arg(rnd.Int(100, 9999)).arg(signedOn.year());
  c.Date = DateToDays(signedOn);
  // Draws a position in the list and stores that entry's RID, so a generated contract refers to a
  // schedule that FindTemperatureSchedule can find.
  c.TempScheduleRID = TemperatureSchedules()[static_cast<size_t>(rnd.Int(0, int(TemperatureSchedules().size()) - 1))].RID;
  c.TempDeflex = 3;
  c.FlowPmin = rnd.Int(4, 5);
  c.FlowPmax = rnd.Int(6, 8);
  c.Tmin = 60;
  c.Tmax = 75;
  c.TDeflexDay = 5;
  c.TDeflexNight = 10;
  c.HWTypeRID = HWTypes()[static_cast<size_t>(rnd.Int(0, int(HWTypes().size()) - 1))].RID;
  // Heating load follows the season (Gcal), hot water stays about even.
  const double season[kMonths] = {1.0, 0.9, 0.75, 0.45, 0.1, 0, 0, 0, 0.15, 0.5, 0.75, 0.95};
  // Whole tenths: the heating peak lies between 4.0 and 40.0, hot water between 0.5 and 6.0. With
  // a peak of 20.0 January gets "20.00", April 20.0 * 0.45 = "9.00" and June "0.00". Hot water of
  // 3.0 falls to "2.40" from June to August.
  const double peak = rnd.Int(40, 400) / 10.0, water = rnd.Int(5, 60) / 10.0;
  for (int m = 1; m <= kMonths; ++m)
    c.Loads.push_back({LoadRid(t.ObjectRID, m), m, QString::number(peak * season[m - 1], 'f', 2),
                       QString::number(water * (m >= 6 && m <= 8 ? 0.8 : 1.0), 'f', 2)});
  return c;
}

// The key names must stay equal to those in FromJson, because a key that is renamed on one side
// reads back as empty or zero. The loads keep CH and HW as texts, so their decimals survive
// unchanged.
QJsonObject ToJson(const TNetContract &c) {
  QJsonArray loads;
  for (const TNetContractLoad &l : c.Loads)
    loads.append(QJsonObject{{QStringLiteral("RID"), l.RID},
                             {QStringLiteral("Month"), l.Month},
                             {QStringLiteral("CH"), l.CH},
                             {QStringLiteral("HW"), l.HW}});
  return {{QStringLiteral("User"), c.User},
          {QStringLiteral("Number"), c.Number},
          {QStringLiteral("Date"), DaysToDate(c.Date).toString(Qt::ISODate)},
          {QStringLiteral("TempScheduleRID"), c.TempScheduleRID},
          {QStringLiteral("TempDeflex"), c.TempDeflex},
          {QStringLiteral("FlowPmin"), c.FlowPmin},
          {QStringLiteral("FlowPmax"), c.FlowPmax},
          {QStringLiteral("Tmin"), c.Tmin},
          {QStringLiteral("Tmax"), c.Tmax},
          {QStringLiteral("TDeflexDay"), c.TDeflexDay},
          {QStringLiteral("TDeflexNight"), c.TDeflexNight},
          {QStringLiteral("HWTypeRID"), c.HWTypeRID},
          {QStringLiteral("Loads"), loads}};
}

// Missing keys do not fail: Qt returns an empty text, 0 or an empty array for them, so an
// incomplete entry still gives a contract.
TNetContract FromJson(const QJsonObject &o) {
  TNetContract c;
  c.User = o.value(QStringLiteral("User")).toString();
  c.Number = o.value(QStringLiteral("Number")).toString();
  QDate date = QDate::fromString(o.value(QStringLiteral("Date")).toString(), Qt::ISODate);
  // An absent or unreadable date becomes day count 0, the same as the default of the field.
  c.Date = date.isValid() ? DateToDays(date) : 0;
  c.TempScheduleRID = o.value(QStringLiteral("TempScheduleRID")).toInt();
  c.TempDeflex = o.value(QStringLiteral("TempDeflex")).toDouble();
  c.FlowPmin = o.value(QStringLiteral("FlowPmin")).toDouble();
  c.FlowPmax = o.value(QStringLiteral("FlowPmax")).toDouble();
  c.Tmin = o.value(QStringLiteral("Tmin")).toDouble();
  c.Tmax = o.value(QStringLiteral("Tmax")).toDouble();
  c.TDeflexDay = o.value(QStringLiteral("TDeflexDay")).toDouble();
  c.TDeflexNight = o.value(QStringLiteral("TDeflexNight")).toDouble();
  c.HWTypeRID = o.value(QStringLiteral("HWTypeRID")).toInt();
  for (const QJsonValue &v : o.value(QStringLiteral("Loads")).toArray()) {
    QJsonObject l = v.toObject();
    c.Loads.push_back({l.value(QStringLiteral("RID")).toInt(), l.value(QStringLiteral("Month")).toInt(),
                       l.value(QStringLiteral("CH")).toString(), l.value(QStringLiteral("HW")).toString()});
  }
  return c;
}

// Spaces around the number are accepted, an empty text is not. On failure v is set to 0, so
// callers have to look at the result before using it.
bool ParseInt(const QString &text, qint32 &v) {
  bool ok = false;
  v = text.trimmed().toInt(&ok);
  return ok;
}

// Common answer form of the three reference lists: the count, then an identifier and a name for
// each entry. An empty list gives just the count 0.
TReply NamedList(const std::vector<std::pair<qint32, QString>> &items) {
  TAnswer a;
  a.Integer(static_cast<qint32>(items.size()));
  for (const auto &[rid, name] : items)
    a.Number(rid).Text(name);
  return TReply::Answer(a);
}

// Answers with the contract fields in the same order in which Write takes them: user, number,
// date, schedule, seven figures, hot-water type, load count, loads. A field added to one of the
// two needs its place in the other and in the JSON functions.
TReply Read(TRequest &r) {
  qint32 object = 0;
  if (!ParseInt(r.Text(0), object))
    return TReply::Refuse(QStringLiteral("not an object: \"%1\"").arg(r.Text(0)));
  std::optional<TNetContract> c = FindContract(r.Ctx, object);
  if (!c)
    return TReply::Refuse(QStringLiteral("no contract for object %1").arg(object));
  TAnswer a;
  a.Text(c->User).Text(c->Number).Date(c->Date).Number(c->TempScheduleRID);
  // The order of this list is the order in the answer. It matches the list of pointers in Write,
  // and swapping two entries here would exchange their values for the client without any error.
  for (double v : {c->TempDeflex, c->FlowPmin, c->FlowPmax, c->Tmin, c->Tmax, c->TDeflexDay, c->TDeflexNight})
    a.Text(FloatToStr(v));
  a.Number(c->HWTypeRID);
  a.Integer(static_cast<qint32>(c->Loads.size()));
  for (const TNetContractLoad &l : c->Loads)
    a.Number(l.RID).Number(l.Month).Text(l.CH).Text(l.HW);
  return TReply::Answer(a);
}

// Every field is checked before anything is stored: a malformed write
// leaves the stored contract as it was.
TReply Write(TRequest &r) {
  qint32 object = 0;
  if (!ParseInt(r.Text(0), object) || !FindObject(r.Ctx.Network, object))
    return TReply::Refuse(QStringLiteral("no object \"%1\"").arg(r.Text(0)));
  // Fields are collected in this local contract, and each refusal below simply drops it. The state
  // is touched after the last check.
  TNetContract c;
  try {
    // Buffer rewinds the stream, so reading starts at the first field. It stands inside the try
    // because it throws when the item is no buffer.
    TMemoryStream &b = r.Buffer(1);
    c.User = b.ReadText();
    c.Number = b.ReadText();
    const QString dateText = b.ReadText();
    if (!TryStrToDate(dateText, c.Date))
      return TReply::Refuse(QStringLiteral("not a date: \"%1\"").arg(dateText));
    const QString scheduleText = b.ReadText();
    // The schedule must exist in the list, not merely be a number: with the present list "3"
    // passes and "5" is refused.
    if (!ParseInt(scheduleText, c.TempScheduleRID) || !FindTemperatureSchedule(c.TempScheduleRID))
      return TReply::Refuse(QStringLiteral("no temperature schedule \"%1\"").arg(scheduleText));
    // The loop writes through pointers straight into the contract, in the order Read sends the
    // values. Infinity and NaN are refused because JSON has no number form for them and the state
    // file could not hold them.
    for (double *v : {&c.TempDeflex, &c.FlowPmin, &c.FlowPmax, &c.Tmin, &c.Tmax, &c.TDeflexDay, &c.TDeflexNight}) {
      const QString text = b.ReadText();
      if (!TryStrToFloat(text, *v) || !std::isfinite(*v))
        return TReply::Refuse(QStringLiteral("not a number: \"%1\"").arg(text));
    }
    const QString hwText = b.ReadText();
    if (!ParseInt(hwText, c.HWTypeRID))
      return TReply::Refuse(QStringLiteral("not a hot-water type: \"%1\"").arg(hwText));
    // The count is held against the bytes left before any load is read: with 100 bytes remaining,
    // 100 / 16 = 6, so a count of 7 is refused. A count of 0 is accepted and stores a contract
    // without loads.
    const qint32 m = b.ReadInteger();
    // One load per month of the contract's year: a longer list would only
    // make every later state write slower.
    if (m < 0 || m > kMonths || m > b.Remaining() / 16)
      return TReply::Refuse(QStringLiteral("bad load count %1").arg(m));
    // Catches a month that is sent twice. Months may be left out and may come in any order, and
    // the loads are stored in the order received.
    QSet<qint32> months;
    for (qint32 i = 0; i < m; ++i) {
      TNetContractLoad l;
      const QString rid = b.ReadText(), month = b.ReadText();
      if (!ParseInt(rid, l.RID) || !ParseInt(month, l.Month) || l.Month < 1 || l.Month > kMonths)
        return TReply::Refuse(QStringLiteral("bad monthly load \"%1\", \"%2\"").arg(rid, month));
      if (months.contains(l.Month))
        return TReply::Refuse(QStringLiteral("month %1 twice").arg(l.Month));
      months.insert(l.Month);
      // Both loads stay the texts the client sent and are not parsed as numbers. An identifier of
      // 0 is then replaced: object 1234 and month 5 give 1234 * 100 + 5 = 123405.
      l.CH = b.ReadText();
      l.HW = b.ReadText();
      // A new load (identifier 0) gets its own identifier.
      if (l.RID == 0)
        l.RID = LoadRid(object, l.Month);
      c.Loads.push_back(std::move(l));
    }
    // Leftover bytes mean the sender used another layout than the one read here, so the fields
    // above may be wrong even though each of them parsed.
    if (b.Remaining() != 0)
      return TReply::Refuse(QStringLiteral("bytes after the contract"));
  } catch (const std::exception &) {
    return TReply::Refuse(QStringLiteral("malformed contract"));
  }
  // Works on a copy of the whole section and puts it back, which keeps the contracts of other
  // objects. An earlier contract of this object is replaced as a whole, not merged field by field.
  QJsonObject section = r.Ctx.State.Section(kSection);
  section.insert(QString::number(object), ToJson(c));
  r.Ctx.State.SetSection(kSection, section);
  // The new contract already counts for later reads at this point, since FindContract looks into
  // the state in memory.
  r.Ctx.SaveState();
  return TReply::Answer(QByteArray());
}

} // namespace

double TNetTemperatureSchedule::SupplyAt(double outdoor) const {
  // The usual quality regulation curve of radiator heating, with the
  // minimum the hot water needs ("the break") on the high schedules.
  constexpr double inside = 20;
  // The clamp keeps the load at 0 when it is warmer than 20 outside, where a negative base would
  // make pow return NaN, and at 1 when it is colder than the design temperature.
  const double load = std::clamp((inside - outdoor) / (inside - DesignOutdoor), 0.0, 1.0);
  const double mean = (SupplyAtDesign + ReturnAtDesign) / 2 - inside;
  double t = inside + mean * std::pow(load, 0.8) + (SupplyAtDesign - ReturnAtDesign) / 2 * load;
  // For 130/70 at 10 degrees outside the curve gives about 50, which is raised to 70. The 95/70
  // schedule does not pass the test and may fall to 20.
  if (SupplyAtDesign > 95)
    t = std::max(t, 70.0);
  return t;
}

// The entries leave DesignOutdoor at its default of -26. Their RIDs are written into stored
// contracts, so an existing number must keep its meaning.
const std::vector<TNetTemperatureSchedule> &TemperatureSchedules() {
  static const std::vector<TNetTemperatureSchedule> schedules = {
      {1, QStringLiteral("95/70"), 95, 70},
      {2, QStringLiteral("105/70"), 105, 70},
      {3, QStringLiteral("130/70"), 130, 70},
      {4, QStringLiteral("150/70"), 150, 70},
  };
  return schedules;
}

QString HWTypeName(qint32 rid) {
  for (const THWType &t : HWTypes())
    if (t.RID == rid)
      return t.Name;
  return {};
}

// The list is static and constant, so the returned pointer stays valid while the program runs. An
// unknown RID gives nullptr, which Write uses as its existence check.
const TNetTemperatureSchedule *FindTemperatureSchedule(qint32 rid) {
  for (const TNetTemperatureSchedule &s : TemperatureSchedules())
    if (s.RID == rid)
      return &s;
  return nullptr;
}

// A stored contract is taken first and hides the generated one completely. Without one the
// contract is generated anew on each call, and the result is empty when the object is unknown or
// is one of those drawn without a contract.
std::optional<TNetContract> FindContract(const TServerContext &ctx, qint32 objectRid) {
  QJsonValue stored = ctx.State.Section(kSection).value(QString::number(objectRid));
  if (stored.isObject())
    return FromJson(stored.toObject());
  const TNetTerminal *t = FindObject(ctx.Network, objectRid);
  return t ? Generated(*t) : std::nullopt;
}

// The item lists must agree with the indexes the handlers use: Read takes text 0, Write takes text
// 0 and buffer 1.
void RegisterContractCommands(TCommandTable &t) {
  t.Add({ctRead, cmdContractData, QStringLiteral("contract"), {dtString}, true, Read});
  t.Add({ctWrite, cmdSetContractData, QStringLiteral("contract write"), {dtString, dtBuff}, true, Write});
  t.Add({ctRead, cmdTemperatureSchedule, QStringLiteral("temperature schedules"), {}, true, [](TRequest &) {
           std::vector<std::pair<qint32, QString>> items;
           for (const TNetTemperatureSchedule &s : TemperatureSchedules())
             items.emplace_back(s.RID, s.Name);
           return NamedList(items);
         }});
  // The identifiers sent are 1 to 12, the same values that Write accepts as the month of a load.
  t.Add({ctRead, cmdMonthList, QStringLiteral("months"), {}, true, [](TRequest &) {
           std::vector<std::pair<qint32, QString>> items;
           for (int m = 1; m <= kMonths; ++m)
             items.emplace_back(m, MonthNames()[m - 1]);
           return NamedList(items);
         }});
  t.Add({ctRead, cmdHWTypes, QStringLiteral("hot-water types"), {}, true, [](TRequest &) {
           std::vector<std::pair<qint32, QString>> items;
           for (const THWType &h : HWTypes())
             items.emplace_back(h.RID, h.Name);
           return NamedList(items);
         }});
}
