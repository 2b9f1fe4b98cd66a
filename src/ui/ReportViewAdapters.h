#pragma once
// The report view's widgets as the controller sees them. Each adapter holds
// a guarded pointer: once its widget is gone, calls do nothing.
#include "controller/ReportViews.h"

#include <QMenu>
#include <QPointer>

#include <memory>

class QComboBox;
class QDateTimeEdit;
class QLabel;

class TComboBoxView : public IComboBox {
public:
  explicit TComboBoxView(QComboBox *comboBox);
  void Clear() override;
  void AddItem(const QString &caption) override;
  int Count() const override;
  int ItemIndex() const override;
  void SetItemIndex(int index) override;
  QString Text() const override;

private:
  QPointer<QComboBox> FWidget;
};

class TDateTimePickerView : public IDateTimePicker {
public:
  explicit TDateTimePickerView(QDateTimeEdit *picker);
  QString Name() const override;
  void SetVisible(bool visible) override;
  void SetDisplayFormat(const QString &format) override;
  double Value() const override;
  void SetValue(double days) override;

private:
  QPointer<QDateTimeEdit> FWidget;
};

class TLabelView : public ILabel {
public:
  explicit TLabelView(QLabel *label);
  void SetVisible(bool visible) override;
  void SetCaption(const QString &caption) override;

private:
  QPointer<QLabel> FWidget;
};

// Items carry their name as the action's object name. A click runs the
// handler under the hourglass.
class TPopupMenuView : public IPopupMenu {
public:
  explicit TPopupMenuView(QMenu *menu);
  void Clear() override;
  void AddCheckItem(const QString &name, const QString &caption, bool checked) override;
  void AddSeparator() override;
  void AddItem(const QString &name, const QString &caption) override;
  void SetOnClick(TClick onClick) override;
  void Popup(const QPoint &screenPoint) override;

  QMenu *Menu() const { return FWidget; }

private:
  void Add(const QString &name, const QString &caption, bool checkable, bool checked);

  QPointer<QMenu> FWidget;
  // Shared with the actions' connections, so a later SetOnClick reaches them.
  std::shared_ptr<TClick> FOnClick = std::make_shared<TClick>();
};
