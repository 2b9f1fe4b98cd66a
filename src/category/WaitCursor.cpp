#include "category/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QList>

#include <algorithm>

namespace {

// The wait cursors alive and the boxes open over them, and the one override
// cursor that shows the result.
struct TCursorState {
  int Depth = 0;
  // For each open box: the wait cursors alive when it opened.
  QList<int> Boxes;
  bool Pushed = false;

  void Apply() {
    // Only wait cursors younger than the newest box show the hourglass.
    const int covered = Boxes.isEmpty() ? 0 : *std::max_element(Boxes.cbegin(), Boxes.cend());
    if (Depth == 0) {
      if (Pushed)
        QGuiApplication::restoreOverrideCursor();
      Pushed = false;
      return;
    }
    const Qt::CursorShape shape = Depth > covered ? Qt::WaitCursor : Qt::ArrowCursor;
    if (!Pushed)
      QGuiApplication::setOverrideCursor(QCursor(shape));
    else if (QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() != shape)
      QGuiApplication::changeOverrideCursor(QCursor(shape));
    Pushed = true;
  }
};

TCursorState &State() {
  static TCursorState state;
  return state;
}

bool Gui() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

} // namespace

TWaitCursor::TWaitCursor(bool show) {
  if (show && Gui()) {
    ++State().Depth;
    State().Apply();
    FSet = true;
  }
}

TWaitCursor::~TWaitCursor() {
  if (!FSet)
    return;
  --State().Depth;
  State().Apply();
}

TNormalCursor::TNormalCursor() {
  if (!Gui())
    return;
  FDepth = State().Depth;
  State().Boxes.append(FDepth);
  State().Apply();
  FSet = true;
}

TNormalCursor::~TNormalCursor() {
  if (!FSet)
    return;
  State().Boxes.removeAt(State().Boxes.lastIndexOf(FDepth));
  State().Apply();
}
