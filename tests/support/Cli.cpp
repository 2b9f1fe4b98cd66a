/*
 * Runs the command-line tool as a child process with a chosen environment and collects its exit
 * code and both outputs.
 */
#include "support/Cli.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

QJsonObject TCliRun::Json() const { return QJsonDocument::fromJson(Out).object(); }

TCliRun RunCli(const QStringList &args, const TCliOptions &options) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // An empty setting leaves whatever value the test process itself inherited.
  const auto set = [&env](const char *name, const QString &value) {
    if (!value.isEmpty())
      env.insert(QString::fromLatin1(name), value);
  };
  set("ORVENT_WORK_DIR", options.FWorkDir);
  set("ORVENT_TEMPLATES_DIR", options.FTemplatesDir);
  if (!options.FTempDir.isEmpty())
    QDir().mkpath(options.FTempDir);
  set("TMPDIR", options.FTempDir);
  QProcess p;
  p.setProcessEnvironment(env);
  QStringList all;
  // Port 0 means no switch at all.
  if (options.FPort)
    all << QStringLiteral("--port") << QString::number(options.FPort);
  p.start(QStringLiteral(ORVENT_BIN_DIR "/tools/cli/orvent-cli"), all + args);
  TCliRun run;
  // After a timeout the code stays -1, yet the output written so far is still returned.
  if (!p.waitForFinished(options.FTimeoutMs)) {
    p.kill();
    p.waitForFinished(5000);
  } else if (p.exitStatus() == QProcess::NormalExit) {
    run.Code = p.exitCode();
  }
  run.Out = p.readAllStandardOutput();
  run.Err = p.readAllStandardError();
  return run;
}
