/*
 * Reports a frame's creation and destruction through two optional callbacks, both handed the
 * frame.
 */
#include "ui/FormFrame.h"

TFormFrame::TFormFrame(QWidget *owner, TFormDriver *formDriver, TNotify onCreate)
    : QWidget(owner), FFormDriver(formDriver) {
  if (onCreate)
    onCreate(this);
}

TFormFrame::~TFormFrame() {
  if (FOnDestroy)
    FOnDestroy(this);
}
