#pragma once
// Unattended demonstrations, switched on from the environment:
// - ORVENT_DEMO_AUTOLOGIN=1: the login window signs in by itself, once;
// - ORVENT_DEMO_SCREENSHOT=FILE: a picture of the main window a few seconds
//   after its first load, then the program ends;
// - ORVENT_DEMO_SELECT=1: before the picture, the first Vzljot meter of the
//   tree is selected and its report of last month loaded.
// - ORVENT_DEMO_SHOTS=DIR with ORVENT_DEMO_SHOTS_LIST="WHAT:FILE[:MS] ...":
//   pictures for the user guide, one per item, in order, then the program
//   ends. WHAT is "login" (the login window), "report-hour", "report-day",
//   "report-month" (the report of the first Vzljot meter), "errors" (its
//   abnormal situations), "events" (the system events window) or the object
//   name of an action or button of the main window: it is used, and the
//   window it opens is taken after MS milliseconds (2500 unless given) and
//   closed ("mniShowParams" first selects a ТЭМ or Aswega meter, whose
//   parameters the demo server fills). FILE gets ".png". Pictures are at
//   most 1000 pixels wide.
// Progress goes to standard error, so a script sees how far the run came.
#include <QList>
#include <QString>

class QWidget;
class TfrmMain;

namespace demo {

// One picture of the pictures mode.
struct TShot {
  QString What;
  QString File;
  int DelayMs = 2500;
};

// A line "orvent-arm: <text>" on standard error.
void Say(const QString &text);

// Whether the login window signs in by itself.
bool AutoLogin();

// Call before the login window opens: in the pictures mode its picture is
// taken once it shows.
void BeforeLogin();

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
  // The pictures mode: the next item of the list, then the end.
  void NextShot();
  // Takes the picture of what the item opened (a window of `before` is no
  // such); the map is given until `deadline` to draw its markers.
  void TakeShot(const TShot &shot, const QList<QWidget *> &before, qint64 deadline);

  TfrmMain *FWindow;
  QString FScreenshot;
  bool FSelect = false;
  bool FFirst = true;
  bool FScheduled = false;
  QString FShotsDir;
  QList<TShot> FShots;
};

// Selects the first meter of the Vzljot family in the tree and, when `load`,
// loads its report of last month; false when the tree has none.
bool SelectDemoMeter(TfrmMain *window, bool load = true);

} // namespace demo
