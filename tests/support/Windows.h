#pragma once
// What the window tests share: finding a named control, and a controller
// logged in to a demo server as the main window hands it to its windows.
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "support/DriverSession.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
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
  TLateClick() {
    FButton.resize(80, 24);
    FButton.show();
    QObject::connect(&FButton, &QPushButton::clicked, [this] { ++(FWorking ? FInside : FAfter); });
  }
  // Queues one click, runs `work`, then lets the queue run.
  void Run(const std::function<void()> &work) {
    const QPointF at(10, 10);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(&FButton,
                                  new QMouseEvent(type, at, FButton.mapToGlobal(at), Qt::LeftButton,
                                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                  Qt::NoModifier));
    FWorking = true;
    work();
    FWorking = false;
    QCoreApplication::processEvents();
  }
  int Inside() const { return FInside; }
  int After() const { return FAfter; }

private:
  QPushButton FButton{QStringLiteral("Показать")};
  bool FWorking = false;
  int FInside = 0;
  int FAfter = 0;
};
