/*
 * Gives the network's records their behaviour: display texts, signal scaling, the off-line
 * judgement, the terminal list and the address tree. Meters and terminals are copied in two steps:
 * the base struct takes the fields, then Repoint turns references that led into the source toward
 * the copy. Tree nodes do the same for their children through AdoptChildren. An address enters the
 * tree level by level, from the root to a leaf holding the RID, either through
 * TAddress::AddToTree, which scans siblings, or through TAddressTreeBuilder, which finds them in a
 * hash.
 */
#include "core/Types.h"

#include "core/AddressTreeBuilder.h"

#include "core/FormatSettings.h"
#include "core/Models.h"
#include "core/TerminalState.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

// ---- device type codes and groups ----

QString DeviceTypeToStr(quint8 deviceType) { return ModelOf(deviceType).Name; }

QString DeviceGroupToStr(TDeviceGroup group) {
  switch (group) {
  case dvgHeatMeter: return QStringLiteral("Теплосчетчик");
  case dvgElectricMeter: return QStringLiteral("Электросчетчик");
  case dvgPulseMeter: return QStringLiteral("Счетчик импульсов");
  case dvgNone: break;
  }
  return QStringLiteral("Неизвестно");
}

bool TDevicesGroup::Contains(quint8 deviceType) const {
  return std::find(DeviceTypes.begin(), DeviceTypes.end(), deviceType) != DeviceTypes.end();
}

const std::vector<TDevicesGroup> &DevicesGroups() { return PrintGroups(); }

const TDevicesGroup *FindDevicesGroup(quint8 deviceType) { return FindPrintGroup(deviceType); }

// ---- signal ----

qint8 TSignal::dBm() {
  if (FASU == 255)
    FASU = 99;
  // Without this return an unknown strength would leave the formula as 2 * 99 - 113 = 85 and pass
  // for a reading. Known values start at 0, which gives -113; 10 gives -93.
  if (FASU == 99)
    return 99;
  // ASU above 120 is outside what the formula maps into a signed byte.
  return static_cast<qint8>(std::min(2 * int(FASU) - 113, 127));
}

// 18 falls into bucket 20 and 30 into bucket 31. 0 and everything above 51 reach the last return,
// so the unknown codes 99 and 255 need no prior call of dBm.
quint8 TSignal::Level() const {
  if (FASU >= 1 && FASU <= 10)
    return 10;
  if (FASU >= 11 && FASU <= 15)
    return 15;
  if (FASU >= 16 && FASU <= 20)
    return 20;
  if (FASU >= 21 && FASU <= 25)
    return 25;
  if (FASU >= 26 && FASU <= 51)
    return 31;
  return 99;
}

// ---- pulse devices and channels ----

QString TPulseDevice::TypeToStr() const {
  switch (Type) {
  case pdtWaterMeter: return QStringLiteral("Водосчетчик");
  case pdtElectricMeter: return QStringLiteral("Электросчетчик");
  case pdtGasMeter: return QStringLiteral("Счетчик газа");
  case pdtNone: break;
  }
  return QStringLiteral("Неизвестно");
}

// The kind comes from the text in _Type, not from the enumerated Type that TypeToStr translates,
// so the two methods may word it differently.
QString TPulseDevice::ToStr() const {
  return _Type + QLatin1Char(' ') + Name + QStringLiteral(" [№") + Serial + QLatin1Char(']');
}

QString TPulseChannel::ToStr() const {
  QString text = Name;
  if (!text.isEmpty())
    text += QStringLiteral(", ");
  return text + PulseDevice.ToStr();
}

// ---- devices ----

TDevice::TDevice(const TDevice &other) : TDeviceFields(other) {
  // The base copy has duplicated SelectedPulseChannel, which still leads into the source's list;
  // Repoint needs it to find the matching channel here.
  Repoint(other, other.SelectedPulseChannel);
}

TDevice::TDevice(TDevice &&other) noexcept : TDeviceFields(std::move(other)) {
  // The channel buffer moved with the list, so SelectedPulseChannel still holds.
  Repoint(other, nullptr);
}

TDevice &TDevice::operator=(const TDevice &other) {
  if (this != &other) {
    TDeviceFields::operator=(other);
    Repoint(other, other.SelectedPulseChannel);
  }
  return *this;
}

TDevice &TDevice::operator=(TDevice &&other) noexcept {
  if (this != &other) {
    TDeviceFields::operator=(std::move(other));
    Repoint(other, nullptr);
  }
  return *this;
}

// Runs once the fields have arrived, so PulseChannels is already this meter's own list. The
// source's channels are read only when `selected` is given; moves pass nullptr, since their source
// has lost its list. A ParentDevice that leads to some other meter is left alone.
void TDevice::Repoint(const TDevice &from, const TPulseChannel *selected) {
  for (TPulseChannel &channel : PulseChannels)
    if (channel.PulseDevice.ParentDevice == &from)
      channel.PulseDevice.ParentDevice = this;
  if (!selected)
    return;
  // A copy selects its own channel, not the source's.
  for (size_t i = 0; i < from.PulseChannels.size() && i < PulseChannels.size(); ++i)
    if (&from.PulseChannels[i] == selected) {
      // Both lists have the same order, so a source that selected its channel 2 makes this meter
      // select its own channel 2. A selection outside the source's list matches nothing and stays
      // as copied.
      SelectedPulseChannel = &PulseChannels[i];
      return;
    }
}

QString TDevice::Caption() const {
  return GroupToStr() + QLatin1Char(' ') + TypeToStr() + QStringLiteral(" [№") + Serial +
         QStringLiteral(", ") + QString::number(NetworkNumber) + QLatin1Char(']');
}

QString TDevice::SystemToStr(const TDeviceSystem &system) const {
  return SystemCaption(system, _Type, sccRecord);
}

// ---- terminals ----

QString TTerminalObject::ToStr() const {
  if (Name.trimmed().isEmpty())
    return _Type;
  return _Type + QLatin1Char(' ') + Name;
}

QString TTerminalOperator::Caption(TTerminalOperatorType type) {
  switch (type) {
  case toMTS: return QStringLiteral("МТС");
  case toMegafon: return QStringLiteral("Мегафон");
  case toBeeline: return QStringLiteral("Билайн");
  // Both toNone and toWiFi end here.
  default: return QStringLiteral("Неизвестно");
  }
}

TTerminalOperatorType TTerminalOperator::FoundCaption(const QString &caption) {
  // Any text contains the empty one, so without this test an empty caption would be taken for
  // toMTS.
  if (caption.isEmpty())
    return toNone;
  const QString wanted = caption.toUpper();
  // The order decides when a fragment fits several captions: "м" is in both "МТС" and "МЕГАФОН"
  // and yields toMTS, while "мега" yields toMegafon.
  for (TTerminalOperatorType type : {toMTS, toMegafon, toBeeline})
    if (Caption(type).toUpper().contains(wanted))
      return type;
  return toNone;
}

// The meters are copied by TDevice's own rules, so only their way back to the terminal is left for
// Repoint. Address and Provider go on pointing at the same objects as the source's, which neither
// terminal owns.
TTerminal::TTerminal(const TTerminal &other) : TTerminalFields(other) { Repoint(other); }

TTerminal::TTerminal(TTerminal &&other) noexcept : TTerminalFields(std::move(other)) {
  Repoint(other);
}

TTerminal &TTerminal::operator=(const TTerminal &other) {
  if (this != &other) {
    TTerminalFields::operator=(other);
    Repoint(other);
  }
  return *this;
}

TTerminal &TTerminal::operator=(TTerminal &&other) noexcept {
  if (this != &other) {
    TTerminalFields::operator=(std::move(other));
    Repoint(other);
  }
  return *this;
}

// `from` serves only as an address to compare with, so a moved-from terminal will do. Without this
// step the meters would still point at the source and dangle once it is gone.
void TTerminal::Repoint(const TTerminal &from) {
  for (TDevice &device : Devices)
    if (device.Terminal == &from)
      device.Terminal = this;
}

// Growth may relocate the meters, which invalidates pointers to them. Since TDevice's move is
// noexcept, the vector moves them instead of copying, and their channel buffers stay in place. New
// meters have a null Terminal until one is set.
void TTerminal::SetDevicesCount(int count) { Devices.resize(std::max(count, 0)); }

QString NoAddressLabel(const TTerminal &terminal) {
  // ToStr joins type and name with a space, so a name without a type would start with one. With
  // both blank the text is empty and the comma is dropped too.
  const QString object = terminal._Object.ToStr().trimmed();
  return (object.isEmpty() ? QString() : object + QStringLiteral(", ")) + QStringLiteral("ТСД №") +
         QString::number(terminal.Serial) + QStringLiteral(" (адрес не указан)");
}

QString TTerminal::AddressToStr() const {
  if (!Address)
    return NoAddressLabel(*this); // no row or header goes blank
  // The settlement is two levels above the street-and-house leaf.
  const TAddress *parent = Address->FParent;
  // A detached leaf or one near the root has fewer ancestors; the settlement is then printed
  // empty.
  const TAddress *settlement = parent ? parent->FParent : nullptr;
  return _Object.ToStr() + QStringLiteral(" (") + (settlement ? settlement->Value : QString()) +
         QStringLiteral(", ") + Address->Value + QLatin1Char(')');
}

QString TTerminal::AddressAndSerialToStr() const {
  // The label already carries the serial, so it must not get the suffix below.
  if (!Address)
    return NoAddressLabel(*this);
  return AddressToStr() + QStringLiteral(" [№") + QString::number(Serial) + QLatin1Char(']');
}

// Every terminal gets a new heap object. Links that lead into the source list keep leading there
// and have to be set anew for the copy.
TTerminals::TTerminals(const TTerminals &other) {
  FItems.reserve(other.FItems.size());
  for (const auto &item : other.FItems)
    FItems.push_back(std::make_unique<TTerminal>(*item));
}

TTerminals &TTerminals::operator=(const TTerminals &other) {
  if (this != &other) {
    // The copy is complete before FItems changes, so a failed allocation leaves this list as it
    // was. Taking it over destroys the old terminals, and pointers to them die.
    TTerminals copy(other);
    FItems = std::move(copy.FItems);
  }
  return *this;
}

void TTerminals::SetCount(int count) {
  const size_t wanted = static_cast<size_t>(std::max(count, 0));
  if (wanted < FItems.size()) {
    FItems.resize(wanted);
    return;
  }
  FItems.reserve(wanted);
  // Growing by resize would add null pointers, while Find and the iterators dereference each item
  // without a test.
  while (FItems.size() < wanted)
    FItems.push_back(std::make_unique<TTerminal>());
}

TTerminal *TTerminals::Items(int i) {
  return i >= 0 && i < Count() ? FItems[static_cast<size_t>(i)].get() : nullptr;
}

const TTerminal *TTerminals::Items(int i) const {
  return i >= 0 && i < Count() ? FItems[static_cast<size_t>(i)].get() : nullptr;
}

TTerminal *TTerminals::Add(const TTerminal *terminal) {
  if (!terminal)
    return nullptr;
  // The argument may be an item of this same list: the copy is made first, and a growing vector
  // relocates only the owning pointers.
  FItems.push_back(std::make_unique<TTerminal>(*terminal));
  return FItems.back().get();
}

int TTerminals::IndexOf(const TTerminal *terminal) const {
  if (!terminal)
    return -1;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == terminal)
      return static_cast<int>(i);
  return -1;
}

// RID 0 is not special here, unlike in FindAddress: an empty terminal added by SetCount has it and
// would be found.
TTerminal *TTerminals::Find(qint32 terminalRID) {
  for (const auto &item : FItems)
    if (item->RID == terminalRID)
      return item.get();
  return nullptr;
}

const TTerminal *TTerminals::Find(qint32 terminalRID) const {
  return const_cast<TTerminals *>(this)->Find(terminalRID);
}

int OnlineTerminalsCount(const TTerminalLinks &terminals) {
  // An entry that is not linked yet has no Terminal and is not counted, so the result is
  // meaningful only after linking.
  return static_cast<int>(std::count_if(terminals.begin(), terminals.end(), [](const TTerminalLink &link) {
    return link.Terminal && link.Terminal->Status;
  }));
}

namespace {
constexpr qint64 kLinkSecondsPerHour = 3600;
} // namespace

bool IsTerminalOffline(const TTerminal &terminal, double now) {
  if (terminal.Ping.DateTime == 0)
    return !terminal.Status;
  // A contact stamped ahead of `now` is recent: age 0.
  const qint64 age = DaysToSeconds(now) - DaysToSeconds(terminal.Ping.DateTime);
  // Whole-number division sets the limit at two hours: 7199 seconds give 1 and stay on line, 7200
  // give 2 and count as off line. A negative age never exceeds 1.
  return age / kLinkSecondsPerHour > 1;
}

double LinkNow(const TTerminals &terminals, double localNow) {
  double freshest = 0;
  bool onLine = false;
  for (const TTerminal &t : terminals) {
    // An infinite stamp would win the maximum and give no usable moment. A terminal skipped here
    // does not count as on line either, whatever its Status.
    if (t.Ping.DateTime == 0 || !std::isfinite(t.Ping.DateTime))
      continue;
    freshest = std::max(freshest, t.Ping.DateTime);
    onLine = onLine || t.Status;
  }
  // Every terminal silent for hours by the server's own word: the clock may well be right.
  if (!onLine)
    return localNow;
  // With the freshest contact at 10:00 and the clock at 12:30 the skew is 9000 seconds, so 10:00
  // is taken; at 10:50 it is 3000 and the clock stands. A clock that is behind is treated alike.
  const qint64 skew = DaysToSeconds(localNow) - DaysToSeconds(freshest);
  return std::llabs(skew) > kLinkSecondsPerHour ? freshest : localNow;
}

// ---- address tree ----

TAddress::TAddress(const TAddress &other)
    : FTotalChildCount(other.FTotalChildCount), RID(other.RID), Index(other.Index),
      Value(other.Value), _Type(other._Type), Show(other.Show), Filtered(other.Filtered) {
  // Each child is copied by this same constructor, which takes its whole subtree but leaves its
  // FParent null; AdoptChildren then sets it, one level per call.
  FChilds.reserve(other.FChilds.size());
  for (const auto &child : other.FChilds)
    FChilds.push_back(std::make_unique<TAddress>(*child));
  AdoptChildren();
}

TAddress &TAddress::operator=(const TAddress &other) {
  if (this != &other) {
    TAddress copy(other); // first: other may live inside this subtree
    *this = std::move(copy);
  }
  return *this;
}

TAddress::TAddress(TAddress &&other) noexcept
    : FChilds(std::move(other.FChilds)), FTotalChildCount(other.FTotalChildCount),
      RID(other.RID), Index(other.Index), Value(std::move(other.Value)), _Type(other._Type),
      Show(other.Show), Filtered(other.Filtered) {
  // The children stay where they are on the heap, so only their FParent must follow the move;
  // deeper nodes have parents that did not move.
  AdoptChildren();
}

// FParent is not taken over: the node keeps its place in its own tree while its contents change.
TAddress &TAddress::operator=(TAddress &&other) noexcept {
  if (this == &other)
    return *this;
  // Take everything out of `other` before the old children go: it may be one
  // of them.
  auto childs = std::move(other.FChilds);
  FTotalChildCount = other.FTotalChildCount;
  RID = other.RID;
  Index = other.Index;
  Value = std::move(other.Value);
  _Type = other._Type;
  Show = other.Show;
  Filtered = other.Filtered;
  FChilds = std::move(childs);
  AdoptChildren();
  return *this;
}

void TAddress::AdoptChildren() {
  for (auto &child : FChilds)
    child->FParent = this;
}

TAddress *TAddress::Child(int i) const {
  return i >= 0 && i < ChildCount() ? FChilds[static_cast<size_t>(i)].get() : nullptr;
}

TAddress *TAddress::AddChild() {
  auto child = std::make_unique<TAddress>();
  // Taken before the push, so the first child gets 0 and Child(Index) yields this node.
  child->Index = ChildCount();
  child->FParent = this;
  FChilds.push_back(std::move(child));
  return FChilds.back().get();
}

// `level` applies only to a new node; one that is found keeps its _Type.
TAddress *TAddress::AddChild(const QString &value, quint8 level) {
  for (const auto &child : FChilds)
    if (child->Value.compare(value, Qt::CaseInsensitive) == 0)
      return child.get();
  TAddress *child = AddChild();
  child->_Type = level;
  child->Value = value;
  return child;
}

// Only the text and level are used; the node's RID and children are not copied.
int TAddress::AddChild(const TAddress &node) { return AddChild(node.Value, node._Type)->Index; }

TAddress *TAddress::AddToTree(qint32 rid, const QString &region, const QString &place,
                              const QString &area, const QString &street,
                              const QString &home) {
  _Type = 255;
  TAddress *district = AddChild(region, 0)->AddChild(place, 1)->AddChild(area, 2);
  const QString value = street + QStringLiteral(", ") + home;
  // Two addresses with the same text but different identifiers keep a leaf
  // each: sharing one would leave the first identifier unfindable.
  for (const auto &leaf : district->FChilds)
    if (leaf->Value.compare(value, Qt::CaseInsensitive) == 0 &&
        (leaf->RID == 0 || leaf->RID == rid)) {
      // A leaf with RID 0 takes the identifier here. If the leaf holds 7 and the same text comes
      // with 9, the loop passes it by and a second leaf is made.
      leaf->RID = rid;
      return leaf.get();
    }
  TAddress *leaf = district->AddChild();
  leaf->_Type = 3;
  leaf->Value = value;
  leaf->RID = rid;
  return leaf;
}

// The parent is part of the key because equal names under different parents are different nodes.
// The value is a list because several leaves may share a text under different RIDs.
struct TAddressTreeBuilder::TIndex {
  // (parent, case-folded text) -> the children with that text, in order.
  QHash<std::pair<const TAddress *, QString>, std::vector<TAddress *>> Children;
};

// The index is filled once and then follows only the builder's own additions. Nodes added
// otherwise would go unnoticed and removed ones would leave dangling pointers, so change the tree
// through the builder alone while it is in use.
TAddressTreeBuilder::TAddressTreeBuilder(TAddress *root) : FRoot(root), FIndex(std::make_unique<TIndex>()) {
  // What the tree holds already, in order.
  const auto walk = [this](const TAddress *node, auto &&self) -> void {
    for (const auto &child : node->FChilds) {
      FIndex->Children[{node, child->Value.toCaseFolded()}].push_back(child.get());
      self(child.get(), self);
    }
  };
  if (FRoot)
    walk(FRoot, walk);
}

// Defaulted here because destroying the index needs the complete TIndex.
TAddressTreeBuilder::~TAddressTreeBuilder() = default;

TAddress *TAddressTreeBuilder::Child(TAddress *parent, const QString &value, quint8 level) {
  // A missing key gets an empty list, which the push below fills. The reference holds until then
  // because nothing else enters the hash in between.
  std::vector<TAddress *> &same = FIndex->Children[{parent, value.toCaseFolded()}];
  for (TAddress *child : same)
    if (child->Value.compare(value, Qt::CaseInsensitive) == 0)
      return child;
  TAddress *child = parent->AddChild();
  child->_Type = level;
  child->Value = value;
  same.push_back(child);
  return child;
}

TAddress *TAddressTreeBuilder::AddToTree(qint32 rid, const QString &region, const QString &place,
                                         const QString &area, const QString &street, const QString &home) {
  if (!FRoot)
    return nullptr;
  FRoot->_Type = 255;
  // These calls may insert into the hash and so invalidate references into it; the leaf list is
  // therefore looked up only afterwards.
  TAddress *district = Child(Child(Child(FRoot, region, 0), place, 1), area, 2);
  const QString value = street + QStringLiteral(", ") + home;
  // As AddToTree: a leaf with the same text is shared only while it has no
  // other identifier.
  std::vector<TAddress *> &same = FIndex->Children[{district, value.toCaseFolded()}];
  for (TAddress *leaf : same)
    if (leaf->Value.compare(value, Qt::CaseInsensitive) == 0 && (leaf->RID == 0 || leaf->RID == rid)) {
      leaf->RID = rid;
      return leaf;
    }
  TAddress *leaf = district->AddChild();
  leaf->_Type = 3;
  leaf->Value = value;
  leaf->RID = rid;
  // Without this entry the same address would get another leaf next time.
  same.push_back(leaf);
  return leaf;
}

void TAddress::Clear() { FChilds.clear(); }

// Climbs to the root and joins on the way back. The root's empty Value adds no leading comma, and
// blank levels at the top vanish likewise; a blank level further down still leaves its separator.
QString TAddress::GetAddress() const {
  const QString above = FParent ? FParent->GetAddress() : QString();
  if (above.trimmed().isEmpty())
    return Value;
  return above + QStringLiteral(", ") + Value;
}

TAddress *TAddress::FindAddress(qint32 rid) {
  // Inner nodes have RID 0, so without this test a search for 0 would return the starting node.
  if (rid == 0)
    return nullptr;
  if (RID == rid)
    return this;
  for (const auto &child : FChilds)
    if (TAddress *found = child->FindAddress(rid))
      return found;
  return nullptr;
}

const TAddress *TAddress::FindAddress(qint32 rid) const {
  return const_cast<TAddress *>(this)->FindAddress(rid);
}

// Case matters here, unlike in AddChild, and inner nodes match as well as leaves.
TAddress *TAddress::FindAddress(const QString &value) {
  if (Value == value)
    return this;
  for (const auto &child : FChilds)
    if (TAddress *found = child->FindAddress(value))
      return found;
  return nullptr;
}

const TAddress *TAddress::FindAddress(const QString &value) const {
  return const_cast<TAddress *>(this)->FindAddress(value);
}

// Repairs the whole subtree, where AdoptChildren sets only the direct children; this node's own
// FParent is untouched.
void TAddress::CheckParent() {
  for (auto &child : FChilds) {
    child->FParent = this;
    child->CheckParent();
  }
}

// ---- messages ----

int TMessages::Add(const TORVENTMessage &message) {
  // Growth may move the items, so the returned index stays usable where a pointer would not. The
  // first message gets ID 1 and index 0.
  Items.push_back(message);
  Items.back().ID = static_cast<qint32>(Items.size());
  return static_cast<int>(Items.size()) - 1;
}
