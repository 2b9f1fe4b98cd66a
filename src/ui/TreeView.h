#pragma once
// The terminal tree's widgets as the category sees them: a QTreeView behind
// ITreeView, a QLineEdit behind ISearchBox, the delegate that keeps the
// colour of offline terminals on selected rows, and the wiring of the hint
// windows to the tree's mouse movements.
#include "category/Category.h"
#include "category/CategoryModel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>

#include "category/UIARMfrmMain.h"

#include <vector>

class QKeyEvent;
class QLineEdit;
class QTreeView;

class TTreeItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

class TTreeView : public QObject, public ITreeView {
  Q_OBJECT
public:
  // The adapter lives as a child of the view.
  explicit TTreeView(QTreeView *view);
  ~TTreeView() override;

  QTreeView *View() const { return FView; }
  TCategoryModel *Model() const { return FModel; }

  void SetModel(TCategoryModel *model) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  void SetupHeader(const TCategoryColumns &columns, int sortColumn, Qt::SortOrder order, bool multiSelect) override;
  void SetSortIndicator(int column, Qt::SortOrder order) override;
  void FitColumn(int column) override;
  void SetColumnWidth(int column, int width) override;
  int ColumnWidth(int column) const override;
  void SetExpandOnDoubleClick(bool on) override;
  TNodeId FocusedNode() const override;
  TNodeId SelectedNode() const override;
  void SelectNode(TNodeId node) override;
  void ScrollToNode(TNodeId node) override;
  void Repaint() override;
  int FontSize() const override;
  void SetFontSize(int size) override;
  QObject *PopupMenu() const override { return FPopupMenu; }
  void SetPopupMenu(QObject *menu) override { FPopupMenu = menu; }
  TNodeId NodeAt(const QPoint &viewportPos) const override;
  QRect NodeScreenRect(TNodeId node) const override;

  // The tree's hit test at a viewport point.
  THitInfo HitTest(const QPoint &viewportPos) const;
  // Mouse moves and leaving show and hide the presenter's hint windows; the
  // standard tooltip of the tree is suppressed.
  void AttachHints(TUIARMfrmMain *presenter);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TCategory *Category() const;
  void ApplyStoreExpansion();
  // Keyboard search over every node, collapsed ones too; true when the key
  // was taken.
  bool TypeAhead(const QKeyEvent *event);

  QTreeView *FView;
  QPointer<TCategoryModel> FModel;
  std::vector<QMetaObject::Connection> FConnections;
  QObject *FPopupMenu = nullptr;
  QPointer<TUIARMfrmMain> FHintPresenter;
  QPointer<QWidget> FViewport;
  QString FTypeAhead;         // the letters typed so far
  QElapsedTimer FTypeAheadAt; // since the last of them
  bool FSyncing = false; // expansion set by the adapter itself
  bool FFitting = false; // column widths set by the adapter itself
  // Selection kept across a model reset.
  TNodeId FSavedCurrent = kNoNode;
  std::vector<TNodeId> FSavedSelection;
  quint64 FSavedGeneration = 0;
};

class TSearchBox : public QObject, public ISearchBox {
  Q_OBJECT
public:
  explicit TSearchBox(QLineEdit *edit);
  ~TSearchBox() override;

  QLineEdit *Edit() const { return FEdit; }
  QString Text() const override;
  void SetText(const QString &text) override;
  void SetPlaceholderText(const QString &text) override;
  void SetFocus() override;
  void SelectAll() override;
  void Attach(TCategory *category) override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void UpdateStyle();

  QLineEdit *FEdit;
  QPointer<TCategory> FCategory;
  std::vector<QMetaObject::Connection> FConnections;
};
