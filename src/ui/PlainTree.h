#pragma once
// Helpers for a plain tree of addresses, terminals, meters and pulse
// channels (the layout below), each node holding a pointer to its record:
//   levels 0-3  address entries (TAddress) by address level
//   level 4     terminal (TTerminal), standing for its object
//   level 5     meter (TDevice)
//   level 6     pulse channel (TPulseChannel)
// None throws; bad input gives false, none or "equal".
#include "core/Types.h"

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// The record a node stands for (not owned), kept in column 0.
void SetNodeRecord(QTreeWidgetItem *node, const void *record);
const void *NodeRecord(const QTreeWidgetItem *node);
// 0 for a top-level node; -1 for none.
int NodeLevel(const QTreeWidgetItem *node);

bool IsNodeLevelTerminal(const QTreeWidgetItem *node);
bool IsNodeLevelObject(const QTreeWidgetItem *node);
bool IsNodeLevelDevice(const QTreeWidgetItem *node);
bool IsNodeLevelPulseChannel(const QTreeWidgetItem *node);
bool IsNodeLevelAddress(const QTreeWidgetItem *node, int addressLevel);
// The check box of column 0 is ticked.
bool IsNodeChecked(const QTreeWidgetItem *node);

TTerminal *GetTerminal(const QTreeWidgetItem *node);
// On a pulse channel node: the meter above it, with that channel selected;
// on a meter node: the meter with no channel selected.
TDevice *GetDevice(const QTreeWidgetItem *node);
TPulseChannel *GetPulseChannel(const QTreeWidgetItem *node);

// Orders the node's children by the order of its level; false for a node
// without a record.
bool SortTreeViewNode(QTreeWidgetItem *node);
// A comparison of two nodes for sorting a whole tree; descending when
// `data` is not 0.
int SortTreeViewNode(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int data);
// Sorts every level of the tree with the comparison above.
bool SortTreeView(QTreeWidget *tree, int data);
// Expands (not recursively) every node of level 0 or 1.
bool ExpandTreeNode(QTreeWidget *tree);

// Reorders the children of `parent` by `compare` (negative: first first),
// stable, keeping expansion, selection and the current node.
void SortTreeWidgetChildren(QTreeWidgetItem *parent,
                            const std::function<int(const QTreeWidgetItem *, const QTreeWidgetItem *)> &compare);
