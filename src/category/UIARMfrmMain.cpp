/*
 * Presents the terminal directory: it loads the lists, gives them to the current category, which
 * builds the tree, and serves hints, counters, lookups and report tables from them. Tree nodes and
 * hint windows hold plain pointers into the lists, so before the lists are replaced the hints are
 * forgotten and the tree is cleared, and afterwards the category is pointed at the new ones.
 * Server work goes through the directory source, which may use a background thread, and results
 * are applied only after that work has ended. A category must be selected before a tree can be
 * loaded.
 */
#include "category/UIARMfrmMain.h"

#include "category/CategoryModel.h"
#include "core/Checks.h"
#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/TerminalState.h"
#include "driver/DriverClient.h"

#include <QCoreApplication>

#include <utility>

// ---- the driver as the directory source ----

bool TDriverDirectory::GetTerminalsList(TTerminals *terminals) { return FDriver->GetTerminalsList(terminals); }
bool TDriverDirectory::GetTerminalsAddress(TAddress *address) { return FDriver->GetTerminalsAddress(address); }
bool TDriverDirectory::GetTerminalsProviders(TServiceProviders *providers) {
  return FDriver->GetTerminalsProviders(providers);
}
bool TDriverDirectory::GetTerminalsGroupsObjects(TGroupObjects *groups) {
  return FDriver->GetTerminalsGroupsObjects(groups);
}
bool TDriverDirectory::GetTerminalsPing(TTerminals *terminals) { return FDriver->GetTerminalsPing(terminals); }
QString TDriverDirectory::LastError() const { return FDriver->LastError(); }
bool TDriverDirectory::Serve(const QString &what, const std::function<bool()> &work) {
  return FDriver->Serve(what, work);
}

// A runner means commands are served in the background; without one there is nothing to wait for,
// so Busy is false as well.
bool TDriverDirectory::Threaded() const { return FDriver->Runner() != nullptr; }
bool TDriverDirectory::Busy() const { return FDriver->Runner() && FDriver->Runner()->Busy(); }

// ---- presenter ----

TUIARMfrmMain::TUIARMfrmMain(QObject *handle)
    : FHandle(handle), FLists(std::make_unique<TDirectoryLists>()), FClock(&NowDays) {}

TUIARMfrmMain::~TUIARMfrmMain() {
  // The category's nodes and the hints point into the lists: they go first.
  ForgetHints();
  FCurrentCategory.reset();
  FfrmHintTerminal.reset();
  FfrmHintDevice.reset();
}

// A null driver also removes the directory, after which loading and ping updates fail with a "no
// connection" message.
void TUIARMfrmMain::SetDriver(TDriverClient *driver) {
  FDriver = driver;
  FDirectory = driver ? std::make_unique<TDriverDirectory>(driver) : nullptr;
}

void TUIARMfrmMain::SetDirectory(std::unique_ptr<IDirectorySource> directory) { FDirectory = std::move(directory); }

void TUIARMfrmMain::SetLogs(TLogs *logs) {
  FLogs = logs;
  if (FCurrentCategory)
    FCurrentCategory->SetLogs(logs);
}

void TUIARMfrmMain::SetHintWindows(std::unique_ptr<ITerminalHintWindow> terminal,
                                   std::unique_ptr<IDeviceHintWindow> device) {
  // The old windows are hidden before they are destroyed, and the remembered node is reset so that
  // the next mouse move can start a hint in the new windows.
  ForgetHints();
  FfrmHintTerminal = std::move(terminal);
  FfrmHintDevice = std::move(device);
}

// Hands the category the addresses of the current lists, so it has to run again whenever FLists is
// replaced or a category is created. The callbacks look up FDirectory when they are called, so a
// later change of directory needs no new call.
void TUIARMfrmMain::PointCategory() {
  if (!FCurrentCategory)
    return;
  FCurrentCategory->SetTerminals(&FLists->Terminals);
  FCurrentCategory->SetAddress(&FLists->Address);
  FCurrentCategory->SetProviders(&FLists->Providers);
  FCurrentCategory->SetObjectsGroups(&FLists->ObjectsGroups);
  // Without a directory the work simply runs in place.
  FCurrentCategory->SetAsideRunner([this](const std::function<bool()> &work) {
    return FDirectory ? FDirectory->Serve(QStringLiteral("Построение списка терминалов…"), work) : work();
  });
  FCurrentCategory->SetPaintBreak([this] { PaintBreak(); });
  FCurrentCategory->SetBusyCheck([this] { return FDirectory && FDirectory->Busy(); });
}

void TUIARMfrmMain::PaintBreak() {
  // Lets the window repaint during a long build. User input is held back, because a click handled
  // here could re-enter the presenter while the tree is half built. Without a background runner no
  // events are processed at all.
  if (FDirectory && FDirectory->Threaded())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TUIARMfrmMain::SelectCategory(TTreeShowDisplayFilter displayFilter) {
  const char *wanted = nullptr;
  switch (displayFilter) {
  case tsfDefault: wanted = "TAddressTreeTerminalCategory"; break;
  case tsfServiceProviders: wanted = "TSimpleTerminalCategory"; break;
  case tsfGroupObjects: wanted = "TObjectsGroupsTerminalCategory"; break;
  }
  // The category already in use is kept, and false tells the caller that nothing changed.
  if (FCurrentCategory && wanted && qstrcmp(FCurrentCategory->ClassName(), wanted) == 0)
    return false;
  ForgetHints();
  FCurrentCategory.reset();
  // Reload compares these addresses to decide whether a tree is built. They are cleared because a
  // new category could be allocated at the address of the old one and pass for already loaded.
  FBuiltCategory = nullptr;
  FBuiltTree = nullptr;
  switch (displayFilter) {
  case tsfDefault: FCurrentCategory = std::make_unique<TAddressTreeTerminalCategory>(FHandle); break;
  case tsfServiceProviders: FCurrentCategory = std::make_unique<TSimpleTerminalCategory>(FHandle); break;
  case tsfGroupObjects: FCurrentCategory = std::make_unique<TObjectsGroupsTerminalCategory>(FHandle); break;
  // The former category is already gone at this point, so an unknown filter leaves none and Reload
  // returns false.
  default: return false;
  }
  FCurrentCategory->SetLogs(FLogs);
  PointCategory();
  return true;
}

// ---- loading ----

bool TUIARMfrmMain::LoadLists(TDirectoryLists &lists) {
  if (!FDirectory) {
    FError = QStringLiteral("Нет связи с сервером: список узлов учета не загружен.");
    return false;
  }
  // On the server's thread: `lists` are new, nothing shows them yet.
  const bool ok = FDirectory->Serve(QStringLiteral("Загрузка списка терминалов…"), [&] {
    // The chain stops at the first failed request, so the lists may be only partly filled. The
    // caller uses them only when all four requests have succeeded.
    return FDirectory->GetTerminalsList(&lists.Terminals) && FDirectory->GetTerminalsAddress(&lists.Address) &&
           FDirectory->GetTerminalsProviders(&lists.Providers) &&
           FDirectory->GetTerminalsGroupsObjects(&lists.ObjectsGroups);
  });
  if (!ok) {
    FError = QStringLiteral("Не удалось загрузить список узлов учета.");
    const QString cause = FDirectory->LastError();
    if (!cause.isEmpty())
      FError += QStringLiteral("\r\n") + cause;
  }
  return ok;
}

// Both the full load and the update come through here. The result is true only when new lists were
// loaded and the tree took them; a tree filled from the previous lists after a failed load still
// gives false.
bool TUIARMfrmMain::Reload(ITreeView *tree, bool full) {
  FvstList = tree;
  if (!FCurrentCategory || !tree)
    return false;
  FError.clear();
  TCategoryOptions options{coClickEnabled, coChangeOnDblClickEnabled, coSaveBeforeUpdate};
  if (FShowCheckBox)
    options.Include(coShowCheckBox);

  // The new lists load beside the old ones; the tree, the hints and the
  // records handed out stay valid until the whole load has succeeded.
  auto fresh = std::make_unique<TDirectoryLists>();
  const bool loaded = guarded(this, FLogs, [&] { return LoadLists(*fresh); });
  // Both must match: the same category shown in another tree widget needs a full build there.
  const bool built = FBuiltCategory == FCurrentCategory.get() && FBuiltTree == tree;
  if (loaded) {
    // The background thread may still be reading the current lists, so replacing them is allowed
    // only when it is idle.
    ORVENT_CHECK(!(FDirectory && FDirectory->Busy()), "the lists are replaced while the background thread runs");
    ForgetHints();
    // The nodes point at records of the old lists, so they must go before the exchange below gives
    // those lists up for freeing.
    FCurrentCategory->ClearTree();
    std::unique_ptr<TDirectoryLists> old = std::exchange(FLists, std::move(fresh));
    // Freeing 20,000 terminals takes a while: the server's thread does it
    // (nothing points into the old lists any more).
    if (FDirectory)
      guarded(this, FLogs, [&] {
        // If the work does not run, the old lists are still freed at the end of this block, only
        // on this thread.
        return FDirectory->Serve(QStringLiteral("Загрузка списка терминалов…"), [&] {
          old.reset();
          return true;
        });
      });
    FListsLoaded = true;
    // The exchange changed the addresses of all four lists, and the category still has the old
    // ones.
    PointCategory();
  } else {
    // Covers a load that ended before LoadLists could set its own message.
    if (FError.isEmpty())
      FError = QStringLiteral("Не удалось загрузить список узлов учета.");
    if (built)
      return false; // the tree keeps showing the previous lists
    // A tree not built yet shows what there is (the previous lists, or none).
    ForgetHints();
  }
  // An update needs an earlier build to work on, so the first call for a tree does a full load
  // even when only an update was asked for.
  const bool ok = full || !built ? FCurrentCategory->LoadvstList(tree, options) : FCurrentCategory->UpdatevstList(tree);
  if (ok) {
    FBuiltCategory = FCurrentCategory.get();
    FBuiltTree = tree;
  }
  if (loaded)
    UpdateCounters();
  return loaded && ok;
}

bool TUIARMfrmMain::LoadvstList(ITreeView *tree) { return Reload(tree, true); }

bool TUIARMfrmMain::UpdatevstList(ITreeView *tree) { return Reload(tree, false); }

// Refreshes the link state and traffic without rebuilding the tree, so nodes and record pointers
// stay valid. On failure the terminals keep their previous values and FError holds the reason.
bool TUIARMfrmMain::UpdateTerminalsPing(ITreeView *tree) {
  if (!FDirectory) {
    FError = QStringLiteral("Нет связи с сервером: состояние ТСД не обновлено.");
    return false;
  }
  // The link state is read into a copy of what pings change while the tree
  // keeps painting the terminals, then copied over here in one step.
  TTerminals &terminals = FLists->Terminals;
  TTerminals fresh;
  const bool ok = guarded(this, FLogs, [&] {
    if (!FDirectory->Serve(QStringLiteral("Обновление состояния терминалов…"), [&] {
          // Only read here: nothing changes the terminals while a command runs.
          fresh.SetCount(terminals.Count());
          // The copy starts with the current values, so a terminal whose data the request does not
          // touch gets its own values back in the loop further down.
          for (int i = 0; i < terminals.Count(); ++i) {
            TTerminal &to = *fresh.Items(i);
            const TTerminal &from = *terminals.Items(i);
            to.RID = from.RID;
            to.Ping = from.Ping;
            to.Traffic = from.Traffic;
          }
          return FDirectory->GetTerminalsPing(&fresh);
        }))
      return false;
    ORVENT_CHECK(!FDirectory->Busy(), "the terminals are written while the background thread runs");
    // Terminals are paired by position, which holds because the copy was made in the same order.
    // The double bound covers a copy whose count has changed.
    for (int i = 0; i < terminals.Count() && i < fresh.Count(); ++i) {
      terminals.Items(i)->Ping = fresh.Items(i)->Ping;
      terminals.Items(i)->Traffic = fresh.Items(i)->Traffic;
    }
    return true;
  });
  if (!ok) {
    FError = QStringLiteral("Не удалось обновить состояние ТСД.");
    const QString cause = FDirectory->LastError();
    if (!cause.isEmpty())
      FError += QStringLiteral("\r\n") + cause;
    return false;
  }
  // Status must be recomputed from the new pings first, because the counters below read it.
  ApplyLinkAge();
  if (FListsLoaded)
    UpdateCounters();
  if (FCurrentCategory) {
    // Online counts may order the providers differently now.
    if (FCurrentCategory->SortUsesLinkState())
      FCurrentCategory->MarkUnsorted();
    FCurrentCategory->Model()->NotifyDataChanged();
  }
  if (tree)
    tree->Repaint();
  return true;
}

void TUIARMfrmMain::ApplyLinkAge() {
  // The rule and the moment of the events list, so both agree.
  const double now = LinkNow(FLists->Terminals, FClock());
  for (TTerminal &t : FLists->Terminals)
    t.Status = !IsTerminalOffline(t, now);
}

QString TUIARMfrmMain::CountersText() const {
  // Total, offline and faulty count terminals, while abnormal counts meters. With 10 terminals and
  // 3 offline, the text reports 7 transmitting.
  int total = 0, offline = 0, faulty = 0, abnormal = 0;
  for (const TTerminal &t : FLists->Terminals) {
    ++total;
    if (!t.Status)
      ++offline;
    bool meterError = false;
    for (const TDevice &d : t.Devices) {
      if (!d.Error)
        continue;
      meterError = true;
      // The text has to match exactly. A terminal with two failed meters, one of them carrying
      // this text, adds 1 to faulty and 1 to abnormal.
      if (d.ErrorText == kAbnormalSituationText)
        ++abnormal;
    }
    // A terminal without meters is not counted here, even when its own error flag is set.
    if (!t.Devices.empty() && (t.Errors || meterError))
      ++faulty;
  }
  return QStringLiteral("Общее количество ТСД: ") + QString::number(total) +
         QStringLiteral("; ТСД, передающие данные: ") + QString::number(total - offline) +
         QStringLiteral("; ТСД с ошибками: ") + QString::number(faulty) +
         QStringLiteral("; Приборы учета с ошибками: ") + QString::number(abnormal);
}

void TUIARMfrmMain::UpdateCounters() {
  if (UpdateCountersEvent)
    UpdateCountersEvent(CountersText());
}

// ---- hints ----

void TUIARMfrmMain::HideHints() {
  if (FfrmHintTerminal)
    FfrmHintTerminal->Hide();
  if (FfrmHintDevice)
    FfrmHintDevice->Hide();
}

// Goes further than hiding: the windows also drop their record pointers. It has to run before the
// records they show are freed.
void TUIARMfrmMain::ForgetHints() {
  HideHints();
  if (FfrmHintTerminal)
    FfrmHintTerminal->SetTerminal(nullptr);
  if (FfrmHintDevice)
    FfrmHintDevice->SetDevice(nullptr);
  FHintingNode = kNoNode;
}

bool TUIARMfrmMain::ApplicationShowHint(bool overTree) {
  // Over the tree the presenter's own hint windows are left as they are; elsewhere they are hidden
  // before the answer is true.
  if (overTree)
    return false;
  HideHints();
  return true;
}

void TUIARMfrmMain::OnMouseLeaveTerminals() {
  HideHints();
  // Without this, coming back to the same row would be taken for a move inside it and start no
  // hint. The records stay valid, so the windows need not forget them.
  FHintingNode = kNoNode;
}

void TUIARMfrmMain::OnMouseMoveTerminals(ITreeView *tree, const QPoint &viewportPos) {
  if (!tree || !FCurrentCategory)
    return;
  const TNodeId node = tree->NodeAt(viewportPos);
  // Moves within one row must not restart the wait for its hint. Over an empty area nothing
  // changes either.
  if (node == kNoNode || node == FHintingNode)
    return;
  const QRect rect = tree->NodeScreenRect(node);
  HideHints();
  const TCategoryNodeData &data = FCurrentCategory->Store().Data(node);
  // These accessors return null for any other node kind, so moving onto a group or address row
  // only hides the previous hint. The record is set before the wait starts, so the window has its
  // content by then.
  if (TTerminal *t = data.Terminal(); t && FfrmHintTerminal) {
    FfrmHintTerminal->SetTerminal(t);
    FfrmHintTerminal->ActivateHint(rect);
  } else if (TDevice *d = data.Device(); d && FfrmHintDevice) {
    FfrmHintDevice->SetDevice(d);
    FfrmHintDevice->ActivateHint(rect);
  }
  // Remembered for rows without a hint too, which avoids repeating the work on every move.
  FHintingNode = node;
}

// ---- lookups ----

TTerminal *TUIARMfrmMain::GetTerminal(ITreeView *tree, TNodeId node) const {
  // The store does not check ids when reading data, so a stale or empty id has to be stopped here.
  if (!FCurrentCategory || !FCurrentCategory->Store().Valid(node))
    return nullptr;
  return FCurrentCategory->Store().Data(node).Terminal();
}

TPulseChannel *TUIARMfrmMain::GetPulseChannel(ITreeView *tree, TNodeId node) const {
  if (!FCurrentCategory || !FCurrentCategory->Store().Valid(node))
    return nullptr;
  return FCurrentCategory->Store().Data(node).PulseChannel();
}

// Finds the meter of a node. When allowed, a pulse channel node also leads to its parent meter,
// with that channel noted as the selected one.
TDevice *TUIARMfrmMain::GetDevice(ITreeView *tree, TNodeId node, bool allowPulseChannel) const {
  if (!FCurrentCategory)
    return nullptr;
  const TNodeStore &store = FCurrentCategory->Store();
  if (!store.Valid(node))
    return nullptr;
  TPulseChannel *channel = nullptr;
  if (allowPulseChannel && store.Kind(node) == nkPulseChannel) {
    channel = store.Data(node).PulseChannel();
    node = store.Parent(node);
  }
  // After the step up this checks the parent, and Kind gives nkNone for an invalid id, so a
  // channel without a parent ends here.
  if (store.Kind(node) != nkDevice)
    return nullptr;
  TDevice *device = store.Data(node).Device();
  // Written on every successful call, so choosing the meter itself clears a channel left from an
  // earlier lookup.
  device->SelectedPulseChannel = channel;
  return device;
}

bool TUIARMfrmMain::SelectFirst(ITreeView *tree, TNodeId rootNode,
                                const std::function<bool(const TCategoryNodeData &)> &match) {
  if (!tree || !FCurrentCategory)
    return false;
  const TNodeStore &store = FCurrentCategory->Store();
  // The starting node is not tested itself, so without children there is nothing to find.
  if (!store.Valid(rootNode) || store.ChildCount(rootNode) == 0)
    return false;
  // The lambda receives itself as an argument in order to recurse. The search goes depth first and
  // tests a node before its children, so the topmost match in the current order wins, including
  // nodes that are hidden.
  const auto find = [&](TNodeId n, auto &&self) -> TNodeId {
    for (TNodeId child : store.Children(n)) {
      if (match(store.Data(child)))
        return child;
      const TNodeId found = self(child, self);
      if (found != kNoNode)
        return found;
    }
    return kNoNode;
  };
  const TNodeId found = find(rootNode, find);
  if (found == kNoNode)
    return false;
  FCurrentCategory->RevealAndSelect(found);
  return true;
}

bool TUIARMfrmMain::SetTerminal(ITreeView *tree, TNodeId rootNode, const TTerminal *terminal) {
  if (!terminal)
    return false;
  // Comparing RID instead of the address also finds the terminal when the caller holds a separate
  // copy of the record.
  const qint32 rid = terminal->RID;
  return SelectFirst(tree, rootNode, [rid](const TCategoryNodeData &d) { return d.Terminal() && d.Terminal()->RID == rid; });
}

bool TUIARMfrmMain::SetDevice(ITreeView *tree, TNodeId rootNode, const TDevice *device) {
  if (!device)
    return false;
  const qint32 rid = device->RID;
  return SelectFirst(tree, rootNode, [rid](const TCategoryNodeData &d) { return d.Device() && d.Device()->RID == rid; });
}

bool TUIARMfrmMain::SetPulseDevice(ITreeView *tree, TNodeId rootNode, const TPulseDevice *pulseDevice) {
  if (!pulseDevice)
    return false;
  const qint32 rid = pulseDevice->RID;
  return SelectFirst(tree, rootNode, [rid](const TCategoryNodeData &d) {
    // The pulse device has no node of its own, so its channel's node is the one selected.
    return d.PulseChannel() && d.PulseChannel()->PulseDevice.RID == rid;
  });
}

void TUIARMfrmMain::FullCollapsevstList(ITreeView *tree) {
  if (tree && FCurrentCategory)
    FCurrentCategory->FullExpand(false);
}

void TUIARMfrmMain::FullExpandvstList(ITreeView *tree) {
  if (tree && FCurrentCategory)
    FCurrentCategory->FullExpand(true);
}

void TUIARMfrmMain::SetCheckStateForvstList(ITreeView *tree) {
  if (!tree || !FCurrentCategory)
    return;
  // Works as a toggle: with 3 of 5 nodes checked the first call checks all of them, and the next
  // one clears them all.
  FCurrentCategory->CheckAll(!FCurrentCategory->Store().AllChecked());
}

// ---- general report tables ----

bool TUIARMfrmMain::AddGeneralReportForHeatMeter(TReportListView *listView, TReport *report) {
  // The :: picks the free function, which the member of the same name would otherwise hide. Rows
  // hold pointers to terminals of the current lists, so a table should not be used after Reload
  // has replaced them.
  return guarded(this, FLogs, [&] { return ::AddGeneralReportForHeatMeter(listView, report, &FLists->Terminals); });
}

bool TUIARMfrmMain::AddGeneralReportForElectricMeter(TReportListView *listView, TReport *report) {
  return guarded(this, FLogs,
                 [&] { return ::AddGeneralReportForElectricMeter(listView, report, &FLists->Terminals); });
}

bool TUIARMfrmMain::AddGeneralReportForWaterMeter(TReportListView *listView, TReport *report) {
  return guarded(this, FLogs, [&] { return ::AddGeneralReportForWaterMeter(listView, report, &FLists->Terminals); });
}
