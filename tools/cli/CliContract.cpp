// orvent-cli contract: the service contract of a terminal's object, read as
// JSON with the record's field names, or written from the same JSON.
#include "CliCommands.h"

#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>

namespace {

struct TLimit {
  const char *Name;
  double TContractData::*Field;
};
const TLimit kLimits[] = {
    {"TempDeflex", &TContractData::TempDeflex}, {"FlowPmin", &TContractData::FlowPmin},
    {"FlowPmax", &TContractData::FlowPmax},     {"Tmin", &TContractData::Tmin},
    {"Tmax", &TContractData::Tmax},             {"TDeflexDay", &TContractData::TDeflexDay},
    {"TDeflexNight", &TContractData::TDeflexNight},
};

QJsonObject ContractJson(const TContractData &c, const TContractQMounths &months) {
  QJsonObject o{{QStringLiteral("Terminal"), c.Terminal ? c.Terminal->RID : 0},
                {QStringLiteral("User"), c.User},
                {QStringLiteral("Self"), QJsonObject{{QStringLiteral("Name"), c.Self.Name},
                                                     {QStringLiteral("Date"), DaysToDate(c.Self.Date).toString(Qt::ISODate)}}},
                {QStringLiteral("TempScheduleRID"), c.TempScheduleRID},
                {QStringLiteral("HWTypeRID"), c.HWTypeRID}};
  for (const TLimit &l : kLimits)
    o.insert(QLatin1String(l.Name), c.*l.Field);
  QJsonArray q;
  for (const TContractQItem &item : c.Q) {
    QString name;
    for (const TContractQMounth &m : months)
      if (m.RID == item.Mounth.RID)
        name = m.Name;
    q.append(QJsonObject{{QStringLiteral("RID"), item.RID},
                         {QStringLiteral("Mounth"), QJsonObject{{QStringLiteral("RID"), item.Mounth.RID},
                                                                {QStringLiteral("Name"), name}}},
                         {QStringLiteral("CH"), item.CH},
                         {QStringLiteral("HW"), item.HW}});
  }
  o.insert(QStringLiteral("Q"), q);
  return o;
}

bool Integer(const QJsonValue &v, qint32 &out) {
  if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInt()))
    return false;
  out = v.toInt();
  return true;
}

// The JSON that `contract` prints, back into a record; false with the field
// that does not fit.
bool ContractFromJson(const QJsonObject &o, TContractData &c, QString &error) {
  const auto fail = [&error](const QString &field) {
    error = QStringLiteral("Неверное поле \"%1\" в описании договора").arg(field);
    return false;
  };
  if (!o.value(QStringLiteral("User")).isString())
    return fail(QStringLiteral("User"));
  c.User = o.value(QStringLiteral("User")).toString();
  const QJsonObject self = o.value(QStringLiteral("Self")).toObject();
  if (!self.value(QStringLiteral("Name")).isString())
    return fail(QStringLiteral("Self.Name"));
  c.Self.Name = self.value(QStringLiteral("Name")).toString();
  const QDate date = QDate::fromString(self.value(QStringLiteral("Date")).toString(), Qt::ISODate);
  if (!date.isValid())
    return fail(QStringLiteral("Self.Date"));
  c.Self.Date = DateToDays(date);
  if (!Integer(o.value(QStringLiteral("TempScheduleRID")), c.TempScheduleRID))
    return fail(QStringLiteral("TempScheduleRID"));
  if (!Integer(o.value(QStringLiteral("HWTypeRID")), c.HWTypeRID))
    return fail(QStringLiteral("HWTypeRID"));
  for (const TLimit &l : kLimits) {
    const QJsonValue v = o.value(QLatin1String(l.Name));
    if (!v.isDouble())
      return fail(QLatin1String(l.Name));
    c.*l.Field = v.toDouble();
  }
  c.Q.clear();
  for (const QJsonValue &v : o.value(QStringLiteral("Q")).toArray()) {
    const QJsonObject item = v.toObject();
    TContractQItem q;
    if (!Integer(item.value(QStringLiteral("RID")), q.RID) ||
        !Integer(item.value(QStringLiteral("Mounth")).toObject().value(QStringLiteral("RID")), q.Mounth.RID))
      return fail(QStringLiteral("Q"));
    q.CH = item.value(QStringLiteral("CH")).toString();
    q.HW = item.value(QStringLiteral("HW")).toString();
    c.Q.push_back(std::move(q));
  }
  return true;
}

bool Contract(TCliContext &c) {
  bool ok = false;
  const qint32 rid = CliOption(c.args, QStringLiteral("--terminal")).toInt(&ok);
  if (!ok) {
    c.error = QStringLiteral("Не указан терминал: --terminal RID");
    return false;
  }
  TTerminals terminals;
  if (!c.driver.GetTerminalsList(&terminals))
    return false;
  TTerminal *terminal = nullptr;
  for (TTerminal &t : terminals)
    if (t.RID == rid)
      terminal = &t;
  if (!terminal) {
    c.error = QStringLiteral("Терминал %1 не найден").arg(rid);
    return false;
  }
  const QString file = CliOption(c.args, QStringLiteral("--set"));
  if (!file.isEmpty()) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
      c.error = QStringLiteral("%1: %2").arg(file, f.errorString());
      return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    TContractData contract;
    contract.Terminal = terminal;
    if (!doc.isObject()) {
      c.error = QStringLiteral("%1: не описание договора (%2)").arg(file, pe.errorString());
      return false;
    }
    if (!ContractFromJson(doc.object(), contract, c.error))
      return false;
    if (!c.driver.SetContractData(&contract))
      return false;
    c.output = QJsonObject{{QStringLiteral("Command"), 1611}, {QStringLiteral("Accepted"), true}};
    return true;
  }
  TContractQMounths months;
  TContractData contract;
  if (!c.driver.GetMounthList(&months))
    return false;
  if (!c.driver.GetContractData(terminal, &contract)) {
    if (c.driver.ContractRefused())
      c.error = QStringLiteral("Договор объекта %1 на сервере не найден").arg(terminal->_Object.RID);
    return false;
  }
  c.output = ContractJson(contract, months);
  return true;
}

} // namespace

ORVENT_CLI_COMMAND("contract", "contract --terminal RID [--set FILE.json]", Contract)
