#pragma once
// The window "Информация о поверке": the date of the next verification of a
// meter or of the meter behind a pulse channel.
#include "controller/FormDriverContract.h"
#include "ui/CoreForm.h"

#include <memory>

class QDateEdit;
class QLabel;
class QPushButton;

class TfrmDateVerification : public TCoreForm {
  Q_OBJECT
public:
  // `commands`: the driver of `formDriver` when null.
  TfrmDateVerification(QWidget *owner, TFormDriverClient *formDriver, IContractCommands *commands = nullptr);
  ~TfrmDateVerification() override;

  // The records the window shows; the picker starts at the stored date.
  void SetRecords(TTerminal *terminal, TDevice *device, TPulseChannel *pulseChannel);
  bool IsPulseDevice() const { return FPresenter && FPresenter->IsPulseDevice(); }
  // Stores the date and closes; a refusal is shown and the window stays.
  void btnSaveClick();
  void btnCloseClick() { close(); }

private:
  IContractCommands *FCommands;
  std::unique_ptr<IContractCommands> FOwnCommands;
  std::unique_ptr<TVerificationPresenter> FPresenter;
  QLabel *lblDevice;
  QDateEdit *dtpDateVerification;
  QPushButton *btnSave, *btnClose;
};
