#include "supported/Ce301.h"

namespace supported {

bool TCe301::ReportConversion(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    // The report shows differences of the raw register values, not divided
    // by 2000, while the latest reading (TElectricMeter) is divided: two
    // scales for one meter, kept as the operators' printed forms know them.
    ConvertCounters(report, kMissingMarkerElectric);
    return true;
  });
}

ORVENT_DECODER(TCe301, "Система", 11)

} // namespace supported
