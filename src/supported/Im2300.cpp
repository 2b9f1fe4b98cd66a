/*
 * Fits the shared heat-input reader and conversion to one model: both methods delegate to the
 * base, and RuleB decides cell by cell what is shown.
 */
#include "supported/Im2300.h"

namespace supported {

namespace {
// No magnitude here: large negative values are shown.
TCellPlan RuleB(const QString &name, double value, bool missing) {
  // 4200000 itself is already skipped.
  if (missing || value >= 4200000)
    return {TCellPlan::Skip};
  if (IsCountColumn(name) || IsHcColumn(name))
    return {TCellPlan::Fixed, 0};
  return {TCellPlan::Fixed, 2};
}
} // namespace

bool TIm2300::ReportReadParams(TPacketClient *packet, TReport *report) { return ReadTenValueParams(packet, report); }

bool TIm2300::ReportConversion(TReport *report) { return Convert(report, RuleB); }

ORVENT_DECODER(TIm2300, "Тепловой ввод", 4)

} // namespace supported
