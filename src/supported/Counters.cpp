#include "supported/Counters.h"

#include "core/FormatSettings.h"

#include <cmath>
#include <vector>

namespace supported {

namespace {
const QString kElectricMarkerText = MissingMarkerText(kMissingMarkerElectric);

// A reading's value is one of the two "no value" numbers: the electricity
// meters' own marker or the value an absent cell reads as.
bool IsNoReading(double v) {
  const double whole = std::trunc(v);
  return whole == static_cast<double>(kMissingMarkerElectric) || whole == static_cast<double>(kMissingMarker);
}
} // namespace

void ConvertCounters(TReport *report, qint64 marker, const std::function<bool(const QString &name)> &counter) {
  const TReportItems &src = report->Source;
  std::vector<char> take;
  for (size_t c = 1; c < report->Columns.size(); ++c)
    take.push_back(!counter || counter(report->Columns[c].Name));
  TGridIndex grid(report->Items);
  std::vector<double> previous;
  for (int p = 0; p < static_cast<int>(src.size()); ++p) {
    const TReportItem &row = src[static_cast<size_t>(p)];
    const int cells = static_cast<int>(row.Strings.size());
    if (previous.size() < size_t(cells))
      previous.resize(size_t(cells), 0.0);
    const int g = p >= 1 ? grid.Find(row.DateTime) : -1;
    TReportItem *out = g >= 0 ? &report->Items[static_cast<size_t>(g)] : nullptr;
    if (out)
      out->Status = rdsNormal;
    for (int j = 0; j < cells; ++j) {
      if (IsMissing(row, j, marker))
        continue;
      const double v = CellNumber(row, j);
      if (out && j < out->Strings.size() && size_t(j) < take.size() && take[size_t(j)])
        out->Strings[j] = FormatFixed(Consumption(v, previous[size_t(j)]), 3);
      previous[size_t(j)] = v;
    }
  }
}

// ------------------------------------------------------------ electricity

bool TElectricMeter::GetSystems(TPacketClient *packet, TDeviceSystems *systems) {
  return ReadPlainSystems(packet, systems);
}

quint8 TElectricMeter::GetSystemNumber(const TDeviceSystem *, const QString &) {
  // The server keeps one set of readings per meter and expects 0 whatever
  // system (tariff) the operator picked.
  return 0;
}

bool TElectricMeter::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  if (!ReadErrorsServerColumns(packet, errors))
    return false;
  // The base reader knows only the heat meters' marker.
  for (TReportDayErrors &day : errors->Items)
    for (TReportItem &item : day.Items)
      for (QString &text : item.Strings)
        if (text == kElectricMarkerText)
          text = kNoValueText;
  return true;
}

bool TElectricMeter::ReportReadDataLast(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Quiet([&] {
    TAnswerTable table(Block(packet), QStringLiteral("в ответе нет показаний"), 1, 2, 2);
    TReportItem blank;
    for (qint32 j = 1; j < table.Columns(); ++j)
      blank.Strings.append(QString());
    report->FirstData = blank;
    report->LastData = blank;
    table.SkipHeader();
    TReportItem last = blank;
    last.DateTime = table.Time();
    for (qint32 j = 1; j < table.Columns(); ++j) {
      const QString text = table.Cell();
      // An empty cell is a reading the terminal did not take; any other
      // text that is no number fails the request.
      double v = 0;
      bool ok = text.isEmpty();
      if (!ok)
        v = text.toDouble(&ok);
      if (!ok || !std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' - недопустимое показание").arg(text));
      last.Strings[j - 1] = text.isEmpty() || IsNoReading(v) ? kNoValueText : FormatFixed(v / kRegisterScale, 3);
    }
    report->LastData = last;
    return true;
  });
}

bool TElectricMeter::ReportReadParams(TPacketClient *packet, TReport *report) { return packet && report; }

// The choice the operator saved is read back, not only written.
bool TElectricMeter::ReportReadColumnsSelected(TPacketClient *packet, TReport *report) {
  return ReadColumnsList(packet, report);
}

bool TElectricMeter::ReportWriteColumnsSelected(TPacketClient *packet, TReport *report) {
  return WriteColumnsList(packet, report);
}

// ------------------------------------------------------------ pulse counters

bool TPulseCounter::GetSystems(TPacketClient *packet, TDeviceSystems *systems) {
  return ReadTypedSystems(packet, systems);
}

bool TPulseCounter::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  return ReadErrorsFixedColumns(packet, errors);
}

bool TPulseCounter::ReportConversion(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    ConvertCounters(report, kMissingMarker);
    return true;
  });
}

} // namespace supported
