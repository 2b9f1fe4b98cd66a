#pragma once
// The metering network that the demo server serves: providers, object groups,
// addresses, terminals with their meters, systems and pulse channels. It is
// generated from a seed, so every run with the same options shows the same
// network; what the workstation writes (verification dates, ...) is laid over
// it from the state file.
#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

class TMeterFamily;

// The meter groups as the workstation numbers them.
enum TMeterGroup : int { mgrNone = 0, mgrHeat = 1, mgrElectric = 2, mgrPulse = 3 };

// The meters behind a pulse input, as the workstation numbers them.
enum TPulseKind : int { pkNone = 0, pkWater = 1, pkElectric = 2, pkGas = 3 };

struct TNetSystem {
  QString Name;     // prefix of the model + number, e.g. "Система 2"
  QString Kind;     // what the server calls it, e.g. "Отопление"
  QString UserType; // what the operator called it; often empty
};

struct TNetPulseDevice {
  qint32 RID = 0;
  int Type = pkNone;
  QString Kind; // e.g. "Счетчик ХВС"
  QString Name; // the meter's model, e.g. "ВСХ-15"
  QString Serial;
  QString PulseWeight; // decimal text with a point
  QString Units;
  double Verification = 0; // date (whole days)
};

struct TNetPulseChannel {
  qint32 DeviceRID = 0;
  qint32 ChannelRID = 0;
  QString ChannelName; // unique within its device: the report requests name it
  qint32 AssociatedRID = 0;
  QString Name;
  QString Comments;
  TNetPulseDevice Device;
};

struct TNetDevice {
  qint32 RID = 0;
  qint32 TerminalRID = 0;
  qint32 TerminalSerial = 0;
  QString Serial;
  quint8 Code = 0; // device type code
  int Group = mgrNone;
  int NetworkNumber = 1; // 256: the terminal lost the meter
  double DateRegistration = 0;
  double Verification = 0;
  bool Error = false;
  QString ErrorText; // the abnormal situation the meter reports
  QString SWVersion;
  std::vector<TNetSystem> Systems;
  std::vector<TNetPulseChannel> Channels;
  // The family that made this meter, and the seed of its own data: a family
  // derives everything it serves about the meter (reports, parameters) from
  // this seed, so families never depend on each other's random draws.
  const TMeterFamily *Family = nullptr;
  quint64 DataSeed = 0;
};

struct TNetTerminal {
  qint32 RID = 0;
  qint32 ProviderRID = 0;
  qint32 Serial = 0;
  QString ModelType;
  QString ModelNum;
  QString Firmware;
  int Operator = 0; // 1 МТС, 2 Мегафон, 3 Билайн
  bool Status = true;
  bool ServiceFlag = false;
  bool Errors = false;
  QString ErrorText;
  qint32 ObjectRID = 0;
  QString ObjectKind;
  QString ObjectName;
  qint32 AddressRID = 0; // 0: no address
  qint32 GroupRID = 0;
  std::vector<size_t> Devices; // indices into TNetwork::Devices

  // How its link state moves: an online terminal reports every PingPeriod
  // seconds; an offline one was last heard OfflineHours before the start.
  int PingPeriod = 300;
  int PingPhase = 0;
  int OfflineHours = 0;
  int SignalBase = 20; // ASU; 99 unknown
  qint32 SentBase = 0;
  qint32 ReceivedBase = 0;
  int SentRate = 0; // bytes per minute
  int ReceivedRate = 0;
};

struct TNetAddress {
  qint32 RID = 0;
  QString Region, Place, Area, Street, Home;
};

struct TNetProvider {
  qint32 RID = 0;
  QString Name;
  QString Phone;
  std::vector<qint32> Terminals;
};

struct TNetGroup {
  qint32 RID = 0;
  QString Name;
  int Count = 0;
};

struct TNetworkOptions {
  quint64 Seed = 1;
  int Terminals = 300;
  // The day the dates are laid around (whole days); 0: today.
  double Today = 0;
};

class TNetwork {
public:
  static TNetwork Generate(const TNetworkOptions &options);

  std::vector<TNetProvider> Providers;
  std::vector<TNetGroup> Groups;
  std::vector<TNetAddress> Addresses;
  std::vector<TNetTerminal> Terminals;
  std::vector<TNetDevice> Devices;
  double Today = 0;

  TNetDevice *FindDevice(qint32 rid);
  TNetPulseDevice *FindPulseDevice(qint32 rid);
  // Rebuilds the lookup tables (after the lists changed).
  void Index();

private:
  QHash<qint32, size_t> FDeviceIndex;
  QHash<qint32, std::pair<size_t, size_t>> FPulseIndex; // device, channel
};
