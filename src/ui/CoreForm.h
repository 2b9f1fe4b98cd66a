#pragma once
// Base of the secondary windows that work with the controller: a top-level
// window of its own, activated once, freed when closed. It gives each window
// what they all need: one window of a kind at a time, its place kept in the
// options, boxes titled as the program, and the busy state.
#include "ui/BusyGuard.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

class QSplitter;
class TFormDriverClient;
class TWindowLayout;
struct TOptionsWindows;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// How a message box is shown; tests replace it so that nothing blocks.
using TMessageBoxShow = std::function<void(QMessageBox::Icon icon, const QString &text)>;
// A modal box titled "ОРВЕНТ" over `parent`, or `show` when set.
void ShowTitledMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                          const TMessageBoxShow &show = {});
// How a Yes/No question is answered; tests replace it so that nothing blocks.
using TQuestionShow = std::function<bool(const QString &text)>;
// A modal question titled "ОРВЕНТ" with "Да" and "Нет" ("Нет" is the
// default); true for "Да". `show`, when set, answers instead.
bool AskTitledQuestion(QWidget *parent, const QString &text, const TQuestionShow &show = {});

class TCoreForm : public QWidget {
  Q_OBJECT
public:
  // No owner window (own task-bar entry, not kept above the opener); the
  // window still goes when `owner` goes.
  TCoreForm(QWidget *owner, TFormDriverClient *formDriver);
  ~TCoreForm() override;

  // The open window of kind T (not one closed already), or null. Kinds are
  // told apart by their meta-object: T declares Q_OBJECT.
  template <class T> static T *Instance() { return static_cast<T *>(Find(T::staticMetaObject)); }
  // The open window of kind T, or a new one made from `args`; shown, raised
  // and given its content at once (not when the window system gets round to
  // activating it).
  template <class T, class... A> static T *ShowSingle(A &&...args) {
    T *window = Instance<T>();
    if (!window)
      window = new T(std::forward<A>(args)...);
    window->ShowAndActivate();
    return window;
  }

  TFormDriverClient *FormDriver() const { return FFormDriver; }
  // Runs on the first activation only; an opener may call it again to
  // refresh the window.
  virtual void FormActivate() {}
  // The action that resulted from the last close.
  TCloseAction Action() const { return FAction; }
  bool FirstCreateForm() const { return FFirstCreateForm; }

  void SetMessageBoxShow(TMessageBoxShow show) { FMessageBoxShow = std::move(show); }
  // Every box of the window, titled "ОРВЕНТ"; failures with the error icon.
  void MessageBox(QMessageBox::Icon icon, const QString &text);
  void SetQuestionShow(TQuestionShow show) { FQuestionShow = std::move(show); }
  // Every Yes/No question of the window; true for "Да".
  bool Question(const QString &text);

  TBusyState *BusyState() const { return FBusy; }
  // While the guard lives: the hourglass, and the working panel disabled.
  [[nodiscard]] TBusyGuard Busy(bool hourglass = true) {
    return TBusyGuard(*FBusy, FWorkingPanel ? QList<QWidget *>{FWorkingPanel.data()} : QList<QWidget *>{}, hourglass);
  }

  // The bounds the window has when not maximised.
  QRect NormalBounds() const;

protected:
  // The panel a busy window disables.
  void SetWorkingPanel(QWidget *panel) { FWorkingPanel = panel; }
  // The window's two panels side by side: "splLeft" holding "PLeft" (a tree,
  // 200 pixels at least) and "PRight", which takes the extra width.
  QSplitter *SplitLeftRight(int rightMinimum, QWidget *&left, QWidget *&right);
  // The options entry the window keeps its place in: restored at the first
  // activation, stored when the window closes.
  void SetLayoutEntry(TOptionsWindows *entry);
  // A panel of `splitter` whose size is kept beside the place.
  void AddLayoutPanel(QSplitter *splitter, QWidget *panel, qint32 *size, int otherMinimum);
  // FormActivate unless it already ran (for a window that needs its content
  // before the window system gets round to activating it).
  void ActivateOnce();
  void ShowAndActivate();
  // Starts with caFree; a window may choose another action.
  virtual void FormClose(TCloseAction &action) {}
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  static TCoreForm *Find(const QMetaObject &kind);

  void PlaceOnce();

  bool FFirstCreateForm = true;
  bool FPlaced = false;
  bool FClosed = false;
  TCloseAction FAction = caFree;
  TFormDriverClient *FFormDriver = nullptr;
  QPointer<QWidget> FOwner;
  TMessageBoxShow FMessageBoxShow;
  TQuestionShow FQuestionShow;
  TBusyState *FBusy = nullptr;
  QPointer<QWidget> FWorkingPanel;
  TOptionsWindows *FLayoutEntry = nullptr;
  TWindowLayout *FLayout = nullptr;
};
