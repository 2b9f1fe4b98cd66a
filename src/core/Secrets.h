#pragma once
// Protection of the two secrets of the options file (the saved credential and
// the proxy password) for the current user.
//
// A per-user key (32 random bytes) lives in the work folder beside the options
// file, in "secret.key", readable by its owner only (mode 0600). A key file
// that others could read, or that belongs to another user, is never used.
// Protected values are "sodium1:" + base64(nonce + sealed text); a value
// without that prefix is a plain value from an older or hand-written file.
#include <QString>

// The key file used for the work folder `workDir`.
QString SecretKeyPath(const QString &workDir);

// True when `stored` carries the protection prefix.
bool IsProtectedSecret(const QString &stored);

// Seals `plain` with the key of `workDir`, creating the folder and the key on
// first use. An empty text stays empty. On failure the result is empty (the
// secret is never written in the clear) and `error`, when given, tells why.
QString ProtectSecret(const QString &plain, const QString &workDir, QString *error = nullptr);

// Opens a value written by ProtectSecret; a plain value comes back as is.
// When it cannot be opened (key missing or replaced, value damaged) the result
// is empty and `error`, when given, tells why.
QString UnprotectSecret(const QString &stored, const QString &workDir, QString *error = nullptr);
