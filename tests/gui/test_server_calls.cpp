// The runner of server commands on its own: a slow command leaves the event
// loop turning and the operator's input waiting, its result and its
// exceptions come back to the caller, a second command from an event of the
// wait is refused, and "Отмена" ends the wait.
#include "core/Guarded.h"
#include "driver/Driver.h"
#include "proto/Transport.h"
#include "support/QtApp.h"
#include "ui/ServerCalls.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <memory>
#include <chrono>
#include <thread>

// Constructing a TServerCalls on a TDriver makes it the driver's runner, and each Serve call then
// hands it a lambda in place of a server command. Serve returns to its caller only when the
// command has ended, but events are processed meanwhile. Whatever has to happen during the wait is
// therefore armed beforehand, on a timer or on the Slow signal, and the sleeps in the commands
// leave time for it.
ORVENT_TEST_APPLICATION(QApplication)

using namespace std::chrono_literals;

namespace {
QPushButton *CancelButton(const TServerCalls &calls) {
  return calls.Strip()->findChild<QPushButton *>(QStringLiteral("btnCommandCancel"));
}
} // namespace

TEST(ServerCalls, SlowCommandRunsElsewhereWhileTheLoopTurnsAndInputWaits) {
  TDriver driver;
  TServerCalls calls(&driver);
  ASSERT_EQ(driver.Runner(), &calls);
  QPushButton button(QStringLiteral("Обновить"));
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });

  int ticks = 0;
  QTimer heartbeat;
  heartbeat.setInterval(10);
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
  heartbeat.start();
  // Fires about 50 ms into a command that sleeps for 300 ms, so the click falls well inside the
  // wait.
  QTimer::singleShot(50, &button, [&] { QTest::mouseClick(&button, Qt::LeftButton); });

  std::thread::id ranOn;
  // A plain int is enough although another thread writes it, because it is read only after Serve
  // has returned.
  int written = 0;
  const bool ok = driver.Serve(QStringLiteral("Загрузка…"), [&] {
    ranOn = std::this_thread::get_id();
    std::this_thread::sleep_for(300ms);
    written = 42;
    return true;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(written, 42);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  // A 10 ms timer could tick about 30 times in 300 ms; asking for 10 leaves room for a slow
  // machine.
  EXPECT_GE(ticks, 10) << "the loop turned while the command ran";
  EXPECT_EQ(clicks, 0) << "a click during the wait reaches nothing";
  EXPECT_FALSE(calls.Running());
  // isVisible would be false whenever the parent is not shown; isVisibleTo asks whether the strip
  // itself is hidden.
  EXPECT_FALSE(calls.Strip()->isVisibleTo(calls.Strip()->parentWidget())) << "a short command shows no strip";
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1) << "input works again afterwards";
  EXPECT_FALSE(driver.Serve(QStringLiteral("Загрузка…"), [] { return false; })) << "a false result comes back";
}

// One background thread per process: a second runner made while the first
// lives takes neither the connection nor the office; when the first goes,
// nothing is left pointing at it.
TEST(ServerCalls, TheFirstRunnerIsTheOnlyOne) {
  TDriver driver;
  auto first = std::make_unique<TServerCalls>(&driver);
  ASSERT_EQ(driver.Runner(), first.get());
  ASSERT_EQ(OfficeRunner(), first.get());
  {
    TServerCalls second(&driver);
    EXPECT_EQ(driver.Runner(), first.get());
    EXPECT_EQ(OfficeRunner(), first.get());
  }
  EXPECT_EQ(driver.Runner(), first.get()) << "the second one's end leaves the first in place";
  EXPECT_EQ(OfficeRunner(), first.get());
  first.reset();
  EXPECT_EQ(driver.Runner(), nullptr);
  EXPECT_EQ(OfficeRunner(), nullptr);
  TServerCalls next(&driver);
  EXPECT_EQ(driver.Runner(), &next);
  EXPECT_EQ(OfficeRunner(), &next);
}

TEST(ServerCalls, AnExceptionOfTheCommandReachesTheGuardedHandler) {
  TDriver driver;
  TServerCalls calls(&driver);
  QString heard;
  // The command throws on the worker thread, but the exception leaves Serve on the calling thread,
  // so the guard catches it like any local one and its handler receives the original text.
  const bool ok = guardedWith(
      false, &driver, nullptr,
      [&] {
        return driver.Serve(QStringLiteral("Загрузка…"),
                            []() -> bool { throw EReadError(QStringLiteral("в ответе нет данных")); });
      },
      [&](const std::exception &e) { heard = ExceptionMessage(e); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(heard, QStringLiteral("в ответе нет данных"));
  EXPECT_TRUE(driver.Serve(QStringLiteral("Загрузка…"), [] { return true; })) << "the worker goes on";
}

TEST(ServerCalls, ASecondCommandFromAnEventOfTheWaitIsRefused) {
  TDriver driver;
  TServerCalls calls(&driver);
  bool refused = false, innerRan = false;
  QTimer::singleShot(20, &calls, [&] {
    // The refusal arrives as an exception and is caught inside the timer callback, because
    // exceptions must not pass through Qt's event loop.
    try {
      driver.Serve(QStringLiteral("Обновление…"), [&] { return innerRan = true; });
    } catch (const std::exception &) {
      refused = true;
    }
  });
  EXPECT_TRUE(driver.Serve(QStringLiteral("Загрузка…"), [] {
    std::this_thread::sleep_for(200ms);
    return true;
  }));
  EXPECT_TRUE(refused);
  EXPECT_FALSE(innerRan);
}

TEST(ServerCalls, StripAfterASecondAndCancelFailsTheCommand) {
  TDriver driver;
  TServerCalls calls(&driver);
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  layout->addWidget(calls.Strip());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy slow(&calls, &TServerCalls::Slow);
  bool stripShown = false;
  QString stripText;
  // The strip is visible only during the wait, so its state and text are recorded here, and the
  // click on its button comes last.
  QObject::connect(&calls, &TServerCalls::Slow, &calls, [&] {
    stripShown = calls.Strip()->isVisible();
    stripText = calls.Strip()->findChild<QLabel *>(QStringLiteral("lblCommandProgress"))->text();
    QTest::mouseClick(CancelButton(calls), Qt::LeftButton);
  });
  // Atomic because the worker sets it; the cancel click does not cut the sleep short, so it still
  // becomes true.
  std::atomic<bool> finished{false};
  const bool ok = driver.Serve(QStringLiteral("Загрузка отчета…"), [&] {
    std::this_thread::sleep_for(1300ms); // no connection to close: it runs to its end
    finished = true;
    return true;
  });
  EXPECT_EQ(slow.count(), 1);
  EXPECT_TRUE(stripShown);
  EXPECT_EQ(stripText, QStringLiteral("Загрузка отчета…"));
  EXPECT_TRUE(finished) << "the caller waits for the command to end";
  EXPECT_FALSE(ok) << "a cancelled command fails even when it got through";
  EXPECT_TRUE(driver.Cancelled());
  EXPECT_EQ(driver.LastError(), TransportText::Cancelled());
  EXPECT_FALSE(calls.Strip()->isVisible());
  EXPECT_TRUE(driver.Serve(QStringLiteral("Загрузка…"), [] { return true; })) << "the next command is not cancelled";
  EXPECT_FALSE(driver.Cancelled());
}

TEST(ServerCalls, AnotherActiveWindowShowsTheStripAtItsBottomEdge) {
  TDriver driver;
  TServerCalls calls(&driver);
  QWidget main;
  (new QVBoxLayout(&main))->addWidget(calls.Strip());
  main.show();
  QWidget other;
  other.resize(500, 300);
  other.show();
  other.activateWindow();
  // The active window decides which strip appears, so the command may start only once this window
  // really is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  QWidget *floating = nullptr;
  bool mainStripShown = true;
  QObject::connect(&calls, &TServerCalls::Slow, &calls, [&] {
    floating = calls.FloatingStrip();
    mainStripShown = calls.Strip()->isVisible();
    ASSERT_NE(floating, nullptr);
    ASSERT_TRUE(floating->isVisible());
    other.resize(600, 400); // it follows the edge
    QTest::mouseClick(floating->findChild<QPushButton *>(QStringLiteral("btnCommandCancel")), Qt::LeftButton);
  });
  const bool ok = driver.Serve(QStringLiteral("Загрузка сводного отчета…"), [] {
    std::this_thread::sleep_for(1300ms);
    return true;
  });
  // A failed ASSERT inside the handler leaves only that lambda, and the handler may not have run
  // at all, so the pointer is checked again before use.
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->window(), &other);
  EXPECT_FALSE(mainStripShown);
  EXPECT_EQ(floating->findChild<QLabel *>(QStringLiteral("lblCommandProgress"))->text(),
            QStringLiteral("Загрузка сводного отчета…"));
  // QRect::bottom is the last row inside the rectangle: with a height of 400 it must be 391, which
  // leaves rows 392 to 399, a margin of 8 pixels. On the right, a width of 600 gives 591 and the
  // same margin.
  EXPECT_EQ(floating->geometry().bottom(), other.height() - 9) << "in the corner of the resized window";
  EXPECT_EQ(floating->geometry().right(), other.width() - 9);
  EXPECT_FALSE(ok) << "its Отмена cancels";
  EXPECT_TRUE(driver.Cancelled());
  EXPECT_FALSE(floating->isVisible());
}
