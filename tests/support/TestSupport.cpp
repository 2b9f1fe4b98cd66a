/*
 * Loads a file whole; one that cannot be opened reads as empty.
 */
#include "support/TestSupport.h"

#include <QFile>

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return f.readAll();
}
