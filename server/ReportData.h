#pragma once
// The generated readings that every report answer is made of, shared by the
// per-meter report commands and the summary reports so that both tell the
// same story about a meter.
#include "Families.h"
#include "Outdoor.h"

#include <QString>

#include <vector>

struct TServerContext;

namespace reportdata {

inline constexpr int kMaxRows = 20000;

struct TMeter {
  const TNetDevice *Device = nullptr;
  const TMeterFamily *Family = nullptr;
  int System = 1;
  std::vector<TReportChannel> Channels;
  std::optional<TFlowTargets> Flow; // what "T1" follows, when the object has a contract
};

// Hours since 01.01.2000, the time base of every generated reading.
double HourIndex(double days);
// The reading of channel `c` at a whole hour (the missing marker when the
// terminal did not read it).
QString Reading(const TMeter &m, size_t c, double hour, bool mayMiss = true);
// Row times of the data answer for a report word and period, none later
// than `until` (now by default); false with `error` for a period that is no
// period or too long. `wholePeriods`: a day's or month's row only once that
// day or month has ended by `until` (an archive row holds the whole period).
bool RowTimes(const QString &word, const QString &fromText, const QString &toText, std::vector<double> &times,
              QString &error, double until = -1, bool wholePeriods = false);
// The hour (since 01.01.2000) whose registers an archive row of `word`
// stamped `t` holds: the end of its day or month, the row's own hour for
// hourly rows and the latest readings.
double RowHour(const QString &word, double t);
// The newest moment the meter's terminal has data for: now, or when an
// offline terminal was last heard.
double LatestData(const TServerContext &ctx, const TNetDevice &device);

} // namespace reportdata

class TCommandTable;
void RegisterSummaryCommands(TCommandTable &table); // SummaryCommands.cpp
