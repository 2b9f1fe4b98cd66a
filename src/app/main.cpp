// The program entry: the core first, then the login, then the main window.
#include "controller/FormDriver.h"
#include "core/Options.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "startup/Main.h"
#include "ui/AuthWindow.h"
#include "ui/Main.h"
#include "category/UIARMfrmMain.h"
#include "ui/Updates.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void Say(const QString &text) {
  std::fprintf(stderr, "orvent-arm: %s\n", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

// The embedded browser runs as root and without a GPU on the machines the
// program is demonstrated on; the operator's own settings win.
void PrepareBrowserEnvironment() {
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") && ::geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// ORVENT_DEMO_SCREENSHOT=FILE: a picture of the main window a few seconds
// after its first load (and, with ORVENT_DEMO_SELECT=1, after the report of
// the first Vzljot meter came), then the program ends.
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

// Selects the first Vzljot meter of the tree and loads its daily report.
bool SelectDemoMeter(TfrmMain *window) {
  TUIARMfrmMain *ui = window->UI();
  if (!ui)
    return false;
  for (const TTerminal &terminal : *ui->Terminals())
    for (const TDevice &device : terminal.Devices)
      if ((device._Type == 9 || device._Type == 10 || device._Type == 17 || device._Type == 22) &&
          window->FormDriver()->SetDeviceInTree()(&device)) {
        // Last month: a whole month of days to show.
        if (auto *up = window->findChild<QDateTimeEdit *>(QStringLiteral("DTPUp")))
          up->setDate(QDate::currentDate().addMonths(-1));
        window->IBShowReportClick();
        return true;
      }
  return false;
}

} // namespace

int main(int argc, char *argv[]) {
  PrepareBrowserEnvironment();
  QApplication app(argc, argv);

  TCoreOptions options;
  options.Options = [] { return std::make_unique<TClientOptions>(); };
  options.WordDir = QStringLiteral("ClientZORM");
  options.OptionsFileName = QStringLiteral("client.xml");
  options.Mutex = QStringLiteral("ClientZORMMutex");
  options.Packet = [] { return std::make_unique<TPacketClient>(); };
  options.Driver = [] { return std::make_unique<TDriverClient>(); };
  options.FormDriver = [] { return std::make_unique<TFormDriverClient>(); };
  options.LogsName = QStringLiteral("client");
  options.Warn = [](const QString &text) { QMessageBox::warning(nullptr, QString(), text); };

  auto core = std::make_unique<TCore>(&options);
  TCore::SetInstance(core.get());
  if (core->Halt())
    return 0;

  QApplication::setApplicationName(QStringLiteral("ОРВЕНТ"));
  QApplication::setApplicationDisplayName(QStringLiteral("ОРВЕНТ"));

  bool autoLogin = qEnvironmentVariableIntValue("ORVENT_DEMO_AUTOLOGIN") == 1;
  core->SetAuthWindowFactory([&autoLogin] {
    auto window = std::make_unique<TAuthWindow>();
    window->SetAutoLogin(autoLogin);
    autoLogin = false; // once: a failed login waits for the operator
    return window;
  });

  if (!core->Authorization()) {
    Say(QStringLiteral("вход не выполнен, программа завершена (журнал: %1)")
            .arg(core->Logs() ? core->Logs()->FileName() : QStringLiteral("-")));
    return 0;
  }
  Say(QStringLiteral("вход выполнен: %1").arg(core->Options()->User().Login));

  int rc = 0;
  {
    TfrmMain window(core.get());
    const QString screenshot = qEnvironmentVariable("ORVENT_DEMO_SCREENSHOT");
    const bool select = qEnvironmentVariableIntValue("ORVENT_DEMO_SELECT") == 1;
    bool first = true, scheduled = false;
    const auto schedule = [&](int delayMs) {
      if (!screenshot.isEmpty() && !scheduled)
        ScheduleScreenshot(&window, screenshot, delayMs);
      scheduled = true;
    };
    QObject::connect(&window, &TfrmMain::ReportLoaded, &window, [&](bool ok) {
      if (select && !scheduled)
        Say(ok ? QStringLiteral("отчет загружен") : QStringLiteral("отчет не загружен"));
      schedule(2000);
    });
    QObject::connect(&window, &TfrmMain::TerminalsRefreshed, &window, [&](bool ok) {
      if (!first)
        return;
      first = false;
      Say(ok ? QStringLiteral("список терминалов загружен") : QStringLiteral("список терминалов не загружен"));
      if (!select || !ok) {
        schedule(3000);
        return;
      }
      // After the session start has finished with the window.
      QTimer::singleShot(0, &window, [&] {
        if (!SelectDemoMeter(&window)) {
          Say(QStringLiteral("прибор учета Взлет в списке не найден"));
          schedule(3000);
        }
      });
    });
    if (!screenshot.isEmpty()) {
      // Unattended: the update notice is shown for a moment, not waited on.
      window.FormDriver()->SetUpdateNotice([&window](pfrmUpdatesParams params) {
        QTimer::singleShot(1500, &window, [] {
          if (QWidget *notice = QApplication::activeModalWidget())
            notice->close();
        });
        ShowUpdatesWindow(params, &window);
      });
      // Whatever happens, the picture is taken in the end.
      QTimer::singleShot(45000, &window, [&] { schedule(0); });
    }
    window.show();
    rc = QApplication::exec();
  }
  return rc;
}
