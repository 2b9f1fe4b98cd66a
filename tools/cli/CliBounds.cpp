// orvent-cli bounds: the bounds of a meter's report columns, read as a list of
// {Name, Min, Max}, or changed and stored. The same checks as the window:
// a minimum above its maximum is never sent.
#include "CliCommands.h"

#include "controller/FormDriverBoundary.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

#include <cmath>

namespace {

struct TBoundSet {
  QString Name, Min, Max;
};

// --set NAME=MIN:MAX,... read before connecting: every item has a name and
// two numbers, and names a column once; nothing is sent otherwise.
bool CheckBounds(TCliContext &c) {
  if (!c.args.contains(QStringLiteral("--set")))
    return true;
  const QString set = CliOption(c.args, QStringLiteral("--set"));
  std::vector<TBoundSet> items;
  for (const QString &raw : set.split(QLatin1Char(','))) {
    const QString part = raw.trimmed();
    if (part.isEmpty()) {
      c.error = QStringLiteral("Пустая граница в --set \"%1\" (ожидается NAME=MIN:MAX,...)").arg(set);
      return false;
    }
    const qsizetype eq = part.indexOf(QLatin1Char('=')), colon = part.lastIndexOf(QLatin1Char(':'));
    if (eq <= 0 || colon < eq || part.left(eq).trimmed().isEmpty()) {
      c.error = QStringLiteral("Неверная граница \"%1\" (ожидается NAME=MIN:MAX)").arg(part);
      return false;
    }
    TBoundSet b{part.left(eq).trimmed(), part.mid(eq + 1, colon - eq - 1).trimmed(), part.mid(colon + 1).trimmed()};
    for (auto [text, what] : {std::pair{&b.Min, "минимальное"}, std::pair{&b.Max, "максимальное"}}) {
      double v = 0;
      if (text->isEmpty()) {
        c.error = QStringLiteral("В границе \"%1\" не указано %2 значение").arg(part, QString::fromUtf8(what));
        return false;
      }
      if (!TryStrToFloat(*text, v) || !std::isfinite(v)) {
        c.error = QStringLiteral("Граница \"%1\": \"%2\" не является числом").arg(part, *text);
        return false;
      }
    }
    for (const TBoundSet &other : items)
      if (other.Name == b.Name) {
        c.error = QStringLiteral("Столбец \"%1\" указан в --set дважды").arg(b.Name);
        return false;
      }
    items.push_back(std::move(b));
  }
  c.prepared = items;
  return true;
}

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
  const auto *set = std::any_cast<std::vector<TBoundSet>>(&c.prepared);
  if (set) {
    const std::vector<TBoundSet> &items = *set;
    const std::vector<TBoundaryRow> rows = presenter.Rows();
    for (const TBoundSet &item : items) {
      const auto row =
          std::find_if(rows.begin(), rows.end(), [&](const TBoundaryRow &r) { return r.Name == item.Name; });
      if (row == rows.end()) {
        c.error = QStringLiteral("В отчете нет столбца \"%1\"").arg(item.Name);
        return false;
      }
      double shown = 0;
      // Both first, then the check on save: the order of the two edits
      // does not matter here.
      const auto keep = [](const QString &) { return false; };
      if (presenter.ChangeBoundary(row->ID, false, item.Min, keep, shown) == bcRefused ||
          presenter.ChangeBoundary(row->ID, true, item.Max, keep, shown) == bcRefused) {
        c.error = QStringLiteral("Граница \"%1\" не является числом").arg(item.Name);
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
  if (set) {
    c.output = QJsonObject{{QStringLiteral("Command"), 1511}, {QStringLiteral("Accepted"), true}, {QStringLiteral("Bounds"), items}};
    return true;
  }
  c.output = items;
  return true;
}

} // namespace

ORVENT_CLI_COMMAND_CHECKED("bounds", "bounds --device RID --system NAME [--type hour|day|month] [--set NAME=MIN:MAX,...]", Bounds,
                           CheckBounds)
