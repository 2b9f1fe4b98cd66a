/*
 * Carries out the basic commands of the console client and holds the helpers the other commands
 * share. A command reads its options from the context, asks the driver and leaves JSON in c.output
 * or plain text in c.text. It returns false on failure; c.error is filled for refusals decided
 * here, while a failed driver call is just passed on. Commands about one meter go through
 * FindMeter, which fills the caller's terminal list and returns pointers into it, so that list
 * must outlive them. The table at the end ties names and usage lines to functions, and Registry
 * keeps it for CliCommands.
 */
#include "CliCommands.h"

#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "print/Print.h"
#include "supported/Coverage.h"
#include "supported/Supported.h"

#include <QHash>
#include <QJsonArray>
#include <iterator>
#include <utility>
#include <cstdio>
#include <cstdlib>

// Gives the word after the first occurrence of the name, whatever that word is. Empty means the
// option is absent, stands last or has an empty value, so switches such as --csv are tested with
// args.contains instead.
QString CliOption(const QStringList &args, const QString &name) {
  qsizetype i = args.indexOf(name);
  return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
}

// Dates go into JSON as the same text that the CSV output of Report uses, not as numbers.
QJsonValue JsonDateTime(double days) { return DateTimeToStr(days); }

namespace {
bool Version(TCliContext &c) {
  TVersionInfo info;
  if (!c.driver.GetVersion(&info))
    return false;
  // fromLatin1 turns each byte into the character of the same value, so no byte is refused as
  // badly encoded.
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
  // Status is written as the number behind the enumeration, so renumbering its values would change
  // what scripts read.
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

// The answer has no structure of its own here: the driver keeps it, and Login() is read only after
// the request has succeeded.
bool LoginInfo(TCliContext &c) {
  if (!c.driver.GetLoginInfo())
    return false;
  c.output = QJsonObject{{QStringLiteral("SessionKey"), c.driver.Login().SessionKey},
                         {QStringLiteral("_Type"), static_cast<int>(c.driver.Login()._Type)}};
  return true;
}

bool Promos(TCliContext &c) {
  QString dir = CliOption(c.args, QStringLiteral("--dir"));
  // Refused before the request, since the driver needs the folder to do its work.
  if (dir.isEmpty()) {
    c.error = QStringLiteral("Не указана папка: promos --dir DIR");
    return false;
  }
  TPromos promos;
  if (!c.driver.GetPromos(dir, &promos))
    return false;
  QJsonArray items;
  // Next is a pointer to another promo, which JSON cannot carry; its ID is written instead, or 0
  // when there is none.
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
} // namespace

// Walks the whole tree and records every node with a non-zero RID, whether or not it has children.
// If a RID occurs twice, the node visited later replaces the earlier one. The hash points into the
// tree, so the tree must outlive it.
void CollectLeaves(TAddress *node, QHash<qint32, TAddress *> &leaves) {
  if (node->RID != 0)
    leaves.insert(node->RID, node);
  for (int i = 0; i < node->ChildCount(); ++i)
    CollectLeaves(node->Child(i), leaves);
}

namespace {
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
  // A device whose verification date is 0 gets null, while the date of a pulse device above is
  // written as text whatever its value.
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

// Makes three requests and joins their answers by RID in memory: addresses through the tree,
// providers through a hash, and the terminals themselves.
bool Terminals(TCliContext &c) {
  TTerminals terminals;
  TAddress root;
  TServiceProviders providers;
  // The first failed request stops the chain, so no list is printed with some of its parts
  // missing.
  if (!c.driver.GetTerminalsAddress(&root) || !c.driver.GetTerminalsProviders(&providers) ||
      !c.driver.GetTerminalsList(&terminals))
    return false;
  QHash<qint32, TAddress *> leaves;
  CollectLeaves(&root, leaves);
  QHash<qint32, const TServiceProvider *> byRID;
  // The hash keeps addresses of elements of `providers`, so that list must not change while the
  // hash is in use.
  for (const TServiceProvider &p : providers)
    byRID.insert(p.RID, &p);
  QJsonArray items;
  for (TTerminal &t : terminals) {
    // RID 0 means no address. A RID that is not in the tree gives null as well, because value()
    // returns a null pointer for a missing key. It is set before AddressToStr is asked below.
    t.Address = t._Object.AddressRID != 0 ? leaves.value(t._Object.AddressRID) : nullptr;
    const TServiceProvider *provider = byRID.value(t.ServiceProviderRID);
    QJsonArray devices;
    for (const TDevice &d : t.Devices)
      devices.append(DeviceJson(d));
    // trimmed() drops the joining space when the type or the number is empty: "" and "12" give
    // "12", not " 12". An unknown provider gives an empty name.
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

// The list comes first because the ping request takes it and puts its answers into the same
// terminals.
bool Ping(TCliContext &c) {
  TTerminals terminals;
  if (!c.driver.GetTerminalsList(&terminals) || !c.driver.GetTerminalsPing(&terminals))
    return false;
  QJsonArray items;
  // A ping time of 0 becomes null; the other fields of that terminal are still written as they
  // stand.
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

// ------------------------------------------------------------ reports

bool FindMeter(TCliContext &c, TTerminals &terminals, TDevice *&device, TDeviceSystem *&system, bool reports) {
  // A missing --device and one that is not a number fail alike here, before the server is asked.
  bool ok = false;
  qint32 rid = CliOption(c.args, QStringLiteral("--device")).toInt(&ok);
  if (!ok) {
    c.error = QStringLiteral("Не указан прибор: --device RID");
    return false;
  }
  if (!c.driver.GetTerminalsList(&terminals))
    return false;
  // The pointer leads into the caller's `terminals`: adding or removing elements later would leave
  // it dangling. Should two devices share a RID, the last one is taken.
  device = nullptr;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices)
      if (d.RID == rid)
        device = &d;
  if (!device) {
    c.error = QStringLiteral("Прибор %1 не найден").arg(rid);
    return false;
  }
  // The text itself is the test: empty means the reports of this meter type can be read. Commands
  // that need no decoded report leave `reports` off and skip this.
  if (reports) {
    c.error = supported::NotDecodedText(device->_Type);
    if (!c.error.isEmpty())
      return false;
  }
  QString name = CliOption(c.args, QStringLiteral("--system"));
  system = nullptr;
  // Without --system the test holds only until a system is found, so the first one wins: of "A"
  // and "B" it takes "A". With a name, only an equal name matches, letter case included.
  for (TDeviceSystem &s : device->Systems.Items)
    if (name.isEmpty() ? !system : s.Name == name)
      system = &s;
  if (!system) {
    c.error = name.isEmpty() ? QStringLiteral("У прибора %1 нет систем").arg(rid)
                             : QStringLiteral("У прибора %1 нет системы \"%2\"").arg(rid).arg(name);
    return false;
  }
  return true;
}

// An absent optional date returns true and leaves `days` alone, so callers put their default there
// first. An absent required date fails as invalid text. The range of years is not checked here but
// in CheckCliArguments.
bool CliDate(TCliContext &c, const QString &option, bool required, double &days) {
  QString text = CliOption(c.args, option);
  if (text.isEmpty() && !required)
    return true;
  QDate d = QDate::fromString(text, Qt::ISODate);
  if (!d.isValid()) {
    c.error = QStringLiteral("Неверная дата %1: \"%2\" (ожидается ГГГГ-ММ-ДД)").arg(option, text);
    return false;
  }
  days = DateToDays(d);
  return true;
}

// The position in the list is cast to TReportType, so the names must keep the order of that
// enumeration: "month" is at 2 and becomes the value 2. A missing --type is refused too, so a
// command where it is optional must test for that first, as Bounds does.
bool ReportType(TCliContext &c, TReportType &type) {
  static const QStringList names = {QStringLiteral("hour"), QStringLiteral("day"), QStringLiteral("month"),
                                    QStringLiteral("any")};
  qsizetype i = names.indexOf(CliOption(c.args, QStringLiteral("--type")));
  if (i < 0) {
    c.error = QStringLiteral("Неверный тип отчета: --type hour|day|month|any");
    return false;
  }
  type = static_cast<TReportType>(i);
  return true;
}

// Hidden columns are listed as well; Show tells them apart.
QJsonArray ColumnsJson(const TReportColumns &columns) {
  QJsonArray out;
  for (const TReportColumn &col : columns)
    out.append(QJsonObject{{QStringLiteral("Name"), col.Name},
                           {QStringLiteral("Value"), col.Value},
                           {QStringLiteral("Show"), col.Show}});
  return out;
}

// Every status other than rdsNormal is written as rdsNoData, so a new status would need its own
// case here.
QJsonObject ItemJson(const TReportItem &item) {
  return QJsonObject{{QStringLiteral("DateTime"), JsonDateTime(item.DateTime)},
                     {QStringLiteral("Status"), item.Status == rdsNormal ? QStringLiteral("rdsNormal") : QStringLiteral("rdsNoData")},
                     {QStringLiteral("Strings"), QJsonArray::fromStringList(item.Strings)}};
}

// A cell with a comma, a quote or a line break is wrapped in quotes and its own quotes are
// doubled: a"b becomes "a""b". Other cells stay as they are.
QString CsvCell(const QString &text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
    return text;
  QString t = text;
  t.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + t + QLatin1Char('"');
}

namespace {
// Reads the type and the dates before FindMeter, so a typing error costs no request.
bool Report(TCliContext &c) {
  TReportType type = rtNone;
  double from = 0, to = 0;
  if (!ReportType(c, type) || !CliDate(c, QStringLiteral("--from"), true, from))
    return false;
  // The start is the default end: --type day --from 2024-03-05 asks for that one day. Only type
  // any makes --to required.
  to = from;
  if (!CliDate(c, QStringLiteral("--to"), type == rtAny, to))
    return false;
  TTerminals terminals;
  TDevice *device = nullptr;
  TDeviceSystem *system = nullptr;
  if (!FindMeter(c, terminals, device, system, true))
    return false;
  TReport report;
  if (!c.driver.GetReport(device, type, system, from, to, &report))
    return false;
  // CSV returns at once, so with --csv the readings of --last are not requested.
  if (c.args.contains(QStringLiteral("--csv"))) {
    QStringList lines;
    QStringList header; // the first column is the date column
    for (const TReportColumn &col : report.Columns)
      header << CsvCell(col.Name);
    lines << header.join(QLatin1Char(','));
    // The date comes from DateTime and the other cells from Strings, which therefore start at the
    // second column of the header.
    for (const TReportItem &item : report.Items) {
      QStringList cells{DateTimeToStr(item.DateTime)};
      for (const QString &s : item.Strings)
        cells << CsvCell(s);
      lines << cells.join(QLatin1Char(','));
    }
    c.text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return true;
  }
  QJsonArray items;
  for (const TReportItem &item : report.Items)
    items.append(ItemJson(item));
  QJsonObject out{{QStringLiteral("Columns"), ColumnsJson(report.Columns)}, {QStringLiteral("Items"), items}};
  if (c.args.contains(QStringLiteral("--last"))) {
    // As printing does: a failed request leaves both readings empty.
    c.driver.GetLastReportData(&report);
    // An empty Strings marks a missing reading; its DateTime then means nothing and is written as
    // null.
    auto reading = [](const TReportItem &item) {
      return QJsonObject{{QStringLiteral("DateTime"), item.Strings.isEmpty() ? QJsonValue() : JsonDateTime(item.DateTime)},
                         {QStringLiteral("Strings"), QJsonArray::fromStringList(item.Strings)}};
    };
    out.insert(QStringLiteral("FirstData"), reading(report.FirstData));
    out.insert(QStringLiteral("LastData"), reading(report.LastData));
  }
  c.output = out;
  return true;
}

bool Errors(TCliContext &c) {
  TReportType type = rtNone;
  double from = 0;
  // ReportType itself would accept "any"; it is the usage line of this command, with
  // hour|day|month, that makes CheckCliArguments refuse it.
  if (!ReportType(c, type) || !CliDate(c, QStringLiteral("--from"), true, from))
    return false;
  TTerminals terminals;
  TDevice *device = nullptr;
  TDeviceSystem *system = nullptr;
  if (!FindMeter(c, terminals, device, system))
    return false;
  TReportErrors errors;
  // The request takes a period but the command has no --to, so the one date serves as both ends.
  if (!c.driver.GetErrors(device, type, system, from, from, &errors))
    return false;
  QJsonArray items;
  // The answer is grouped by day. The groups are flattened into one list, and each item keeps its
  // own DateTime.
  for (const TReportDayErrors &day : errors.Items)
    for (const TReportItem &item : day.Items)
      items.append(ItemJson(item));
  c.output = QJsonObject{{QStringLiteral("Columns"), ColumnsJson(errors.Columns)}, {QStringLiteral("Items"), items}};
  return true;
}

bool Params(TCliContext &c) {
  TTerminals terminals;
  TDevice *device = nullptr;
  TDeviceSystem *system = nullptr;
  if (!FindMeter(c, terminals, device, system))
    return false;
  TReport report;
  // This request takes the meter and system from the report rather than as arguments, so both must
  // be set before the call.
  report.Device = device;
  report.System = system;
  if (!c.driver.GetReportParams(&report))
    return false;
  // Every field under its record name, empty ones too: a script sees the
  // same keys for every meter.
  QJsonArray items;
  // The names and members come from the table of ReportParamFields, so a field added there appears
  // here without a change.
  for (const TReportParam &p : report.Params) {
    QJsonObject o;
    for (const TReportParamField &f : ReportParamFields())
      o.insert(QLatin1String(f.Name), p.*f.Field);
    items.append(o);
  }
  c.output = QJsonObject{{QStringLiteral("System"), system->Name}, {QStringLiteral("Params"), items}};
  return true;
}

} // namespace

// ------------------------------------------------------------ printing

bool TCliPrintOutput::ChooseFile(const QString &, QString &path) {
  // Nobody is asked: the path was fixed when the object was made. An empty one, as when printing
  // to a printer, answers that no file was chosen.
  path = FPath;
  return !path.isEmpty();
}

// The three flags give one and the same answer: any of them becomes the single yes that Print
// hands to TCliPrintOutput.
bool CliYes(const QStringList &args) {
  for (const char *flag : {"--yes", "--volume", "--extended"})
    if (args.contains(QLatin1String(flag)))
      return true;
  return false;
}

// The hash may go when this returns, but the terminals keep pointers to nodes of `root`, so `root`
// must live as long as the addresses are read.
void LinkAddresses(TAddress &root, TTerminals &terminals) {
  QHash<qint32, TAddress *> leaves;
  CollectLeaves(&root, leaves);
  for (TTerminal &t : terminals)
    t.Address = t._Object.AddressRID != 0 ? leaves.value(t._Object.AddressRID) : nullptr;
}

namespace {
bool Print(TCliContext &c) {
  // Comes first because a summary has its own options and would otherwise be refused for a missing
  // --type.
  if (c.args.contains(QStringLiteral("--summary")))
    return PrintSummary(c);
  TReportType type = rtNone;
  if (!ReportType(c, type))
    return false;
  // One target: a PDF, a spreadsheet (.xlsx, .ods) or a printer.
  QString target;
  // Every target given adds one, and exactly one is allowed: --pdf with --printer makes 2 and is
  // refused, as is 0. An empty `target` means the printer from here on.
  int targets = c.args.contains(QStringLiteral("--printer")) ? 1 : 0;
  for (const char *option : {"--pdf", "--xlsx", "--ods"}) {
    const QString file = CliOption(c.args, QLatin1String(option));
    if (file.isEmpty())
      continue;
    ++targets;
    // The suffix tells what is written: added when missing, refused when another.
    TFileFormat wanted = TFileFormat::Pdf;
    // Skipping the two dashes turns "--xlsx" into the format name "xlsx".
    ParseFileFormat(QLatin1String(option + 2), wanted);
    const QString suffix = QLatin1Char('.') + FileFormatSuffix(wanted);
    // "--xlsx report" writes report.xlsx, while "--pdf A.PDF" keeps its name because letter case
    // is ignored.
    target = file.endsWith(suffix, Qt::CaseInsensitive) ? file : file + suffix;
    if (FileFormatOf(file) != wanted && FileFormatOf(file) != TFileFormat::Pdf) {
      c.error = QStringLiteral("Расширение файла не совпадает с %1: %2").arg(QLatin1String(option), file);
      return false;
    }
  }
  const bool toPrinter = c.args.contains(QStringLiteral("--printer"));
  if (targets != 1) {
    c.error = QStringLiteral("Укажите одно из: --pdf FILE, --xlsx FILE, --ods FILE или --printer NAME");
    return false;
  }
  double from = 0, to = 0;
  if (!CliDate(c, QStringLiteral("--from"), true, from))
    return false;
  to = from;
  if (!CliDate(c, QStringLiteral("--to"), type == rtAny, to))
    return false;
  TTerminals terminals;
  TDevice *device = nullptr;
  TDeviceSystem *system = nullptr;
  if (!FindMeter(c, terminals, device, system, true))
    return false;
  // The page shows the meter's address.
  TAddress root;
  if (!c.driver.GetTerminalsAddress(&root))
    return false;
  // Must follow FindMeter, which fills `terminals`: the address is set on the very terminal that
  // holds `device`.
  LinkAddresses(root, terminals);

  // Starts from the default settings and reads no stored ones here, so the command line alone
  // changes how the page is printed.
  TClientOptions options;
  options.SetDefault();
  if (toPrinter) {
    // The printer name is kept per group of devices, so it goes into the row of this meter's
    // group. Without a group no row is changed.
    const TDevicesGroup *group = FindDevicesGroup(device->_Type);
    for (TOprtionsPrintForDevice &row : options.Print())
      if (group && row.DeviceType == group->ID)
        row.OptionsPrint.PrinterName = CliOption(c.args, QStringLiteral("--printer"));
  }
  // The controller is given pointers to the driver, the options and the output, so these must stay
  // alive until PrintReport is done.
  TFormDriverClient controller;
  controller.SetDriver(&c.driver);
  controller.SetOptions(&options);
  TCliPrintOutput output(target, CliYes(c.args));
  controller.SetPrintOutput(&output);
  // The report is read straight into the controller, which prints from there; PrintReport must
  // come after it.
  if (!c.driver.GetReport(device, type, system, from, to, &controller.Report()))
    return false;
  // An hourly page shows the codes of the day's abnormal situations; a day
  // without any (the server's refusal) is no failure, a failed exchange is.
  QString leftOut;
  // Only hourly reports ask for the codes. If the request fails for a reason that is neither a
  // refusal nor an exchange error, the page is printed without them and without a warning.
  if (type == rtHour && !c.driver.GetErrors(device, type, system, from, to, &controller.Errors()) &&
      !c.driver.Refused() && !c.driver.LastError().isEmpty() && supported::ExchangeText::IsExchangeError(c.driver.LastError()))
    leftOut = QStringLiteral("Невозможно получить нештатные ситуации (%1).\nОтчет напечатан без них.")
                  .arg(c.driver.LastError());
  QString error;
  if (!controller.PrintReport(DefaultTemplatesPath(), false, !target.isEmpty(), error)) {
    // A failure without a text means that this meter's report has no printed form. Line ends are
    // made plain for the console.
    c.error = (error.isEmpty() ? TFormDriverClient::PrintNotSupportedText() : error)
                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return false;
  }
  if (!controller.PrintWarning().isEmpty())
    leftOut = QString(controller.PrintWarning()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // A page without some of its data is no success: the file stays, the
  // exit status and standard error say what it lacks.
  if (!leftOut.isEmpty()) {
    // The message starts with the file name, since that file has been written; a printer has none
    // to name.
    c.error = (target.isEmpty() ? QString() : target + QStringLiteral(": ")) + leftOut;
    return false;
  }
  // Prints the final name, with any suffix added above, so a script can pick up the file.
  c.text = target.isEmpty() ? QStringLiteral("Отчет отправлен на печать.\n") : target + QLatin1Char('\n');
  return true;
}
} // namespace

namespace {
// The list is created on first use. Commands in other source files register during static
// initialisation, whose order between files is not fixed; a plain global vector might not be
// constructed yet at that point.
std::vector<TCliCommand> &Registry() {
  static std::vector<TCliCommand> commands;
  return commands;
}
} // namespace

// Names are not checked for duplicates, and the order between source files is not fixed, so
// nothing may depend on a command's position.
void RegisterCliCommand(const TCliCommand &command) { Registry().push_back(command); }

// This is the live list, not a copy: registering a command while someone walks it could invalidate
// their iterators.
const std::vector<TCliCommand> &CliCommands() { return Registry(); }

// CliUsageOptions parses these texts, so their spacing and brackets matter. "[--csv|--last]" gives
// two switches, and "--type hour|day|month|any" an option with four allowed values. In print,
// --yes stays a switch because the lone "|" after it yields an empty placeholder, and "(the
// options of summary)" brings in the options of that command.
ORVENT_CLI_COMMAND("version", "version", Version)
ORVENT_CLI_COMMAND("news", "news", News)
ORVENT_CLI_COMMAND("login-info", "login-info", LoginInfo)
ORVENT_CLI_COMMAND("promos", "promos --dir DIR", Promos)
ORVENT_CLI_COMMAND("terminals", "terminals", Terminals)
ORVENT_CLI_COMMAND("ping", "ping", Ping)
ORVENT_CLI_COMMAND("report", "report --device RID --type hour|day|month|any --from YYYY-MM-DD [--to YYYY-MM-DD] [--system NAME] [--csv|--last]", Report)
ORVENT_CLI_COMMAND("errors", "errors --device RID --type hour|day|month --from YYYY-MM-DD [--system NAME]", Errors)
ORVENT_CLI_COMMAND("params", "params --device RID [--system NAME]", Params)
ORVENT_CLI_COMMAND("print", "print --device RID --type hour|day|month|any --from YYYY-MM-DD [--to YYYY-MM-DD] [--system NAME] --pdf FILE | --xlsx FILE | --ods FILE | --printer NAME [--volume|--extended|--yes] | print --summary (the options of summary) --pdf FILE", Print)
