#pragma once
// Single-byte texts on the wire are Windows-1251, converted through a fixed
// table so that the host locale never matters.
#include <QByteArray>
#include <QString>

// Characters outside the code page become '?'.
QByteArray ToAnsi(const QString &text);
QString FromAnsi(const char *data, qsizetype size);
inline QString FromAnsi(const QByteArray &bytes) { return FromAnsi(bytes.constData(), bytes.size()); }

// UTF-16 code unit of one Windows-1251 byte.
char16_t AnsiToUnicode(unsigned char byte);
