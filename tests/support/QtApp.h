#pragma once
// A Qt application object for the whole test program (widgets, timers and
// sockets need one): ORVENT_TEST_APPLICATION(QApplication) in the test file.
#include "ui/Environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

template <class TApp> class TQtAppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "orvent-test";
    static char *argv[] = {name, nullptr};
    FApp = std::make_unique<TApp>(argc, argv);
  }
  void TearDown() override { FApp.reset(); }

private:
  std::unique_ptr<TApp> FApp;
};

#define ORVENT_TEST_APPLICATION(TApp)                                          \
  namespace {                                                                  \
  [[maybe_unused]] const auto *gQtAppEnvironment =                             \
      ::testing::AddGlobalTestEnvironment(new TQtAppEnvironment<TApp>);        \
  }

// The same for tests whose windows hold the embedded browser: it runs as
// root and without a GPU, which is set before the application exists.
#define ORVENT_TEST_BROWSER_APPLICATION()                                      \
  namespace {                                                                  \
  [[maybe_unused]] const bool gBrowserEnvironment = [] {                       \
    PrepareBrowserEnvironment();                                               \
    return true;                                                               \
  }();                                                                         \
  }                                                                            \
  ORVENT_TEST_APPLICATION(QApplication)
