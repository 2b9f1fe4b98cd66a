#include "ui/ServerCalls.h"

#include "core/Object.h"
#include "proto/Proto.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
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
  FStrip = new QWidget;
  FStrip->setObjectName(QStringLiteral("pnlCommandProgress"));
  auto *row = new QHBoxLayout(FStrip);
  row->setContentsMargins(2, 0, 2, 0);
  FLabel = new QLabel(FStrip);
  FLabel->setObjectName(QStringLiteral("lblCommandProgress"));
  auto *bar = new QProgressBar(FStrip);
  bar->setObjectName(QStringLiteral("pbCommandProgress"));
  bar->setRange(0, 0); // moves without a known end
  bar->setTextVisible(false);
  bar->setFixedSize(80, 12);
  FCancel = new QPushButton(QStringLiteral("Отмена"), FStrip);
  FCancel->setObjectName(QStringLiteral("btnCommandCancel"));
  FCancel->setFocusPolicy(Qt::NoFocus);
  row->addWidget(FLabel);
  row->addWidget(bar);
  row->addWidget(FCancel);
  FStrip->hide();
  connect(FCancel, &QPushButton::clicked, this, &TServerCalls::Cancel);
  FSlowTimer = new QTimer(this);
  FSlowTimer->setSingleShot(true);
  FSlowTimer->setInterval(kStripDelayMs);
  connect(FSlowTimer, &QTimer::timeout, this, [this] {
    if (!FRunning)
      return;
    FLabel->setText(FWhat);
    FCancel->setEnabled(true);
    FStrip->show();
    emit Slow(FWhat);
  });
  if (FDriver)
    FDriver->SetRunner(this);
  SetOfficeRunner(this);
}

TServerCalls::~TServerCalls() {
  if (FDriver && FDriver->Runner() == this)
    FDriver->SetRunner(nullptr);
  if (OfficeRunner() == this)
    SetOfficeRunner(nullptr);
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
  if (FStrip && !FRunning)
    FStrip->hide();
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
  if (FOperationDepth == 0 || !FStrip || !FStrip->isVisible())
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
  if (FStrip && FOperationDepth == 0)
    FStrip->hide();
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
  FCancel->setEnabled(false);
}

bool TServerCalls::eventFilter(QObject *watched, QEvent *event) {
  if (!FRunning)
    return QObject::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  auto *widget = qobject_cast<QWidget *>(watched);
  if (type == QEvent::Close && widget && widget->isWindow() && FStrip && widget != FStrip->window()) {
    // A secondary window may be the one waiting: it goes after the wait.
    if (!FCloseAfter.contains(widget))
      FCloseAfter.append(widget);
    event->ignore();
    return true;
  }
  // No key reaches a shortcut (F5) while a command runs.
  if (type == QEvent::Shortcut || type == QEvent::ShortcutOverride)
    return true;
  // Input comes to the window first and is handed to its widgets: it is
  // stopped there, so that the strip's button still hears its click.
  if (!IsInput(type) || !widget)
    return QObject::eventFilter(watched, event);
  if (FStrip && (widget == FStrip || FStrip->isAncestorOf(widget)))
    return QObject::eventFilter(watched, event);
  return true;
}
