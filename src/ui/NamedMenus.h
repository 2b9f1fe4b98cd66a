#pragma once
// Menus and their items carry object names, so windows and tests find them.
#include <QAction>
#include <QMenu>
#include <QString>

inline QMenu *NewNamedMenu(QWidget *owner, const char *name) {
  auto *menu = new QMenu(owner);
  menu->setObjectName(QLatin1String(name));
  return menu;
}

inline QAction *AddNamedAction(QMenu *menu, const char *name, const QString &text) {
  QAction *action = menu->addAction(text);
  action->setObjectName(QLatin1String(name));
  return action;
}
