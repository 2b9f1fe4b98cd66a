/*
 * Connects Qt's tree view and line edit with the category code. TTreeView turns clicks, header
 * changes, expansion, scrolling and menu requests into calls of the model's category, and offers
 * it commands for selection, widths and scrolling. BeginUpdate and EndUpdate enclose a change of
 * the model: the first remembers the current and selected nodes, the second restores them with the
 * expansion kept in the store. FSyncing and FFitting mark changes made by code, so that they are
 * not reported as the operator's. An event filter adds search by typing and feeds the hints.
 * TSearchBox passes typing, clicks and loss of focus to its category.
 */
#include "ui/TreeView.h"

#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTreeView>

// ---- delegate ----

void TTreeItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
  // The base class fills the option first; done later, it would set the palette again and lose the
  // colour chosen below.
  QStyledItemDelegate::initStyleOption(option, index);
  // A selected row is drawn with HighlightedText, which would hide the row's own text colour. Rows
  // that ask to keep it get their foreground copied there.
  if (index.data(TCategoryModel::KeepColourRole).toBool()) {
    const QVariant fg = index.data(Qt::ForegroundRole);
    if (fg.canConvert<QBrush>())
      option->palette.setBrush(QPalette::HighlightedText, fg.value<QBrush>());
  }
}

// ---- tree ----

TTreeView::TTreeView(QTreeView *view) : QObject(view), FView(view), FViewport(view->viewport()) {
  // Lets the view take the height of one row for all rows instead of measuring each, so no row may
  // be taller than the others.
  view->setUniformRowHeights(true);
  // The view must not sort by itself: a header click goes to the category instead, see SetModel.
  view->setSortingEnabled(false);
  view->setAllColumnsShowFocus(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With this policy the view emits customContextMenuRequested, which SetModel connects to the
  // category's menu handling.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  view->setItemDelegate(new TTreeItemDelegate(view));
  view->header()->setSectionsClickable(true);
  view->header()->setSectionsMovable(false);
  view->header()->setStretchLastSection(true);
  view->header()->setMinimumSectionSize(TCategory::kMinColumnWidth);
  // The view's own keyboard search sees only expanded rows.
  view->installEventFilter(this);
}

TTreeView::~TTreeView() {
  // The category forgets this adapter first, so that it does not call one that is gone.
  if (TCategory *category = Category())
    category->ForgetTree(this);
  qApp->removeEventFilter(this);
  // The category is the context of these connections, not this object. Qt would therefore not end
  // them here, though several of their lambdas hold this.
  for (const auto &c : FConnections)
    disconnect(c);
}

TCategory *TTreeView::Category() const { return FModel ? FModel->Category() : nullptr; }

void TTreeView::SetModel(TCategoryModel *model) {
  // The old connections go first; otherwise the former category would still be called, or the same
  // one twice.
  for (const auto &c : FConnections)
    disconnect(c);
  FConnections.clear();
  FModel = model;
  // A different model gives the view a new selection model, so listeners to the old one have to
  // connect again. A null model leaves the view empty and unconnected.
  FView->setModel(model);
  if (!model)
    return;
  TCategory *category = model->Category();
  QHeaderView *header = FView->header();
  FConnections.push_back(connect(header, &QHeaderView::sectionClicked, category,
                                 [category](int column) { category->vstListHeaderClick(column, Qt::LeftButton); }));
  // Only widths dragged by the operator reach the category. SetupHeader, FitColumn and
  // SetColumnWidth raise FFitting around their own changes.
  FConnections.push_back(connect(header, &QHeaderView::sectionResized, category, [this, category](int column, int, int width) {
    if (!FFitting)
      category->vstListColumnWidthTracking(column, width);
  }));
  // The clicked signal carries no position, so the point is taken from the cursor, and the hit
  // always counts as one on the label.
  FConnections.push_back(connect(FView, &QTreeView::clicked, category, [this, category](const QModelIndex &index) {
    THitInfo hit;
    hit.HitNode = FModel->NodeOf(index);
    hit.HitColumn = index.column();
    hit.HitPositions = hiOnItem | hiOnItemLabel;
    hit.HitPoint = FView->viewport()->mapFromGlobal(QCursor::pos());
    category->vstListNodeClick(hit);
  }));
  FConnections.push_back(connect(FView, &QTreeView::doubleClicked, category, [this, category](const QModelIndex &index) {
    category->vstListNodeDblClick(FModel->NodeOf(index));
  }));
  // FSyncing is up while the store's own state is being applied to the view; reporting that back
  // would be an echo.
  FConnections.push_back(connect(FView, &QTreeView::expanded, category, [this, category](const QModelIndex &index) {
    if (!FSyncing)
      category->vstListExpanded(FModel->NodeOf(index));
  }));
  FConnections.push_back(connect(FView, &QTreeView::collapsed, category, [this, category](const QModelIndex &index) {
    if (!FSyncing)
      category->vstListCollapsed(FModel->NodeOf(index));
  }));
  FConnections.push_back(connect(FView->verticalScrollBar(), &QScrollBar::valueChanged, category,
                                 [category] { category->vstListScroll(); }));
  FConnections.push_back(
      connect(FView, &QWidget::customContextMenuRequested, category, [this, category](const QPoint &pos) {
        // The category decides first. Only when it declines does the tree's general menu open, and
        // an empty one is not shown.
        const bool handled = category->vstListContextPopup(pos, HitTest(pos));
        if (handled)
          return;
        if (auto *menu = qobject_cast<QMenu *>(FPopupMenu); menu && !menu->isEmpty())
          menu->popup(FView->viewport()->mapToGlobal(pos));
      }));
}

THitInfo TTreeView::HitTest(const QPoint &viewportPos) const {
  THitInfo hit;
  hit.HitPoint = viewportPos;
  const QModelIndex index = FView->indexAt(viewportPos);
  // A hit on empty space carries the point alone; the other fields keep their defaults.
  if (!index.isValid() || !FModel)
    return hit;
  hit.HitNode = FModel->NodeOf(index);
  hit.HitColumn = index.column();
  hit.HitPositions = hiOnItem | hiOnItemLabel;
  return hit;
}

void TTreeView::BeginUpdate() {
  // Cleared before the test for a model, so that nodes saved by an earlier update cannot be
  // restored by mistake.
  FSavedCurrent = kNoNode;
  FSavedSelection.clear();
  if (!FModel)
    return;
  // EndUpdate compares this number with the store's to tell whether the saved node ids still hold.
  FSavedGeneration = FModel->Category()->Store().Generation();
  FSavedCurrent = FModel->NodeOf(FView->currentIndex());
  if (QItemSelectionModel *selection = FView->selectionModel())
    for (const QModelIndex &index : selection->selectedRows())
      FSavedSelection.push_back(FModel->NodeOf(index));
}

void TTreeView::ApplyStoreExpansion() {
  const TNodeStore &store = FModel->Category()->Store();
  // Raised for the whole walk, because setExpanded emits expanded for each branch it opens.
  FSyncing = true;
  // The lambda receives itself as its last argument, since a lambda held in auto cannot name
  // itself in its own body.
  const auto walk = [&](TNodeId parent, const QModelIndex &parentIndex, auto &&self) -> void {
    const std::vector<TNodeId> &shown = store.Shown(parent);
    // The position in the shown list is also the model's row, so both must keep the same order.
    for (size_t row = 0; row < shown.size(); ++row) {
      const TNodeId node = shown[row];
      if (store.Shown(node).empty())
        continue;
      const QModelIndex index = FModel->index(int(row), 0, parentIndex);
      // Branches are only opened here, not closed: a node not marked as expanded stays as the view
      // has it.
      if (store.Node(node).Expanded)
        FView->setExpanded(index, true);
      // Closed branches are walked too, so an expanded node inside one already stands open when
      // its parent is opened.
      self(node, index, self);
    }
  };
  walk(kRootNode, QModelIndex(), walk);
  FSyncing = false;
}

void TTreeView::EndUpdate() {
  if (!FModel)
    return;
  // The expansion lives in the store with the nodes, so it is applied even when the saved ids no
  // longer hold.
  ApplyStoreExpansion();
  // Node ids mean the same nodes only while the store was not refilled.
  if (FModel->Category()->Store().Generation() != FSavedGeneration)
    return;
  QItemSelectionModel *selection = FView->selectionModel();
  if (!selection)
    return;
  QItemSelection restored;
  for (TNodeId node : FSavedSelection) {
    // A node that is no longer shown, for example one filtered out, has no valid index and drops
    // out of the selection.
    const QModelIndex index = FModel->IndexOf(node);
    if (index.isValid())
      restored.select(index, index);
  }
  const QModelIndex current = FModel->IndexOf(FSavedCurrent);
  // NoUpdate moves the current row without touching the selection, which may hold several rows and
  // is set in one step below.
  if (current.isValid())
    selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  // With nothing to restore, the selection is left as it is instead of being cleared.
  if (!restored.isEmpty())
    selection->select(restored, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TTreeView::SetupHeader(const TCategoryColumns &columns, int sortColumn, Qt::SortOrder order, bool multiSelect) {
  QHeaderView *header = FView->header();
  header->setMinimumSectionSize(TCategory::kMinColumnWidth);
  header->setSectionsMovable(false);
  header->setStretchLastSection(true);
  header->setSortIndicatorShown(true);
  // Setting the indicator does not count as a click on a section, so the category is not asked to
  // sort again.
  header->setSortIndicator(sortColumn, order);
  FView->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  FFitting = true;
  // Stops at the smaller of the two counts, so a header with fewer sections than the column list
  // is not overrun.
  for (int i = 0; i < columns.Count() && i < header->count(); ++i) {
    const int width = columns.Column(i)->Size.FDefault;
    // A default width of 0 means none was given, and the column gets the minimum width.
    header->resizeSection(i, width != 0 ? width : TCategory::kMinColumnWidth);
  }
  FFitting = false;
}

void TTreeView::SetSortIndicator(int column, Qt::SortOrder order) { FView->header()->setSortIndicator(column, order); }

void TTreeView::FitColumn(int column) {
  if (column < 0 || column >= FView->header()->count())
    return;
  FFitting = true;
  FView->resizeColumnToContents(column);
  FFitting = false;
}

void TTreeView::SetColumnWidth(int column, int width) {
  FFitting = true;
  FView->setColumnWidth(column, width);
  FFitting = false;
}

int TTreeView::ColumnWidth(int column) const { return FView->columnWidth(column); }

void TTreeView::SetExpandOnDoubleClick(bool on) { FView->setExpandsOnDoubleClick(on); }

TNodeId TTreeView::FocusedNode() const { return FModel ? FModel->NodeOf(FView->currentIndex()) : kNoNode; }

TNodeId TTreeView::SelectedNode() const {
  if (!FModel || !FView->selectionModel())
    return kNoNode;
  const QModelIndexList rows = FView->selectionModel()->selectedRows();
  // When several rows are selected, this is the one Qt lists first, which need not be the current
  // row; FocusedNode gives that one.
  return rows.isEmpty() ? kNoNode : FModel->NodeOf(rows.first());
}

void TTreeView::SelectNode(TNodeId node) {
  if (!FModel)
    return;
  const QModelIndex index = FModel->IndexOf(node);
  // A node that is not in the model at present leaves the selection unchanged.
  if (!index.isValid())
    return;
  FView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // QTreeView may open closed parents to reach the row. FSyncing is down here, so the category
  // hears of it like any other expansion.
  FView->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void TTreeView::ScrollToNode(TNodeId node) {
  if (!FModel)
    return;
  const QModelIndex index = FModel->IndexOf(node);
  if (index.isValid())
    FView->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TTreeView::Repaint() { FView->viewport()->update(); }

int TTreeView::FontSize() const { return FView->font().pointSize(); }

void TTreeView::SetFontSize(int size) {
  // A font sized in pixels reports a point size of -1, so any positive size is applied to it.
  if (size <= 0 || size == FView->font().pointSize())
    return;
  QFont font = FView->font();
  font.setPointSize(size);
  FView->setFont(font);
}

TNodeId TTreeView::NodeAt(const QPoint &viewportPos) const {
  return FModel ? FModel->NodeOf(FView->indexAt(viewportPos)) : kNoNode;
}

QRect TTreeView::NodeScreenRect(TNodeId node) const {
  if (!FModel)
    return QRect();
  const QModelIndex index = FModel->IndexOf(node, 0);
  if (!index.isValid())
    return QRect();
  // The rectangle is relative to the viewport, so its corner is mapped to the screen. A row inside
  // a closed branch has an empty rectangle, and the result is empty too.
  const QRect r = FView->visualRect(index);
  return QRect(FView->viewport()->mapToGlobal(r.topLeft()), r.size());
}

void TTreeView::AttachHints(TUIARMfrmMain *presenter) {
  // The panel calls this for each new category with the same presenter; the filters are then in
  // place already.
  if (FHintPresenter == presenter)
    return;
  if (FHintPresenter) {
    qApp->removeEventFilter(this);
    if (FViewport)
      FViewport->removeEventFilter(this);
  }
  FHintPresenter = presenter;
  FViewport = FView->viewport();
  if (!presenter)
    return;
  // Without tracking, mouse moves arrive only while a button is held, and the hints could not
  // follow the pointer.
  FViewport->setMouseTracking(true);
  FViewport->installEventFilter(this);
  // The filter on the whole application is what notices the tooltips of other controls; the one on
  // the viewport sees the tree alone.
  qApp->installEventFilter(this);
}

bool TTreeView::TypeAhead(const QKeyEvent *event) {
  // Shift is left out of the test, since capital letters need it.
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
    return false;
  const QString text = event->text();
  // Arrow and function keys carry no printable text and go on to the view.
  if (text.isEmpty() || !text.at(0).isPrint())
    return false;
  TCategory *category = Category();
  if (!category || !FModel)
    return false;
  // Typing "1" and then "2" without a long pause looks for "12"; after a pause longer than Qt's
  // keyboard interval, the "2" starts a new word.
  const bool fresh = FTypeAhead.isEmpty() || !FTypeAheadAt.isValid() ||
                     FTypeAheadAt.elapsed() > QApplication::keyboardInputInterval();
  // '+', '-', '*' and the space bar keep their meaning (expand, collapse,
  // check) unless they continue a word.
  if (fresh && (text == QLatin1String("+") || text == QLatin1String("-") || text == QLatin1String("*") ||
                text == QLatin1String(" ")))
    return false;
  if (fresh)
    FTypeAhead.clear();
  FTypeAhead += text;
  // Restarted at each key, so the limit applies to the gap between two keys, not to the whole
  // word.
  FTypeAheadAt.start();
  // A new word starts below the current node; a longer one may stay on it.
  const TNodeId node = category->FindByTextStart(FTypeAhead, FocusedNode(), !fresh);
  if (node != kNoNode)
    category->RevealAndSelect(node);
  // The key is consumed even when nothing was found, or the view's own search would act on it as
  // well.
  return true;
}

bool TTreeView::eventFilter(QObject *watched, QEvent *event) {
  // Tested before the hint presenter, so searching by typing works in a tree without hints too.
  if (event->type() == QEvent::KeyPress && watched == FView && TypeAhead(static_cast<QKeyEvent *>(event)))
    return true;
  // The filter sees every event of the program, also while the view is
  // being taken down: only remembered pointers are compared.
  if (!FHintPresenter || !FViewport)
    return false;
  const bool overTree = watched == FViewport.data() || watched == parent();
  switch (event->type()) {
  // The presenter's answer decides: true lets the tooltip event pass, false stops it here.
  case QEvent::ToolTip:
    // The tree shows its own hints; any other control's tooltip hides them.
    return !FHintPresenter->ApplicationShowHint(overTree);
  case QEvent::MouseMove:
    if (watched == FViewport.data())
      FHintPresenter->OnMouseMoveTerminals(this, static_cast<QMouseEvent *>(event)->position().toPoint());
    break;
  case QEvent::Leave:
    if (watched == FViewport.data())
      FHintPresenter->OnMouseLeaveTerminals();
    break;
  case QEvent::ContextMenu:
    // The node's menu opens where the hint stands: the hint gives way.
    if (watched == FViewport.data())
      FHintPresenter->HideHints();
    break;
  default: break;
  }
  // An application filter must let other events go on; returning true here would take them from
  // the whole program.
  return false;
}

// ---- search box ----

TSearchBox::TSearchBox(QLineEdit *edit) : QObject(edit), FEdit(edit) {
  edit->installEventFilter(this);
  // textChanged also follows changes made by code, so the style is right after SetText as well as
  // after typing.
  connect(edit, &QLineEdit::textChanged, this, [this] { UpdateStyle(); });
  UpdateStyle();
}

TSearchBox::~TSearchBox() {
  // The category forgets the box first, so that it does not ask a deleted one for its text.
  if (FCategory)
    FCategory->ForgetSearchComponent(this);
  for (const auto &c : FConnections)
    disconnect(c);
}

QString TSearchBox::Text() const { return FEdit->text(); }

void TSearchBox::SetText(const QString &text) {
  // setText does not emit textEdited: it is not taken for typing.
  FEdit->setText(text);
}

void TSearchBox::SetPlaceholderText(const QString &text) { FEdit->setPlaceholderText(text); }

void TSearchBox::SetFocus() { FEdit->setFocus(); }

void TSearchBox::SelectAll() { FEdit->selectAll(); }

void TSearchBox::Attach(TCategory *category) {
  // A box serves one category at a time: the former one stops hearing the edit before the next is
  // connected. Null only detaches.
  for (const auto &c : FConnections)
    disconnect(c);
  FConnections.clear();
  FCategory = category;
  if (!category)
    return;
  FConnections.push_back(connect(FEdit, &QLineEdit::textEdited, category, [category] { category->SearchComponentEdited(); }));
  FConnections.push_back(connect(FEdit, &QLineEdit::returnPressed, category, [category] { category->SearchComponentReturn(); }));
}

void TSearchBox::UpdateStyle() {
  // The placeholder is shown in italics; typed text upright.
  QFont font = FEdit->font();
  // The font should be italic exactly when the text is empty. It is set only when the two differ,
  // so at the first letter typed and when the box is emptied, not at each key.
  if (font.italic() != FEdit->text().isEmpty()) {
    font.setItalic(FEdit->text().isEmpty());
    FEdit->setFont(font);
  }
}

bool TSearchBox::eventFilter(QObject *watched, QEvent *event) {
  if (watched == FEdit && FCategory) {
    if (event->type() == QEvent::MouseButtonRelease)
      FCategory->SearchComponentClick();
    else if (event->type() == QEvent::FocusOut)
      FCategory->SearchComponentExit();
  }
  // The category is only informed; the edit still handles the click or the loss of focus itself.
  return false;
}
