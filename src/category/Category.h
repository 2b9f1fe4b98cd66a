#pragma once
// The tree category: the presenter behind every terminal tree. It owns the
// node store and the item model over it, builds the header from its columns,
// fills the tree through the descendant's fill, searches from a search box
// (negation with "-", commands with "-admin:"), sorts by header clicks and
// reports counts through events. The tree widget and the search box are
// reached only through the small interfaces below, so the logic runs without
// a display.
#include "category/NodeStore.h"
#include "core/Logs.h"
#include "core/Object.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <initializer_list>
#include <unordered_set>
#include <vector>

class QTimer;
class TCategory;
class TCategoryModel;

// A set of a small enumeration, as the options are kept.
template <class E> class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items)
      FBits |= Bit(e);
  }
  constexpr bool Contains(E e) const { return FBits & Bit(e); }
  constexpr bool Empty() const { return FBits == 0; }
  TSet &Include(E e) {
    FBits |= Bit(e);
    return *this;
  }
  TSet &Exclude(E e) {
    FBits &= ~Bit(e);
    return *this;
  }
  constexpr TSet operator+(TSet other) const { return FromBits(FBits | other.FBits); }
  constexpr TSet operator+(E e) const { return FromBits(FBits | Bit(e)); }
  constexpr bool operator==(const TSet &) const = default;

private:
  static constexpr quint32 Bit(E e) { return quint32(1) << static_cast<unsigned>(e); }
  static constexpr TSet FromBits(quint32 bits) {
    TSet s;
    s.FBits = bits;
    return s;
  }
  quint32 FBits = 0;
};

struct TCategoryColumnSize {
  int FDefault = 0; // 0: the column follows its content
  int FValue = 0;   // the width the operator dragged it to
  bool Auto = false;
};

struct TCategoryColumn {
  QString Name;
  TCategoryColumnSize Size;
};

class TCategoryColumns {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  void SetCount(int count);
  void Assign(const std::vector<TCategoryColumn> &columns);
  void Assign(const QStringList &names);
  int AddColumn(const TCategoryColumn &column);
  int AddColumn(const QString &name, int defaultSize);
  // Ignoring case; -1 when none.
  int IndexOf(const QString &name) const;
  // nullptr outside 0..Count-1.
  TCategoryColumn *Column(int index);
  const TCategoryColumn *Column(int index) const;
  // Ignored outside the range.
  void SetColumn(int index, const TCategoryColumn &column);
  void Clear() { FItems.clear(); }

private:
  std::vector<TCategoryColumn> FItems;
};

enum TCategoryOption : quint8 {
  coShowCheckBox,
  coClickEnabled,
  coDblClickEnabled,
  coChangeOnDblClickEnabled,
  coPeriodicUpdate,
  coSaveBeforeFullLoad,
  coSaveBeforeUpdate,
  coMultiSelectEnabled
};
using TCategoryOptions = TSet<TCategoryOption>;

enum TCategoryAction : quint8 { caAdd, caEdit, caDelete, caUpdate, caAdvancedEdit, caAdvancedDelete };
using TCategoryActions = TSet<TCategoryAction>;

struct TCategoryDataOptions {
  struct {
    double Start = 0;
    double End = 0;
  } Data;
};

// Where a point of the tree hit a node.
enum THitPosition : quint32 {
  hiNowhere = 0,
  hiOnItem = 1,
  hiOnItemLabel = 2,
  hiOnItemButton = 4,
  hiOnItemCheckbox = 8,
  hiOnNormalIcon = 16,
  hiOnItemIndent = 32,
  hiOnItemRight = 64
};
using THitPositions = quint32;

// The tree's hit test at a point.
struct THitInfo {
  TNodeId HitNode = kNoNode;
  THitPositions HitPositions = hiNowhere;
  int HitColumn = -1;
  QPoint HitPoint;
};

// What a node-click handler receives: the button, the hit, and the popup
// menu to show (a QMenu, kept as QObject below the widget layer). A handler
// sets Handled to suppress the menu or picks another one.
struct TVTNodeHitInfo {
  Qt::MouseButton Button = Qt::NoButton;
  bool Handled = false;
  QObject *PopupMenu = nullptr;
  TNodeId Node = kNoNode;
  THitPositions Positions = hiNowhere;
  int Column = -1;
  QPoint Point;

  TVTNodeHitInfo() = default;
  TVTNodeHitInfo(Qt::MouseButton button, TNodeId node, THitPositions positions, int column, QPoint point,
                 bool handled, QObject *popupMenu)
      : Button(button), Handled(handled), PopupMenu(popupMenu), Node(node), Positions(positions),
        Column(column), Point(point) {}
  TVTNodeHitInfo(Qt::MouseButton button, const THitInfo &hit, bool handled, QObject *popupMenu)
      : TVTNodeHitInfo(button, hit.HitNode, hit.HitPositions, hit.HitColumn, hit.HitPoint, handled, popupMenu) {}
};

using TUpdateInfo = std::function<void(const QString &info)>;
using TNodeClick = std::function<void(TCategoryNodeData *nodeData, TVTNodeHitInfo &hitInfo)>;
using TNodeDoubleClick = std::function<void(TCategoryNodeData *nodeData)>;
using TUpdateLastUpdateDateTime = std::function<void(double updateDateTime)>;
using TSpecialCommand = std::function<void(const QString &command)>;

// How a cell's text is drawn.
struct TTextStyle {
  enum TColor : quint8 { tcDefault, tcRed, tcWindowText, tcHighlightText };
  TColor Color = tcDefault;
  bool Underline = false;
  // The colour holds also on a selected row (the view would paint the
  // selection's text colour otherwise).
  bool KeepOnSelect = false;
  bool operator==(const TTextStyle &) const = default;
};

// The picture of a cell: an image list and an index in it.
struct TNodeImage {
  enum TList : quint8 { ilNone, ilSignal, ilKind };
  TList List = ilNone;
  int Index = -1;
  bool operator==(const TNodeImage &) const = default;
};

// What the category needs of a tree widget. The model is the category's;
// the view shows it and forwards its events to the category's handlers.
class ITreeView {
public:
  virtual ~ITreeView() = default;
  // nullptr detaches the view from the category.
  virtual void SetModel(TCategoryModel *model) = 0;
  // The model is about to be reset: remember the selection and focus.
  virtual void BeginUpdate() = 0;
  // After the reset: expand what the store marks expanded, restore selection.
  virtual void EndUpdate() = 0;
  virtual void SetupHeader(const TCategoryColumns &columns, int sortColumn, Qt::SortOrder order,
                           bool multiSelect) = 0;
  virtual void SetSortIndicator(int column, Qt::SortOrder order) = 0;
  virtual void FitColumn(int column) = 0;
  virtual void SetColumnWidth(int column, int width) = 0;
  virtual int ColumnWidth(int column) const = 0;
  // With a double-click action of its own the view does not toggle expansion.
  virtual void SetExpandOnDoubleClick(bool on) = 0;
  virtual TNodeId FocusedNode() const = 0;
  virtual TNodeId SelectedNode() const = 0;
  // Selects and focuses a shown node and scrolls it into view.
  virtual void SelectNode(TNodeId node) = 0;
  virtual void ScrollToNode(TNodeId node) = 0;
  virtual void Repaint() = 0;
  virtual int FontSize() const = 0;
  virtual void SetFontSize(int size) = 0;
  virtual QObject *PopupMenu() const = 0;
  virtual void SetPopupMenu(QObject *menu) = 0;
  // The node under a point of the view's viewport, or kNoNode.
  virtual TNodeId NodeAt(const QPoint &viewportPos) const = 0;
  // The node's cell in column 0, in screen coordinates.
  virtual QRect NodeScreenRect(TNodeId node) const = 0;
};

// What the category needs of the search box. The box shows the placeholder
// itself, so a text is always what the operator typed.
class ISearchBox {
public:
  virtual ~ISearchBox() = default;
  virtual QString Text() const = 0;
  // A text set here is not an edit of the operator.
  virtual void SetText(const QString &text) = 0;
  virtual void SetPlaceholderText(const QString &text) = 0;
  virtual void SetFocus() = 0;
  virtual void SelectAll() = 0;
  // The box forwards the operator's edits, Enter, clicks and leaving to the
  // category's SearchComponent… handlers; nullptr stops that.
  virtual void Attach(TCategory *category) = 0;
};

class TCategory : public QObject, public TObject {
  Q_OBJECT
  ORVENT_OBJECT(TCategory, "Base.ARM.Category")
public:
  static constexpr int kSearchPauseMs = 1000;
  static constexpr int kDefaultUpdateTimeout = 60000;
  static constexpr int kMinColumnWidth = 50;

  explicit TCategory(QObject *formHandle = nullptr);
  ~TCategory() override;

  const QString &Name() const { return FName; }
  void SetName(const QString &name) { FName = name; }
  TCategoryActions Actions() const { return FActions; }
  void SetActions(TCategoryActions actions) { FActions = actions; }
  TCategoryOptions Options() const { return FOptions; }
  void SetOptions(TCategoryOptions options);
  TCategoryDataOptions &DataOptions() { return FDataOptions; }
  QObject *FormHandle() const { return FFormHandle; }
  ISearchBox *SearchComponent() const { return FSearchComponent; }
  void SetSearchComponent(ISearchBox *box);
  QObject *PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QObject *menu) { FPopupMenu = menu; }
  int FontSize() const;
  void SetFontSize(int size) { FFontSize = size; }
  bool PeriodicUpdate() const;
  void SetPeriodicUpdate(bool value);
  int UpdateTimeout() const { return FUpdateTimeout; }
  void SetUpdateTimeout(int ms) { FUpdateTimeout = ms; }
  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }
  const QString &LastError() const { return FError; }

  TCategoryColumns &Columns() { return FColumns; }
  const TCategoryColumns &Columns() const { return FColumns; }
  int DefaultSortColumn() const { return FDefaultSortColumn; }
  int SortColumn() const { return FSortColumn; }
  Qt::SortOrder SortDirection() const { return FSortDirection; }
  const QString &SearchString() const { return FSearchString; }
  TNodeStore &Store() { return FStore; }
  const TNodeStore &Store() const { return FStore; }
  TCategoryModel *Model() const { return FModel; }
  ITreeView *Tree() const { return FVirtualStringTree; }

  // Events (assigned by the category's user).
  TUpdateInfo UpdateInfoEvent;
  TUpdateInfo UpdateSearchInfoEvent;
  TUpdateInfo UpdateCheckedInfoEvent;
  TNodeClick NodeClickEvent;
  TNodeDoubleClick NodeDblClickEvent;
  TUpdateLastUpdateDateTime UpdateLastUpdateDateTime;
  TSpecialCommand SpecialCommandEvent;

  // Full (re)build: header, fill, first sort, column widths.
  bool LoadvstList(ITreeView *tree, TCategoryOptions options);
  // Refill keeping the header; the current search is applied again.
  bool UpdatevstList(ITreeView *tree);
  // Empties the tree (before the records it points at go away).
  void ClearTree();
  // The view or the box is going away: the category lets go of it.
  void ForgetTree(ITreeView *tree);
  void ForgetSearchComponent(ISearchBox *box);

  void DoSearch(ITreeView *sender);
  // Applies a search; yields the number of matches as decimal text.
  QString Search(ITreeView *sender, const QString &value);
  void ClearSearch();
  bool IsSearchCommdand(ITreeView *sender, QString &command) const;
  void DoCommand(const QString &command);
  // "Выделено: N" (checked nodes); empty without a tree.
  QString GetCheckedInfo(ITreeView *sender) const;
  // "Всего: N" (top-level nodes) through UpdateInfoEvent.
  virtual void UpdateTotalInfo(ITreeView *tree);
  TNodeId AddNodeTovstList(ITreeView *sender, TNodeId parent, const TCategoryNodeData &data);
  void DeleteNodeFromvstList(ITreeView *sender, void *data);
  void SelectItem(ITreeView *sender, void *data);
  // No category of the program checks items from outside.
  virtual bool CheckItems(ITreeView *sender, const std::vector<void *> &datas) { return false; }

  // Expands or collapses every node.
  void FullExpand(bool expanded);
  // Checks every node, or unchecks them all.
  void CheckAll(bool checked);
  // Shows the node (and its ancestors, expanded), selects and focuses it.
  void RevealAndSelect(TNodeId node);
  // Type-ahead: the next node in tree order, expanded or not, whose first or
  // second cell starts with `prefix` (case ignored), searching from `from`
  // (itself included when `includeFrom`) round to it; nodes hidden by the
  // search or the filter are skipped. kNoNode when none.
  TNodeId FindByTextStart(const QString &prefix, TNodeId from, bool includeFrom) const;

  // Sorts the whole tree by the sort column and direction (when needed).
  void SortTree(bool force = false);
  // The order is stale (a value a column sorts by has changed).
  void MarkUnsorted() { FSorted = false; }
  void RefitAutoColumns();

  // ---- what the item model asks ----
  virtual QString vstListGetText(TNodeId node, int column) const = 0;
  virtual TTextStyle vstListPaintText(TNodeId node, int column, bool selected, bool focused) const;
  virtual TNodeImage vstListGetImageIndex(TNodeId node, int column) const { return {}; }
  virtual bool vstListGetCellIsEmpty(TNodeId node, int column) const { return false; }
  virtual int vstListCompareNodes(TNodeId a, TNodeId b, int column) const = 0;

  // ---- what the tree view reports ----
  virtual void vstListNodeClick(const THitInfo &hit);
  void vstListNodeDblClick(TNodeId node);
  void vstListHeaderClick(int column, Qt::MouseButton button);
  virtual void vstListExpanded(TNodeId node);
  virtual void vstListCollapsed(TNodeId node);
  void vstListColumnWidthTracking(int column, int width);
  void vstListScroll();
  // A context-menu request at `pos` (viewport); the tree's popup menu may be
  // replaced by the handler's choice. True when the request was handled
  // (no menu is to be shown).
  bool vstListContextPopup(const QPoint &pos, const THitInfo &hit);
  // A check box was toggled by the operator.
  void vstListChecked(TNodeId node, TCheckState state);

  // ---- what the search box reports ----
  // An edit of the operator: the search runs one pause after the last edit.
  void SearchComponentEdited();
  // Enter: the search runs at once.
  void SearchComponentReturn();
  void SearchComponentClick();
  void SearchComponentExit();
  // Takes the box's text and searches (or runs the command it holds).
  void SearchComponentChange();
  bool SearchPending() const;

protected:
  // The descendant adds every node; the store was cleared before.
  virtual bool FillvstList(ITreeView *tree) = 0;
  virtual bool IsNodeMatch(ITreeView *tree, const QString &text, TNodeId node) = 0;
  virtual void InitNodeData(ITreeView *tree, TNodeId node, const TCategoryNodeData &data) {}
  virtual void SaveNodeState(ITreeView *tree, TNodeId node);
  virtual void RestoreSelection(ITreeView *tree, void *data);
  virtual void DoNodeClick(ITreeView *tree, TVTNodeHitInfo &hitInfo);
  virtual void DoNodeDblClick(ITreeView *tree, TNodeId node);
  virtual void DoChangeOnDblClick(ITreeView *tree, TNodeId node) {}
  virtual TNodeId GetNodeFromData(ITreeView *sender, void *data) const { return kNoNode; }
  // Before every sort: descendants prepare their cached keys.
  virtual void PrepareSort() {}
  // Nodes were added or removed: cached per-node data is stale.
  virtual void NodesChanged() {}
  // After a successful fill: descendants prepare what searches will need.
  virtual void AfterFill() {}
  // What a node stands for, the same before and after a refill (0: nothing
  // to tell): the expanded branches stay expanded across an update.
  virtual qint64 NodeKey(TNodeId node) const { return 0; }
  // Runs `work` (reading the nodes and the lists, writing only what the
  // category keeps beside them) on the server's thread when the owner gave
  // a way, else here; false when it could not run.
  bool RunAside(const std::function<bool()> &work);

public:
  using TAsideRunner = std::function<bool(const std::function<bool()> &)>;
  void SetAsideRunner(TAsideRunner runner) { FAsideRunner = std::move(runner); }
  // Lets the window paint between the steps of a refill (input waits).
  void SetPaintBreak(std::function<void()> paint) { FPaintBreak = std::move(paint); }
  // Whether the background thread runs a command now (the owner's runner).
  void SetBusyCheck(std::function<bool()> busy) { FBusyCheck = std::move(busy); }
  // A refill runs, or the background thread may be reading the store: the
  // search and update timers wait for the end.
  bool Busy() const;

protected:

  // Structural changes of the store go inside one bracket (nested allowed):
  // the model is reset once, then the view re-expands and restores selection.
  void BeginUpdate();
  void EndUpdate();
  void SetupHeader();
  QString GetSearchText() const;
  int SearchLevel(ITreeView *tree, TNodeId node, const QString &text, bool negate, bool empty);
  int SearchFlat(ITreeView *tree, const QString &text, bool empty);

  QString FName;
  TCategoryColumns FColumns;
  int FDefaultSortColumn = 0;
  TNodeStore FStore;
  TAsideRunner FAsideRunner;
  std::function<void()> FPaintBreak;
  std::function<bool()> FBusyCheck;
  TLogs *FLogs = nullptr;
  QString FError;

private:
  void RestartUpdateTimer();
  void RememberExpanded();

  int FFontSize = 0;
  TCategoryOptions FOptions;
  TCategoryDataOptions FDataOptions;
  QObject *FFormHandle = nullptr;
  ISearchBox *FSearchComponent = nullptr;
  bool FFirstClickInSeachComponent = true;
  QString FSearchString;
  QObject *FPopupMenu = nullptr;
  bool FNodeExpanded = false;
  TCategoryActions FActions;
  ITreeView *FVirtualStringTree = nullptr;
  TCategoryModel *FModel = nullptr;
  QTimer *FSearchTimer = nullptr;
  QTimer *FUpdateTimer = nullptr;
  int FUpdateTimeout = kDefaultUpdateTimeout;

  int FSortColumn = 0;
  Qt::SortOrder FSortDirection = Qt::AscendingOrder;
  bool FHeaderClicked = false;
  bool FSorted = false;
  // A refill applies the search again: the tree is not collapsed, and the
  // window paints between the steps.
  bool FRefilling = false;
  // A load or update runs (its waits and paint breaks turn the event loop).
  int FFilling = 0;
  // Work given to RunAside runs (on the background thread, reading the store).
  int FAsideDepth = 0;
  // No RunAside work reads the store now, so it may be written. Other
  // commands of the background thread work on storage of their own (a
  // report, the next lists), so selecting a node while one runs is sound.
  bool StoreWritable() const;
  // The expanded nodes (by NodeKey) of the tree an update replaces.
  std::unordered_set<qint64> FExpandedKeys;
  int FSortedColumn = -1;
  Qt::SortOrder FSortedDirection = Qt::AscendingOrder;

  int FUpdateCount = 0;
  TNodeId FScrollTarget = kNoNode;
};
