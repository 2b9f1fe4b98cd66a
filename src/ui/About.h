#pragma once
// The window "О программе": the program's and the server's versions, the
// change list the server sent at the version check, and the licences of the
// parts the program is built from.
#include "controller/FormDriverAbout.h"
#include "ui/CoreForm.h"

#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

class TfrmAbout : public TCoreForm {
  Q_OBJECT
public:
  TfrmAbout(QWidget *owner, TFormDriverClient *formDriver);
  ~TfrmAbout() override;

  // Versions and change list from what the session knows; runs on every opening.
  void FormActivate() override;
  // Shows the licence text of row `row` of the list.
  void ShowLicense(int row);

  // The licences folder's list and a text from it (the program's own copy).
  static QString LicenseText(const QString &file);

private:
  void FillLicenses();

  std::vector<TLicenseComponent> FComponents;
  QLabel *lblVersionSelf = nullptr;
  QLabel *lblVersionServer = nullptr;
  QTabWidget *pcAbout = nullptr;
  QTextEdit *redtChangeLog = nullptr;
  QTreeWidget *lvLicenses = nullptr;
  QPlainTextEdit *memLicense = nullptr;
  QPushButton *btnClose = nullptr;
};
