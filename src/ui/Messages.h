#pragma once
// The window "События системы" (its tree in ui/MessagesPresenter.h) and the
// small errors window.
#include "ui/CoreForm.h"
#include "ui/MessagesPresenter.h"

#include <QColor>

class QLabel;
class QTreeWidget;
class TFormDriverClient;

class TfrmMessages : public TCoreForm {
  Q_OBJECT
public:
  // `messages`: the controller's store when null.
  TfrmMessages(QWidget *owner, TFormDriverClient *formDriver, TMessages *messages = nullptr);
  ~TfrmMessages() override;

  // The open events window, or null.
  static TfrmMessages *Instance() { return TCoreForm::Instance<TfrmMessages>(); }
  // The open window, or a new one; shown and raised.
  static TfrmMessages *ShowSingle(QWidget *owner, TFormDriverClient *formDriver) {
    return TCoreForm::ShowSingle<TfrmMessages>(owner, formDriver);
  }

  // Shows the store's current content.
  void FormActivate() override;
  bool ShowMessage(const TORVENTMessage *message);
  TUIfrmMessages *UI() { return &FUI; }
  QTreeWidget *List() const { return FList; }

private:
  TUIfrmMessages FUI;
  QLabel *FCaption;
  QLabel *FInfo;
  QTreeWidget *FList;
};

// The errors window: the meters with abnormal situations and the silent
// terminals of the last refresh, red; "Ошибок нет" in green when none.
class TfrmErrors : public TCoreForm {
  Q_OBJECT
public:
  TfrmErrors(QWidget *owner, TFormDriverClient *formDriver);
  ~TfrmErrors() override;

  static TfrmErrors *Instance() { return TCoreForm::Instance<TfrmErrors>(); }
  static TfrmErrors *ShowSingle(QWidget *owner, TFormDriverClient *formDriver) {
    return TCoreForm::ShowSingle<TfrmErrors>(owner, formDriver);
  }

  void FormActivate() override;
  void btnAddDataClick();
  void btnClearClick();
  QTreeWidget *List() const { return FList; }

private:
  QColor FRed = QColor(0xC0, 0x20, 0x20);
  QColor FGreen = QColor(0x20, 0x80, 0x30);
  QTreeWidget *FList;
};
