#pragma once
// The real demo server (orvent-demo-server) started for a test on a free
// loopback port, with the test's own command-line switches; stopped with
// SIGTERM when the object goes.
#include "support/Peers.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

class TDemoServer {
public:
  // Starts at once; check Ok() / Error().
  explicit TDemoServer(const QStringList &args = {});
  ~TDemoServer() { Stop(); }
  TDemoServer(const TDemoServer &) = delete;
  TDemoServer &operator=(const TDemoServer &) = delete;

  bool Ok() const { return FError.isEmpty(); }
  // Empty when it listens; otherwise why not, with what it wrote.
  const QString &Error() const { return FError; }
  quint16 Port() const { return FPort; }
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }
  // Everything the server wrote so far (its request log is on stderr).
  QString Log() const;
  bool Running() { return FChild.Running(); }
  // SIGTERM, then waits for it to end.
  void Stop() { FChild.Stop(); }

  static QString Executable();

private:
  TTempDir FDir;
  QString FLogFile;
  TChildProcess FChild;
  quint16 FPort = 0;
  QString FError;
};

// The demo server's fault switches, each acting on the answers to one
// command (see server/README.md, "Fault switches"): the arguments to add to
// its command line.
namespace fault {
QStringList Refuse(int command);      // a refusal instead of the answer
QStringList Close(int command);       // the connection closed instead
QStringList Truncate(int command);    // part of the answer, then closed
QStringList BadChecksum(int command); // the answer with a wrong checksum
QStringList Empty(int command);       // an answer without items
QStringList Delay(int command, int ms);
} // namespace fault
