/*
 * Wires log, options, client and driver together in the constructor, without connecting; the login
 * happens only in Connect.
 */
#include "support/DriverSession.h"

#include "proto/ParseClient.h"

TDriverSession::TDriverSession(const QString &address, const QString &login, int connectMs, int answerMs) {
  logs.SetLogFilePath(dir.Path() + QStringLiteral("logs/"));
  options.SetLogs(&logs);
  options.User().Login = login;
  options.Connection().Hosts = {
      TOptionsHost{address.section(QLatin1Char(':'), 0, 0), address.section(QLatin1Char(':'), 1)}};
  options.Connection().HostsIndex = 0;
  client.SetLogs(&logs);
  client.SetPacketClass([] { return std::make_unique<TPacketClient>(); });
  client.SetTimeouts(connectMs, answerMs);
  driver.SetLogs(&logs);
  driver.SetClient(&client);
}

bool TDriverSession::Connect(const QString &password) {
  // The driver is handed the password's digest, not its text.
  return driver.ConnectToServer(&options, PasswordDigest(password));
}

QString TDriverSession::Log() const { return QString::fromUtf8(ReadAll(logs.FileName())); }
