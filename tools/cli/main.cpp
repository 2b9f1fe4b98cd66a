// orvent-cli: the workstation's driver without windows, for scripts and tests.
// Prints JSON whose keys are the field names of the records.
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"

#include "CliCommands.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {
void Usage() {
  std::fputs(
      "usage: orvent-cli [--host H] [--port P] [--login L] [--password W]\n"
      "                  [--proxy-type none|http|https|socks4|socks4a|socks5 --proxy-host H --proxy-port P\n"
      "                   [--proxy-login L --proxy-password W]] COMMAND [options]\n"
      "commands:\n",
      stderr);
  for (const TCliCommand &c : CliCommands())
    std::fprintf(stderr, "  %s\n", c.usage);
}

int Fail(const QString &text) {
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  return 1;
}
} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);

  TOptions options;
  options.SetDefault();
  QString login = QStringLiteral("demo"), password = QStringLiteral("demo");
  QString host = QStringLiteral("127.0.0.1"), port = QStringLiteral("1515");
  TOptionsProxy &proxy = options.Connection().Proxy;

  QStringList rest;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    auto value = [&](QString &target) {
      if (i + 1 >= args.size())
        return false;
      target = args[++i];
      return true;
    };
    bool ok = true;
    if (!rest.isEmpty())
      rest << a;
    else if (a == QLatin1String("--host"))
      ok = value(host);
    else if (a == QLatin1String("--port"))
      ok = value(port);
    else if (a == QLatin1String("--login"))
      ok = value(login);
    else if (a == QLatin1String("--password"))
      ok = value(password);
    else if (a == QLatin1String("--proxy-host"))
      ok = value(proxy.Host);
    else if (a == QLatin1String("--proxy-port"))
      ok = value(proxy.Port);
    else if (a == QLatin1String("--proxy-login"))
      ok = value(proxy.Login), proxy.Auth = true;
    else if (a == QLatin1String("--proxy-password"))
      ok = value(proxy.Password), proxy.Auth = true;
    else if (a == QLatin1String("--proxy-type")) {
      QString t;
      ok = value(t);
      static const QStringList kinds = {QStringLiteral("none"),   QStringLiteral("http"),
                                        QStringLiteral("https"),  QStringLiteral("socks4"),
                                        QStringLiteral("socks4a"), QStringLiteral("socks5")};
      qsizetype k = kinds.indexOf(t.toLower());
      if (k < 0)
        return Fail(QStringLiteral("Неизвестный тип прокси-сервера: ") + t);
      proxy._Type = static_cast<TOptionsProxyType>(k);
      options.Connection()._Type = k == 0 ? cntDirect : cntManual;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      Usage();
      return 0;
    } else if (a.startsWith(QLatin1String("--"))) {
      Usage();
      return Fail(QStringLiteral("Неизвестный параметр: ") + a);
    } else
      rest << a;
    if (!ok)
      return Fail(QStringLiteral("Не указано значение параметра ") + a);
  }
  if (rest.isEmpty()) {
    Usage();
    return 2;
  }
  const TCliCommand *command = nullptr;
  for (const TCliCommand &c : CliCommands())
    if (rest.first() == QLatin1String(c.name))
      command = &c;
  if (!command) {
    Usage();
    return Fail(QStringLiteral("Неизвестная команда: ") + rest.first());
  }

  options.User().Login = login;
  options.Connection().Hosts = {TOptionsHost{host, port}};
  options.Connection().HostsIndex = 0;

  TClient client;
  client.SetPacketClass([] { return std::make_unique<TPacketClient>(); });
  TDriverClient driver;
  driver.SetClient(&client);
  if (!driver.ConnectToServer(&options, PasswordDigest(password)))
    return Fail(driver.LastError());

  TCliContext context{driver, rest.mid(1), {}, {}, {}};
  if (!command->run(context))
    return Fail(context.error.isEmpty() ? driver.LastError() : context.error);
  if (!context.text.isEmpty()) {
    std::fputs(context.text.toUtf8().constData(), stdout);
    return 0;
  }
  QJsonDocument json = context.output.isArray() ? QJsonDocument(context.output.toArray())
                                                : QJsonDocument(context.output.toObject());
  std::fputs(json.toJson(QJsonDocument::Indented).constData(), stdout);
  return 0;
}
