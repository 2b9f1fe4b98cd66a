/*
 * Ties each node of a QTreeWidget to a record and sorts the tree by those records, with a node's
 * depth telling the record's type. SetNodeRecord stores the bare pointer, and RecordAt gives it
 * back typed after checking the depth. The sorting functions choose a comparison in different ways
 * but meet in Reorder, which takes the items out, puts them back in order and restores the view
 * state. GetDevice also writes to the meter it returns, so the comparisons read meters through
 * RecordAt instead.
 */
#include "ui/PlainTree.h"

#include "controller/Labels.h"
#include "core/Guarded.h"
#include "core/SortKeys.h"

#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

constexpr int kRecordRole = Qt::UserRole + 77;
constexpr int kLevelTerminal = 4;
constexpr int kLevelDevice = 5;
constexpr int kLevelChannel = 6;

// The depth is the one check on the type, since the stored pointer is untyped: a record set on a
// node of the wrong level would be cast to the wrong class. A node of another level, or no node
// (level -1), gives null.
template <class T> T *RecordAt(const QTreeWidgetItem *node, int level) {
  if (NodeLevel(node) != level)
    return nullptr;
  return static_cast<T *>(const_cast<void *>(NodeRecord(node)));
}

using TLess = std::function<int(const QTreeWidgetItem *, const QTreeWidgetItem *)>;

// The expansion of a subtree, which QTreeWidget forgets when items are taken out.
void SaveExpanded(QTreeWidgetItem *node, QList<QTreeWidgetItem *> &expanded) {
  if (node->isExpanded())
    expanded << node;
  for (int i = 0; i < node->childCount(); ++i)
    SaveExpanded(node->child(i), expanded);
}

// Reorders the children of `parent` (or the top level of `tree`) by `compare`,
// keeping expansion, selection and the current node.
void Reorder(QTreeWidget *tree, QTreeWidgetItem *parent, const TLess &compare) {
  const int count = parent ? parent->childCount() : tree->topLevelItemCount();
  if (count < 2)
    return;
  QList<QTreeWidgetItem *> items;
  for (int i = 0; i < count; ++i)
    items << (parent ? parent->child(i) : tree->topLevelItem(i));
  QList<QTreeWidgetItem *> sorted = items;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) { return compare(a, b) < 0; });
  // An order that is already right leaves the tree untouched, view state included.
  if (sorted == items)
    return;
  // Stays null for a parent outside any widget; its children are then reordered with no view state
  // to keep.
  tree = tree ? tree : parent->treeWidget();
  QList<QTreeWidgetItem *> expanded, selected;
  QTreeWidgetItem *current = nullptr;
  if (tree) {
    for (QTreeWidgetItem *item : items)
      SaveExpanded(item, expanded);
    // Read before the items leave the tree, because taking them out drops their selection and can
    // move the current node.
    selected = tree->selectedItems();
    current = tree->currentItem();
  }
  // Taking items out hands them over without deleting them, so the pointers in the saved lists
  // stay good until the same items are added back.
  if (parent) {
    parent->takeChildren();
    parent->addChildren(sorted);
  } else {
    while (tree->topLevelItemCount() > 0)
      tree->takeTopLevelItem(0);
    tree->addTopLevelItems(sorted);
  }
  if (tree) {
    // The view holds the expansion, so it can be set again only once the items are back in the
    // tree.
    for (QTreeWidgetItem *item : expanded)
      item->setExpanded(true);
    for (QTreeWidgetItem *item : selected)
      item->setSelected(true);
    // NoUpdate moves the current node without disturbing the selection just restored.
    if (current)
      tree->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  }
}

int CompareNodeText(const QTreeWidgetItem *a, const QTreeWidgetItem *b) { return CompareText(a->text(0), b->text(0)); }

// Sorts one level, then goes down into each child at its new position. A null parent means the top
// level.
void SortAll(QTreeWidget *tree, QTreeWidgetItem *parent, const TLess &compare) {
  Reorder(tree, parent, compare);
  const int count = parent ? parent->childCount() : tree->topLevelItemCount();
  for (int i = 0; i < count; ++i)
    SortAll(tree, parent ? parent->child(i) : tree->topLevelItem(i), compare);
}

} // namespace

void SetNodeRecord(QTreeWidgetItem *node, const void *record) {
  if (node)
    node->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(record)));
}

// A node with nothing stored gives an invalid variant, which reads as 0 and so as null.
const void *NodeRecord(const QTreeWidgetItem *node) {
  return node ? reinterpret_cast<const void *>(node->data(0, kRecordRole).value<quintptr>()) : nullptr;
}

int NodeLevel(const QTreeWidgetItem *node) {
  if (!node)
    return -1;
  // Counts the ancestors: a meter below a terminal below four address levels has five, so its
  // level is 5.
  int level = 0;
  for (const QTreeWidgetItem *up = node->parent(); up; up = up->parent())
    ++level;
  return level;
}

bool IsNodeLevelTerminal(const QTreeWidgetItem *node) { return NodeLevel(node) == kLevelTerminal; }
bool IsNodeLevelObject(const QTreeWidgetItem *node) { return NodeLevel(node) == kLevelTerminal; }
bool IsNodeLevelDevice(const QTreeWidgetItem *node) { return NodeLevel(node) == kLevelDevice; }
bool IsNodeLevelPulseChannel(const QTreeWidgetItem *node) { return NodeLevel(node) == kLevelChannel; }

// The 0..3 range keeps an addressLevel of 4 from matching a terminal node.
bool IsNodeLevelAddress(const QTreeWidgetItem *node, int addressLevel) {
  return node && addressLevel >= 0 && addressLevel <= 3 && NodeLevel(node) == addressLevel;
}

// A partly checked box counts as not checked.
bool IsNodeChecked(const QTreeWidgetItem *node) { return node && node->checkState(0) == Qt::Checked; }

TTerminal *GetTerminal(const QTreeWidgetItem *node) { return RecordAt<TTerminal>(node, kLevelTerminal); }

TPulseChannel *GetPulseChannel(const QTreeWidgetItem *node) {
  return RecordAt<TPulseChannel>(node, kLevelChannel);
}

// Changes the meter as well as finding it: SelectedPulseChannel lives in the shared record, so the
// latest call for a meter decides it, whichever node that call was for.
TDevice *GetDevice(const QTreeWidgetItem *node) {
  return Neutral<TDevice *>(nullptr, [&]() -> TDevice * {
    if (TPulseChannel *channel = GetPulseChannel(node)) {
      TDevice *device = RecordAt<TDevice>(node->parent(), kLevelDevice);
      if (device)
        device->SelectedPulseChannel = channel;
      return device;
    }
    TDevice *device = RecordAt<TDevice>(node, kLevelDevice);
    if (device)
      device->SelectedPulseChannel = nullptr;
    return device;
  });
}

bool SortTreeViewNode(QTreeWidgetItem *node) {
  return Neutral(false, [&] {
    if (!node || !NodeRecord(node))
      return false;
    TLess compare;
    // The level is that of the parent, while the comparison is for its children one level deeper:
    // a node of level 3 has terminals below it, so they are compared as terminals. Levels 0, 1 and
    // 6 fall to the caption.
    switch (NodeLevel(node)) {
    case 2:
      compare = [](auto *a, auto *b) { return CompareStreetHome(a->text(0), b->text(0)); };
      break;
    case 3:
      compare = [](auto *a, auto *b) { return CompareTerminalObjectWithStreetHome(GetTerminal(a), GetTerminal(b)); };
      break;
    case kLevelTerminal:
      compare = [](auto *a, auto *b) {
        return CompareDevicesWithHeatPriority(RecordAt<TDevice>(a, kLevelDevice), RecordAt<TDevice>(b, kLevelDevice));
      };
      break;
    case kLevelDevice:
      compare = [](auto *a, auto *b) { return ComparePulseChannelsForChannels(GetPulseChannel(a), GetPulseChannel(b)); };
      break;
    default: compare = CompareNodeText; break;
    }
    Reorder(node->treeWidget(), node, compare);
    return true;
  });
}

// Chooses by the level of the two nodes themselves, not of their parent. Pulse channels have no
// branch here and go by caption, unlike in the sort of a single node's children.
int SortTreeViewNode(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int data) {
  return Neutral(0, [&] {
    if (!a || !b || !NodeRecord(a) || !NodeRecord(b))
      return 0;
    const int la = NodeLevel(a), lb = NodeLevel(b);
    int r;
    if (la == 3 && lb == 3)
      r = CompareStreetHome(a->text(0), b->text(0));
    else if (la == kLevelTerminal && lb == kLevelTerminal)
      r = CompareTerminalObject(GetTerminal(a), GetTerminal(b));
    else if (la == kLevelDevice && lb == kLevelDevice)
      r = CompareDevicesWithHeatPriority(RecordAt<TDevice>(a, kLevelDevice), RecordAt<TDevice>(b, kLevelDevice));
    else
      r = CompareNodeText(a, b);
    // Negating leaves a tie at 0, so with the stable sort equal nodes keep their order in both
    // directions.
    return data != 0 ? -r : r;
  });
}

bool SortTreeView(QTreeWidget *tree, int data) {
  return Neutral(false, [&] {
    if (!tree)
      return false;
    SortAll(tree, nullptr, [data](auto *a, auto *b) { return SortTreeViewNode(a, b, data); });
    return true;
  });
}

// An empty compare is turned away here because calling it would throw.
void SortTreeWidgetChildren(QTreeWidgetItem *parent, const TLess &compare) {
  if (parent && compare)
    Reorder(parent->treeWidget(), parent, compare);
}

bool ExpandTreeNode(QTreeWidget *tree) {
  return Neutral(false, [&] {
    if (!tree)
      return false;
    // Holds back painting so the tree is redrawn once at the end, not for each node.
    tree->setUpdatesEnabled(false);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem *top = tree->topLevelItem(i);
      top->setExpanded(true);
      for (int j = 0; j < top->childCount(); ++j)
        top->child(j)->setExpanded(true);
    }
    tree->setUpdatesEnabled(true);
    return true;
  });
}
