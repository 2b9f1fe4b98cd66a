/*
 * Runs a tree view over a store of nodes: it fills and refreshes the nodes, searches and sorts
 * them, and passes clicks and checks to event callbacks. A load or update clears the store, lets
 * FillvstList add the nodes and then puts back what should survive, such as expansion or
 * selection. Bulk changes sit between BeginUpdate and EndUpdate, which may nest; the outermost
 * pair resets the model and rebuilds the shown rows once. Typing in the search box starts a pause
 * timer that leads to a command or a search. Both timers put their work off while the tree is
 * busy.
 */
#include "category/Category.h"

#include "category/CategoryModel.h"
#include "category/WaitCursor.h"
#include "core/Checks.h"
#include "core/FormatSettings.h"
#include "core/Guarded.h"

#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
const QString kPlaceholder = QStringLiteral("Поиск");
const QString kAdminCommand = QStringLiteral("-admin:");

// Counts a span of work on every path out of it.
struct TDepth {
  // Refers to the caller's counter, so nested spans add up and the count is back to zero only when
  // the outermost one ends.
  int &Depth;
  explicit TDepth(int &depth) : Depth(depth) { ++Depth; }
  ~TDepth() { --Depth; }
};
} // namespace

// ---- columns ----

void TCategoryColumns::SetCount(int count) { FItems.resize(static_cast<size_t>(std::max(count, 0))); }

void TCategoryColumns::Assign(const std::vector<TCategoryColumn> &columns) {
  FItems.clear();
  for (const TCategoryColumn &c : columns)
    AddColumn(c);
}

// Columns given by name alone get the default size 0, which makes them fit their content.
void TCategoryColumns::Assign(const QStringList &names) {
  FItems.clear();
  for (const QString &name : names)
    AddColumn(name, 0);
}

int TCategoryColumns::AddColumn(const TCategoryColumn &column) {
  FItems.push_back(column);
  return Count() - 1;
}

// A size of 0 means automatic: 120 gives a column with default and value 120 and Auto off, while 0
// turns Auto on and LoadvstList fits the column.
int TCategoryColumns::AddColumn(const QString &name, int defaultSize) {
  TCategoryColumn column;
  column.Name = name;
  column.Size.FDefault = defaultSize;
  column.Size.FValue = defaultSize;
  column.Size.Auto = defaultSize == 0;
  return AddColumn(column);
}

// Ignores case and returns the first match when names repeat, or -1 when there is none.
int TCategoryColumns::IndexOf(const QString &name) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// Null for an index out of range. The pointer leads into the vector, so adding or assigning
// columns may invalidate it.
TCategoryColumn *TCategoryColumns::Column(int index) {
  return index >= 0 && index < Count() ? &FItems[size_t(index)] : nullptr;
}

const TCategoryColumn *TCategoryColumns::Column(int index) const {
  return index >= 0 && index < Count() ? &FItems[size_t(index)] : nullptr;
}

void TCategoryColumns::SetColumn(int index, const TCategoryColumn &column) {
  if (TCategoryColumn *c = Column(index))
    *c = column;
}

// ---- category ----

TCategory::TCategory(QObject *formHandle) : FFormHandle(formHandle) {
  FName = QStringLiteral("Неизвестно");
  FModel = new TCategoryModel(this);
  FSearchTimer = new QTimer(this);
  // Each edit restarts this single shot, so the search begins once typing has paused for
  // kSearchPauseMs.
  FSearchTimer->setSingleShot(true);
  FSearchTimer->setInterval(kSearchPauseMs);
  connect(FSearchTimer, &QTimer::timeout, this, [this] {
    // During a refill or a command the search waits one more pause: the
    // refill may be building what the search reads and writes.
    if (Busy()) {
      FSearchTimer->start();
      return;
    }
    // Only a text that differs from the one searched last starts a search.
    if (GetSearchText() != FSearchString)
      SearchComponentChange();
  });
  FUpdateTimer = new QTimer(this);
  // A single shot restarted after the refresh, so the period runs from the end of one refresh and
  // a slow one cannot pile up.
  FUpdateTimer->setSingleShot(true);
  connect(FUpdateTimer, &QTimer::timeout, this, [this] {
    // The option may have been switched off while the timer ran; it is then not started again.
    if (!FOptions.Contains(coPeriodicUpdate))
      return;
    if (Busy()) {
      RestartUpdateTimer(); // the next period, not in the middle of this one
      return;
    }
    if (FVirtualStringTree)
      UpdatevstList(FVirtualStringTree);
    RestartUpdateTimer();
  });
}

// The tree and the search box are told to let go, so that neither keeps a pointer to the model or
// to this object.
TCategory::~TCategory() {
  FUpdateTimer->stop();
  FSearchTimer->stop();
  if (FVirtualStringTree)
    FVirtualStringTree->SetModel(nullptr);
  if (FSearchComponent)
    FSearchComponent->Attach(nullptr);
}

// Showing or hiding the check boxes changes how rows are drawn, so an empty update bracket resets
// the model; other options need no redraw.
void TCategory::SetOptions(TCategoryOptions options) {
  const bool checks = FOptions.Contains(coShowCheckBox) != options.Contains(coShowCheckBox);
  FOptions = options;
  if (checks && FVirtualStringTree) {
    BeginUpdate();
    EndUpdate();
  }
}

// The old box is detached before the new one is attached, so two boxes do not report to this
// object at once. Null just detaches.
void TCategory::SetSearchComponent(ISearchBox *box) {
  if (FSearchComponent == box)
    return;
  if (FSearchComponent)
    FSearchComponent->Attach(nullptr);
  FSearchComponent = box;
  if (box) {
    box->SetPlaceholderText(kPlaceholder);
    box->Attach(this);
  }
}

// A size of its own wins; 0 means the tree's size, or 0 when there is no tree.
int TCategory::FontSize() const {
  if (FFontSize != 0)
    return FFontSize;
  return FVirtualStringTree ? FVirtualStringTree->FontSize() : 0;
}

// True only while the timer is really counting, not merely when the option is set.
bool TCategory::PeriodicUpdate() const { return FOptions.Contains(coPeriodicUpdate) && FUpdateTimer->isActive(); }

void TCategory::SetPeriodicUpdate(bool value) {
  if (!FOptions.Contains(coPeriodicUpdate) || value == PeriodicUpdate())
    return;
  if (value)
    RestartUpdateTimer();
  else
    FUpdateTimer->stop();
}

void TCategory::RestartUpdateTimer() {
  if (!FOptions.Contains(coPeriodicUpdate))
    return;
  FUpdateTimer->start(FUpdateTimeout);
}

// RunAside raises the depth for as long as its work runs, and the nodes must not be written during
// that time.
bool TCategory::StoreWritable() const { return FAsideDepth == 0; }

// Three things count as busy: a load or update in progress, work running aside, and whatever the
// optional FBusyCheck reports.
bool TCategory::Busy() const { return FFilling > 0 || !StoreWritable() || (FBusyCheck && FBusyCheck()); }

// ---- update brackets ----

void TCategory::BeginUpdate() {
  ORVENT_CHECK(StoreWritable(), "the tree's nodes are written while the background thread runs");
  // Only the outermost call opens the reset. Two nested pairs take the count 1, 2, 1, 0, and the
  // rows are rebuilt at the last step.
  if (FUpdateCount++ > 0)
    return;
  // Drops the target of an earlier search; a search inside this bracket may set a new one for
  // EndUpdate.
  FScrollTarget = kNoNode;
  if (FVirtualStringTree)
    FVirtualStringTree->BeginUpdate();
  FModel->BeginReset();
}

void TCategory::EndUpdate() {
  // A call without a matching BeginUpdate does nothing.
  if (FUpdateCount == 0 || --FUpdateCount > 0)
    return;
  // The shown rows are rebuilt before the reset ends, since the view reads them from then on.
  // Scrolling comes last because the target must already have a row.
  FStore.RebuildShown();
  FModel->EndReset();
  if (FVirtualStringTree) {
    FVirtualStringTree->EndUpdate();
    if (FScrollTarget != kNoNode && FStore.IsShown(FScrollTarget))
      FVirtualStringTree->ScrollToNode(FScrollTarget);
  }
  FScrollTarget = kNoNode;
}

// Without a runner the work is done in place. The raised depth makes BeginUpdate and SortTree
// refuse to write meanwhile, and it drops again even if the work throws.
bool TCategory::RunAside(const std::function<bool()> &work) {
  return guarded(this, FLogs, [&] {
    TDepth aside(FAsideDepth);
    return FAsideRunner ? FAsideRunner(work) : work();
  });
}

// Clears the pointer without calling the tree, and only when it is the one in use.
void TCategory::ForgetTree(ITreeView *tree) {
  if (tree && FVirtualStringTree == tree)
    FVirtualStringTree = nullptr;
}

void TCategory::ForgetSearchComponent(ISearchBox *box) {
  if (box && FSearchComponent == box) {
    // A search still waiting was meant for the text of this box, so it is dropped with it.
    FSearchTimer->stop();
    FSearchComponent = nullptr;
  }
}

// Empties the nodes but keeps the search text, the columns and the tree. The expanded keys have to
// be taken before the store is cleared, as the flags go with the nodes.
void TCategory::ClearTree() {
  FSearchTimer->stop();
  // The refill that follows (an update) expands these again.
  RememberExpanded();
  BeginUpdate();
  FStore.Clear();
  NodesChanged();
  EndUpdate();
  FSorted = false;
}

void TCategory::RememberExpanded() {
  if (FStore.Size() <= 1)
    return; // cleared already: what it had is kept
  // Keys are kept rather than node ids, because an id may stand for another row after a refill. A
  // node whose key is 0 cannot be recognised again and is left out.
  FExpandedKeys.clear();
  for (TNodeId n = 1; n < FStore.Size(); ++n)
    if (FStore.Node(n).Expanded)
      if (const qint64 key = NodeKey(n))
        FExpandedKeys.insert(key);
}

// ---- header ----

void TCategory::SetupHeader() {
  if (!FVirtualStringTree)
    return;
  // Returns to the default sort. LoadvstList calls this but UpdatevstList does not, so a refresh
  // keeps the column and direction the user chose.
  FSortColumn = FDefaultSortColumn;
  FSortDirection = Qt::AscendingOrder;
  FHeaderClicked = false;
  FSorted = false;
  FVirtualStringTree->SetupHeader(FColumns, FSortColumn, FSortDirection, FOptions.Contains(coMultiSelectEnabled));
  // With a double-click action enabled, the double click must not expand the node as well.
  FVirtualStringTree->SetExpandOnDoubleClick(!FOptions.Contains(coDblClickEnabled));
  FVirtualStringTree->SetFontSize(FontSize());
}

// ---- loading ----

bool TCategory::LoadvstList(ITreeView *tree, TCategoryOptions options) {
  FOptions = options;
  if (!tree)
    return false;
  // Held for the whole load, so that Busy() keeps the timers from starting a search or a refresh
  // in the middle of it.
  TDepth filling(FFilling);
  return guarded(this, FLogs, [&] {
    TWaitCursor wait;
    ClearSearch();
    FExpandedKeys.clear(); // a full load starts collapsed
    // Only when the same tree is loaded again does its selection belong to these nodes.
    if (FOptions.Contains(coSaveBeforeFullLoad) && FVirtualStringTree == tree)
      SaveNodeState(tree, tree->SelectedNode());
    if (FVirtualStringTree != tree) {
      if (FVirtualStringTree)
        FVirtualStringTree->SetModel(nullptr);
      FVirtualStringTree = tree;
      tree->SetModel(FModel);
    }
    BeginUpdate();
    FStore.Clear();
    NodesChanged();
    UpdateTotalInfo(tree);
    SetupHeader();
    bool ok = false;
    // The bracket must be closed on failure too; otherwise later updates would count as nested and
    // the reset would never end.
    try {
      ok = FillvstList(tree);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    if (!ok)
      return false;
    AfterFill();
    UpdateTotalInfo(tree);
    if (FOptions.Contains(coSaveBeforeFullLoad))
      RestoreSelection(tree, nullptr);
    else
      SortTree(true);
    for (int i = 0; i < FColumns.Count(); ++i) {
      TCategoryColumn *column = FColumns.Column(i);
      if (column->Size.FDefault != 0) {
        tree->SetColumnWidth(i, column->Size.FDefault);
      } else {
        // A width dragged by the user had switched Auto off; a full load makes the column
        // automatic again.
        column->Size.Auto = true;
        tree->FitColumn(i);
      }
    }
    if (FOptions.Contains(coPeriodicUpdate)) {
      // A timer already running is left alone, so a reload does not push back the next refresh.
      if (!FUpdateTimer->isActive())
        RestartUpdateTimer();
    } else {
      FUpdateTimer->stop();
    }
    return true;
  });
}

// Refills the tree while keeping its search text, sort choice and expanded nodes, which
// LoadvstList resets.
bool TCategory::UpdatevstList(ITreeView *tree) {
  if (!tree)
    return false;
  TDepth filling(FFilling);
  return guarded(this, FLogs, [&] {
    TWaitCursor wait;
    if (FOptions.Contains(coSaveBeforeUpdate))
      SaveNodeState(tree, tree->SelectedNode());
    if (FVirtualStringTree != tree) {
      if (FVirtualStringTree)
        FVirtualStringTree->SetModel(nullptr);
      FVirtualStringTree = tree;
      tree->SetModel(FModel);
    }
    BeginUpdate();
    // Must run before the store is cleared. After ClearTree only the root is left, so the keys
    // saved there are used instead.
    RememberExpanded();
    // Takes the keys and leaves the set empty, so they cannot be applied again to a later refill.
    const std::unordered_set<qint64> expanded = std::exchange(FExpandedKeys, {});
    FStore.Clear();
    NodesChanged();
    FSorted = false;
    UpdateTotalInfo(tree);
    bool ok = false;
    try {
      ok = FillvstList(tree);
    } catch (...) {
      EndUpdate();
      throw;
    }
    // Done inside the bracket, so EndUpdate builds the rows with these nodes already open.
    if (ok && !expanded.empty())
      for (TNodeId n = 1; n < FStore.Size(); ++n)
        if (expanded.count(NodeKey(n)))
          FStore.Node(n).Expanded = true;
    EndUpdate();
    if (ok) {
      AfterFill();
      UpdateTotalInfo(tree);
      // The search is applied again, not cleared: what was expanded stays.
      FRefilling = true;
      // This also sorts the new nodes, as FSorted was cleared above. FRefilling stops an empty
      // search from collapsing them and allows the paint breaks in DoSearch.
      DoSearch(tree);
      FRefilling = false;
      if (FOptions.Contains(coSaveBeforeUpdate))
        RestoreSelection(tree, nullptr);
      if (UpdateLastUpdateDateTime)
        UpdateLastUpdateDateTime(NowDays());
    }
    return ok;
  });
}

void TCategory::UpdateTotalInfo(ITreeView *tree) {
  if (!UpdateInfoEvent)
    return;
  // Counts top-level nodes only: 3 of them with 10 nodes below give "Всего: 3". An empty tree
  // gives an empty text.
  const int count = FStore.ChildCount(kRootNode);
  UpdateInfoEvent(count > 0 ? QStringLiteral("Всего: ") + QString::number(count) : QString());
}

void TCategory::SaveNodeState(ITreeView *tree, TNodeId node) {
  // Keeps the expansion of this one node; an invalid node counts as collapsed.
  FNodeExpanded = FStore.Valid(node) && FStore.Node(node).Expanded;
}

void TCategory::RestoreSelection(ITreeView *tree, void *data) {
  const TNodeId node = GetNodeFromData(tree, data);
  if (!FStore.Valid(node) || !tree)
    return;
  // The bracket ends before the selection is made, so SelectNode works on rows that are already
  // rebuilt.
  BeginUpdate();
  FStore.Node(node).Expanded = FNodeExpanded;
  EndUpdate();
  tree->SelectNode(node);
}

TNodeId TCategory::AddNodeTovstList(ITreeView *sender, TNodeId parent, const TCategoryNodeData &data) {
  if (!sender)
    return kNoNode;
  BeginUpdate();
  const TNodeId node = FStore.Add(parent, data);
  NodesChanged();
  EndUpdate();
  if (node != kNoNode) {
    InitNodeData(sender, node, data);
    UpdateTotalInfo(sender);
    // The new node breaks the sort order, so the search below sorts again and also decides whether
    // the node shows. Each call goes over the whole tree, which adds up over many nodes.
    FSorted = false;
    DoSearch(sender);
  }
  return node;
}

void TCategory::DeleteNodeFromvstList(ITreeView *sender, void *data) {
  const TNodeId node = GetNodeFromData(sender, data);
  if (!FStore.Valid(node))
    return;
  BeginUpdate();
  FStore.Remove(node);
  NodesChanged();
  EndUpdate();
  // The rest keep their order, so the sort inside DoSearch can be skipped; the search is needed
  // because a parent may have been shown just for the removed node.
  DoSearch(sender);
}

void TCategory::SelectItem(ITreeView *sender, void *data) { RestoreSelection(sender, data); }

// Sets the flag on the nodes themselves and rebuilds the rows once, instead of opening nodes one
// by one through the view.
void TCategory::FullExpand(bool expanded) {
  BeginUpdate();
  for (TNodeId n = 1; n < FStore.Size(); ++n)
    FStore.Node(n).Expanded = expanded;
  EndUpdate();
  RefitAutoColumns();
}

void TCategory::CheckAll(bool checked) {
  // Checks change no rows, so a data notification and a repaint are enough and the model is not
  // reset.
  FStore.CheckAll(checked ? TCheckState::Checked : TCheckState::Unchecked);
  FModel->NotifyDataChanged();
  if (FVirtualStringTree)
    FVirtualStringTree->Repaint();
}

void TCategory::RevealAndSelect(TNodeId node) {
  if (!FStore.Valid(node) || node == kRootNode)
    return;
  // Looks at the ancestors only; whether the node itself is expanded does not matter and is left
  // as it is.
  bool collapsed = false;
  for (TNodeId p = FStore.Parent(node); p != kRootNode && p != kNoNode; p = FStore.Parent(p))
    collapsed = collapsed || !FStore.Node(p).Expanded;
  // Opens a bracket only if the node has no row yet, which spares a model reset when it can simply
  // be selected.
  if (!FStore.IsShown(node) || collapsed) {
    BeginUpdate();
    FStore.Node(node).Visible = true;
    for (TNodeId p = FStore.Parent(node); p != kRootNode && p != kNoNode; p = FStore.Parent(p)) {
      FStore.Node(p).Visible = true;
      FStore.Node(p).Expanded = true;
    }
    EndUpdate();
  }
  if (FVirtualStringTree)
    FVirtualStringTree->SelectNode(node);
}

TNodeId TCategory::FindByTextStart(const QString &prefix, TNodeId from, bool includeFrom) const {
  if (prefix.isEmpty())
    return kNoNode;
  // The nodes a search could show, in the order of the tree.
  std::vector<TNodeId> order;
  order.reserve(size_t(FStore.Size()));
  const auto walk = [&](TNodeId parent, auto &&self) -> void {
    for (TNodeId child : FStore.Children(parent)) {
      const TTreeNode &n = FStore.Node(child);
      // A hidden node is skipped with everything below it, while the children of a collapsed one
      // are still searched.
      if (!n.Visible || n.Filtered)
        continue;
      order.push_back(child);
      self(child, self);
    }
  };
  walk(kRootNode, walk);
  if (order.empty())
    return kNoNode;
  // If the starting node is not in the list, the search begins at the first one.
  size_t start = 0;
  if (auto it = std::find(order.begin(), order.end(), from); it != order.end())
    start = size_t(it - order.begin()) + (includeFrom ? 0 : 1);
  const auto matches = [&](TNodeId node) {
    for (int column : {0, 1})
      if (vstListGetText(node, column).startsWith(prefix, Qt::CaseInsensitive))
        return true;
    return false;
  };
  // Goes round once. With 5 nodes and a start after index 3 the order is 4, 0, 1, 2, 3; after
  // index 4, start is 5 and the remainder brings it back to 0.
  for (size_t i = 0; i < order.size(); ++i) {
    const TNodeId node = order[(start + i) % order.size()];
    if (matches(node))
      return node;
  }
  return kNoNode;
}

// ---- sorting and columns ----

void TCategory::SortTree(bool force) {
  // Nothing to do while the nodes are still in the order last asked for; code that adds or refills
  // nodes clears FSorted.
  if (!force && FSorted && FSortedColumn == FSortColumn && FSortedDirection == FSortDirection)
    return;
  ORVENT_CHECK(StoreWritable(), "the sort keys are written while the background thread runs");
  // Runs before the first comparison, as the sort keys are written here.
  PrepareSort();
  const int column = FSortColumn;
  const bool descending = FSortDirection == Qt::DescendingOrder;
  BeginUpdate();
  // Stable: siblings that compare equal (other kinds, equal keys) keep their order.
  FStore.SortAll([&](TNodeId a, TNodeId b) {
    // Descending swaps the arguments instead of reversing the result, so equal siblings keep their
    // order in both directions.
    return descending ? vstListCompareNodes(b, a, column) < 0 : vstListCompareNodes(a, b, column) < 0;
  });
  EndUpdate();
  FSorted = true;
  FSortedColumn = FSortColumn;
  FSortedDirection = FSortDirection;
}

void TCategory::RefitAutoColumns() {
  if (!FVirtualStringTree)
    return;
  for (int i = 0; i < FColumns.Count(); ++i)
    if (FColumns.Column(i)->Size.Auto)
      FVirtualStringTree->FitColumn(i);
}

void TCategory::vstListColumnWidthTracking(int column, int width) {
  if (TCategoryColumn *c = FColumns.Column(column)) {
    // A width set by hand is no longer refitted, until a full load makes columns without a default
    // size automatic again.
    c->Size.Auto = false;
    c->Size.FValue = width;
  }
}

void TCategory::vstListScroll() { RefitAutoColumns(); }

void TCategory::vstListHeaderClick(int column, Qt::MouseButton button) {
  if (button != Qt::LeftButton || !FColumns.Column(column))
    return;
  guarded(this, FLogs, [&] {
    FSortColumn = column;
    // The first click sorts ascending; after that every click flips the
    // direction, also on another column.
    if (!FHeaderClicked)
      FSortDirection = Qt::AscendingOrder;
    else
      FSortDirection = FSortDirection == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // SetupHeader clears this, so the first click after a full load sorts ascending again.
    FHeaderClicked = true;
    SortTree(true);
    if (FVirtualStringTree) {
      FVirtualStringTree->SetSortIndicator(FSortColumn, FSortDirection);
      // Sorting moves the focused row, so the view follows it.
      const TNodeId focused = FVirtualStringTree->FocusedNode();
      if (focused != kNoNode)
        FVirtualStringTree->ScrollToNode(focused);
    }
    RefitAutoColumns();
    return true;
  });
}

void TCategory::vstListExpanded(TNodeId node) {
  // Just records the state for the next rebuild, without a bracket that would reset the model.
  if (FStore.Valid(node))
    FStore.Node(node).Expanded = true;
  RefitAutoColumns();
}

void TCategory::vstListCollapsed(TNodeId node) {
  if (FStore.Valid(node))
    FStore.Node(node).Expanded = false;
  RefitAutoColumns();
}

// ---- painting ----

TTextStyle TCategory::vstListPaintText(TNodeId node, int column, bool selected, bool focused) const {
  TTextStyle style;
  if (selected && focused)
    style.Color = TTextStyle::tcHighlightText;
  return style;
}

// ---- clicks ----

void TCategory::DoNodeClick(ITreeView *tree, TVTNodeHitInfo &hitInfo) {
  if (!NodeClickEvent)
    return;
  // A click on the root or outside a valid node passes null data, so the handler of the event must
  // accept it.
  TCategoryNodeData *data = FStore.Valid(hitInfo.Node) && hitInfo.Node != kRootNode
                                ? &FStore.Node(hitInfo.Node).Data
                                : nullptr;
  NodeClickEvent(data, hitInfo);
}

void TCategory::DoNodeDblClick(ITreeView *tree, TNodeId node) {
  if (tree && FStore.Valid(node) && node != kRootNode && NodeDblClickEvent)
    NodeDblClickEvent(&FStore.Node(node).Data);
}

void TCategory::vstListNodeClick(const THitInfo &hit) {
  guarded(this, FLogs, [&] {
    if (FOptions.Contains(coClickEnabled)) {
      TVTNodeHitInfo info(Qt::LeftButton, hit, false, nullptr);
      DoNodeClick(FVirtualStringTree, info);
    }
    if (FOptions.Contains(coShowCheckBox) && UpdateCheckedInfoEvent)
      UpdateCheckedInfoEvent(GetCheckedInfo(FVirtualStringTree));
    return true;
  });
}

void TCategory::vstListNodeDblClick(TNodeId node) {
  guarded(this, FLogs, [&] {
    if (FOptions.Contains(coDblClickEnabled))
      DoNodeDblClick(FVirtualStringTree, node);
    // Without a double-click action the view toggles the node itself.
    if (FOptions.Contains(coChangeOnDblClickEnabled) && !FOptions.Contains(coShowCheckBox))
      DoChangeOnDblClick(FVirtualStringTree, node);
    return true;
  });
}

bool TCategory::vstListContextPopup(const QPoint &pos, const THitInfo &hit) {
  if (pos == QPoint(-1, -1) || !FOptions.Contains(coClickEnabled) || !FVirtualStringTree)
    return false;
  bool handled = false;
  guarded(this, FLogs, [&] {
    // The handler may put another menu into the hit info; it is given to the tree unless the
    // handler says it dealt with the click itself.
    TVTNodeHitInfo info(Qt::RightButton, hit, false, FVirtualStringTree->PopupMenu());
    DoNodeClick(FVirtualStringTree, info);
    handled = info.Handled;
    if (!handled)
      FVirtualStringTree->SetPopupMenu(info.PopupMenu);
    return true;
  });
  return handled;
}

void TCategory::vstListChecked(TNodeId node, TCheckState state) {
  if (!FStore.Valid(node))
    return;
  FStore.SetCheck(node, state);
  FModel->NotifyDataChanged();
  if (FOptions.Contains(coShowCheckBox) && UpdateCheckedInfoEvent)
    UpdateCheckedInfoEvent(GetCheckedInfo(FVirtualStringTree));
}

QString TCategory::GetCheckedInfo(ITreeView *sender) const {
  if (!sender)
    return QString();
  return QStringLiteral("Выделено: ") + QString::number(FStore.CheckedCount());
}

// ---- search ----

QString TCategory::Search(ITreeView *sender, const QString &value) {
  // Clears the old count first, so an empty search leaves none on show.
  if (UpdateSearchInfoEvent)
    UpdateSearchInfoEvent(QString());
  if (!sender)
    return QString();
  QString text = value;
  bool negate = false;
  const QString trimmed = value.trimmed();
  // A leading minus turns the search round: " -abc " shows the nodes that do not match "abc". A
  // minus alone leaves an empty text, which filters nothing.
  if (!trimmed.isEmpty() && trimmed[0] == QLatin1Char('-')) {
    text = trimmed.mid(1);
    negate = true;
  }
  const bool empty = text.trimmed().isEmpty();
  int count = 0;
  BeginUpdate();
  // As in the loads, the bracket is closed before an error goes on.
  try {
    count = negate ? SearchLevel(sender, kRootNode, text, negate, empty) : SearchFlat(sender, text, empty);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  if (!empty && UpdateSearchInfoEvent)
    UpdateSearchInfoEvent(QStringLiteral("Найдено: ") + QString::number(count));
  return QString::number(count);
}

// Plain search: a match shows its whole subtree and counts once, and other nodes show only with a
// match below. Negated: a match is hidden and counted, and its subtree is not visited. With "x"
// negated, a parent "A" over "x1" and "x2" gives a count of 2, and "A" is hidden too as no visible
// child is left.
int TCategory::SearchLevel(ITreeView *tree, TNodeId node, const QString &text, bool negate, bool empty) {
  int count = 0;
  // The children vector is not changed here; iterate by index all the same.
  const std::vector<TNodeId> &children = FStore.Children(node);
  for (size_t i = 0; i < children.size(); ++i) {
    const TNodeId child = children[i];
    TTreeNode &c = FStore.Node(child);
    // Filtered nodes stay hidden whatever the search says, and nothing below them is examined.
    if (c.Filtered) {
      c.Visible = false;
      continue;
    }
    if (empty) {
      c.Visible = true;
      // Emptying the search collapses the tree, but a refresh must keep the nodes it has just
      // expanded again.
      if (!FRefilling)
        c.Expanded = false;
      SearchLevel(tree, child, text, negate, empty);
      continue;
    }
    const bool match = IsNodeMatch(tree, text, child);
    c.Visible = match != negate;
    if (!negate) {
      if (c.Visible) {
        ++count;
        FStore.ShowSubtree(child);
      } else {
        const int below = SearchLevel(tree, child, text, negate, empty);
        count += below;
        if (below > 0) {
          FStore.Node(child).Visible = true;
          FStore.Node(child).Expanded = true;
          FScrollTarget = child;
        }
      }
    } else if (!c.Visible) {
      ++count;
    } else {
      const int below = SearchLevel(tree, child, text, negate, empty);
      count += below;
      if (below > 0)
        FStore.Node(child).Visible = FStore.HasVisibleChild(child);
    }
  }
  return count;
}

// What SearchLevel does without negation, in two passes over the nodes in
// the order they were added (a parent before its children) rather than
// through the sorted children, which scatter over memory at 100,000 nodes.
int TCategory::SearchFlat(ITreeView *tree, const QString &text, bool empty) {
  // The children of an Examined node are tested in turn. Those below Matched or ShownBelowMatch
  // are shown without a test or a count, and those below Untouched are left alone.
  enum : quint8 { Untouched, Examined, Matched, ShownBelowMatch };
  const TNodeId size = FStore.Size();
  std::vector<quint8> state(size_t(size), Untouched);
  state[kRootNode] = Examined;
  // A parent comes before its children, so its state is final when a child reads it. Say 2 lies
  // under 1, 3 under 2, 4 is top-level and only 2 matches: 1 and 4 become Examined and hidden, 2
  // Matched, 3 ShownBelowMatch.
  for (TNodeId n = 1; n < size; ++n) {
    TTreeNode &c = FStore.Node(n);
    if (c.Parent == kNoNode)
      continue; // removed
    const quint8 above = state[size_t(c.Parent)];
    if (above == Examined) {
      if (c.Filtered) {
        // The state stays Untouched, which keeps the nodes below out of the search as well.
        c.Visible = false;
        continue;
      }
      if (empty) {
        c.Visible = true;
        if (!FRefilling)
          c.Expanded = false;
        state[size_t(n)] = Examined;
        continue;
      }
      const bool match = IsNodeMatch(tree, text, n);
      c.Visible = match;
      state[size_t(n)] = match ? Matched : Examined;
    } else if ((above == Matched || above == ShownBelowMatch) && !c.Filtered) {
      c.Visible = true;
      state[size_t(n)] = ShownBelowMatch;
    }
  }
  if (empty)
    return 0;
  // Matches counted upwards; a node with a match below shows, expanded.
  std::vector<int> below(size_t(size), 0);
  // Backwards, so the count of a node is complete before it is passed to its parent. In the
  // example above 4 adds 0, 3 is skipped, 2 adds 1 to node 1, and node 1 is shown, expanded and
  // adds 1 to the root.
  for (TNodeId n = size - 1; n >= 1; --n) {
    const quint8 st = state[size_t(n)];
    int up = 0;
    if (st == Matched) {
      up = 1;
    } else if (st == Examined) {
      up = below[size_t(n)];
      if (up > 0) {
        TTreeNode &c = FStore.Node(n);
        c.Visible = true;
        c.Expanded = true;
      }
    } else {
      continue;
    }
    below[size_t(FStore.Node(n).Parent)] += up;
  }
  // The scroll target is the last top-level node, in the shown order, that
  // opened for a match below it.
  const std::vector<TNodeId> &top = FStore.Children(kRootNode);
  for (auto it = top.rbegin(); it != top.rend(); ++it)
    if (state[size_t(*it)] == Examined && below[size_t(*it)] > 0) {
      FScrollTarget = *it;
      break;
    }
  // The root has gathered all matches; nodes that lie below a match are not counted.
  return below[kRootNode];
}

void TCategory::DoSearch(ITreeView *sender) {
  guarded(this, FLogs, [&] {
    // After a search, the next click in the box selects its whole text again.
    FFirstClickInSeachComponent = true;
    TWaitCursor wait;
    // During a refill the callback gets a turn between the long steps; an ordinary search runs
    // without breaks.
    const auto paint = [this] {
      if (FRefilling && FPaintBreak)
        FPaintBreak();
    };
    Search(sender, FSearchString);
    paint();
    if (sender) {
      SortTree();
      paint();
      const TNodeId focused = sender->FocusedNode();
      // The search may have hidden the focused node, and then there is no row to scroll to.
      if (focused != kNoNode && FStore.IsShown(focused))
        sender->ScrollToNode(focused);
      RefitAutoColumns();
    }
    return true;
  });
}

QString TCategory::GetSearchText() const { return FSearchComponent ? FSearchComponent->Text() : FSearchString; }

void TCategory::ClearSearch() {
  FSearchTimer->stop();
  // Cleared before the box is, so if setting the text starts the timer, it finds both texts equal
  // and does not search.
  FSearchString.clear();
  if (FSearchComponent) {
    FSearchComponent->SetPlaceholderText(kPlaceholder);
    FSearchComponent->SetText(QString());
  }
  if (UpdateSearchInfoEvent)
    UpdateSearchInfoEvent(QString());
}

bool TCategory::IsSearchCommdand(ITreeView *sender, QString &command) const {
  // The marker counts anywhere in the text, and each occurrence is removed: "-admin:reload" gives
  // the command "reload".
  const QString text = GetSearchText();
  if (!text.contains(kAdminCommand))
    return false;
  command = text;
  command.remove(kAdminCommand);
  return true;
}

void TCategory::DoCommand(const QString &command) {
  if (!command.trimmed().isEmpty() && SpecialCommandEvent)
    SpecialCommandEvent(command);
}

void TCategory::SearchComponentChange() {
  // Return can arrive during the pause; stopping the timer keeps the same text from being searched
  // twice.
  FSearchTimer->stop();
  // Stored before the work starts, so the timer can tell whether the text has changed since.
  FSearchString = GetSearchText();
  QString command;
  if (IsSearchCommdand(FVirtualStringTree, command))
    DoCommand(command);
  else
    DoSearch(FVirtualStringTree);
}

void TCategory::SearchComponentEdited() { FSearchTimer->start(); }

// Runs at once and without comparing texts, so Return repeats a search or command that the timer
// would skip.
void TCategory::SearchComponentReturn() { SearchComponentChange(); }

bool TCategory::SearchPending() const { return FSearchTimer->isActive(); }

void TCategory::SearchComponentClick() {
  // Only the first click after entering the box or after a search selects the text; later clicks
  // leave the cursor to the user.
  if (!FFirstClickInSeachComponent || !FSearchComponent)
    return;
  FFirstClickInSeachComponent = false;
  if (!FSearchComponent->Text().isEmpty())
    FSearchComponent->SelectAll();
}

void TCategory::SearchComponentExit() { FFirstClickInSeachComponent = true; }
