// The program entry: the core first, then the login, then the main window.
#include "app/DemoAutomation.h"
#include "controller/FormDriver.h"
#include "core/Options.h"
#include "core/OptionsClient.h"
#include "core/Version.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "startup/Main.h"
#include "ui/AuthWindow.h"
#include "ui/Main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

#include <cstdio>
#include <unistd.h>

namespace {

// The embedded browser runs as root and without a GPU on the machines the
// program is demonstrated on; the operator's own settings win.
void PrepareBrowserEnvironment() {
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") && ::geteuid() == 0)
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// --version and --help answer before the windowing system starts, so they
// work without a display. Qt's own options are left to QApplication.
bool AnsweredInfoOption(int argc, char *argv[]) {
  QStringList args;
  for (int i = 0; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  QCoreApplication::setApplicationName(QStringLiteral("orvent-arm"));
  QCoreApplication::setApplicationVersion(ProgramVersionText());
  QCommandLineParser parser;
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.parse(args);
  if (parser.isSet(version))
    std::printf("orvent-arm %s\n", qPrintable(ProgramVersionText()));
  else if (parser.isSet(help))
    std::printf("%s", qPrintable(parser.helpText()));
  else
    return false;
  return true;
}

} // namespace

int main(int argc, char *argv[]) {
  if (AnsweredInfoOption(argc, argv))
    return 0;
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

  bool autoLogin = demo::AutoLogin();
  core->SetAuthWindowFactory([&autoLogin] {
    auto window = std::make_unique<TAuthWindow>();
    window->SetAutoLogin(autoLogin);
    autoLogin = false; // once: a failed login waits for the operator
    return window;
  });

  if (!core->Authorization()) {
    demo::Say(QStringLiteral("вход не выполнен, программа завершена (журнал: %1)")
                  .arg(core->Logs() ? core->Logs()->FileName() : QStringLiteral("-")));
    return 0;
  }
  demo::Say(QStringLiteral("вход выполнен: %1").arg(core->Options()->User().Login));

  int rc = 0;
  {
    TfrmMain window(core.get());
    demo::TDemoRun demoRun(&window);
    window.show();
    rc = QApplication::exec();
  }
  return rc;
}
