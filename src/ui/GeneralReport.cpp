/*
 * Builds the summary report window and carries one request through it. Ticks, meter kind, period
 * and times go to FLogic, which fetches the joined report; the tree's presenter turns that into
 * rows and ShowReportList draws them. A change of ticks or options marks the fetched report stale,
 * and the export refuses a stale one. The left side is built first although its handlers use
 * FPeriod, which is made with the right side, so nothing may fire them until both exist.
 */
#include "ui/GeneralReport.h"

#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "print/Print.h"
#include "ui/DateFields.h"
#include "ui/ImageButton.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/ReportPeriod.h"
#include "ui/ReportViewAdapters.h"
#include "ui/TerminalTreePanel.h"
#include "ui/TreeView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kFormName = QStringLiteral("frmGeneralReport");

// Pairs a combo caption with the filter value stored as the item's data. Kind() reads that value
// back, so the order of kKinds decides what the operator sees and which kind starts selected, not
// what a choice means.
struct TKindItem {
  const char *Caption;
  TTreeShowMeterFilter Kind;
};
// Pulse counters have no summary of their own: not offered.
constexpr TKindItem kKinds[] = {
    {"Теплосчетчики", tsfHeatMeter}, {"Электросчетчики", tsfElectricMeter}, {"Водосчетчики", tsfWaterMeter}};
} // namespace

TfrmGeneralReport::TfrmGeneralReport(QWidget *owner, TFormDriverClient *formDriver)
    : TCoreForm(owner, formDriver), FLogic(formDriver) {
  setObjectName(kFormName);
  setWindowTitle(QStringLiteral("Сводный отчет"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setMinimumSize(1024, 800);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(0xC2, 0xE1, 0xFF));
  setPalette(pal);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  auto *top = new QWidget(this);
  auto *help = new QVBoxLayout(top);
  help->setContentsMargins(4, 2, 4, 2);
  lblHelpCaption = new QLabel(QStringLiteral("Форма просмотра данных с узлов отчета в виде объединенного отчета"), top);
  lblHelpCaption->setObjectName(QStringLiteral("lblHelpCaption"));
  QFont bold = lblHelpCaption->font();
  bold.setBold(true);
  lblHelpCaption->setFont(bold);
  lblHelpInfo = new QLabel(
      QStringLiteral("Данная форма позволяет объединить в едином табличном представлении показания нескольких "
                     "приборов, входящих в одну группу. Показания будут выведены по каждому выбранному прибору в "
                     "виде суммарных данных за указанный период."),
      top);
  lblHelpInfo->setObjectName(QStringLiteral("lblHelpInfo"));
  lblHelpInfo->setWordWrap(true);
  help->addWidget(lblHelpCaption);
  help->addWidget(lblHelpInfo);
  column->addWidget(top);

  splLeft = SplitLeftRight(565, PLeft, PRight);
  column->addWidget(splLeft, 1);
  // Both calls need the panels that SplitLeftRight has just put into PLeft and PRight.
  BuildLeft(PLeft);
  BuildRight(PRight);
  // The right panel never gets narrower than its controls need (the kind
  // radios, the pickers shown for the kind): squeezed, they cut their texts.
  PRight->layout()->setSizeConstraint(QLayout::SetMinimumSize);

  SetWorkingPanel(PRight);
  // Without a form driver or its options the window still opens; it just has no stored entry for
  // its place and panel width.
  if (TClientOptions *options = formDriver ? formDriver->Options() : nullptr) {
    TOptionsForm &entry = options->Forms().frmGeneralReport;
    SetLayoutEntry(&entry.Windows);
    AddLayoutPanel(splLeft, PLeft, &entry.LeftPanel.Width, PRight->minimumWidth() + 50);
  }
}

TfrmGeneralReport::~TfrmGeneralReport() {
  // The tree panel is a child widget, so it is destroyed by the QWidget base after FLogic and
  // FPeriod are gone. Its presenter is released here, while those members still exist.
  if (FTree)
    FTree->ReleasePresenter();
}

void TfrmGeneralReport::BuildLeft(QWidget *panel) {
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  auto *bar = new QHBoxLayout;
  cbbTreeMeterFilter = new QComboBox(panel);
  cbbTreeMeterFilter->setObjectName(QStringLiteral("cbbTreeMeterFilter"));
  for (const TKindItem &k : kKinds)
    cbbTreeMeterFilter->addItem(QString::fromUtf8(k.Caption), int(k.Kind));
  bar->addWidget(cbbTreeMeterFilter, 1);
  btnCheckAll = new QToolButton(panel);
  btnCheckAll->setObjectName(QStringLiteral("btnCheckAll"));
  btnCheckAll->setText(QStringLiteral("V"));
  btnCheckAll->setToolTip(QStringLiteral("Отметить все / снять все отметки"));
  bar->addWidget(btnCheckAll);
  column->addLayout(bar);

  FTree = new TTerminalTreePanel(panel, FormDriver(), BusyState());
  FTree->SetShowCheckBox(true);
  FTree->SetMessageBoxShow([this](QMessageBox::Icon icon, const QString &text) { MessageBox(icon, text); });
  column->addWidget(FTree, 1);
  // The button is found by the object name the panel gave it and renamed for this window alone.
  // When no button has that name, nothing happens.
  if (auto *expand = FTree->findChild<QToolButton *>(QStringLiteral("btnExandAll")))
    expand->setObjectName(QStringLiteral("btnExpandAll"));
  FTree->SearchEdit()->setPlaceholderText(QStringLiteral("Поиск"));
  FTree->SearchEdit()->setToolTip(
      QStringLiteral("Для поиска по списку терминалов начинайте вводить цифры серийного номера ТСД"));

  // Connected after the combo is filled: adding the first item moves the current index from -1 to
  // 0, and the handler would then load the tree and use FPeriod, still null while the left side is
  // built.
  connect(cbbTreeMeterFilter, &QComboBox::currentIndexChanged, this, [this] { cbbTreeFilterChange(); });
  connect(FTree, &TTerminalTreePanel::DisplayModeChanged, this, [this] { cbbTreeFilterChange(); });
  connect(btnCheckAll, &QToolButton::clicked, this, [this] {
    if (TUIARMfrmMain *ui = FTree->UI()) {
      ui->SetCheckStateForvstList(FTree->TreeAdapter());
      // Marked here directly, so that the bulk tick makes the report stale whether or not the
      // model reports it through dataChanged.
      FLogic.MarkStale();
    }
  });
}

void TfrmGeneralReport::BuildRight(QWidget *panel) {
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(4, 0, 0, 0);
  auto *options = new QHBoxLayout;

  auto *systems = new QVBoxLayout;
  LSystems = new QLabel(QStringLiteral("Выбор:"), panel);
  LSystems->setObjectName(QStringLiteral("LSystems"));
  cbbSystems = new QComboBox(panel);
  cbbSystems->setObjectName(QStringLiteral("cbbSystems"));
  cbbSystems->addItems(TFormDriverGeneralReport::SystemNames());
  systems->addWidget(LSystems);
  systems->addWidget(cbbSystems);
  systems->addStretch(1);
  options->addLayout(systems);

  // FPeriod has to exist before the grid below is filled and before any option handler runs. The
  // members assigned next are plain copies of its pointers, kept for short access, and own
  // nothing.
  FPeriod = std::make_unique<TReportPeriod>(panel, true);
  RGTypeReports = FPeriod->RGTypeReports;
  LUpDate = FPeriod->LUpDate;
  LDownDate = FPeriod->LDownDate;
  DTPUp = FPeriod->DTPUp;
  DTPDown = FPeriod->DTPDown;
  options->addWidget(RGTypeReports);

  auto *dates = new QGridLayout;
  Label1 = new QLabel(QStringLiteral("Дата начала показаний:"), panel);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label2 = new QLabel(QStringLiteral("Дата конца показаний:"), panel);
  Label2->setObjectName(QStringLiteral("Label2"));
  dtpUpTime = new QTimeEdit(QTime(0, 0), panel);
  dtpUpTime->setObjectName(QStringLiteral("dtpUpTime"));
  dtpUpTime->setDisplayFormat(QStringLiteral("HH:mm"));
  dtpDownTime = new QTimeEdit(QTime(0, 0), panel);
  dtpDownTime->setObjectName(QStringLiteral("dtpDownTime"));
  dtpDownTime->setDisplayFormat(QStringLiteral("HH:mm"));
  MakeTypable(dtpUpTime);
  MakeTypable(dtpDownTime);
  // The window starts in the layout without times; ShowTimes(true) brings these four out for the
  // kinds that need them. The list type is spelled out because labels and time editors have
  // different pointer types.
  for (QWidget *w : std::initializer_list<QWidget *>{Label1, Label2, dtpUpTime, dtpDownTime})
    w->hide();
  dates->addWidget(Label1, 0, 0);
  FPeriod->AddPickers(dates, 0, 1);
  dates->addWidget(dtpUpTime, 0, 3);
  dates->addWidget(Label2, 1, 0);
  dates->addWidget(dtpDownTime, 1, 3);
  options->addSpacing(8);
  options->addLayout(dates);
  options->addStretch(1);
  IBShowReport = NewImageButton(panel, "IBShowReport", QStringLiteral("show-report"),
                                QStringLiteral("Загрузить отчет с сервера"));
  IBExport = NewImageButton(panel, "IBExport", QStringLiteral("export"), QStringLiteral("Печать отчета"));
  options->addWidget(IBShowReport);
  options->addWidget(IBExport);
  column->addLayout(options);

  LVReports = new QTreeWidget(panel);
  LVReports->setObjectName(QStringLiteral("LVReports"));
  LVReports->setRootIsDecorated(false);
  LVReports->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LVReports->setSelectionBehavior(QAbstractItemView::SelectRows);
  LVReports->setSelectionMode(QAbstractItemView::SingleSelection);
  LVReports->setAlternatingRowColors(true);
  LVReports->header()->setSectionsClickable(false);
  LVReports->header()->setSectionsMovable(false);
  // The selection stays visible when the list loses the focus.
  QPalette pal = LVReports->palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
  LVReports->setPalette(pal);
  LVReports->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"));
  column->addWidget(LVReports, 1);


  // From here on each option control reports itself as the sender, so FPeriod can tell which one
  // moved. The connections come last, after the initial values are in, so building the panel marks
  // nothing stale.
  connect(cbbSystems, &QComboBox::currentIndexChanged, this, [this] { ChangeReportOptions(cbbSystems); });
  // idClicked comes from a click on a button, not from a button checked by code. Callers of
  // SetReportTypeIndex therefore call ChangeReportOptions(RGTypeReports) themselves.
  connect(FPeriod->TypeButtons, &QButtonGroup::idClicked, this, [this] { ChangeReportOptions(RGTypeReports); });
  connect(DTPUp, &QDateTimeEdit::dateTimeChanged, this, [this] { ChangeReportOptions(DTPUp); });
  connect(DTPDown, &QDateTimeEdit::dateTimeChanged, this, [this] { ChangeReportOptions(DTPDown); });
  connect(dtpUpTime, &QTimeEdit::timeChanged, this, [this] { ChangeReportOptions(dtpUpTime); });
  connect(dtpDownTime, &QTimeEdit::timeChanged, this, [this] { ChangeReportOptions(dtpDownTime); });
  connect(IBShowReport, &TImageButton::clicked, this, &TfrmGeneralReport::IBShowReportClick);
  connect(IBExport, &TImageButton::clicked, this, &TfrmGeneralReport::IBExportClick);
}

TTreeShowMeterFilter TfrmGeneralReport::Kind() const {
  // The combo holds the enum as an int. The first entry is current from the start, so a new window
  // answers tsfHeatMeter.
  return static_cast<TTreeShowMeterFilter>(cbbTreeMeterFilter->currentData().toInt());
}

int TfrmGeneralReport::ReportTypeIndex() const { return FPeriod->TypeIndex(); }

void TfrmGeneralReport::SetReportTypeIndex(int index) { FPeriod->SetTypeIndex(index); }

void TfrmGeneralReport::FormActivate() {
  // The type is set before the handler is called, because FPeriod adjusts the period to the type
  // it finds selected.
  SetReportTypeIndex(rtDaily);
  ChangeReportOptions(RGTypeReports);
  // The window paints while the tree loads (the wait turns the loop); a
  // loop turned here would also run the operator's clicks inside this one.
  LoadTree(true);
}

void TfrmGeneralReport::FormClose(TCloseAction &action) {
  FLogic.Release();
  action = caFree;
}

bool TfrmGeneralReport::LoadTree(bool full) {
  TBusyGuard busy(*BusyState());
  const bool ok = FTree->ReloadKind(full, Kind());
  // Ticks change the summary's meters: the shown report is stale then.
  if (QAbstractItemModel *model = FTree->Tree()->model())
    connect(model, &QAbstractItemModel::dataChanged, this, &TfrmGeneralReport::TreeDataChanged,
            Qt::UniqueConnection);
  // A failure without a text is not shown; the caller learns of it from the false result alone.
  if (!ok && !FTree->LastError().isEmpty())
    MessageBox(QMessageBox::Critical, FTree->LastError());
  return ok;
}

void TfrmGeneralReport::TreeDataChanged(const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
  // An empty role list means in Qt that anything may have changed, so it counts as a tick. A
  // change of, say, the decoration role alone leaves the report valid.
  if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
    FLogic.MarkStale();
}

// Swaps two groups of controls: captions and times for the timed kinds, or the parameter group,
// report types and date labels for the others. The two date pickers belong to neither group and
// are left alone.
void TfrmGeneralReport::ShowTimes(bool times) {
  for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2),
                     static_cast<QWidget *>(dtpUpTime), static_cast<QWidget *>(dtpDownTime)})
    w->setVisible(times);
  for (QWidget *w : {static_cast<QWidget *>(LUpDate), static_cast<QWidget *>(LDownDate),
                     static_cast<QWidget *>(LSystems), static_cast<QWidget *>(cbbSystems),
                     static_cast<QWidget *>(RGTypeReports)})
    w->setVisible(!times);
}

// Answers a new meter kind as well as a new display mode of the tree. The tree is refreshed first,
// then the report is marked stale, as its meters may no longer be the ones ticked.
void TfrmGeneralReport::cbbTreeFilterChange() {
  LoadTree(false);
  FLogic.MarkStale();
  const bool times = TFormDriverGeneralReport::KindUsesTimes(Kind());
  // Timed kinds have the radio group hidden, so the type is set to rtAny for the operator. This
  // comes before the start is corrected, so that StartForTimedKinds works on the period as it
  // stands after the type change.
  if (times) {
    SetReportTypeIndex(rtAny);
    ChangeReportOptions(RGTypeReports);
    const double up = TFormDriverGeneralReport::StartForTimedKinds(FPeriod->Up()->Value(), FPeriod->Down()->Value());
    if (up != FPeriod->Up()->Value())
      FPeriod->Up()->SetValue(up);
  }
  ShowTimes(times);
}

void TfrmGeneralReport::ChangeReportOptions(QObject *sender) {
  // Marked before FPeriod reacts, so the old report is already stale if adjusting the pickers
  // leads back into this handler.
  FLogic.MarkStale();
  FPeriod->Changed(FormDriver(), sender);
}

void TfrmGeneralReport::ClearReportList() {
  // clear() removes the rows but keeps the header, so the columns are dropped separately.
  LVReports->clear();
  LVReports->setColumnCount(0);
  LVReports->setHeaderLabels({});
}

void TfrmGeneralReport::ShowReportList(const TReportListView &list) {
  // Painting is held back while rows are added and columns measured, and must be switched on again
  // at the end or the list stays frozen.
  LVReports->setUpdatesEnabled(false);
  // setHeaderLabels can raise the column count but not lower it, so ClearReportList has to run
  // before this method; otherwise a narrower report would keep columns of a wider one. With no
  // columns one blank heading remains, to give the group row a place.
  LVReports->setHeaderLabels(list.Columns.isEmpty() ? QStringList{QString()} : list.Columns);
  auto *group = new QTreeWidgetItem(LVReports, {list.GroupHeader});
  group->setFirstColumnSpanned(true);
  // Enabled but not selectable: the group line is a heading, and selection is left to the meter
  // rows.
  group->setFlags(Qt::ItemIsEnabled);
  QFont bold = group->font(0);
  bold.setBold(true);
  group->setFont(0, bold);
  for (const TReportListItem &item : list.Items) {
    auto *row = new QTreeWidgetItem(group, QStringList{item.Caption} + item.SubItems);
    // Column 0 is the caption and stays left-aligned. A row with four sub-items has five columns,
    // so 1 to 4 are aligned right.
    for (int c = 1; c < row->columnCount(); ++c)
      row->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  // Expanded before the columns are measured, because resizeColumnToContents takes no account of
  // rows inside a collapsed group.
  group->setExpanded(true);
  for (int c = 0; c < LVReports->columnCount(); ++c)
    LVReports->resizeColumnToContents(c);
  LVReports->setUpdatesEnabled(true);
}

std::vector<TCheckedNode> TfrmGeneralReport::CheckedNodes() const {
  std::vector<TCheckedNode> out;
  TUIARMfrmMain *ui = FTree->UI();
  TARMClientCategory *category = ui ? ui->CurrentCategory() : nullptr;
  // No presenter or no current category gives an empty list, the same answer as a tree without
  // ticks.
  if (!category)
    return out;
  const TNodeStore &store = category->Store();
  store.ForEachBelow(kRootNode, [&](TNodeId n) {
    const TTreeNode &node = store.Node(n);
    // Mixed states and the nodes the filter or the search hide do not count.
    if (node.Check != TCheckState::Checked || !node.Visible || node.Filtered)
      return;
    // An entry carries either a device or a pulse channel and null for the other. Ticked nodes of
    // other kinds add nothing themselves; the meters below them are visited and judged by their
    // own tick.
    if (node.Data.Kind == nkDevice)
      out.push_back({node.Data.Device(), nullptr});
    else if (node.Data.Kind == nkPulseChannel)
      out.push_back({nullptr, node.Data.PulseChannel()});
  });
  return out;
}

void TfrmGeneralReport::IBShowReportClick() {
  TBusyGuard busy = Busy();
  // The old table goes before the request, so a failed fetch leaves an empty list and not figures
  // that no longer match the options.
  ClearReportList();
  const TTreeShowMeterFilter kind = Kind();
  // The time is turned into a fraction of a day to go with the date value: 06:00 is 21,600,000 ms,
  // and divided by 86,400,000 that gives 0.25. Dividing by a floating-point number keeps the
  // fraction.
  const double from = TFormDriverGeneralReport::Moment(FPeriod->Up()->Value(), QTime(0, 0).msecsTo(dtpUpTime->time()) / 86400000.0);
  const double to = TFormDriverGeneralReport::Moment(FPeriod->Down()->Value(), QTime(0, 0).msecsTo(dtpDownTime->time()) / 86400000.0);
  const int type = ReportTypeIndex();
  // A negative index, meaning no type is selected, falls back to rtDaily. Other indexes are cast
  // straight to TReportType, so the order of the radio buttons and the enum values must stay in
  // step.
  bool ok = FLogic.Fetch(CheckedNodes(), kind, static_cast<TReportType>(type < 0 ? rtDaily : type),
                         cbbSystems->currentText(), from, to);
  TReportListView list;
  if (ok) {
    TUIARMfrmMain *ui = FTree->UI();
    TReport *report = &FLogic.Report();
    // Water meters are the last branch and so take any kind not named before. That holds while
    // kKinds offers just three kinds; a new entry there needs its own branch here.
    ok = ui && (kind == tsfHeatMeter       ? ui->AddGeneralReportForHeatMeter(&list, report)
                : kind == tsfElectricMeter ? ui->AddGeneralReportForElectricMeter(&list, report)
                                           : ui->AddGeneralReportForWaterMeter(&list, report));
  }
  if (!ok) {
    // Reached when the fetch fails, when the tree has no presenter, or when the presenter cannot
    // build the table. In the latter cases FLogic may have no reason, and the general text then
    // stands alone.
    const QString reason = FLogic.Reason();
    MessageBox(QMessageBox::Critical, TFormDriverGeneralReport::JoinErrorText() +
                                          (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
    return;
  }
  ShowReportList(list);
}

void TfrmGeneralReport::IBExportClick() {
  // Checked before the busy state is set, so the refusal costs nothing and the message appears
  // with normal controls.
  if (FLogic.Stale()) {
    MessageBox(QMessageBox::Critical, TFormDriverGeneralReport::StaleExportText());
    return;
  }
  TBusyGuard busy = Busy();
  QString error;
  // A false result with an empty error ends quietly; a message needs both.
  if (!FLogic.Export(DefaultTemplatesPath(), error) && !error.isEmpty())
    MessageBox(QMessageBox::Critical, error);
}

// The main window serves as the owner and also supplies the form driver; the sender argument is
// not used.
ORVENT_MAIN_ENTRY("mniGeneralReport", [](TfrmMain &main, QObject *) {
  TCoreForm::ShowSingle<TfrmGeneralReport>(&main, main.FormDriver());
})
