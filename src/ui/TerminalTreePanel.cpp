/*
 * Builds a panel out of a mode chooser, a tree and a search box, and drives the presenter that
 * fills the tree. Reload is the centre: it makes the presenter on first use, has it pick a
 * category for the chosen mode, wires a new category through AttachCategory, loads or updates the
 * lists, and then puts the search text and the selection back. Changes of the current row leave
 * the panel through NodeChanged. The options menu writes its flags into the filter held by the
 * client options and searches again. The presenter exists only between a Reload and
 * ReleasePresenter, so code that can run outside that span tests FUI first.
 */
#include "ui/TerminalTreePanel.h"

#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "controller/ReportRules.h"
#include "core/OptionsClient.h"
#include "ui/BusyGuard.h"
#include "ui/HintDevice.h"
#include "ui/HintTerminal.h"
#include "ui/TreeView.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TTerminalTreePanel::TTerminalTreePanel(QWidget *parent, TFormDriverClient *formDriver, TBusyState *busy)
    : QWidget(parent), FFormDriver(formDriver), FBusy(busy) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(3);
  auto *bar = new QHBoxLayout;
  bar->setSpacing(2);
  cbbTreeFilter = new QComboBox(this);
  cbbTreeFilter->setObjectName(QStringLiteral("cbbTreeFilter"));
  // DisplayFilter casts the index of the chosen entry straight to TTreeShowDisplayFilter, so the
  // order of these strings must follow the values of the enum.
  cbbTreeFilter->addItems({QStringLiteral("Узлы учета. Режим показа: Сложный (Адреса)"),
                           QStringLiteral("Узлы учета. Режим показа: Простой"),
                           QStringLiteral("Узлы учета. Режим показа: Сложный (Ведомства)")});
  // Set before the signal is connected at the end of the constructor, so the initial choice does
  // not emit DisplayModeChanged.
  cbbTreeFilter->setCurrentIndex(tsfServiceProviders);
  cbbTreeFilter->setMinimumContentsLength(10);
  // With this policy the ten characters above set the least width; the long mode names would
  // otherwise keep the panel from being made narrow.
  cbbTreeFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  bar->addWidget(cbbTreeFilter, 1);
  // "+" expands and "-" collapses, as the glyphs say, in this order.
  btnExandAll = new QToolButton(this);
  btnExandAll->setObjectName(QStringLiteral("btnExandAll"));
  btnExandAll->setText(QStringLiteral("+"));
  btnExandAll->setToolTip(QStringLiteral("Развернуть все"));
  btnCollapsAll = new QToolButton(this);
  btnCollapsAll->setObjectName(QStringLiteral("btnCollapsAll"));
  btnCollapsAll->setText(QStringLiteral("-"));
  btnCollapsAll->setToolTip(QStringLiteral("Свернуть все"));
  bar->addWidget(btnExandAll);
  bar->addWidget(btnCollapsAll);
  column->addLayout(bar);

  vstTerminals = new QTreeView(this);
  vstTerminals->setObjectName(QStringLiteral("vstTerminals"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  vstTerminals->setFont(font);
  // The adapter makes itself a child of the view and is deleted with it; the panel must not delete
  // it. The same holds for FSearchBox and its edit.
  FTreeView = new TTreeView(vstTerminals);
  column->addWidget(vstTerminals, 1);

  BESearch = new QLineEdit(this);
  BESearch->setObjectName(QStringLiteral("BESearch"));
  BESearch->setToolTip(QStringLiteral(
      "Поиск-фильтр по списку узлов учета. \r\nВозможные варианты использования:\r\n — для поиска по номеру "
      "терминала или номеру прибора введите одну или несколько цифр номера;\r\n — для поиска по адресу установки "
      "введите одну или несколько букв или цифр  адреса;\r\n — для поиска по названию объекта установки или его типу "
      "введите одну или несколько букв названия или типа;\r\n — для поиска по названию прибора или его типу введите "
      "одну или несколько букв названия или типа;\r\n — для поиска по сотовому оператору, обслуживающего терминал, "
      "введите одну или несколько букв названия."));
  auto *decoration =
      BESearch->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
  // A disabled action is only an icon here: it cannot be triggered.
  decoration->setEnabled(false);
  auto *options = BESearch->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  options->setObjectName(QStringLiteral("BESearchRightButton"));
  options->setToolTip(QStringLiteral("Настройка поиска-фильтра. Включите/выключите те опции, которые вам необходимо "
                                     "учитывать/не учитывать при поиске"));
  FSearchBox = new TSearchBox(BESearch);
  column->addWidget(BESearch);
  BuildFilterOptions();
  connect(options, &QAction::triggered, this,
          [this] { pmFilterOptions->popup(BESearch->mapToGlobal(QPoint(0, BESearch->height()))); });

  // The choice is only passed on. Nothing in the panel reloads on it, so the new mode takes effect
  // at the next Reload, which reads DisplayFilter.
  connect(cbbTreeFilter, &QComboBox::currentIndexChanged, this, &TTerminalTreePanel::DisplayModeChanged);
  // The buttons work from the start, while the presenter comes with the first Reload, so FUI is
  // tested at each click.
  connect(btnCollapsAll, &QToolButton::clicked, this, [this] {
    if (FUI)
      FUI->FullCollapsevstList(FTreeView);
  });
  connect(btnExandAll, &QToolButton::clicked, this, [this] {
    if (FUI)
      FUI->FullExpandvstList(FTreeView);
  });
}

// Qt deletes the child widgets later, in the base class destructor, so the tree and the search box
// still exist while the presenter is taken down.
TTerminalTreePanel::~TTerminalTreePanel() { ReleasePresenter(); }

void TTerminalTreePanel::BuildFilterOptions() {
  pmFilterOptions = new QMenu(this);
  pmFilterOptions->setObjectName(QStringLiteral("pmFilterOptions"));
  for (const TSearchFlagItem &f : SearchFlagItems()) {
    if (f.SeparatorBefore)
      pmFilterOptions->addSeparator();
    QAction *a = pmFilterOptions->addAction(QString::fromUtf8(f.Text));
    // The object name is also the key: SearchFlag finds the stored flag of an item by it.
    a->setObjectName(QLatin1String(f.Name));
    a->setCheckable(true);
    // Separators stay out of the list, so the loops over it meet checkable items only.
    FFilterItems.append(a);
    // triggered comes from the operator, not from setChecked, so SyncFilterOptionChecks can set
    // the checks without writing flags or starting a search.
    connect(a, &QAction::triggered, this, [this, a] { BESearchItemOptionsClick(a); });
  }
  connect(pmFilterOptions, &QMenu::aboutToShow, this, &TTerminalTreePanel::SyncFilterOptionChecks);
}

TTreeShowDisplayFilter TTerminalTreePanel::DisplayFilter() const {
  return static_cast<TTreeShowDisplayFilter>(cbbTreeFilter->currentIndex());
}

void TTerminalTreePanel::SetShowCheckBox(bool on) {
  // Remembered even without a presenter; Reload hands the value to the one it makes.
  FShowCheckBox = on;
  if (FUI)
    FUI->SetShowCheckBox(on);
}

// The text is also empty when there is no presenter, so an empty result does not prove that a load
// succeeded.
QString TTerminalTreePanel::LastError() const { return FUI ? FUI->LastError() : QString(); }

void TTerminalTreePanel::ReleasePresenter() {
  if (FUI && FUI->CurrentCategory())
    FUI->CurrentCategory()->ClearTree();
  // A second call finds nothing to do, and the next Reload makes a new presenter.
  FUI.reset();
}

// Needs a form driver: it is used here without a test. Returns false also when the presenter has
// no current category.
bool TTerminalTreePanel::Reload(bool firstLoad) {
  // Taken before anything is loaded, because a full load empties the box.
  const QString search = BESearch->text();
  if (!FUI) {
    FUI = std::make_unique<TUIARMfrmMain>(this);
    FUI->SetForm(this);
    // Logs and driver client are handed to the presenter only when it is made. A form driver set
    // later reaches it after ReleasePresenter and another Reload.
    FUI->SetLogs(FFormDriver->Logs());
    FUI->SetDriver(FFormDriver->DriverClient());
    FUI->SetHintWindows(std::make_unique<TfrmHintTerminal>(), std::make_unique<TfrmHintDevice>());
    FUI->SetShowCheckBox(FShowCheckBox);
  }
  FUI->HideHints();
  // The selected meter or terminal, by identifier: its record goes with the
  // old lists, the same one in the new lists is selected again.
  qint32 deviceRID = 0, terminalRID = 0;
  // The meter is tried first, and a channel node answers with its parent meter, so a selected
  // channel comes back as its meter. An identifier of 0 means there is nothing to restore.
  const TNodeId selected = CurrentNode();
  if (const TDevice *device = selected != kNoNode ? FUI->GetDevice(FTreeView, selected, true) : nullptr)
    deviceRID = device->RID;
  else if (const TTerminal *terminal = selected != kNoNode ? FUI->GetTerminal(FTreeView, selected) : nullptr)
    terminalRID = terminal->RID;
  const bool created = FUI->SelectCategory(DisplayFilter());
  // A new category is wired before its first load, so the search box, the filter and the click
  // handlers are in place when the tree fills.
  if (created)
    AttachCategory();
  bool ok = false;
  if (TARMClientCategory *category = FUI->CurrentCategory()) {
    // The login kind may differ after a re-login.
    category->SetWithoutServiceProvider(!FFormDriver->IsLoginAdmin());
    // A category just made takes the full load whatever the caller asks: created true and
    // firstLoad false, as after a change of mode, give full true.
    const bool full = created || firstLoad;
    ok = full ? FUI->LoadvstList(FTreeView) : FUI->UpdatevstList(FTreeView);
    // A load may have given the view another selection model. Connecting before the selection is
    // restored lets that restored row go out through NodeChanged.
    ConnectTreeSelection();
    // The list alone shows every terminal without signal: each tree reads
    // the link state the main tree shows. A failure keeps the tree as it is.
    if (ok)
      FUI->UpdateTerminalsPing(FTreeView);
    // A full load clears the search; the operator's text stays applied.
    if (full && !search.isEmpty()) {
      // SetText starts no search, since the category listens to typing only; the call after it
      // applies the text.
      FSearchBox->SetText(search);
      category->SearchComponentChange();
    }
    // Finding the node again may expand its branch (a reset of the model).
    if (ok && (deviceRID != 0 || terminalRID != 0))
      FUI->PaintBreak();
    if (ok && deviceRID != 0) {
      // Only the identifier is filled in, so the lookup has nothing else to go by. With meter 15
      // selected, deviceRID is 15 and terminalRID stays 0, and the terminal branch is skipped.
      TDevice probe;
      probe.RID = deviceRID;
      FUI->SetDevice(FTreeView, kRootNode, &probe);
    } else if (ok && terminalRID != 0) {
      TTerminal probe;
      probe.RID = terminalRID;
      FUI->SetTerminal(FTreeView, kRootNode, &probe);
    }
  }
  return ok;
}

bool TTerminalTreePanel::ReloadKind(bool firstLoad, TTreeShowMeterFilter kind) {
  const bool ok = Reload(firstLoad);
  // The filter and the collapse follow a failed load too, so a tree kept from before is narrowed
  // as well. Collapsing comes last because restoring the selection may have opened branches.
  if (FUI) {
    if (TARMClientCategory *category = FUI->CurrentCategory())
      category->SetFilter(kind);
    FUI->FullCollapsevstList(FTreeView);
  }
  return ok;
}

void TTerminalTreePanel::ClearTree() {
  if (!FUI)
    return;
  FUI->HideHints();
  // Presenter and category both stay, unlike in ReleasePresenter, and the next Reload uses them
  // again.
  if (TARMClientCategory *category = FUI->CurrentCategory())
    category->ClearTree();
}

void TTerminalTreePanel::AttachCategory() {
  // Called only after SelectCategory has reported a new category, so there is a current one and it
  // is used without a test.
  TARMClientCategory *category = FUI->CurrentCategory();
  category->SetSearchComponent(FSearchBox);
  // What is passed is the address of the filter inside the client options, the same object that
  // BESearchItemOptionsClick writes to.
  if (TClientOptions *options = FFormDriver->Options())
    category->SetTerminalFilter(&options->TerminalFilter());
  category->SetLogs(FFormDriver->Logs());
  category->SetPopupMenu(nullptr);
  category->OnServiceProviderClick = [](const TServiceProvider &, TVTNodeHitInfo &hit) { hit.Handled = true; };
  category->OnAddressClick = [](const TAddress &, TVTNodeHitInfo &hit) { hit.Handled = true; };
  // No menu of their own unless the owner gives one: never the one left
  // over from another node.
  const auto noMenu = [](TVTNodeHitInfo &hit) { hit.PopupMenu = nullptr; };
  category->OnObjectClick = [noMenu](const TTerminalObject &, TVTNodeHitInfo &hit) { noMenu(hit); };
  category->OnTerminalClick = [noMenu](const TTerminal &, TVTNodeHitInfo &hit) { noMenu(hit); };
  category->OnDeviceClick = [noMenu](const TDevice &, TVTNodeHitInfo &hit) { noMenu(hit); };
  category->OnObjectsGroupClick = [noMenu](const TGroupObject &, TVTNodeHitInfo &hit) { noMenu(hit); };
  category->OnPulseChannelClick = [noMenu](const TPulseChannel &, TVTNodeHitInfo &hit) { noMenu(hit); };
  // Runs after the defaults above, so a handler the owner assigns replaces the default; called
  // earlier, it would be overwritten.
  if (FOnAttachCategory)
    FOnAttachCategory(category);
  FTreeView->AttachHints(FUI.get());
  category->SetShowSignalLevel(true);
}

void TTerminalTreePanel::ConnectTreeSelection() {
  QItemSelectionModel *selection = vstTerminals->selectionModel();
  // Comparing with the remembered model prevents a second connection, which would emit NodeChanged
  // twice for one change. The QPointer turns null when the old model is deleted, so a new one at
  // the same address is not mistaken for it.
  if (!selection || selection == FSelectionModel)
    return;
  FSelectionModel = selection;
  connect(selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
    // Only the loss of the current row is held back: a valid row is reported even while the owner
    // is busy.
    if (FBusy && FBusy->Busy() && !current.isValid())
      return; // a reload in progress; the refresh selects again at its end
    // The node is read from column 0 whichever column is current: for row 4, column 2 the sibling
    // is row 4, column 0. An invalid index has an invalid sibling, which gives kNoNode.
    const QModelIndex first = current.sibling(current.row(), 0);
    emit NodeChanged(first.isValid() ? first.data(TCategoryModel::NodeRole).toInt() : kNoNode);
  });
}

TNodeId TTerminalTreePanel::CurrentNode() const {
  const QModelIndex current = vstTerminals->currentIndex();
  return current.isValid() ? current.sibling(current.row(), 0).data(TCategoryModel::NodeRole).toInt() : kNoNode;
}

TDevice *TTerminalTreePanel::Device(TNodeId node) const {
  if (!FUI || node == kNoNode)
    return nullptr;
  // The record goes with the loaded lists, so the caller must not keep the pointer across a
  // Reload.
  return FUI->GetDevice(FTreeView, node, true);
}

void TTerminalTreePanel::SyncFilterOptionChecks() {
  TClientOptions *options = FFormDriver ? FFormDriver->Options() : nullptr;
  if (!options)
    return;
  for (QAction *item : FFilterItems)
    if (bool *flag = SearchFlag(options->TerminalFilter(), item->objectName()))
      item->setChecked(*flag);
}

void TTerminalTreePanel::BESearchItemOptionsClick(QAction *item) {
  // A checkable item has flipped already when it was triggered.
  bool any = false;
  for (QAction *a : FFilterItems)
    any = any || a->isChecked();
  // None is left when the item just clicked was the last one checked. It is checked again, so the
  // code below stores true for it and the filter keeps at least this one field to search in.
  if (!any) {
    item->setChecked(true);
    if (FMessageBox)
      FMessageBox(QMessageBox::Critical,
                  QStringLiteral("Не выбран ни один элемент поиска-фильтра. Последнее действие отменено."));
  }
  TClientOptions *options = FFormDriver ? FFormDriver->Options() : nullptr;
  if (options)
    if (bool *flag = SearchFlag(options->TerminalFilter(), item->objectName()))
      *flag = item->isChecked();
  // Searching comes after the flag is written; before it, the tree would still follow the old
  // choice.
  if (FUI && FUI->CurrentCategory())
    FUI->CurrentCategory()->DoSearch(FTreeView);
}
