#include "ui/CoreForm.h"

#include <QCloseEvent>

TCoreForm::TCoreForm(QWidget *owner, TFormDriverClient *formDriver)
    : QWidget(nullptr, Qt::Window), FFormDriver(formDriver), FOwner(owner) {
  setAttribute(Qt::WA_DeleteOnClose, true);
  if (owner)
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
}

void TCoreForm::ActivateOnce() {
  if (!FFirstCreateForm)
    return;
  FFirstCreateForm = false;
  FormActivate();
}

bool TCoreForm::event(QEvent *event) {
  if (event->type() == QEvent::WindowActivate)
    ActivateOnce();
  return QWidget::event(event);
}

void TCoreForm::closeEvent(QCloseEvent *event) {
  TCloseAction action = caFree;
  FormClose(action);
  FAction = action;
  switch (action) {
  case caNone:
    event->ignore();
    return;
  case caMinimize:
    event->ignore();
    showMinimized();
    return;
  case caHide:
    setAttribute(Qt::WA_DeleteOnClose, false);
    break;
  case caFree:
    setAttribute(Qt::WA_DeleteOnClose, true);
    break;
  }
  event->accept();
}
