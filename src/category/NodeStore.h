#pragma once
// The nodes of a terminal tree, without any display: kind, record, the
// visible / filtered / expanded / checked flags and the order of children.
// Search, filters, sorting, counters and cell texts work on this store; the
// Qt item model shows the visible part of it.
#include "core/Types.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

enum TCategoryNodeKind : quint8 {
  nkServiceProvider = 0,
  nkObjectsGroup = 1,
  nkAddress = 2,
  nkObject = 3,
  nkTerminal = 4,
  nkDevice = 5,
  nkPulseChannel = 6,
  nkNone = 255 // the invisible root
};

// Container kinds hold other nodes: providers, groups, addresses, objects, terminals.
inline bool IsContainerKind(TCategoryNodeKind kind) { return kind <= nkTerminal; }

// What a node shows. Only the record of the node's own kind is set; the
// record belongs to the presenter's lists, the node owns nothing.
struct TCategoryNodeData {
  qint64 Index = 0; // 1-based position in the list the item came from
  TCategoryNodeKind Kind = nkNone;
  void *Item = nullptr;

  TServiceProvider *ServiceProvider() const { return As<TServiceProvider>(nkServiceProvider); }
  TGroupObject *ObjectsGroup() const { return As<TGroupObject>(nkObjectsGroup); }
  TAddress *Address() const { return As<TAddress>(nkAddress); }
  TTerminalObject *TerminalObject() const { return As<TTerminalObject>(nkObject); }
  TTerminal *Terminal() const { return As<TTerminal>(nkTerminal); }
  TDevice *Device() const { return As<TDevice>(nkDevice); }
  TPulseChannel *PulseChannel() const { return As<TPulseChannel>(nkPulseChannel); }

  static TCategoryNodeData Make(TCategoryNodeKind kind, void *item, qint64 index) {
    TCategoryNodeData d;
    d.Kind = kind;
    d.Item = item;
    d.Index = index;
    return d;
  }

private:
  template <class T> T *As(TCategoryNodeKind kind) const {
    return Kind == kind ? static_cast<T *>(Item) : nullptr;
  }
};

using TNodeId = qint32;
constexpr TNodeId kNoNode = -1;
constexpr TNodeId kRootNode = 0;

enum class TCheckState : quint8 { Unchecked, Mixed, Checked };

struct TTreeNode {
  TCategoryNodeData Data;
  TNodeId Parent = kNoNode;
  qint32 Row = -1; // position among the parent's visible children; -1 when hidden
  qint32 Key = -1; // slot for the category's cached sort and search data
  bool Visible = true;
  bool Filtered = false;
  bool Expanded = false;
  TCheckState Check = TCheckState::Unchecked;
  std::vector<TNodeId> Children; // every child, in the current order
  std::vector<TNodeId> Shown;    // the visible children, same order
};

class TNodeStore {
public:
  TNodeStore() { Clear(); }

  // Drops every node but the root; node ids of the old tree become invalid.
  void Clear();
  void Reserve(size_t nodes) { FNodes.reserve(nodes + 1); }
  // Incremented by Clear: tells whether a remembered node id still means the same node.
  quint64 Generation() const { return FGeneration; }

  TNodeId Add(TNodeId parent, const TCategoryNodeData &data);
  // Removes the node and its subtree from its parent (ids stay allocated).
  void Remove(TNodeId node);

  // Number of nodes, the root included.
  TNodeId Size() const { return static_cast<TNodeId>(FNodes.size()); }
  bool Valid(TNodeId node) const { return node >= 0 && node < Size(); }
  TTreeNode &Node(TNodeId node) { return FNodes[static_cast<size_t>(node)]; }
  const TTreeNode &Node(TNodeId node) const { return FNodes[static_cast<size_t>(node)]; }
  const TCategoryNodeData &Data(TNodeId node) const { return Node(node).Data; }
  TCategoryNodeKind Kind(TNodeId node) const { return Valid(node) ? Node(node).Data.Kind : nkNone; }
  TNodeId Parent(TNodeId node) const { return Valid(node) ? Node(node).Parent : kNoNode; }
  int ChildCount(TNodeId node) const { return static_cast<int>(Node(node).Children.size()); }
  const std::vector<TNodeId> &Children(TNodeId node) const { return Node(node).Children; }
  const std::vector<TNodeId> &Shown(TNodeId node) const { return Node(node).Shown; }
  // Level below the root: its children are at level 0.
  int Level(TNodeId node) const;

  // Visible, and every ancestor visible: the node is a row of the model.
  bool IsShown(TNodeId node) const;
  // True when a visible, non-filtered child exists.
  bool HasVisibleChild(TNodeId node) const;
  // The visible, non-filtered descendants of node become visible.
  void ShowSubtree(TNodeId node);
  void SetVisibleRecursive(TNodeId node, bool visible);

  // Recomputes Shown and Row of every node after visibility or order changed.
  void RebuildShown();

  // Every node below `from` (not `from` itself), parents before children, in order.
  template <class F> void ForEachBelow(TNodeId from, F &&visit) const {
    for (TNodeId child : Node(from).Children) {
      visit(child);
      ForEachBelow(child, visit);
    }
  }

  // Stable sort of every node's children; `less` on two siblings.
  template <class L> void SortAll(L &&less) {
    for (TTreeNode &node : FNodes)
      if (node.Children.size() > 1)
        std::stable_sort(node.Children.begin(), node.Children.end(), less);
  }

  // Check boxes with three states: a change goes down to the whole subtree
  // and up to the ancestors (mixed when the children differ).
  void SetCheck(TNodeId node, TCheckState state);
  int CheckedCount() const;
  bool AllChecked() const;
  void CheckAll(TCheckState state);

private:
  void UpdateParentCheck(TNodeId node);

  std::vector<TTreeNode> FNodes;
  quint64 FGeneration = 0;
};
