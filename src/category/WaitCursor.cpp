#include "category/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

TWaitCursor::TWaitCursor() {
  if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && !QGuiApplication::overrideCursor()) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    FSet = true;
  }
}

TWaitCursor::~TWaitCursor() {
  if (FSet)
    QGuiApplication::restoreOverrideCursor();
}
