#pragma once
// Threads and waiting (docs/THREADS.md says the same at more length).
//
// One background thread does the slow work: server commands, the office's
// calls of a print, and heavy CPU work over the terminal lists. It belongs to
// the one runner, this class, made before the login window and used by every
// window after it. The UI thread hands it one job at a time and waits in a
// nested event loop; a second job asked for meanwhile is refused ("Сервер
// занят другой операцией, повторите позже").
//
// The verbs:
//   TDriver::Serve      runs a `work` lambda of driver commands on the thread;
//   TDriver::ServeInto  the same for a command that fills a record a window
//                       may show: it fills a copy, put back only when not
//                       cancelled;
//   TCategory::RunAside CPU work (search texts, sort keys, freeing old lists)
//                       that reads the tree's store and lists;
//   IOfficeRunner::Call one call into the office (BeginOperation and
//                       EndOperation around a whole print);
//   PaintBreak          between the UI thread's own steps of a refill: paints
//                       and timers, no input.
// A `work` lambda touches fresh storage only: records nothing else shows or
// writes until the wait ends (new lists, a copy), the driver and its
// connection, and the work log (which locks). It may read what the UI thread
// does not write meanwhile; it never touches a widget or another QObject of
// the UI thread.
//
// During the wait the windows paint and timers tick, so every timer whose
// handler calls the server or writes the lists or the tree checks Busy()
// first and tries again later (the main window's pings, the tree's search
// and periodic update, the mass print's steps).
//
// The operator's input is swallowed meanwhile because the caller is stopped
// in the middle of its work: a click would run against half-done state or
// ask for a second job. Only the strip's "Отмена" hears clicks; F5 is
// remembered for the end (RefreshKeyPressed, Idle), and closing a window
// waits for it. "Отмена" closes the job's connection: the job fails within
// a second, the wait ends, and the caller sees false with the cancel text.
// When the program quits during a wait, the job is cancelled and joined
// before the wait returns.
//
// The progress strip: after a second it shows what is awaited and offers
// "Отмена", in the main window's status bar or, when another window is the
// active one, at that window's bottom edge.
#include "driver/Driver.h"
#include "driver/ServerWorker.h"
#include "print/SpreadsheetEngine.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class QEventLoop;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class TServerCalls : public QObject, public IServerRunner, public IOfficeRunner {
  Q_OBJECT
public:
  static constexpr int kStripDelayMs = 1000;

  // Becomes the driver's and the office's runner until destroyed (unless
  // another one is already: there is one per process); the worker is
  // joined then.
  TServerCalls(TDriver *driver, QObject *parent = nullptr);
  ~TServerCalls() override;

  bool Run(const QString &what, const std::function<bool()> &work, bool &cancelled) override;
  bool Running() const { return FRunning; }
  bool Busy() const override { return FRunning; }
  // Cancelled: the call still ends as it would, then counts as failed.
  bool Call(const std::function<void()> &call, QString &error) override;
  void BeginOperation(const QString &what) override;
  void EndOperation() override;
  // The operator's "Отмена": the running command ends within a second.
  void Cancel();

  // The strip for a status bar: text, moving bar and "Отмена"; hidden
  // unless a command takes long.
  QWidget *Strip() const { return FStrip; }
  // The strip shown over another window's bottom edge; null until needed.
  QWidget *FloatingStrip() const { return FFloat; }

signals:
  // A command ran longer than kStripDelayMs (the strip is shown now).
  void Slow(const QString &what);
  // F5 was pressed in `window` while a command ran: the key itself is held
  // back, the window may queue its refresh.
  void RefreshKeyPressed(QWidget *window);
  // A command's wait ended (the next one may start).
  void Idle();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool Wait(const QString &what, const std::function<bool()> &work, TClient *client, bool &cancelled);
  void Finished(quint64 job);
  void EndWait();
  QWidget *NewStrip(QWidget *parent);
  void ShowStrip();
  void HideStrips();
  void PlaceFloat();

  TDriver *FDriver = nullptr;
  bool FRunning = false;
  quint64 FJob = 0;
  QEventLoop *FLoop = nullptr;
  QTimer *FSlowTimer = nullptr;
  QString FWhat;
  // Work of many calls: its text, and the strip shows a second after its
  // start, not after each call's.
  int FOperationDepth = 0;
  QString FOperationWhat;
  QElapsedTimer FOperationClock;
  QPointer<QWidget> FStrip;
  QPointer<QWidget> FFloat;
  // Windows asked to close during the wait; closed after it.
  QList<QPointer<QWidget>> FCloseAfter;
  TServerWorker FWorker;
};
