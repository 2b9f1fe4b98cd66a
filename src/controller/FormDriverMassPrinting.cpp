/*
 * Turns the operator's choices for a mass printing run into a job and words the run's progress,
 * keeping no state of its own. BuildJob has MetersOfKind narrow the ticked nodes to the chosen
 * kind, refuses choices that cannot make a run, and copies the rest into the job. ProgressText and
 * SummaryText read a TMassPrint and build their text anew from its position and results.
 */
#include "controller/FormDriverMassPrinting.h"

#include "controller/ReportRules.h"
#include "core/Types.h"

// The order is part of the logic: an item's index is the kind MetersOfKind tests for, and BuildJob
// looks up the name for its refusal by the same index.
QStringList TFormDriverMassPrinting::MeterKinds() {
  return {QStringLiteral("Теплосчетчики"), QStringLiteral("Электросчетчики"), QStringLiteral("Счетчики импульсов")};
}

QStringList TFormDriverMassPrinting::ParameterGroups() {
  QStringList groups;
  for (int i = 1; i <= 8; ++i)
    groups << QStringLiteral("Группа параметров %1").arg(i);
  return groups;
}

std::vector<TMassPrintMeter> TFormDriverMassPrinting::MetersOfKind(const std::vector<TTickedNode> &ticked, int kind) {
  std::vector<TMassPrintMeter> meters;
  // Device and channel are compared together, because the channels of one pulse meter share the
  // same Device.
  auto seen = [&](const TTickedNode &n) {
    for (const TMassPrintMeter &m : meters)
      if (m.Device == n.Device && m.Channel == n.Channel)
        return true;
    return false;
  };
  for (const TTickedNode &n : ticked) {
    if (!n.Device || seen(n))
      continue;
    // Kind 2 takes only channel nodes, the other kinds only meter nodes. Every kind except 0 and 2
    // is matched against dvgElectricMeter.
    const bool take = kind == 2 ? n.Channel != nullptr
                                : !n.Channel && n.Device->Group == (kind == 0 ? dvgHeatMeter : dvgElectricMeter);
    if (take)
      meters.push_back({n.Device, n.Channel});
  }
  return meters;
}

bool TFormDriverMassPrinting::BuildJob(const TMassPrintingChoice &choice, const std::vector<TTickedNode> &ticked,
                                       TMassPrintJob &job, QString &error, bool &warning) {
  error.clear();
  warning = false;
  // The fixed items make this impossible; the check stays for a list that comes empty.
  if (choice.SystemIndex < 0) {
    if (const auto refusal = CheckReportSystem(choice.SystemText, choice.SystemIndex, choice.SystemLabel))
      error = refusal->Text;
    else
      error = QStringLiteral("Не выбрана группа параметров.");
    return false;
  }
  // The job is reset before the remaining checks, so after a later refusal it holds only part of
  // the choices; use it only when the result is true.
  job = TMassPrintJob{};
  job.Meters = MetersOfKind(ticked, choice.MeterKind);
  if (job.Meters.empty()) {
    warning = true;
    error = QStringLiteral("Отметьте в списке приборы учета (%1).")
                .arg(MeterKinds().value(choice.MeterKind).toLower());
    return false;
  }
  if (choice.ToFiles && choice.Folder.trimmed().isEmpty()) {
    warning = true;
    error = QStringLiteral("Выберите папку для сохранения отчетов.");
    return false;
  }
  // The list counts from 0 and the groups from 1: index 0 is group 1, as ParameterGroups names it.
  job.ParameterGroup = choice.SystemIndex + 1;
  job.Type = choice.Type;
  job.Up = choice.Up;
  job.Down = choice.Down;
  job.ToFiles = choice.ToFiles;
  job.Folder = choice.Folder.trimmed();
  job.Format = choice.Format;
  job.TemplatesPath = choice.TemplatesPath;
  return true;
}

QString TFormDriverMassPrinting::ProgressText(const TMassPrint &run) {
  const int at = run.Position();
  // Past the last meter there is nothing to index in Meters(), so the summary takes over. Before
  // that, position 2 of 10 reads as 3 из 10.
  if (at >= run.Count())
    return SummaryText(run);
  return QStringLiteral("Печать %1 из %2: %3").arg(at + 1).arg(run.Count()).arg(TMassPrint::Caption(run.Meters()[static_cast<size_t>(at)]));
}

QString TFormDriverMassPrinting::SummaryText(const TMassPrint &run) {
  int ok = 0, failed = 0, cancelled = 0;
  for (const TMassPrintResult &r : run.Results()) {
    // A result that is neither Ok nor Cancelled counts as failed, whatever its state.
    if (r.Ok())
      ++ok;
    else if (r.State == TMassPrintState::Cancelled)
      ++cancelled;
    else
      ++failed;
  }
  QString text = QStringLiteral("Готово: %1 из %2, с ошибками %3").arg(ok).arg(run.Count()).arg(failed);
  if (cancelled > 0)
    text += QStringLiteral(", отменено %1").arg(cancelled);
  return text + QLatin1Char('.');
}
