// orvent-cli: the workstation's driver without windows, for scripts and tests.
// Prints JSON whose keys are the field names of the records.
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"

#include "CliApplication.h"
#include "CliCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {
// Writes to stderr, which keeps stdout for results that scripts read, and returns the code so that
// main can write "return Fail(...)".
int Fail(const QString &text, int code = 1) {
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  return code;
}

// Bad command lines end with one line and code 2, as the other programs.
int BadUsage(const QString &text) { return Fail(QStringLiteral("orvent-cli: ") + text + QStringLiteral(" (см. --help)"), 2); }

QString CommandsHelp() {
  QString text = QStringLiteral("\nКоманды:\n");
  for (const TCliCommand &c : CliCommands())
    text += QStringLiteral("  ") + QString::fromUtf8(c.usage) + QLatin1Char('\n');
  return text;
}
} // namespace

int main(int argc, char *argv[]) {
  // Held until main returns, because the argument list and the driver's work depend on a living
  // application object.
  const std::unique_ptr<QCoreApplication> application = CliApplication(argc, argv);
  QCoreApplication &app = *application;
  QCoreApplication::setApplicationName(QStringLiteral("orvent-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVENT_VERSION_TEXT));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Драйвер рабочего места без окон: команды серверу, ответы в JSON."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  // Registers the option and returns it, so later lookups use the object instead of repeating its
  // name. Without a default, an option that is not given reads as an empty string.
  const auto add = [&](const char *name, const char *description, const char *value, const char *def = nullptr) {
    QCommandLineOption option(QString::fromLatin1(name), QString::fromUtf8(description), QString::fromLatin1(value));
    if (def)
      option.setDefaultValue(QString::fromLatin1(def));
    parser.addOption(option);
    return option;
  };
  const auto host = add("host", "Адрес сервера.", "H", "127.0.0.1");
  const auto port = add("port", "Порт сервера.", "P", "1515");
  const auto login = add("login", "Имя пользователя.", "L", "demo");
  const auto password = add("password", "Пароль.", "W", "demo");
  const auto proxyType =
      add("proxy-type", "Прокси-сервер: none, http, https, socks4, socks4a, socks5.", "TYPE", "none");
  const auto proxyHost = add("proxy-host", "Адрес прокси-сервера.", "H");
  const auto proxyPort = add("proxy-port", "Порт прокси-сервера.", "P");
  const auto proxyLogin = add("proxy-login", "Имя пользователя прокси-сервера.", "L");
  const auto proxyPassword = add("proxy-password", "Пароль прокси-сервера.", "W");
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("Команда и ее параметры (ниже)."),
                               QStringLiteral("COMMAND [options]"));
  // Everything after the command is the command's own.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);

  // parse() reports errors back, where process() would print its own text and exit. The price is
  // that help and version have to be handled by hand below.
  if (!parser.parse(app.arguments()))
    return BadUsage(parser.errorText());
  if (parser.isSet(help)) {
    QString text = parser.helpText();
    // The help text begins with the program as it was started, such as "Usage: ./orvent-cli"; only
    // that word is replaced by the plain name.
    text.replace(QRegularExpression(QStringLiteral("^(\\S+: )\\S+")), QStringLiteral("\\1orvent-cli"));
    std::fputs((text + CommandsHelp()).toUtf8().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("orvent-cli %s\n", ORVENT_VERSION_TEXT);
    return 0;
  }

  bool portOk = false;
  const uint portNumber = parser.value(port).toUInt(&portOk);
  // The conversion alone accepts 0 and 65536, so the range is tested too.
  if (!portOk || portNumber == 0 || portNumber > 65535)
    return BadUsage(QStringLiteral("неверный порт: ") + parser.value(port));

  const QStringList rest = parser.positionalArguments();
  if (rest.isEmpty())
    return BadUsage(QStringLiteral("не указана команда"));
  // Keeps the address of an entry in the command list until the end of main, so CliCommands() has
  // to hand out a list that lives that long.
  const TCliCommand *command = nullptr;
  for (const TCliCommand &c : CliCommands())
    if (rest.first() == QLatin1String(c.name))
      command = &c;
  if (!command)
    return BadUsage(QStringLiteral("неизвестная команда: ") + rest.first());
  const QStringList commandArgs = SplitCliAssignments(rest.mid(1));
  // "orvent-cli report --help": the command's own usage line.
  if (commandArgs.contains(QStringLiteral("--help")) || commandArgs.contains(QStringLiteral("-h"))) {
    // Answered before the arguments are checked, so help works even when required options are
    // absent.
    std::printf("orvent-cli [options] %s\n", command->usage);
    return 0;
  }
  if (const QString fault = CheckCliArguments(*command, commandArgs); !fault.isEmpty())
    return BadUsage(fault);

  TOptions options;
  options.SetDefault();
  TOptionsProxy &proxy = options.Connection().Proxy;
  // The position in this list is cast to TOptionsProxyType below, so the order must follow that
  // enum. "SOCKS4" is lowered, found at 3 and stored as value 3; "none" at 0 selects a direct
  // connection.
  static const QStringList kinds = {QStringLiteral("none"),   QStringLiteral("http"),    QStringLiteral("https"),
                                    QStringLiteral("socks4"), QStringLiteral("socks4a"), QStringLiteral("socks5")};
  const qsizetype kind = kinds.indexOf(parser.value(proxyType).toLower());
  if (kind < 0)
    return BadUsage(QStringLiteral("неизвестный тип прокси-сервера: ") + parser.value(proxyType));
  proxy._Type = static_cast<TOptionsProxyType>(kind);
  options.Connection()._Type = kind == 0 ? cntDirect : cntManual;
  proxy.Host = parser.value(proxyHost);
  proxy.Port = parser.value(proxyPort);
  // Either option turns authentication on, even with an empty value; the other one then stays
  // empty.
  if (parser.isSet(proxyLogin) || parser.isSet(proxyPassword)) {
    proxy.Login = parser.value(proxyLogin);
    proxy.Password = parser.value(proxyPassword);
    proxy.Auth = true;
  }

  options.User().Login = parser.value(login);
  options.Connection().Hosts = {TOptionsHost{parser.value(host), parser.value(port)}};
  options.Connection().HostsIndex = 0;

  // Declared before the driver that receives its address, so it is destroyed after the driver.
  TClient client;
  client.SetPacketClass([] { return std::make_unique<TPacketClient>(); });
  TDriverClient driver;
  driver.SetClient(&client);
  TCliContext context{driver, commandArgs, {}, {}, {}, {}};
  // The command's own input (files, ranges, combinations) before the server.
  if (command->check && !command->check(context))
    return Fail(QStringLiteral("orvent-cli: ") + context.error, 2);
  // The driver is given a digest of the password, not the typed text. Failures from here on end
  // with code 1, while bad usage ends with 2.
  if (!driver.ConnectToServer(&options, PasswordDigest(parser.value(password))))
    return Fail(driver.LastError());
  // A command sets context.error for its own faults; when that is empty, the failure came from the
  // driver and its last error is shown.
  if (!command->run(context))
    return Fail(context.error.isEmpty() ? driver.LastError() : context.error);
  // Plain text takes precedence over JSON, so a command that sets both has only its text printed.
  if (!context.text.isEmpty()) {
    std::fputs(context.text.toUtf8().constData(), stdout);
    return 0;
  }
  // An output that is neither an array nor an object becomes an empty object, so a command that
  // succeeds without setting anything still prints valid JSON.
  QJsonDocument json = context.output.isArray() ? QJsonDocument(context.output.toArray())
                                                : QJsonDocument(context.output.toObject());
  std::fputs(json.toJson(QJsonDocument::Indented).constData(), stdout);
  return 0;
}
