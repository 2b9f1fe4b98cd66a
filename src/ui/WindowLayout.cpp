#include "ui/WindowLayout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

TWindowLayout::TWindowLayout(QWidget *window) : QObject(window), FWindow(window) {
  window->installEventFilter(this);
}

void TWindowLayout::AddPanel(QSplitter *splitter, QWidget *panel, qint32 *size, int otherMinimum) {
  FPanels.append({splitter, panel, size, otherMinimum});
  connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] {
    for (const TPanel &p : FPanels)
      if (p.Splitter == splitter && p.Panel)
        *p.Size = Extent(p);
  });
}

int TWindowLayout::Extent(const TPanel &p) const {
  return p.Splitter->orientation() == Qt::Horizontal ? p.Panel->width() : p.Panel->height();
}

QRect TWindowLayout::NormalBounds() const { return FNormalBounds.isValid() ? FNormalBounds : FWindow->geometry(); }

void TWindowLayout::Restore(const TOptionsWindows &entry) {
  QRect bounds(entry.Left, entry.Top, std::max(entry.Width, FWindow->minimumWidth()),
               std::max(entry.Height, FWindow->minimumHeight()));
  bool visible = false;
  for (QScreen *screen : QGuiApplication::screens())
    visible = visible || screen->availableGeometry().intersects(bounds);
  if (!visible && QGuiApplication::primaryScreen())
    bounds.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
  FWindow->setGeometry(bounds);
  FNormalBounds = bounds;
  for (const TPanel &p : FPanels) {
    if (!p.Splitter || !p.Panel)
      continue;
    const bool horizontal = p.Splitter->orientation() == Qt::Horizontal;
    const int total = horizontal ? bounds.width() : bounds.height();
    const int own = std::max(*p.Size, horizontal ? p.Panel->minimumWidth() : p.Panel->minimumHeight());
    const int other = std::max(total - *p.Size, p.OtherMinimum);
    p.Splitter->setSizes(p.Splitter->indexOf(p.Panel) == 0 ? QList<int>{own, other} : QList<int>{other, own});
  }
  if (entry.State == kStateMaximized)
    FWindow->setWindowState(FWindow->windowState() | Qt::WindowMaximized);
}

void TWindowLayout::Store(TOptionsWindows &entry) const {
  const QRect bounds = NormalBounds();
  entry.Left = std::max(bounds.left(), 0);
  entry.Top = std::max(bounds.top(), 0);
  entry.Height = bounds.height();
  entry.Width = bounds.width();
  const Qt::WindowStates state = FWindow->windowState();
  entry.State = state & Qt::WindowMaximized   ? kStateMaximized
                : state & Qt::WindowMinimized ? kStateMinimized
                                              : kStateNormal;
  for (const TPanel &p : FPanels)
    if (p.Splitter && p.Panel && Extent(p) > 0)
      *p.Size = Extent(p);
}

bool TWindowLayout::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FWindow && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      !(FWindow->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
      FWindow->isVisible())
    FNormalBounds = FWindow->geometry();
  return QObject::eventFilter(watched, event);
}
