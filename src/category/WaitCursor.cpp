#include "category/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor(bool show) {
  if (show && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    FSet = true;
  }
}

TWaitCursor::~TWaitCursor() {
  if (FSet)
    QGuiApplication::restoreOverrideCursor();
}
