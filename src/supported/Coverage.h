#pragma once
// Which meter models the workstation decodes the reports of.
#include <QString>
#include <QtGlobal>

namespace supported {

// Empty when the workstation decodes the reports of the code's meters, else
// the operator's explanation that this version does not.
QString NotDecodedText(quint8 code);

} // namespace supported
