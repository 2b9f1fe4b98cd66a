#pragma once
// The hint over a meter: model and serial, abnormal situation, registration
// and verification dates, and its systems or pulse channels.
#include "category/HintContent.h"
#include "ui/HintForm.h"

class QFrame;

class TfrmHintDevice : public TFormHint, public IDeviceHintWindow {
  Q_OBJECT
public:
  static constexpr int FOldWidth = 222;
  static constexpr int FOldHeight = 109;

  TfrmHintDevice();

  const TDevice *Device() const { return FDevice; }
  void SetDevice(const TDevice *device) override { FDevice = device; }
  void ActivateHint(const QRect &screenRect) override { TFormHint::ActivateHint(screenRect); }
  void Hide() override { HideHint(); }
  int ListLineHeight() const;
  void FormShow();

private:
  void Relayout();

  const TDevice *FDevice = nullptr;
  QFrame *FTitle = nullptr;
  QLabel *imgDevice = nullptr;
  QLabel *lblCaption = nullptr;
  THintRow FError, FRegistration, FVerification, FUses;
  QLabel *lblUsesList = nullptr;
};
