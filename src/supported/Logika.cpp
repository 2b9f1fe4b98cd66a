#include "supported/Logika.h"

#include <cmath>

namespace supported {

namespace {
// The missing marker itself (any text that is no number is a state code).
bool IsMarker(const QString &text) {
  bool number = false;
  const double v = text.trimmed().toDouble(&number);
  return number && std::trunc(v) == static_cast<double>(kMissingMarker);
}
} // namespace

bool TLogika::GetSystems(TPacketClient *packet, TDeviceSystems *systems) { return ReadTypedSystems(packet, systems); }

// The server keeps one archive per meter: every scheme is asked as 0.
quint8 TLogika::GetSystemNumber(const TDeviceSystem *, const QString &) { return 0; }

bool TLogika::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  return ReadErrorsServerColumns(packet, errors);
}

bool TLogika::ReportReadDataLast(TPacketClient *packet, TReport *report) { return packet && report; }

bool TLogika::ReportReadParams(TPacketClient *packet, TReport *report) { return packet && report; }

bool TLogika::ReportWriteColumnsSelected(TPacketClient *, TReport *) {
  // The server keeps no column choice for these meters.
  Abstract("ReportWriteColumnsSelected");
}

bool TLogika::ReportConversion(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    const TReportItems &src = report->Source;
    TGridIndex grid(report->Items);
    for (const TReportItem &row : src) {
      const int g = grid.Find(row.DateTime);
      if (g < 0)
        continue;
      TReportItem &out = report->Items[static_cast<size_t>(g)];
      out.Status = rdsNormal;
      const int cells = static_cast<int>(qMin(row.Strings.size(), out.Strings.size()));
      for (int j = 0; j < cells; ++j) {
        const size_t column = static_cast<size_t>(j) + 1;
        // The meter's code of its state is shown as it came, all but the
        // missing marker; figures keep the server's own digits.
        const bool state = column < report->Columns.size() && report->Columns[column].Name == QLatin1String("HC");
        if (state ? !IsMarker(row.Strings[j]) : !IsMissing(row, j))
          out.Strings[j] = row.Strings[j];
      }
    }
    return true;
  });
}

ORVENT_DECODER(TLogika, "Схема потребления", 7, 8, 18)

} // namespace supported
