#include "ui/NodeRecords.h"

#include "category/ClientCategory.h"
#include "category/UIARMfrmMain.h"
#include "ui/Main.h"
#include "ui/TerminalTreePanel.h"

TNodeRecords CurrentNodeRecords(TfrmMain &main) {
  TNodeRecords r;
  TTerminalTreePanel *panel = main.TreePanel();
  TUIARMfrmMain *ui = main.UI();
  if (!panel || !ui || !ui->CurrentCategory())
    return r;
  TNodeId node = panel->CurrentNode();
  if (node == kNoNode)
    node = main.SelectedNode();
  return NodeRecordsOf(ui->CurrentCategory()->Store(), node);
}

TNodeRecords NodeRecordsOf(const TNodeStore &store, TNodeId node) {
  TNodeRecords r;
  if (!store.Valid(node))
    return r;
  // Up the tree from the node: channel, meter, terminal.
  for (TNodeId n = node; store.Valid(n) && !r.Terminal; n = store.Parent(n)) {
    const TCategoryNodeData &data = store.Data(n);
    if (!r.PulseChannel && n == node)
      r.PulseChannel = data.PulseChannel();
    if (!r.Device)
      r.Device = data.Device();
    r.Terminal = data.Terminal();
  }
  // An object node: the contract is the object's, any of its terminals names it.
  if (!r.Terminal && store.Data(node).TerminalObject())
    for (TNodeId child : store.Children(node))
      if ((r.Terminal = store.Data(child).Terminal()))
        break;
  return r;
}
