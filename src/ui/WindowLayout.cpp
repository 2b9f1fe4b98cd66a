/*
 * Puts windows on a screen and carries their bounds, state and splitter panel sizes to and from an
 * options entry. A TWindowLayout is a child of its window and filters the window's events to
 * remember the last normal bounds. Panels have to be added before Restore, which sizes just those
 * already registered; Store later writes the remembered bounds to the entry and the panel sizes
 * through the pointers given to AddPanel.
 */
#include "ui/WindowLayout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include <algorithm>

namespace {
// Null when there is no screen at all, so callers check the result.
QScreen *ScreenOf(const QWidget *window, const QWidget *owner) {
  if (owner && owner->screen())
    return owner->screen();
  if (window && window->screen())
    return window->screen();
  return QGuiApplication::primaryScreen();
}
} // namespace

// The size is cut first, which keeps the upper limit of each clamp from falling below the lower
// one. With an area 1920 wide from 0, bounds 400 wide at left 1800 move to 1919 - 400 + 1 = 1520.
// An invalid area leaves the bounds as they are.
QRect FitInside(QRect bounds, const QRect &area) {
  if (!area.isValid())
    return bounds;
  bounds.setWidth(std::min(bounds.width(), area.width()));
  bounds.setHeight(std::min(bounds.height(), area.height()));
  bounds.moveLeft(std::clamp(bounds.left(), area.left(), area.right() - bounds.width() + 1));
  bounds.moveTop(std::clamp(bounds.top(), area.top(), area.bottom() - bounds.height() + 1));
  return bounds;
}

void PlaceOverOwner(QWidget *window, const QWidget *owner) {
  QScreen *screen = ScreenOf(window, owner);
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  // Lowered before setGeometry, which would otherwise enlarge the window back to a minimum bigger
  // than the screen.
  window->setMinimumSize(window->minimumSize().boundedTo(area.size()));
  QRect bounds(QPoint(0, 0), window->size().boundedTo(area.size()));
  bounds.moveCenter((owner && owner->isVisible() ? owner->frameGeometry() : area).center());
  window->setGeometry(FitInside(bounds, area));
}

TWindowLayout::TWindowLayout(QWidget *window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

// `size` is kept as a pointer and written on splitter moves and in Store, so it must outlive this
// object.
void TWindowLayout::AddPanel(QSplitter *splitter, QWidget *panel, qint32 *size, int otherMinimum) {
  FPanels.append({splitter, panel, size, otherMinimum});
  connect(splitter, &QSplitter::splitterMoved, this, [this, splitter] {
    for (const TPanel &p : FPanels)
      if (p.Splitter == splitter && p.Panel)
        *p.Size = Extent(p);
  });
}

// Does not check the pointers; callers make sure that splitter and panel still exist.
int TWindowLayout::Extent(const TPanel &p) const {
  return p.Splitter->orientation() == Qt::Horizontal ? p.Panel->width() : p.Panel->height();
}

QRect TWindowLayout::NormalBounds() const { return FNormalBounds.isValid() ? FNormalBounds : FWindow->geometry(); }

void TWindowLayout::Restore(const TOptionsWindows &entry, const QWidget *owner) {
  QRect bounds;
  // Both coordinates must be 0 to count as never stored: 0, 40 with a size is a real place.
  if (entry.Width <= 0 || entry.Height <= 0 || (entry.Left == 0 && entry.Top == 0)) {
    // Never stored: the stored size, if any, centred over the owner.
    if (entry.Width > 0 && entry.Height > 0)
      FWindow->resize(std::max(entry.Width, FWindow->minimumWidth()), std::max(entry.Height, FWindow->minimumHeight()));
    PlaceOverOwner(FWindow, owner);
    bounds = FWindow->geometry();
  } else {
    bounds = QRect(entry.Left, entry.Top, std::max(entry.Width, FWindow->minimumWidth()),
                   std::max(entry.Height, FWindow->minimumHeight()));
    // On the screen it was on, else (a monitor gone since) on the owner's.
    QScreen *on = nullptr;
    // The first screen that overlaps the bounds at all wins, even by a narrow strip; FitInside
    // then pulls the whole window onto it.
    for (QScreen *screen : QGuiApplication::screens())
      if (!on && screen->availableGeometry().intersects(bounds))
        on = screen;
    const bool lost = !on;
    if (!on)
      on = ScreenOf(FWindow, owner);
    if (on) {
      const QRect area = on->availableGeometry();
      if (lost) // a monitor gone since: the top-left corner of the one there is
        bounds.moveTopLeft(area.topLeft());
      FWindow->setMinimumSize(FWindow->minimumSize().boundedTo(area.size()));
      bounds = FitInside(bounds, area);
    }
    FWindow->setGeometry(bounds);
  }
  // Set by hand because the event filter ignores a window not yet visible, and before maximising
  // so that the normal bounds survive it.
  FNormalBounds = bounds;
  for (const TPanel &p : FPanels) {
    if (!p.Splitter || !p.Panel)
      continue;
    const bool horizontal = p.Splitter->orientation() == Qt::Horizontal;
    const int total = horizontal ? bounds.width() : bounds.height();
    // In a window 1000 wide, a stored 250 gives 250 and 750. A stored 900 with an OtherMinimum of
    // 300 gives 900 and 300; the splitter shares out its real extent by these weights, so the sum
    // need not match.
    const int own = std::max(*p.Size, horizontal ? p.Panel->minimumWidth() : p.Panel->minimumHeight());
    const int other = std::max(total - *p.Size, p.OtherMinimum);
    p.Splitter->setSizes(p.Splitter->indexOf(p.Panel) == 0 ? QList<int>{own, other} : QList<int>{other, own});
  }
  // Comes last, over the normal geometry. A stored minimised state is not applied, so such a
  // window opens normal.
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
  // Maximised is tested first, so a window that is both maximised and minimised is stored as
  // maximised.
  entry.State = state & Qt::WindowMaximized   ? kStateMaximized
                : state & Qt::WindowMinimized ? kStateMinimized
                                              : kStateNormal;
  // A panel with no extent leaves its stored size untouched.
  for (const TPanel &p : FPanels)
    if (p.Splitter && p.Panel && Extent(p) > 0)
      *p.Size = Extent(p);
}

// Moves and resizes made while the window is hidden, maximised, minimised or full screen are left
// out, so FNormalBounds keeps the last normal place. The event is passed on.
bool TWindowLayout::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FWindow && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
      !(FWindow->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
      FWindow->isVisible())
    FNormalBounds = FWindow->geometry();
  return QObject::eventFilter(watched, event);
}
