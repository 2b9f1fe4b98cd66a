#pragma once
// A window's place in the options: bounds, state and the panels of its
// splitters. The bounds kept are the last ones the window had when neither
// maximised nor minimised, so a maximised window comes back to them; a place
// on no screen (a monitor gone since) comes back on the primary one.
#include "core/OptionsClient.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QSplitter;
class QWidget;

// A window about to be shown for the first time: no larger than the screen's
// free area (minimum size included), centred over `owner` (over the screen
// without one) and inside that area.
void PlaceOverOwner(QWidget *window, const QWidget *owner);
// `bounds` moved and cut down so that they lie inside `area`.
QRect FitInside(QRect bounds, const QRect &area);

class TWindowLayout : public QObject {
  Q_OBJECT
public:
  // The window states as the options keep them.
  enum : quint8 { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

  explicit TWindowLayout(QWidget *window);

  // `panel` of `splitter` keeps its width (or height, for a vertical
  // splitter) in `size`; the other side gets the rest of the window, at
  // least `otherMinimum`. Moving the splitter updates `size` at once.
  void AddPanel(QSplitter *splitter, QWidget *panel, qint32 *size, int otherMinimum);

  // Bounds (at least the window's minimum size, within the screen's free
  // area), panels, then the state. An entry never stored (no size, or the
  // top-left corner the defaults give) leaves the window where `owner` puts it.
  void Restore(const TOptionsWindows &entry, const QWidget *owner = nullptr);
  void Store(TOptionsWindows &entry) const;
  QRect NormalBounds() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct TPanel {
    QPointer<QSplitter> Splitter;
    QPointer<QWidget> Panel;
    qint32 *Size;
    int OtherMinimum;
  };
  int Extent(const TPanel &p) const;

  QWidget *FWindow;
  QRect FNormalBounds;
  QList<TPanel> FPanels;
};
