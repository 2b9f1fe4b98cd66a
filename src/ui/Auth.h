#pragma once
// The login window: login, password, the server from the options' host list,
// the proxy settings, and the login itself through the driver. It closes
// with Accepted only after a successful login.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDriver;
class TOptions;

class TfrmAuth : public QDialog {
  Q_OBJECT
public:
  static constexpr int kWidth = 360;
  static constexpr int kHeightCollapsed = 245;
  static constexpr int kHeightExpanded = 378;

  explicit TfrmAuth(QWidget *parent = nullptr);
  ~TfrmAuth() override;

  TOptions *Options() const { return FOptions; }
  // Fills the controls from the options, which the window edits in place.
  void SetOptions(TOptions *options);
  TDriver *Driver() const { return FDriver; }
  void SetDriver(TDriver *driver) { FDriver = driver; }

  // The maker's site: ORVENT_SITE_URL (http or https), else the default.
  static QString SiteAddress();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void BuildControls();
  void CB_SavePasswordClick(bool checked);
  void LEPasswordChange();
  void BT_ConnectSettingsClick();
  void CB_HostsChange(int index);
  void btnConnectOptionsClick();
  void BT_OKClick();
  void LLZORMLinkClick();

  TOptions *FOptions = nullptr;
  TDriver *FDriver = nullptr;
  bool FCreate = false;
  bool FConnectOptionsShowing = false;
  bool FBusy = false; // a login is running

  QFrame *PInfo = nullptr;
  QLabel *LCaption = nullptr;
  QLabel *LInfo = nullptr;
  QLineEdit *LELogin = nullptr;
  QLineEdit *LEPassword = nullptr;
  QCheckBox *CB_ShowPassword = nullptr;
  QCheckBox *CB_SavePassword = nullptr;
  QPushButton *BT_ConnectSettings = nullptr;
  QGroupBox *GB_ConnectSetting = nullptr;
  QLabel *Label1 = nullptr;
  QComboBox *CB_Hosts = nullptr;
  QLineEdit *LEPort = nullptr;
  QPushButton *btnConnectOptions = nullptr;
  QPushButton *BT_OK = nullptr;
  QPushButton *BT_Cancel = nullptr;
  QLabel *LLZORM = nullptr;
};
