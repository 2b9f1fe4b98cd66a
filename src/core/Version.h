#pragma once
// The running program's version, from the build's project version.
#include <QString>

inline QString ProgramVersionText() { return QStringLiteral(ORVENT_VERSION_TEXT); }
