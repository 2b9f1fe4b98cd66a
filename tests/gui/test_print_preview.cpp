// The print preview window offscreen: it shows the PDF it was given and
// refuses to print when the system has no printer (printing itself is
// covered with a private CUPS queue in the integration tests).
#include "print/Printers.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "ui/Environment.h"
#include "ui/PrintPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <cstdlib>

// Checks the preview against PDF files written on the spot, then the folder in which the save
// dialog opens. The preview tests share a fixture that points CUPS at a socket path in a temporary
// folder, so the result does not depend on the machine's printers. The dialog test moves HOME to a
// temporary folder and replaces the dialog with a function that records the start folder and
// returns a prepared answer. It puts the environment back before it turns to the translations.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

// The painter is declared after the writer and so is destroyed first. Both are gone on return,
// which completes the file before the caller opens it.
QString MakePdf(const TTempDir &dir, int pages) {
  const QString path = dir.File(QStringLiteral("отчет.pdf"));
  QPdfWriter writer(path);
  QPainter painter(&writer);
  for (int i = 1; i <= pages; ++i) {
    // The writer starts with a page of its own, so 2 pages take one newPage() call.
    if (i > 1)
      writer.newPage();
    painter.drawText(100, 100, QStringLiteral("Страница %1").arg(i));
  }
  return path;
}

// No CUPS server answers: the printer list is empty.
class NoPrinters : public ::testing::Test {
protected:
  // Must be set before CUPS is first asked, so it belongs here and not in a test body.
  void SetUp() override { setenv("CUPS_SERVER", FDir.File(QStringLiteral("no.sock")).toLocal8Bit().constData(), 1); }
  void TearDown() override { unsetenv("CUPS_SERVER"); }
  TTempDir FDir;
};

TEST_F(NoPrinters, ShowsThePagesAndCannotPrint) {
  TOptionsPrint options = DefaultPrintOptions();
  options.CountOfCopy = 3;
  options.PrinterName = QStringLiteral("office");
  TPrintPreview preview(MakePdf(FDir, 2), QStringLiteral("Взлет_1.pdf"), options);
  // The note's isVisible() below is true only if the window itself is shown.
  preview.show();
  EXPECT_EQ(preview.Document()->status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(preview.Document()->pageCount(), 2);
  EXPECT_TRUE(preview.windowTitle().contains(QStringLiteral("Взлет_1.pdf")));
  auto *copies = preview.findChild<QSpinBox *>(QStringLiteral("sbCopies"));
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->value(), 3);
  auto *printers = preview.findChild<QComboBox *>(QStringLiteral("cbbPrinter"));
  ASSERT_NE(printers, nullptr);
  // The stored printer name "office" must not be added to the list when the system does not report
  // it.
  EXPECT_EQ(printers->count(), 0);
  auto *print = preview.findChild<QPushButton *>(QStringLiteral("btnPrint"));
  EXPECT_FALSE(print->isEnabled());
  // The greyed button says why, beside it, as the print setup window does.
  QStringList names;
  QString def;
  // Listing can succeed with no names or fail with an error, depending on how CUPS takes the dead
  // socket. The test asks the same question itself and expects whichever text fits.
  TPrinters cups;
  const QString reason =
      cups.List(names, def) && names.isEmpty() ? QStringLiteral("В системе нет принтеров.") : cups.LastError();
  // Keeps the comparisons below from passing on two empty texts.
  ASSERT_FALSE(reason.isEmpty());
  auto *note = preview.findChild<QLabel *>(QStringLiteral("lblPrinterNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), reason);
  EXPECT_EQ(print->toolTip(), reason);
  // Called directly, past the disabled button, so the method has to refuse by itself.
  EXPECT_FALSE(preview.PrintNow());
  EXPECT_EQ(preview.LastError(), QStringLiteral("Не выбран принтер."));
  EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(), preview.LastError());
}

TEST_F(NoPrinters, AFileThatIsNoPdfIsSaidSo) {
  const QString path = FDir.File(QStringLiteral("broken.pdf"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a pdf");
  // Closing flushes the text to disk before the preview reads it.
  f.close();
  TPrintPreview preview(path, QStringLiteral("x"), DefaultPrintOptions());
  EXPECT_NE(preview.Document()->status(), QPdfDocument::Status::Ready);
  EXPECT_TRUE(preview.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().contains(QStringLiteral("Невозможно открыть")));
}

} // namespace

// The file dialog starts in the documents folder (home where there is
// none), then in the last folder a report went to, from any window; and it
// speaks Russian.
TEST(PrintToFile, StartsInDocumentsThenInTheLastFolderAndSpeaksRussian) {
  TTempDir home;
  const QByteArray oldHome = qgetenv("HOME");
  const QByteArray oldDocs = qgetenv("XDG_DOCUMENTS_DIR");
  // With HOME moved and the documents variable unset, the folder lookup lands in the temporary
  // home.
  qputenv("HOME", home.Path().toLocal8Bit());
  qunsetenv("XDG_DOCUMENTS_DIR");
  QStringList starts;
  QString answer;
  // Captures by reference, so changing `answer` later changes what the next dialog returns.
  const auto dialog = [&](const QString &start, const QString &, QString &) {
    starts << QFileInfo(start).absolutePath();
    return answer;
  };
  QString path;
  {
    // The scope ends this object before `other` is made, so the chosen folder has to outlive the
    // object that stored it.
    TPrintOutputUi ui(nullptr);
    ui.SetFileDialogShow(dialog);
    EXPECT_FALSE(ui.ChooseFile(QStringLiteral("отчет"), path)); // cancelled
    ASSERT_TRUE(QDir(home.Path()).mkpath(QStringLiteral("Documents")));
    EXPECT_FALSE(ui.ChooseFile(QStringLiteral("отчет"), path));
    ASSERT_TRUE(QDir(home.Path()).mkpath(QStringLiteral("отчеты")));
    answer = home.File(QStringLiteral("отчеты/отчет.pdf"));
    EXPECT_TRUE(ui.ChooseFile(QStringLiteral("отчет"), path));
  }
  TPrintOutputUi other(nullptr);
  other.SetFileDialogShow(dialog);
  answer.clear();
  EXPECT_FALSE(other.ChooseFile(QStringLiteral("отчет"), path));
  // One start for each ChooseFile call: home while Documents does not exist, Documents once it is
  // created, the accepted choice, and last the call on `other`.
  ASSERT_EQ(starts.size(), 4);
  EXPECT_EQ(starts[0], QDir(home.Path()).absolutePath());
  EXPECT_EQ(starts[1], QDir(home.File(QStringLiteral("Documents"))).absolutePath());
  EXPECT_EQ(starts[3], QDir(home.File(QStringLiteral("отчеты"))).absolutePath());
  qputenv("HOME", oldHome);
  // A variable that was not set before stays unset.
  if (!oldDocs.isEmpty())
    qputenv("XDG_DOCUMENTS_DIR", oldDocs);

  // Has to come first: without a loaded translation, translate() returns the English source text.
  LoadQtTranslations(qApp);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Сохранить"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
}
