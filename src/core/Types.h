#pragma once
// Records of the metering network as the server describes it: terminals with
// their meters and pulse channels, the address tree, service providers,
// object groups and the system's messages.
//
// Lists are owned by the record that holds them. Pointer fields (Terminal,
// Provider, Address, ParentDevice, SelectedPulseChannel) point into lists
// owned elsewhere and own nothing. Stability of what they point at:
// - TTerminals keeps every terminal on the heap, so a terminal stays where it
//   is while the list grows or shrinks elsewhere;
// - the address tree keeps every node on the heap, so FParent stays valid;
// - plain std::vector lists (devices, pulse channels, providers, groups) may
//   move their items when they grow: link pointers into them only after the
//   list is complete, and load a new list into fresh storage before swapping
//   it in;
// - copying a terminal or a meter re-points the references that pointed into
//   the original itself (a meter's Terminal, a pulse device's ParentDevice,
//   SelectedPulseChannel) at the copy, so a copy never leans on its source.
#include "core/TypesReport.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

struct TDevice;
struct TTerminal;
struct TServiceProvider;
struct TAddress;

enum TTrafficPeriod : quint8 { tpADay, tpAMounth, tpAYear };
enum TDeviceGroup : quint8 { dvgNone, dvgHeatMeter, dvgElectricMeter, dvgPulseMeter };
enum TPulseDeviceType : quint8 { pdtNone, pdtWaterMeter, pdtElectricMeter, pdtGasMeter };
enum TTerminalOperatorType : quint8 { toNone, toMTS, toMegafon, toBeeline, toWiFi };
enum TMessageType : quint8 { mtNews, mtLocalEvent };
enum TMessageStatus : quint8 { mtNormal, mtImportant, mtCritical };
enum TMessageGroup : quint8 {
  mgNone,
  mgTerminalsDisabled,
  mgTerminalsHasDisabledDevices,
  mgDevicesVerificationFailed,
  mgDevicesVerificationExperied,
  mgDevicesHasHC
};

// The model name of a device type code ("Неизвестно" for unknown codes).
QString DeviceTypeToStr(quint8 deviceType);
// "Теплосчетчик", "Электросчетчик", "Счетчик импульсов" or "Неизвестно".
QString DeviceGroupToStr(TDeviceGroup group);

// Models that share one printing layout.
struct TDevicesGroup {
  quint8 ID = 0;
  QString Name;
  std::vector<quint8> DeviceTypes;
  bool Contains(quint8 deviceType) const;
};
// The constant table of device groups, in ID order.
const std::vector<TDevicesGroup> &DevicesGroups();
// The group whose DeviceTypes hold the code, or nullptr.
const TDevicesGroup *FindDevicesGroup(quint8 deviceType);

struct TSignal {
  quint8 FASU = 0; // GSM signal strength in ASU; 99 means unknown

  // Signal in dBm; 99 when unknown. A reported 255 is stored as 99.
  qint8 dBm();
  // The bucket of the signal picture: 10, 15, 20, 25, 31, or 99 (none).
  quint8 Level() const;
};

struct TPing {
  double DateTime = 0; // last contact with the server
  TSignal Signal;
};

struct TTraffic {
  qint32 Sent = 0;
  qint32 Received = 0;
  TTrafficPeriod Period = tpADay;
};

struct TDeviceSystem {
  QString Name;
  QString _Type;    // the kind as the server names it
  QString UserType; // the kind as the operator named it; may be empty
  quint8 Number = 0;
};

struct TDeviceSystems {
  qint32 DeviceRID = 0;
  QString Name; // label of the meter's system chooser
  quint8 _Type = 0;
  qint32 Count = 0;
  std::vector<TDeviceSystem> Items;
};
using TDevicesSystems = std::vector<TDeviceSystems>;

struct TPulseDevice {
  qint32 RID = 0;
  TPulseDeviceType Type = pdtNone;
  QString _Type;
  QString Name;
  QString Serial;
  QString PulseWeight;
  QString Units;
  double Verification = 0; // date of the next verification
  TDevice *ParentDevice = nullptr;

  QString TypeToStr() const;
  QString ToStr() const;
};
using TPulseDevices = std::vector<TPulseDevice>;

struct TPulseChannel {
  qint32 DeviceRID = 0;
  qint32 ChannelAssociatedRID = 0;
  qint32 ChannelRID = 0;
  QString ChannelName;
  QString Name;
  QString Comments;
  TPulseDevice PulseDevice;
  bool Filtered = false;

  QString ToStr() const;
};
using TPulseChannels = std::vector<TPulseChannel>;

// The fields of a meter; TDevice adds the copy rules.
struct TDeviceFields {
  bool FFiltered = false;
  qint32 RID = 0;
  qint32 TerminalRID = 0;
  qint32 TerminalSerial = 0;
  QString Serial;
  quint8 _Type = 0; // device type code
  TDeviceGroup Group = dvgNone;
  qint32 NetworkNumber = 0; // address on the terminal's bus
  double DateRegistration = 0;
  double Verification = 0;
  bool Error = false;
  QString ErrorText;
  QString SWVersion;
  TDeviceSystems Systems;
  TTerminal *Terminal = nullptr;
  TPulseChannel *SelectedPulseChannel = nullptr;
  TPulseChannels PulseChannels;
};

struct TDevice : TDeviceFields {
  TDevice() = default;
  TDevice(const TDevice &other);
  TDevice(TDevice &&other) noexcept;
  TDevice &operator=(const TDevice &other);
  TDevice &operator=(TDevice &&other) noexcept;

  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool value) { FFiltered = value; }

  QString TypeToStr() const { return DeviceTypeToStr(_Type); }
  QString GroupToStr() const { return DeviceGroupToStr(Group); }
  // "Теплосчетчик ВКТ-7 [№123456, 1]"
  QString Caption() const;
  int PulseChannelsCount() const { return static_cast<int>(PulseChannels.size()); }
  // The system's name as the chooser shows it for this model.
  QString SystemToStr(const TDeviceSystem &system) const;

private:
  void Repoint(const TDevice &from, const TPulseChannel *selected);
};
using TDevices = std::vector<TDevice>;

struct TTerminalModel {
  QString _Type;
  QString Num;
};

struct TTerminalObject {
  qint32 RID = 0;
  QString _Type;
  QString Name;
  qint32 AddressRID = 0; // leaf of the address tree; 0 for none

  QString ToStr() const;
};

struct TTerminalGroupObject {
  qint32 RID = 0;
  QString Name;
};

struct TTerminalOperator {
  TTerminalOperatorType FSelf = toNone;

  TTerminalOperatorType Self() const { return FSelf; }
  void SetSelf(TTerminalOperatorType value) { FSelf = value; }
  QString Caption() const { return Caption(FSelf); }
  static QString Caption(TTerminalOperatorType type);
  // The first operator whose caption contains the text (upper-cased), or toNone.
  static TTerminalOperatorType FoundCaption(const QString &caption);
};

// The fields of a terminal; TTerminal adds the copy rules.
struct TTerminalFields {
  bool FFiltered = false;
  qint32 RID = 0;
  qint32 ServiceProviderRID = 0;
  qint32 UserRID = 0;
  qint32 Serial = 0;
  TTerminalModel Model;
  QString Firmware;
  TTerminalOperator _Operator;
  TPing Ping;
  TTraffic Traffic;
  bool Status = false; // online
  bool ServiceFlag = false;
  bool Errors = false;
  QString ErrorText;
  TTerminalObject _Object;
  TTerminalGroupObject _ObjectGroup;
  TAddress *Address = nullptr;
  TServiceProvider *Provider = nullptr;
  TDevices Devices;
};

struct TTerminal : TTerminalFields {
  TTerminal() = default;
  TTerminal(const TTerminal &other);
  TTerminal(TTerminal &&other) noexcept;
  TTerminal &operator=(const TTerminal &other);
  TTerminal &operator=(TTerminal &&other) noexcept;

  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool value) { FFiltered = value; }

  int DevicesCount() const { return static_cast<int>(Devices.size()); }
  // New entries are empty meters; a negative count empties the list.
  void SetDevicesCount(int count);
  // "<object> (<settlement>, <street, house>)", empty without an address.
  QString AddressToStr() const;
  // AddressToStr followed by " [№<serial>]".
  QString AddressAndSerialToStr() const;

private:
  void Repoint(const TTerminal &from);
};

// The terminal list. Each terminal lives on the heap, so pointers to it stay
// valid while the list grows; they die with the list (or when SetCount
// drops the item).
class TTerminals {
public:
  TTerminals() = default;
  TTerminals(const TTerminals &other);
  TTerminals &operator=(const TTerminals &other);
  TTerminals(TTerminals &&) noexcept = default;
  TTerminals &operator=(TTerminals &&) noexcept = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  // New entries are empty terminals; a negative count empties the list.
  void SetCount(int count);
  void Clear() { FItems.clear(); }
  // nullptr when i is outside the list.
  TTerminal *Items(int i);
  const TTerminal *Items(int i) const;
  // Appends a copy; nothing for nullptr. Yields the new item.
  TTerminal *Add(const TTerminal *terminal);
  // The position of that very item, or -1.
  int IndexOf(const TTerminal *terminal) const;
  // The first item with the RID, or nullptr.
  TTerminal *Find(qint32 terminalRID);
  const TTerminal *Find(qint32 terminalRID) const;

  // Range-for over the terminals themselves.
  template <class Base, class T> class Iterator {
  public:
    explicit Iterator(Base it) : FIt(it) {}
    T &operator*() const { return **FIt; }
    T *operator->() const { return FIt->get(); }
    Iterator &operator++() {
      ++FIt;
      return *this;
    }
    bool operator==(const Iterator &other) const { return FIt == other.FIt; }
    bool operator!=(const Iterator &other) const { return FIt != other.FIt; }

  private:
    Base FIt;
  };
  using iterator = Iterator<std::vector<std::unique_ptr<TTerminal>>::iterator, TTerminal>;
  using const_iterator =
      Iterator<std::vector<std::unique_ptr<TTerminal>>::const_iterator, const TTerminal>;
  iterator begin() { return iterator(FItems.begin()); }
  iterator end() { return iterator(FItems.end()); }
  const_iterator begin() const { return const_iterator(FItems.begin()); }
  const_iterator end() const { return const_iterator(FItems.end()); }

  std::vector<std::unique_ptr<TTerminal>> FItems;
};

// A terminal entry of a provider or group: its identifier and, once linked,
// the terminal.
struct TTerminalLink {
  qint32 RID = 0;
  TTerminal *Terminal = nullptr;
};
using TTerminalLinks = std::vector<TTerminalLink>;

int OnlineTerminalsCount(const TTerminalLinks &terminals);

struct TServiceProvider {
  qint32 RID = 0;
  QString Name;
  QString Phone;
  TTerminalLinks Terminals;

  int TerminalsCount() const { return static_cast<int>(Terminals.size()); }
  void SetTerminalsCount(int count) { Terminals.resize(qMax(count, 0)); }
  int GetOnlineTerminalsCount() const { return OnlineTerminalsCount(Terminals); }
};
using TServiceProviders = std::vector<TServiceProvider>;

struct TGroupObject {
  qint32 RID = 0;
  QString Name;
  TTerminalLinks Terminals;

  int TerminalsCount() const { return static_cast<int>(Terminals.size()); }
  void SetTerminalsCount(int count) { Terminals.resize(qMax(count, 0)); }
  int GetOnlineTerminalsCount() const { return OnlineTerminalsCount(Terminals); }
};
using TGroupObjects = std::vector<TGroupObject>;

// A node of the address tree: the unnamed root (level 255), then region (0),
// settlement (1), district (2), street and house (3). Only leaves carry an
// address RID; RID 0 means "no address" and is never found.
struct TAddress {
  TAddress *FParent = nullptr;
  std::vector<std::unique_ptr<TAddress>> FChilds;
  int FTotalChildCount = 0;
  qint32 RID = 0;
  int Index = 0;
  QString Value;
  quint8 _Type = 0;
  bool Show = false;
  bool Filtered = false;

  TAddress() = default;
  explicit TAddress(const QString &value) : Value(value) {}
  // A copy is a detached subtree: its own parent is none.
  TAddress(const TAddress &other);
  TAddress &operator=(const TAddress &other);
  TAddress(TAddress &&other) noexcept;
  TAddress &operator=(TAddress &&other) noexcept;
  explicit operator QString() const { return Value; }

  TAddress *Parent() const { return FParent; }
  int ChildCount() const { return static_cast<int>(FChilds.size()); }
  // nullptr when i is outside.
  TAddress *Child(int i) const;

  // Appends an empty child.
  TAddress *AddChild();
  // The first child whose Value equals the text ignoring case, or a new one.
  TAddress *AddChild(const QString &value, quint8 level);
  // AddChild(node.Value, node._Type); yields the child's Index.
  int AddChild(const TAddress &node);
  // Merges one address into the tree below this root; yields the leaf.
  TAddress *AddToTree(qint32 rid, const QString &region, const QString &place,
                      const QString &area, const QString &street, const QString &home);
  void Clear();
  // The values from the region down to this node, joined by ", ".
  QString GetAddress() const;
  // Depth first, this node first. RID 0 finds nothing.
  TAddress *FindAddress(qint32 rid);
  const TAddress *FindAddress(qint32 rid) const;
  // Depth first, this node first; exact comparison.
  TAddress *FindAddress(const QString &value);
  const TAddress *FindAddress(const QString &value) const;
  // Points every node's FParent at the node that holds it.
  void CheckParent();

private:
  void AdoptChildren();
};

struct TORVENTMessage {
  qint32 ID = 0;
  double DateStart = 0;
  double DateStop = 0;
  TMessageStatus Status = mtNormal;
  TMessageType _Type = mtNews;
  TMessageGroup Group = mgNone;
  QString Text;
  void *Data = nullptr; // what a local event is about; not owned
};

struct TMessages {
  // The lists a local event is about; owned by the controller.
  TTerminals *TerminalsDisabled = nullptr;
  TDevices *DevicesDisabled = nullptr;
  TDevices *DevicesVerificationExperied = nullptr;
  TDevices *DevicesVerificationFailed = nullptr;
  TDevices *DevicesHasHC = nullptr;
  TPulseDevices *PulseDevicesVerificationExperied = nullptr;
  TPulseDevices *PulseDevicesVerificationFailed = nullptr;
  std::vector<TORVENTMessage> Items;

  int Count() const { return static_cast<int>(Items.size()); }
  // Appends a copy whose ID becomes its 1-based position; yields its index.
  int Add(const TORVENTMessage &message);
};
