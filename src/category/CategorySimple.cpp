/*
 * Lists terminals under their service providers, or directly at the root when the operator works
 * without the provider level. The fill first settles the column set for that mode, then adds nodes
 * that refer to the provider and terminal objects. Text, comparison and search later branch on the
 * node kind and read those objects, so a cell shows their current state. The group mode derives
 * from this class and reuses these branches.
 */
#include "category/CategorySimple.h"

namespace {
int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

const QStringList &ProviderColumns() {
  static const QStringList columns = {QString(), QStringLiteral("№"), QStringLiteral("В сети"),
                                      QStringLiteral("Всего")};
  return columns;
}
} // namespace

TSimpleTerminalCategory::TSimpleTerminalCategory(QObject *formHandle) : TARMClientCategory(formHandle) {
  FName = QStringLiteral("Узлы учета. Режим показа: Простой");
  FDefaultSortColumn = 0;
  SetActions({});
  FColumns.Assign(ProviderColumns());
}

void TSimpleTerminalCategory::UseColumns(const QStringList &names) {
  // The count is compared first, which keeps the loop within the existing columns. An unchanged
  // list returns early and spares the header a rebuild.
  bool same = FColumns.Count() == names.size();
  for (int i = 0; same && i < names.size(); ++i)
    same = FColumns.Column(i)->Name == names[i];
  if (same)
    return;
  FColumns.Assign(names);
  SetupHeader();
}

bool TSimpleTerminalCategory::FillvstList(ITreeView *tree) {
  if (!TARMClientCategory::FillvstList(tree))
    return false;
  // The column set follows the mode at every fill, so a later session of an
  // operator with the other role gets its own header back.
  UseColumns(WithoutServiceProvider() ? QStringList{QString(), QString()} : ProviderColumns());
  // Checked after the columns are set, so the header fits the mode even with no provider list.
  if (!Providers())
    return true;
  qint64 providerIndex = 0;
  for (TServiceProvider &provider : *Providers()) {
    ++providerIndex;
    // Without the provider level the terminals of each provider go straight to the root.
    TNodeId parent = kRootNode;
    if (!WithoutServiceProvider())
      parent = FStore.Add(kRootNode, TCategoryNodeData::Make(nkServiceProvider, &provider, providerIndex));
    qint64 terminalIndex = 0;
    for (TTerminalLink &entry : provider.Terminals) {
      // Skipped entries count too, so numbers may have gaps: 1 and 3 when the second is filtered
      // out. Counting restarts for each provider, so root terminals can share a number.
      ++terminalIndex;
      if (entry.Terminal && !entry.Terminal->Filtered())
        AddTerminal(parent, entry.Terminal, terminalIndex);
    }
  }
  return true;
}

QString TSimpleTerminalCategory::vstListGetText(TNodeId node, int column) const {
  if (!FStore.Valid(node))
    return QString();
  const TCategoryNodeData &data = FStore.Data(node);
  switch (data.Kind) {
  case nkServiceProvider: {
    const TServiceProvider *p = data.ServiceProvider();
    // A phone of blanks counts as missing. Name "A" with phone "123" gives "A (тел.: 123)", and
    // with an empty phone just "A".
    if (column == 0)
      return p->Phone.trimmed().isEmpty() ? p->Name : p->Name + QStringLiteral(" (тел.: ") + p->Phone + QLatin1Char(')');
    if (column == 2)
      return QString::number(p->GetOnlineTerminalsCount());
    if (column == 3)
      return QString::number(p->TerminalsCount());
    return QString();
  }
  case nkTerminal:
    if (column == 0)
      return data.Terminal()->AddressToStr();
    if (column == 1)
      return QString::number(data.Terminal()->Serial);
    return QString();
  case nkDevice: return column == 0 ? data.Device()->Caption() : QString();
  case nkPulseChannel: return column == 0 ? data.PulseChannel()->ToStr() : QString();
  default: return QString();
  }
}

bool TSimpleTerminalCategory::vstListGetCellIsEmpty(TNodeId node, int column) const {
  // Column 1 holds a terminal's serial number, so only columns 2 and 3 come out empty.
  return IsTerminalNode(node) && column != 0 && vstListGetText(node, column).isEmpty();
}

int TSimpleTerminalCategory::CompareCounts(const TTerminalLinks &a, const TTerminalLinks &b, int column) const {
  if (column == 2)
    return Sign(OnlineTerminalsCount(a) - OnlineTerminalsCount(b));
  // Compares the number of links, including null and filtered ones: 5 against 3 gives 1.
  if (column == 3)
    return Sign(qint64(a.size()) - qint64(b.size()));
  return 0;
}

int TSimpleTerminalCategory::vstListCompareNodes(TNodeId a, TNodeId b, int column) const {
  const TCategoryNodeKind kind = FStore.Kind(a);
  // Nodes of different kinds have no order between them and compare as equal.
  if (kind != FStore.Kind(b))
    return 0;
  switch (kind) {
  case nkServiceProvider:
    if (column == 0)
      return CompareNameNodes(a, b);
    return CompareCounts(FStore.Data(a).ServiceProvider()->Terminals, FStore.Data(b).ServiceProvider()->Terminals,
                         column);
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

bool TSimpleTerminalCategory::IsNodeMatch(ITreeView *tree, const QString &text, TNodeId node) {
  switch (FStore.Kind(node)) {
  case nkServiceProvider: return MatchProvider(node, text);
  case nkTerminal: return MatchTerminal(node, text);
  case nkDevice: return MatchDevice(node, text);
  case nkPulseChannel: return MatchPulseChannel(node, text);
  default: return false;
  }
}
