#pragma once
// The texts that name terminals, meters and pulse channels in headers,
// titles, event lists and dialogs, and the orders such lists are kept in
// beyond those of core/SortKeys.h. None throws; a missing record gives an
// empty text or "equal".
#include "core/SortKeys.h"
#include "core/Types.h"

#include <QString>

// "<object type> <object name> [№<serial>]"; a terminal without an address
// has its NoAddressLabel here and in the full label.
QString GetTerminalToStr(const TTerminal *terminal);
// "<object type> <object name> (<place>, <street, house>) [№<serial>]".
QString GetTerminalAddressSerialToStr(const TTerminal *terminal);
// "<group> <model> [№<serial>, <network number>]".
QString GetDeviceName(const TDevice *device);
// "<type> <name> [№<serial>]".
QString GetPulseDeviceName(const TPulseDevice *pulseDevice);
// "<name>, " when named, then the pulse device's name.
QString GetPulseChannelName(const TPulseChannel *pulseChannel);

// Object type, object number, whole name (only when neither has "/"), node
// part, serial.
int CompareTerminalObject(const TTerminal *a, const TTerminal *b);
// The names of the terminals' service providers (none: an empty name).
int CompareTerminalsProviders(const TTerminal *a, const TTerminal *b);
// Type, name, serial as an integer.
int ComparePulseDevices(const TPulseDevice *a, const TPulseDevice *b);
// Channel name, then their pulse devices.
int ComparePulseChannels(const TPulseChannel *a, const TPulseChannel *b);
// Whole days (absolute, truncated) between `now` and each date: fewer first.
int CompareDateTimeBetween(double a, double b, double now);
// The whole days between two date-times, absolute and truncated.
qint64 WholeDaysBetween(double a, double b);
// The calendar dates of two date-times: earlier first.
int CompareDates(double a, double b);
