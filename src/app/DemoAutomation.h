#pragma once
// Unattended demonstrations, switched on from the environment:
// - ORVENT_DEMO_AUTOLOGIN=1: the login window signs in by itself, once;
// - ORVENT_DEMO_SCREENSHOT=FILE: a picture of the main window a few seconds
//   after its first load, then the program ends;
// - ORVENT_DEMO_SELECT=1: before the picture, the first Vzljot meter of the
//   tree is selected and its report of last month loaded.
// Progress goes to standard error, so a script sees how far the run came.
#include <QString>

class TfrmMain;

namespace demo {

// A line "orvent-arm: <text>" on standard error.
void Say(const QString &text);

// Whether the login window signs in by itself.
bool AutoLogin();

// The demo run of one main window: create it before the event loop starts
// and keep it while the window lives. Without the switches it does nothing.
class TDemoRun {
public:
  explicit TDemoRun(TfrmMain *window);
  TDemoRun(const TDemoRun &) = delete;
  TDemoRun &operator=(const TDemoRun &) = delete;

private:
  void Schedule(int delayMs);
  void OnTerminalsRefreshed(bool ok);

  TfrmMain *FWindow;
  QString FScreenshot;
  bool FSelect = false;
  bool FFirst = true;
  bool FScheduled = false;
};

// Selects the first meter of the Vzljot family in the tree and loads its
// report; false when the tree has none.
bool SelectDemoMeter(TfrmMain *window);

} // namespace demo
