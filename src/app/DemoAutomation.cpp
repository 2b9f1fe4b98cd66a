#include "app/DemoAutomation.h"

#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/Models.h"
#include "ui/Main.h"
#include "ui/Updates.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace demo {

namespace {

// The family whose report the demo shows: its meters are common in the demo
// network and its report fills the page.
const QString kDemoFamily = QStringLiteral("Vzljot");

void ScheduleScreenshot(TfrmMain *window, const QString &file, int delayMs) {
  QTimer::singleShot(delayMs, window, [window, file] {
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    QPixmap shot = screen ? screen->grabWindow(window->winId()) : QPixmap();
    if (shot.isNull())
      shot = window->grab();
    if (!shot.isNull() && shot.save(file, "PNG"))
      Say(QStringLiteral("снимок экрана сохранён: %1").arg(file));
    else
      Say(QStringLiteral("снимок экрана не удалось сохранить: %1").arg(file));
    window->close();
  });
}

} // namespace

void Say(const QString &text) {
  std::fprintf(stderr, "orvent-arm: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

bool AutoLogin() { return qEnvironmentVariableIntValue("ORVENT_DEMO_AUTOLOGIN") == 1; }

bool SelectDemoMeter(TfrmMain *window) {
  TUIARMfrmMain *ui = window->UI();
  if (!ui)
    return false;
  for (const TTerminal &terminal : *ui->Terminals())
    for (const TDevice &device : terminal.Devices)
      if (ModelOf(device._Type).Family == kDemoFamily && window->FormDriver()->SetDeviceInTree()(&device)) {
        // Last month: a whole month of days to show.
        if (auto *up = window->findChild<QDateTimeEdit *>(QStringLiteral("DTPUp")))
          up->setDate(QDate::currentDate().addMonths(-1));
        window->IBShowReportClick();
        return true;
      }
  return false;
}

TDemoRun::TDemoRun(TfrmMain *window)
    : FWindow(window), FScreenshot(qEnvironmentVariable("ORVENT_DEMO_SCREENSHOT")),
      FSelect(qEnvironmentVariableIntValue("ORVENT_DEMO_SELECT") == 1) {
  QObject::connect(window, &TfrmMain::ReportLoaded, window, [this](bool ok) {
    if (FSelect && !FScheduled)
      Say(ok ? QStringLiteral("отчет загружен") : QStringLiteral("отчет не загружен"));
    Schedule(2000);
  });
  QObject::connect(window, &TfrmMain::TerminalsRefreshed, window, [this](bool ok) { OnTerminalsRefreshed(ok); });
  if (FScreenshot.isEmpty())
    return;
  // Unattended: the update notice is shown for a moment, not waited on.
  window->FormDriver()->SetUpdateNotice([window](pfrmUpdatesParams params) {
    QTimer::singleShot(1500, window, [] {
      if (QWidget *notice = QApplication::activeModalWidget())
        notice->close();
    });
    ShowUpdatesWindow(params, window);
  });
  // Whatever happens, the picture is taken in the end.
  QTimer::singleShot(45000, window, [this] { Schedule(0); });
}

void TDemoRun::Schedule(int delayMs) {
  if (!FScreenshot.isEmpty() && !FScheduled)
    ScheduleScreenshot(FWindow, FScreenshot, delayMs);
  FScheduled = true;
}

void TDemoRun::OnTerminalsRefreshed(bool ok) {
  if (!FFirst)
    return;
  FFirst = false;
  Say(ok ? QStringLiteral("список терминалов загружен") : QStringLiteral("список терминалов не загружен"));
  if (!FSelect || !ok) {
    Schedule(3000);
    return;
  }
  // After the session start has finished with the window.
  QTimer::singleShot(0, FWindow, [this] {
    if (!SelectDemoMeter(FWindow)) {
      Say(QStringLiteral("прибор учета Взлет в списке не найден"));
      Schedule(3000);
    }
  });
}

} // namespace demo
