#pragma once
// Records as the server's lists give them, built in one line for tests.
#include "core/Types.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QStringLiteral(" | ")).toStdString(); }

namespace records {

TDevice Meter(qint32 rid, quint8 code, TDeviceGroup group, const QString &serial = {}, int network = 0,
              double verification = 0);
TDeviceSystem System(const QString &name, const QString &type = {}, const QString &userType = {});
TReportColumn Column(const QString &name, const QString &unit = {}, bool show = true);
TReportItem Row(double at, QStringList values, TReportDataStatus status = rdsNormal);
// Appends a copy of `terminal` carrying `devices`, each pointing back at the
// copy in the list.
TTerminal *AddTerminal(TTerminals &list, const TTerminal &terminal, TDevices devices);

} // namespace records
