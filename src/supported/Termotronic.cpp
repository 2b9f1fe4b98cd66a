/*
 * Registers the decoder for type code 13, whose rule gives two decimals to whatever is not raw,
 * skipped or a count.
 */
#include "supported/Termotronic.h"

namespace supported {

namespace {
TCellPlan RuleC(const QString &name, double value, bool missing) {
  if (IsHcColumn(name))
    return {TCellPlan::Raw};
  // The limits are not symmetric: -2100000 is already skipped, 4199999 is still shown.
  if (missing || value >= 4200000 || value <= -2100000)
    return {TCellPlan::Skip};
  if (IsCountColumn(name))
    return {TCellPlan::Fixed, 0};
  return {TCellPlan::Fixed, 2};
}
} // namespace

bool TTermotronic::ReportReadDataLast(TPacketClient *packet, TReport *report) {
  return ReadFirstAndLast(packet, report);
}

// The meter's parameters are not read: one empty row.
bool TTermotronic::ReportReadParams(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Guard([&] {
    // Block throws when the answer has no first item, so the empty row then is not set.
    Block(packet).ReadInteger();
    report->Params.assign(1, TReportParam{});
    return true;
  });
}

bool TTermotronic::ReportConversion(TReport *report) { return Convert(report, RuleC); }

ORVENT_DECODER(TTermotronic, "Тепловой ввод", 13)

} // namespace supported
