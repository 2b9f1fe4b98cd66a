/*
 * Lets the user tick meters in a tree, choose report options and an output, and then works through
 * the resulting job one meter at a time. IBExportClick gathers the choice, has BuildJob turn it
 * into a job and starts a TMassPrint on it. From there ScheduleStep and Step alternate through
 * zero-delay timers until Next reports no more work, and Finish closes the run. Pausing simply
 * lets this chain lapse, so resuming and cancelling both have to schedule a step again. FRun
 * outlives its run, which keeps the results readable until the next export.
 */
#include "ui/MassPrinting.h"

#include "category/ClientCategory.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "print/Print.h"
#include "ui/ImageButton.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/ReportPeriod.h"
#include "ui/ReportViewAdapters.h"
#include "ui/TerminalTreePanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The report panel's least width, and what the window keeps beside it.
constexpr int kReportPanelMinWidth = 565;
} // namespace

TfrmMassPrinting::TfrmMassPrinting(QWidget *owner, TFormDriverClient *formDriver) : TCoreForm(owner, formDriver) {
  setObjectName(QStringLiteral("frmMassPrinting"));
  setWindowTitle(QStringLiteral("Массовая печать отчетов"));
  setWindowModality(Qt::ApplicationModal);
  resize(1000, 680);

  auto *top = new QWidget(this);
  auto *topBox = new QVBoxLayout(top);
  lblHelpCaption = new QLabel(QStringLiteral("Форма массовой печати отчетов"), top);
  lblHelpCaption->setObjectName(QStringLiteral("lblHelpCaption"));
  QFont bold = lblHelpCaption->font();
  bold.setBold(true);
  lblHelpCaption->setFont(bold);
  lblHelpInfo = new QLabel(top);
  lblHelpInfo->setObjectName(QStringLiteral("lblHelpInfo"));
  lblHelpInfo->setWordWrap(true);
  topBox->addWidget(lblHelpCaption);
  topBox->addWidget(lblHelpInfo);

  auto *splLeft = new QSplitter(Qt::Horizontal, this);
  splLeft->setObjectName(QStringLiteral("splLeft"));
  auto *PLeft = new QWidget(splLeft);
  PLeft->setObjectName(QStringLiteral("PLeft"));
  auto *leftBox = new QVBoxLayout(PLeft);
  leftBox->setContentsMargins(0, 0, 0, 0);
  cbbTreeMeterFilter = new QComboBox(PLeft);
  cbbTreeMeterFilter->setObjectName(QStringLiteral("cbbTreeMeterFilter"));
  cbbTreeMeterFilter->addItems(TFormDriverMassPrinting::MeterKinds());
  leftBox->addWidget(cbbTreeMeterFilter);
  FTreePanel = new TTerminalTreePanel(PLeft, formDriver, BusyState());
  FTreePanel->SetShowCheckBox(true);
  FTreePanel->SetMessageBoxShow([this](QMessageBox::Icon icon, const QString &text) { MessageBox(icon, text); });
  leftBox->addWidget(FTreePanel, 1);

  PReport = new QWidget(splLeft);
  PReport->setObjectName(QStringLiteral("PReport"));
  PReport->setMinimumWidth(kReportPanelMinWidth);
  auto *right = new QVBoxLayout(PReport);
  auto *options = new QHBoxLayout;
  auto *systems = new QVBoxLayout;
  LSystems = new QLabel(QStringLiteral("Выбор:"), PReport);
  LSystems->setObjectName(QStringLiteral("LSystems"));
  cbbSystems = new QComboBox(PReport);
  cbbSystems->setObjectName(QStringLiteral("cbbSystems"));
  cbbSystems->addItems(TFormDriverMassPrinting::ParameterGroups());
  cbbSystems->setCurrentIndex(0);
  systems->addWidget(LSystems);
  systems->addWidget(cbbSystems);
  systems->addStretch();
  options->addLayout(systems);

  // The type group and both date pickers belong to TReportPeriod; the three form fields below are
  // plain copies of its pointers, so it has to be created before they are laid out or connected.
  FPeriod = std::make_unique<TReportPeriod>(PReport);
  RGTypeReports = FPeriod->RGTypeReports;
  DTPUp = FPeriod->DTPUp;
  DTPDown = FPeriod->DTPDown;
  options->addWidget(RGTypeReports);
  auto *dates = new QGridLayout;
  FPeriod->AddPickers(dates, 0, 0);
  options->addLayout(dates);
  options->addStretch();
  right->addLayout(options);

  // Where the reports go: the printers of the groups, or files in a folder.
  auto *target = new QGroupBox(QStringLiteral("Вывод"), PReport);
  auto *targetBox = new QGridLayout(target);
  rbPrinter = new QRadioButton(QStringLiteral("На принтер группы приборов"), target);
  rbPrinter->setObjectName(QStringLiteral("rbPrinter"));
  rbFiles = new QRadioButton(QStringLiteral("В файлы в папке:"), target);
  rbFiles->setObjectName(QStringLiteral("rbFiles"));
  // Checked before the toggled connections exist. The folder widgets start out enabled, which
  // already matches this choice.
  rbFiles->setChecked(true);
  edtFolder = new QLineEdit(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), target);
  edtFolder->setObjectName(QStringLiteral("edtFolder"));
  btnFolder = new QPushButton(QStringLiteral("..."), target);
  btnFolder->setObjectName(QStringLiteral("btnFolder"));
  cbbFormat = new QComboBox(target);
  cbbFormat->setObjectName(QStringLiteral("cbbFormat"));
  // The format travels as item data, not as the list position: IBExportClick casts currentData
  // back to TFileFormat, so the entries can be reordered freely.
  cbbFormat->addItem(QStringLiteral("PDF"), int(TFileFormat::Pdf));
  cbbFormat->addItem(QStringLiteral("Книга Excel (.xlsx)"), int(TFileFormat::Xlsx));
  cbbFormat->addItem(QStringLiteral("Таблица OpenDocument (.ods)"), int(TFileFormat::Ods));
  targetBox->addWidget(rbPrinter, 0, 0, 1, 4);
  targetBox->addWidget(rbFiles, 1, 0);
  targetBox->addWidget(edtFolder, 1, 1);
  targetBox->addWidget(btnFolder, 1, 2);
  targetBox->addWidget(cbbFormat, 1, 3);
  targetBox->setColumnStretch(1, 1);
  auto *exportRow = new QHBoxLayout;
  exportRow->addWidget(target, 1);
  IBExport = NewImageButton(PReport, "IBExport", QStringLiteral("export"), QStringLiteral("Печать отчетов"));
  exportRow->addWidget(IBExport, 0, Qt::AlignBottom);
  right->addLayout(exportRow);

  LVReports = new QTreeWidget(PReport);
  LVReports->setObjectName(QStringLiteral("LVReports"));
  LVReports->setRootIsDecorated(false);
  LVReports->setAlternatingRowColors(true);
  LVReports->setSelectionBehavior(QAbstractItemView::SelectRows);
  LVReports->setHeaderLabels({QStringLiteral("Прибор учета"), QStringLiteral("Результат")});
  LVReports->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  // The meter column is as wide as its texts; a long file name keeps its
  // end (meter, period, type) and loses its middle.
  LVReports->setColumnWidth(0, 200);
  LVReports->setTextElideMode(Qt::ElideMiddle);
  right->addWidget(LVReports, 1);
  splLeft->setStretchFactor(1, 1);

  auto *progress = new QHBoxLayout;
  pb = new QProgressBar(this);
  pb->setObjectName(QStringLiteral("pb"));
  pb->setValue(0);
  lblPrintProcess = new QLabel(this);
  lblPrintProcess->setObjectName(QStringLiteral("lblPrintProcess"));
  btnPause = new QPushButton(QStringLiteral("Пауза"), this);
  btnPause->setObjectName(QStringLiteral("btnPause"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  progress->addWidget(pb, 1);
  progress->addWidget(btnPause);
  progress->addWidget(btnCancel);

  auto *all = new QVBoxLayout(this);
  all->addWidget(top);
  all->addWidget(splLeft, 1);
  all->addWidget(lblPrintProcess);
  all->addLayout(progress);
  SetWorkingPanel(PReport);
  // Sets the idle state. It touches the buttons, the report panel, the tree and the filter, so all
  // of them must exist by now.
  SetRunning(false);

  if (TClientOptions *o = formDriver ? formDriver->Options() : nullptr) {
    SetLayoutEntry(&o->Forms().frmMassPrinting.Windows);
    AddLayoutPanel(splLeft, PLeft, &o->Forms().frmMassPrinting.LeftPanel.Width, kReportPanelMinWidth + 50);
  }

  connect(FTreePanel, &TTerminalTreePanel::DisplayModeChanged, this, [this] { FTreePanel->Reload(false); });
  // The option signals are connected only after the controls are filled, so filling the group list
  // above does not count as a change by the user.
  connect(cbbSystems, &QComboBox::currentIndexChanged, this, [this] { ReportOptionsChanged(cbbSystems); });
  connect(FPeriod->TypeButtons, &QButtonGroup::idClicked, this, [this] { ReportOptionsChanged(RGTypeReports); });
  connect(DTPUp, &QDateTimeEdit::dateTimeChanged, this, [this] { ReportOptionsChanged(DTPUp); });
  connect(DTPDown, &QDateTimeEdit::dateTimeChanged, this, [this] { ReportOptionsChanged(DTPDown); });
  connect(btnFolder, &QPushButton::clicked, this, [this] {
    // A cancelled dialog returns an empty string, and the folder entered before then stays.
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка для отчетов"), edtFolder->text());
    if (!dir.isEmpty())
      edtFolder->setText(dir);
  });
  // The checked state is passed straight to setEnabled: choosing the printer greys out the folder,
  // its button and the format, choosing files brings them back.
  for (QWidget *w : std::initializer_list<QWidget *>{edtFolder, btnFolder, cbbFormat})
    connect(rbFiles, &QRadioButton::toggled, w, &QWidget::setEnabled);
  connect(IBExport, &TImageButton::clicked, this, [this] { IBExportClick(); });
  connect(btnPause, &QPushButton::clicked, this, [this] { btnPauseClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

// Defined here and not in the header, where TReportPeriod is only declared: the unique_ptr needs
// the complete type to delete it.
TfrmMassPrinting::~TfrmMassPrinting() = default;

void TfrmMassPrinting::FormActivate() {
  // The run points into the tree's lists: they are not reloaded under it.
  if (FRun && FRun->Running())
    return;
  // Setting the type alone does not go through ReportOptionsChanged, so the call after it passes
  // the type group as sender, as a click would. The change flag is cleared last because that call
  // raises it.
  FPeriod->SetTypeIndex(rtDaily);
  ReportOptionsChanged(RGTypeReports);
  FChangeReportOptions = false;
  if (!FTreePanel->Reload(true) && !FTreePanel->LastError().isEmpty())
    lblHelpInfo->setText(FTreePanel->LastError());
}

void TfrmMassPrinting::ReportOptionsChanged(QObject *sender) {
  FChangeReportOptions = true;
  FPeriod->Changed(FormDriver(), sender);
}

// Collects the work for a run. A ticked meter gives a pair with a null channel, a ticked pulse
// channel a pair of its parent meter and itself, whether or not the meter is ticked too. A meter
// ticked with two of its channels therefore gives three entries. The pointers lead into the
// category's data, so that data must stay loaded while a run uses them. Without a current category
// the result is empty.
std::vector<TTickedNode> TfrmMassPrinting::Ticked() const {
  std::vector<TTickedNode> ticked;
  TUIARMfrmMain *ui = FTreePanel->UI();
  TARMClientCategory *category = ui ? ui->CurrentCategory() : nullptr;
  if (!category)
    return ticked;
  const TNodeStore &store = category->Store();
  store.ForEachBelow(kRootNode, [&](TNodeId node) {
    const TTreeNode &n = store.Node(node);
    // A tick alone is not enough: a node hidden or filtered out keeps its check state but is not
    // printed. Partly checked nodes are passed over as well.
    if (n.Check != TCheckState::Checked || !n.Visible || n.Filtered)
      return;
    if (n.Data.Kind == nkDevice)
      ticked.push_back({n.Data.Device(), nullptr});
    else if (n.Data.Kind == nkPulseChannel && store.Kind(n.Parent) == nkDevice)
      ticked.push_back({store.Data(n.Parent).Device(), n.Data.PulseChannel()});
  });
  return ticked;
}

// Reads the form into a TMassPrintingChoice and starts the run. A true result means only that the
// run has started: the first meter is handled later, from the event loop. A second call during a
// run is refused before it can clear the list of results.
bool TfrmMassPrinting::IBExportClick() {
  if (FRun && FRun->Running())
    return false;
  LVReports->clear();
  lblHelpInfo->clear();
  TMassPrintingChoice choice;
  choice.MeterKind = cbbTreeMeterFilter->currentIndex();
  choice.SystemText = cbbSystems->currentText();
  choice.SystemIndex = cbbSystems->currentIndex();
  choice.SystemLabel = LSystems->text();
  // A negative index, meaning no type button is chosen, becomes 0, so the cast never gets a
  // negative value.
  choice.Type = static_cast<TReportType>(std::max(FPeriod->TypeIndex(), 0));
  choice.Up = DateTimeToDays(DTPUp->dateTime());
  choice.Down = DateTimeToDays(DTPDown->dateTime());
  choice.ToFiles = rbFiles->isChecked();
  choice.Folder = edtFolder->text();
  choice.Format = static_cast<TFileFormat>(cbbFormat->currentData().toInt());
  choice.TemplatesPath = DefaultTemplatesPath();
  TMassPrintJob job;
  QString error;
  bool warning = false;
  // BuildJob supplies both the text and its severity; the flag only selects the icon, and the run
  // is refused either way.
  if (!TFormDriverMassPrinting::BuildJob(choice, Ticked(), job, error, warning)) {
    MessageBox(warning ? QMessageBox::Warning : QMessageBox::Critical, error);
    return false;
  }
  // Replaces the previous run along with its results. When Start fails the new object stays in
  // FRun, since its LastError is read for the message.
  FRun = std::make_unique<TMassPrint>(FormDriver());
  if (!FRun->Start(job)) {
    MessageBox(QMessageBox::Critical, FRun->LastError());
    return false;
  }
  FChangeReportOptions = false;
  FPaused = false;
  pb->setRange(0, FRun->Count());
  pb->setValue(0);
  // The controls are locked before the first step is queued, so the tree and the options cannot be
  // changed between the two.
  SetRunning(true);
  ScheduleStep();
  return true;
}

// Queues at most one step: FStepPending swallows further requests until the queued one fires, so
// quick clicks on pause and resume do not double the pace. FRun must be set, as the progress text
// reads it.
void TfrmMassPrinting::ScheduleStep() {
  if (FStepPending)
    return;
  FStepPending = true;
  lblPrintProcess->setText(TFormDriverMassPrinting::ProgressText(*FRun));
  // One meter per turn of the event loop: pause and cancel are heard between meters.
  QTimer::singleShot(0, this, [this] {
    // Cleared before Step, because Step calls ScheduleStep for the next meter; with the flag still
    // up that request would be dropped and the run would stall.
    FStepPending = false;
    Step();
  });
}

// Handles one turn of the run: it may drop out when paused, put itself off while the driver is
// busy, or call Next once, show what that produced and then schedule or finish.
void TfrmMassPrinting::Step() {
  if (!FRun)
    return;
  // A paused step ends without queuing another. btnPauseClick restarts the chain when the user
  // resumes.
  if (FPaused && FRun->Running())
    return;
  // Another window's command runs (a ping): this meter waits its turn.
  if (TDriver *driver = FormDriver() ? FormDriver()->Driver() : nullptr; driver && driver->Runner() &&
                                                                          driver->Runner()->Busy()) {
    // A delay of 100 ms instead of zero keeps the event loop from spinning while the other command
    // runs. Next has not been called yet, so no meter is skipped.
    QTimer::singleShot(100, this, [this] { ScheduleStep(); });
    return;
  }
  // Next may add any number of results, so the count before it marks where the new ones begin.
  // With 3 before and 4 after, only index 3 is added to the list.
  const size_t before = FRun->Results().size();
  bool more = false;
  {
    // The block ends the lifetime of the Busy() object right after Next, before the list is
    // updated and before Finish emits RunFinished.
    const auto busy = Busy();
    more = FRun->Next();
  }
  for (size_t i = before; i < FRun->Results().size(); ++i)
    AddResult(FRun->Results()[i]);
  pb->setValue(FRun->Position());
  const QStringList answers = FRun->Answers();
  if (!answers.isEmpty())
    lblHelpInfo->setText(QStringLiteral("Ответы на вопросы печати: ") + answers.join(QStringLiteral("; ")));
  if (more)
    ScheduleStep();
  else
    Finish();
}

// The signal goes out last, so its receivers find the controls unlocked and can still read the
// results through Run().
void TfrmMassPrinting::Finish() {
  lblPrintProcess->setText(TFormDriverMassPrinting::SummaryText(*FRun));
  SetRunning(false);
  emit RunFinished();
}

// The item is created with LVReports as its parent, which adds and owns it; the next export clears
// it. Failures show red in the result column, and the file path hint appears only when there is a
// file.
void TfrmMassPrinting::AddResult(const TMassPrintResult &result) {
  // The meter and where it went; the address (the file name starts with it
  // too) is in the hint, so the two columns never show the same cut text.
  auto *item = new QTreeWidgetItem(LVReports, {TMassPrint::MeterText(result.Meter), result.Text()});
  item->setToolTip(0, result.Caption);
  if (!result.Ok())
    item->setForeground(1, QColor(Qt::red));
  if (!result.File.isEmpty())
    item->setToolTip(1, QDir::toNativeSeparators(result.File));
  LVReports->resizeColumnToContents(0);
  LVReports->scrollToItem(item);
}

// One switch for both states: pause and cancel work only during a run, the options, tree and
// filter only outside one. Resetting the caption matters after a paused run is cancelled, when the
// button would otherwise still offer to continue.
void TfrmMassPrinting::SetRunning(bool running) {
  btnPause->setEnabled(running);
  btnCancel->setEnabled(running);
  btnPause->setText(QStringLiteral("Пауза"));
  PReport->setEnabled(!running);
  FTreePanel->setEnabled(!running);
  cbbTreeMeterFilter->setEnabled(!running);
}

// Pausing does not interrupt a meter in progress; the flag is looked at when the next step begins.
// Resuming has to schedule, since the paused step left nothing queued.
void TfrmMassPrinting::btnPauseClick() {
  if (!FRun || !FRun->Running())
    return;
  FPaused = !FPaused;
  btnPause->setText(FPaused ? QStringLiteral("Продолжить") : QStringLiteral("Пауза"));
  if (FPaused)
    lblPrintProcess->setText(QStringLiteral("Пауза. ") + TFormDriverMassPrinting::ProgressText(*FRun));
  else
    ScheduleStep();
}

// The pause is lifted and a step queued because only Step reaches Finish. Cancelling a paused run
// without them would leave the form locked.
void TfrmMassPrinting::btnCancelClick() {
  if (!FRun || !FRun->Running())
    return;
  FRun->Cancel();
  FPaused = false;
  ScheduleStep();
}

void TfrmMassPrinting::FormClose(TCloseAction &action) {
  // A run stops after its current meter; the window goes with it.
  if (FRun && FRun->Running()) {
    FRun->Cancel();
    // The work happens in the condition: Next is called until it reports the end, directly and
    // without timers, so the run is over before the close goes on.
    while (FRun->Next()) {
    }
  }
  (void)action;
}

ORVENT_MAIN_ENTRY("mniMassPrinting", [](TfrmMain &main, QObject *) {
  TCoreForm::ShowSingle<TfrmMassPrinting>(&main, main.FormDriver());
})
