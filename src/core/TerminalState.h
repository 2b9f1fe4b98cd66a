#pragma once
// How a terminal is named when it has no address, and when it counts as off
// line: one rule for the tree, the counters and the events list.
#include "core/Types.h"

#include <QString>

// "[<object>, ]ТСД №<serial> (адрес не указан)": the one name of a terminal
// without an address, wherever its address would stand.
QString NoAddressLabel(const TTerminal &terminal);

// Off line when the whole hours since the last contact exceed 1 (silent for
// two hours or more) by `now`. A terminal never heard of keeps the state the
// server's list gave it.
bool IsTerminalOffline(const TTerminal &terminal, double now);

// The moment the link ages are measured from. The answers carry no clock of
// the server, but terminals on line report every few minutes, so the
// freshest last contact is the server's time within minutes. When the
// workstation's clock differs from it by more than an hour while some
// terminal is on line (by the server's list, then by the last judgement),
// the clock is off and that time is taken, so a wrong clock does not turn
// every terminal off (or on) line. With no terminal on line the clock stands.
double LinkNow(const TTerminals &terminals, double localNow);
