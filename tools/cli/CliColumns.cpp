// orvent-cli columns: the column choice the server keeps for a meter's system.
#include "CliCommands.h"

#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

#include <algorithm>

namespace {

// --set NAME,NAME... read before connecting: no empty and no repeated name.
bool CheckColumns(TCliContext &c) {
  if (!c.args.contains(QStringLiteral("--set")))
    return true;
  const QString set = CliOption(c.args, QStringLiteral("--set"));
  QStringList names;
  for (const QString &raw : set.split(QLatin1Char(','))) {
    const QString name = raw.trimmed();
    if (name.isEmpty()) {
      c.error = QStringLiteral("Пустое имя столбца в --set \"%1\" (ожидается ИМЯ,ИМЯ...)").arg(set);
      return false;
    }
    if (names.contains(name)) {
      c.error = QStringLiteral("Столбец \"%1\" указан в --set дважды").arg(name);
      return false;
    }
    names << name;
  }
  c.prepared = names;
  return true;
}

bool Columns(TCliContext &c) {
  TTerminals terminals;
  TDevice *device = nullptr;
  TDeviceSystem *system = nullptr;
  if (!FindMeter(c, terminals, device, system))
    return false;
  if (const auto *names = std::any_cast<QStringList>(&c.prepared)) {
    // The meter's columns come with a report of today: a name that is not
    // one of them is refused before the choice is written.
    TReport current;
    const double today = DateOf(NowDays());
    if (!c.driver.GetReport(device, rtDaily, system, today, today, &current))
      return false;
    // The writer saves the shown columns after the date column.
    TReport report;
    report.Columns.push_back(TReportColumn{QStringLiteral("Дата"), {}, true});
    for (const QString &name : *names) {
      const bool known = std::any_of(current.Columns.begin() + qMin<qsizetype>(1, current.Columns.size()),
                                     current.Columns.end(), [&](const TReportColumn &col) { return col.Name == name; });
      if (!known) {
        c.error = QStringLiteral("В отчете прибора %1 нет столбца \"%2\"").arg(device->RID).arg(name);
        return false;
      }
      report.Columns.push_back(TReportColumn{name, {}, true});
    }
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

ORVENT_CLI_COMMAND_CHECKED("columns", "columns --device RID [--system NAME] [--set NAME,NAME...]", Columns, CheckColumns)
