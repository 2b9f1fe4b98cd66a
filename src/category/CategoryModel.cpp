/*
 * Presents the shown nodes of a category's store as a Qt item model. An index carries the node id
 * as its internal id, and its row is the node's place among the shown children of its parent. Cell
 * contents are asked from the category on demand, and check box clicks go back to it. Between
 * BeginReset and EndReset the model answers as if it were empty, so the store can change without a
 * view reading half-built rows.
 */
#include "category/CategoryModel.h"

#include "category/Category.h"
#include "category/Icons.h"

#include <QBrush>
#include <QColor>
#include <QFont>

// The category is also the QObject parent, so it deletes the model along with itself.
TCategoryModel::TCategoryModel(TCategory *category) : QAbstractItemModel(category), FCategory(category) {}

const TNodeStore &TCategoryModel::Store() const { return FCategory->Store(); }

TNodeId TCategoryModel::NodeOf(const QModelIndex &index) const {
  // An id taken from another model's index would name an unrelated node here.
  if (!index.isValid() || index.model() != this)
    return kNoNode;
  return static_cast<TNodeId>(index.internalId());
}

QModelIndex TCategoryModel::IndexOf(TNodeId node, int column) const {
  if (FResetting || !Store().IsShown(node))
    return QModelIndex();
  // Row must equal the node's position in Shown of its parent, because index() finds the node by
  // that position.
  return createIndex(Store().Node(node).Row, column, quintptr(node));
}

QModelIndex TCategoryModel::index(int row, int column, const QModelIndex &parent) const {
  if (FResetting || row < 0 || column < 0 || column >= columnCount())
    return QModelIndex();
  const TNodeId p = parent.isValid() ? NodeOf(parent) : kRootNode;
  if (!Store().Valid(p))
    return QModelIndex();
  const std::vector<TNodeId> &shown = Store().Shown(p);
  if (row >= static_cast<int>(shown.size()))
    return QModelIndex();
  return createIndex(row, column, quintptr(shown[size_t(row)]));
}

QModelIndex TCategoryModel::parent(const QModelIndex &child) const {
  const TNodeId node = NodeOf(child);
  if (FResetting || !Store().Valid(node))
    return QModelIndex();
  const TNodeId p = Store().Node(node).Parent;
  // The root has no index of its own, so its children report an invalid parent, which Qt reads as
  // top level.
  if (p == kRootNode || !Store().Valid(p))
    return QModelIndex();
  return createIndex(Store().Node(p).Row, 0, quintptr(p));
}

int TCategoryModel::rowCount(const QModelIndex &parent) const {
  // Children hang on column 0 only. An invalid parent has column -1 and passes, giving the count
  // of top-level rows.
  if (FResetting || parent.column() > 0)
    return 0;
  const TNodeId p = parent.isValid() ? NodeOf(parent) : kRootNode;
  return Store().Valid(p) ? static_cast<int>(Store().Shown(p).size()) : 0;
}

// At least one column is reported, even while the category has none, so index() can still hand out
// rows.
int TCategoryModel::columnCount(const QModelIndex &) const { return std::max(FCategory->Columns().Count(), 1); }

bool TCategoryModel::hasChildren(const QModelIndex &parent) const { return rowCount(parent) > 0; }

QVariant TCategoryModel::data(const QModelIndex &index, int role) const {
  const TNodeId node = NodeOf(index);
  if (FResetting || !Store().Valid(node) || node == kRootNode)
    return QVariant();
  const int column = index.column();
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
    return FCategory->vstListGetText(node, column);
  case Qt::ForegroundRole:
  case Qt::FontRole:
  case KeepColourRole: {
    // Colour, font and the keep-colour flag come from one style, so the three roles share this
    // call.
    const TTextStyle style = FCategory->vstListPaintText(node, column, false, false);
    if (role == KeepColourRole)
      return style.KeepOnSelect;
    // An empty value leaves the view's own colour in force; red is the one colour passed on.
    if (role == Qt::ForegroundRole)
      return style.Color == TTextStyle::tcRed ? QVariant(QBrush(QColor(Qt::red))) : QVariant();
    if (!style.Underline)
      return QVariant();
    QFont font;
    font.setUnderline(true);
    return font;
  }
  case Qt::DecorationRole: {
    if (column != 0)
      return QVariant();
    const TNodeImage image = FCategory->vstListGetImageIndex(node, column);
    return CategoryIcon(image);
  }
  case Qt::CheckStateRole:
    if (column != 0 || !FCategory->Options().Contains(coShowCheckBox))
      return QVariant();
    switch (Store().Node(node).Check) {
    case TCheckState::Checked: return Qt::Checked;
    case TCheckState::Mixed: return Qt::PartiallyChecked;
    case TCheckState::Unchecked: break;
    }
    return Qt::Unchecked;
  case NodeRole:
    return node;
  case NodeKindRole:
    return int(Store().Kind(node));
  default:
    return QVariant();
  }
}

bool TCategoryModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  const TNodeId node = NodeOf(index);
  if (role != Qt::CheckStateRole || !Store().Valid(node) || !FCategory->Options().Contains(coShowCheckBox))
    return false;
  const auto state = static_cast<Qt::CheckState>(value.toInt());
  // Anything but Unchecked counts as a tick, so a partial state coming from the view also sets
  // Checked.
  FCategory->vstListChecked(node, state == Qt::Unchecked ? TCheckState::Unchecked : TCheckState::Checked);
  return true;
}

Qt::ItemFlags TCategoryModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0 && FCategory->Options().Contains(coShowCheckBox))
    f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TCategoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return QVariant();
  const TCategoryColumn *column = FCategory->Columns().Column(section);
  return column ? QVariant(column->Name) : QVariant();
}

void TCategoryModel::BeginReset() {
  // Announced before the flag is set, so views that react to the signal can still read the old
  // rows.
  beginResetModel();
  FResetting = true;
}

void TCategoryModel::EndReset() {
  // The flag must drop first: views query the model during endResetModel and would otherwise find
  // no rows.
  FResetting = false;
  endResetModel();
}

void TCategoryModel::NotifyDataChanged() {
  if (FResetting)
    return;
  // The view repaints what it shows; one signal per level is enough for it.
  const int columns = columnCount();
  const auto notify = [&](TNodeId parent, auto &&self) -> void {
    const std::vector<TNodeId> &shown = Store().Shown(parent);
    if (shown.empty())
      return;
    // Both corners share one parent, as dataChanged requires: 5 rows by 3 columns give (0,0) to
    // (4,2).
    const QModelIndex first = createIndex(0, 0, quintptr(shown.front()));
    const QModelIndex last = createIndex(int(shown.size()) - 1, columns - 1, quintptr(shown.back()));
    emit dataChanged(first, last);
    // Rows under a collapsed node are not on screen, so the walk skips them and asks for their
    // data when they open.
    for (TNodeId n : shown)
      if (Store().Node(n).Expanded)
        self(n, self);
  };
  notify(kRootNode, notify);
}
