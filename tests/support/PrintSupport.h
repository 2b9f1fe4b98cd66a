#pragma once
// What print tests share: shell output, PDF text and pages, and a private
// CUPS daemon.
#include "TestSupport.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

// The standard output of a shell command.
QString RunCommand(const QString &command);
// The PDF's text laid out as on the page.
QString PdfText(const QString &pdf);
// The PDF's page count; 0 when it is not (yet) a whole PDF.
int PdfPages(const QString &pdf);

// A private CUPS daemon on a socket in a temporary folder, with file: queues
// that write each job to Output() through the generic PDF driver. Needs
// root and the cups package; Ready() says whether it came up.

class TPrivateCups {
public:
  // Starts cupsd, points CUPS_SERVER at it and adds `queues`; the first of
  // `defaultQueue` (when not empty) becomes the default.
  TPrivateCups(const QStringList &queues, const QString &defaultQueue = {});
  ~TPrivateCups();
  TPrivateCups(const TPrivateCups &) = delete;
  TPrivateCups &operator=(const TPrivateCups &) = delete;

  bool Ready() const { return FReady; }
  QString Output() const { return FDir.Path() + QStringLiteral("out/job.pdf"); }
  // The page count of the PDF at `path` once it is complete; 0 after 30 s.
  static int WaitPages(const QString &path);

private:
  TTempDir FDir;
  pid_t FPid = -1;
  bool FReady = false;
};
