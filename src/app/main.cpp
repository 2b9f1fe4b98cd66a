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
#include "ui/ServerCalls.h"
#include "ui/Environment.h"
#include "ui/Main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

namespace {

// The command line is read before the windowing system starts, so --help,
// --version and a bad option answer without a display. Qt's own options
// (-platform, -style...) are known here and left to QApplication.
enum class TCommandLine { Run, Done, Bad };

// Checks in a fixed order: syntax, surplus arguments, version, help, then the work folder. With
// both --version and --help given, the version is printed.
TCommandLine ReadCommandLine(int argc, char *argv[]) {
  QStringList args;
  // No application object exists yet to supply the arguments, so they are decoded from the local
  // encoding here.
  for (int i = 0; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  QCoreApplication::setApplicationName(QStringLiteral("orvent-arm"));
  QCoreApplication::setApplicationVersion(ProgramVersionText());
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Рабочее место оператора системы учета ОРВЕНТ."));
  // Makes -platform one long option; by default the parser would read it as the short options p,
  // l, a and so on.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  const QCommandLineOption workDir(QStringLiteral("work-dir"),
                                   QStringLiteral("Рабочая папка (настройки, журналы); иначе ORVENT_WORK_DIR или "
                                                  "$XDG_DATA_HOME/ClientZORM."),
                                   QStringLiteral("DIR"));
  parser.addOption(workDir);
  // These take a value, and declaring it makes the parser consume the next argument. Otherwise
  // "offscreen" in "-platform offscreen" would count as a surplus argument and be refused below.
  for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                           "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "geometry",
                           "title", "name", "qmljsdebugger"}) {
    QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    qt.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(qt);
  }
  for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
    QCommandLineOption qt(QString::fromLatin1(name));
    qt.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(qt);
  }
  // Unlike process(), parse() neither prints nor exits, so errors, version and help are handled by
  // the code that follows.
  if (!parser.parse(args)) {
    std::fprintf(stderr, "orvent-arm: %s (см. --help)\n", qPrintable(parser.errorText()));
    return TCommandLine::Bad;
  }
  if (!parser.positionalArguments().isEmpty()) {
    std::fprintf(stderr, "orvent-arm: лишний аргумент: %s (см. --help)\n",
                 qPrintable(parser.positionalArguments().first()));
    return TCommandLine::Bad;
  }
  if (parser.isSet(version)) {
    std::printf("orvent-arm %s\n", qPrintable(ProgramVersionText()));
    return TCommandLine::Done;
  }
  if (parser.isSet(help)) {
    // Without an application object the parser puts this placeholder where the program name
    // belongs.
    std::printf("%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                            QStringLiteral("orvent-arm"))));
    return TCommandLine::Done;
  }
  if (parser.isSet(workDir)) {
    // An empty value, as in "--work-dir=", is refused because QDir would take it for the current
    // folder. The path is made absolute so that a later change of folder does not move it.
    const QString dir = parser.value(workDir);
    if (dir.isEmpty()) {
      std::fprintf(stderr, "orvent-arm: пустая рабочая папка (см. --help)\n");
      return TCommandLine::Bad;
    }
    // The core finds the work folder through the same variable.
    qputenv("ORVENT_WORK_DIR", QDir(dir).absolutePath().toLocal8Bit());
  }
  return TCommandLine::Run;
}

} // namespace

// Returns 2 for a bad command line and 0 when the core halts or the login is not completed;
// otherwise the code of the event loop.
int main(int argc, char *argv[]) {
  switch (ReadCommandLine(argc, argv)) {
  case TCommandLine::Done:
    return 0;
  case TCommandLine::Bad:
    return 2;
  case TCommandLine::Run:
    break;
  }
  // Runs before QApplication is built, so what it sets in the environment is there when Qt starts.
  PrepareBrowserEnvironment();
  QApplication app(argc, argv);
  LoadQtTranslations(&app);

  // The core is given factories for the client's own options, packet, driver and form driver
  // classes. It is also given the address of this object, which is declared before the core and so
  // outlives it.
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
  // The core may ask to stop at once; the program then ends before a login window appears.
  if (core->Halt())
    return 0;

  // Replaces the name "orvent-arm" set in ReadCommandLine, which still holds while the core is
  // being built.
  QApplication::setApplicationName(QStringLiteral("ОРВЕНТ"));
  QApplication::setApplicationDisplayName(QStringLiteral("ОРВЕНТ"));
  QApplication::setDesktopFileName(QStringLiteral("orvent-arm"));
  // The icon from the resources is used when the desktop theme has none of that name.
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("orvent-arm"), QIcon(QStringLiteral(":/app/orvent-arm.svg"))));

  bool autoLogin = demo::AutoLogin();
  // The flag is captured by reference, so clearing it in the first call is seen by the next one: a
  // second login window gets false.
  core->SetAuthWindowFactory([&autoLogin] {
    auto window = std::make_unique<TAuthWindow>();
    window->SetAutoLogin(autoLogin);
    autoLogin = false; // once: a failed login waits for the operator
    return window;
  });

  // The one background thread for the server and the office, from the
  // first login on; the main window works with it too.
  TServerCalls calls(core->Driver());

  // Has to come before Authorization(), because it queues a timer that fires inside the login
  // window's own loop.
  demo::BeforeLogin();
  if (!core->Authorization()) {
    demo::Say(QStringLiteral("вход не выполнен, программа завершена (журнал: %1)")
                  .arg(core->Logs() ? core->Logs()->FileName() : QStringLiteral("-")));
    return 0;
  }
  demo::Say(QStringLiteral("вход выполнен: %1").arg(core->Options()->User().Login));

  int rc = 0;
  {
    // The inner block destroys the window before the calls object and the core it works with. The
    // demo run is created before exec() so that it is connected in time for the window's first
    // load.
    TfrmMain window(core.get());
    demo::TDemoRun demoRun(&window);
    window.show();
    rc = QApplication::exec();
  }
  return rc;
}
