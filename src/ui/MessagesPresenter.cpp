/*
 * Fills and drives the events tree: events at the top level, and below a local event the
 * terminals, meters or pulse devices it concerns. Each item carries a TMessageNodeData in its
 * column 0 roles, and sorting and jumping look the record up again from that data instead of from
 * the cell text. The header belongs to the one open event: Expanded sets its captions and widths,
 * Collapsed folds them away. FArranging marks changes the presenter makes itself, so that the
 * signals they cause are ignored. Signals are connected once, to the first tree given.
 */
#include "ui/MessagesPresenter.h"

#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "ui/ImageButton.h"
#include "ui/PlainTree.h"

#include <QHeaderView>
#include <QIcon>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Roles for the fields of TMessageNodeData, placed above Qt::UserRole to stay clear of Qt's own.
// NewNode writes them and NodeData reads them back, so a new field needs a change in both.
enum TNodeRole {
  kIsData = Qt::UserRole + 1,
  kMessageType,
  kStatus,
  kGroup,
  kIsPulseDevice,
  kID,
  kIndex,
};

// The item comes back without a parent; the caller hands it to the tree or to an event, which then
// owns it.
QTreeWidgetItem *NewNode(const TMessageNodeData &d) {
  auto *node = new QTreeWidgetItem;
  node->setData(0, kIsData, d.IsData);
  node->setData(0, kMessageType, d.MessageType);
  node->setData(0, kStatus, d.Status);
  node->setData(0, kGroup, int(d.Group));
  node->setData(0, kIsPulseDevice, d.IsPulseDevice);
  node->setData(0, kID, d.ID);
  node->setData(0, kIndex, d.Index);
  return node;
}

QString ProviderName(const TTerminal *t) { return t && t->Provider ? t->Provider->Name : QString(); }

// The columns of an open event are never shortened, so the window grows
// (as far as its screen allows) until they all show without scrolling:
// a caption half behind the edge reads as cut.
void FitWindowToColumns(QTreeWidget *tree) {
  // A tree that is its own window has nothing around it to grow, and a window not yet shown has no
  // final layout to measure.
  QWidget *window = tree->window();
  if (!window || window == tree || !window->isVisible())
    return;
  int needed = 0;
  for (int c = 0; c < tree->columnCount(); ++c)
    if (!tree->isColumnHidden(c))
      needed += tree->header()->sectionSize(c);
  const int scrollBar = tree->verticalScrollBar()->isVisible() ? tree->verticalScrollBar()->width() : 0;
  // The shortfall of the viewport. Visible columns of 300, 200 and 150 with a 15 pixel scroll bar
  // need 665; a viewport of 600 makes the window 65 wider. Zero or less means everything fits, and
  // the window is never shrunk.
  const int extra = needed + scrollBar - tree->viewport()->width();
  if (extra <= 0)
    return;
  QRect frame = window->geometry();
  int width = frame.width() + extra;
  if (const QScreen *screen = window->screen()) {
    // The width is capped to the screen first, then the window is moved left if it would cross the
    // right edge. On a free area from 0 to 1919 with a border of 16, a window at 1500 that needs
    // 600 would reach 2100, so it moves to 1919 - 600 - 8 = 1311. The left edge of the screen
    // limits the move.
    const QRect free = screen->availableGeometry();
    const int border = window->frameGeometry().width() - frame.width();
    width = std::min(width, free.width() - border);
    if (frame.left() + width > free.right())
      frame.moveLeft(std::max(free.left() + border / 2, free.right() - width - border / 2));
  }
  frame.setWidth(width);
  window->setGeometry(frame);
}

} // namespace

// Status 0 to 2 picks a picture by index; any other value gives an empty icon instead of reading
// past the array.
QIcon MessageStatusIcon(int status) {
  static const char *names[] = {"status-normal", "status-important", "status-critical"};
  if (status < 0 || status > 2)
    return QIcon();
  return QIcon(ButtonPicture(QLatin1String(names[status]), ibsNormal));
}

// The reverse of NewNode. A null node gives the default data, so callers need no check of their
// own.
TMessageNodeData TUIfrmMessages::NodeData(const QTreeWidgetItem *node) {
  TMessageNodeData d;
  if (!node)
    return d;
  d.IsData = node->data(0, kIsData).toBool();
  d.MessageType = quint8(node->data(0, kMessageType).toUInt());
  d.Status = quint8(node->data(0, kStatus).toUInt());
  d.Group = TMessageGroup(node->data(0, kGroup).toInt());
  d.IsPulseDevice = node->data(0, kIsPulseDevice).toBool();
  d.ID = node->data(0, kID).toInt();
  d.Index = node->data(0, kIndex).toInt();
  return d;
}

bool TUIfrmMessages::IsAdmin() const { return FFormDriver && FFormDriver->IsLoginAdmin(); }

// The controller's clock for events when there is one, otherwise the current time; day counts and
// sorting both use it.
double TUIfrmMessages::Now() const { return FFormDriver ? FFormDriver->EventsNow() : NowDays(); }

// Puts the tree into its closed state: empty captions and columns of zero width, with the last one
// stretched to give the event lines their room. The tree is returned whatever happens inside the
// guard.
QTreeWidget *TUIfrmMessages::LoadvstListCaptions(QTreeWidget *tree) {
  guarded(this, FLogs, [&] {
    if (!tree)
      return false;
    FvstMessages = tree;
    tree->clear();
    tree->setColumnCount(kColumns);
    tree->setHeaderLabels(QStringList(kColumns, QString()));
    // Sorting is ours (events keep their order); Qt's would also take the
    // header's clicks.
    tree->setSortingEnabled(false);
    QHeaderView *header = tree->header();
    header->setVisible(true);
    header->setSectionsMovable(false);
    // A minimum of zero permits the columns to be folded to nothing below.
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(true);
    // HeaderClicked depends on this: a header that is not clickable sends no sectionClicked.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    for (int c = 0; c < kColumns; ++c) {
      tree->setColumnHidden(c, false);
      header->resizeSection(c, 0);
    }
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // DoubleClicked toggles the event itself. With Qt's own toggling on as well, the two would
    // cancel out.
    tree->setExpandsOnDoubleClick(false);
    tree->setUniformRowHeights(true);
    tree->setTextElideMode(Qt::ElideRight);
    QFont font = tree->font();
    font.setPointSize(10);
    tree->setFont(font);
    Connect(tree);
    return true;
  });
  return tree;
}

// Both load methods call this, and the flag keeps the handlers from being attached twice. The tree
// is the context, so the connections end with it, but the handlers hold this presenter, which must
// therefore outlive the tree.
void TUIfrmMessages::Connect(QTreeWidget *tree) {
  if (FConnected)
    return;
  FConnected = true;
  QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [this](QTreeWidgetItem *n) { Expanded(n); });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [this](QTreeWidgetItem *n) { Collapsed(n); });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree,
                   [this](QTreeWidgetItem *n, int) { DoubleClicked(n); });
  QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [this](int c) { HeaderClicked(c); });
}

QTreeWidget *TUIfrmMessages::LoadvstMessagesItems(QTreeWidget *tree) {
  guarded(this, FLogs, [&] {
    if (!tree)
      return false;
    FvstMessages = tree;
    Connect(tree);
    // Signals sent while the tree is being emptied must not rearrange the header. The earlier
    // value is put back instead of false, in case the call came from within another rearrangement.
    const bool arranging = FArranging;
    FArranging = true;
    tree->clear();
    FArranging = arranging;
    if (!FMessages)
      return true;
    QFont bold = tree->font();
    bold.setBold(true);
    for (const TORVENTMessage &m : FMessages->Items) {
      TMessageNodeData d;
      d.MessageType = quint8(m._Type);
      d.Status = quint8(m.Status);
      d.Group = m.Group;
      d.ID = m.ID;
      QTreeWidgetItem *node = NewNode(d);
      node->setText(0, DateTimeToStr(m.DateStart) + QStringLiteral("   ") + m.Text);
      node->setFont(0, bold);
      node->setIcon(0, MessageStatusIcon(m.Status));
      node->setToolTip(0, m.Text);
      // The item must be in the tree before it is spanned: setFirstColumnSpanned works through the
      // item's view and does nothing without one.
      tree->addTopLevelItem(node);
      // The event's line spans every column, whatever the captions.
      node->setFirstColumnSpanned(true);
      // Only local events get rows. The others stay without children, which is how Expanded
      // recognises a line with nothing to open.
      if (m._Type == mtLocalEvent)
        AddData(node, m);
    }
    return true;
  });
  return tree;
}

// Adds one row for each record of the event's group. The clock and the admin right are read once,
// so all rows of an event agree. The order of the cells has to match the captions that
// MessageCaptions gives for the same group and right, including the provider column for admins.
void TUIfrmMessages::AddData(QTreeWidgetItem *event, const TORVENTMessage &m) {
  const bool admin = IsAdmin();
  const double now = Now();
  // The index is the record's place in its store list and is how the row finds it again, so the
  // rows must be reloaded when those lists change. The pulse flag is needed because meters and
  // pulse devices are numbered from 0 separately within one event.
  auto child = [&](qint32 rid, int index, bool pulse) {
    TMessageNodeData d;
    d.IsData = true;
    d.MessageType = quint8(m._Type);
    d.Status = quint8(m.Status);
    d.Group = m.Group;
    d.ID = rid;
    d.Index = index;
    d.IsPulseDevice = pulse;
    QTreeWidgetItem *node = NewNode(d);
    event->addChild(node);
    return node;
  };
  auto meterRow = [&](QTreeWidgetItem *node, const QString &name, const TTerminal *terminal) {
    node->setText(0, name);
    node->setText(1, GetTerminalAddressSerialToStr(terminal));
    if (admin)
      node->setText(2, ProviderName(terminal));
  };
  auto verificationRow = [&](QTreeWidgetItem *node, double verification, const QString &name,
                             const TTerminal *terminal) {
    node->setText(0, DateToStr(verification));
    node->setText(1, name);
    node->setText(2, GetTerminalAddressSerialToStr(terminal));
    node->setText(3, QString::number(WholeDaysBetween(now, verification)));
    if (admin)
      node->setText(4, ProviderName(terminal));
  };
  switch (m.Group) {
  case mgTerminalsDisabled:
    if (FMessages->TerminalsDisabled)
      for (int i = 0; i < FMessages->TerminalsDisabled->Count(); ++i) {
        const TTerminal *t = FMessages->TerminalsDisabled->Items(i);
        QTreeWidgetItem *node = child(t->RID, i, false);
        node->setText(0, GetTerminalAddressSerialToStr(t));
        node->setText(1, QString::number(WholeDaysBetween(now, t->Ping.DateTime)));
        node->setText(2, DateTimeToStr(t->Ping.DateTime));
        if (admin)
          node->setText(3, ProviderName(t));
      }
    break;
  case mgTerminalsHasDisabledDevices:
  case mgDevicesHasHC:
    if (const TDevices *list = Records().DeviceList(m.Group))
      for (size_t i = 0; i < list->size(); ++i) {
        const TDevice &device = (*list)[i];
        meterRow(child(device.RID, int(i), false), GetDeviceName(&device), device.Terminal);
      }
    break;
  case mgDevicesVerificationFailed:
  case mgDevicesVerificationExperied:
    if (const TDevices *list = Records().DeviceList(m.Group))
      for (size_t i = 0; i < list->size(); ++i) {
        const TDevice &device = (*list)[i];
        verificationRow(child(device.RID, int(i), false), device.Verification, GetDeviceName(&device),
                        device.Terminal);
      }
    // Pulse devices follow the meters in the same event. One without a parent meter is listed with
    // a null terminal, and its provider cell stays blank.
    if (const TPulseDevices *list = Records().PulseDeviceList(m.Group))
      for (size_t i = 0; i < list->size(); ++i) {
        const TPulseDevice &pulse = (*list)[i];
        verificationRow(child(pulse.RID, int(i), true), pulse.Verification, GetPulseDeviceName(&pulse),
                        pulse.ParentDevice ? pulse.ParentDevice->Terminal : nullptr);
      }
    break;
  case mgNone: break;
  }
}

// Compares the records behind the two rows, not their texts. A failure inside counts as equal.
int TUIfrmMessages::CompareNodes(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int column) const {
  return guardedOr(0, this, FLogs,
                   [&] { return Records().Compare(NodeData(a), NodeData(b), column, IsAdmin(), Now()); });
}

// Sorts the rows within each event; the events keep their own order. A column out of range is
// refused before the remembered column and direction change.
void TUIfrmMessages::Sort(int column, Qt::SortOrder order) {
  guarded(this, FLogs, [&] {
    QTreeWidget *tree = FvstMessages;
    if (!tree || column < 0 || column >= kColumns)
      return false;
    FSortColumn = column;
    FSortOrder = order;
    tree->header()->setSortIndicator(column, order);
    // Reverses the comparison for descending order: a result of -1 becomes 1, and 0 stays 0.
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      SortTreeWidgetChildren(tree->topLevelItem(i), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return sign * CompareNodes(a, b, column);
      });
    return true;
  });
}

// The direction flips even when a different column is clicked. An event opens sorted ascending, so
// the first click on any of its columns sorts descending.
void TUIfrmMessages::HeaderClicked(int column) {
  // The clicked column, the other direction.
  Sort(column, FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Gives the header to the event just opened. Signals caused by the presenter's own changes and
// those from rows below an event are ignored.
void TUIfrmMessages::Expanded(QTreeWidgetItem *node) {
  guarded(this, FLogs, [&] {
    QTreeWidget *tree = FvstMessages;
    if (!tree || FArranging || node->parent())
      return false;
    // A news line has nothing to open: it stays closed, with the columns of
    // a closed event.
    if (node->childCount() == 0) {
      node->setExpanded(false);
      return true;
    }
    // With the flag up, closing the other events does not run Collapsed, which would otherwise
    // work on the header while it is being set here.
    FArranging = true;
    tree->setUpdatesEnabled(false);
    // One event open at a time.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (QTreeWidgetItem *other = tree->topLevelItem(i); other != node && other->isExpanded())
        other->setExpanded(false);
    tree->setCurrentItem(nullptr);
    const TMessageNodeData d = NodeData(node);
    FExpandedMessageID = d.ID;
    const TMessageCaptions c = MessageCaptions(d.Group, IsAdmin());
    QHeaderView *header = tree->header();
    // Widths from the content alone: a stretched last column would count
    // the room it was given, or be squeezed when there is none.
    header->setStretchLastSection(false);
    int last = -1;
    // Columns without a caption are hidden. With three captions, columns 0 to 2 are shown and last
    // ends at 2; with none it stays -1, and neither stretching nor sorting follows.
    for (int col = 0; col < kColumns; ++col) {
      const QString caption = col < c.Captions.size() ? c.Captions[col] : QString();
      tree->headerItem()->setText(col, caption);
      tree->setColumnHidden(col, caption.isEmpty());
      if (caption.isEmpty())
        continue;
      last = col;
      // No shortened texts below an event: each column as wide as its
      // content, at least the header's default width.
      tree->resizeColumnToContents(col);
      header->resizeSection(col, std::max(header->sectionSize(col), header->defaultSectionSize()));
    }
    // Measured while stretching is still off, so the sum holds the widths the columns need and not
    // the room they were given.
    FitWindowToColumns(tree);
    header->setStretchLastSection(last >= 0);
    tree->setUpdatesEnabled(true);
    FArranging = false;
    if (last >= 0)
      Sort(c.SortColumn, Qt::AscendingOrder);
    return true;
  });
  // Repeated outside the guard for a body that ends before its own reset; a flag left up would
  // make later expand and collapse signals go unheard.
  FArranging = false;
}

void TUIfrmMessages::Collapsed(QTreeWidgetItem *node) {
  guarded(this, FLogs, [&] {
    QTreeWidget *tree = FvstMessages;
    if (!tree || FArranging || node->parent())
      return false;
    // While another event is still open the header is its own and stays as it is. Only closing the
    // last one folds the columns.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->isExpanded())
        return true;
    FExpandedMessageID = 0;
    tree->setUpdatesEnabled(false);
    for (int col = 0; col < kColumns; ++col) {
      tree->headerItem()->setText(col, QString());
      tree->setColumnHidden(col, false);
      // Back to the state LoadvstListCaptions sets: zero widths and a stretched last column.
      tree->header()->resizeSection(col, 0);
    }
    tree->header()->setStretchLastSection(true);
    tree->setUpdatesEnabled(true);
    return true;
  });
}

// On an event this opens or closes it; on a row below, it shows the record in the terminal tree
// through the controller's callbacks.
void TUIfrmMessages::DoubleClicked(QTreeWidgetItem *node) {
  guarded(this, FLogs, [&] {
    if (!node)
      return false;
    const TMessageNodeData d = NodeData(node);
    if (!d.IsData) {
      if (node->childCount() > 0)
        node->setExpanded(!node->isExpanded());
      return true;
    }
    // Remembered before the controller is checked, so the selection is known even without one.
    FSelectedDataID = d.ID;
    FSelectedDataGtoup = d.Group;
    if (!FFormDriver)
      return false;
    // The group settles terminals, the pulse flag separates the other two kinds. The row's data is
    // resolved to a record again, and nothing is called if that record is not found or the
    // callback is not set.
    if (d.Group == mgTerminalsDisabled) {
      const TTerminal *t = Records().TerminalOf(d);
      if (t && FFormDriver->SetTerminalInTree())
        FFormDriver->SetTerminalInTree()(t);
    } else if (d.IsPulseDevice) {
      const TPulseDevice *p = Records().PulseDeviceOf(d);
      if (p && FFormDriver->SetPulseDeviceInTree())
        FFormDriver->SetPulseDeviceInTree()(p);
    } else {
      const TDevice *device = Records().DeviceOf(d);
      if (device && FFormDriver->SetDeviceInTree())
        FFormDriver->SetDeviceInTree()(device);
    }
    return true;
  });
}

// Finds the event by its ID and closes the rest on the way. If it is not in the tree, the
// selection and the remembered ID stay unchanged.
QTreeWidget *TUIfrmMessages::ShowMessage(QTreeWidget *tree, const TORVENTMessage *message) {
  guarded(this, FLogs, [&] {
    if (!tree || !message)
      return false;
    QTreeWidgetItem *target = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem *node = tree->topLevelItem(i);
      if (NodeData(node).ID == message->ID)
        target = node;
      else
        node->setExpanded(false);
    }
    if (target) {
      if (target->childCount() > 0)
        target->setExpanded(true);
      // Selected after the expansion, since Expanded clears the current item and would undo an
      // earlier selection.
      tree->setCurrentItem(target);
      tree->scrollToItem(target);
      FSelectedMessageID = message->ID;
    }
    return true;
  });
  return tree;
}
