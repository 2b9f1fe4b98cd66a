/*
 * Puts together the client's core out of factories, each call of which makes a new object, and
 * logs in to the server with no window shown.
 */
#include "support/Workstation.h"

#include "controller/FormDriver.h"
#include "core/Options.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"

#include <memory>

TCoreOptions WorkstationCore(const QString &mutex) {
  TCoreOptions o;
  o.Options = [] { return std::make_unique<TClientOptions>(); };
  o.WordDir = QStringLiteral("ClientZORM");
  o.OptionsFileName = QStringLiteral("client.xml");
  o.Mutex = mutex;
  o.Packet = [] { return std::make_unique<TPacketClient>(); };
  o.Driver = [] { return std::make_unique<TDriverClient>(); };
  o.FormDriver = [] { return std::make_unique<TFormDriverClient>(); };
  o.LogsName = QStringLiteral("client");
  // Warnings are dropped, so a run that expects one cannot see it through this core.
  o.Warn = [](const QString &) {};
  return o;
}

bool TDirectLogin::ShowModal() {
  // With no driver set the login fails at once; otherwise the server connection's result is the
  // answer, and the password goes out as a digest.
  return FDriver && FDriver->ConnectToServer(FOptions, PasswordDigest(FPassword));
}
