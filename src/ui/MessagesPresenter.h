#pragma once
// The events tree of the window "События системы": every news line and local
// event as a node, the terminals or meters behind an event below it, in
// sortable columns whose captions follow the open event.
#include "controller/FormDriverMessages.h"
#include "core/Logs.h"
#include "core/Object.h"
#include "core/Types.h"

#include <QPointer>

class QIcon;
class QTreeWidget;
class QTreeWidgetItem;
class TFormDriverClient;

// The picture of a message by its status (0 normal, 1 important, 2 critical;
// none otherwise), the same in every list of messages.
QIcon MessageStatusIcon(int status);

class TUIfrmMessages : public TObject {
  ORVENT_OBJECT(TUIfrmMessages, "uCore.FormDriver.Messages")
public:
  static constexpr int kColumns = 5;

  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }
  TMessages *Messages() const { return FMessages; }
  void SetMessages(TMessages *messages) { FMessages = messages; }
  TFormDriverClient *FormDriver() const { return FFormDriver; }
  void SetFormDriver(TFormDriverClient *driver) { FFormDriver = driver; }

  // Sets up the five columns and the tree's look; remembers the tree.
  QTreeWidget *LoadvstListCaptions(QTreeWidget *tree);
  // One node per message of the store, the records of a local event below it.
  QTreeWidget *LoadvstMessagesItems(QTreeWidget *tree);
  // Opens the message's node (closing the others) and focuses it.
  QTreeWidget *ShowMessage(QTreeWidget *tree, const TORVENTMessage *message);

  static TMessageNodeData NodeData(const QTreeWidgetItem *node);
  // The comparison of two nodes by `column` (negative: a first).
  int CompareNodes(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int column) const;
  int SortColumn() const { return FSortColumn; }
  Qt::SortOrder SortOrder() const { return FSortOrder; }
  void Sort(int column, Qt::SortOrder order);

private:
  void Connect(QTreeWidget *tree);
  void Expanded(QTreeWidgetItem *node);
  void Collapsed(QTreeWidgetItem *node);
  void DoubleClicked(QTreeWidgetItem *node);
  void HeaderClicked(int column);
  void AddData(QTreeWidgetItem *event, const TORVENTMessage &message);
  bool IsAdmin() const;
  double Now() const;
  TMessageRecords Records() const { return TMessageRecords(FMessages); }

  TLogs *FLogs = nullptr;
  TMessages *FMessages = nullptr;
  QPointer<QTreeWidget> FvstMessages;
  TFormDriverClient *FFormDriver = nullptr;
  int FSelectedMessageID = 0;
  int FExpandedMessageID = 0;
  int FSelectedDataID = 0;
  TMessageGroup FSelectedDataGtoup = mgNone;
  int FSortColumn = 0;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  bool FArranging = false;
  bool FConnected = false;
};
