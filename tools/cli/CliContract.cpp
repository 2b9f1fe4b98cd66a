// orvent-cli contract: the service contract of a terminal's object, read as
// JSON with the record's field names, or written from the same JSON.
#include "CliCommands.h"

#include "controller/FormDriverContract.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>

namespace {

// Pairs a JSON key with a pointer to the double member it stands for, so ContractJson can write
// the limits in one loop with c.*l.Field.
struct TLimit {
  const char *Name;
  double TContractData::*Field;
};
// These keys must match the numbers table in FormFromJson, which demands each of them as a JSON
// number. A key dropped here would make the command's own output unacceptable to --set, and a
// limit added only here would be printed but never read back.
const TLimit kLimits[] = {
    {"TempDeflex", &TContractData::TempDeflex}, {"FlowPmin", &TContractData::FlowPmin},
    {"FlowPmax", &TContractData::FlowPmax},     {"Tmin", &TContractData::Tmin},
    {"Tmax", &TContractData::Tmax},             {"TDeflexDay", &TContractData::TDeflexDay},
    {"TDeflexNight", &TContractData::TDeflexNight},
};

// Builds the object that FormFromJson can read back, so key names and value types have to stay in
// step with it. Terminal is the exception: it is printed for the reader but not read back, because
// --set takes its target from --terminal.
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
    // The record holds only the month's RID, so the name is looked up in the server's month list.
    // With no match it stays empty and is written as "", which still passes the text check on the
    // way back in.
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

// Accepts only JSON numbers that are whole and fit an int. toInt() yields 0 for anything else, so
// 2.5 is compared with 0 and refused, while 3.0 equals 3 and passes. `out` is untouched on
// refusal.
bool Integer(const QJsonValue &v, qint32 &out) {
  if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInt()))
    return false;
  out = v.toInt();
  return true;
}

// The JSON that `contract` prints, back into the contract window's form (the
// numbers as texts) and the two list identifiers; false with the field that
// does not have its type or shape. Nothing is taken for granted: a missing
// "Q" would erase the stored loads, a number where a text belongs would be
// stored as "".
bool FormFromJson(const QJsonObject &o, TContractForm &form, TContractData &ids, QString &error) {
  // Sets the message and returns false, so each check can refuse in a single return statement. The
  // field is given as a path, such as Q[0].Mounth.RID, to lead the user to the exact place in the
  // file.
  const auto fail = [&error](const QString &field, const char *expected) {
    error = QStringLiteral("Неверное поле \"%1\" в описании договора: ожидается %2")
                .arg(field, QString::fromUtf8(expected));
    return false;
  };
  if (!o.value(QStringLiteral("User")).isString())
    return fail(QStringLiteral("User"), "текст");
  form.User = o.value(QStringLiteral("User")).toString();
  if (!o.value(QStringLiteral("Self")).isObject())
    return fail(QStringLiteral("Self"), "объект {Name, Date}");
  const QJsonObject self = o.value(QStringLiteral("Self")).toObject();
  if (!self.value(QStringLiteral("Name")).isString())
    return fail(QStringLiteral("Self.Name"), "текст");
  form.Contract = self.value(QStringLiteral("Name")).toString();
  // A missing or non-text Date becomes an empty string here, which does not parse, so it gets the
  // same message as a malformed date.
  const QDate date = QDate::fromString(self.value(QStringLiteral("Date")).toString(), Qt::ISODate);
  if (!date.isValid() || date.year() < 1990 || date.year() > 2100)
    return fail(QStringLiteral("Self.Date"), "дата ГГГГ-ММ-ДД с 1990 по 2100 год");
  form.Date = DateToDays(date);
  if (!Integer(o.value(QStringLiteral("TempScheduleRID")), ids.TempScheduleRID))
    return fail(QStringLiteral("TempScheduleRID"), "целое число");
  if (!Integer(o.value(QStringLiteral("HWTypeRID")), ids.HWTypeRID))
    return fail(QStringLiteral("HWTypeRID"), "целое число");
  const std::pair<const char *, QString TContractForm::*> numbers[] = {
      {"TempDeflex", &TContractForm::TempDeflex}, {"FlowPmin", &TContractForm::FlowPmin},
      {"FlowPmax", &TContractForm::FlowPmax},     {"Tmin", &TContractForm::Tmin},
      {"Tmax", &TContractForm::Tmax},             {"TDeflexDay", &TContractForm::TDeflexDay},
      {"TDeflexNight", &TContractForm::TDeflexNight},
  };
  for (const auto &[name, field] : numbers) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isDouble())
      return fail(QLatin1String(name), "число");
    // The number goes back to text because the form holds texts, and ValidateContractForm takes
    // the form. CheckContract turns it into a double again afterwards.
    form.*field = FloatToStr(v.toDouble());
  }
  if (!o.value(QStringLiteral("Q")).isArray())
    return fail(QStringLiteral("Q"), "список помесячных значений");
  const QJsonArray q = o.value(QStringLiteral("Q")).toArray();
  // More than the window could ever hold is refused before reading it.
  if (q.size() > kContractMaxLoads) {
    error = QStringLiteral("В договоре %1 помесячных значений: их не может быть больше %2.")
                .arg(q.size())
                .arg(kContractMaxLoads);
    return false;
  }
  form.Q.clear();
  for (qsizetype i = 0; i < q.size(); ++i) {
    const QString at = QStringLiteral("Q[%1]").arg(i);
    if (!q[i].isObject())
      return fail(at, "объект {RID, Mounth, CH, HW}");
    const QJsonObject item = q[i].toObject();
    TContractForm::TLoad load;
    if (!Integer(item.value(QStringLiteral("RID")), load.RID))
      return fail(at + QStringLiteral(".RID"), "целое число");
    // A Mounth that is missing or not an object turns into an empty object, so the refusal then
    // names its RID field.
    const QJsonObject month = item.value(QStringLiteral("Mounth")).toObject();
    if (!Integer(month.value(QStringLiteral("RID")), load.MounthRID))
      return fail(at + QStringLiteral(".Mounth.RID"), "целое число");
    const QJsonValue name = month.value(QStringLiteral("Name"));
    // The name may be left out, and is then empty, but a null or a number in its place is refused.
    if (!name.isUndefined() && !name.isString())
      return fail(at + QStringLiteral(".Mounth.Name"), "текст");
    load.Name = name.toString();
    for (auto [key, field] : {std::pair{"CH", &TContractForm::TLoad::CH}, std::pair{"HW", &TContractForm::TLoad::HW}}) {
      const QJsonValue v = item.value(QLatin1String(key));
      // Loads are texts in the JSON, unlike the limits: "12.5" and "" pass this test, a bare 12.5
      // does not. Only the type is tested here; the content is left to ValidateContractForm.
      if (!v.isString())
        return fail(at + QLatin1Char('.') + QLatin1String(key), "текст с числом (\"12.5\") или пустой текст");
      load.*field = v.toString();
    }
    form.Q.push_back(std::move(load));
  }
  return true;
}

// contract --set: the file is read and checked as the window checks its form
// before anything is asked of the server.
bool CheckContract(TCliContext &c) {
  bool ok = false;
  const qint32 rid = CliOption(c.args, QStringLiteral("--terminal")).toInt(&ok);
  // An absent option reads as empty text, for which toInt clears `ok`, so a missing, non-numeric,
  // zero or negative RID all end in this message.
  if (!ok || rid <= 0) {
    c.error = QStringLiteral("Не указан терминал: --terminal RID");
    return false;
  }
  const QString file = CliOption(c.args, QStringLiteral("--set"));
  // Without --set there is nothing to prepare. c.prepared stays empty, and that is how Contract
  // knows it has to read rather than write.
  if (file.isEmpty())
    return true;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) {
    c.error = QStringLiteral("%1: %2").arg(file, f.errorString());
    return false;
  }
  QJsonParseError pe;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
  // Covers two cases: text that is not JSON, where the parser's message is shown, and valid JSON
  // whose top level is something else, such as an array, where the parser reports no error and the
  // expected shape is named instead.
  if (!doc.isObject()) {
    c.error = QStringLiteral("%1: не описание договора (%2)")
                  .arg(file, pe.error == QJsonParseError::NoError ? QStringLiteral("ожидается объект JSON")
                                                                 : pe.errorString());
    return false;
  }
  TContractForm form;
  TContractData contract;
  if (!FormFromJson(doc.object(), form, contract, c.error)) {
    c.error = file + QStringLiteral(": ") + c.error;
    return false;
  }
  if (const QString invalid = ValidateContractForm(form); !invalid.isEmpty()) {
    c.error = file + QStringLiteral(": ") + invalid;
    return false;
  }
  // The two identifiers are already in `contract`, filled by FormFromJson; the rest is copied over
  // only once the whole form has been accepted.
  contract.User = form.User.trimmed();
  contract.Self.Name = form.Contract.trimmed();
  contract.Self.Date = form.Date;
  const std::pair<QString TContractForm::*, double TContractData::*> numbers[] = {
      {&TContractForm::TempDeflex, &TContractData::TempDeflex}, {&TContractForm::FlowPmin, &TContractData::FlowPmin},
      {&TContractForm::FlowPmax, &TContractData::FlowPmax},     {&TContractForm::Tmin, &TContractData::Tmin},
      {&TContractForm::Tmax, &TContractData::Tmax},             {&TContractForm::TDeflexDay, &TContractData::TDeflexDay},
      {&TContractForm::TDeflexNight, &TContractData::TDeflexNight},
  };
  for (const auto &[text, value] : numbers)
    TryStrToFloat(form.*text, contract.*value);
  // The braces fill the item by position: RID, then the month's RID and name, then CH and HW.
  // Swapping the last two would exchange the loads without a compile error.
  for (const TContractForm::TLoad &q : form.Q)
    contract.Q.push_back({q.RID, {q.MounthRID, q.Name}, ContractLoadText(q.CH), ContractLoadText(q.HW)});
  // The terminal is not set yet, since it can only be found in the list the server returns;
  // Contract fills it in before sending.
  c.prepared = contract;
  return true;
}

// Reads or writes depending on what CheckContract left in c.prepared. It relies on that check
// having run first, so --terminal is converted here without testing it again.
bool Contract(TCliContext &c) {
  const qint32 rid = CliOption(c.args, QStringLiteral("--terminal")).toInt();
  TTerminals terminals;
  if (!c.driver.GetTerminalsList(&terminals))
    return false;
  // Points into the local `terminals` list, which must therefore stay alive and unchanged until
  // the last driver call that uses the pointer.
  TTerminal *terminal = nullptr;
  for (TTerminal &t : terminals)
    if (t.RID == rid)
      terminal = &t;
  if (!terminal) {
    c.error = QStringLiteral("Терминал %1 не найден").arg(rid);
    return false;
  }
  // The pointer form of any_cast gives null for an empty value instead of throwing, so a run
  // without --set falls through to reading.
  if (const TContractData *prepared = std::any_cast<TContractData>(&c.prepared)) {
    // The prepared record is const here, so a copy takes the terminal.
    TContractData contract = *prepared;
    contract.Terminal = terminal;
    if (!c.driver.SetContractData(&contract))
      return false;
    c.output = QJsonObject{{QStringLiteral("Command"), 1611}, {QStringLiteral("Accepted"), true}};
    return true;
  }
  // The month list serves only to put names to the month RIDs in the output, but failing to get it
  // fails the command.
  TContractQMounths months;
  TContractData contract;
  if (!c.driver.GetMounthList(&months))
    return false;
  if (!c.driver.GetContractData(terminal, &contract)) {
    // Only a refusal gets its own text. For other failures c.error stays as it is, and the
    // driver's LastError is printed.
    if (c.driver.ContractRefused())
      c.error = QStringLiteral("Договор объекта %1 на сервере не найден").arg(terminal->_Object.RID);
    return false;
  }
  c.output = ContractJson(contract, months);
  return true;
}

} // namespace

// The check is registered with the command so that a bad --set file is reported before any
// connection is made.
ORVENT_CLI_COMMAND_CHECKED("contract", "contract --terminal RID [--set FILE.json]", Contract, CheckContract)
