/*
 * Keeps one table from object name to window opener, built on first use so that registrations made
 * during startup find it ready whatever their order.
 */
#include "ui/MainEntries.h"

#include <QHash>

namespace {
QHash<QString, TMainEntryOpen> &Entries() {
  static QHash<QString, TMainEntryOpen> entries;
  return entries;
}
} // namespace

void RegisterMainEntry(const char *objectName, TMainEntryOpen open) {
  Entries().insert(QString::fromLatin1(objectName), std::move(open));
}

const TMainEntryOpen *FindMainEntry(const QString &objectName) {
  auto it = Entries().constFind(objectName);
  return it == Entries().constEnd() ? nullptr : &it.value();
}
