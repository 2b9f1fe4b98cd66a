// The print preview window offscreen: it shows the PDF it was given and
// refuses to print when the system has no printer (printing itself is
// covered with a private CUPS queue in the integration tests).
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "ui/PrintPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <cstdlib>

ORVENT_TEST_APPLICATION(QApplication)

namespace {

QString MakePdf(const TTempDir &dir, int pages) {
  const QString path = dir.File(QStringLiteral("отчет.pdf"));
  QPdfWriter writer(path);
  QPainter painter(&writer);
  for (int i = 1; i <= pages; ++i) {
    if (i > 1)
      writer.newPage();
    painter.drawText(100, 100, QStringLiteral("Страница %1").arg(i));
  }
  return path;
}

// No CUPS server answers: the printer list is empty.
class NoPrinters : public ::testing::Test {
protected:
  void SetUp() override { setenv("CUPS_SERVER", FDir.File(QStringLiteral("no.sock")).toLocal8Bit().constData(), 1); }
  void TearDown() override { unsetenv("CUPS_SERVER"); }
  TTempDir FDir;
};

TEST_F(NoPrinters, ShowsThePagesAndCannotPrint) {
  TOptionsPrint options = DefaultPrintOptions();
  options.CountOfCopy = 3;
  options.PrinterName = QStringLiteral("office");
  TPrintPreview preview(MakePdf(FDir, 2), QStringLiteral("Взлет_1.pdf"), options);
  preview.show();
  EXPECT_EQ(preview.Document()->status(), QPdfDocument::Status::Ready);
  EXPECT_EQ(preview.Document()->pageCount(), 2);
  EXPECT_TRUE(preview.windowTitle().contains(QStringLiteral("Взлет_1.pdf")));
  auto *copies = preview.findChild<QSpinBox *>(QStringLiteral("sbCopies"));
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->value(), 3);
  auto *printers = preview.findChild<QComboBox *>(QStringLiteral("cbbPrinter"));
  ASSERT_NE(printers, nullptr);
  EXPECT_EQ(printers->count(), 0);
  EXPECT_FALSE(preview.findChild<QPushButton *>(QStringLiteral("btnPrint"))->isEnabled());
  EXPECT_FALSE(preview.PrintNow());
  EXPECT_EQ(preview.LastError(), QStringLiteral("Не выбран принтер."));
  EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(), preview.LastError());
}

TEST_F(NoPrinters, AFileThatIsNoPdfIsSaidSo) {
  const QString path = FDir.File(QStringLiteral("broken.pdf"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a pdf");
  f.close();
  TPrintPreview preview(path, QStringLiteral("x"), DefaultPrintOptions());
  EXPECT_NE(preview.Document()->status(), QPdfDocument::Status::Ready);
  EXPECT_TRUE(preview.findChild<QLabel *>(QStringLiteral("lblStatus"))->text().contains(QStringLiteral("Невозможно открыть")));
}

} // namespace
