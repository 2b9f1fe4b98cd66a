/*
 * Forwards the controller's calls to Qt widgets and reads their state back for it. Dates cross as
 * a number of days and are converted to and from QDateTime on the way. Menu entries are built by
 * Add, which ties each action to the one shared click handler, so the handler may be set before or
 * after the menu is filled.
 */
#include "ui/ReportViewAdapters.h"

#include "category/WaitCursor.h"
#include "core/FormatSettings.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMenu>

// ---------------------------------------------------------------- combo box

TComboBoxView::TComboBoxView(QComboBox *comboBox) : FWidget(comboBox) {}

void TComboBoxView::Clear() {
  if (FWidget)
    FWidget->clear();
}

void TComboBoxView::AddItem(const QString &caption) {
  if (FWidget)
    FWidget->addItem(caption);
}

int TComboBoxView::Count() const { return FWidget ? FWidget->count() : 0; }

// A missing widget reads as -1, the same answer Qt gives when nothing is selected.
int TComboBoxView::ItemIndex() const { return FWidget ? FWidget->currentIndex() : -1; }

void TComboBoxView::SetItemIndex(int index) {
  if (FWidget)
    FWidget->setCurrentIndex(index);
}

QString TComboBoxView::Text() const { return FWidget ? FWidget->currentText() : QString(); }

// ---------------------------------------------------------------- date picker

TDateTimePickerView::TDateTimePickerView(QDateTimeEdit *picker) : FWidget(picker) {}

QString TDateTimePickerView::Name() const { return FWidget ? FWidget->objectName() : QString(); }

void TDateTimePickerView::SetVisible(bool visible) {
  if (FWidget)
    FWidget->setVisible(visible);
}

void TDateTimePickerView::SetDisplayFormat(const QString &format) {
  if (!FWidget)
    return;
  // A format without time sections would drop the time of the value.
  const QDateTime value = FWidget->dateTime();
  // An empty format means the program's short date format, not a blank picker.
  FWidget->setDisplayFormat(format.isEmpty() ? FormatSettings().ShortDateFormat : format);
  FWidget->setDateTime(value);
}

double TDateTimePickerView::Value() const { return FWidget ? DateTimeToDays(FWidget->dateTime()) : 0; }

// Qt moves a value outside the picker's minimum and maximum to the nearer limit, so Value may then
// differ from what was set.
void TDateTimePickerView::SetValue(double days) {
  if (FWidget)
    FWidget->setDateTime(DaysToDateTime(days));
}

// ---------------------------------------------------------------- label

TLabelView::TLabelView(QLabel *label) : FWidget(label) {}

void TLabelView::SetVisible(bool visible) {
  if (FWidget)
    FWidget->setVisible(visible);
}

void TLabelView::SetCaption(const QString &caption) {
  if (FWidget)
    FWidget->setText(caption);
}

// ---------------------------------------------------------------- popup menu

TPopupMenuView::TPopupMenuView(QMenu *menu) : FWidget(menu) {}

// Clearing drops the actions with their connections, but FOnClick stays, so a refilled menu needs
// no new SetOnClick.
void TPopupMenuView::Clear() {
  if (FWidget)
    FWidget->clear();
}

void TPopupMenuView::Add(const QString &name, const QString &caption, bool checkable, bool checked) {
  if (!FWidget)
    return;
  QAction *action = FWidget->addAction(caption);
  action->setObjectName(name);
  action->setCheckable(checkable);
  action->setChecked(checked);
  // The action has flipped its own check mark before it reports the click.
  std::shared_ptr<TClick> onClick = FOnClick;
  // With the action as context the connection ends when the action does. An entry that is not
  // checkable reports false as its state.
  QObject::connect(action, &QAction::triggered, action, [onClick, name](bool state) {
    if (*onClick) {
      TWaitCursor wait;
      (*onClick)(name, state);
    }
  });
}

void TPopupMenuView::AddCheckItem(const QString &name, const QString &caption, bool checked) {
  Add(name, caption, true, checked);
}

void TPopupMenuView::AddSeparator() {
  if (FWidget)
    FWidget->addSeparator();
}

void TPopupMenuView::AddItem(const QString &name, const QString &caption) { Add(name, caption, false, false); }

// Replaces the function inside the shared object, not the pointer. An empty function makes clicks
// do nothing.
void TPopupMenuView::SetOnClick(TClick onClick) { *FOnClick = std::move(onClick); }

// Returns at once; the choice arrives later through the click handler.
void TPopupMenuView::Popup(const QPoint &screenPoint) {
  if (FWidget)
    FWidget->popup(screenPoint);
}
