#pragma once
// The presenter of the terminal directory in one tree: it owns the four
// lists loaded from the server and the current display mode, refreshes the
// link state, produces the status counters, drives the hint windows, finds
// and selects nodes for the rest of the program and fills the general
// report tables.
#include "category/CategoryAddressTree.h"
#include "category/CategoryObjectsGroups.h"
#include "category/CategorySimple.h"
#include "category/GeneralReport.h"
#include "category/HintContent.h"
#include "core/TreeShowFilter.h"

#include <functional>
#include <memory>

class TDriverClient;

// The directory commands the presenter needs (the driver's, or a fake).
class IDirectorySource {
public:
  virtual ~IDirectorySource() = default;
  virtual bool GetTerminalsList(TTerminals *terminals) = 0;
  virtual bool GetTerminalsAddress(TAddress *address) = 0;
  virtual bool GetTerminalsProviders(TServiceProviders *providers) = 0;
  virtual bool GetTerminalsGroupsObjects(TGroupObjects *groups) = 0;
  virtual bool GetTerminalsPing(TTerminals *terminals) = 0;
  virtual QString LastError() const = 0;
  // Runs `work` (calls of this source into records nobody else looks at
  // meanwhile) where the connection lives; `what` is told to the operator
  // when it takes long.
  virtual bool Serve(const QString &what, const std::function<bool()> &work) { return work(); }
  // Serve waits in the event loop (the window paints meanwhile).
  virtual bool Threaded() const { return false; }
  // A Serve runs now: nothing may write the lists or the tree meanwhile.
  virtual bool Busy() const { return false; }
};

class TDriverDirectory : public IDirectorySource {
public:
  explicit TDriverDirectory(TDriverClient *driver) : FDriver(driver) {}
  bool GetTerminalsList(TTerminals *terminals) override;
  bool GetTerminalsAddress(TAddress *address) override;
  bool GetTerminalsProviders(TServiceProviders *providers) override;
  bool GetTerminalsGroupsObjects(TGroupObjects *groups) override;
  bool GetTerminalsPing(TTerminals *terminals) override;
  QString LastError() const override;
  bool Serve(const QString &what, const std::function<bool()> &work) override;
  bool Threaded() const override;
  bool Busy() const override;

private:
  TDriverClient *FDriver;
};

// The four lists of one load.
struct TDirectoryLists {
  TTerminals Terminals;
  TAddress Address;
  TServiceProviders Providers;
  TGroupObjects ObjectsGroups;
};

class TUIARMfrmMain : public QObject, public TObject {
  Q_OBJECT
  ORVENT_OBJECT(TUIARMfrmMain, "uORVENT.UI.ARM.Client.frmMain")
public:
  using TUpdateCounters = std::function<void(const QString &counters)>;
  // The current date-time as a day count.
  using TClock = std::function<double()>;

  explicit TUIARMfrmMain(QObject *handle = nullptr);
  ~TUIARMfrmMain() override;

  QObject *Handle() const { return FHandle; }
  QObject *Form() const { return FForm; }
  void SetForm(QObject *form) { FForm = form; }
  TARMClientCategory *CurrentCategory() const { return FCurrentCategory.get(); }
  TDriverClient *Driver() const { return FDriver; }
  void SetDriver(TDriverClient *driver);
  // Another source of the directory (tests).
  void SetDirectory(std::unique_ptr<IDirectorySource> directory);
  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs);
  const QString &LastError() const { return FError; }
  void SetClock(TClock clock) { FClock = std::move(clock); }

  TTerminals *Terminals() const { return &FLists->Terminals; }
  TAddress *Address() const { return &FLists->Address; }
  TServiceProviders *Providers() const { return &FLists->Providers; }
  TGroupObjects *ObjectsGroups() const { return &FLists->ObjectsGroups; }
  ITreeView *vstList() const { return FvstList; }

  bool ShowCheckBox() const { return FShowCheckBox; }
  void SetShowCheckBox(bool value) { FShowCheckBox = value; }
  TUpdateCounters UpdateCountersEvent;

  // The hint windows (made by the window layer; the presenter owns them).
  void SetHintWindows(std::unique_ptr<ITerminalHintWindow> terminal, std::unique_ptr<IDeviceHintWindow> device);
  ITerminalHintWindow *HintTerminal() const { return FfrmHintTerminal.get(); }
  IDeviceHintWindow *HintDevice() const { return FfrmHintDevice.get(); }
  TNodeId HintingNode() const { return FHintingNode; }

  // True when a new category was made (its events are still to be attached).
  bool SelectCategory(TTreeShowDisplayFilter displayFilter);
  // Loads the lists and builds the tree. A failed load keeps the tree and
  // the lists as they were; LastError says why.
  bool LoadvstList(ITreeView *tree);
  // The same, refilling the tree (the search stays applied).
  bool UpdatevstList(ITreeView *tree);
  // Refreshes the link state in place and repaints the tree.
  bool UpdateTerminalsPing(ITreeView *tree);
  // Between the steps of a reload the window paints (input waits) when the
  // directory's commands wait in the event loop anyway; else nothing.
  void PaintBreak();

  // Hints: false when the standard hint is to be cancelled (over the tree).
  bool ApplicationShowHint(bool overTree);
  void OnMouseLeaveTerminals();
  void OnMouseMoveTerminals(ITreeView *tree, const QPoint &viewportPos);
  void HideHints();

  TTerminal *GetTerminal(ITreeView *tree, TNodeId node) const;
  TPulseChannel *GetPulseChannel(ITreeView *tree, TNodeId node) const;
  // The meter of a meter node, or of a channel's parent when channels are
  // allowed; its SelectedPulseChannel tells which (none for a meter node).
  TDevice *GetDevice(ITreeView *tree, TNodeId node, bool allowPulseChannel) const;
  bool SetTerminal(ITreeView *tree, TNodeId rootNode, const TTerminal *terminal);
  bool SetDevice(ITreeView *tree, TNodeId rootNode, const TDevice *device);
  bool SetPulseDevice(ITreeView *tree, TNodeId rootNode, const TPulseDevice *pulseDevice);
  void FullCollapsevstList(ITreeView *tree);
  void FullExpandvstList(ITreeView *tree);
  void SetCheckStateForvstList(ITreeView *tree);

  bool AddGeneralReportForHeatMeter(TReportListView *listView, TReport *report);
  bool AddGeneralReportForElectricMeter(TReportListView *listView, TReport *report);
  bool AddGeneralReportForWaterMeter(TReportListView *listView, TReport *report);

  // The counters text of the current lists.
  QString CountersText() const;

private:
  bool Reload(ITreeView *tree, bool full);
  bool LoadLists(TDirectoryLists &lists);
  void UpdateCounters();
  void ForgetHints();
  void PointCategory();
  // The link state by the last contacts (IsTerminalOffline at LinkNow).
  void ApplyLinkAge();
  bool SelectFirst(ITreeView *tree, TNodeId rootNode, const std::function<bool(const TCategoryNodeData &)> &match);

  QObject *FHandle = nullptr;
  std::unique_ptr<ITerminalHintWindow> FfrmHintTerminal;
  std::unique_ptr<IDeviceHintWindow> FfrmHintDevice;
  TNodeId FHintingNode = kNoNode;
  QObject *FForm = nullptr;
  ITreeView *FvstList = nullptr;
  std::unique_ptr<TARMClientCategory> FCurrentCategory;
  TDriverClient *FDriver = nullptr;
  std::unique_ptr<IDirectorySource> FDirectory;
  std::unique_ptr<TDirectoryLists> FLists;
  bool FShowCheckBox = false;
  TLogs *FLogs = nullptr;
  QString FError;
  TClock FClock;
  // The category and tree the current lists were last built into.
  TARMClientCategory *FBuiltCategory = nullptr;
  ITreeView *FBuiltTree = nullptr;
  bool FListsLoaded = false;
};
