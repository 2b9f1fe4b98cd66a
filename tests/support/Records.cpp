/*
 * Fills plain records field by field, so that a test names just the values it cares about. All the
 * builders return a new record by value except AddTerminal, which stores its terminal in the
 * caller's list and returns the stored copy.
 */
#include "support/Records.h"

namespace records {

TDevice Meter(qint32 rid, quint8 code, TDeviceGroup group, const QString &serial, int network, double verification) {
  TDevice d;
  d.RID = rid;
  d._Type = code;
  d.Group = group;
  d.Serial = serial;
  d.NetworkNumber = network;
  d.Verification = verification;
  return d;
}

TDeviceSystem System(const QString &name, const QString &type, const QString &userType) {
  TDeviceSystem s;
  s.Name = name;
  s._Type = type;
  s.UserType = userType;
  return s;
}

TReportColumn Column(const QString &name, const QString &unit, bool show) { return {name, unit, show}; }

TReportItem Row(double at, QStringList values, TReportDataStatus status) {
  TReportItem r;
  r.DateTime = at;
  r.Strings = std::move(values);
  r.Status = status;
  return r;
}

TTerminal *AddTerminal(TTerminals &list, const TTerminal &terminal, TDevices devices) {
  TTerminal *added = list.Add(&terminal);
  added->Devices = std::move(devices);
  // The links are set after the move, on the devices the list's copy now holds; the terminal
  // passed in is left as it was.
  for (TDevice &d : added->Devices)
    d.Terminal = added;
  return added;
}

} // namespace records
