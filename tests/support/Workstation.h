#pragma once
// The workstation's core as orvent-arm makes it, for the tests and
// benchmarks that run the main window, and a login without a window.
#include "startup/Main.h"

#include <QString>

#include <utility>

// `mutex` keeps runs that live at the same time apart.
TCoreOptions WorkstationCore(const QString &mutex);

// Logs in as the login window does, with the options as they stand and a
// fixed password, and shows nothing.
class TDirectLogin : public IAuthWindow {
public:
  explicit TDirectLogin(QString password = QStringLiteral("admin")) : FPassword(std::move(password)) {}
  void SetOptions(TOptions *options) override { FOptions = options; }
  void SetDriver(TDriver *driver) override { FDriver = driver; }
  bool IsShowing() const override { return false; }
  void BringToFront() override {}
  bool ShowModal() override;

private:
  QString FPassword;
  TOptions *FOptions = nullptr;
  TDriver *FDriver = nullptr;
};
