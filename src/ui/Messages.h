#pragma once
// The window "События системы": every news line and local event as a node,
// the terminals or meters behind an event below it, in sortable columns
// whose captions follow the open event; and the small errors window.
#include "core/Logs.h"
#include "core/Object.h"
#include "core/Types.h"
#include "ui/CoreForm.h"

#include <QColor>
#include <QPointer>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TFormDriverClient;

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
  // The record of a data node, or null when it is gone.
  const TTerminal *TerminalOf(const TMessageNodeData &data) const;
  const TDevice *DeviceOf(const TMessageNodeData &data) const;
  const TPulseDevice *PulseDeviceOf(const TMessageNodeData &data) const;
  // The terminal a meter node belongs to.
  const TTerminal *MeterTerminal(const TMessageNodeData &data) const;
  const TDevices *DeviceList(TMessageGroup group) const;
  const TPulseDevices *PulseDeviceList(TMessageGroup group) const;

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

class TfrmMessages : public TCoreForm {
  Q_OBJECT
public:
  // `messages`: the controller's store when null.
  TfrmMessages(QWidget *owner, TFormDriverClient *formDriver, TMessages *messages = nullptr);
  ~TfrmMessages() override;

  // The open events window, or null.
  static TfrmMessages *Instance();
  // The open window, or a new one; shown and raised.
  static TfrmMessages *ShowSingle(QWidget *owner, TFormDriverClient *formDriver);

  // Shows the store's current content.
  void FormActivate() override;
  bool ShowMessage(const TORVENTMessage *message);
  TUIfrmMessages *UI() { return &FUI; }
  QTreeWidget *List() const { return FList; }

protected:
  void FormClose(TCloseAction &action) override;

private:
  TUIfrmMessages FUI;
  QLabel *FCaption;
  QLabel *FInfo;
  QTreeWidget *FList;
};

// The errors window: the meters with abnormal situations and the silent
// terminals of the last refresh, red; "Ошибок нет" in green when none.
class TfrmErrors : public TCoreForm {
  Q_OBJECT
public:
  TfrmErrors(QWidget *owner, TFormDriverClient *formDriver);
  ~TfrmErrors() override;

  static TfrmErrors *Instance();
  static TfrmErrors *ShowSingle(QWidget *owner, TFormDriverClient *formDriver);

  void FormActivate() override;
  void btnAddDataClick();
  void btnClearClick();
  QTreeWidget *List() const { return FList; }

protected:
  void FormClose(TCloseAction &action) override;

private:
  QColor FRed = QColor(0xC0, 0x20, 0x20);
  QColor FGreen = QColor(0x20, 0x80, 0x30);
  QTreeWidget *FList;
};
