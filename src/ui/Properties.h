#pragma once
// The window "Параметры прибора": the configuration values of a heat meter,
// editable for the models whose parameters the server takes back.
#include "controller/FormDriverBoundary.h"
#include "ui/CoreForm.h"

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

class TfrmProperties : public TCoreForm {
  Q_OBJECT
public:
  // `commands`: the driver of `formDriver` when null.
  TfrmProperties(QWidget *owner, TFormDriverClient *formDriver, IBoundaryCommands *commands = nullptr);
  ~TfrmProperties() override;

  // Loads the meter's parameters (for `system`, the first when null).
  void SetDevice(const TDevice &device, const TDeviceSystem *system);
  bool Editing() const { return FPresenter && FPresenter->Editing(); }
  void btnSaveClick();
  void btnCloseClick() { close(); }

private:
  IBoundaryCommands *FCommands;
  std::unique_ptr<IBoundaryCommands> FOwnCommands;
  std::unique_ptr<TPropertiesPresenter> FPresenter;
  QLabel *lblDevice, *lblStatus;
  QTableWidget *dbgrdProperties;
  QPushButton *btnSave, *btnClose;
};
