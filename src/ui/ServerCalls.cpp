#include "ui/ServerCalls.h"

#include "core/Object.h"
#include "proto/Proto.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QWidget>

#include <utility>

namespace {
// The operator's input; everything else (paint, timers, resizes) goes on.
bool IsInput(QEvent::Type type) {
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ContextMenu:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    return true;
  default:
    return false;
  }
}
} // namespace

TServerCalls::TServerCalls(TDriver *driver, QObject *parent)
    : QObject(parent), FDriver(driver), FWorker([this](quint64 job) {
        // From the worker thread: the waiter hears it in its own loop.
        QMetaObject::invokeMethod(this, [this, job] { Finished(job); }, Qt::QueuedConnection);
      }) {
  FStrip = NewStrip(nullptr);
  FSlowTimer = new QTimer(this);
  FSlowTimer->setSingleShot(true);
  FSlowTimer->setInterval(kStripDelayMs);
  connect(FSlowTimer, &QTimer::timeout, this, [this] {
    if (!FRunning)
      return;
    ShowStrip();
    emit Slow(FWhat);
  });
  // One runner per process: a second one would be a second thread on the
  // same connection and office. It then runs nothing of theirs.
  if (FDriver && !FDriver->Runner())
    FDriver->SetRunner(this);
  SetOfficeRunner(this);
}

QWidget *TServerCalls::NewStrip(QWidget *parent) {
  auto *strip = new QFrame(parent);
  strip->setObjectName(QStringLiteral("pnlCommandProgress"));
  auto *row = new QHBoxLayout(strip);
  row->setContentsMargins(2, 0, 2, 0);
  auto *label = new QLabel(strip);
  label->setObjectName(QStringLiteral("lblCommandProgress"));
  auto *bar = new QProgressBar(strip);
  bar->setObjectName(QStringLiteral("pbCommandProgress"));
  bar->setRange(0, 0); // moves without a known end
  bar->setTextVisible(false);
  bar->setFixedSize(80, 12);
  auto *cancel = new QPushButton(QStringLiteral("Отмена"), strip);
  cancel->setObjectName(QStringLiteral("btnCommandCancel"));
  cancel->setFocusPolicy(Qt::NoFocus);
  row->addWidget(label);
  row->addWidget(bar);
  row->addWidget(cancel);
  strip->hide();
  connect(cancel, &QPushButton::clicked, this, &TServerCalls::Cancel);
  return strip;
}

// The strip goes where the operator looks: the waiting window is the
// active one; the main window's status bar unless that is another window.
void TServerCalls::ShowStrip() {
  QWidget *active = QApplication::activeWindow();
  QWidget *home = FStrip && FStrip->parentWidget() ? FStrip->window() : nullptr;
  QWidget *strip = FStrip;
  if (active && active != home && active->isVisible()) {
    if (FFloat && FFloat->parentWidget() != active)
      delete FFloat.data();
    if (!FFloat) {
      FFloat = NewStrip(active);
      auto *frame = static_cast<QFrame *>(FFloat.data());
      frame->setFrameShape(QFrame::StyledPanel);
      frame->setAutoFillBackground(true);
      frame->layout()->setContentsMargins(6, 3, 6, 3);
    }
    strip = FFloat;
  } else if (!home) {
    return; // the status bar strip was never placed: it would be a window of its own
  }
  if (!strip)
    return;
  strip->findChild<QLabel *>(QStringLiteral("lblCommandProgress"))->setText(FWhat);
  strip->findChild<QPushButton *>(QStringLiteral("btnCommandCancel"))->setEnabled(true);
  strip->show();
  if (strip == FFloat) {
    PlaceFloat();
    FFloat->raise();
  }
}

void TServerCalls::PlaceFloat() {
  if (!FFloat || !FFloat->parentWidget())
    return;
  FFloat->adjustSize();
  const QWidget *window = FFloat->parentWidget();
  FFloat->move(std::max(0, window->width() - FFloat->width() - 8),
               std::max(0, window->height() - FFloat->height() - 8));
}

void TServerCalls::HideStrips() {
  if (FStrip)
    FStrip->hide();
  if (FFloat)
    FFloat->hide();
}

TServerCalls::~TServerCalls() {
  if (FDriver && FDriver->Runner() == this)
    FDriver->SetRunner(nullptr);
  ClearOfficeRunner(this);
  // A strip nobody took is ours to free.
  if (FStrip && !FStrip->parent())
    delete FStrip.data();
}

bool TServerCalls::Run(const QString &what, const std::function<bool()> &work, bool &cancelled) {
  return Wait(what, work, FDriver ? FDriver->Client() : nullptr, cancelled);
}

bool TServerCalls::Call(const std::function<void()> &call, QString &error) {
  bool cancelled = false;
  try {
    Wait(FOperationWhat.isEmpty() ? QStringLiteral("Ожидание офисного пакета…") : FOperationWhat,
         [&call] {
           call();
           return true;
         },
         nullptr, cancelled);
  } catch (const std::exception &e) {
    error = ExceptionMessage(e);
    return false;
  }
  if (cancelled)
    error = TransportText::Cancelled();
  return !cancelled;
}

void TServerCalls::BeginOperation(const QString &what) {
  if (FOperationDepth++ > 0)
    return;
  FOperationWhat = what;
  FOperationClock.start();
}

void TServerCalls::EndOperation() {
  if (FOperationDepth == 0 || --FOperationDepth > 0)
    return;
  FOperationWhat.clear();
  if (!FRunning)
    HideStrips();
}

bool TServerCalls::Wait(const QString &what, const std::function<bool()> &work, TClient *client,
                        bool &cancelled) {
  cancelled = false;
  // The worker is the running command's until it ends; a second one would
  // also change what the first one's caller is in the middle of.
  if (FRunning)
    throw Exception(QStringLiteral("Сервер занят другой операцией, повторите позже"));
  const quint64 job = FWorker.Start(work, client);
  if (job == 0)
    throw Exception(QStringLiteral("Сервер занят другой операцией, повторите позже"));
  FRunning = true;
  FJob = job;
  FWhat = what;
  QEventLoop loop;
  FLoop = &loop;
  qApp->installEventFilter(this);
  // Within an operation the strip, once shown, stays until it ends.
  const bool shown = (FStrip && FStrip->isVisible()) || (FFloat && FFloat->isVisible());
  if (FOperationDepth == 0 || !shown)
    FSlowTimer->start(FOperationDepth > 0 ? int(std::max<qint64>(0, kStripDelayMs - FOperationClock.elapsed()))
                                          : kStripDelayMs);
  if (FWorker.Running())
    loop.exec();
  // Left early only when the program quits: the command must not outlive
  // what it writes into.
  if (FWorker.Running()) {
    FWorker.Cancel();
    FWorker.WaitIdle();
  }
  cancelled = FWorker.CancelRequested();
  EndWait();
  // Told once the caller's stack has unwound: what it runs next comes first.
  QTimer::singleShot(0, this, &TServerCalls::Idle);
  const bool ok = FWorker.Result(); // rethrows the command's exception
  return ok && !cancelled;
}

void TServerCalls::Finished(quint64 job) {
  if (FLoop && job == FJob)
    FLoop->quit();
}

void TServerCalls::EndWait() {
  FLoop = nullptr;
  FRunning = false;
  FSlowTimer->stop();
  if (FOperationDepth == 0)
    HideStrips();
  qApp->removeEventFilter(this);
  const QList<QPointer<QWidget>> closing = std::exchange(FCloseAfter, {});
  for (const QPointer<QWidget> &window : closing)
    if (window)
      QTimer::singleShot(0, window.data(), &QWidget::close);
}

void TServerCalls::Cancel() {
  if (!FRunning)
    return;
  FWorker.Cancel();
  for (QWidget *strip : {FStrip.data(), FFloat.data()})
    if (strip)
      strip->findChild<QPushButton *>(QStringLiteral("btnCommandCancel"))->setEnabled(false);
}

bool TServerCalls::eventFilter(QObject *watched, QEvent *event) {
  if (!FRunning)
    return QObject::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  auto *widget = qobject_cast<QWidget *>(watched);
  if (type == QEvent::Resize && FFloat && FFloat->isVisible() && widget == FFloat->parentWidget())
    PlaceFloat(); // stays at the window's bottom edge
  if (type == QEvent::Close && widget && widget->isWindow() && FStrip && widget != FStrip->window()) {
    // A secondary window may be the one waiting: it goes after the wait.
    if (!FCloseAfter.contains(widget))
      FCloseAfter.append(widget);
    event->ignore();
    return true;
  }
  // No key reaches a shortcut (F5) while a command runs; the refresh key is
  // told to its window, which queues the refresh instead of losing it.
  if (type == QEvent::Shortcut) {
    // Sent to the shortcut object, which belongs to its window.
    const auto *shortcut = static_cast<QShortcutEvent *>(event);
    QWidget *owner = watched ? qobject_cast<QWidget *>(watched->parent()) : nullptr;
    if (owner && shortcut->key() == QKeySequence(Qt::Key_F5) && !shortcut->isAmbiguous())
      emit RefreshKeyPressed(owner->window());
    return true;
  }
  if (type == QEvent::ShortcutOverride)
    return true;
  if (type == QEvent::KeyPress && widget) {
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier) {
      if (!key->isAutoRepeat())
        emit RefreshKeyPressed(widget->window());
      return true;
    }
  }
  // Input comes to the window first and is handed to its widgets: it is
  // stopped there, so that the strip's button still hears its click.
  if (!IsInput(type) || !widget)
    return QObject::eventFilter(watched, event);
  for (QWidget *strip : {FStrip.data(), FFloat.data()})
    if (strip && (widget == strip || strip->isAncestorOf(widget)))
      return QObject::eventFilter(watched, event);
  return true;
}
