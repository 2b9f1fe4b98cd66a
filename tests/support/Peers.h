#pragma once
// Network peers for the connection tests: a framed test server on loopback
// and proxy daemons started on free loopback ports with private configs.
#include "support/TestSupport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

// What the framed server does with one request frame.
struct TServerStep {
  enum TKind {
    Echo,       // answers with the request's bytes
    Answer,     // answers with Bytes as one frame
    Close,      // closes the connection without answering
    ZeroLength, // sends a frame header of length 0
    HugeLength, // sends only a header announcing 256 MiB + 1 bytes
    Stall,      // reads the request and never answers
    Raw,        // sends Bytes unframed (a short or broken answer)
    Reset,      // drops the connection with a TCP reset
  };
  TKind Kind = Echo;
  QByteArray Bytes;
};

// A thread serving 8-byte big-endian length frames on 127.0.0.1, any
// number of connections. Each request frame takes the next scripted step;
// once the script is used up it echoes.
class TFramedServer {
public:
  TFramedServer();
  ~TFramedServer();
  TFramedServer(const TFramedServer &) = delete;
  TFramedServer &operator=(const TFramedServer &) = delete;

  quint16 Port() const { return FPort; }
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }

  void Script(std::vector<TServerStep> steps);
  std::vector<QByteArray> Received() const;
  int Accepted() const { return FAccepted; }
  int OpenConnections() const { return FOpen; }
  // Polls `done` every 10 ms until it holds or `timeoutMs` passed.
  static bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 5000);

  // A frame: 8-byte big-endian length, then the bytes.
  static QByteArray Frame(const QByteArray &body);

private:
  void Run();

  int FListen = -1;
  int FWake[2] = {-1, -1};
  quint16 FPort = 0;
  std::atomic<int> FAccepted{0};
  std::atomic<int> FOpen{0};
  mutable std::mutex FLock;
  std::vector<TServerStep> FScript;
  std::vector<QByteArray> FReceived;
  std::thread FThread;
};

// A port on 127.0.0.1 whose accept queue is full: new connections hang in
// the handshake, as with an unreachable host.
class TFullBacklog {
public:
  TFullBacklog();
  ~TFullBacklog();
  TFullBacklog(const TFullBacklog &) = delete;
  TFullBacklog &operator=(const TFullBacklog &) = delete;
  quint16 Port() const { return FPort; }

private:
  int FListen = -1;
  quint16 FPort = 0;
  std::vector<int> FFillers;
};

// A free TCP port on 127.0.0.1 (bound and released at once).
quint16 FreePort();
// True when something accepts on 127.0.0.1:port.
bool Listening(quint16 port);

// A child in its own process group; the whole group is ended on destruction.
class TChildProcess {
public:
  TChildProcess() = default;
  ~TChildProcess() { Stop(); }
  TChildProcess(const TChildProcess &) = delete;
  TChildProcess &operator=(const TChildProcess &) = delete;

  // argv[0] is a path; stdout and stderr go to `logFile`. Empty or an error.
  QString Start(const QStringList &argv, const QString &logFile);
  bool Running();
  // SIGTERM to the group, SIGKILL after 2 s.
  void Stop();

private:
  pid_t FPid = -1;
};

// Runs a program to its end (at most `timeoutMs`); empty or an error text.
QString RunProgram(const QStringList &argv, const QString &logFile, int timeoutMs = 10000);

// A proxy daemon (or two, for the ssh tunnel) with its temp folder.
class TProxyPeer {
public:
  // HTTP CONNECT proxy; credentials turn on its basic authentication (its
  // configuration takes only letters, digits, '-', '_' and '.').
  static std::unique_ptr<TProxyPeer> Tinyproxy(const QString &login = {}, const QString &password = {});
  // SOCKS4 and SOCKS5 without authentication.
  static std::unique_ptr<TProxyPeer> Dante();
  // SOCKS5, optionally with user name and password.
  static std::unique_ptr<TProxyPeer> Microsocks(const QString &login = {}, const QString &password = {});
  // ssh -D through a private sshd: SOCKS4, SOCKS4A and SOCKS5.
  static std::unique_ptr<TProxyPeer> SshDynamic();

  ~TProxyPeer();
  quint16 Port() const { return FPort; }
  // Empty when the daemon listens; otherwise what went wrong and its output.
  const QString &Error() const { return FError; }
  bool Ok() const { return FError.isEmpty(); }
  // What the (last started) daemon wrote so far.
  QString Output() const;

private:
  TProxyPeer() = default;
  // Starts argv (with "%PORT%" replaced) on a fresh port until it listens.
  bool Launch(const QString &package, const std::function<QStringList(quint16)> &argv, const QString &name);
  void Fail(const QString &text);

  TTempDir FDir;
  quint16 FPort = 0;
  QString FError;
  QString FLog;
  // Ended in reverse order: the ssh client before its sshd.
  std::vector<std::unique_ptr<TChildProcess>> FProcesses;
};
