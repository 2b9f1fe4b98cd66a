#include "CliCommands.h"

#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

#include <QHash>
#include <QJsonArray>

QString CliOption(const QStringList &args, const QString &name) {
  qsizetype i = args.indexOf(name);
  return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

QJsonValue JsonDateTime(double days) { return DateTimeToStr(days); }

namespace {
bool Version(TCliContext &c) {
  TVersionInfo info;
  if (!c.driver.GetVersion(&info))
    return false;
  c.output = QJsonObject{{QStringLiteral("DateTime"), JsonDateTime(info.DateTime)},
                         {QStringLiteral("Version"), info.Version.Text()},
                         {QStringLiteral("BlockStart"), info.BlockStart},
                         {QStringLiteral("ChangeLog"), QString::fromLatin1(info.ChangeLog)}};
  return true;
}

bool News(TCliContext &c) {
  TMessages messages;
  if (!c.driver.GetNews(&messages))
    return false;
  QJsonArray items;
  for (const TORVENTMessage &m : messages.Items)
    items.append(QJsonObject{{QStringLiteral("ID"), m.ID},
                             {QStringLiteral("DateStart"), JsonDateTime(m.DateStart)},
                             {QStringLiteral("DateStop"), JsonDateTime(m.DateStop)},
                             {QStringLiteral("Status"), static_cast<int>(m.Status)},
                             {QStringLiteral("Text"), m.Text}});
  c.output = items;
  return true;
}

bool LoginInfo(TCliContext &c) {
  if (!c.driver.GetLoginInfo())
    return false;
  c.output = QJsonObject{{QStringLiteral("SessionKey"), c.driver.Login().SessionKey},
                         {QStringLiteral("_Type"), static_cast<int>(c.driver.Login()._Type)}};
  return true;
}

bool Promos(TCliContext &c) {
  QString dir = CliOption(c.args, QStringLiteral("--dir"));
  if (dir.isEmpty()) {
    c.error = QStringLiteral("Не указана папка: promos --dir DIR");
    return false;
  }
  TPromos promos;
  if (!c.driver.GetPromos(dir, &promos))
    return false;
  QJsonArray items;
  for (const TPromo &p : promos.Items)
    items.append(QJsonObject{{QStringLiteral("ID"), p.ID},
                             {QStringLiteral("Name"), p.Name},
                             {QStringLiteral("Path"), p.Path},
                             {QStringLiteral("Interval"), p.Interval},
                             {QStringLiteral("TimeStamp"), JsonDateTime(p.TimeStamp)},
                             {QStringLiteral("Download"), p.Download},
                             {QStringLiteral("Next"), p.Next ? p.Next->ID : 0}});
  c.output = items;
  return true;
}
// Every leaf of the address tree by its identifier.
void CollectLeaves(TAddress *node, QHash<qint32, TAddress *> &leaves) {
  if (node->RID != 0)
    leaves.insert(node->RID, node);
  for (int i = 0; i < node->ChildCount(); ++i)
    CollectLeaves(node->Child(i), leaves);
}

QJsonObject DeviceJson(const TDevice &d) {
  QJsonArray systems;
  for (const TDeviceSystem &s : d.Systems.Items)
    systems.append(QJsonObject{{QStringLiteral("Name"), s.Name},
                               {QStringLiteral("_Type"), s._Type},
                               {QStringLiteral("UserType"), s.UserType}});
  QJsonArray channels;
  for (const TPulseChannel &c : d.PulseChannels)
    channels.append(QJsonObject{
        {QStringLiteral("ChannelRID"), c.ChannelRID},
        {QStringLiteral("ChannelName"), c.ChannelName},
        {QStringLiteral("Name"), c.Name},
        {QStringLiteral("PulseDevice"),
         QJsonObject{{QStringLiteral("RID"), c.PulseDevice.RID},
                     {QStringLiteral("Type"), c.PulseDevice.TypeToStr()},
                     {QStringLiteral("_Type"), c.PulseDevice._Type},
                     {QStringLiteral("Serial"), c.PulseDevice.Serial},
                     {QStringLiteral("Units"), c.PulseDevice.Units},
                     {QStringLiteral("Verification"), DateToStr(c.PulseDevice.Verification)}}}});
  return QJsonObject{{QStringLiteral("RID"), d.RID},
                     {QStringLiteral("Serial"), d.Serial},
                     {QStringLiteral("_Type"), d._Type},
                     {QStringLiteral("Model"), d.TypeToStr()},
                     {QStringLiteral("Group"), static_cast<int>(d.Group)},
                     {QStringLiteral("NetworkNumber"), d.NetworkNumber},
                     {QStringLiteral("Caption"), d.Caption()},
                     {QStringLiteral("Verification"), d.Verification ? JsonDateTime(d.Verification) : QJsonValue()},
                     {QStringLiteral("Error"), d.Error},
                     {QStringLiteral("ErrorText"), d.ErrorText},
                     {QStringLiteral("SystemsCaption"), d.Systems.Name},
                     {QStringLiteral("Systems"), systems},
                     {QStringLiteral("PulseChannels"), channels}};
}

bool Terminals(TCliContext &c) {
  TTerminals terminals;
  TAddress root;
  TServiceProviders providers;
  if (!c.driver.GetTerminalsAddress(&root) || !c.driver.GetTerminalsProviders(&providers) ||
      !c.driver.GetTerminalsList(&terminals))
    return false;
  QHash<qint32, TAddress *> leaves;
  CollectLeaves(&root, leaves);
  QHash<qint32, const TServiceProvider *> byRID;
  for (const TServiceProvider &p : providers)
    byRID.insert(p.RID, &p);
  QJsonArray items;
  for (TTerminal &t : terminals) {
    t.Address = t._Object.AddressRID != 0 ? leaves.value(t._Object.AddressRID) : nullptr;
    const TServiceProvider *provider = byRID.value(t.ServiceProviderRID);
    QJsonArray devices;
    for (const TDevice &d : t.Devices)
      devices.append(DeviceJson(d));
    items.append(QJsonObject{
        {QStringLiteral("RID"), t.RID},
        {QStringLiteral("Serial"), t.Serial},
        {QStringLiteral("Model"), (t.Model._Type + QLatin1Char(' ') + t.Model.Num).trimmed()},
        {QStringLiteral("Firmware"), t.Firmware},
        {QStringLiteral("Operator"), t._Operator.Caption()},
        {QStringLiteral("Status"), t.Status},
        {QStringLiteral("Errors"), t.Errors},
        {QStringLiteral("ErrorText"), t.ErrorText},
        {QStringLiteral("_Object"), QJsonObject{{QStringLiteral("RID"), t._Object.RID},
                                                {QStringLiteral("_Type"), t._Object._Type},
                                                {QStringLiteral("Name"), t._Object.Name},
                                                {QStringLiteral("AddressRID"), t._Object.AddressRID}}},
        {QStringLiteral("_ObjectGroup"), QJsonObject{{QStringLiteral("RID"), t._ObjectGroup.RID},
                                                     {QStringLiteral("Name"), t._ObjectGroup.Name}}},
        {QStringLiteral("Address"), t.AddressToStr()},
        {QStringLiteral("Provider"), provider ? provider->Name : QString()},
        {QStringLiteral("Devices"), devices}});
  }
  c.output = items;
  return true;
}

bool Ping(TCliContext &c) {
  TTerminals terminals;
  if (!c.driver.GetTerminalsList(&terminals) || !c.driver.GetTerminalsPing(&terminals))
    return false;
  QJsonArray items;
  for (TTerminal &t : terminals)
    items.append(QJsonObject{{QStringLiteral("RID"), t.RID},
                             {QStringLiteral("DateTime"), t.Ping.DateTime ? JsonDateTime(t.Ping.DateTime) : QJsonValue()},
                             {QStringLiteral("Signal"), t.Ping.Signal.FASU},
                             {QStringLiteral("dBm"), t.Ping.Signal.dBm()},
                             {QStringLiteral("Sent"), t.Traffic.Sent},
                             {QStringLiteral("Received"), t.Traffic.Received}});
  c.output = items;
  return true;
}
} // namespace

const std::vector<TCliCommand> &CliCommands() {
  static const std::vector<TCliCommand> commands = {
      {"version", "version", Version},
      {"news", "news", News},
      {"login-info", "login-info", LoginInfo},
      {"promos", "promos --dir DIR", Promos},
      {"terminals", "terminals", Terminals},
      {"ping", "ping", Ping},
  };
  return commands;
}
