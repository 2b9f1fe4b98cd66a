/*
 * Builds the operator's texts for terminals, meters and pulse channels, and compares such records
 * and dates for sorting. Apart from WholeDaysBetween, the exported functions run inside Neutral
 * with an empty text or 0 as the neutral result. The record comparisons with several keys go from
 * the most to the least significant and look at the next key only while the result is still 0.
 * Dates pass through Bounded before they are turned into seconds or calendar days.
 */
#include "controller/Labels.h"

#include "core/FormatSettings.h"
#include "core/TerminalState.h"
#include "core/Guarded.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Reduces a 64-bit difference to -1, 0 or 1; a plain cast to int could lose it, as 4294967296
// would become 0.
int Sign(qint64 x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }

// Dates from the server may be anything; keep them inside the calendar so
// the second counts cannot overflow.
double Bounded(double days) {
  // std::clamp lets NaN through, so values that are not finite become 0 first. The upper bound
  // gives 3000000 * 86400 = 259200000000 seconds, far inside 64 bits.
  if (!std::isfinite(days))
    return 0;
  return std::clamp(days, -700000.0, 3000000.0);
}

} // namespace

QString GetTerminalToStr(const TTerminal *terminal) {
  return Neutral(QString(), [&] {
    if (!terminal)
      return QString();
    if (!terminal->Address)
      return NoAddressLabel(*terminal);
    // An object without a name leaves no double blank behind.
    return terminal->_Object.ToStr() + QStringLiteral(" [№") + QString::number(terminal->Serial) + QLatin1Char(']');
  });
}

QString GetTerminalAddressSerialToStr(const TTerminal *terminal) {
  return Neutral(QString(), [&] {
    if (!terminal)
      return QString();
    if (!terminal->Address)
      return NoAddressLabel(*terminal);
    // The place: two levels above the street-and-house entry, or one when
    // the tree has no second level there.
    const TAddress *up = terminal->Address->FParent;
    // For a chain A > B > C with the terminal at C the place is A; for B > C it is B; for C alone
    // it is empty.
    const TAddress *place = up && up->FParent ? up->FParent : up;
    return terminal->_Object.ToStr() + QStringLiteral(" (") +
           (place ? place->Value : QString()) + QStringLiteral(", ") + terminal->Address->Value +
           QStringLiteral(") [№") + QString::number(terminal->Serial) + QLatin1Char(']');
  });
}

QString GetDeviceName(const TDevice *device) {
  return Neutral(QString(), [&] { return device ? device->Caption() : QString(); });
}

QString GetPulseDeviceName(const TPulseDevice *pulseDevice) {
  return Neutral(QString(), [&] { return pulseDevice ? pulseDevice->ToStr() : QString(); });
}

QString GetPulseChannelName(const TPulseChannel *pulseChannel) {
  return Neutral(QString(), [&] { return pulseChannel ? pulseChannel->ToStr() : QString(); });
}

int CompareTerminalObject(const TTerminal *a, const TTerminal *b) {
  return Neutral(0, [&] {
    if (!a || !b)
      return 0;
    const TObjectNameHelper na(a->_Object.Name), nb(b->_Object.Name);
    int r = CompareText(a->_Object._Type, b->_Object._Type);
    if (r == 0)
      r = CompareNumberText(na.FNo, nb.FNo);
    // With a "/" in either name the whole names are not compared, and the node parts below decide.
    if (r == 0 && !a->_Object.Name.contains(QLatin1Char('/')) && !b->_Object.Name.contains(QLatin1Char('/')))
      r = CompareText(a->_Object.Name, b->_Object.Name);
    if (r == 0)
      r = CompareText(na.FNode, nb.FNode);
    if (r == 0)
      r = CompareTerminals(a, b);
    return r;
  });
}

int CompareTerminalsProviders(const TTerminal *a, const TTerminal *b) {
  return Neutral(0, [&] {
    if (!a || !b)
      return 0;
    return CompareText(a->Provider ? a->Provider->Name : QString(), b->Provider ? b->Provider->Name : QString());
  });
}

int ComparePulseDevices(const TPulseDevice *a, const TPulseDevice *b) {
  return Neutral(0, [&] {
    if (!a || !b)
      return 0;
    int r = CompareText(a->_Type, b->_Type);
    if (r == 0)
      r = CompareText(a->Name, b->Name);
    // Compared as numbers, so serial 9 comes before 10.
    if (r == 0)
      r = CompareNumberText(a->Serial, b->Serial);
    return r;
  });
}

int ComparePulseChannels(const TPulseChannel *a, const TPulseChannel *b) {
  return Neutral(0, [&] {
    if (!a || !b)
      return 0;
    const int r = CompareText(a->Name, b->Name);
    return r != 0 ? r : ComparePulseDevices(&a->PulseDevice, &b->PulseDevice);
  });
}

// The order of the arguments does not matter. From 0.0 to 1.5 there are 129600 seconds, and 129600
// / 86400 gives 1.
qint64 WholeDaysBetween(double a, double b) {
  // At whole seconds, so that 2.0 days stored as 1.9999999 is still 2.
  return std::llabs(DaysToSeconds(Bounded(a)) - DaysToSeconds(Bounded(b))) / 86400;
}

int CompareDateTimeBetween(double a, double b, double now) {
  // Only the distance counts, not its direction: with now = 10, a = 7 and b = 12 the distances are
  // 3 and 2, so the result is 1 and b comes first.
  return Neutral(0, [&] { return Sign(WholeDaysBetween(now, a) - WholeDaysBetween(now, b)); });
}

int CompareDates(double a, double b) {
  // The time of day is dropped, so 5.1 and 5.9 are equal.
  return Neutral(0, [&] { return Sign(qint64(DateOf(Bounded(a))) - qint64(DateOf(Bounded(b)))); });
}
