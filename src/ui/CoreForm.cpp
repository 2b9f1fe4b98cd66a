/*
 * Carries the common life of the secondary windows: a list of live windows, placing, first
 * activation and closing. The constructor adds a window to the list and the destructor removes it,
 * which lets Find return one that is already open. Placing and first activation each run once
 * behind their own flag, whether ShowAndActivate or a window event comes first. On closing,
 * FormClose picks an action and closeEvent carries it out.
 */
#include "ui/CoreForm.h"

#include "category/WaitCursor.h"
#include "ui/WindowLayout.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QSplitter>

namespace {
// Every core window alive, for the single-instance look-up.
QList<TCoreForm *> &Forms() {
  static QList<TCoreForm *> forms;
  return forms;
}
} // namespace

void ShowTitledMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &text, const TMessageBoxShow &show) {
  if (show) {
    show(icon, text);
    return;
  }
  QMessageBox box(icon, QStringLiteral("ОРВЕНТ"), text, QMessageBox::Ok, parent);
  const TNormalCursor arrow;
  box.exec();
}

bool AskTitledQuestion(QWidget *parent, const QString &text, const TQuestionShow &show) {
  if (show)
    return show(text);
  QMessageBox box(QMessageBox::Question, QStringLiteral("ОРВЕНТ"), text, QMessageBox::NoButton, parent);
  QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
  box.setDefaultButton(no);
  // Escape or closing the box counts as "Нет", so only a click on "Да" returns true.
  box.setEscapeButton(no);
  const TNormalCursor arrow;
  box.exec();
  return box.clickedButton() == yes;
}

TCoreForm::TCoreForm(QWidget *owner, TFormDriverClient *formDriver)
    : QWidget(nullptr, Qt::Window), FFormDriver(formDriver), FOwner(owner), FBusy(new TBusyState(this)) {
  setAttribute(Qt::WA_DeleteOnClose, true);
  // The QWidget parent is null, so Qt would not delete the window with its owner; this connection
  // does. With `this` as context it vanishes if the window goes first.
  if (owner)
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
  Forms().append(this);
}

TCoreForm::~TCoreForm() { Forms().removeAll(this); }

TCoreForm *TCoreForm::Find(const QMetaObject &kind) {
  for (TCoreForm *form : Forms())
    if (!form->FClosed && form->metaObject() == &kind)
      return form;
  return nullptr;
}

void TCoreForm::ShowAndActivate() {
  FClosed = false;
  PlaceOnce();
  show();
  raise();
  activateWindow();
  ActivateOnce();
}

void TCoreForm::MessageBox(QMessageBox::Icon icon, const QString &text) {
  ShowTitledMessageBox(this, icon, text, FMessageBoxShow);
}

bool TCoreForm::Question(const QString &text) { return AskTitledQuestion(this, text, FQuestionShow); }

QRect TCoreForm::NormalBounds() const { return FLayout ? FLayout->NormalBounds() : geometry(); }

void TCoreForm::SetLayoutEntry(TOptionsWindows *entry) {
  FLayoutEntry = entry;
  if (!FLayout)
    FLayout = new TWindowLayout(this);
}

QSplitter *TCoreForm::SplitLeftRight(int rightMinimum, QWidget *&left, QWidget *&right) {
  auto *splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splLeft"));
  splitter->setChildrenCollapsible(false);
  left = new QWidget(splitter);
  left->setObjectName(QStringLiteral("PLeft"));
  left->setMinimumWidth(200);
  right = new QWidget(splitter);
  right->setObjectName(QStringLiteral("PRight"));
  right->setMinimumWidth(rightMinimum);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  return splitter;
}

void TCoreForm::AddLayoutPanel(QSplitter *splitter, QWidget *panel, qint32 *size, int otherMinimum) {
  if (!FLayout)
    FLayout = new TWindowLayout(this);
  FLayout->AddPanel(splitter, panel, size, otherMinimum);
}

// Before the first show, so that the window appears where it stays: its
// stored place, else centred over the main window, within the screen.
void TCoreForm::PlaceOnce() {
  if (FPlaced)
    return;
  FPlaced = true;
  if (FLayout && FLayoutEntry)
    FLayout->Restore(*FLayoutEntry, FOwner);
  else
    PlaceOverOwner(this, FOwner);
}

void TCoreForm::ActivateOnce() {
  if (!FFirstCreateForm)
    return;
  // Cleared before FormActivate, because a box opened there can activate the window again and
  // would otherwise start it twice.
  FFirstCreateForm = false;
  PlaceOnce();
  FormActivate();
}

bool TCoreForm::event(QEvent *event) {
  // Shown by a plain show(): still placed before it reaches the screen.
  if (event->type() == QEvent::Show && !FPlaced && isWindow() && !isMaximized() && !isMinimized())
    PlaceOnce();
  if (event->type() == QEvent::WindowActivate)
    ActivateOnce();
  return QWidget::event(event);
}

void TCoreForm::closeEvent(QCloseEvent *event) {
  TCloseAction action = caFree;
  FormClose(action);
  FAction = action;
  switch (action) {
  // Refusing or minimising returns early, so the place is not stored.
  case caNone:
    event->ignore();
    return;
  case caMinimize:
    event->ignore();
    showMinimized();
    return;
  case caHide:
    // Must be switched off or the hidden window would be deleted; caFree turns it on again for a
    // later close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    break;
  case caFree:
    setAttribute(Qt::WA_DeleteOnClose, true);
    // Gone for the single-instance look-up though not deleted yet.
    FClosed = true;
    break;
  }
  // A window closed before it was ever placed keeps the stored place.
  if (FLayout && FLayoutEntry && !FFirstCreateForm)
    FLayout->Store(*FLayoutEntry);
  event->accept();
}
