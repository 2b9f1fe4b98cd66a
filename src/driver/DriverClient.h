#pragma once
// The workstation's own commands on top of the session commands: the
// directory of the metering network and the periodic pings.
#include "driver/Driver.h"

namespace supported {
class TDevice;
}

// The label of a meter's system chooser by device type code.
QString DeviceChooserLabel(quint8 deviceType);

class TDriverClient : public TDriver {
  ORVENT_OBJECT(TDriverClient, "uCore.Driver.Client")
public:
  TDriverClient() = default;
  ~TDriverClient() override = default;

  // Each replaces the content of the caller's list or tree.
  bool GetTerminalsList(TTerminals *terminals);
  bool GetTerminalsAddress(TAddress *address);
  bool GetTerminalsProviders(TServiceProviders *serviceProviders);
  bool GetTerminalsGroupsObjects(TGroupObjects *groupObjects);
  bool GetDevicesSystems(TDevicesSystems *systems);
  // Updates the terminals in place.
  bool GetTerminalsPing(TTerminals *terminals);

  // Report commands: each creates the model decoder of the meter's code,
  // sends its requests and lets the decoder read the answers.
  bool GetSystems(TDevice *device, TDeviceSystems *systems, QString &caption);
  bool GetReport(TDevice *device, TReportType reportType, TDeviceSystem *system, double from, double to,
                 TReport *report, bool manyHoursDay = false);
  bool GetReportForAnalysis(TDevice *device, TReportType reportType, TDeviceSystem *system, double from, double to,
                            TReport *report);
  bool GetErrors(TDevice *device, TReportType reportType, TDeviceSystem *system, double from, double to,
                 TReportErrors *errors);
  bool GetLastReportData(TReport *report);
  bool GetReportParams(TReport *report);
  bool SetReportParams(TDevice *device, const TReportParams *params);
  bool GetReportTemperature(TReport *report);
  // The server refused the last GetReportTemperature (no contract or
  // schedule), as opposed to a failed exchange.
  bool TemperatureRefused() const { return FTemperatureRefused; }
  bool GetReportGeneralForHeatMeter(const TDevices *devices, TDevice *device, TReportType reportType,
                                    const QString &systemName, double from, double to, TReport *report);
  bool GetReportGeneralForWaterMeter(const TPulseChannels *pulseChannels, double from, double to, TReport *report);
  bool GetReportGeneralForElectricMeter(const TDevices *devices, const TPulseChannels *pulseChannels, double from,
                                        double to, TReport *report);
  bool GetColumnsDefault(TDevice *device, TDeviceSystem *system, TReport *report);
  bool GetColumns(TDevice *device, TDeviceSystem *system, TReport *report);
  bool SetColumns(TDevice *device, TDeviceSystem *system, TReport *report);
  // The saved column choice as the server keeps it (empty: none saved).
  bool GetColumnNames(TDevice *device, TDeviceSystem *system, QStringList &names);
  bool GetBoundary(TDevice *device, TReport *report, TColumnsBoundary *boundary);
  bool SetBoundary(TDevice *device, TReport *report, const TColumnsBoundary *boundary);

  // Contracts and verification dates (DriverContracts.cpp). A contract is
  // kept per metered object: the terminal's object identifier is sent.
  // GetContractData is false when the server has no contract for the object
  // too; ContractRefused() then tells a refusal from a failed exchange.
  bool GetContractData(TTerminal *terminal, TContractData *contract);
  bool SetContractData(const TContractData *contract);
  bool ContractRefused() const { return FContractRefused; }
  bool GetTemperatureSchedule(TTemperatureSchedule *schedule);
  bool GetMounthList(TContractQMounths *mounths);
  bool GetHWTypes(THWTypes *types);
  bool SetDeviceDateVerification(const TDevice *device);
  bool SetPulseDeviceDateVerification(const TPulseDevice *pulseDevice);

  // The request texts of a report type (empty for types without one).
  static QString ReportWord(TReportType type);
  static QString ArchiveWord(TReportType type);

protected:
  // The meter's model decoder for one command, with the word its systems
  // are named with.
  struct TDecoder {
    std::unique_ptr<supported::TDevice> Model;
    QString Prefix;
    quint8 SystemNumber(const TDeviceSystem *system) const;
  };
  // The opening every decoder command shares: the argument check (as
  // NoArguments), then the decoder of the meter's code.
  bool OpenDecoder(bool missing, const TDevice *device, TDecoder &decoder);
  // The decoder of `code`; false (and LastError) for a code without one.
  bool OpenDecoder(quint8 code, TDecoder &decoder);
  // Sends `packet` as a read of `command` and lets the decoder's `reader`
  // fill `record` from the answer; a reader's false ends in ReaderFailed.
  template <class R>
  bool Read(TDecoder &decoder, TPacketClient &packet, quint16 command,
            bool (supported::TDevice::*reader)(TPacketClient *, R *), R *record);
  // The report's period and the request's from/to texts by the period rules.
  void ReportPeriod(quint8 code, TReportType type, double from, double to, bool manyHours, TReport *report,
                    QString &fromText, QString &toText);
  // A decoder reader's false result without a text of its own.
  bool ReaderFailed(const supported::TDevice &decoder);
  // Starts a report command: LastError is cleared, or says the arguments
  // are missing when `missing`; returns `missing`.
  bool NoArguments(bool missing);

  bool GetDevicesList(TDevices *devices);
  bool GetPulseChannels(TPulseChannels *channels);
  // Sends (1, command) and positions `count` at the record count of item 0;
  // the count is checked against the bytes that remain.
  TMemoryStream *DirectoryRequest(TPacketClient &packet, quint16 command, int fieldsPerRecord, qint32 &count);
  // A (1, command) list of RID and name pairs into `list`.
  template <class L> bool ReadNamedList(quint16 command, L *list);

  bool FContractRefused = false;
  bool FTemperatureRefused = false;
};
