/*
 * Fills a list view with a summary report: column captions, a header naming the period, one line
 * per report row, then a separator and the totals. The three public functions differ only in the
 * TKind they pass to Fill, which selects the captions, the units and the way a row is tied to its
 * meter or channel. Fill also writes the terminal, device and channel it finds back into the
 * report's rows, so the report is changed and its rows point into the terminals list.
 */
#include "category/GeneralReport.h"

#include "core/FormatSettings.h"

#include <QHash>

namespace {

enum TKind { kHeat, kElectric, kWater };

const QString kDevId = QStringLiteral("DevID");
const QString kReadings = QStringLiteral("Показания");

// The first meter with a RID wins. A null list gives an empty map, and the rows then keep their
// own captions.
QHash<qint32, TDevice *> DevicesByRid(TTerminals *terminals) {
  QHash<qint32, TDevice *> devices;
  if (!terminals)
    return devices;
  for (TTerminal &t : *terminals)
    for (TDevice &d : t.Devices)
      if (!devices.contains(d.RID))
        devices.insert(d.RID, &d);
  return devices;
}

// Accepts a null device, so a failed lookup can be passed straight in. The name must match
// exactly, case included.
TPulseChannel *ChannelByName(TDevice *device, const QString &name) {
  if (!device)
    return nullptr;
  for (TPulseChannel &ch : device->PulseChannels)
    if (ch.ChannelName == name)
      return &ch;
  return nullptr;
}

QString AddressOf(const TTerminal *terminal) { return terminal ? terminal->AddressToStr() : QString(); }

QString Period(const TReport &report, TKind kind) {
  const auto between = [&] {
    return QStringLiteral("период с ") + DateToStr(report.Up) + QStringLiteral(" по ") + DateToStr(report.Down);
  };
  if (kind != kHeat)
    return between();
  // Heat reports name the period by type: a daily one beginning in March shows 03 and the year, a
  // monthly one the year alone. An hourly one takes its date from the first row, hence the test
  // for no rows.
  switch (report._Type) {
  case rtHour: return report.Items.empty() ? QString() : DateToStr(report.Items.front().DateTime);
  case rtDaily: return DaysToDate(report.Up).toString(QStringLiteral("MM.yyyy"));
  case rtMonthly: return DaysToDate(report.Up).toString(QStringLiteral("yyyy"));
  case rtAny: return between();
  default: return QString();
  }
}

// The markers of a missing value are not readings.
bool CountsInTotal(const QString &text, double &value) {
  // Zero and negative readings are left out as well as text that is not a number.
  if (!TryStrToFloat(text, value) || value <= 0)
    return false;
  return value != static_cast<double>(kMissingMarker) && value != static_cast<double>(kMissingMarkerElectric);
}

bool Fill(TReportListView *list, TReport *report, TTerminals *terminals, TKind kind) {
  if (!list || !report)
    return false;
  list->Clear();

  for (const TReportColumn &column : report->Columns) {
    if (kind == kElectric && (column.Name == QLatin1String("Channel") || column.Name == QLatin1String("IsPulseChannel")))
      continue;
    if (kind == kWater && column.Name == QLatin1String("Channel"))
      continue;
    QString caption = column.Name;
    // Heat columns take their unit from the report, so "T" with the value "C" becomes "T (C)"; the
    // other kinds have fixed units for the readings column.
    if (kind == kHeat) {
      if (!column.Value.isEmpty())
        caption += QStringLiteral(" (") + column.Value + QLatin1Char(')');
    } else if (column.Name == kDevId) {
      caption = QStringLiteral("Объект");
    } else if (column.Name == kReadings) {
      caption += kind == kElectric ? QStringLiteral(" (кВт*ч)") : QStringLiteral(" (м3)");
    }
    list->Columns << caption;
  }

  list->GroupView = true;
  list->GroupHeader = QStringLiteral("Сводный отчет по группе приборов учета \"") + report->GeneralTypeToStr() +
                      QStringLiteral("\". Отчетные данные за ") + Period(*report, kind);

  // Built once, so each row costs a lookup instead of a search through all meters.
  const QHash<qint32, TDevice *> devices = DevicesByRid(terminals);
  // The first row sets the number of totals; with no rows there are none, and front() is not
  // called.
  const int valueColumns = report->Items.empty() ? 0 : report->Items.front().Count();
  std::vector<double> totals(size_t(valueColumns), 0.0);

  for (TReportItem &row : report->Items) {
    TReportListItem item;
    TDevice *device = devices.value(row.RID, nullptr);
    TTerminal *terminal = device ? device->Terminal : nullptr;
    // A row whose meter (or channel) is not in the list keeps its own caption.
    item.Caption = row.Caption;
    switch (kind) {
    case kHeat:
      if (device) {
        row.Terminal = terminal;
        row.Caption = AddressOf(terminal);
        item.Caption = AddressOf(terminal) + QStringLiteral(", ") + device->TypeToStr() + QStringLiteral(" [№") +
                       device->Serial + QStringLiteral(", ") + QString::number(device->NetworkNumber) +
                       QLatin1Char(']');
      }
      break;
    case kElectric:
      if (device) {
        row.Terminal = terminal;
        row.Device = device;
        // row.Caption holds the channel name used for this lookup, so only the line's caption is
        // rewritten. A channel that is not found is shown by that name after the address.
        if (row.IsPulseChannel) {
          TPulseChannel *channel = ChannelByName(device, row.Caption);
          row.PulseChannel = channel;
          item.Caption = AddressOf(terminal) + QStringLiteral(", ") + (channel ? channel->ToStr() : row.Caption);
        } else {
          item.Caption = AddressOf(terminal) + QStringLiteral(", ") + device->Caption();
        }
      }
      break;
    case kWater:
      // A water row is linked only when its channel is found; a known meter alone is not enough.
      if (TPulseChannel *channel = ChannelByName(device, row.Caption)) {
        row.Terminal = terminal;
        row.Device = device;
        row.PulseChannel = channel;
        item.Caption = AddressOf(terminal) + QStringLiteral(", ") + channel->ToStr();
      }
      break;
    }
    item.Data = row.Terminal;
    item.SubItems = row.Strings;
    // Bounded by both counts: a short row adds what it has, and cells beyond the first row's width
    // are shown but not totalled.
    for (int j = 0; j < valueColumns && j < row.Strings.size(); ++j) {
      double value = 0;
      // Cells that do not count are skipped, not treated as errors: 12, 0 and 3 in one column
      // total 15.
      if (CountsInTotal(row.Strings[j], value))
        totals[size_t(j)] += value;
    }
    list->Items.push_back(std::move(item));
  }

  // Has one dash cell per total, so it lines up with the closing line.
  TReportListItem separator;
  separator.Caption = QString(kReportSeparatorWidth, QLatin1Char('-'));
  for (int j = 0; j < valueColumns; ++j)
    separator.SubItems << QStringLiteral("-------");
  list->Items.push_back(std::move(separator));

  TReportListItem total;
  total.Caption = QStringLiteral("Итого за период");
  for (double value : totals)
    total.SubItems << FloatToStr(value);
  list->Items.push_back(std::move(total));
  return true;
}

} // namespace

// Returns false, leaving the list untouched, when the list or the report is null; missing
// terminals do not stop the report.
bool AddGeneralReportForHeatMeter(TReportListView *list, TReport *report, TTerminals *terminals) {
  return Fill(list, report, terminals, kHeat);
}

bool AddGeneralReportForElectricMeter(TReportListView *list, TReport *report, TTerminals *terminals) {
  return Fill(list, report, terminals, kElectric);
}

bool AddGeneralReportForWaterMeter(TReportListView *list, TReport *report, TTerminals *terminals) {
  return Fill(list, report, terminals, kWater);
}
