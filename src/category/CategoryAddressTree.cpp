/*
 * Builds a tree of address entries and hangs terminals under the street-level ones. A fill groups
 * the unfiltered terminals by address pointer, walks the address entries to make nodes, then adds
 * the size of each group to the totals of its node and that node's ancestors. Text and comparison
 * read these totals by node id, so they hold for the latest fill alone. Terminals without an
 * address share one entry owned by the category, FNoAddress, which is recognised by its pointer.
 */
#include "category/CategoryAddressTree.h"

#include "core/TerminalState.h"

#include <QHash>

namespace {
int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
constexpr quint8 kStreetLevel = 3;
} // namespace

TAddressTreeTerminalCategory::TAddressTreeTerminalCategory(QObject *formHandle) : TARMClientCategory(formHandle) {
  FName = QStringLiteral("Узлы учета. Режим показа: Сложный (Адреса)");
  FDefaultSortColumn = 0;
  SetActions({});
  // The order matters: vstListGetText and vstListCompareNodes address these columns by number, 0
  // for the tree text, 1 for the serial number and 2 for the total.
  FColumns.Assign(QStringList{QString(), QStringLiteral("№"), QStringLiteral("Всего")});
  FNoAddress.Value = NoAddressCaption();
  FNoAddress._Type = kStreetLevel;
  FNoAddress.RID = -1; // no entry of the server's tree has it
}

QString TAddressTreeTerminalCategory::NoAddressCaption() { return QStringLiteral("Адрес не указан"); }

int TAddressTreeTerminalCategory::TerminalsTotal(TNodeId node) const { return FTerminalsTotal.value(node, 0); }

bool TAddressTreeTerminalCategory::FillvstList(ITreeView *tree) {
  // Cleared ahead of the base fill, so totals of earlier nodes are gone even when that fill fails.
  FTerminalsTotal.clear();
  if (!TARMClientCategory::FillvstList(tree))
    return false;
  if (!Address())
    return true;
  // The terminals of each address leaf, in list order (one pass over the
  // list); those without an address get a group of their own.
  QHash<const TAddress *, std::vector<std::pair<TTerminal *, qint64>>> byAddress;
  if (Terminals()) {
    qint64 index = 0;
    for (TTerminal &t : *Terminals()) {
      // Counted before the filter test, so the index is the place in the whole list: with the
      // second of three terminals filtered out, the others keep 1 and 3.
      ++index;
      if (!t.Filtered())
        byAddress[t.Address ? t.Address : &FNoAddress].push_back({&t, index});
    }
  }
  // "Всего" of an address counts the terminals below it, at every level.
  const auto addTerminals = [&](TNodeId node, const TAddress *entry) {
    auto it = byAddress.constFind(entry);
    if (it == byAddress.constEnd())
      return;
    for (const auto &[terminal, terminalIndex] : it.value())
      AddTerminal(node, terminal, terminalIndex);
    const int n = static_cast<int>(it.value().size());
    // Climbs to just below the root: 2 terminals on a street nested in two other entries add 2 to
    // each of the three nodes.
    for (TNodeId p = node; p != kRootNode && p != kNoNode; p = FStore.Parent(p))
      FTerminalsTotal[p] += n;
  };
  const auto add = [&](TNodeId parent, TAddress *entry, auto &&self) -> void {
    qint64 index = 0;
    for (const auto &child : entry->FChilds) {
      ++index;
      const TNodeId node = FStore.Add(parent, TCategoryNodeData::Make(nkAddress, child.get(), index));
      self(node, child.get(), self);
      // Done after the recursion, so nested entries enter the store ahead of the terminals.
      if (child->_Type == kStreetLevel)
        addTerminals(node, child.get());
    }
  };
  // Regions get no nodes: their entries go to the root.
  for (const auto &region : Address()->FChilds)
    add(kRootNode, region.get(), add);
  // The group exists only when some unfiltered terminal lacks an address; it bypasses the level
  // test in add.
  if (byAddress.contains(&FNoAddress))
    addTerminals(FStore.Add(kRootNode, TCategoryNodeData::Make(nkAddress, &FNoAddress, 0)), &FNoAddress);
  return true;
}

QString TAddressTreeTerminalCategory::vstListGetText(TNodeId node, int column) const {
  if (!FStore.Valid(node))
    return QString();
  const TCategoryNodeData &data = FStore.Data(node);
  switch (data.Kind) {
  case nkAddress: {
    if (column == 0)
      return data.Address()->Value;
    const int n = TerminalsTotal(node);
    return column == 2 && n > 0 ? QString::number(n) : QString();
  }
  case nkTerminal: {
    // A terminal counts no terminals: its "Всего" stays empty.
    const TTerminal *t = data.Terminal();
    // The parent node already shows the address, so the terminal shows its object instead.
    if (column == 0)
      return t->Address ? t->_Object.ToStr() : NoAddressLabel(*t);
    return column == 1 ? QString::number(t->Serial) : QString();
  }
  case nkDevice: return column == 0 ? data.Device()->Caption() : QString();
  case nkPulseChannel: return column == 0 ? data.PulseChannel()->ToStr() : QString();
  default: return QString();
  }
}

bool TAddressTreeTerminalCategory::vstListGetCellIsEmpty(TNodeId node, int column) const {
  return IsTerminalNode(node) && column != 0 && vstListGetText(node, column).isEmpty();
}

int TAddressTreeTerminalCategory::vstListCompareNodes(TNodeId a, TNodeId b, int column) const {
  const TCategoryNodeKind kind = FStore.Kind(a);
  if (kind != FStore.Kind(b))
    return 0;
  switch (kind) {
  case nkAddress: {
    // The group without an address stays after the addresses, either way round.
    const bool noA = FStore.Data(a).Address() == &FNoAddress, noB = FStore.Data(b).Address() == &FNoAddress;
    // The sign is turned for a descending order to cancel the reversal made by such a sort: with a
    // as the group, the result is 1 ascending and -1 descending.
    if (noA != noB && column == 0)
      return (noA ? 1 : -1) * (SortDirection() == Qt::DescendingOrder ? -1 : 1);
    if (column == 0)
      return CompareStreetHomeNodes(a, b);
    return column == 2 ? Sign(qint64(TerminalsTotal(a)) - TerminalsTotal(b)) : 0;
  }
  case nkTerminal:
    if (column == 0)
      return CompareTerminalNodes(a, b);
    if (column == 1)
      return CompareTerminals(FStore.Data(a).Terminal(), FStore.Data(b).Terminal());
    return 0;
  case nkDevice: return column == 0 ? CompareDeviceNodes(a, b) : 0;
  case nkPulseChannel: return column == 0 ? ComparePulseChannelNodes(a, b) : 0;
  default: return 0;
  }
}

bool TAddressTreeTerminalCategory::IsNodeMatch(ITreeView *tree, const QString &text, TNodeId node) {
  switch (FStore.Kind(node)) {
  case nkAddress: return MatchName(node, text); // whatever the search options say
  case nkTerminal: return MatchTerminal(node, text);
  case nkDevice: return MatchDevice(node, text);
  case nkPulseChannel: return MatchPulseChannel(node, text);
  default: return false;
  }
}
