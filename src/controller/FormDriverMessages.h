#pragma once
// The events window's logic that needs no display: what a node stands for,
// the column captions below an open event, the records behind a node (found
// again after the lists were reloaded) and the order of the records.
#include "core/Types.h"

#include <QStringList>

// What a node of the events tree stands for.
struct TMessageNodeData {
  bool IsData = false; // a terminal or meter below an event
  quint8 MessageType = 0;
  quint8 Status = 0;
  TMessageGroup Group = mgNone;
  bool IsPulseDevice = false;
  qint32 ID = 0; // the event's ID, or the record's RID
  int Index = -1; // where the record was in its list at load time
};

// The captions of the columns below an open event of `group` (the provider
// column only for an administrator) and the column sorted first.
struct TMessageCaptions {
  QStringList Captions;
  int SortColumn = 0;
};
TMessageCaptions MessageCaptions(TMessageGroup group, bool admin);

// The records of the events store that data nodes point at.
class TMessageRecords {
public:
  explicit TMessageRecords(const TMessages *messages) : FMessages(messages) {}

  // The record of a data node, or null when it is gone.
  const TTerminal *TerminalOf(const TMessageNodeData &data) const;
  const TDevice *DeviceOf(const TMessageNodeData &data) const;
  const TPulseDevice *PulseDeviceOf(const TMessageNodeData &data) const;
  // The terminal a meter node belongs to.
  const TTerminal *MeterTerminal(const TMessageNodeData &data) const;
  const TDevices *DeviceList(TMessageGroup group) const;
  const TPulseDevices *PulseDeviceList(TMessageGroup group) const;

  // Two data nodes below one event by `column` (negative: a first); events
  // themselves keep their order (0). Throws only what the records throw.
  int Compare(const TMessageNodeData &a, const TMessageNodeData &b, int column, bool admin, double now) const;

private:
  const TMessages *FMessages;
};
