/*
 * Provides the far ends that network tests connect to, all on loopback. TFramedServer runs a poll
 * loop on its own thread: it cuts incoming bytes into length-prefixed requests, records each and
 * handles it by the next scripted step, with FLock guarding the script and the record.
 * TFullBacklog offers a port whose connection queue is kept full. TProxyPeer runs real proxy
 * programs through TChildProcess: each factory supplies a command line for a given port, and
 * Launch starts it and waits until the port answers. The factories return a peer even on failure,
 * with the reason stored by Fail.
 */
#include "support/Peers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// The test server refuses to buffer more than this for one request.
constexpr quint64 kServerFrameLimit = 64ull * 1024 * 1024;

int ListenLoopback(quint16 *port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free one; getsockname below then writes the real number into the
  // address.
  a.sin_port = 0;
  socklen_t len = sizeof(a);
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// send may take only part of the bytes, so the loop goes on from where it stopped. It blocks while
// the peer does not read, and Run serves no other connection meanwhile.
bool SendAllBlocking(int fd, const QByteArray &bytes) {
  const char *p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the test program.
    ssize_t n = send(fd, p, size_t(left), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    p += n;
    left -= n;
  }
  return true;
}

QString ReadText(const QString &path) { return QString::fromUtf8(ReadAll(path)).trimmed(); }

} // namespace

// ---------------------------------------------------------------------------

QByteArray TFramedServer::Frame(const QByteArray &body) {
  // The length takes 8 bytes, most significant first, filled from the last byte back. A body of
  // 300 bytes (0x012C) gives six zero bytes, then 01 and 2C.
  QByteArray out(8, '\0');
  quint64 size = quint64(body.size());
  for (int i = 7; i >= 0; --i, size >>= 8)
    out[i] = char(size & 0xFF);
  return out + body;
}

TFramedServer::TFramedServer() {
  FListen = ListenLoopback(&FPort);
  if (FListen < 0 || pipe2(FWake, O_CLOEXEC) != 0)
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  FThread = std::thread([this] { Run(); });
}

TFramedServer::~TFramedServer() {
  // One byte in the pipe ends the poll in Run at once. The descriptors are closed only after the
  // join, because the thread uses them until then.
  char b = 0;
  (void)!write(FWake[1], &b, 1);
  if (FThread.joinable())
    FThread.join();
  close(FWake[0]);
  close(FWake[1]);
  close(FListen);
}

void TFramedServer::Script(std::vector<TServerStep> steps) {
  std::lock_guard lock(FLock);
  // Replaces whatever steps are left. Each complete request uses up one step, in order of arrival
  // over all connections, not per connection.
  FScript = std::move(steps);
}

std::vector<QByteArray> TFramedServer::Received() const {
  std::lock_guard lock(FLock);
  return FReceived;
}

bool TFramedServer::WaitUntil(const std::function<bool()> &done, int timeoutMs) {
  // The condition is tested before the clock, so it is asked at least once even with a timeout of
  // 0, and once more after the last sleep.
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void TFramedServer::Run() {
  struct TConn {
    int Fd;
    QByteArray In;
  };
  std::vector<TConn> conns;
  auto drop = [&](size_t i) {
    close(conns[i].Fd);
    conns.erase(conns.begin() + qsizetype(i));
    --FOpen;
  };
  for (;;) {
    // Rebuilt on each pass because connections come and go. The first two entries are fixed, so
    // connection i is fds[i + 2].
    std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
    for (auto &c : conns)
      fds.push_back({c.Fd, POLLIN, 0});
    if (poll(fds.data(), nfds_t(fds.size()), 1000) < 0 && errno != EINTR)
      break;
    if (fds[0].revents)
      break;
    if (fds[1].revents & POLLIN) {
      int fd = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        conns.push_back({fd, {}});
        ++FAccepted;
        ++FOpen;
      }
    }
    // Walk backwards so that dropping a connection keeps the indexes valid.
    for (size_t k = fds.size(); k-- > 2;) {
      if (!fds[k].revents)
        continue;
      size_t i = k - 2;
      char buf[65536];
      ssize_t n = recv(conns[i].Fd, buf, sizeof(buf), 0);
      if (n <= 0) {
        drop(i);
        continue;
      }
      conns[i].In.append(buf, n);
      bool closed = false;
      // One read can bring several requests or part of one: complete ones are served in a row, and
      // the rest stays in the buffer until more bytes come.
      while (!closed && conns[i].In.size() >= 8) {
        // Most significant byte first, as in Frame. The quint8 cast keeps bytes of 0x80 and above
        // from turning negative and setting the upper bits.
        quint64 size = 0;
        for (int b = 0; b < 8; ++b)
          size = (size << 8) | quint8(conns[i].In[b]);
        // Checked before 8 + size is computed, so the sum cannot overflow and the buffer does not
        // fill up for a request that will not be taken.
        if (size > kServerFrameLimit) {
          closed = true;
          break;
        }
        if (quint64(conns[i].In.size()) < 8 + size)
          break;
        QByteArray body = conns[i].In.mid(8, qsizetype(size));
        conns[i].In.remove(0, qsizetype(8 + size));
        TServerStep step;
        {
          // The lock covers the record and the script but not the sending below, so a slow peer
          // does not hold up a test that calls Received or Script.
          std::lock_guard lock(FLock);
          FReceived.push_back(body);
          if (!FScript.empty()) {
            step = FScript.front();
            FScript.erase(FScript.begin());
          }
        }
        int fd = conns[i].Fd;
        switch (step.Kind) {
        case TServerStep::Echo: closed = !SendAllBlocking(fd, Frame(body)); break;
        // The scripted bytes get a length header here; Raw below sends them untouched, so a test
        // can give a broken or partial frame.
        case TServerStep::Answer: closed = !SendAllBlocking(fd, Frame(step.Bytes)); break;
        case TServerStep::Close: closed = true; break;
        case TServerStep::ZeroLength: closed = !SendAllBlocking(fd, QByteArray(8, '\0')); break;
        case TServerStep::HugeLength: {
          QByteArray header(8, '\0');
          // This is 268435457, so the header reads 00 00 00 00 10 00 00 01. No body follows, and
          // the connection stays open.
          quint64 huge = 256ull * 1024 * 1024 + 1;
          for (int b = 7; b >= 0; --b, huge >>= 8)
            header[b] = char(huge & 0xFF);
          closed = !SendAllBlocking(fd, header);
          break;
        }
        case TServerStep::Stall: break;
        case TServerStep::Raw: closed = !SendAllBlocking(fd, step.Bytes); break;
        case TServerStep::Reset: {
          linger hard{1, 0}; // close with RST instead of FIN
          setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
          closed = true;
          break;
        }
        }
      }
      if (closed)
        drop(i);
    }
  }
  for (auto &c : conns)
    close(c.Fd);
  FOpen = 0;
}

// ---------------------------------------------------------------------------

TFullBacklog::TFullBacklog() {
  FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(a);
  if (FListen < 0 || bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 ||
      listen(FListen, 0) != 0 || getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len) != 0)
    throw std::runtime_error("test: cannot listen on 127.0.0.1");
  FPort = ntohs(a.sin_port);
  // Never accepted: the first fills the queue, the rest keep it busy.
  for (int i = 0; i < 4; ++i) {
    // Non-blocking, because a connect to a full queue would otherwise hold the constructor up
    // until it timed out.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
      continue;
    (void)!connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a));
    FFillers.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TFullBacklog::~TFullBacklog() {
  for (int fd : FFillers)
    close(fd);
  close(FListen);
}

// The port is released again before the return, so another program may take it before the caller
// does; Launch makes several attempts for that reason. The result is 0 when no listening socket
// could be made.
quint16 FreePort() {
  quint16 port = 0;
  int fd = ListenLoopback(&port);
  if (fd >= 0)
    close(fd);
  return port;
}

bool Listening(quint16 port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
  close(fd);
  return ok;
}

QString TChildProcess::Start(const QStringList &argv, const QString &logFile) {
  Stop();
  std::vector<QByteArray> args;
  for (const QString &a : argv)
    args.push_back(a.toLocal8Bit());
  // posix_spawn wants a null-terminated array of char pointers. They point into args, which has to
  // stay unchanged until the call returns.
  std::vector<char *> ptrs;
  for (auto &a : args)
    ptrs.push_back(a.data());
  ptrs.push_back(nullptr);
  QByteArray log = logFile.toLocal8Bit();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Must follow the line above: descriptor 2 becomes a copy of what 1 is at that moment, so both
  // outputs reach the log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Group 0 means a new group numbered after the child's pid, which lets Stop and Running signal
  // the child and its descendants through -FPid.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // A started program inherits blocked and ignored signals; resetting both keeps the test's own
  // settings from shielding the child against the SIGTERM in Stop.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  pid_t pid = -1;
  // The program's path is used as given, without a search in PATH. An error comes back as the
  // result, not in errno.
  int rc = posix_spawn(&pid, ptrs[0], &actions, &attr, ptrs.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    return QStringLiteral("cannot start %1: %2").arg(argv.value(0), QString::fromLocal8Bit(strerror(rc)));
  FPid = pid;
  return {};
}

bool TChildProcess::Running() {
  if (FPid <= 0)
    return false;
  int status = 0;
  // WNOHANG makes this return at once, with the pid if the child has ended and 0 while it runs.
  // The call also reaps the child, so FPid is cleared: the system may give the number to another
  // process.
  if (waitpid(FPid, &status, WNOHANG) == FPid) {
    kill(-FPid, SIGKILL); // leftovers of its group
    FPid = -1;
    return false;
  }
  return true;
}

void TChildProcess::Stop() {
  if (FPid <= 0)
    return;
  kill(-FPid, SIGTERM);
  auto end = Clock::now() + std::chrono::seconds(2);
  int status = 0;
  bool reaped = false;
  while (Clock::now() < end) {
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      reaped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Sent even when the child itself has gone, since others of its group may have outlived the
  // SIGTERM.
  kill(-FPid, SIGKILL);
  // A child still there after the two seconds has now been killed; without this wait it would
  // remain as a zombie.
  if (!reaped)
    waitpid(FPid, &status, 0);
  FPid = -1;
}

QString RunProgram(const QStringList &argv, const QString &logFile, int timeoutMs) {
  TChildProcess child;
  QString error = child.Start(argv, logFile);
  if (!error.isEmpty())
    return error;
  // The exit status is dropped: an empty result says that the program ended, not that it
  // succeeded.
  bool done = TFramedServer::WaitUntil([&] { return !child.Running(); }, timeoutMs);
  if (!done)
    return QStringLiteral("%1 did not finish: %2").arg(argv.value(0), ReadText(logFile));
  return {};
}

// ---------------------------------------------------------------------------

TProxyPeer::~TProxyPeer() {
  // The last one started goes first, so the ssh client is removed before the sshd it is connected
  // to.
  while (!FProcesses.empty())
    FProcesses.pop_back();
}

QString TProxyPeer::Output() const { return QString::fromUtf8(ReadAll(FLog)); }

void TProxyPeer::Fail(const QString &text) {
  if (FError.isEmpty())
    FError = text;
}

bool TProxyPeer::Launch(const QString &package, const std::function<QStringList(quint16)> &argv,
                        const QString &name) {
  QString log = FDir.File(name + QStringLiteral(".log"));
  FLog = log;
  for (int attempt = 0; attempt < 3; ++attempt) {
    quint16 port = FreePort();
    QStringList args = argv(port);
    if (!QFileInfo(args.value(0)).isExecutable()) {
      Fail(QStringLiteral("%1 is missing: install the Debian package %2 (scripts/setup installs it)")
               .arg(args.value(0), package));
      return false;
    }
    auto child = std::make_unique<TChildProcess>();
    QString error = child->Start(args, log);
    if (!error.isEmpty()) {
      Fail(error);
      return false;
    }
    // The wait also ends when the child exits, so a bad start does not cost the full 5 s. Running
    // is asked again below because the port may have been answered by another program while this
    // child failed to get it.
    bool up = TFramedServer::WaitUntil([&] { return Listening(port) || !child->Running(); }, 5000);
    if (up && child->Running()) {
      FProcesses.push_back(std::move(child));
      FPort = port;
      return true;
    }
    // Lost the port to someone else, or a bad start: try once more on a new port.
  }
  Fail(QStringLiteral("%1 did not start listening: %2").arg(name, ReadText(log)));
  return false;
}

std::unique_ptr<TProxyPeer> TProxyPeer::Tinyproxy(const QString &login, const QString &password) {
  std::unique_ptr<TProxyPeer> peer(new TProxyPeer());
  QString conf = peer->FDir.File(QStringLiteral("tinyproxy.conf"));
  peer->Launch(
      QStringLiteral("tinyproxy"),
      [&](quint16 port) {
        QString text = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                                      "Allow 127.0.0.1\nLogLevel Info\n")
                           .arg(port);
        // No ConnectPort line: CONNECT may go to any port.
        if (!login.isEmpty())
          text += QStringLiteral("BasicAuth %1 %2\n").arg(login, password);
        QFile f(conf);
        if (f.open(QIODevice::WriteOnly))
          f.write(text.toUtf8());
        // With -d tinyproxy stays in the foreground. If it went to the background, the started
        // process would exit and Launch would take that for a failed start.
        return QStringList{QStringLiteral("/usr/bin/tinyproxy"), QStringLiteral("-d"), QStringLiteral("-c"),
                           conf};
      },
      QStringLiteral("tinyproxy"));
  return peer;
}

std::unique_ptr<TProxyPeer> TProxyPeer::Dante() {
  std::unique_ptr<TProxyPeer> peer(new TProxyPeer());
  QString conf = peer->FDir.File(QStringLiteral("danted.conf"));
  QString pid = peer->FDir.File(QStringLiteral("danted.pid"));
  peer->Launch(
      QStringLiteral("dante-server"),
      [&](quint16 port) {
        QString text = QStringLiteral("logoutput: stderr\n"
                                      "internal: 127.0.0.1 port = %1\n"
                                      "external: 127.0.0.1\n"
                                      "clientmethod: none\n"
                                      "socksmethod: none\n")
                           .arg(port);
        if (geteuid() == 0)
          text += QStringLiteral("user.privileged: root\nuser.unprivileged: nobody\n");
        text += QStringLiteral("client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                               "socks pass {\n  from: 127.0.0.0/8 to: 127.0.0.0/8\n"
                               "  command: connect\n  protocol: tcp\n}\n");
        QFile f(conf);
        if (f.open(QIODevice::WriteOnly))
          f.write(text.toUtf8());
        // The pid file goes to the peer's own folder, since an ordinary user may not write to the
        // system's.
        return QStringList{QStringLiteral("/usr/sbin/danted"), QStringLiteral("-f"), conf,
                           QStringLiteral("-p"), pid};
      },
      QStringLiteral("danted"));
  return peer;
}

std::unique_ptr<TProxyPeer> TProxyPeer::Microsocks(const QString &login, const QString &password) {
  std::unique_ptr<TProxyPeer> peer(new TProxyPeer());
  peer->Launch(
      QStringLiteral("microsocks"),
      [&](quint16 port) {
        QStringList args{QStringLiteral("/usr/bin/microsocks"), QStringLiteral("-i"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port)};
        if (!login.isEmpty())
          args << QStringLiteral("-u") << login << QStringLiteral("-P") << password;
        return args;
      },
      QStringLiteral("microsocks"));
  return peer;
}

std::unique_ptr<TProxyPeer> TProxyPeer::SshDynamic() {
  std::unique_ptr<TProxyPeer> peer(new TProxyPeer());
  TTempDir &dir = peer->FDir;
  const QString keygen = QStringLiteral("/usr/bin/ssh-keygen");
  if (!QFileInfo(keygen).isExecutable()) {
    peer->Fail(QStringLiteral("%1 is missing: install the Debian package openssh-client").arg(keygen));
    return peer;
  }
  QString keyLog = dir.File(QStringLiteral("keygen.log"));
  for (const char *name : {"host_key", "client_key"}) {
    QString error =
        RunProgram({keygen, QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                    QStringLiteral("-N"), QString(), QStringLiteral("-f"), dir.File(QLatin1String(name))},
                   keyLog);
    // RunProgram does not report the exit status, so the key file itself has to show that the key
    // was made.
    if (!error.isEmpty() || !QFileInfo::exists(dir.File(QLatin1String(name)))) {
      peer->Fail(QStringLiteral("ssh-keygen failed: %1 %2").arg(error, ReadText(keyLog)));
      return peer;
    }
  }
  QFile::copy(dir.File(QStringLiteral("client_key.pub")), dir.File(QStringLiteral("authorized_keys")));
  // sshd started as root insists on its privilege separation folder, which
  // the package normally creates at boot.
  if (geteuid() == 0 && !QFileInfo::exists(QStringLiteral("/run/sshd")))
    mkdir("/run/sshd", 0755);

  QString conf = dir.File(QStringLiteral("sshd_config"));
  if (!peer->Launch(
          QStringLiteral("openssh-server"),
          [&](quint16 port) {
            QString text =
                QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nPidFile %3\n"
                               "AuthorizedKeysFile %4\nStrictModes no\nUsePAM no\n"
                               "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                               "PubkeyAuthentication yes\nPermitRootLogin prohibit-password\n"
                               "AllowTcpForwarding yes\nX11Forwarding no\nPrintMotd no\nLogLevel ERROR\n")
                    .arg(port)
                    .arg(dir.File(QStringLiteral("host_key")), dir.File(QStringLiteral("sshd.pid")),
                         dir.File(QStringLiteral("authorized_keys")));
            QFile f(conf);
            if (f.open(QIODevice::WriteOnly))
              f.write(text.toUtf8());
            return QStringList{QStringLiteral("/usr/sbin/sshd"), QStringLiteral("-D"), QStringLiteral("-e"),
                               QStringLiteral("-f"), conf};
          },
          QStringLiteral("sshd")))
    return peer;
  // Saved now because the next Launch sets FPort to the port of the ssh client, which is the one
  // the tests connect to.
  const quint16 sshdPort = peer->FPort;
  // Unless it runs as root, sshd can log in only the user it runs as, so ssh asks for that name.
  passwd *pw = getpwuid(geteuid());
  QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
  peer->Launch(
      QStringLiteral("openssh-client"),
      [&](quint16 port) {
        // Here -D opens the SOCKS port and -N runs no remote command. BatchMode rules out prompts
        // that would hang the test, and ExitOnForwardFailure ends ssh when the port is taken,
        // which lets Launch try another. The /dev/null config and the separate known_hosts keep
        // the user's own ssh files out of it.
        return QStringList{QStringLiteral("/usr/bin/ssh"),
                           QStringLiteral("-F"),
                           QStringLiteral("/dev/null"),
                           QStringLiteral("-N"),
                           QStringLiteral("-D"),
                           QStringLiteral("127.0.0.1:%1").arg(port),
                           QStringLiteral("-p"),
                           QString::number(sshdPort),
                           QStringLiteral("-i"),
                           dir.File(QStringLiteral("client_key")),
                           QStringLiteral("-o"),
                           QStringLiteral("StrictHostKeyChecking=no"),
                           QStringLiteral("-o"),
                           QStringLiteral("UserKnownHostsFile=") + dir.File(QStringLiteral("known_hosts")),
                           QStringLiteral("-o"),
                           QStringLiteral("BatchMode=yes"),
                           QStringLiteral("-o"),
                           QStringLiteral("ExitOnForwardFailure=yes"),
                           QStringLiteral("-o"),
                           QStringLiteral("ConnectTimeout=5"),
                           user + QStringLiteral("@127.0.0.1")};
      },
      QStringLiteral("ssh"));
  return peer;
}
