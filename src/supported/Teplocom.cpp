/*
 * Registers the decoder for type code 1 and hands the shared heat-input conversion a rule that
 * picks raw copying, skipping or a number of decimals for a cell from its column name and value.
 */
#include "supported/Teplocom.h"

#include <cmath>

namespace supported {

namespace {
TCellPlan RuleA(const QString &name, double value, bool missing) {
  // Tested first, so these cells stay raw even when missing or out of range.
  if (IsHcColumn(name))
    return {TCellPlan::Raw};
  if (missing || std::fabs(value) >= 4200000)
    return {TCellPlan::Skip};
  if (IsCountColumn(name))
    return {TCellPlan::Fixed, 0};
  const QString k = NameKey(name);
  if (BeginsWith(k, u'm') || BeginsWith(k, u'v'))
    return {TCellPlan::Fixed, 3};
  if (BeginsWith(k, u'q'))
    return {TCellPlan::Fixed, 4};
  return {TCellPlan::Fixed, 2};
}
} // namespace

bool TTeplocom::ReportReadDataLast(TPacketClient *packet, TReport *report) { return ReadFirstAndLast(packet, report); }

bool TTeplocom::ReportReadParams(TPacketClient *packet, TReport *report) { return ReadTenValueParams(packet, report); }

bool TTeplocom::ReportConversion(TReport *report) { return Convert(report, RuleA); }

ORVENT_DECODER(TTeplocom, "Тепловой ввод", 1)

} // namespace supported
