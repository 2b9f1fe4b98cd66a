#pragma once
// One server command sequence at a time. While a guard lives, the window's
// timers skip their ticks and deferred actions (F5) wait until the last
// guard ends; the hourglass and the panels it disabled come back on every
// path, exceptions included.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "category/WaitCursor.h"

#include <functional>
#include <map>
#include <optional>

class TBusyState : public QObject {
  Q_OBJECT
public:
  explicit TBusyState(QObject *parent = nullptr) : QObject(parent) {}

  bool Busy() const { return FDepth > 0; }
  int Depth() const { return FDepth; }
  // Runs `action` now when idle; otherwise once after the running sequence
  // ends. A second request under the same key while one waits is dropped.
  void RunWhenIdle(const QString &key, std::function<void()> action);
  bool Pending(const QString &key) const { return FPending.count(key) > 0; }

signals:
  void Idle();

private:
  friend class TBusyGuard;
  void Enter() { ++FDepth; }
  void Leave();
  void RunPending();

  int FDepth = 0;
  std::map<QString, std::function<void()>> FPending;
};

class TBusyGuard {
public:
  // `panels` are disabled for the guard's life and get their own state back.
  explicit TBusyGuard(TBusyState &state, const QList<QWidget *> &panels = {}, bool hourglass = true);
  ~TBusyGuard();
  TBusyGuard(const TBusyGuard &) = delete;
  TBusyGuard &operator=(const TBusyGuard &) = delete;

private:
  QPointer<TBusyState> FState;
  QList<QPair<QPointer<QWidget>, bool>> FPanels;
  std::optional<TWaitCursor> FHourglass;
};

// While it lives, the auto-repeated presses of a held Enter, Space or Escape
// reach no window: a held key must not close a box it never saw or press a
// default button again and again. A new press still works, and other keys
// repeat as usual.
class TIgnoreHeldKeys : public QObject {
public:
  TIgnoreHeldKeys();
  ~TIgnoreHeldKeys() override;
  TIgnoreHeldKeys(const TIgnoreHeldKeys &) = delete;
  TIgnoreHeldKeys &operator=(const TIgnoreHeldKeys &) = delete;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};
