/*
 * Starts the demo server as a child process and learns its port from the log it writes. The
 * constructor blocks until the port is known, the child ends or the time runs out, and leaves the
 * outcome in the error text. The fault helpers build argument lists to pass to that constructor.
 */
#include "support/DemoServer.h"

#include <QRegularExpression>

// ORVENT_DEMO_SERVER names another build of the server (benchmarks compare two).
QString TDemoServer::Executable() {
  const QString other = qEnvironmentVariable("ORVENT_DEMO_SERVER");
  return other.isEmpty() ? QStringLiteral(ORVENT_BIN_DIR "/server/orvent-demo-server") : other;
}

TDemoServer::TDemoServer(const QStringList &args) {
  FLogFile = FDir.File(QStringLiteral("server.log"));
  // Port 0 lets the system pick a free port, which is why the real number has to be read back.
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
        // A child that has ended also stops the wait, so a failed start is reported without
        // sitting out the 30 seconds.
        return FPort != 0 || !FChild.Running();
      },
      30000);
  // The wait succeeds for a dead child too, hence the separate look at the port.
  if (!up || FPort == 0)
    FError = QStringLiteral("the demo server did not start: ") + Log();
}

QString TDemoServer::Log() const { return QString::fromUtf8(ReadAll(FLogFile)); }

namespace fault {
namespace {
QStringList Switch(const char *name, const QString &value) { return {QString::fromLatin1(name), value}; }
} // namespace
QStringList Refuse(int command) { return Switch("--refuse", QString::number(command)); }
QStringList Close(int command) { return Switch("--close", QString::number(command)); }
QStringList Truncate(int command) { return Switch("--truncate", QString::number(command)); }
QStringList BadChecksum(int command) { return Switch("--bad-crc", QString::number(command)); }
QStringList Empty(int command) { return Switch("--empty", QString::number(command)); }
// Delay(5, 200) gives the two arguments "--delay" and "5:200".
QStringList Delay(int command, int ms) { return Switch("--delay", QStringLiteral("%1:%2").arg(command).arg(ms)); }
} // namespace fault
