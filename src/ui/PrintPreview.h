#pragma once
// Printouts on screen: the exported PDF in a window of our own with a print
// button (printer from the system's list, copies), and the file question of
// a print to file.
#include "print/Print.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QSpinBox;

class TPrintPreview : public QDialog {
  Q_OBJECT
public:
  // `options` preselect the printer (when the system has it) and the copies.
  TPrintPreview(const QString &pdfPath, const QString &title, const TOptionsPrint &options,
                QWidget *parent = nullptr);
  ~TPrintPreview() override;

  QPdfDocument *Document() const { return FDocument; }
  // Sends the PDF to the chosen printer; false with LastError (also shown
  // in the window's status line).
  bool PrintNow();
  const QString &LastError() const { return FLastError; }

private:
  void FillPrinters(const QString &preferred);
  // Adds a line to the status line (the file and the printer list may both fail).
  void AddStatus(const QString &text);

  QString FPdfPath;
  QString FTitle;
  QString FLastError;
  QPdfDocument *FDocument = nullptr;
  QPdfView *pdfView = nullptr;
  QComboBox *cbbPrinter = nullptr;
  QSpinBox *sbCopies = nullptr;
  QPushButton *btnPrint = nullptr;
  QLabel *lblStatus = nullptr;
  QLabel *lblPrinterNote = nullptr;
};

class TPrintOutputUi : public IPrintOutput {
public:
  explicit TPrintOutputUi(QWidget *parent) : FParent(parent) {}

  bool ChooseFile(const QString &defaultName, QString &path) override;
  void ShowPreview(const QString &pdfPath, const QString &title, const TOptionsPrint &options) override;
  bool AskYesNo(const QString &question) override;
  // Tests answer the questions instead of a box.
  void SetQuestionShow(std::function<bool(const QString &)> show) { FQuestionShow = std::move(show); }
  // Tests answer the file dialog: (start path, filters, chosen filter) -> path.
  using TFileDialogShow = std::function<QString(const QString &, const QString &, QString &)>;
  void SetFileDialogShow(TFileDialogShow show) { FFileDialogShow = std::move(show); }

private:
  QWidget *FParent = nullptr;
  std::function<bool(const QString &)> FQuestionShow;
  TFileDialogShow FFileDialogShow;
  QString FLastFolder;
};
