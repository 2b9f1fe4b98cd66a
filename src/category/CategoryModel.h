#pragma once
// The item model of a category's tree: the visible nodes of the node store,
// with the category's texts, colours, pictures and check boxes. Rows are the
// store's visible children, so a search or filter never goes through a proxy.
#include "category/NodeStore.h"

#include <QAbstractItemModel>

class TCategory;

class TCategoryModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum TRole {
    NodeRole = Qt::UserRole + 1, // the node id (int)
    KeepColourRole,              // the text colour holds on a selected row (bool)
    NodeKindRole                 // TCategoryNodeKind (int)
  };

  explicit TCategoryModel(TCategory *category);

  QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  TCategory *Category() const { return FCategory; }
  // kNoNode for an invalid index.
  TNodeId NodeOf(const QModelIndex &index) const;
  // Invalid when the node is not shown (hidden itself or under a hidden node).
  QModelIndex IndexOf(TNodeId node, int column = 0) const;

  void BeginReset();
  void EndReset();
  // Every cell may show other data (texts and colours after pings).
  void NotifyDataChanged();

private:
  const TNodeStore &Store() const;
  TCategory *FCategory;
  bool FResetting = false;
};
