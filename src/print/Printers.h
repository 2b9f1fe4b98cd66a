#pragma once
// The system's printers (CUPS): the list, the default and printing a PDF
// file to a named queue.
#include "core/Object.h"

#include <QString>
#include <QStringList>

class TLogs;

class TPrinters : public TObject {
  ORVENT_OBJECT(TPrinters, "uCore.Print.Printers")
public:
  explicit TPrinters(TLogs *logs = nullptr) : FLogs(logs) {}

  TLogs *Logs() const { return FLogs; }
  QString LastError() const { return FLastError; }

  // The queue names and the default one ("" when none is set).
  bool List(QStringList &names, QString &defaultName);
  // Prints `pdfPath` on `printerName` ("" = the default printer). A name
  // that is not a known queue is an error, never a fallback to the default.
  bool PrintFile(const QString &pdfPath, const QString &printerName, int copies,
                 const QString &title, int *jobId = nullptr);

private:
  bool Fail(const QString &text);

  TLogs *FLogs = nullptr;
  QString FLastError;
};
