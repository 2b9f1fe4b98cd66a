/*
 * Shows object groups at the root with their terminals below. The fill replaces that of the simple
 * mode, while text, comparison and search handle group nodes here and leave the other kinds to the
 * base class.
 */
#include "category/CategoryObjectsGroups.h"

TObjectsGroupsTerminalCategory::TObjectsGroupsTerminalCategory(QObject *formHandle)
    : TSimpleTerminalCategory(formHandle) {
  FName = QStringLiteral("Узлы учета. Режим показа: Сложный (Ведомства)");
  FDefaultSortColumn = 0;
  SetActions({});
  // Columns 2 and 3 must keep these meanings, since the inherited CompareCounts and
  // SortUsesLinkState rely on the numbers. The fill never calls UseColumns, so this set stays.
  FColumns.Assign(QStringList{QString(), QStringLiteral("№"), QStringLiteral("В сети"), QStringLiteral("Всего")});
}

bool TObjectsGroupsTerminalCategory::FillvstList(ITreeView *tree) {
  // The common part only: the provider nodes of the simple mode are not wanted.
  if (!TARMClientCategory::FillvstList(tree))
    return false;
  if (!ObjectsGroups())
    return true;
  qint64 groupIndex = 0;
  for (TGroupObject &group : *ObjectsGroups()) {
    ++groupIndex;
    // Added before its terminals are looked at, so a group whose terminals are all filtered out
    // still appears.
    const TNodeId parent = FStore.Add(kRootNode, TCategoryNodeData::Make(nkObjectsGroup, &group, groupIndex));
    qint64 terminalIndex = 0;
    for (TTerminalLink &entry : group.Terminals) {
      ++terminalIndex;
      if (entry.Terminal && !entry.Terminal->Filtered())
        AddTerminal(parent, entry.Terminal, terminalIndex);
    }
  }
  return true;
}

QString TObjectsGroupsTerminalCategory::vstListGetText(TNodeId node, int column) const {
  // The base class has no case for groups and returns an empty text for them, which leads to the
  // switch below.
  const QString text = TSimpleTerminalCategory::vstListGetText(node, column);
  if (!text.isEmpty() || !IsObjectsGroupNode(node))
    return text;
  const TGroupObject *group = FStore.Data(node).ObjectsGroup();
  switch (column) {
  case 0: return group->Name;
  case 2: return QString::number(group->GetOnlineTerminalsCount());
  case 3: return QString::number(group->TerminalsCount());
  default: return QString();
  }
}

int TObjectsGroupsTerminalCategory::vstListCompareNodes(TNodeId a, TNodeId b, int column) const {
  if (IsObjectsGroupNode(a) && IsObjectsGroupNode(b)) {
    if (column == 0)
      return CompareNameNodes(a, b);
    return CompareCounts(FStore.Data(a).ObjectsGroup()->Terminals, FStore.Data(b).ObjectsGroup()->Terminals, column);
  }
  // Also takes a group paired with another kind, which compares as 0.
  return TSimpleTerminalCategory::vstListCompareNodes(a, b, column);
}

bool TObjectsGroupsTerminalCategory::IsNodeMatch(ITreeView *tree, const QString &text, TNodeId node) {
  if (TSimpleTerminalCategory::IsNodeMatch(tree, text, node))
    return true;
  // A group's name matches whatever the search options say.
  return IsObjectsGroupNode(node) && MatchName(node, text);
}
