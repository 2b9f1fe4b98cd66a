#pragma once
// What the window tests share: finding a named control, and a controller
// logged in to a demo server as the main window hands it to its windows.
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "support/DriverSession.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The child named `name` of kind T; a failure of the test when there is none.
template <class T> T *Find(QWidget *w, const char *name) {
  T *child = w->findChild<T *>(QLatin1String(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

struct TControllerSession {
  std::unique_ptr<TDriverSession> session;
  TClientOptions options;
  TFormDriverClient controller;

  // Logs in to the server at `address` and hands the driver, the options and
  // the work log to the controller; false when the login failed.
  bool Connect(const QString &address) {
    session = std::make_unique<TDriverSession>(address);
    if (!session->Connect())
      return false;
    options.SetDefault();
    controller.SetLogs(&session->logs);
    controller.SetDriver(&session->driver);
    controller.SetOptions(&options);
    return true;
  }
};

// A button the operator clicks while a window works: the click is queued
// before the work starts, and Run tells how many clicks were handled inside
// the work (a loop turned there would hand them on) and how many after.
class TLateClick {
public:
  TLateClick();
  ~TLateClick();
  // Queues one click, runs `work`, then lets the queue run.
  void Run(const std::function<void()> &work);
  int Inside() const { return FInside; }
  int After() const { return FAfter; }

private:
  QWidget *FButton;
  bool FWorking = false;
  int FInside = 0;
  int FAfter = 0;
};
