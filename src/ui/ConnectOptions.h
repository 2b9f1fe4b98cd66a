#pragma once
// The connection settings window: direct connection or a proxy of a chosen
// kind with optional credentials. It edits the options in place on OK; the
// login window saves them after the next successful login.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TOptions;

class TfrmConnectOptions : public QDialog {
  Q_OBJECT
public:
  explicit TfrmConnectOptions(QWidget *parent = nullptr);
  ~TfrmConnectOptions() override;

  TOptions *Options() const { return FOptions; }
  void SetOptions(TOptions *options);

private:
  void BuildControls();
  // The enable rules of the radio buttons, the proxy kind and the credentials.
  void RadioClick(int tag);
  void cbProxyTypeChange();
  void AuthRule();
  void BT_OKClick();

  TOptions *FOptions = nullptr;

  QButtonGroup *FRadios = nullptr;
  QRadioButton *rbNone = nullptr;
  QRadioButton *rbIEOptions = nullptr;
  QRadioButton *rbUserOptions = nullptr;
  QGroupBox *grpProxyOptions = nullptr;
  QLabel *lblProxyType = nullptr;
  QComboBox *cbProxyType = nullptr;
  QLineEdit *leProxyHost = nullptr;
  QLineEdit *leProxyPort = nullptr;
  QCheckBox *chkProxyAuth = nullptr;
  QLineEdit *leProxyLogin = nullptr;
  QLineEdit *leProxyPass = nullptr;
  QPushButton *BT_OK = nullptr;
  QPushButton *BT_Cancel = nullptr;
};
