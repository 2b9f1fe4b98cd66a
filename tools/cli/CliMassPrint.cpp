// orvent-cli mass-print: the mass printing run of the window, to files.
#include "CliCommands.h"

#include "controller/FormDriver.h"
#include "controller/MassPrint.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"

#include <QDir>
#include <QJsonDocument>

namespace {
// --devices RID[,RID...] and --channels RID:NAME[,...] against the list.
bool CollectMeters(TCliContext &c, TTerminals &terminals, std::vector<TMassPrintMeter> &meters) {
  // Indexes the devices of all terminals by RID. The values point into `terminals`, and so do the
  // meters built from them, so that list must not be changed or destroyed before the printing run
  // is over.
  QHash<qint32, TDevice *> byRid;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices)
      byRid.insert(d.RID, &d);
  // Text that is not a number and a RID that is not in the list are treated alike: `device`
  // becomes null and the message quotes the text.
  auto find = [&](const QString &text, TDevice *&device) {
    bool ok = false;
    const qint32 rid = text.trimmed().toInt(&ok);
    device = ok ? byRid.value(rid) : nullptr;
    if (!device)
      c.error = QStringLiteral("Прибор %1 не найден").arg(text.trimmed());
    return device != nullptr;
  };
  const QString devices = CliOption(c.args, QStringLiteral("--devices"));
  const QString channels = CliOption(c.args, QStringLiteral("--channels"));
  if (devices.isEmpty() && channels.isEmpty()) {
    c.error = QStringLiteral("Не указаны приборы: --devices RID[,RID...] или --channels RID:NAME[,...]");
    return false;
  }
  for (const QString &rid : devices.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    TDevice *device = nullptr;
    if (!find(rid, device))
      return false;
    // A null channel stands for the device itself. Repeats are kept, so "5,5" adds two entries,
    // while the empty part in "5,,7" is skipped.
    meters.push_back({device, nullptr});
  }
  for (const QString &item : channels.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const qsizetype colon = item.indexOf(QLatin1Char(':'));
    TDevice *device = nullptr;
    // A colon that is missing (-1) or comes first (0) leaves no RID to look up, so `find` is not
    // called and the format message is set here. If `find` did run and failed, its own message is
    // kept.
    if (colon <= 0 || !find(item.left(colon), device))
      return c.error.isEmpty() ? (c.error = QStringLiteral("Неверный канал: \"%1\" (ожидается RID:NAME)").arg(item),
                                  false)
                               : false;
    // Everything after the first colon is the name, so in "12:A:B" the device is 12 and the
    // channel "A:B".
    const QString name = item.mid(colon + 1).trimmed();
    TPulseChannel *found = nullptr;
    // Either of the channel's two names will do. The loop does not stop at a match, so the last
    // matching channel is taken.
    for (TPulseChannel &ch : device->PulseChannels)
      if (ch.ChannelName == name || ch.Name == name)
        found = &ch;
    if (!found) {
      c.error = QStringLiteral("У прибора %1 нет канала \"%2\"").arg(device->RID).arg(name);
      return false;
    }
    meters.push_back({device, found});
  }
  return true;
}

// Fills the job from the options first and asks the server for lists only when they are all
// acceptable, then runs the job and turns its results into text.
bool MassPrint(TCliContext &c) {
  TMassPrintJob job;
  if (!ReportType(c, job.Type) || !CliDate(c, QStringLiteral("--from"), true, job.Up))
    return false;
  if (job.Type == rtHour || job.Type == rtErrors) {
    c.error = QStringLiteral("Неверный тип отчета: --type day|month|any");
    return false;
  }
  // Set before --to is read, because CliDate leaves the value alone when an optional date is
  // absent. With --from 2024-03-01 and no --to, both ends are 2024-03-01. For type "any" --to is
  // required.
  job.Down = job.Up;
  if (!CliDate(c, QStringLiteral("--to"), job.Type == rtAny, job.Down))
    return false;
  job.ToFiles = true;
  job.Folder = CliOption(c.args, QStringLiteral("--dir"));
  if (job.Folder.isEmpty()) {
    c.error = QStringLiteral("Не указана папка: --dir DIR");
    return false;
  }
  const QString format = CliOption(c.args, QStringLiteral("--format"));
  if (!format.isEmpty() && !ParseFileFormat(format, job.Format)) {
    c.error = QStringLiteral("Неверный формат: --format pdf|xlsx|ods");
    return false;
  }
  const QString group = CliOption(c.args, QStringLiteral("--group"));
  if (!group.isEmpty()) {
    bool ok = false;
    job.ParameterGroup = group.toInt(&ok);
    if (!ok || job.ParameterGroup < 1 || job.ParameterGroup > 8) {
      c.error = QStringLiteral("Неверная группа параметров: --group 1..8");
      return false;
    }
  }
  job.TemplatesPath = DefaultTemplatesPath();

  TTerminals terminals;
  if (!c.driver.GetTerminalsList(&terminals))
    return false;
  TAddress root;
  if (!c.driver.GetTerminalsAddress(&root))
    return false;
  // Must come before the run, since the printed page shows the address. `root` owns the leaves, so
  // it has to live as long as the terminals are used.
  LinkAddresses(root, terminals);
  if (!CollectMeters(c, terminals, job.Meters))
    return false;

  // Declared before the controller, so they are destroyed after it and the pointers handed over
  // stay valid throughout.
  TClientOptions options;
  options.SetDefault();
  TFormDriverClient controller;
  controller.SetDriver(&c.driver);
  controller.SetOptions(&options);
  TCliPrintOutput answers(QString(), CliYes(c.args));
  controller.SetPrintOutput(&answers);

  TMassPrint run(&controller);
  if (!run.Start(job)) {
    c.error = run.LastError();
    return false;
  }
  // The work is done inside Next(); the empty body just repeats it until it returns false.
  while (run.Next()) {
  }
  // One compact JSON object per meter and line. A meter that failed does not fail the command: its
  // line has Ok false and a Reason, and the others are still listed.
  for (const TMassPrintResult &r : run.Results()) {
    QJsonObject line{{QStringLiteral("Device"), r.Meter.Device ? r.Meter.Device->RID : 0},
                     {QStringLiteral("Meter"), r.Caption},
                     {QStringLiteral("Ok"), r.Ok()}};
    if (r.Meter.Channel)
      line.insert(QStringLiteral("Channel"), r.Meter.Channel->ChannelName);
    if (!r.File.isEmpty())
      line.insert(QStringLiteral("File"), QDir::toNativeSeparators(r.File));
    if (!r.Ok())
      line.insert(QStringLiteral("Reason"), r.Text());
    c.text += QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
  }
  return true;
}
} // namespace

ORVENT_CLI_COMMAND("mass-print",
                   "mass-print --devices RID[,RID...] [--channels RID:NAME,...] --type day|month|any --from "
                   "YYYY-MM-DD [--to YYYY-MM-DD] [--group 1..8] --dir DIR [--format pdf|xlsx|ods] [--yes]",
                   MassPrint)
