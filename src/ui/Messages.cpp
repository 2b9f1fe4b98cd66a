#include "ui/Messages.h"

#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/SortKeys.h"
#include "ui/ImageButton.h"
#include "ui/PlainTree.h"

#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum TNodeRole {
  kIsData = Qt::UserRole + 1,
  kMessageType,
  kStatus,
  kGroup,
  kIsPulseDevice,
  kID,
  kIndex,
};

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

QIcon StatusIcon(int status) {
  static const char *names[] = {"status-normal", "status-important", "status-critical"};
  if (status < 0 || status > 2)
    return QIcon();
  return QIcon(ButtonPicture(QLatin1String(names[status]), ibsNormal));
}

struct TCaptions {
  QStringList captions;
  int sortColumn = 0;
};

TCaptions CaptionsOf(TMessageGroup group, bool admin) {
  const QString provider = admin ? QStringLiteral("Обслуживающая организация") : QString();
  switch (group) {
  case mgTerminalsDisabled:
    return {{QStringLiteral("Объект"), QStringLiteral("Дней не на связи"),
             QStringLiteral("Дата и время последнего пинга"), provider},
            0};
  case mgTerminalsHasDisabledDevices:
  case mgDevicesHasHC: return {{QStringLiteral("Прибор"), QStringLiteral("Объект"), provider}, 1};
  case mgDevicesVerificationFailed:
    return {{QStringLiteral("Дата поверки"), QStringLiteral("Прибор"), QStringLiteral("Объект"),
             QStringLiteral("Прошло дней"), provider},
            0};
  case mgDevicesVerificationExperied:
    return {{QStringLiteral("Дата след. поверки"), QStringLiteral("Прибор"), QStringLiteral("Объект"),
             QStringLiteral("Осталось дней"), provider},
            0};
  case mgNone: break;
  }
  return {};
}

QString ProviderName(const TTerminal *t) { return t && t->Provider ? t->Provider->Name : QString(); }

template <class TList> int FindIndex(const TList *list, const TMessageNodeData &d) {
  if (!list)
    return -1;
  const int n = int(list->size());
  if (d.Index >= 0 && d.Index < n && (*list)[size_t(d.Index)].RID == d.ID)
    return d.Index;
  for (int i = 0; i < n; ++i)
    if ((*list)[size_t(i)].RID == d.ID)
      return i;
  return -1;
}

} // namespace

// ---------------------------------------------------------------- presenter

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

double TUIfrmMessages::Now() const { return FFormDriver ? FFormDriver->EventsNow() : NowDays(); }

const TDevices *TUIfrmMessages::DeviceList(TMessageGroup group) const {
  if (!FMessages)
    return nullptr;
  switch (group) {
  case mgTerminalsHasDisabledDevices: return FMessages->DevicesDisabled;
  case mgDevicesHasHC: return FMessages->DevicesHasHC;
  case mgDevicesVerificationFailed: return FMessages->DevicesVerificationFailed;
  case mgDevicesVerificationExperied: return FMessages->DevicesVerificationExperied;
  default: return nullptr;
  }
}

const TPulseDevices *TUIfrmMessages::PulseDeviceList(TMessageGroup group) const {
  if (!FMessages)
    return nullptr;
  switch (group) {
  case mgDevicesVerificationFailed: return FMessages->PulseDevicesVerificationFailed;
  case mgDevicesVerificationExperied: return FMessages->PulseDevicesVerificationExperied;
  default: return nullptr;
  }
}

const TTerminal *TUIfrmMessages::TerminalOf(const TMessageNodeData &d) const {
  if (!FMessages || !FMessages->TerminalsDisabled || d.Group != mgTerminalsDisabled)
    return nullptr;
  const TTerminals &list = *FMessages->TerminalsDisabled;
  if (const TTerminal *t = list.Items(d.Index); t && t->RID == d.ID)
    return t;
  return list.Find(d.ID);
}

const TDevice *TUIfrmMessages::DeviceOf(const TMessageNodeData &d) const {
  if (d.IsPulseDevice)
    return nullptr;
  const TDevices *list = DeviceList(d.Group);
  const int i = FindIndex(list, d);
  return i < 0 ? nullptr : &(*list)[size_t(i)];
}

const TPulseDevice *TUIfrmMessages::PulseDeviceOf(const TMessageNodeData &d) const {
  if (!d.IsPulseDevice)
    return nullptr;
  const TPulseDevices *list = PulseDeviceList(d.Group);
  const int i = FindIndex(list, d);
  return i < 0 ? nullptr : &(*list)[size_t(i)];
}

const TTerminal *TUIfrmMessages::MeterTerminal(const TMessageNodeData &d) const {
  if (const TDevice *device = DeviceOf(d))
    return device->Terminal;
  if (const TPulseDevice *pulse = PulseDeviceOf(d))
    return pulse->ParentDevice ? pulse->ParentDevice->Terminal : nullptr;
  return nullptr;
}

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
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    for (int c = 0; c < kColumns; ++c) {
      tree->setColumnHidden(c, false);
      header->resizeSection(c, 0);
    }
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
      node->setIcon(0, StatusIcon(m.Status));
      node->setToolTip(0, m.Text);
      tree->addTopLevelItem(node);
      // The event's line spans every column, whatever the captions.
      node->setFirstColumnSpanned(true);
      if (m._Type == mtLocalEvent)
        AddData(node, m);
    }
    return true;
  });
  return tree;
}

void TUIfrmMessages::AddData(QTreeWidgetItem *event, const TORVENTMessage &m) {
  const bool admin = IsAdmin();
  const double now = Now();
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
    if (const TDevices *list = DeviceList(m.Group))
      for (size_t i = 0; i < list->size(); ++i) {
        const TDevice &device = (*list)[i];
        meterRow(child(device.RID, int(i), false), GetDeviceName(&device), device.Terminal);
      }
    break;
  case mgDevicesVerificationFailed:
  case mgDevicesVerificationExperied:
    if (const TDevices *list = DeviceList(m.Group))
      for (size_t i = 0; i < list->size(); ++i) {
        const TDevice &device = (*list)[i];
        verificationRow(child(device.RID, int(i), false), device.Verification, GetDeviceName(&device),
                        device.Terminal);
      }
    if (const TPulseDevices *list = PulseDeviceList(m.Group))
      for (size_t i = 0; i < list->size(); ++i) {
        const TPulseDevice &pulse = (*list)[i];
        verificationRow(child(pulse.RID, int(i), true), pulse.Verification, GetPulseDeviceName(&pulse),
                        pulse.ParentDevice ? pulse.ParentDevice->Terminal : nullptr);
      }
    break;
  case mgNone: break;
  }
}

int TUIfrmMessages::CompareNodes(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int column) const {
  return guardedOr(0, this, FLogs, [&] {
    const TMessageNodeData x = NodeData(a), y = NodeData(b);
    // Events keep their order; only the records below one event are sorted.
    if (!x.IsData || !y.IsData || x.Group != y.Group)
      return 0;
    const bool admin = IsAdmin();
    switch (x.Group) {
    case mgTerminalsDisabled: {
      const TTerminal *ta = TerminalOf(x), *tb = TerminalOf(y);
      if (!ta || !tb)
        return 0;
      switch (column) {
      case 0: return CompareTerminalObjectWithStreetHome(ta, tb);
      case 1: return CompareDateTimeBetween(ta->Ping.DateTime, tb->Ping.DateTime, Now());
      case 2: return CompareDates(ta->Ping.DateTime, tb->Ping.DateTime);
      case 3: return admin ? CompareTerminalsProviders(ta, tb) : 0;
      }
      return 0;
    }
    case mgTerminalsHasDisabledDevices:
    case mgDevicesHasHC: {
      const TDevice *da = DeviceOf(x), *db = DeviceOf(y);
      if (!da || !db)
        return 0;
      switch (column) {
      case 0: return CompareDevices(da, db);
      case 1: return CompareTerminalObjectWithStreetHome(da->Terminal, db->Terminal);
      case 2: return admin ? CompareTerminalsProviders(da->Terminal, db->Terminal) : 0;
      }
      return 0;
    }
    case mgDevicesVerificationFailed:
    case mgDevicesVerificationExperied: {
      if (x.IsPulseDevice != y.IsPulseDevice)
        return 0;
      double va, vb;
      if (x.IsPulseDevice) {
        const TPulseDevice *pa = PulseDeviceOf(x), *pb = PulseDeviceOf(y);
        if (!pa || !pb)
          return 0;
        if (column == 1)
          return ComparePulseDevices(pa, pb);
        va = pa->Verification;
        vb = pb->Verification;
      } else {
        const TDevice *da = DeviceOf(x), *db = DeviceOf(y);
        if (!da || !db)
          return 0;
        if (column == 1)
          return CompareDevices(da, db);
        va = da->Verification;
        vb = db->Verification;
      }
      switch (column) {
      case 0: return CompareDates(va, vb);
      case 2: return CompareTerminalObjectWithStreetHome(MeterTerminal(x), MeterTerminal(y));
      case 3: return CompareDateTimeBetween(va, vb, Now());
      case 4: return admin ? CompareTerminalsProviders(MeterTerminal(x), MeterTerminal(y)) : 0;
      }
      return 0;
    }
    case mgNone: break;
    }
    return 0;
  });
}

void TUIfrmMessages::Sort(int column, Qt::SortOrder order) {
  guarded(this, FLogs, [&] {
    QTreeWidget *tree = FvstMessages;
    if (!tree || column < 0 || column >= kColumns)
      return false;
    FSortColumn = column;
    FSortOrder = order;
    tree->header()->setSortIndicator(column, order);
    const int sign = order == Qt::AscendingOrder ? 1 : -1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      SortTreeWidgetChildren(tree->topLevelItem(i), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return sign * CompareNodes(a, b, column);
      });
    return true;
  });
}

void TUIfrmMessages::HeaderClicked(int column) {
  // The clicked column, the other direction.
  Sort(column, FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TUIfrmMessages::Expanded(QTreeWidgetItem *node) {
  guarded(this, FLogs, [&] {
    QTreeWidget *tree = FvstMessages;
    if (!tree || FArranging || node->parent())
      return false;
    FArranging = true;
    tree->setUpdatesEnabled(false);
    // One event open at a time.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (QTreeWidgetItem *other = tree->topLevelItem(i); other != node && other->isExpanded())
        other->setExpanded(false);
    tree->setCurrentItem(nullptr);
    const TMessageNodeData d = NodeData(node);
    FExpandedMessageID = d.ID;
    const TCaptions c = CaptionsOf(d.Group, IsAdmin());
    QHeaderView *header = tree->header();
    int last = -1;
    for (int col = 0; col < kColumns; ++col) {
      const QString caption = col < c.captions.size() ? c.captions[col] : QString();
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
    header->setStretchLastSection(last >= 0);
    tree->setUpdatesEnabled(true);
    FArranging = false;
    if (last >= 0)
      Sort(c.sortColumn, Qt::AscendingOrder);
    return true;
  });
  FArranging = false;
}

void TUIfrmMessages::Collapsed(QTreeWidgetItem *node) {
  guarded(this, FLogs, [&] {
    QTreeWidget *tree = FvstMessages;
    if (!tree || FArranging || node->parent())
      return false;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
      if (tree->topLevelItem(i)->isExpanded())
        return true;
    FExpandedMessageID = 0;
    tree->setUpdatesEnabled(false);
    for (int col = 0; col < kColumns; ++col) {
      tree->headerItem()->setText(col, QString());
      tree->setColumnHidden(col, false);
      tree->header()->resizeSection(col, 0);
    }
    tree->header()->setStretchLastSection(true);
    tree->setUpdatesEnabled(true);
    return true;
  });
}

void TUIfrmMessages::DoubleClicked(QTreeWidgetItem *node) {
  guarded(this, FLogs, [&] {
    if (!node)
      return false;
    const TMessageNodeData d = NodeData(node);
    if (!d.IsData) {
      node->setExpanded(!node->isExpanded());
      return true;
    }
    FSelectedDataID = d.ID;
    FSelectedDataGtoup = d.Group;
    if (!FFormDriver)
      return false;
    if (d.Group == mgTerminalsDisabled) {
      const TTerminal *t = TerminalOf(d);
      if (t && FFormDriver->SetTerminalInTree())
        FFormDriver->SetTerminalInTree()(t);
    } else if (d.IsPulseDevice) {
      const TPulseDevice *p = PulseDeviceOf(d);
      if (p && FFormDriver->SetPulseDeviceInTree())
        FFormDriver->SetPulseDeviceInTree()(p);
    } else {
      const TDevice *device = DeviceOf(d);
      if (device && FFormDriver->SetDeviceInTree())
        FFormDriver->SetDeviceInTree()(device);
    }
    return true;
  });
}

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
      target->setExpanded(true);
      tree->setCurrentItem(target);
      tree->scrollToItem(target);
      FSelectedMessageID = message->ID;
    }
    return true;
  });
  return tree;
}

// ---------------------------------------------------------------- window

namespace {
QPointer<TfrmMessages> gMessages;
QPointer<TfrmErrors> gErrors;
} // namespace

TfrmMessages::TfrmMessages(QWidget *owner, TFormDriverClient *formDriver, TMessages *messages)
    : TCoreForm(owner, formDriver) {
  setObjectName(QStringLiteral("frmMessages"));
  setWindowTitle(QStringLiteral("События системы"));
  resize(760, 420);
  FUI.SetFormDriver(formDriver);
  if (formDriver) {
    FUI.SetLogs(formDriver->Logs());
    FUI.SetMessages(messages ? messages : formDriver->Messages());
  } else {
    FUI.SetMessages(messages);
  }

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto *top = new QWidget(this);
  top->setObjectName(QStringLiteral("PTop"));
  auto *topLayout = new QVBoxLayout(top);
  FCaption = new QLabel(top);
  FCaption->setObjectName(QStringLiteral("LCaption"));
  QFont bold = FCaption->font();
  bold.setBold(true);
  FCaption->setFont(bold);
  FInfo = new QLabel(top);
  FInfo->setObjectName(QStringLiteral("LInfo"));
  topLayout->addWidget(FCaption);
  topLayout->addWidget(FInfo);
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("vstList"));
  auto *bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("PBottom"));
  bottom->setFixedHeight(8);
  layout->addWidget(top);
  layout->addWidget(FList, 1);
  layout->addWidget(bottom);

  // FormCreate
  gMessages = this;
  FCaption->setText(QStringLiteral("Форма просмотра событий, возникающих в системе ОРВЕНТ"));
  FInfo->clear();
}

TfrmMessages::~TfrmMessages() {
  if (gMessages == this)
    gMessages = nullptr;
  // The tree goes before the presenter its handlers call.
  delete FList;
}

TfrmMessages *TfrmMessages::Instance() { return gMessages; }

TfrmMessages *TfrmMessages::ShowSingle(QWidget *owner, TFormDriverClient *formDriver) {
  TfrmMessages *window = gMessages;
  if (!window)
    window = new TfrmMessages(owner, formDriver);
  window->show();
  window->raise();
  window->activateWindow();
  // Content now, not when the window system gets round to activating it.
  window->ActivateOnce();
  return window;
}

void TfrmMessages::FormActivate() {
  FUI.LoadvstListCaptions(FList);
  FUI.LoadvstMessagesItems(FList);
}

bool TfrmMessages::ShowMessage(const TORVENTMessage *message) {
  ActivateOnce();
  return FUI.ShowMessage(FList, message) != nullptr;
}

void TfrmMessages::FormClose(TCloseAction &action) {
  if (gMessages == this)
    gMessages = nullptr;
}

// ---------------------------------------------------------------- errors

TfrmErrors::TfrmErrors(QWidget *owner, TFormDriverClient *formDriver) : TCoreForm(owner, formDriver) {
  setObjectName(QStringLiteral("frmErrors"));
  setWindowTitle(QStringLiteral("Ошибки"));
  resize(560, 320);
  auto *layout = new QVBoxLayout(this);
  FList = new QTreeWidget(this);
  FList->setObjectName(QStringLiteral("vstErrors"));
  FList->setColumnCount(2);
  FList->setHeaderLabels({QStringLiteral("Узел учета"), QStringLiteral("Ошибки")});
  FList->setRootIsDecorated(false);
  layout->addWidget(FList);
  auto *buttons = new QHBoxLayout;
  auto *add = new QPushButton(QStringLiteral("Обновить"), this);
  add->setObjectName(QStringLiteral("btnAddData"));
  auto *clear = new QPushButton(QStringLiteral("Очистить"), this);
  clear->setObjectName(QStringLiteral("btnClear"));
  buttons->addStretch(1);
  buttons->addWidget(add);
  buttons->addWidget(clear);
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, &TfrmErrors::btnAddDataClick);
  connect(clear, &QPushButton::clicked, this, &TfrmErrors::btnClearClick);
  gErrors = this;
}

TfrmErrors::~TfrmErrors() {
  if (gErrors == this)
    gErrors = nullptr;
}

TfrmErrors *TfrmErrors::Instance() { return gErrors; }

TfrmErrors *TfrmErrors::ShowSingle(QWidget *owner, TFormDriverClient *formDriver) {
  TfrmErrors *window = gErrors;
  if (!window)
    window = new TfrmErrors(owner, formDriver);
  window->show();
  window->raise();
  window->activateWindow();
  window->ActivateOnce();
  return window;
}

void TfrmErrors::FormActivate() { btnAddDataClick(); }

void TfrmErrors::btnAddDataClick() {
  btnClearClick();
  TMessages *store = FormDriver() ? FormDriver()->Messages() : nullptr;
  auto add = [&](const QString &where, const QString &what, const QColor &color) {
    auto *row = new QTreeWidgetItem(FList, {where, what});
    row->setForeground(1, color);
  };
  if (store && store->TerminalsDisabled)
    for (const TTerminal &t : *store->TerminalsDisabled)
      add(GetTerminalAddressSerialToStr(&t), QStringLiteral("Нет связи с ТСД с ") + DateTimeToStr(t.Ping.DateTime),
          FRed);
  if (store && store->DevicesHasHC)
    for (const TDevice &d : *store->DevicesHasHC)
      add(GetTerminalAddressSerialToStr(d.Terminal) + QStringLiteral(", ") + GetDeviceName(&d),
          d.ErrorText.isEmpty() ? QStringLiteral("Нештатная ситуация") : d.ErrorText, FRed);
  if (FList->topLevelItemCount() == 0)
    add(QString(), QStringLiteral("Ошибок нет"), FGreen);
  FList->resizeColumnToContents(0);
}

void TfrmErrors::btnClearClick() { FList->clear(); }

void TfrmErrors::FormClose(TCloseAction &action) {
  if (gErrors == this)
    gErrors = nullptr;
}
