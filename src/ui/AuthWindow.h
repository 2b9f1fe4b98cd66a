#pragma once
// The login window as the core asks for it.
#include "startup/Main.h"

#include <memory>

class TfrmAuth;

class TAuthWindow : public IAuthWindow {
public:
  TAuthWindow();
  ~TAuthWindow() override;

  void SetOptions(TOptions *options) override;
  void SetDriver(TDriver *driver) override;
  bool IsShowing() const override;
  void BringToFront() override;
  bool ShowModal() override;

  TfrmAuth *Form() const { return FForm.get(); }
  // Presses OK once, shortly after the window appears, with what is filled
  // in already (unattended demonstrations).
  void SetAutoLogin(bool on) { FAutoLogin = on; }

private:
  std::unique_ptr<TfrmAuth> FForm;
  bool FAutoLogin = false;
};
