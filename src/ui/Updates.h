#pragma once
// The update notice: both version texts, the server's change log, and one
// link that opens the download address and closes the window. The window
// takes no decision; the controller's version check does.
#include "controller/FormDriverViews.h"

#include <QDialog>

class QLabel;
class QTextEdit;

class TfrmUpdates : public QDialog {
  Q_OBJECT
public:
  // The download path on the maker's site.
  static constexpr const char *kDownloadPath = "/files/clientzorm/setup_clientzorm.zip";

  explicit TfrmUpdates(QWidget *parent = nullptr);
  ~TfrmUpdates() override;

  // Set by the caller before showing; neither copied nor freed here.
  pfrmUpdatesParams Params = nullptr;

  // The site (ORVENT_SITE_URL, see the login window) followed by kDownloadPath.
  static QString DownloadAddress();

  // Fills the window from Params; runs on every activation.
  void FormActivate();

protected:
  bool event(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void ShowNoData();
  // The box is a pure reader: no caret, no selection.
  void HideCaret();
  void llbGetNewVersionLinkClick();

  QLabel *Label3 = nullptr;
  QLabel *lblVersionSelf = nullptr;
  QLabel *Label2 = nullptr;
  QLabel *lblVersionCurrent = nullptr;
  QLabel *Label4 = nullptr;
  QTextEdit *redtChangeLog = nullptr;
  QLabel *llbGetNewVersion = nullptr;
};

// Creates the window over `parent`, shows it modally with `params` and frees it.
void ShowUpdatesWindow(pfrmUpdatesParams params, QWidget *parent = nullptr);
