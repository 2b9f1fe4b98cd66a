#include "ui/BusyGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

void TBusyState::RunWhenIdle(const QString &key, std::function<void()> action) {
  if (!action)
    return;
  if (!Busy()) {
    action();
    return;
  }
  FPending.emplace(key, std::move(action)); // keeps the first request
}

void TBusyState::Leave() {
  if (FDepth > 0)
    --FDepth;
  if (FDepth > 0)
    return;
  emit Idle();
  // Not from inside the guard's destructor: the caller's stack unwinds first.
  if (!FPending.empty())
    QTimer::singleShot(0, this, [this] { RunPending(); });
}

void TBusyState::RunPending() {
  while (!Busy() && !FPending.empty()) {
    auto it = FPending.begin();
    std::function<void()> action = std::move(it->second);
    FPending.erase(it);
    action();
  }
}

TBusyGuard::TBusyGuard(TBusyState &state, const QList<QWidget *> &panels, bool hourglass)
    : FState(&state) {
  state.Enter();
  for (QWidget *panel : panels) {
    if (!panel)
      continue;
    // Its own state, not the one inherited from a disabled parent.
    FPanels.append({QPointer<QWidget>(panel), !panel->testAttribute(Qt::WA_ForceDisabled)});
    panel->setEnabled(false);
  }
  if (hourglass)
    FHourglass.emplace();
}

TBusyGuard::~TBusyGuard() {
  // Last disabled, first enabled: nested panels come back in order.
  for (auto it = FPanels.crbegin(); it != FPanels.crend(); ++it)
    if (it->first)
      it->first->setEnabled(it->second);
  FHourglass.reset();
  if (FState)
    FState->Leave();
}

TIgnoreHeldKeys::TIgnoreHeldKeys() {
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(this);
}

TIgnoreHeldKeys::~TIgnoreHeldKeys() {
  if (QCoreApplication *app = QCoreApplication::instance())
    app->removeEventFilter(this);
}

bool TIgnoreHeldKeys::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return QObject::eventFilter(watched, event);
  const auto *key = static_cast<QKeyEvent *>(event);
  // Only the keys that press a button or close a box: a held Backspace or
  // arrow still repeats in the login fields.
  switch (key->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Space:
  case Qt::Key_Escape:
    if (key->isAutoRepeat())
      return true;
    break;
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}
