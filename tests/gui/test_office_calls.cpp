// A print's office work through the windows' runner, with the real office:
// each call runs on the server's thread while the event loop turns, the
// strip shows once for the whole print, and "Отмена" fails the print and
// leaves the next one untouched.
#include "driver/Driver.h"
#include "print/LibreOfficeEngine.h"
#include "proto/Transport.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "ui/ServerCalls.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>

ORVENT_TEST_APPLICATION(QApplication)

namespace {
const QString kTemplate = QStringLiteral(ORVENT_SOURCE_DIR "/tests/data/print/engine.fods");
const QString kData = QStringLiteral("Datas");

class OfficeCalls : public ::testing::Test {
protected:
  void SetUp() override {
    auto *layout = new QVBoxLayout(&FWindow);
    layout->addWidget(FCalls.Strip());
    FWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&FWindow));
    ASSERT_EQ(OfficeRunner(), &FCalls);
  }
  void TearDown() override { TLibreOfficeEngine::ShutdownOffice(); }

  // Fills a page of cells and exports it: the whole office side of a print.
  // `slow`: the layout works a second and a half between two calls, so the
  // print takes longer than the strip's delay however fast the office is.
  bool PrintPage(TLibreOfficeEngine &e, const QString &pdf, bool slow) {
    TOfficeOperation print(QStringLiteral("Подготовка отчета к печати…"));
    bool ok = e.Open(kTemplate);
    if (slow)
      QTest::qSleep(1500); // no event loop meanwhile
    for (int r = 0; ok && r < 20; ++r)
      for (int c = 0; ok && c < 5; ++c)
        ok = e.SetText(kData, c, 10 + r, QString::number(r * 10 + c));
    return ok && e.ExportPdf(pdf) && e.Close();
  }

  TTempDir FDir;
  TDriver FDriver;
  TServerCalls FCalls{&FDriver};
  QWidget FWindow;
};
} // namespace

TEST_F(OfficeCalls, RunOnTheWorkerAndShowOneStripForTheWholePrint) {
  TLibreOfficeEngine e(FDir.Path() + QStringLiteral("office"), nullptr);
  int ticks = 0;
  QTimer heartbeat;
  heartbeat.setInterval(10);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
  heartbeat.start();
  QSignalSpy slow(&FCalls, &TServerCalls::Slow);
  QString stripText;
  QObject::connect(&FCalls, &TServerCalls::Slow, &FCalls, [&] {
    stripText = FCalls.Strip()->findChild<QLabel *>(QStringLiteral("lblCommandProgress"))->text();
  });

  const QString pdf = FDir.Path() + QStringLiteral("page.pdf");
  ASSERT_TRUE(PrintPage(e, pdf, true)) << e.LastError().toStdString();
  EXPECT_GT(QFileInfo(pdf).size(), 0);
  EXPECT_GE(ticks, 5) << "the loop turned while the office worked";
  EXPECT_EQ(slow.count(), 1) << "one strip for the print, not one per call";
  EXPECT_EQ(stripText, QStringLiteral("Подготовка отчета к печати…"));
  EXPECT_FALSE(FCalls.Strip()->isVisible()) << "the strip goes with the print";
  EXPECT_FALSE(FCalls.Running());
}

TEST_F(OfficeCalls, CancelFailsThePrintAndTheNextOneRuns) {
  TLibreOfficeEngine e(FDir.Path() + QStringLiteral("office"), nullptr);
  bool clicked = false;
  QObject::connect(&FCalls, &TServerCalls::Slow, &FCalls, [&] {
    clicked = true;
    QTest::mouseClick(FCalls.Strip()->findChild<QPushButton *>(QStringLiteral("btnCommandCancel")),
                      Qt::LeftButton);
  });
  // Cancelled in the first call after the strip's second.
  EXPECT_FALSE(PrintPage(e, FDir.Path() + QStringLiteral("cancelled.pdf"), true));
  EXPECT_TRUE(clicked);
  EXPECT_EQ(e.LastError(), TransportText::Cancelled());
  EXPECT_FALSE(QFileInfo::exists(FDir.Path() + QStringLiteral("cancelled.pdf")));
  EXPECT_FALSE(FCalls.Strip()->isVisible());

  QObject::disconnect(&FCalls, &TServerCalls::Slow, nullptr, nullptr);
  EXPECT_TRUE(e.Close());
  const QString pdf = FDir.Path() + QStringLiteral("next.pdf");
  ASSERT_TRUE(PrintPage(e, pdf, false)) << e.LastError().toStdString();
  EXPECT_GT(QFileInfo(pdf).size(), 0);
}

TEST_F(OfficeCalls, ACallAskedForDuringAServerCommandIsRefused) {
  TLibreOfficeEngine e(FDir.Path() + QStringLiteral("office"), nullptr);
  bool opened = true;
  QTimer::singleShot(20, &FCalls, [&] { opened = e.Open(kTemplate); });
  EXPECT_TRUE(FDriver.Serve(QStringLiteral("Загрузка…"), [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return true;
  }));
  EXPECT_FALSE(opened);
  EXPECT_EQ(e.LastError(), QStringLiteral("Сервер занят другой операцией, повторите позже"));
  EXPECT_FALSE(e.IsOpen());
}
