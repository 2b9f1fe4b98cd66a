#include "startup/SingleInstance.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TSingleInstance::TSingleInstance(const QString &name, const QString &userDir, const QString &globalDir) {
  QDir().mkpath(userDir);
  FUserFd = Hold(QDir(userDir).filePath(name + QStringLiteral(".lock")), false, FUserExisted);
  FGlobalFd = Hold(QDir(globalDir).filePath(QStringLiteral("Global-") + name + QStringLiteral(".lock")), true,
                   FGlobalExisted);
}

TSingleInstance::~TSingleInstance() {
  if (FUserFd >= 0)
    ::close(FUserFd);
  if (FGlobalFd >= 0)
    ::close(FGlobalFd);
}

QString TSingleInstance::DefaultGlobalDir() {
  QString dir = qEnvironmentVariable("ORVENT_LOCK_DIR");
  return dir.isEmpty() ? QDir::tempPath() : dir;
}

int TSingleInstance::Hold(const QString &path, bool shared, bool &existed) {
  existed = false;
  QByteArray native = QFile::encodeName(path);
  int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, shared ? 0666 : 0600);
  if (fd < 0)
    return -1; // no marker: this instance does not count as running elsewhere
  if (shared) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid())
      ::fchmod(fd, 0666); // other users' instances must be able to open it
  }
  // Free for an exclusive lock: nobody holds it. Otherwise another live
  // process does; either way we keep a shared hold for our lifetime.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::flock(fd, LOCK_SH | LOCK_NB);
  } else {
    existed = (errno == EWOULDBLOCK);
    ::flock(fd, LOCK_SH | LOCK_NB);
  }
  return fd;
}
