// orvent-cli columns: the column choice the server keeps for a meter's system.
#include "CliCommands.h"

#include "driver/DriverClient.h"

namespace {
bool Columns(TCliContext &c) {
  TTerminals terminals;
  TDevice *device = nullptr;
  TDeviceSystem *system = nullptr;
  if (!FindMeter(c, terminals, device, system))
    return false;
  const qsizetype at = c.args.indexOf(QStringLiteral("--set"));
  if (at >= 0) {
    if (at + 1 >= c.args.size()) {
      c.error = QStringLiteral("Не указаны столбцы: --set ИМЯ,ИМЯ...");
      return false;
    }
    // The writer saves the shown columns after the date column.
    TReport report;
    report.Columns.push_back(TReportColumn{QStringLiteral("Дата"), {}, true});
    for (const QString &name : c.args.at(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
      report.Columns.push_back(TReportColumn{name.trimmed(), {}, true});
    if (!c.driver.SetColumns(device, system, &report))
      return false;
  }
  QStringList names;
  if (!c.driver.GetColumnNames(device, system, names))
    return false;
  c.output = QJsonArray::fromStringList(names);
  return true;
}
} // namespace

ORVENT_CLI_COMMAND("columns", "columns --device RID [--system NAME] [--set NAME,NAME...]", Columns)
