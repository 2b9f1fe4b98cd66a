/*
 * Hands the core's requests on to one login form that it owns, and reports the modal result as
 * true only for Accepted.
 */
#include "ui/AuthWindow.h"

#include "ui/Auth.h"
#include "ui/BusyGuard.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>

TAuthWindow::TAuthWindow() : FForm(std::make_unique<TfrmAuth>()) {}

TAuthWindow::~TAuthWindow() = default;

void TAuthWindow::SetOptions(TOptions *options) { FForm->SetOptions(options); }

void TAuthWindow::SetDriver(TDriver *driver) { FForm->SetDriver(driver); }

bool TAuthWindow::IsShowing() const { return FForm->isVisible(); }

void TAuthWindow::BringToFront() {
  if (FForm->isMinimized())
    FForm->showNormal();
  FForm->raise();
  FForm->activateWindow();
}

bool TAuthWindow::ShowModal() {
  if (FAutoLogin) {
    // Cleared first, so one request gives one press. The timer is set before exec() blocks and
    // fires inside its event loop, when the form may already be closed again.
    FAutoLogin = false;
    QPointer<TfrmAuth> form = FForm.get();
    QTimer::singleShot(700, form, [form] {
      if (form && form->isVisible())
        if (auto *ok = form->findChild<QPushButton *>(QStringLiteral("BT_OK")))
          ok->click();
    });
  }
  // Enter held down from before must not press OK again and again.
  TIgnoreHeldKeys keys;
  return FForm->exec() == QDialog::Accepted;
}
