#pragma once
// The windows' runner of server commands: each runs on the server worker
// while the caller waits in a local event loop, so the windows repaint and
// timers tick (they skip while busy, as before). Meanwhile the operator's
// input reaches only the progress strip: after a second it shows what is
// awaited and offers "Отмена", in the main window's status bar or, when
// another window is the active one, at that window's bottom edge. One command at a time: a command asked for
// from an event handled during the wait is refused. The office calls of a
// print wait the same way, on the same thread.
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

  // Becomes the driver's and the office's runner until destroyed; the
  // worker is joined then.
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
