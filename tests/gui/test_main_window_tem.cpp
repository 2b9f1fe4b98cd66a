// The main window prints a ТЭМ hot-water report: the volume question is
// shown as the program's Yes/No box, and its answer picks the template.
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "print/Print.h"
#include "print/PrintTem.h"
#include "proto/ParseClient.h"
#include "startup/Main.h"
#include "support/DemoServer.h"
#include "support/PrintSupport.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"
#include "support/Windows.h"
#include "support/Workstation.h"
#include "ui/Auth.h"
#include "ui/AuthWindow.h"
#include "ui/ImageButton.h"
#include "ui/Main.h"
#include "ui/PrintPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Runs one print from end to end against a demo server: a core logs in, the main window loads the
// hourly report of a meter's second system, and the menu's print action writes a PDF whose text is
// read back. Triggering the action blocks until the print is over, so a timer started beforehand
// plays the operator and answers the modal box from inside that call. What the box showed is
// copied into locals and checked only after the print has returned.
ORVENT_TEST_BROWSER_APPLICATION()

namespace {

// The file goes where the test says; the question is the window's own box.
class TToFile : public TPrintOutputUi {
public:
  TToFile(QWidget *parent, QString path) : TPrintOutputUi(parent), FPath(std::move(path)) {}
  // Ignores the suggested name and opens no dialog; the fixed path is the answer to each call.
  bool ChooseFile(const QString &, QString &path) override {
    path = FPath;
    return true;
  }

private:
  QString FPath;
};

TEST(MainWindowTem, PrintsHotWaterAsVolumeAfterTheQuestion) {
  TTempDir tmp;
  qputenv("ORVENT_WORK_DIR", (tmp.Path() + QStringLiteral("work")).toUtf8());
  qputenv("ORVENT_LOCK_DIR", tmp.Path().toUtf8());
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("30")});
  ASSERT_TRUE(server.Ok()) << server.Error().toStdString();

  TCoreOptions o = WorkstationCore(QStringLiteral("ClientZORMMutexTestTem"));
  auto core = std::make_unique<TCore>(&o);
  ASSERT_FALSE(core->Halt());
  core->SetAuthWindowFactory([] { return std::make_unique<TDirectLogin>(); });
  auto *options = static_cast<TClientOptions *>(core->Options());
  // The server's port is known only at run time, so the host list is replaced by this single entry
  // and index 0 selects it.
  options->Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server.Port())}};
  options->Connection().HostsIndex = 0;
  options->User().Login = QStringLiteral("admin");
  ASSERT_TRUE(core->Authorization());

  auto window = std::make_unique<TfrmMain>(core.get());
  QStringList boxes;
  // Collects the window's other messages, which also explain a failed load below. The volume
  // question does not come this way: the list must still be empty after it was answered.
  window->SetMessageBoxShow([&](QMessageBox::Icon, const QString &text) { boxes << text; });
  window->FormDriver()->SetUpdateNotice([](pfrmUpdatesParams) {});
  // Created before show(), since the first refresh may finish while the window is being exposed.
  // wait() sees only later signals, hence the count() check before it.
  QSignalSpy refreshed(window.get(), &TfrmMain::TerminalsRefreshed);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(30000));

  // A ТЭМ-104: its second system is hot water with circulation.
  const TDevice *meter = nullptr;
  // The first match is kept. The pointer leads into the window's own list, so it holds only while
  // that list is not replaced.
  for (const TTerminal &t : *window->UI()->Terminals())
    for (const TDevice &d : t.Devices)
      if (!meter && d._Type == 2)
        meter = &d;
  ASSERT_NE(meter, nullptr);
  ASSERT_TRUE(window->FormDriver()->SetDeviceInTree()(meter));
  auto *systems = Find<QComboBox>(window.get(), "cbbSystems");
  int second = -1;
  for (int i = 0; i < systems->count(); ++i)
    if (systems->itemText(i).startsWith(QStringLiteral("Система 2")))
      second = i;
  ASSERT_GE(second, 0);
  systems->setCurrentIndex(second);
  // addMonths clamps to the month's length: 31 March gives the last day of February. The same
  // value is looked for in the printed title.
  const QDate day = QDate::currentDate().addMonths(-1);
  window->SetReportTypeIndex(rtHour);
  window->RGTypeReportsClick();
  Find<QDateTimeEdit>(window.get(), "DTPUp")->setDateTime(QDateTime(day, QTime(0, 0)));
  QSignalSpy loaded(window.get(), &TfrmMain::ReportLoaded);
  QTest::mouseClick(Find<TImageButton>(window.get(), "IBShowReport"), Qt::LeftButton);
  // There is no wait here: the load must have ended, once and successfully, by the time the click
  // returns.
  ASSERT_TRUE(loaded.count() == 1 && loaded.first().first().toBool()) << boxes.join(QStringLiteral(" | ")).toStdString();

  const QString pdf = tmp.Path() + QStringLiteral("tem.pdf");
  TToFile output(window.get(), pdf);
  // The driver gets a pointer to a local that dies before the window does, so it is cleared right
  // after the print.
  window->FormDriver()->SetPrintOutput(&output);
  // The question box: titled as the program, Да and Нет; the operator says Да.
  QString title, text;
  QStringList buttons;
  // The print first waits for the meter's parameters: the operator answers
  // once the box is there.
  QTimer operatorTimer;
  operatorTimer.setInterval(10);
  QObject::connect(&operatorTimer, &QTimer::timeout, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
      return;
    // Stopped before the click, so that no later tick can collect the buttons twice.
    operatorTimer.stop();
    title = box->windowTitle();
    text = box->text();
    for (QAbstractButton *b : box->buttons())
      buttons << b->text();
    for (QAbstractButton *b : box->buttons())
      if (b->text() == QStringLiteral("Да"))
        b->click();
  });
  operatorTimer.start();
  QAction *toFile = nullptr;
  for (QAction *a : Find<QMenu>(window.get(), "pmPrintPreview")->actions())
    if (a->objectName() == QLatin1String("mniPrintToFile"))
      toFile = a;
  ASSERT_NE(toFile, nullptr);
  toFile->trigger();
  window->FormDriver()->SetPrintOutput(nullptr);

  EXPECT_EQ(title, QStringLiteral("ОРВЕНТ"));
  EXPECT_EQ(text, TTemPrint::VolumeQuestion());
  // Button order depends on the platform's style; sorting puts Да before Нет.
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
  const QString printed = PdfText(pdf);
  EXPECT_TRUE(printed.contains(meter->Serial)) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("V2, объем"))) << "the volume variant";
  EXPECT_TRUE(printed.contains(QStringLiteral("Часовой отчет с ") + day.toString(QStringLiteral("dd.MM.yyyy"))));
  EXPECT_TRUE(Find<QWidget>(window.get(), "PRight")->isEnabled());

  // The window was built on a raw pointer to the core, so it goes first.
  window.reset();
  core.reset();
  qunsetenv("ORVENT_WORK_DIR");
  qunsetenv("ORVENT_LOCK_DIR");
}

} // namespace
