#pragma once
// The records behind the main window's tree node the operator right-clicked
// (its current node), for the windows its context menus open.
#include "core/Types.h"

class TNodeStore;
class TfrmMain;

struct TNodeRecords {
  TTerminal *Terminal = nullptr;         // the node's own, or its meter's, or the object's first
  TDevice *Device = nullptr;             // a meter node's meter, or a channel's parent meter
  TPulseChannel *PulseChannel = nullptr; // a channel node's channel
};

TNodeRecords CurrentNodeRecords(TfrmMain &main);
// The records behind `node` of any tree.
TNodeRecords NodeRecordsOf(const TNodeStore &store, qint32 node);
