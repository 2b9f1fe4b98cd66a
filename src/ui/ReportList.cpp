/*
 * Draws a report as a tree that is either a flat list of items or group headers with items below
 * them. The model keeps items in one vector, and groups and the loose list refer to them by
 * number, so switching the view moves no data. The list wraps each change in Changing and Changed.
 * Between BeginUpdate and EndUpdate these lead to a single model reset, followed by one layout
 * and, if asked for, one fitting of the columns.
 */
#include "ui/ReportList.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

const QColor kGridColor(0xd4, 0xd4, 0xd4);
const QColor kGroupBackground(0xe8, 0xf0, 0xfa);

// Grid lines under every row and between the cells of item rows.
class TGridDelegate : public QStyledItemDelegate {
public:
  TGridDelegate(TReportListModel *model, QObject *parent) : QStyledItemDelegate(parent), FModel(model) {}

  // Works on a copy of the option, since a group header is painted in a wider rectangle than its
  // cell. The grid lines are drawn last, over the cell's background, and a header gets no
  // right-hand line.
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem opt(option);
    if (FModel->GroupOf(index) >= 0) {
      // A group header spans the visible width of the list, whether the data
      // columns end before it or run on past it, and keeps its end (the date,
      // the system) when it must be cut.
      if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        opt.rect.setRight(view->viewport()->width() - 1);
      opt.textElideMode = Qt::ElideMiddle;
    }
    QStyledItemDelegate::paint(painter, opt, index);
    painter->save();
    painter->setPen(kGridColor);
    const QRect r = opt.rect;
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    if (FModel->GroupOf(index) < 0)
      painter->drawLine(r.topRight(), r.bottomRight());
    painter->restore();
  }

private:
  TReportListModel *FModel;
};

} // namespace

// ---------------------------------------------------------------- model

TReportListModel::TReportListModel(QObject *parent) : QAbstractItemModel(parent) {}

// Opens the reset only once, however many changes follow, so beginResetModel is never nested.
void TReportListModel::BeginReset() {
  if (FResetting)
    return;
  FResetting = true;
  beginResetModel();
}

void TReportListModel::EndReset() {
  if (!FResetting)
    return;
  // Cleared before endResetModel, because views ask for row counts during that call and rowCount
  // answers 0 while the flag is set.
  FResetting = false;
  endResetModel();
}

// A change outside BeginReset/EndReset is shown at once.
void TReportListModel::Changed() {
  if (!FResetting) {
    beginResetModel();
    endResetModel();
  }
}

// Drops columns, items and groups but keeps the view mode and the red rule.
void TReportListModel::ClearAll() {
  FColumns.clear();
  FItems.clear();
  FGroups.clear();
  FLoose.clear();
  Changed();
}

void TReportListModel::SetGroupView(bool on) {
  if (FGroupView == on)
    return;
  FGroupView = on;
  Changed();
}

int TReportListModel::AddColumn(const QString &caption) {
  FColumns.push_back(caption);
  Changed();
  return Columns() - 1;
}

int TReportListModel::AddGroup(const QString &header, bool collapsible) {
  FGroups.push_back({header, collapsible, {}});
  Changed();
  return Groups() - 1;
}

// Returns the item's number, which stays valid until ClearAll. An unknown group makes the item
// loose: with one group present, group 5 becomes -1 and the number goes to FLoose, which is listed
// after the groups.
int TReportListModel::AddItem(int group, const QString &caption, const QStringList &subItems) {
  if (group < 0 || group >= Groups())
    group = -1;
  TItem item;
  item.Cells.reserve(subItems.size() + 1);
  item.Cells << caption << subItems;
  item.Group = group;
  FItems.push_back(std::move(item));
  const int n = Items() - 1;
  if (group >= 0)
    FGroups[size_t(group)].Items.push_back(n);
  else
    FLoose.push_back(n);
  Changed();
  return n;
}

// Turns an index into an item number, or -1. Internal id 0 means the top level, and id g + 1 means
// a row inside group g. Example in group view with two groups and FLoose = {4}: row 2 with id 0 is
// loose entry 0, hence item 4, while row 1 with id 2 is the second item of group 1.
int TReportListModel::ItemOf(const QModelIndex &index) const {
  if (!index.isValid() || index.model() != this)
    return -1;
  const quintptr id = index.internalId();
  const int row = index.row();
  if (id == 0) {
    // In the flat view the row is the item number itself, in order of adding and whatever the
    // group.
    if (!FGroupView)
      return row < Items() ? row : -1;
    const int loose = row - Groups();
    return loose >= 0 && size_t(loose) < FLoose.size() ? FLoose[size_t(loose)] : -1;
  }
  const size_t g = size_t(id - 1);
  if (g >= FGroups.size() || size_t(row) >= FGroups[g].Items.size())
    return -1;
  return FGroups[g].Items[size_t(row)];
}

// Only top-level rows before the loose items are headers; in the flat view there are none.
int TReportListModel::GroupOf(const QModelIndex &index) const {
  if (!index.isValid() || index.model() != this || !FGroupView || index.internalId() != 0)
    return -1;
  return index.row() < Groups() ? index.row() : -1;
}

QModelIndex TReportListModel::GroupIndex(int group) const {
  return FGroupView && group >= 0 && group < Groups() ? createIndex(group, 0, quintptr(0)) : QModelIndex();
}

QModelIndex TReportListModel::index(int row, int column, const QModelIndex &parent) const {
  if (row < 0 || column < 0 || column >= std::max(Columns(), 1))
    return {};
  if (!parent.isValid())
    return row < rowCount() ? createIndex(row, column, quintptr(0)) : QModelIndex();
  const int g = GroupOf(parent);
  if (g < 0 || size_t(row) >= FGroups[size_t(g)].Items.size())
    return {};
  // The shift by one keeps id 0 free for the top level; parent() takes it off again.
  return createIndex(row, column, quintptr(g + 1));
}

QModelIndex TReportListModel::parent(const QModelIndex &child) const {
  if (!child.isValid() || child.internalId() == 0)
    return {};
  // Parents are always given in column 0, the only column for which rowCount reports children.
  return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TReportListModel::rowCount(const QModelIndex &parent) const {
  // While a reset is open the model looks empty, so a view cannot reach into vectors that are
  // still changing.
  if (FResetting)
    return 0;
  if (!parent.isValid())
    return FGroupView ? Groups() + int(FLoose.size()) : Items();
  if (parent.column() != 0)
    return 0;
  const int g = GroupOf(parent);
  return g < 0 ? 0 : int(FGroups[size_t(g)].Items.size());
}

// At least one column is reported, so group headers can be shown before any column is added.
int TReportListModel::columnCount(const QModelIndex &) const { return std::max(Columns(), 1); }

QVariant TReportListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  const int group = GroupOf(index);
  if (group >= 0) {
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return index.column() == 0 ? QVariant(FGroups[size_t(group)].Header) : QVariant();
    case Qt::FontRole: {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    case Qt::BackgroundRole:
      return kGroupBackground;
    default:
      return {};
    }
  }
  const int item = ItemOf(index);
  if (item < 0)
    return {};
  switch (role) {
  case Qt::DisplayRole: {
    const QStringList &cells = FItems[size_t(item)].Cells;
    // An item may have fewer cells than there are columns; the rest stay blank.
    return index.column() < cells.size() ? QVariant(cells[index.column()]) : QVariant();
  }
  case Qt::ForegroundRole:
    // The rule receives the item number, not the row, so it gives the same answer in both views.
    if (FRedRule && FRedRule(item))
      return QColor(Qt::red);
    return {};
  default:
    return {};
  }
}

QVariant TReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  return section >= 0 && section < Columns() ? QVariant(FColumns[size_t(section)]) : QVariant(QString());
}

Qt::ItemFlags TReportListModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  // Headers cannot be selected, so a selection holds item rows only.
  if (GroupOf(index) >= 0)
    return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------- view

TReportList::TReportList(QWidget *parent) : QTreeView(parent), FModel(new TReportListModel(this)) {
  setModel(FModel);
  setItemDelegate(new TGridDelegate(FModel, this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view may then measure one row and use its height for all, which keeps long reports quick.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setRootIsDecorated(false);
  // The double-click handler below toggles groups itself; with the built-in toggle also on, the
  // two would cancel out.
  setExpandsOnDoubleClick(false);
  setIndentation(14);

  QFont f(QStringLiteral("Tahoma"));
  f.setStyleHint(QFont::SansSerif); // another sans face where Tahoma is missing
  f.setPixelSize(13);
  setFont(f);

  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->setSectionsMovable(false);
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  // The section is -1 for a click to the right of the last column. The position is converted to
  // the list's own coordinates.
  connect(header(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    emit HeaderRightClicked(header()->logicalIndexAt(pos), header()->mapTo(this, pos));
  });
  // For an item the signal carries the text of its first cell. A collapsible group is toggled
  // through GroupIndex, as expansion belongs to column 0 whichever cell was hit.
  connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
    const int item = FModel->ItemOf(index);
    if (item >= 0)
      emit ItemDoubleClicked(FModel->ItemCells(item).value(0));
    else if (const int g = FModel->GroupOf(index); g >= 0 && FModel->GroupCollapsible(g))
      setExpanded(FModel->GroupIndex(g), !isExpanded(FModel->GroupIndex(g)));
  });
  // Groups that may not collapse open again at once.
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
    const int g = FModel->GroupOf(index);
    if (g >= 0 && !FModel->GroupCollapsible(g))
      expand(index);
  });
}

void TReportList::SetRedRule(TReportListModel::TRedRule rule) {
  FModel->SetRedRule(std::move(rule));
  // The rule affects only colour, so a repaint is enough and the selection survives.
  viewport()->update();
}

void TReportList::BeginUpdate() { ++FUpdates; }

// Calls may nest, and only the last one does the work: with two BeginUpdate calls the counter goes
// 2, 1, 0 and the reset closes at 0. A surplus call is ignored.
void TReportList::EndUpdate() {
  if (FUpdates == 0)
    return;
  if (--FUpdates > 0)
    return;
  if (FModel->Resetting()) {
    // The order is fixed: a reset discards spans and expansion, which Relayout restores, and the
    // fitting below needs the indentation that Relayout switches on.
    FModel->EndReset();
    Relayout();
  }
  if (FFitPending) {
    FFitPending = false;
    FitColumns();
  }
}

// Inside an update the model is reset once, at the first change (an update
// that changes nothing keeps selection and scroll position); outside one
// every change is shown at once.
void TReportList::Changing() {
  if (FUpdates > 0)
    FModel->BeginReset();
}

void TReportList::Changed() {
  if (FUpdates == 0)
    Relayout();
}

void TReportList::Clear() {
  // Must come before the model is touched, so that within an update the reset is already open when
  // the data changes.
  Changing();
  FModel->ClearAll();
  Changed();
}

void TReportList::SetGroupView(bool on) {
  Changing();
  FModel->SetGroupView(on);
  Changed();
}

int TReportList::AddColumn(const QString &caption) {
  Changing();
  const int n = FModel->AddColumn(caption);
  Changed();
  return n;
}

int TReportList::AddGroup(const QString &header, bool collapsible) {
  Changing();
  const int n = FModel->AddGroup(header, collapsible);
  Changed();
  return n;
}

int TReportList::AddItem(int group, const QString &caption, const QStringList &subItems) {
  Changing();
  const int n = FModel->AddItem(group, caption, subItems);
  Changed();
  return n;
}

// Applies what the current view mode needs. Headers occupy the first top-level rows, so the group
// number serves as the row to span. All groups are opened, including those the user had closed.
void TReportList::Relayout() {
  const bool groups = FModel->GroupView();
  setRootIsDecorated(groups);
  if (!groups)
    return;
  for (int g = 0; g < FModel->Groups(); ++g)
    setFirstColumnSpanned(g, QModelIndex(), true);
  expandAll();
}

// Gives the width that shows the caption and every item's cell in full, including items in
// collapsed groups. Group headers are not measured, since they are painted across the visible
// width.
int TReportList::FittingWidth(int column) const {
  if (column < 0 || column >= FModel->Columns())
    return 0;
  int width = header()->sectionSizeHint(column);
  const QFontMetrics fm(font());
  // The item delegate's text margins on both sides, and a little air.
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
  const bool groups = FModel->GroupView();
  const int rootIndent = rootIsDecorated() ? indentation() : 0;
  for (int item = 0; item < FModel->Items(); ++item) {
    const QStringList &cells = FModel->ItemCells(item);
    if (column >= cells.size())
      continue;
    int w = fm.horizontalAdvance(cells[column]) + margin;
    // With the indentation of 14, an item in a group needs 14 + 14 = 28 extra pixels, a loose item
    // in group view 14, and an item in the flat view none.
    if (column == 0) // tree indentation of the first cell
      w += rootIndent + (groups && FModel->ItemGroup(item) >= 0 ? indentation() : 0);
    width = std::max(width, w);
  }
  return width;
}

void TReportList::FitColumns() {
  // During an update the items may be incomplete, so the request is only noted and EndUpdate
  // carries it out once.
  if (FUpdates > 0) {
    FFitPending = true;
    return;
  }
  for (int c = 0; c < FModel->Columns(); ++c)
    setColumnWidth(c, FittingWidth(c));
}

// Paints at once instead of waiting for the event loop, so the list is up to date even while the
// caller stays busy.
void TReportList::Repaint() { viewport()->repaint(); }
