/*
 * Runs a headless soffice as a child process on a profile under one base folder, and watches and
 * ends it. Start prepares the profile, clears a leftover office recorded in the pid file, then
 * spawns a new one listening on a freshly named pipe. The child leads its own process group, so
 * signals go to the negative pid and reach its helpers too. FPid is the shared state: above zero
 * means a child not yet reaped, and Running, WaitExit and Kill reset it through Forget, which also
 * deletes the pid file.
 */
#include "print/LibreOfficeProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#ifndef ORVENT_OFFICE_PROGRAM
#define ORVENT_OFFICE_PROGRAM "/usr/lib/libreoffice/program"
#endif

namespace {
std::atomic<int> gPipeCounter{0};

// A file that cannot be opened reads as an empty string, so callers treat it like a file without
// useful content.
QString ReadText(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(f.readAll());
}

// The command line of a process, its arguments joined by blanks.
QString CommandLine(pid_t pid) {
  QFile f(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  // The kernel separates the arguments with NUL bytes; turning them into blanks gives one
  // searchable string. A process that is gone yields an empty one.
  QByteArray b = f.readAll();
  b.replace('\0', ' ');
  return QString::fromUtf8(b);
}
} // namespace

// The path is made absolute because it later goes into a file URL and into the child's TMPDIR.
TOfficeProcess::TOfficeProcess(const QString &baseFolder) : FBase(QDir(baseFolder).absolutePath()) {}

TOfficeProcess::~TOfficeProcess() {
  if (FPid > 0)
    Kill();
}

QString TOfficeProcess::ProgramFolder() { return QStringLiteral(ORVENT_OFFICE_PROGRAM); }

QString TOfficeProcess::ProfileFolder() const { return FBase + QStringLiteral("/profile"); }

QString TOfficeProcess::PidFile() const { return ProfileFolder() + QStringLiteral("/office.pid"); }

QString TOfficeProcess::InstalledVersion() {
  // Worked out once per program run by the lambda; an empty result is kept as well, so a failed
  // lookup is not repeated.
  static const QString version = [] {
    static const QRegularExpression re(
        QStringLiteral("<prop oor:name=\"ooSetupVersion\">\\s*<value>([0-9.]+)</value>"));
    const QString share = ProgramFolder() + QStringLiteral("/../share/");
    for (const char *name : {"registry/main.xcd", ".registry/main.xcd"}) {
      const auto m = re.match(ReadText(share + QLatin1String(name)));
      if (m.hasMatch())
        return m.captured(1);
    }
    return QString();
  }();
  return version;
}

// Creates the profile and tmp folders, then writes a minimal registry file only if none exists. An
// unknown installed version is no error: the office then starts on an unseeded profile.
bool TOfficeProcess::SeedProfile(QString &error) {
  const QString user = ProfileFolder() + QStringLiteral("/user");
  if (!QDir().mkpath(user) || !QDir().mkpath(FBase + QStringLiteral("/tmp"))) {
    error = QStringLiteral("Невозможно создать папку офисного пакета: %1").arg(FBase);
    return false;
  }
  const QString path = user + QStringLiteral("/registrymodifications.xcu");
  const QString version = InstalledVersion();
  if (version.isEmpty() || QFile::exists(path))
    return true; // the office writes the file itself after the first start
  // Without the last version the office runs its first-start checks on
  // every start, which costs seconds.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("Невозможно создать профиль офисного пакета: %1").arg(path);
    return false;
  }
  const QString xml =
      QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                     "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                     "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                     "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>%1</value></prop></item>\n"
                     "</oor:items>\n")
          .arg(version);
  f.write(xml.toUtf8());
  if (!f.commit()) {
    error = QStringLiteral("Невозможно создать профиль офисного пакета: %1").arg(path);
    return false;
  }
  return true;
}

void TOfficeProcess::KillStaleGroup() {
  const QString text = ReadText(PidFile()).trimmed();
  // The file goes before any check, so an outdated or unreadable entry is looked at only once.
  QFile::remove(PidFile());
  bool ok = false;
  const pid_t pid = text.toInt(&ok);
  // Zero, one and negative values must not reach the kill below: -1 would address every process we
  // may signal, and 0 our own group.
  if (!ok || pid <= 1 || pid == getpid())
    return;
  // Only a group that still runs on our profile: the pid may have been reused.
  const QString marker = QUrl::fromLocalFile(ProfileFolder()).toString(QUrl::FullyEncoded);
  // Start passes the profile URL in this same encoding, so both places must build it alike or the
  // match fails.
  if (!CommandLine(pid).contains(marker))
    return;
  ::kill(-pid, SIGKILL);
  // Signal 0 only probes for existence. The wait is bounded at 100 rounds of 20 ms, about 2
  // seconds.
  for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// True means the process was spawned, not that it already accepts connections on FPipe. A child
// still held from an earlier Start is killed first.
bool TOfficeProcess::Start(QString &error) {
  if (FPid > 0)
    Kill();
  if (!SeedProfile(error))
    return false;
  KillStaleGroup();

  // The pid, a counter and a clock remainder keep names apart between programs and between
  // restarts: the second start in process 4321 gives orvent_office_4321_2_ plus a number below
  // 1000000.
  FPipe = QStringLiteral("orvent_office_%1_%2_%3")
              .arg(getpid())
              .arg(++gPipeCounter)
              .arg(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
  const QString program = ProgramFolder() + QStringLiteral("/soffice");
  const QString profileUrl = QUrl::fromLocalFile(ProfileFolder()).toString(QUrl::FullyEncoded);
  const QList<QByteArray> args = {
      QFile::encodeName(program),
      ("-env:UserInstallation=" + profileUrl).toUtf8(),
      "--headless",
      "--invisible",
      "--nologo",
      "--norestore",
      "--nodefault",
      "--nolockcheck",
      ("--accept=pipe,name=" + FPipe + ";urp;StarOffice.ComponentContext").toUtf8(),
  };
  // argv holds bare pointers into args, as envp does into env, so both lists must stay alive and
  // unchanged until posix_spawn returns.
  std::vector<char *> argv;
  for (const QByteArray &a : args)
    argv.push_back(const_cast<char *>(a.constData()));
  argv.push_back(nullptr);

  // The environment with a private TMPDIR.
  QList<QByteArray> env;
  // An inherited TMPDIR is dropped so that the environment holds just the one added below.
  for (char **e = environ; e && *e; ++e)
    if (strncmp(*e, "TMPDIR=", 7) != 0)
      env << QByteArray(*e);
  env << "TMPDIR=" + QFile::encodeName(FBase + QStringLiteral("/tmp"));
  std::vector<char *> envp;
  for (const QByteArray &e : env)
    envp.push_back(const_cast<char *>(e.constData()));
  envp.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  // Group 0 makes the child leader of a new group whose id equals its pid; every kill(-pid) here
  // relies on that.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  // The child would otherwise inherit the signals blocked in the calling thread.
  posix_spawnattr_setsigmask(&attr, &none);
  // The office's chatter must not hold our output pipes open.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &files, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so the message is built from rc and not from
  // errno.
  if (rc != 0) {
    error = QStringLiteral("Невозможно запустить офисный пакет %1: %2")
                .arg(program, QString::fromLocal8Bit(strerror(rc)));
    return false;
  }
  FPid = pid;
  QFile pf(PidFile());
  if (pf.open(QIODevice::WriteOnly | QIODevice::Truncate))
    pf.write(QByteArray::number(pid));
  return true;
}

// More than a query: once the child has ended, this call reaps it, kills what is left of its group
// and clears FPid.
bool TOfficeProcess::Running() {
  if (FPid <= 0)
    return false;
  int status = 0;
  // With WNOHANG the result is 0 while the child still runs, its pid once it has ended, and -1 on
  // failure.
  const pid_t r = waitpid(FPid, &status, WNOHANG);
  if (r == 0)
    return true;
  // Ended (or not our child any more): the rest of the group goes too.
  ::kill(-FPid, SIGKILL);
  Forget();
  return false;
}

// Polls every 20 ms and leaves the office running on a time-out. With ms at 0 the state is still
// checked once.
bool TOfficeProcess::WaitExit(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (Running()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void TOfficeProcess::Kill() {
  if (FPid <= 0)
    return;
  ::kill(-FPid, SIGKILL);
  int status = 0;
  // Blocks until the killed child is reaped, so no zombie stays behind and the pid is free before
  // it is forgotten.
  waitpid(FPid, &status, 0);
  Forget();
}

void TOfficeProcess::Forget() {
  FPid = -1;
  QFile::remove(PidFile());
}
