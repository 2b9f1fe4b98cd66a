#pragma once
// A Qt application object for the whole test program (widgets, timers and
// sockets need one): ORVENT_TEST_APPLICATION(QApplication) in the test file.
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
