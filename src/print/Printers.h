#pragma once
// The system's printers (CUPS): the list, the default and printing a PDF
// file to a named queue.
#include "core/Object.h"

#include <QList>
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

  // One option of a queue as the printer service exposes it.
  struct TOption {
    QString Caption;          // "Размер бумаги"
    QString Name;             // the service's keyword: "media"
    QString Default;          // "" when the queue has none
    QStringList Supported;    // the values the queue accepts
  };
  // Paper size, two-sided printing and resolution of `printerName`, those
  // the queue has; false when the queue is unknown or cannot be asked.
  bool Options(const QString &printerName, QList<TOption> &options);

private:
  bool Fail(const QString &text);

  TLogs *FLogs = nullptr;
  QString FLastError;
};
