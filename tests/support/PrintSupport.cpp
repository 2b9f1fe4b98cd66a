/*
 * Reads PDFs with the pdftotext and pdfinfo tools and runs a temporary cupsd whose queues print
 * into a file. The constructor writes the configuration, forks the daemon, waits for its socket
 * and then adds the queues with lpadmin, which finds the daemon through CUPS_SERVER. That variable
 * belongs to the whole process, so later print calls here reach the same daemon until the
 * destructor clears it.
 */
#include "PrintSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {
void WriteText(const QString &path, const QString &text) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly))
    f.write(text.toUtf8());
}

bool Shell(const QString &command) { return std::system(command.toLocal8Bit().constData()) == 0; }
} // namespace

QString RunCommand(const QString &command) {
  QString out;
  if (FILE *p = popen(command.toLocal8Bit().constData(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
      out += QString::fromUtf8(buf, int(n));
    pclose(p);
  }
  return out;
}

QString PdfText(const QString &pdf) {
  return RunCommand(QStringLiteral("pdftotext -layout '%1' - 2>/dev/null").arg(pdf));
}

int PdfPages(const QString &pdf) {
  const QString info = RunCommand(QStringLiteral("pdfinfo '%1' 2>/dev/null").arg(pdf));
  const int at = info.indexOf(QStringLiteral("Pages:"));
  // The 6 skips the label itself: "Pages:   3" leaves "3" after trimming. Without the label, as
  // for a missing file, the result is 0.
  return at < 0 ? 0 : info.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

TPrivateCups::TPrivateCups(const QStringList &queues, const QString &defaultQueue) {
  // On this early return FReady stays false and FPid stays -1, so the destructor has no child to
  // end.
  if (geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd")))
    return;
  const QString d = FDir.Path();
  for (const char *sub : {"spool", "tmp", "cache", "state", "log", "out"})
    QDir().mkpath(d + QLatin1String(sub));
  QFile::setPermissions(d + QStringLiteral("out"), QFile::Permissions(0x7777));
  WriteText(d + QStringLiteral("cupsd.conf"),
            QStringLiteral("Listen %1cups.sock\nLogLevel warn\n<Location />\n  Order allow,deny\n"
                           "  Allow all\n</Location>\n")
                .arg(d));
  // FileDevice Yes is needed because cupsd refuses file: queues by default.
  WriteText(d + QStringLiteral("cups-files.conf"),
            QStringLiteral("ServerRoot %1\nRequestRoot %1spool\nTempDir %1tmp\nCacheDir %1cache\n"
                           "StateDir %1state\nErrorLog %1log/error_log\nAccessLog %1log/access_log\n"
                           "PageLog %1log/page_log\nFileDevice Yes\nSandboxing Relaxed\n")
                .arg(d));
  FPid = fork();
  if (FPid == 0) {
    const QByteArray c = (d + QStringLiteral("cupsd.conf")).toLocal8Bit();
    const QByteArray s = (d + QStringLiteral("cups-files.conf")).toLocal8Bit();
    // With -f cupsd stays in the foreground, so FPid is the daemon itself and the destructor can
    // signal and reap it.
    execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", c.constData(), "-s", s.constData(), static_cast<char *>(nullptr));
    // Reached only when execl fails; _exit skips the exit handlers and buffered output inherited
    // from the parent.
    _exit(127);
  }
  const QString sock = d + QStringLiteral("cups.sock");
  // Waits at most 100 * 50 ms = 5 s, because lpadmin needs the socket.
  for (int i = 0; i < 100 && !QFileInfo::exists(sock); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  setenv("CUPS_SERVER", sock.toLocal8Bit().constData(), 1);
  FReady = QFileInfo::exists(sock);
  const QString add = QStringLiteral("lpadmin -p '%1' -E -v file://%2out/job.pdf "
                                     "-P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd >/dev/null 2>&1");
  // After the first failure the && skips the remaining lpadmin calls.
  for (const QString &queue : queues)
    FReady = FReady && Shell(add.arg(queue, d));
  if (!defaultQueue.isEmpty())
    FReady = FReady && Shell(QStringLiteral("lpadmin -d '%1' >/dev/null 2>&1").arg(defaultQueue));
}

TPrivateCups::~TPrivateCups() {
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    // Waits for the daemon to end before FDir, which holds its files, is destroyed.
    waitpid(FPid, nullptr, 0);
  }
  unsetenv("CUPS_SERVER");
}

int TPrivateCups::WaitPages(const QString &path) {
  for (int i = 0; i < 300; ++i) {
    if (const int n = PdfPages(path))
      return n;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}
