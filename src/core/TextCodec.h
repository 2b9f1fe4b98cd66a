#pragma once
// Single-byte texts on the wire are Windows-1251, converted through a fixed
// table so that the host locale never matters.
#include <QByteArray>
#include <QString>

// Characters outside the code page become '?'.
QByteArray ToAnsi(const QString &text);
QString FromAnsi(const char *data, qsizetype size);
inline QString FromAnsi(const QByteArray &bytes) { return FromAnsi(bytes.constData(), bytes.size()); }
// As FromAnsi, into `size` code units at `out`.
void FromAnsiInto(const char *data, qsizetype size, char16_t *out);

// `size` code units of `block` from `offset`, sharing the block's storage:
// many short texts cost one allocation. The caller leaves a '\0' after each
// slice, so that a slice is terminated as any QString's own data is.
QString SliceOf(QString &block, qsizetype offset, qsizetype size);

// UTF-16 code unit of one Windows-1251 byte.
char16_t AnsiToUnicode(unsigned char byte);
