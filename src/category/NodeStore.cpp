/*
 * Keeps the tree as one flat array in which a node's id is its index, and links parents and
 * children by id. Removal only detaches a node, so the other ids keep their meaning until the
 * store is cleared. Shown and Row are derived from Children and Visible, and have to be rebuilt
 * after either changes.
 */
#include "category/NodeStore.h"

void TNodeStore::Clear() {
  FNodes.clear();
  FNodes.emplace_back(); // the root
  FNodes[0].Expanded = true;
  ++FGeneration;
}

TNodeId TNodeStore::Add(TNodeId parent, const TCategoryNodeData &data) {
  if (!Valid(parent))
    return kNoNode;
  // The new node's index is the current size, so it must be read before the push.
  const TNodeId id = Size();
  TTreeNode node;
  node.Data = data;
  node.Parent = parent;
  FNodes.push_back(std::move(node));
  // The parent is looked up again by index after the push, because a growing vector may move its
  // nodes.
  FNodes[static_cast<size_t>(parent)].Children.push_back(id);
  return id;
}

void TNodeStore::Remove(TNodeId node) {
  if (!Valid(node) || node == kRootNode)
    return;
  TTreeNode &parent = Node(Node(node).Parent);
  std::erase(parent.Children, node);
  std::erase(parent.Shown, node);
  // Descendants still link up to this node, so a walk from them ends at kNoNode.
  Node(node).Parent = kNoNode;
  Node(node).Row = -1;
}

int TNodeStore::Level(TNodeId node) const {
  // The root gives -1, its child 0 and a grandchild 1.
  int level = -1;
  for (TNodeId n = node; Valid(n) && n != kRootNode; n = Node(n).Parent)
    ++level;
  return level;
}

bool TNodeStore::IsShown(TNodeId node) const {
  if (!Valid(node) || node == kRootNode)
    return false;
  for (TNodeId n = node; n != kRootNode; n = Node(n).Parent) {
    // Tested before Node(n) is read, since a detached branch leads to an index of -1.
    if (n == kNoNode || !Node(n).Visible)
      return false;
  }
  return true;
}

bool TNodeStore::HasVisibleChild(TNodeId node) const {
  for (TNodeId child : Node(node).Children) {
    const TTreeNode &c = Node(child);
    if (c.Visible && !c.Filtered)
      return true;
  }
  return false;
}

void TNodeStore::ShowSubtree(TNodeId node) {
  for (TNodeId child : Node(node).Children) {
    TTreeNode &c = Node(child);
    // A filtered node hides its whole branch, so the descent stops here.
    if (c.Filtered)
      continue;
    c.Visible = true;
    ShowSubtree(child);
  }
}

void TNodeStore::SetVisibleRecursive(TNodeId node, bool visible) {
  for (TNodeId child : Node(node).Children) {
    Node(child).Visible = visible;
    SetVisibleRecursive(child, visible);
  }
}

void TNodeStore::RebuildShown() {
  for (TTreeNode &node : FNodes) {
    node.Shown.clear();
    for (TNodeId child : node.Children) {
      TTreeNode &c = FNodes[static_cast<size_t>(child)];
      if (c.Visible) {
        // With children A, B and C and B hidden, the rows become 0, -1 and 1.
        c.Row = static_cast<qint32>(node.Shown.size());
        node.Shown.push_back(child);
      } else {
        c.Row = -1;
      }
    }
  }
}

void TNodeStore::SetCheck(TNodeId node, TCheckState state) {
  if (!Valid(node))
    return;
  // Mixed is only a summary of the children and cannot be set on a whole subtree.
  if (state == TCheckState::Mixed)
    state = TCheckState::Checked;
  Node(node).Check = state;
  ForEachBelow(node, [&](TNodeId n) { Node(n).Check = state; });
  if (node != kRootNode)
    UpdateParentCheck(Node(node).Parent);
}

void TNodeStore::UpdateParentCheck(TNodeId node) {
  for (TNodeId n = node; Valid(n) && n != kRootNode; n = Node(n).Parent) {
    bool any = false, all = true;
    for (TNodeId child : Node(n).Children) {
      const TCheckState s = Node(child).Check;
      any = any || s != TCheckState::Unchecked;
      all = all && s == TCheckState::Checked;
    }
    const TCheckState s = all ? TCheckState::Checked : (any ? TCheckState::Mixed : TCheckState::Unchecked);
    // An unchanged node cannot change its ancestors' summary, so the climb ends early.
    if (Node(n).Check == s)
      break;
    Node(n).Check = s;
  }
}

int TNodeStore::CheckedCount() const {
  int count = 0;
  for (size_t i = 1; i < FNodes.size(); ++i)
    if (FNodes[i].Parent != kNoNode && FNodes[i].Check == TCheckState::Checked)
      ++count;
  return count;
}

bool TNodeStore::AllChecked() const {
  for (size_t i = 1; i < FNodes.size(); ++i)
    if (FNodes[i].Parent != kNoNode && FNodes[i].Check != TCheckState::Checked)
      return false;
  return true;
}

// Giving every node the same state keeps parents and children consistent without any propagation.
void TNodeStore::CheckAll(TCheckState state) {
  for (TTreeNode &node : FNodes)
    node.Check = state;
}
