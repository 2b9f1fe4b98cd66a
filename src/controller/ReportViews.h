#pragma once
// What the report view of a window offers the controller: the report list,
// the system chooser, the period pickers with their labels and the column
// popup. The windows implement these with widgets; tests with fakes.
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

// A list of rows under column headers, optionally shown in groups.
class IReportList {
public:
  virtual ~IReportList() = default;

  // Calls nest; the list is redrawn once, at the outermost EndUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Removes columns, groups and items.
  virtual void Clear() = 0;
  virtual void SetGroupView(bool on) = 0;
  virtual bool GroupView() const = 0;
  // Each yields the new entry's index.
  virtual int AddColumn(const QString &caption) = 0;
  virtual int AddGroup(const QString &header, bool collapsible) = 0;
  // `group` -1: outside every group. Items are numbered in the order added,
  // whatever their group.
  virtual int AddItem(int group, const QString &caption, const QStringList &subItems) = 0;
  virtual int ItemCount() const = 0;
  virtual int ColumnCount() const = 0;
  // Every column as wide as its header and its widest cell, narrower too.
  virtual void FitColumns() = 0;
  // A point of the list's own area on the screen.
  virtual QPoint ClientToScreen(const QPoint &point) const = 0;
  // Draws now (used between showing a change and a slow server call).
  virtual void Repaint() = 0;
  // The object whose destruction ends this list, when there is one; the
  // controller keeps a guard on it instead of a bare pointer.
  virtual QObject *LifetimeObject() const { return nullptr; }
};

// A drop-down list of texts.
class IComboBox {
public:
  virtual ~IComboBox() = default;
  virtual void Clear() = 0;
  virtual void AddItem(const QString &caption) = 0;
  virtual int Count() const = 0;
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  virtual QString Text() const = 0;
};

// A date(-time) picker. Values are day counts.
class IDateTimePicker {
public:
  virtual ~IDateTimePicker() = default;
  virtual QString Name() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // Display pattern ("MM.yyyy"); empty: the short date format.
  virtual void SetDisplayFormat(const QString &format) = 0;
  virtual double Value() const = 0;
  virtual void SetValue(double days) = 0;
};

class ILabel {
public:
  virtual ~ILabel() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetCaption(const QString &caption) = 0;
};

// A popup menu whose items are known by name.
class IPopupMenu {
public:
  // The item's name and its check state after the click.
  using TClick = std::function<void(const QString &name, bool checked)>;

  virtual ~IPopupMenu() = default;
  virtual void Clear() = 0;
  virtual void AddCheckItem(const QString &name, const QString &caption, bool checked) = 0;
  virtual void AddSeparator() = 0;
  virtual void AddItem(const QString &name, const QString &caption) = 0;
  // Replaces the handler of every item's click.
  virtual void SetOnClick(TClick onClick) = 0;
  // Opens at a screen point and returns at once; the click comes later.
  virtual void Popup(const QPoint &screenPoint) = 0;
};
