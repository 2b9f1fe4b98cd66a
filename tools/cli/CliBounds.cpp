// orvent-cli bounds: the bounds of a meter's report columns, read as a list of
// {Name, Min, Max}, or changed and stored. The same checks as the window:
// a minimum above its maximum is never sent.
#include "CliCommands.h"

#include "controller/FormDriverBoundary.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

namespace {

bool Bounds(TCliContext &c) {
  TTerminals terminals;
  TDevice *device = nullptr;
  TDeviceSystem *system = nullptr;
  if (!FindMeter(c, terminals, device, system))
    return false;
  TReportType type = rtDaily;
  if (!CliOption(c.args, QStringLiteral("--type")).isEmpty() && !ReportType(c, type))
    return false;
  // The columns (and their names) come with a report of today.
  TReport report;
  const double today = DateOf(NowDays());
  if (!c.driver.GetReport(device, type, system, today, today, &report))
    return false;
  TDriverBoundaryCommands commands(&c.driver);
  TBoundaryPresenter presenter(commands, report);
  if (!presenter.UpdateBoundary()) {
    c.error = presenter.LastError();
    return false;
  }
  const QString set = CliOption(c.args, QStringLiteral("--set"));
  if (!set.isEmpty()) {
    const std::vector<TBoundaryRow> rows = presenter.Rows();
    for (const QString &part : set.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const qsizetype eq = part.indexOf(QLatin1Char('=')), colon = part.lastIndexOf(QLatin1Char(':'));
      if (eq <= 0 || colon < eq) {
        c.error = QStringLiteral("Неверная граница \"%1\" (ожидается NAME=MIN:MAX)").arg(part);
        return false;
      }
      const QString name = part.left(eq).trimmed();
      const auto row = std::find_if(rows.begin(), rows.end(), [&](const TBoundaryRow &r) { return r.Name == name; });
      if (row == rows.end()) {
        c.error = QStringLiteral("В отчете нет столбца \"%1\"").arg(name);
        return false;
      }
      double shown = 0;
      // Both first, then the check on save: the order of the two edits
      // does not matter here.
      const auto keep = [](const QString &) { return false; };
      if (presenter.ChangeBoundary(row->ID, false, part.mid(eq + 1, colon - eq - 1), keep, shown) == bcRefused ||
          presenter.ChangeBoundary(row->ID, true, part.mid(colon + 1), keep, shown) == bcRefused) {
        c.error = QStringLiteral("Граница \"%1\" не является числом").arg(part);
        return false;
      }
    }
    if (!presenter.SaveBoundary()) {
      c.error = presenter.LastError();
      return false;
    }
  }
  QJsonArray items;
  for (const TBoundaryRow &r : presenter.Rows())
    // A column without bounds on the server shows null, not 0..0.
    items.append(QJsonObject{{QStringLiteral("Name"), r.Name},
                             {QStringLiteral("Min"), r.Known ? QJsonValue(r.Min) : QJsonValue()},
                             {QStringLiteral("Max"), r.Known ? QJsonValue(r.Max) : QJsonValue()}});
  if (!set.isEmpty()) {
    c.output = QJsonObject{{QStringLiteral("Command"), 1511}, {QStringLiteral("Accepted"), true}, {QStringLiteral("Bounds"), items}};
    return true;
  }
  c.output = items;
  return true;
}

} // namespace

ORVENT_CLI_COMMAND("bounds", "bounds --device RID --system NAME [--type hour|day|month] [--set NAME=MIN:MAX,...]", Bounds)
