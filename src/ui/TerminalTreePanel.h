#pragma once
// The terminal tree panel: the display mode chooser with collapse and expand
// buttons, the tree, and the search box with its options menu; it owns the
// tree presenter. Any window that shows the terminal directory builds on it
// (the main window's left panel; a checkable tree for the general report).
#include "category/NodeStore.h"
#include "core/TreeShowFilter.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeView;
class TARMClientCategory;
class TBusyState;
class TFormDriverClient;
class TSearchBox;
class TTreeView;
class TUIARMfrmMain;
struct TDevice;

class TTerminalTreePanel : public QWidget {
  Q_OBJECT
public:
  using TMessageBoxShow = std::function<void(QMessageBox::Icon icon, const QString &text)>;
  // A new category of the presenter is being attached: the owner adds its
  // own node menus and counters.
  using TAttachCategory = std::function<void(TARMClientCategory *category)>;

  // `busy`: the owner's command state; while it is busy, a tree emptied by
  // a reload does not count as a new selection.
  TTerminalTreePanel(QWidget *parent, TFormDriverClient *formDriver, TBusyState *busy);
  ~TTerminalTreePanel() override;

  void SetFormDriver(TFormDriverClient *formDriver) { FFormDriver = formDriver; }
  void SetMessageBoxShow(TMessageBoxShow show) { FMessageBox = std::move(show); }
  void SetOnAttachCategory(TAttachCategory attach) { FOnAttachCategory = std::move(attach); }
  // The tree gets check boxes (from the next load on).
  void SetShowCheckBox(bool on);

  // The presenter; null before the first Reload.
  TUIARMfrmMain *UI() const { return FUI.get(); }
  TTreeView *TreeAdapter() const { return FTreeView; }
  QTreeView *Tree() const { return vstTerminals; }
  QLineEdit *SearchEdit() const { return BESearch; }
  TTreeShowDisplayFilter DisplayFilter() const;

  // Makes the presenter on first use, picks the category of the display mode
  // and loads (`firstLoad`, or a new category) or refills the tree; the
  // operator's search stays applied; then the terminals' link state.
  // False when the lists did not come.
  bool Reload(bool firstLoad);
  // Reload, then the tree narrowed to one kind of meter and fully collapsed
  // (the windows that work on one kind).
  bool ReloadKind(bool firstLoad, TTreeShowMeterFilter kind);
  // The load's reason of failure.
  QString LastError() const;
  // The session is gone: no hints, no tree.
  void ClearTree();
  // The tree lets go of the category, then the presenter goes.
  void ReleasePresenter();
  // The meter of a node (a channel's parent for a channel node).
  TDevice *Device(TNodeId node) const;
  // The node of the tree's current row, or kNoNode.
  TNodeId CurrentNode() const;

  // Search option items: flips the item, refuses to leave none checked.
  void BESearchItemOptionsClick(QAction *item);
  // The menu shows the stored flags.
  void SyncFilterOptionChecks();

signals:
  // The current node changed (kNoNode: none).
  void NodeChanged(TNodeId node);
  // The operator chose another display mode.
  void DisplayModeChanged();

private:
  void AttachCategory();
  void ConnectTreeSelection();
  void BuildFilterOptions();

  TFormDriverClient *FFormDriver = nullptr;
  QPointer<TBusyState> FBusy;
  TMessageBoxShow FMessageBox;
  TAttachCategory FOnAttachCategory;
  bool FShowCheckBox = false;
  std::unique_ptr<TUIARMfrmMain> FUI;
  // The selection model the change event is connected to.
  QPointer<QObject> FSelectionModel;

  QComboBox *cbbTreeFilter = nullptr;
  QToolButton *btnCollapsAll = nullptr;
  QToolButton *btnExandAll = nullptr;
  QTreeView *vstTerminals = nullptr;
  QLineEdit *BESearch = nullptr;
  TTreeView *FTreeView = nullptr;
  TSearchBox *FSearchBox = nullptr;
  QMenu *pmFilterOptions = nullptr;
  QList<QAction *> FFilterItems;
};
