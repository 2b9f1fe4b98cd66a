#pragma once
// The "О программе" window's logic: what it says of the versions and the
// list of the parts the program is built from with their licences.
#include <QString>

#include <vector>

struct TLicenseComponent {
  QString Name;    // the part, as the operator reads it
  QString License; // its licence's short name
  QString File;    // the licence text's file in the licences folder
};

// The list file: one part a line, "name<TAB>licence<TAB>file"; blank lines
// and lines starting with '#' are skipped. False with `error` naming the
// first bad line (nothing is half-read).
bool ParseLicenseComponents(const QString &text, std::vector<TLicenseComponent> &components, QString &error);

// The server's version as the window shows it: "Нет данных" when the session
// could not learn it.
QString AboutServerVersionText(const QString &serverVersion);
