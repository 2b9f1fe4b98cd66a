/*
 * Shows an exported PDF in a dialog that can print it, and answers the questions of a print to
 * file. The constructor loads the document and then fills the printer list, which settles whether
 * the print button works. Printing hands the PDF's path to TPrinters rather than the pages on
 * screen, so the file must stay in place while the dialog is open. TPrintOutputUi opens this
 * dialog and also picks the path for a saved report, remembering the folder for the next one.
 */
#include "ui/PrintPreview.h"
#include "ui/WindowLayout.h"

#include "category/WaitCursor.h"
#include "print/Printers.h"
#include "ui/CoreForm.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>

TPrintPreview::TPrintPreview(const QString &pdfPath, const QString &title, const TOptionsPrint &options,
                             QWidget *parent)
    : QDialog(parent), FPdfPath(pdfPath), FTitle(title) {
  setObjectName(QStringLiteral("frmPrintPreview"));
  setWindowTitle(QStringLiteral("Предварительный просмотр: ") + title);
  resize(900, 1000);

  FDocument = new QPdfDocument(this);
  pdfView = new QPdfView(this);
  pdfView->setObjectName(QStringLiteral("pdfView"));
  pdfView->setPageMode(QPdfView::PageMode::MultiPage);
  pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  pdfView->setDocument(FDocument);

  auto *printerLabel = new QLabel(QStringLiteral("Принтер:"), this);
  cbbPrinter = new QComboBox(this);
  cbbPrinter->setObjectName(QStringLiteral("cbbPrinter"));
  cbbPrinter->setMinimumWidth(220);
  auto *copiesLabel = new QLabel(QStringLiteral("Копии:"), this);
  sbCopies = new QSpinBox(this);
  sbCopies->setObjectName(QStringLiteral("sbCopies"));
  sbCopies->setRange(1, 999);
  // Brings the count into the box's range: 0 copies becomes 1 and 5000 becomes 999.
  sbCopies->setValue(qBound(1, options.CountOfCopy, 999));
  btnPrint = new QPushButton(QStringLiteral("Печать"), this);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  auto *btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  lblStatus = new QLabel(this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  // Why there is nothing to print on, beside the greyed button.
  lblPrinterNote = new QLabel(this);
  lblPrinterNote->setObjectName(QStringLiteral("lblPrinterNote"));
  lblPrinterNote->setWordWrap(true);
  lblPrinterNote->setStyleSheet(QStringLiteral("color: #b00000;"));
  lblPrinterNote->hide();

  auto *bar = new QHBoxLayout;
  bar->addWidget(printerLabel);
  bar->addWidget(cbbPrinter);
  bar->addWidget(copiesLabel);
  bar->addWidget(sbCopies);
  bar->addWidget(btnPrint);
  bar->addWidget(lblPrinterNote, 1);
  bar->addStretch();
  bar->addWidget(btnClose);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(pdfView, 1);
  layout->addWidget(lblStatus);

  connect(btnPrint, &QPushButton::clicked, this, [this] { PrintNow(); });
  // Closing gives the accepted result whether or not anything was printed.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  // Must come before FillPrinters, which enables the print button only for a document that is
  // ready. A failed load leaves the window open with the reason in the status line.
  if (FDocument->load(pdfPath) != QPdfDocument::Error::None)
    AddStatus(QStringLiteral("Невозможно открыть файл %1").arg(QDir::toNativeSeparators(pdfPath)));
  FillPrinters(options.PrinterName);
}

// Both are children of the dialog, and the document was created first, so Qt's cleanup of children
// would delete it while the view still pointed to it.
TPrintPreview::~TPrintPreview() {
  // The view must let go of the document before it goes.
  pdfView->setDocument(nullptr);
}

void TPrintPreview::FillPrinters(const QString &preferred) {
  TPrinters printers;
  QStringList names;
  QString def;
  // After a failure the names are dropped, so whatever was listed before the error is not offered.
  if (!printers.List(names, def)) {
    AddStatus(printers.LastError());
    names.clear();
  }
  cbbPrinter->addItems(names);
  // Tries the preferred printer, then the system's default. If neither is in the list the index is
  // -1: nothing is selected, and PrintNow answers that no printer is chosen.
  const qsizetype at = names.indexOf(preferred.isEmpty() ? def : preferred);
  cbbPrinter->setCurrentIndex(at >= 0 ? int(at) : names.indexOf(def));
  btnPrint->setEnabled(!names.isEmpty() && FDocument->status() == QPdfDocument::Status::Ready);
  if (!names.isEmpty())
    return;
  // The print setup window says the same.
  const QString reason =
      printers.LastError().isEmpty() ? QStringLiteral("В системе нет принтеров.") : printers.LastError();
  // When the listing failed, its error went to the status line above; adding it here would show it
  // twice.
  if (printers.LastError().isEmpty())
    AddStatus(reason);
  // The combo box shows this text while no item is selected, which is the case with an empty list.
  cbbPrinter->setPlaceholderText(QStringLiteral("Нет принтеров"));
  lblPrinterNote->setText(reason);
  lblPrinterNote->show();
  btnPrint->setToolTip(reason);
}

void TPrintPreview::AddStatus(const QString &text) {
  const QString old = lblStatus->text();
  lblStatus->setText(old.isEmpty() ? text : old + QLatin1Char('\n') + text);
}

// Can be called again after a failure or a success; each call clears the last error and replaces
// the status text, including lines left by the constructor.
bool TPrintPreview::PrintNow() {
  FLastError.clear();
  if (cbbPrinter->currentIndex() < 0)
    FLastError = QStringLiteral("Не выбран принтер.");
  else {
    TPrinters printers;
    if (printers.PrintFile(FPdfPath, cbbPrinter->currentText(), sbCopies->value(), FTitle)) {
      lblStatus->setText(QStringLiteral("Отчет отправлен на принтер \"%1\".").arg(cbbPrinter->currentText()));
      return true;
    }
    // Copied because the printers object ends with this block.
    FLastError = printers.LastError();
  }
  lblStatus->setText(FLastError);
  return false;
}

// Gives false when the operator cancels the dialog or refuses to overwrite. By then `path` may
// already be changed, so it counts only when the result is true.
bool TPrintOutputUi::ChooseFile(const QString &defaultName, QString &path) {
  // The last folder a report went to in this run, from any window; else the
  // user's documents folder where it exists; else home.
  static QString lastFolder;
  // The shared folder is taken only while this object has none of its own; later choices in other
  // windows don't move it.
  if (FLastFolder.isEmpty())
    FLastFolder = lastFolder;
  QString folder = FLastFolder;
  // A remembered folder that has since been removed gives way to the documents folder, and that to
  // home if it isn't there either. Home comes last and is taken unchecked.
  for (const QString &candidate : {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()})
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
      folder = candidate;
  const TNormalCursor arrow;
  // The type of the file: a page to print or send, or a table to edit.
  const QString pdf = QStringLiteral("Документ PDF (*.pdf)");
  const QString xlsx = QStringLiteral("Книга Excel (*.xlsx)");
  const QString ods = QStringLiteral("Таблица OpenDocument (*.ods)");
  QString filter = pdf;
  const QString start = QDir(folder).filePath(defaultName);
  const QString filters = QStringList{pdf, xlsx, ods}.join(QStringLiteral(";;"));
  // `filter` goes in as the preselected type and comes back as the chosen one, for the test's
  // dialog as well, and the format below depends on it.
  path = FFileDialogShow ? FFileDialogShow(start, filters, filter)
                         : QFileDialog::getSaveFileName(FParent, QStringLiteral("Сохранить отчет в файл"), start,
                                                        filters, &filter);
  if (path.isEmpty())
    return false;
  // The chosen type wins: a suffix of another type is replaced, none is added.
  const TFileFormat format = filter == xlsx ? TFileFormat::Xlsx : filter == ods ? TFileFormat::Ods : TFileFormat::Pdf;
  const QString original = path;
  const QFileInfo info(path);
  TFileFormat typed = TFileFormat::Pdf;
  // Cuts the suffix and its dot, but only when it names a known format; other endings stay as part
  // of the name. With the Excel type chosen, "report.pdf" loses four characters, and the new
  // suffix is then put after "report".
  if (ParseFileFormat(info.suffix(), typed))
    path.chop(info.suffix().size() + 1);
  path += QLatin1Char('.') + FileFormatSuffix(format);
  // The dialog asked about the name it showed, not about this one.
  if (path != original && QFileInfo::exists(path) &&
      !AskTitledQuestion(FParent, QStringLiteral("Файл \"%1\" уже существует. Заменить его?").arg(QFileInfo(path).fileName()),
                         FQuestionShow))
    return false;
  // Reached only with an accepted path, so a cancelled dialog leaves the remembered folder as it
  // was.
  FLastFolder = QFileInfo(path).absolutePath();
  lastFolder = FLastFolder;
  return true;
}

bool TPrintOutputUi::AskYesNo(const QString &question) {
  return AskTitledQuestion(FParent, question, FQuestionShow);
}

// Returns once the window is closed, so the caller must keep the PDF until then and may remove it
// afterwards.
void TPrintOutputUi::ShowPreview(const QString &pdfPath, const QString &title, const TOptionsPrint &options) {
  TPrintPreview preview(pdfPath, title, options, FParent);
  PlaceOverOwner(&preview, FParent ? FParent->window() : nullptr); // a page's height is more than many screens have
  const TNormalCursor arrow;
  preview.exec();
}
