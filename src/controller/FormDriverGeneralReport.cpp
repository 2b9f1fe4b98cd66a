/*
 * Turns the ticked nodes into one summary request, fetches the answer into the controller's
 * general report and hands that report to printing. Fetch works on copies of the matching records
 * and leaves the shared report empty when it fails. It also clears the stale flag, which MarkStale
 * sets again and Export obeys. The report belongs to the controller, so all but Release and the
 * static helpers that touch it need a controller.
 */
#include "controller/FormDriverGeneralReport.h"

#include "controller/FormDriver.h"
#include "core/Models.h"
#include "driver/DriverClient.h"

#include <QSet>
#include <cmath>

QString TFormDriverGeneralReport::JoinErrorText() { return QStringLiteral("Произошла ошибка объединения данных."); }

QString TFormDriverGeneralReport::StaleExportText() {
  return QStringLiteral("Печать невозможна. Настройки отчета были изменены.\r\nВы должны перезагрузить отчет с сервера!");
}

QString TFormDriverGeneralReport::NothingTickedText() {
  return QStringLiteral("Отметьте в списке приборы учета выбранного вида.");
}

TFormDriverGeneralReport::TFormDriverGeneralReport(TFormDriverClient *controller) : FController(controller) {
  FDevice._Type = kSummaryModel;
}

void TFormDriverGeneralReport::Release() {
  if (FController)
    FController->GeneralReport().Clear();
}

TReport &TFormDriverGeneralReport::Report() const { return FController->GeneralReport(); }

TGeneralSelection TFormDriverGeneralReport::Collect(const std::vector<TCheckedNode> &nodes,
                                                    TTreeShowMeterFilter kind) {
  TGeneralSelection out;
  switch (kind) {
  case tsfHeatMeter: out.Type = rgtForHeatMeter; break;
  case tsfElectricMeter: out.Type = rgtForElectricMeter; break;
  case tsfWaterMeter: out.Type = rgtForWaterMeter; break;
  default: return out; // no summary of pulse counters as such
  }
  // A record shown under two parents (two providers) is asked for once.
  QSet<const void *> seen;
  for (const TCheckedNode &node : nodes) {
    // A node carrying both pointers counts as a channel. Repeats are found by record address, so
    // two different records with equal contents both stay in.
    if (node.Device && !node.Channel) {
      const TDeviceGroup group = kind == tsfHeatMeter ? dvgHeatMeter : dvgElectricMeter;
      if (kind != tsfWaterMeter && node.Device->Group == group && !seen.contains(node.Device)) {
        seen.insert(node.Device);
        out.Devices.push_back(*node.Device);
      }
    } else if (node.Channel && kind != tsfHeatMeter) {
      const TPulseDeviceType type = kind == tsfWaterMeter ? pdtWaterMeter : pdtElectricMeter;
      if (node.Channel->PulseDevice.Type == type && !seen.contains(node.Channel)) {
        seen.insert(node.Channel);
        out.Channels.push_back(*node.Channel);
      }
    }
  }
  return out;
}

bool TFormDriverGeneralReport::KindUsesTimes(TTreeShowMeterFilter kind) {
  return kind == tsfElectricMeter || kind == tsfWaterMeter;
}

// Rounds the time to whole seconds to drop floating-point noise: 45000.75 with 0.5 gives 45000.5.
// A time less than half a second before midnight rounds up to the next day.
double TFormDriverGeneralReport::Moment(double date, double timeOfDay) {
  const double time = timeOfDay - std::floor(timeOfDay);
  return std::floor(date) + std::round(time * 86400) / 86400;
}

QStringList TFormDriverGeneralReport::SystemNames() {
  QStringList names;
  for (int i = 1; i <= 8; ++i)
    names << QStringLiteral("Группа параметров %1").arg(i);
  return names;
}

// Compares whole seconds, so tiny differences still count as the same moment: 45000.5 for both
// gives a start of 44999.5.
double TFormDriverGeneralReport::StartForTimedKinds(double up, double down) {
  return std::llround(up * 86400) == std::llround(down * 86400) ? up - 1 : up;
}

bool TFormDriverGeneralReport::Fetch(const std::vector<TCheckedNode> &nodes, TTreeShowMeterFilter kind,
                                     TReportType type, const QString &systemName, double from, double to) {
  FStale = false;
  FReason.clear();
  TReport &report = Report();
  // Cleared before the checks, so an early return cannot leave the previous summary on show.
  // Without a driver, or for a kind with no summary, the reason stays empty.
  report.Clear();
  TDriverClient *driver = FController->DriverClient();
  const TGeneralSelection selection = Collect(nodes, kind);
  if (!driver || selection.Type == rgtNone)
    return false;
  if (selection.Empty()) {
    FReason = NothingTickedText();
    return false;
  }
  report.GeneralType = selection.Type;
  // Water leaves the group as it was, because the water request does not use FDevice.
  if (selection.Type == rgtForHeatMeter)
    FDevice.Group = dvgHeatMeter;
  else if (selection.Type == rgtForElectricMeter)
    FDevice.Group = dvgElectricMeter;
  const bool ok = driver->ServeInto(QStringLiteral("Загрузка сводного отчета…"), &report, [&](TReport *into) {
    switch (selection.Type) {
    case rgtForHeatMeter:
      return driver->GetReportGeneralForHeatMeter(&selection.Devices, &FDevice, type, systemName, from, to, into);
    case rgtForElectricMeter:
      return driver->GetReportGeneralForElectricMeter(&selection.Devices, &selection.Channels, from, to, into);
    default:
      return driver->GetReportGeneralForWaterMeter(&selection.Channels, from, to, into);
    }
  });
  if (!ok) {
    // The reason is copied first, then whatever part of the report had arrived is dropped.
    FReason = driver->LastError();
    report.Clear();
  }
  return ok;
}

bool TFormDriverGeneralReport::Export(const QString &templatesPath, QString &errorText) {
  errorText.clear();
  // Refused before the controller is called, so printing never starts from a report that no longer
  // matches the options.
  if (FStale) {
    errorText = StaleExportText();
    return false;
  }
  return FController->PrintGeneralReport(templatesPath, true, false, errorText);
}
