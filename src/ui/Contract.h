#pragma once
// The window "Договор на обслуживание": the service contract of a
// terminal's object as the server keeps it (logic in
// controller/FormDriverContract.h).
#include "controller/FormDriverContract.h"
#include "ui/CoreForm.h"

#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TfrmContract : public TCoreForm {
  Q_OBJECT
public:
  // `commands`: the driver of `formDriver` when null.
  TfrmContract(QWidget *owner, TFormDriverClient *formDriver, IContractCommands *commands = nullptr);
  ~TfrmContract() override;

  static TfrmContract *Instance() { return TCoreForm::Instance<TfrmContract>(); }

  // Loads the window for the terminal's object from the server.
  void SetTerminal(TTerminal *terminal);
  void btnSaveClick();
  void btnResetClick();
  void btnCloseClick() { close(); }

  // The form as the operator left it.
  TContractForm FormData() const;
  const TContractPresenter &Presenter() const { return *FPresenter; }

private:
  void ShowForm(const TContractForm &form);
  void SetEditable(bool editable);
  void SetStatus(const QString &text);

  std::unique_ptr<IContractCommands> FOwnCommands;
  std::unique_ptr<TContractPresenter> FPresenter;

  QLabel *lblTerminal, *lblAddress, *lblStatus;
  QLineEdit *lbledtUser, *lbledtContract;
  QDateEdit *dtpContract;
  QComboBox *cbbTempSchedule, *cbbHWTypes;
  QLineEdit *lbledtTempDeflex, *lbledtFlowPmin, *lbledtFlowPmax, *lbledtTmax, *lbledtTmin, *lbledtTDeflexDay,
      *lbledtTDeflexNight;
  QTableWidget *dbgrdQ;
  QPushButton *btnSave, *btnReset, *btnClose;
};
