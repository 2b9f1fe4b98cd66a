#pragma once
// Helpers shared by the tests.
#include <QString>
#include <QTemporaryDir>

// A private temporary folder, removed at the end of the test.
class TTempDir {
public:
  TTempDir() { dir.setAutoRemove(true); }
  QString Path() const { return dir.path() + QLatin1Char('/'); }
  QString File(const QString &name) const { return dir.filePath(name); }

private:
  QTemporaryDir dir;
};

// Reads a whole file (empty when missing).
QByteArray ReadAll(const QString &path);
