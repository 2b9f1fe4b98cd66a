#include "supported/Mercury.h"

namespace supported {

bool TMercury::ReportReadData(TPacketClient *packet, TReport *report) {
  if (!TDevice::ReportReadData(packet, report))
    return false;
  report->SourceScaled = false;
  return true;
}

bool TMercury::ReportConversion(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    // Pass 1 turns the source's register values into kWh in place: the print
    // layout shows the first and last source rows as the meter's readings.
    // Only numbers are scaled; the marker, empty and other texts stay as
    // received and so stay missing. The flag keeps a second conversion of
    // the same report from scaling again.
    if (!report->SourceScaled) {
      for (TReportItem &row : report->Source)
        for (int j = 0; j < row.Strings.size(); ++j)
          if (!IsMissing(row, j, kMissingMarkerElectric))
            row.Strings[j] = FormatFixed(CellNumber(row, j) / kRegisterScale, 3);
      report->SourceScaled = true;
    }
    // Pass 2: active ("A…") and reactive ("R…") energy are counters; any
    // other column keeps "---".
    ConvertCounters(report, kMissingMarkerElectric, [](const QString &name) {
      const QString key = NameKey(name);
      return BeginsWith(key, u'a') || BeginsWith(key, u'r');
    });
    return true;
  });
}

ORVENT_DECODER(TMercury, "Тариф", 5)

} // namespace supported
