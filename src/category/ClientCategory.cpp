/*
 * Links the separately loaded providers, object groups, addresses and terminals by their RIDs,
 * then filters, paints, sorts and searches the tree nodes that point at those records. A fill
 * starts in FillvstList, which links the records, marks the caches stale and reserves the store;
 * AddTerminal and AddDevices then add nodes holding bare pointers into the lists, so the lists
 * must stay in place while the nodes live. AfterFill prepares the sort keys and search texts
 * through RunAside; if that fails, PrepareSort and EnsureSearchTexts build them on first use. Both
 * caches depend on node numbers, so NodesChanged has to run whenever the nodes are replaced.
 */
#include "category/ClientCategory.h"

#include "category/Icons.h"
#include "category/WaitCursor.h"

#include <QHash>

#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

const QString kAbnormalSituationText = QStringLiteral("Возникла нештатная ситуация");

namespace {

// The whole text has to match, apart from case: a longer message that merely contains the phrase
// is an ordinary error.
bool IsAbnormal(const QString &errorText) {
  return errorText.compare(kAbnormalSituationText, Qt::CaseInsensitive) == 0;
}

const TOptionsTerminalFilter &AllOptions() {
  static const TOptionsTerminalFilter all{true, true, true, true, true, true, true, true, true};
  return all;
}

} // namespace

TARMClientCategory::TARMClientCategory(QObject *formHandle) : TCategory(formHandle) {}

// Valid is tested before Node, which is then read by number. The root and a node without a parent
// are of no kind here, whatever their data says.
bool TARMClientCategory::IsKind(TNodeId node, TCategoryNodeKind kind) const {
  return node != kRootNode && FStore.Valid(node) && FStore.Node(node).Parent != kNoNode &&
         FStore.Kind(node) == kind;
}

// Hands out the caller's own filter object, not a copy, so a changed option counts at the next
// match without rebuilding any texts.
const TOptionsTerminalFilter &TARMClientCategory::SearchOptions() const {
  return FTerminalFilter ? *FTerminalFilter : AllOptions();
}

// ---- linking ----

void TARMClientCategory::TransformTerminals() {
  if (!FTerminals)
    return;
  // Every link is set afresh: nothing may point into lists of an earlier load.
  for (TTerminal &t : *FTerminals) {
    t.Provider = nullptr;
    t.Address = nullptr;
  }

  if (FProviders) {
    // One lookup per link instead of a scan of all terminals. The pointers stay good because
    // nothing below adds or removes a terminal.
    QHash<qint32, TTerminal *> byRid;
    byRid.reserve(FTerminals->Count());
    for (TTerminal &t : *FTerminals)
      byRid.insert(t.RID, &t); // a repeated RID: the later terminal, as a scan would end
    for (TServiceProvider &provider : *FProviders) {
      for (TTerminalLink &entry : provider.Terminals) {
        // A RID with no loaded terminal leaves a null link, so readers of provider.Terminals have
        // to check it.
        entry.Terminal = byRid.value(entry.RID, nullptr);
        // A terminal under several providers keeps the last of them.
        if (entry.Terminal)
          entry.Terminal->Provider = &provider;
      }
    }
  }

  if (FObjectsGroups) {
    // Holds indexes, and several per RID: when groups repeat a RID, each of them receives the
    // terminal.
    QHash<qint32, std::vector<size_t>> groupsByRid;
    // filled[i] is the next free slot of group i. Slots the terminals do not reach keep the null
    // link set in the loop below.
    std::vector<size_t> filled(FObjectsGroups->size(), 0);
    for (size_t i = 0; i < FObjectsGroups->size(); ++i) {
      TGroupObject &group = (*FObjectsGroups)[i];
      groupsByRid[group.RID].push_back(i);
      for (TTerminalLink &entry : group.Terminals)
        entry.Terminal = nullptr;
    }
    int overflow = 0;
    for (TTerminal &t : *FTerminals) {
      auto it = groupsByRid.constFind(t._ObjectGroup.RID);
      if (it == groupsByRid.constEnd())
        continue;
      for (size_t gi : it.value()) {
        TGroupObject &group = (*FObjectsGroups)[gi];
        // The server sends only the number of a group's terminals; more
        // terminals naming the group than that still belong to it.
        if (filled[gi] >= group.Terminals.size()) {
          // With 2 slots and a third matching terminal, filled is 2 and equals the size, so a slot
          // is appended and the terminal goes into index 2. The entry reference is taken after
          // this push, since growing the list may move its entries.
          group.Terminals.push_back(TTerminalLink{});
          ++overflow;
        }
        TTerminalLink &entry = group.Terminals[filled[gi]++];
        entry.RID = t.RID;
        entry.Terminal = &t;
      }
    }
    if (overflow > 0 && FLogs)
      FLogs->Add(QStringLiteral("Группы объектов: ТСД больше, чем сообщил сервер (%1 добавлено)").arg(overflow));
  }

  if (FAddress) {
    // Inner entries are included as well as the lowest ones, so a terminal may be linked at any
    // depth of the address tree.
    QHash<qint32, TAddress *> leaves;
    // Depth first, an entry before its children: the first entry with a RID wins.
    const auto walk = [&](TAddress *node, auto &&self) -> void {
      // RID 0 is kept out of the map; likewise a terminal whose AddressRID is 0 gets no address
      // instead of a lookup.
      if (node->RID != 0 && !leaves.contains(node->RID))
        leaves.insert(node->RID, node);
      for (const auto &child : node->FChilds)
        self(child.get(), self);
    };
    walk(FAddress, walk);
    for (TTerminal &t : *FTerminals)
      t.Address = t._Object.AddressRID != 0 ? leaves.value(t._Object.AddressRID, nullptr) : nullptr;
  }
}

// ---- filling ----

bool TARMClientCategory::FillvstList(ITreeView *tree) {
  // Without a tree the fill stops before it touches the links or the caches.
  if (!tree)
    return false;
  // Linking comes before any node is added, so nodes are made from records whose links belong to
  // this load.
  TransformTerminals();
  NodesChanged();
  // Room for every node the fill can add, so the store is not copied as it grows.
  size_t nodes = 1;
  if (FTerminals)
    for (const TTerminal &t : *FTerminals) {
      // A terminal with two meters, one of 3 channels and one of none, counts 1 + 2 + 3 = 6.
      // Filtered records are counted too, although AddDevices skips them.
      nodes += 1 + t.Devices.size();
      for (const TDevice &d : t.Devices)
        nodes += d.PulseChannels.size();
    }
  if (FProviders)
    nodes += FProviders->size();
  if (FObjectsGroups)
    nodes += FObjectsGroups->size();
  if (FAddress) {
    const auto count = [](const TAddress *node, auto &&self) -> size_t {
      size_t n = 1;
      for (const auto &child : node->FChilds)
        n += self(child.get(), self);
      return n;
    };
    nodes += count(FAddress, count);
  }
  FStore.Reserve(nodes);
  return true;
}

// Only the flags drop; the vectors keep their old contents, which must not be read by node number
// until they are rebuilt.
void TARMClientCategory::NodesChanged() {
  FKeysValid = false;
  FSearchTextsValid = false;
  FTextMatchValid = false;
}

TNodeId TARMClientCategory::AddTerminal(TNodeId parent, TTerminal *terminal, qint64 index) {
  const TNodeId node = FStore.Add(parent, TCategoryNodeData::Make(nkTerminal, terminal, index));
  AddDevices(node, terminal);
  return node;
}

void TARMClientCategory::AddDevices(TNodeId terminalNode, TTerminal *terminal) {
  qint64 deviceIndex = 0;
  for (TDevice &device : terminal->Devices) {
    // Counted before the filter test: of three meters with the second filtered, the nodes carry
    // the indexes 1 and 3. Skipping a meter also skips all its channels.
    ++deviceIndex;
    if (device.Filtered())
      continue;
    const TNodeId deviceNode = FStore.Add(terminalNode, TCategoryNodeData::Make(nkDevice, &device, deviceIndex));
    qint64 channelIndex = 0;
    for (TPulseChannel &channel : device.PulseChannels) {
      ++channelIndex;
      if (!channel.Filtered)
        FStore.Add(deviceNode, TCategoryNodeData::Make(nkPulseChannel, &channel, channelIndex));
    }
  }
}

// ---- meter filter ----

void TARMClientCategory::SetFilter(TTreeShowMeterFilter value) {
  // The value is kept even if a list is still missing and FilterTerminals returns at once; a later
  // call of FilterTerminals then applies it.
  FFilter = value;
  FilterTerminals();
}

void TARMClientCategory::FilterTerminals() {
  if (!FProviders || !FTerminals || !FAddress)
    return;
  // A meter whose group is in the first set passes with everything below it; the second set lets
  // single pulse channels pass under meters that do not. With tsfElectricMeter, an electric
  // channel of a pulse meter therefore stays visible, and its meter with it, while the meter's
  // other channels are hidden.
  TSet<TDeviceGroup> groups;
  TSet<TPulseDeviceType> pulses;
  switch (FFilter) {
  case tsfAll:
    groups = {dvgHeatMeter, dvgElectricMeter, dvgPulseMeter};
    pulses = {pdtWaterMeter, pdtElectricMeter, pdtGasMeter};
    break;
  case tsfHeatMeter: groups = {dvgHeatMeter}; break;
  case tsfElectricMeter:
    groups = {dvgElectricMeter};
    pulses = {pdtElectricMeter};
    break;
  case tsfPulseMeter: groups = {dvgPulseMeter}; break;
  // No meter group passes here: a meter appears only as the parent of a water channel.
  case tsfWaterMeter: pulses = {pdtWaterMeter}; break;
  }
  TWaitCursor wait;
  BeginUpdate();
  // Everything is hidden first because FilterLevel only ever reveals nodes; a node left visible
  // from the previous filter would otherwise stay.
  for (TNodeId n = 1; n < FStore.Size(); ++n) {
    FStore.Node(n).Visible = false;
    FStore.Node(n).Filtered = true;
  }
  FilterLevel(kRootNode, groups, pulses);
  EndUpdate();
}

// Works from the bottom up: the result tells whether anything directly below the node passed, and
// the caller shows the node on that answer. A terminal or group with no matching meter thus
// disappears together with its meters.
bool TARMClientCategory::FilterLevel(TNodeId node, const TSet<TDeviceGroup> &groups,
                                     const TSet<TPulseDeviceType> &pulses) {
  bool any = false;
  for (TNodeId child : FStore.Children(node)) {
    const TCategoryNodeData &data = FStore.Data(child);
    bool pass = false;
    if (data.Kind == nkDevice) {
      // The channels of a passing meter are revealed without looking at their type.
      if (groups.Contains(data.Device()->Group)) {
        pass = true;
        const auto show = [&](TNodeId n, auto &&self) -> void {
          for (TNodeId c : FStore.Children(n)) {
            FStore.Node(c).Visible = true;
            FStore.Node(c).Filtered = false;
            self(c, self);
          }
        };
        show(child, show);
      } else {
        pass = FilterLevel(child, groups, pulses);
      }
    } else if (data.Kind == nkPulseChannel) {
      pass = pulses.Contains(data.PulseChannel()->PulseDevice.Type);
    } else if (IsContainerKind(data.Kind)) {
      pass = FilterLevel(child, groups, pulses);
      // A passing container opens its parent, not itself, so a terminal found by its meters comes
      // into view while its own expansion is left as it was.
      if (pass)
        FStore.Node(node).Expanded = true;
    }
    if (pass) {
      FStore.Node(child).Visible = true;
      FStore.Node(child).Filtered = false;
      any = true;
    }
  }
  return any;
}

// ---- colours and pictures ----

TTextStyle TARMClientCategory::vstListPaintText(TNodeId node, int column, bool selected, bool focused) const {
  TTextStyle style;
  const TCategoryNodeData &data = FStore.Data(node);
  if (const TTerminal *t = data.Terminal()) {
    // Returns before the selection test at the end, so the red of a terminal without a link
    // survives selection; the other colours give way to the highlight.
    if (!t->Status) {
      style.Color = TTextStyle::tcRed;
      style.KeepOnSelect = true;
      return style;
    }
    if (t->Devices.empty())
      style.Color = TTextStyle::tcRed;
    // The first meter with an error decides and the rest are not looked at: if its text is the
    // abnormal one, the terminal is underlined in the normal colour even when a later meter has
    // another error.
    for (const TDevice &d : t->Devices) {
      if (!d.Error)
        continue;
      if (IsAbnormal(d.ErrorText)) {
        style.Color = TTextStyle::tcWindowText;
        style.Underline = true;
      } else {
        style.Color = TTextStyle::tcRed;
      }
      break;
    }
  } else if (const TDevice *d = data.Device()) {
    // Falls back to the parent node's terminal when the meter has no link of its own.
    const TTerminal *t = d->Terminal ? d->Terminal : FStore.Data(FStore.Parent(node)).Terminal();
    if (d->Error || (t && !t->Status))
      style.Color = TTextStyle::tcRed;
    // Tested after the red rule so that it wins: an abnormal meter is shown in the normal colour
    // and underlined, even under a terminal without a link.
    if (IsAbnormal(d->ErrorText)) {
      style.Color = TTextStyle::tcWindowText;
      style.Underline = true;
    }
  }
  // Replaces the colour alone; an underline set above remains on the selected line.
  if (selected && focused)
    style.Color = TTextStyle::tcHighlightText;
  return style;
}

TNodeImage TARMClientCategory::vstListGetImageIndex(TNodeId node, int column) const {
  if (column != 0 || !FStore.Valid(node))
    return {};
  const TCategoryNodeData &data = FStore.Data(node);
  switch (data.Kind) {
  case nkTerminal: {
    if (!FShowSignalLevel)
      return {TNodeImage::ilKind, kiTerminal};
    const TTerminal *t = data.Terminal();
    // The link state comes before the operator, so a Wi-Fi terminal that is off gets picture 1,
    // and one that is on gets the picture of level 31 whatever its ping reports.
    if (!t->Status)
      return {TNodeImage::ilSignal, 1};
    if (t->_Operator.Self() == toWiFi)
      return {TNodeImage::ilSignal, 6};
    // Levels are matched exactly, not by range: 20 gives picture 4, while a value between the
    // steps, such as 17, falls to picture 1, the same as no link.
    switch (t->Ping.Signal.Level()) {
    case 10: return {TNodeImage::ilSignal, 2};
    case 15: return {TNodeImage::ilSignal, 3};
    case 20: return {TNodeImage::ilSignal, 4};
    case 25: return {TNodeImage::ilSignal, 5};
    case 31: return {TNodeImage::ilSignal, 6};
    default: return {TNodeImage::ilSignal, 1};
    }
  }
  case nkServiceProvider: return {TNodeImage::ilKind, kiProvider};
  case nkObjectsGroup: return {TNodeImage::ilKind, kiObjectsGroup};
  case nkAddress: return {TNodeImage::ilKind, kiAddress};
  case nkObject: return {TNodeImage::ilKind, kiObject};
  case nkDevice:
    switch (data.Device()->Group) {
    case dvgHeatMeter: return {TNodeImage::ilKind, kiHeatMeter};
    case dvgElectricMeter: return {TNodeImage::ilKind, kiElectricMeter};
    case dvgPulseMeter: return {TNodeImage::ilKind, kiPulseMeter};
    // Leaves the inner switch only, and the general meter picture below is returned.
    case dvgNone: break;
    }
    return {TNodeImage::ilKind, kiMeter};
  case nkPulseChannel: return {TNodeImage::ilKind, kiPulseChannel};
  case nkNone: break;
  }
  return {};
}

// ---- clicks ----

void TARMClientCategory::vstListNodeClick(const THitInfo &hit) {
  // Terminals the server sent without an identifier are not clickable.
  if (const TTerminal *t = FStore.Valid(hit.HitNode) ? FStore.Data(hit.HitNode).Terminal() : nullptr)
    if (t->RID == 0)
      return;
  TCategory::vstListNodeClick(hit);
}

void TARMClientCategory::DoNodeClick(ITreeView *tree, TVTNodeHitInfo &hitInfo) {
  // The base handling runs for every click, including one that hit no node; the checks below guard
  // only the selection and the typed handlers.
  TCategory::DoNodeClick(tree, hitInfo);
  const TNodeId node = hitInfo.Node;
  if (!FStore.Valid(node) || node == kRootNode)
    return;
  // The tree is optional, and a node that is not shown is not selected, though its handler still
  // runs.
  if (tree && FStore.IsShown(node))
    tree->SelectNode(node);
  const TCategoryNodeData &data = FStore.Data(node);
  switch (data.Kind) {
  // Each handler is tested first because calling an empty std::function throws. hitInfo is passed
  // on by reference, so what a handler changes in it reaches the caller.
  case nkServiceProvider:
    if (OnServiceProviderClick)
      OnServiceProviderClick(*data.ServiceProvider(), hitInfo);
    break;
  case nkObjectsGroup:
    if (OnObjectsGroupClick)
      OnObjectsGroupClick(*data.ObjectsGroup(), hitInfo);
    break;
  case nkAddress:
    if (OnAddressClick)
      OnAddressClick(*data.Address(), hitInfo);
    break;
  case nkObject:
    if (OnObjectClick)
      OnObjectClick(*data.TerminalObject(), hitInfo);
    break;
  case nkTerminal:
    if (OnTerminalClick)
      OnTerminalClick(*data.Terminal(), hitInfo);
    break;
  case nkDevice:
    if (OnDeviceClick)
      OnDeviceClick(*data.Device(), hitInfo);
    break;
  case nkPulseChannel:
    if (OnPulseChannelClick)
      OnPulseChannelClick(*data.PulseChannel(), hitInfo);
    break;
  case nkNone: break;
  }
}

// ---- sort keys ----

void TARMClientCategory::PrepareSort() {
  if (FKeysValid)
    return;
  // Ranks and keys are cleared together: the keys are made from FRanks and mean nothing against
  // another set of texts.
  FRanks.Clear();
  FTerminalKeys.clear();
  FDeviceKeys.clear();
  FStreetKeys.clear();
  FChannelKeys.clear();
  FNameKeys.clear();
  // Room for every key at once: the vectors are not copied as they grow.
  std::array<size_t, 8> kinds{};
  // The cap sends a kind beyond the array to its last slot instead of writing past the end.
  for (TNodeId n = 1; n < FStore.Size(); ++n)
    ++kinds[std::min<size_t>(FStore.Node(n).Data.Kind, kinds.size() - 1)];
  FTerminalKeys.reserve(kinds[nkTerminal]);
  FDeviceKeys.reserve(kinds[nkDevice]);
  FChannelKeys.reserve(kinds[nkPulseChannel]);
  FStreetKeys.reserve(kinds[nkAddress]);
  FNameKeys.reserve(kinds[nkServiceProvider] + kinds[nkObjectsGroup]);
  QHash<const TTerminal *, qint32> terminalKeys; // a terminal shown twice shares its key
  terminalKeys.reserve(qsizetype(kinds[nkTerminal]));
  for (TNodeId n = 1; n < FStore.Size(); ++n) {
    TTreeNode &node = FStore.Node(n);
    const TCategoryNodeData &data = node.Data;
    switch (data.Kind) {
    case nkTerminal: {
      auto it = terminalKeys.constFind(data.Terminal());
      if (it != terminalKeys.constEnd()) {
        node.Key = it.value();
      } else {
        // The key is the index the new element is about to take, so it must be read before
        // push_back.
        node.Key = static_cast<qint32>(FTerminalKeys.size());
        FTerminalKeys.push_back(TTerminalKey::Make(FRanks, *data.Terminal()));
        terminalKeys.insert(data.Terminal(), node.Key);
      }
      break;
    }
    case nkDevice:
      node.Key = static_cast<qint32>(FDeviceKeys.size());
      FDeviceKeys.push_back(TDeviceKey::Make(FRanks, *data.Device()));
      break;
    case nkPulseChannel:
      node.Key = static_cast<qint32>(FChannelKeys.size());
      FChannelKeys.push_back(PulseChannelNumber(*data.PulseChannel()));
      break;
    case nkAddress:
      node.Key = static_cast<qint32>(FStreetKeys.size());
      FStreetKeys.push_back(TStreetHomeKey::Make(FRanks, data.Address()->Value));
      break;
    case nkServiceProvider:
      node.Key = static_cast<qint32>(FNameKeys.size());
      // Providers and groups share one vector, which lets CompareNameNodes compare nodes of either
      // kind.
      FNameKeys.push_back(FRanks.Intern(data.ServiceProvider()->Name));
      break;
    case nkObjectsGroup:
      node.Key = static_cast<qint32>(FNameKeys.size());
      FNameKeys.push_back(FRanks.Intern(data.ObjectsGroup()->Name));
      break;
    // These nodes get no key, so they must not be passed to the comparisons below.
    case nkObject:
    case nkNone: break;
    }
  }
  // Runs after the last text is interned and before any comparison; a text added later would need
  // a full rebuild.
  FRanks.Finish();
  FKeysValid = true;
}

// Like the four comparisons after it, reads the key unchecked: PrepareSort must have run since the
// last fill, and both nodes must be of the kind that owns the vector. Key 3 of a terminal and key
// 3 of a meter index different vectors.
int TARMClientCategory::CompareTerminalNodes(TNodeId a, TNodeId b) const {
  return CompareKeys(FRanks, FTerminalKeys[size_t(FStore.Node(a).Key)], FTerminalKeys[size_t(FStore.Node(b).Key)]);
}

int TARMClientCategory::CompareDeviceNodes(TNodeId a, TNodeId b) const {
  return CompareKeys(FRanks, FDeviceKeys[size_t(FStore.Node(a).Key)], FDeviceKeys[size_t(FStore.Node(b).Key)]);
}

int TARMClientCategory::ComparePulseChannelNodes(TNodeId a, TNodeId b) const {
  return CompareNumbers(FChannelKeys[size_t(FStore.Node(a).Key)], FChannelKeys[size_t(FStore.Node(b).Key)]);
}

int TARMClientCategory::CompareStreetHomeNodes(TNodeId a, TNodeId b) const {
  return CompareKeys(FRanks, FStreetKeys[size_t(FStore.Node(a).Key)], FStreetKeys[size_t(FStore.Node(b).Key)]);
}

int TARMClientCategory::CompareNameNodes(TNodeId a, TNodeId b) const {
  return FRanks.Compare(FNameKeys[size_t(FStore.Node(a).Key)], FNameKeys[size_t(FStore.Node(b).Key)]);
}

// ---- search rules ----

void TARMClientCategory::AfterFill() {
  // The search texts and sort keys of 20,000 terminals take a while: they
  // are made on the server's thread, where nothing changes the nodes or the
  // lists meanwhile and the window only paints them.
  TSearchTexts texts;
  // The texts go into a local object, so FSearchTexts stays whole until the swap; the sort keys
  // are written straight into the members.
  if (!RunAside([&] {
        BuildSearchTexts(texts);
        PrepareSort();
        return true;
      }))
    return; // made here when first needed
  std::swap(FSearchTexts, texts);
  FSearchTextsValid = true;
  // The stored matches are indexed by text number, and the new texts are numbered afresh.
  FTextMatchValid = false;
  // The previous texts are freed there too.
  RunAside([&] {
    texts = {};
    return true;
  });
}

// Does not use the node number, so a record keeps its key across fills; two nodes showing the same
// terminal have equal keys.
qint64 TARMClientCategory::NodeKey(TNodeId node) const {
  const TCategoryNodeData &d = FStore.Data(node);
  const auto id = [](const auto *record) -> qint32 { return record ? record->RID : 0; };
  qint32 rid = 0;
  if (d.Kind == nkServiceProvider)
    rid = id(d.ServiceProvider());
  else if (d.Kind == nkObjectsGroup)
    rid = id(d.ObjectsGroup());
  else if (d.Kind == nkAddress)
    rid = id(d.Address());
  else if (d.Kind == nkObject)
    rid = id(d.TerminalObject());
  else if (d.Kind == nkTerminal)
    rid = id(d.Terminal());
  else if (d.Kind == nkDevice)
    rid = id(d.Device());
  else if (d.Kind == nkPulseChannel && d.PulseChannel())
    rid = d.PulseChannel()->ChannelRID;
  else
    return 0;
  // The kind goes in the upper half: kind value 2 with RID 5 gives 3 * 2^32 + 5. Adding 1 keeps a
  // real record from yielding 0, the answer for a node without a kind, and the unsigned cast stops
  // a negative RID from spilling into the kind bits.
  return (qint64(d.Kind) + 1) << 32 | quint32(rid);
}

void TARMClientCategory::EnsureSearchTexts() {
  // The size test also catches nodes added since the texts were built, for which the Node table
  // would have no entry.
  if (FSearchTextsValid && FSearchTexts.Node.size() == size_t(FStore.Size()))
    return;
  BuildSearchTexts(FSearchTexts);
  FSearchTextsValid = true;
  FTextMatchValid = false;
}

// Writes to out alone, which lets AfterFill build a new set beside the one in use.
void TARMClientCategory::BuildSearchTexts(TSearchTexts &out) const {
  out.Chars.clear();
  out.Start.clear();
  // Starts each node with three times text 0, so kinds with fewer texts need no special case when
  // matching.
  out.Node.assign(size_t(FStore.Size()), {0, 0, 0});
  out.Chars.reserve(size_t(FStore.Size()) * 24);
  out.Start.reserve(size_t(FStore.Size()) * 2);
  // Text 0: the empty text.
  out.Start.push_back(0);
  // Start holds one entry more than there are texts, so the end of text i can be read from Start[i
  // + 1]. Adding "AB" next makes Chars 0, A, B, 0 and Start 0, 1, 4, and add returns 3 - 2 = 1.
  out.Chars.push_back(0);
  out.Start.push_back(1);
  const auto add = [&](const char16_t *text, qsizetype size) -> quint32 {
    if (size <= 0)
      return 0;
    out.Chars.insert(out.Chars.end(), text, text + size);
    out.Chars.push_back(0);
    out.Start.push_back(quint32(out.Chars.size()));
    return quint32(out.Start.size() - 2);
  };
  const auto upper = [&](const QString &text) -> quint32 {
    // The size is taken from the converted text, since upper-casing can lengthen it (ß becomes
    // SS).
    const QString u = text.toUpper();
    return add(reinterpret_cast<const char16_t *>(u.utf16()), u.size());
  };
  // Model, group and operator names repeat; their texts are kept once.
  constexpr quint32 kNone = std::numeric_limits<quint32>::max();
  std::array<quint32, 256> models;
  std::array<quint32, 4> groups;
  std::array<quint32, 5> operators;
  // An unfilled slot needs a mark other than 0, because 0 is a valid result: the number of the
  // empty text.
  models.fill(kNone);
  groups.fill(kNone);
  operators.fill(kNone);
  QHash<QString, quint32> shared;
  const auto once = [&](quint32 &slot, const QString &text) {
    if (slot == kNone)
      slot = upper(text);
    return slot;
  };
  // For names that come as plain strings, with no small number to index an array by.
  const auto pooled = [&](const QString &text) {
    auto it = shared.constFind(text);
    if (it == shared.constEnd())
      it = shared.insert(text, upper(text));
    return it.value();
  };
  for (TNodeId n = 1; n < FStore.Size(); ++n) {
    const TCategoryNodeData &data = FStore.Data(n);
    auto &ids = out.Node[size_t(n)];
    switch (data.Kind) {
    case nkServiceProvider: ids[0] = upper(data.ServiceProvider()->Name); break;
    case nkObjectsGroup: ids[0] = upper(data.ObjectsGroup()->Name); break;
    case nkAddress: ids[0] = upper(data.Address()->Value); break;
    case nkTerminal: {
      const TTerminal *t = data.Terminal();
      char digits[16];
      // to_chars adds no closing zero, so the length comes from r.ptr; the digits are ASCII and
      // widen one to one.
      const auto r = std::to_chars(digits, digits + sizeof digits, t->Serial);
      char16_t wide[16];
      for (char *c = digits; c < r.ptr; ++c)
        wide[c - digits] = char16_t(*c);
      ids[0] = add(wide, r.ptr - digits);
      // One text serves three search options, see MatchTerminal.
      ids[1] = upper(t->AddressToStr());
      ids[2] = once(operators[size_t(t->_Operator.Self()) % operators.size()], t->_Operator.Caption());
      break;
    }
    case nkDevice: {
      const TDevice *d = data.Device();
      ids[0] = upper(d->Serial);
      ids[1] = once(models[d->_Type], d->TypeToStr());
      ids[2] = once(groups[size_t(d->Group) % groups.size()], d->GroupToStr());
      break;
    }
    case nkPulseChannel: {
      const TPulseDevice &p = data.PulseChannel()->PulseDevice;
      ids[0] = upper(p.Serial);
      ids[1] = pooled(p.Name);
      ids[2] = pooled(p._Type);
      break;
    }
    case nkObject:
    case nkNone: break;
    }
  }
}

const QString &TARMClientCategory::UpperSearchText(const QString &text) {
  // The null test makes the very first call convert even an empty text, which would equal the
  // unset FLastText.
  if (text != FLastText || FLastUpper.isNull()) {
    FLastText = text;
    FLastUpper = text.toUpper();
  }
  return FLastUpper;
}

// The result is indexed by text number, not by node, and holds until the next call with another
// text or a rebuild of the texts.
const quint8 *TARMClientCategory::TextMatches(const QString &text) {
  // Comes first because a rebuild clears FTextMatchValid, which is tested next.
  EnsureSearchTexts();
  // A search passes one text to every node: the same characters in memory.
  if (FTextMatchValid && text.size() == FTextMatchFor.size() &&
      (text.constData() == FTextMatchFor.constData() || text == FTextMatchFor))
    return FTextMatch.data();
  // The shared copy keeps the character buffer alive, so an equal address and size later really
  // mean the same text.
  FTextMatchFor = text;
  FTextMatchValid = true;
  const QString &u = UpperSearchText(text);
  const TSearchTexts &s = FSearchTexts;
  const size_t count = s.Start.size() - 1;
  const std::u16string_view part(reinterpret_cast<const char16_t *>(u.utf16()), size_t(u.size()));
  // An empty search text is found in every text, the empty one included, and has no first
  // character for the scan below.
  if (part.empty() || part.find(char16_t(0)) != std::u16string_view::npos) {
    // Text by text: a zero in the search text would match across texts.
    FTextMatch.assign(count, 0);
    // The 1 taken off leaves out the closing zero of each text.
    for (size_t i = 0; i < count; ++i)
      FTextMatch[i] = std::u16string_view(s.Chars.data() + s.Start[i], s.Start[i + 1] - 1 - s.Start[i]).find(part) !=
                      std::u16string_view::npos;
    return FTextMatch.data();
  }
  FTextMatch.assign(count, 0);
  // One scan of all the characters; after a hit the rest of its text is skipped.
  const char16_t *chars = s.Chars.data();
  const size_t total = s.Chars.size(), m = part.size();
  const char16_t first = part[0];
  size_t id = 0;
  // A hit cannot span two texts: a zero lies between them and the search text has none. With the
  // texts "AB" and "BC" at 1 and 4, searching "B" hits at 2, marks text 1 and jumps to 4, hits
  // there, marks text 2 and ends at 7.
  for (size_t i = 0; i + m <= total;) {
    if (chars[i] != first || std::memcmp(chars + i + 1, part.data() + 1, (m - 1) * sizeof(char16_t)) != 0) {
      ++i;
      continue;
    }
    // Positions only grow, so id never goes back and the whole scan walks Start once.
    while (s.Start[id + 1] <= i)
      ++id;
    FTextMatch[id] = 1;
    i = s.Start[id + 1];
  }
  return FTextMatch.data();
}

bool TARMClientCategory::MatchProvider(TNodeId node, const QString &text) {
  // The option is tested before TextMatches, so a switched-off provider search costs no scan.
  if (!IsProviderNode(node) || !SearchOptions().ByObjectServiceProvider)
    return false;
  const quint8 *m = TextMatches(text);
  return m[FSearchTexts.Node[size_t(node)][0]];
}

bool TARMClientCategory::MatchTerminal(TNodeId node, const QString &text) {
  if (!IsTerminalNode(node))
    return false;
  // Must precede taking ids: the call may rebuild FSearchTexts and with it the array ids refers
  // to.
  const quint8 *m = TextMatches(text);
  // Options choose among finished matches, so switching one does not cause a new scan. Address,
  // object name and object type share ids[1], and any one of them is enough to search it.
  const TOptionsTerminalFilter &o = SearchOptions();
  const auto &ids = FSearchTexts.Node[size_t(node)];
  // The serial is digits: its upper case is itself.
  return (o.BySerial && m[ids[0]]) || ((o.ByAddress || o.ByObjectName || o.ByObjectType) && m[ids[1]]) ||
         (o.ByOperatorName && m[ids[2]]);
}

bool TARMClientCategory::MatchDevice(TNodeId node, const QString &text) {
  if (!IsDeviceNode(node))
    return false;
  const quint8 *m = TextMatches(text);
  const TOptionsTerminalFilter &o = SearchOptions();
  const auto &ids = FSearchTexts.Node[size_t(node)];
  return (o.ByDeviceSerial && m[ids[0]]) || (o.ByDeviceType && m[ids[1]]) || (o.ByDeviceGroup && m[ids[2]]);
}

bool TARMClientCategory::MatchPulseChannel(TNodeId node, const QString &text) {
  if (!IsPulseChannelNode(node))
    return false;
  const quint8 *m = TextMatches(text);
  const TOptionsTerminalFilter &o = SearchOptions();
  const auto &ids = FSearchTexts.Node[size_t(node)];
  // The type option covers both the name and the type of the pulse device; the group option has no
  // part here.
  return (o.ByDeviceSerial && m[ids[0]]) || (o.ByDeviceType && (m[ids[1]] || m[ids[2]]));
}

bool TARMClientCategory::MatchName(TNodeId node, const QString &text) {
  // The kind is read without the checks of IsKind, so the node must be valid. No search option is
  // consulted: a provider matches here even when MatchProvider would refuse it.
  const TCategoryNodeKind kind = FStore.Kind(node);
  if (kind != nkObjectsGroup && kind != nkAddress && kind != nkServiceProvider)
    return false;
  const quint8 *m = TextMatches(text);
  return m[FSearchTexts.Node[size_t(node)][0]];
}
