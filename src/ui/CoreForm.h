#pragma once
// Base of the secondary windows that work with the controller: a top-level
// window of its own, activated once, freed when closed.
#include <QPointer>
#include <QWidget>

class TFormDriverClient;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TCoreForm : public QWidget {
  Q_OBJECT
public:
  // No owner window (own task-bar entry, not kept above the opener); the
  // window still goes when `owner` goes.
  TCoreForm(QWidget *owner, TFormDriverClient *formDriver);

  TFormDriverClient *FormDriver() const { return FFormDriver; }
  // Runs on the first activation only; an opener may call it again to
  // refresh the window.
  virtual void FormActivate() {}
  // The action that resulted from the last close.
  TCloseAction Action() const { return FAction; }
  bool FirstCreateForm() const { return FFirstCreateForm; }

protected:
  // FormActivate unless it already ran (for a window that needs its content
  // before the window system gets round to activating it).
  void ActivateOnce();
  // Starts with caFree; a window may choose another action.
  virtual void FormClose(TCloseAction &action) {}
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  bool FFirstCreateForm = true;
  TCloseAction FAction = caFree;
  TFormDriverClient *FFormDriver = nullptr;
  QPointer<QWidget> FOwner;
};
