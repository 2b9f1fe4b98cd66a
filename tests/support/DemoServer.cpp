#include "support/DemoServer.h"

#include <QRegularExpression>

// ORVENT_DEMO_SERVER names another build of the server (benchmarks compare two).
QString TDemoServer::Executable() {
  const QString other = qEnvironmentVariable("ORVENT_DEMO_SERVER");
  return other.isEmpty() ? QStringLiteral(ORVENT_BIN_DIR "/server/orvent-demo-server") : other;
}

TDemoServer::TDemoServer(const QStringList &args) {
  FLogFile = FDir.File(QStringLiteral("server.log"));
  QStringList argv = {Executable(), QStringLiteral("--port"), QStringLiteral("0")};
  FError = FChild.Start(argv + args, FLogFile);
  if (!FError.isEmpty())
    return;
  // The whole line, newline included: a half-written number must not count.
  static const QRegularExpression kListening(QStringLiteral("^LISTENING (\\d+)\n"),
                                             QRegularExpression::MultilineOption);
  bool up = TFramedServer::WaitUntil(
      [&] {
        auto m = kListening.match(Log());
        if (m.hasMatch())
          FPort = m.captured(1).toUShort();
        return FPort != 0 || !FChild.Running();
      },
      30000);
  if (!up || FPort == 0)
    FError = QStringLiteral("the demo server did not start: ") + Log();
}

QString TDemoServer::Log() const { return QString::fromUtf8(ReadAll(FLogFile)); }
