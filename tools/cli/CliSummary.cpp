// orvent-cli summary: the summary report of a list of meters or pulse
// channels; print --summary prints it to PDF.
#include "CliCommands.h"

#include "category/GeneralReport.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/Models.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Used for heat meters when --system is empty. It passes through the same name check as a typed
// value, so it has to keep matching that pattern.
const QString kDefaultSystem = QStringLiteral("Группа параметров 1");

// Ties a word accepted by --kind to the report type it selects. The match is exact and
// case-sensitive, so "Heat" is refused.
struct TKindInfo {
  const char *Name;
  TReportGeneralType Type;
};
constexpr TKindInfo kKinds[] = {
    {"heat", rgtForHeatMeter}, {"electricity", rgtForElectricMeter}, {"water", rgtForWaterMeter}};

// YYYY-MM-DD with an optional THH:MM or THH:MM:SS.
bool CliDateTime(TCliContext &c, const QString &option, double &days) {
  const QString text = CliOption(c.args, option);
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(T\\d{2}:\\d{2}(:\\d{2})?)?$"));
  QDateTime t;
  // The pattern fixes the shape and the Qt parser then checks the calendar: 2024-02-30 fits the
  // pattern but yields an invalid date. Text that fails the pattern leaves t invalid, so both
  // faults end in the same message. Ten characters mean a date alone, which is taken as midnight.
  if (form.match(text).hasMatch())
    t = text.size() == 10 ? QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0))
                          : QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid()) {
    c.error = QStringLiteral("Неверная дата %1: \"%2\" (ожидается ГГГГ-ММ-ДД[TЧЧ:ММ[:СС]])").arg(option, text);
    return false;
  }
  days = DateTimeToDays(t);
  return true;
}

// Splits a comma-separated option and drops blank parts, so "1, 2,,3" gives "1", "2" and "3". A
// channel name holding a comma therefore cannot be passed this way.
QStringList ListOption(const TCliContext &c, const QString &option) {
  QStringList out;
  for (const QString &part : CliOption(c.args, option).split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!part.trimmed().isEmpty())
      out << part.trimmed();
  return out;
}

// The result points into `terminals`, so it is valid only while that list and its device lists
// stay unchanged. An unknown RID gives nullptr.
TDevice *FindDevice(TTerminals &terminals, qint32 rid) {
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices)
      if (d.RID == rid)
        return &d;
  return nullptr;
}

// The kind's meters and channels named on the command line, in their order,
// looked up in the directory; false with the reason before any request.
bool Select(TCliContext &c, TReportGeneralType kind, TTerminals &terminals, TDevices &devices,
            TPulseChannels &channels) {
  const QStringList deviceList = ListOption(c, QStringLiteral("--devices"));
  const QStringList channelList = ListOption(c, QStringLiteral("--channels"));
  // Heat takes only meters and water only channels, while electricity may mix both. Later steps
  // rely on this: the list that does not suit the kind is known to be empty.
  if (kind == rgtForHeatMeter && !channelList.isEmpty()) {
    c.error = QStringLiteral("Для теплосчетчиков каналы (--channels) не задаются");
    return false;
  }
  if (kind == rgtForWaterMeter && !deviceList.isEmpty()) {
    c.error = QStringLiteral("Для водосчетчиков задаются только каналы (--channels)");
    return false;
  }
  if (deviceList.isEmpty() && channelList.isEmpty()) {
    c.error = QStringLiteral("Не выбраны приборы учета: --devices RID,... или --channels RID:NAME,...");
    return false;
  }
  // A failed request leaves c.error empty, and main then prints the driver's own last error.
  if (!c.driver.GetTerminalsList(&terminals))
    return false;
  // For water this falls to dvgElectricMeter without effect, because the meter list was required
  // to be empty above.
  const TDeviceGroup group = kind == rgtForHeatMeter ? dvgHeatMeter : dvgElectricMeter;
  for (const QString &text : deviceList) {
    bool ok = false;
    TDevice *d = FindDevice(terminals, text.toInt(&ok));
    // A text that is not a number converts to 0, so the lookup may have run for RID 0. Testing ok
    // as well keeps "12a" from selecting such a meter.
    if (!ok || !d) {
      c.error = QStringLiteral("Прибор %1 не найден").arg(text);
      return false;
    }
    if (d->Group != group) {
      c.error = QStringLiteral("Прибор %1 не является %2")
                    .arg(text, group == dvgHeatMeter ? QStringLiteral("теплосчетчиком") : QStringLiteral("электросчетчиком"));
      return false;
    }
    // Order and repeats are kept: a RID named twice is added twice.
    devices.push_back(*d);
  }
  const TPulseDeviceType pulse = kind == rgtForWaterMeter ? pdtWaterMeter : pdtElectricMeter;
  for (const QString &text : channelList) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    bool ok = false;
    // For "12:T1" the colon is at 2, giving RID 12 and name "T1". A missing colon (-1) or an empty
    // RID (0) skips the lookup and ends in the message below. Only the first colon separates, so a
    // name may contain others.
    TDevice *d = colon > 0 ? FindDevice(terminals, text.left(colon).toInt(&ok)) : nullptr;
    const TPulseChannel *found = nullptr;
    if (ok && d)
      for (const TPulseChannel &ch : d->PulseChannels)
        if (ch.ChannelName == text.mid(colon + 1))
          found = &ch;
    if (!found) {
      c.error = QStringLiteral("Канал %1 не найден (ожидается RID:ИМЯ)").arg(text);
      return false;
    }
    if (found->PulseDevice.Type != pulse) {
      c.error = QStringLiteral("Канал %1 не является %2")
                    .arg(text, pulse == pdtWaterMeter ? QStringLiteral("водосчетчиком") : QStringLiteral("электросчетчиком"));
      return false;
    }
    channels.push_back(*found);
  }
  return true;
}

// The summary the command line asks for, fetched into `report`. The
// terminals must outlive the report's references to the representative.
bool FetchSummary(TCliContext &c, TTerminals &terminals, TDevice &group, TReport &report) {
  const QString kindName = CliOption(c.args, QStringLiteral("--kind"));
  // rgtNone stands for "no match", which works because kKinds has no entry with that value.
  TReportGeneralType kind = rgtNone;
  for (const TKindInfo &k : kKinds)
    if (kindName == QLatin1String(k.Name))
      kind = k.Type;
  if (kind == rgtNone) {
    c.error = QStringLiteral("Неверный вид приборов: --kind heat|electricity|water");
    return false;
  }
  TReportType type = rtDaily;
  QString system = kDefaultSystem;
  double from = 0, to = 0;
  if (kind == rgtForHeatMeter) {
    // The type and the parameter group are read for heat only. An empty --type keeps the daily
    // default.
    if (!CliOption(c.args, QStringLiteral("--type")).isEmpty() && !ReportType(c, type))
      return false;
    if (!CliDate(c, QStringLiteral("--from"), true, from))
      return false;
    // Set before the call so that a missing --to can fall back to the start date.
    to = from;
    if (!CliDate(c, QStringLiteral("--to"), false, to))
      return false;
    if (!CliOption(c.args, QStringLiteral("--system")).isEmpty())
      system = CliOption(c.args, QStringLiteral("--system"));
    // The server learns the group by the number that ends its name.
    static const QRegularExpression groupName(QStringLiteral("^Группа параметров ([1-9]\\d{0,2})$"));
    const QRegularExpressionMatch m = groupName.match(system);
    // The pattern admits 1 to 999 without leading zeros and this test narrows it to 1 to 255:
    // "Группа параметров 300" matches but is refused here, while a number of 0 or 01 fails the
    // pattern.
    if (!m.hasMatch() || m.captured(1).toInt() > 255) {
      c.error = QStringLiteral("Неверная группа параметров: \"%1\" (ожидается \"Группа параметров N\")").arg(system);
      return false;
    }
  } else if (!CliDateTime(c, QStringLiteral("--from"), from) || !CliDateTime(c, QStringLiteral("--to"), to)) {
    // These kinds accept a time of day, and an empty --to is refused instead of falling back to
    // --from.
    return false;
  }
  TDevices devices;
  TPulseChannels channels;
  if (!Select(c, kind, terminals, devices, channels))
    return false;
  report.GeneralType = kind;
  // This record is the representative passed with the heat request. The other two requests do not
  // take it.
  group._Type = kSummaryModel;
  group.Group = kind == rgtForHeatMeter ? dvgHeatMeter : dvgElectricMeter;
  switch (kind) {
  case rgtForHeatMeter:
    return c.driver.GetReportGeneralForHeatMeter(&devices, &group, type, system, from, to, &report);
  case rgtForElectricMeter:
    return c.driver.GetReportGeneralForElectricMeter(&devices, &channels, from, to, &report);
  // Only water can get here, since rgtNone was refused earlier and the other two kinds have their
  // own cases.
  default:
    return c.driver.GetReportGeneralForWaterMeter(&channels, from, to, &report);
  }
}

// Turns the fetched report into JSON. The report is declared last and so destroyed first, before
// the terminals and the group it may refer to.
bool Summary(TCliContext &c) {
  TTerminals terminals;
  TDevice group;
  TReport report;
  if (!FetchSummary(c, terminals, group, report))
    return false;
  QJsonArray columns;
  for (const TReportColumn &col : report.Columns)
    columns.append(QJsonObject{{QStringLiteral("Name"), col.Name}});
  QJsonArray items;
  // Any status other than rdsNormal is written as rdsNoData.
  for (const TReportItem &item : report.Items)
    items.append(QJsonObject{{QStringLiteral("RID"), item.RID},
                             {QStringLiteral("Caption"), item.Caption},
                             {QStringLiteral("IsPulseChannel"), item.IsPulseChannel},
                             {QStringLiteral("Status"), item.Status == rdsNormal ? QStringLiteral("rdsNormal")
                                                                                 : QStringLiteral("rdsNoData")},
                             {QStringLiteral("Strings"), QJsonArray::fromStringList(item.Strings)}});
  c.output = QJsonObject{{QStringLiteral("Columns"), columns}, {QStringLiteral("Items"), items}};
  return true;
}

} // namespace

bool PrintSummary(TCliContext &c) {
  const QString pdf = CliOption(c.args, QStringLiteral("--pdf"));
  if (pdf.isEmpty()) {
    c.error = QStringLiteral("Укажите файл: --pdf FILE");
    return false;
  }
  TTerminals terminals;
  TDevice group;
  TFormDriverClient controller;
  // A reference to the controller's own report, so FetchSummary fills the very record that
  // PrintGeneralReport works from. A copy would leave the controller's report empty.
  TReport &report = controller.GeneralReport();
  if (!FetchSummary(c, terminals, group, report))
    return false;
  // The page shows the terminals' addresses; the rows get their terminal,
  // meter and channel as the window's table gives them.
  TAddress root;
  if (!c.driver.GetTerminalsAddress(&root))
    return false;
  LinkAddresses(root, terminals);
  TReportListView list;
  // Each kind has its own list builder, chosen by the GeneralType that FetchSummary set; water is
  // the remaining case.
  const bool linked = report.GeneralType == rgtForHeatMeter      ? AddGeneralReportForHeatMeter(&list, &report, &terminals)
                      : report.GeneralType == rgtForElectricMeter ? AddGeneralReportForElectricMeter(&list, &report, &terminals)
                                                                  : AddGeneralReportForWaterMeter(&list, &report, &terminals);
  if (!linked)
    return false;
  report.Device = nullptr; // the print stands a record of its own in
  TClientOptions options;
  options.SetDefault();
  // The driver, options and output are handed over before PrintGeneralReport, which does not get
  // them as arguments.
  controller.SetDriver(&c.driver);
  controller.SetOptions(&options);
  TCliPrintOutput output(pdf, CliYes(c.args));
  controller.SetPrintOutput(&output);
  QString error;
  if (!controller.PrintGeneralReport(DefaultTemplatesPath(), false, true, error)) {
    // A failure without a reason is reported as printing not being supported. Line ends become
    // plain \n for the console.
    c.error = (error.isEmpty() ? TFormDriverClient::PrintNotSupportedText() : error)
                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return false;
  }
  // Setting text makes main print the file name instead of JSON.
  c.text = pdf + QLatin1Char('\n');
  return true;
}

// No check function is given, so a wrong --kind or date is found by Summary itself, once main has
// connected.
ORVENT_CLI_COMMAND("summary",
                   "summary --kind heat|electricity|water [--devices RID,...] [--channels RID:NAME,...] "
                   "[--type hour|day|month|any] --from DATE [--to DATE] [--system NAME]",
                   Summary)
