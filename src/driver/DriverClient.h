#pragma once
// The workstation's own commands on top of the session commands: the
// directory of the metering network and the periodic pings.
#include "driver/Driver.h"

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

protected:
  bool GetDevicesList(TDevices *devices);
  bool GetPulseChannels(TPulseChannels *channels);
  // Sends (1, command) and positions `count` at the record count of item 0;
  // the count is checked against the bytes that remain.
  TMemoryStream *DirectoryRequest(TPacketClient &packet, quint16 command, int fieldsPerRecord, qint32 &count);
};
