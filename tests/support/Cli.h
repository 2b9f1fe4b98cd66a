#pragma once
// orvent-cli as the tests run it: a separate process against a demo server.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

struct TCliRun {
  int Code = -1; // -1 when it did not finish or did not exit normally
  QByteArray Out, Err;
  QString OutText() const { return QString::fromUtf8(Out); }
  QString ErrText() const { return QString::fromUtf8(Err); }
  QJsonObject Json() const; // the output as a JSON object (empty when it is none)
};

// What a run gets besides its arguments; each setting only when given.
struct TCliOptions {
  quint16 FPort = 0;       // --port
  QString FWorkDir;        // ORVENT_WORK_DIR: never the operator's own
  QString FTemplatesDir;   // ORVENT_TEMPLATES_DIR
  QString FTempDir;        // TMPDIR: where a print's office keeps its profile
  int FTimeoutMs = 120000;

  TCliOptions &Port(quint16 port) { FPort = port; return *this; }
  TCliOptions &WorkDir(const QString &dir) { FWorkDir = dir; return *this; }
  TCliOptions &TemplatesDir(const QString &dir) { FTemplatesDir = dir; return *this; }
  TCliOptions &TempDir(const QString &dir) { FTempDir = dir; return *this; }
  TCliOptions &TimeoutMs(int ms) { FTimeoutMs = ms; return *this; }
};

TCliRun RunCli(const QStringList &args, const TCliOptions &options = {});
