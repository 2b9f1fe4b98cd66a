#include "category/CategoryAddressTree.h"

#include <QHash>

namespace {
int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
constexpr quint8 kStreetLevel = 3;
} // namespace

TAddressTreeTerminalCategory::TAddressTreeTerminalCategory(QObject *formHandle) : TARMClientCategory(formHandle) {
  FName = QStringLiteral("Узлы учета. Режим показа: Сложный (Адреса)");
  FDefaultSortColumn = 0;
  SetActions({});
  FColumns.Assign(QStringList{QString(), QStringLiteral("№"), QStringLiteral("Всего")});
}

bool TAddressTreeTerminalCategory::FillvstList(ITreeView *tree) {
  if (!TARMClientCategory::FillvstList(tree))
    return false;
  if (!Address())
    return true;
  // The terminals of each address leaf, in list order (one pass over the list).
  QHash<const TAddress *, std::vector<std::pair<TTerminal *, qint64>>> byAddress;
  if (Terminals()) {
    qint64 index = 0;
    for (TTerminal &t : *Terminals()) {
      ++index;
      if (t.Address && !t.Filtered())
        byAddress[t.Address].push_back({&t, index});
    }
  }
  const auto add = [&](TNodeId parent, TAddress *entry, auto &&self) -> void {
    qint64 index = 0;
    for (const auto &child : entry->FChilds) {
      ++index;
      const TNodeId node = FStore.Add(parent, TCategoryNodeData::Make(nkAddress, child.get(), index));
      self(node, child.get(), self);
      if (child->_Type == kStreetLevel) {
        auto it = byAddress.constFind(child.get());
        if (it != byAddress.constEnd())
          for (const auto &[terminal, terminalIndex] : it.value())
            AddTerminal(node, terminal, terminalIndex);
      }
    }
  };
  // Regions get no nodes: their entries go to the root.
  for (const auto &region : Address()->FChilds)
    add(kRootNode, region.get(), add);
  return true;
}

QString TAddressTreeTerminalCategory::vstListGetText(TNodeId node, int column) const {
  if (!FStore.Valid(node))
    return QString();
  const TCategoryNodeData &data = FStore.Data(node);
  const auto count = [&] {
    const int n = FStore.ChildCount(node);
    return n > 0 ? QString::number(n) : QString();
  };
  switch (data.Kind) {
  case nkAddress:
    if (column == 0)
      return data.Address()->Value;
    return column == 2 ? count() : QString();
  case nkTerminal: {
    const TTerminal *t = data.Terminal();
    if (column == 0)
      return t->Address ? t->_Object.ToStr() : QString();
    if (column == 1)
      return QString::number(t->Serial);
    return column == 2 ? count() : QString();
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
  const auto children = [&] { return Sign(qint64(FStore.ChildCount(a)) - FStore.ChildCount(b)); };
  switch (kind) {
  case nkAddress:
    if (column == 0)
      return CompareStreetHomeNodes(a, b);
    return column == 2 ? children() : 0;
  case nkTerminal:
    if (column == 0)
      return CompareTerminalNodes(a, b);
    if (column == 1)
      return CompareTerminals(FStore.Data(a).Terminal(), FStore.Data(b).Terminal());
    return column == 2 ? children() : 0;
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
