#pragma once
// The exchange object: sends one request, reads the answer into the same
// packet and recognises the server's refusal. Base of the meter decoders,
// which share its name with the device record; hence the namespace.
#include "core/Logs.h"
#include "core/Object.h"
#include "core/Stream.h"
#include "proto/ParseClient.h"

class TClient;

namespace supported {

class TDevice : public TObject {
  ORVENT_OBJECT(TDevice, "uCore.Supported")
public:
  TDevice(TLogs *logs, TClient *client) : FLogs(logs), FClient(client) {}
  ~TDevice() override = default;

  TClient *Client() const { return FClient; }
  void SetClient(TClient *client) { FClient = client; }
  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }
  const QString &LastError() const { return FError; }

  // Sends `packet` with the session key and replaces it with the answer.
  bool SendCommand(TPacketClient *packet, qint32 clientID);
  // One text cell (4-byte count + Windows-1251 bytes) at the buffer's position.
  QString GetString(TMemoryStream *buff);

protected:
  void Log(const QString &text) const {
    if (FLogs)
      FLogs->Add(text);
  }

  TLogs *FLogs = nullptr;
  TClient *FClient = nullptr;
  QString FError;
};

} // namespace supported
