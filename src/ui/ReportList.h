#pragma once
// The report list: rows under column headers, shown flat or in groups whose
// headers span the width. The model keeps plain texts and is rebuilt once
// per update, so a month of hourly rows lays out in one go.
#include "controller/ReportViews.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <QTreeView>

#include <functional>
#include <vector>

class TReportListModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // Which items are drawn red, by item number.
  using TRedRule = std::function<bool(int item)>;

  explicit TReportListModel(QObject *parent = nullptr);

  void SetRedRule(TRedRule rule) { FRedRule = std::move(rule); }

  // Content changes between BeginReset and EndReset are shown at EndReset.
  void BeginReset();
  void EndReset();
  bool Resetting() const { return FResetting; }

  void ClearAll();
  void SetGroupView(bool on);
  bool GroupView() const { return FGroupView; }
  int AddColumn(const QString &caption);
  int AddGroup(const QString &header, bool collapsible);
  int AddItem(int group, const QString &caption, const QStringList &subItems);

  int Columns() const { return static_cast<int>(FColumns.size()); }
  const QString &ColumnCaption(int column) const { return FColumns[size_t(column)]; }
  int Items() const { return static_cast<int>(FItems.size()); }
  // Caption first, then the sub-items.
  const QStringList &ItemCells(int item) const { return FItems[size_t(item)].Cells; }
  int ItemGroup(int item) const { return FItems[size_t(item)].Group; }
  int Groups() const { return static_cast<int>(FGroups.size()); }
  const QString &GroupHeader(int group) const { return FGroups[size_t(group)].Header; }
  bool GroupCollapsible(int group) const { return FGroups[size_t(group)].Collapsible; }

  // The item an index shows, or -1 (group headers, invalid indexes).
  int ItemOf(const QModelIndex &index) const;
  // The group whose header an index is, or -1.
  int GroupOf(const QModelIndex &index) const;
  QModelIndex GroupIndex(int group) const;

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
  struct TItem {
    QStringList Cells;
    int Group = -1;
  };
  struct TGroup {
    QString Header;
    bool Collapsible = false;
    std::vector<int> Items;
  };
  void Changed();

  std::vector<QString> FColumns;
  std::vector<TItem> FItems;
  std::vector<TGroup> FGroups;
  bool FGroupView = false;
  bool FResetting = false;
  // Group view: items outside every group, after the groups.
  std::vector<int> FLoose;
  TRedRule FRedRule;
};

class TReportList : public QTreeView, public IReportList {
  Q_OBJECT
public:
  explicit TReportList(QWidget *parent = nullptr);

  TReportListModel *ReportModel() const { return FModel; }
  // Rows for which the rule holds are drawn red (the controller's rule).
  void SetRedRule(TReportListModel::TRedRule rule);

  void BeginUpdate() override;
  void EndUpdate() override;
  void Clear() override;
  void SetGroupView(bool on) override;
  bool GroupView() const override { return FModel->GroupView(); }
  int AddColumn(const QString &caption) override;
  int AddGroup(const QString &header, bool collapsible) override;
  int AddItem(int group, const QString &caption, const QStringList &subItems) override;
  int ItemCount() const override { return FModel->Items(); }
  int ColumnCount() const override { return FModel->Columns(); }
  void FitColumns() override;
  QPoint ClientToScreen(const QPoint &point) const override { return mapToGlobal(point); }
  void Repaint() override;
  QObject *LifetimeObject() const override { return const_cast<TReportList *>(this); }

  // The width that fits a column's header and every cell of it.
  int FittingWidth(int column) const;

signals:
  // A right click on the column header: the column (-1 past the last) and
  // the point in the list's own coordinates.
  void HeaderRightClicked(int column, const QPoint &listPoint);
  // A double click on an item row, with its first cell.
  void ItemDoubleClicked(const QString &firstCell);

private:
  // Shows the model after a rebuild: spans, expansion, widths.
  void Relayout();
  void Changing();
  void Changed();

  TReportListModel *FModel;
  int FUpdates = 0;
  bool FFitPending = false;
};
