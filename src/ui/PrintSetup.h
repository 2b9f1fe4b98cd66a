#pragma once
// "Настройка печати": the print options of the device print groups, edited
// in the workstation options held in memory.
#include "controller/FormDriverPrintSetup.h"
#include "ui/CoreForm.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class TfrmPrintSetup : public TCoreForm {
  Q_OBJECT
public:
  // `deviceType`: the code of the meter selected in the main window (0: none).
  TfrmPrintSetup(QWidget *owner, TFormDriverClient *formDriver, quint8 deviceType);
  ~TfrmPrintSetup() override;

  void FormActivate() override;
  TFormDriverPrintSetup *Presenter() const { return FPresenter.get(); }

  // The window's actions, as its buttons run them.
  void lstDevicesClick();
  bool btnSaveClick();
  void btnResetClick();
  void lblPrintersPropertyClick();

private:
  TPrintSetupFields Fields() const;
  void ShowFields(const TPrintSetupFields &fields, const QString &note);
  void MarkBad(const TPrintSetupErrors &bad);
  void SelectGroup(int line);

  quint8 FDeviceType = 0;
  std::unique_ptr<TFormDriverPrintSetup> FPresenter;

  QListWidget *lstDevices = nullptr;
  QComboBox *cbbPrinters = nullptr;
  QLabel *lblPrintersProperty = nullptr;
  QLabel *lblPrinterNote = nullptr;
  QLineEdit *lbledtCountOfCopy = nullptr;
  QToolButton *btnSpCopiesUp = nullptr;
  QToolButton *btnSpCopiesDown = nullptr;
  QLineEdit *lbledtZoom = nullptr;
  QToolButton *btnSpZoomUp = nullptr;
  QToolButton *btnSpZoomDown = nullptr;
  QComboBox *cbbOrientation = nullptr;
  QLineEdit *lbledtMarginsTop = nullptr;
  QLineEdit *lbledtMarginsLeft = nullptr;
  QLineEdit *lbledtMarginsBottom = nullptr;
  QLineEdit *lbledtMarginsRight = nullptr;
  QPushButton *btnSave = nullptr;
  QPushButton *btnReset = nullptr;
  QPushButton *btnClose = nullptr;
};
