// Dates of the next verification of meters and of the meters behind pulse
// inputs, as the operator sets them. They are kept in the state file
// (section "verification": {"devices": {RID: "yyyy-MM-dd"}, "pulseDevices": {...}})
// and laid over the generated dates at start-up.
#include "Commands.h"

#include "core/FormatSettings.h"

#include <QDate>
#include <QJsonObject>

namespace {

const QString kSection = QStringLiteral("verification");
const QString kDevices = QStringLiteral("devices");
const QString kPulseDevices = QStringLiteral("pulseDevices");

// Surrounding blanks are accepted, and rid is left untouched on failure.
bool ParseRid(const QString &text, qint32 &rid) {
  bool ok = false;
  int v = text.trimmed().toInt(&ok);
  if (!ok)
    return false;
  rid = v;
  return true;
}

// The workstation sends the short date; a date with a time is taken by its date.
bool ParseDate(const QString &text, double &days) {
  if (TryStrToDate(text, days))
    return true;
  // DateOf drops the time, so the network gets the same whole day that the state file keeps as
  // yyyy-MM-dd.
  if (TryStrToDateTime(text, days)) {
    days = DateOf(days);
    return true;
  }
  return false;
}

// Everything that can be refused is checked before the first assignment, so a refusal changes
// neither the network nor the state. The list name selects both the kind of meter looked up and
// the JSON object written, which keeps equal RIDs of the two kinds apart.
TReply Store(TRequest &r, const QString &list) {
  qint32 rid = 0;
  double days = 0;
  QString ridText = r.Text(0), dateText = r.Text(1);
  if (!ParseRid(ridText, rid))
    return TReply::Refuse(QStringLiteral("not an identifier: \"%1\"").arg(ridText));
  if (!ParseDate(dateText, days))
    return TReply::Refuse(QStringLiteral("not a date: \"%1\"").arg(dateText));
  TNetwork &net = r.Ctx.Network;
  if (list == kDevices) {
    TNetDevice *d = net.FindDevice(rid);
    if (!d)
      return TReply::Refuse(QStringLiteral("no meter %1").arg(rid));
    d->Verification = days;
  } else {
    TNetPulseDevice *p = net.FindPulseDevice(rid);
    if (!p)
      return TReply::Refuse(QStringLiteral("no pulse meter %1").arg(rid));
    p->Verification = days;
  }
  r.Ctx.NetworkChanged();
  // Section and items are copies, so each must be put back into its parent before saving. A
  // missing list reads as an empty object, and the first date creates it.
  QJsonObject section = r.Ctx.State.Section(kSection);
  QJsonObject items = section.value(list).toObject();
  // The key is rebuilt from the parsed number: " 007" and "7" share the entry "7", and a new date
  // replaces the old one.
  items.insert(QString::number(rid), DaysToDate(days).toString(Qt::ISODate));
  section.insert(list, items);
  r.Ctx.State.SetSection(kSection, section);
  r.Ctx.SaveState();
  return TReply::Answer(QByteArray());
}

void Load(TServerContext &ctx) {
  QJsonObject section = ctx.State.Section(kSection);
  for (const QString &list : {kDevices, kPulseDevices}) {
    QJsonObject items = section.value(list).toObject();
    for (auto it = items.begin(); it != items.end(); ++it) {
      qint32 rid = 0;
      QDate date = QDate::fromString(it.value().toString(), Qt::ISODate);
      // A value that is not a string becomes an empty text and so an invalid date; such an entry
      // is skipped and the rest still load.
      if (!ParseRid(it.key(), rid) || !date.isValid()) {
        if (ctx.Log)
          ctx.Log(QStringLiteral("state: ignored verification entry %1").arg(it.key()));
        continue;
      }
      // An RID the network does not have is passed over silently, and its entry stays in the
      // state.
      if (list == kDevices) {
        if (TNetDevice *d = ctx.Network.FindDevice(rid))
          d->Verification = DateToDays(date);
      } else if (TNetPulseDevice *p = ctx.Network.FindPulseDevice(rid)) {
        p->Verification = DateToDays(date);
      }
    }
  }
  // One notification covers all the dates laid over the network.
  ctx.NetworkChanged();
}

} // namespace

void RegisterVerificationCommands(TCommandTable &t) {
  t.Add({ctWrite, cmdSetDeviceVerification, QStringLiteral("meter verification"), {dtString, dtString}, true,
         [](TRequest &r) { return Store(r, kDevices); }});
  t.Add({ctWrite, cmdSetPulseDeviceVerification, QStringLiteral("pulse meter verification"), {dtString, dtString}, true,
         [](TRequest &r) { return Store(r, kPulseDevices); }});
  // Load reads back what Store saved, under the same section and list names.
  t.AddStateLoader(Load);
}
