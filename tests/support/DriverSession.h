#pragma once
// A workstation's work log, options, connection and driver wired to one
// server ("host:port"), as the driver and window tests use them.
#include "core/Logs.h"
#include "core/Options.h"
#include "driver/DriverClient.h"
#include "proto/Proto.h"
#include "support/TestSupport.h"

struct TDriverSession {
  explicit TDriverSession(const QString &address, const QString &login = QStringLiteral("demo"),
                          int connectMs = 5000, int answerMs = 15000);
  TDriverSession(const TDriverSession &) = delete;
  TDriverSession &operator=(const TDriverSession &) = delete;

  // Logs in as options.User().Login.
  bool Connect(const QString &password = QStringLiteral("demo"));
  // The work log written so far.
  QString Log() const;

  TTempDir dir;
  TLogs logs;
  TOptions options;
  TClient client;
  TDriverClient driver;
};
