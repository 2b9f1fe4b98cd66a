/*
 * Builds the page that loads, shows and prints one meter's reports, and wires its widgets to the
 * form driver, which fills the table and does the printing. Changes of system, type or period pass
 * through ReportOptionsChanged, which marks the shown table as out of step with the controls; a
 * load clears that mark, and printing is refused while it stands. Loads and prints share one busy
 * state: a show or print click that finds it taken is queued until it is idle. The
 * abnormal-situation check box turns the same controls and table over to a second kind of load. A
 * form driver must be set before systems are shown or a report is loaded or printed.
 */
#include "ui/ReportPage.h"

#include "controller/FormDriver.h"
#include "controller/ReportRules.h"
#include "core/FormatSettings.h"
#include "print/Print.h"
#include "proto/Transport.h"
#include "supported/Coverage.h"
#include "ui/Boundary.h"
#include "ui/BusyGuard.h"
#include "ui/ImageButton.h"
#include "ui/NamedMenus.h"
#include "ui/ReportList.h"
#include "ui/ReportPeriod.h"
#include "ui/ReportViewAdapters.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The fallback label, also put back by ShowSystems when the driver gives no caption.
const QString kSystemsCaption = QStringLiteral("Выбор:");
const QString kNoData = QStringLiteral(
    "За выбранный период на сервере отсутствуют данные!\r\nПожалуйста, попробуйте указать другой временной диапазон.");
const QString kPrintHint = QStringLiteral("Печать отчета");
} // namespace

// Signals are connected only after the widgets have their first values, so building the page does
// not mark the report options as changed.
TReportPage::TReportPage(QWidget *parent, TFormDriverClient *formDriver, TBusyState *busy, QWidget *workingPanel)
    : QWidget(parent), FFormDriver(formDriver), FBusy(busy ? busy : new TBusyState(this)),
      FWorkingPanel(workingPanel ? workingPanel : this) {
  setObjectName(QStringLiteral("TSReports"));
  setWindowTitle(QStringLiteral("Таблица"));
  // The system and abnormal-situation choice on the first row; type, period
  // and the buttons on the second; the table below.
  auto *page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  auto *first = new QHBoxLayout;
  LSystems = new QLabel(kSystemsCaption, this);
  LSystems->setObjectName(QStringLiteral("LSystems"));
  cbbSystems = new QComboBox(this);
  cbbSystems->setObjectName(QStringLiteral("cbbSystems"));
  // Room for the two check boxes beside it on a small screen.
  cbbSystems->setMinimumContentsLength(8);
  // The width hint comes from the minimum of 8 characters, not from the longest entry, so a long
  // system name cannot widen the page.
  cbbSystems->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ChBErrors = new QCheckBox(QStringLiteral("Нештатные ситуации"), this);
  ChBErrors->setObjectName(QStringLiteral("ChBErrors"));
  ChBErrors->setToolTip(QStringLiteral("Выбор названия систем"));
  chbErrorsEx = new QCheckBox(QStringLiteral("За месяц (не для печати)"), this);
  chbErrorsEx->setObjectName(QStringLiteral("chbErrorsEx"));
  // Usable only while ChBErrors is checked; ChBErrorsClick switches it on and off.
  chbErrorsEx->setEnabled(false);
  first->addWidget(LSystems);
  first->addWidget(cbbSystems, 1);
  first->addSpacing(8);
  first->addWidget(ChBErrors);
  first->addWidget(chbErrorsEx);
  page->addLayout(first);

  auto *second = new QHBoxLayout;
  // The period object creates the type group, labels and pickers as children of this page; the
  // members assigned below are plain pointers to those same widgets and own nothing.
  FPeriod = std::make_unique<TReportPeriod>(this);
  RGTypeReports = FPeriod->RGTypeReports;
  RGTypeReports->layout()->setContentsMargins(6, 2, 6, 2);
  LUpDate = FPeriod->LUpDate;
  LDownDate = FPeriod->LDownDate;
  DTPUp = FPeriod->DTPUp;
  DTPDown = FPeriod->DTPDown;
  second->addWidget(RGTypeReports);
  auto *dates = new QGridLayout;
  FPeriod->AddPickers(dates, 0, 0);
  second->addSpacing(8);
  second->addLayout(dates);
  second->addStretch(1);
  IBShowReport = NewImageButton(this, "IBShowReport", QStringLiteral("show-report"),
                                QStringLiteral("Загрузить отчет с сервера"));
  IBShowErrors = NewImageButton(this, "IBShowErrors", QStringLiteral("show-errors"),
                                QStringLiteral("Загрузить нештатные ситуации с сервера"));
  // Takes turns with IBShowReport in the same row: ChBErrorsClick shows one and hides the other.
  IBShowErrors->hide();
  IBShowErrors->setEnabled(false);
  IBExport = NewImageButton(this, "IBExport", QStringLiteral("export"), kPrintHint);
  IBExportAdd = NewImageButton(this, "IBExportAdd", QStringLiteral("export-add"));
  second->addWidget(IBShowReport);
  second->addWidget(IBShowErrors);
  second->addSpacing(8);
  second->addWidget(IBExport);
  second->addWidget(IBExportAdd);
  page->addLayout(second);

  LVReports = new TReportList(this);
  LVReports->setObjectName(QStringLiteral("LVReports"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  LVReports->setFont(font);
  page->addWidget(LVReports, 1);

  const auto menu = [this](const char *name) { return NewNamedMenu(this, name); };
  const auto item = AddNamedAction;
  pmPrintPreview = menu("pmPrintPreview");
  mniPrint = item(pmPrintPreview, "mniPrint", QStringLiteral("Печать"));
  pmPrintPreview->setDefaultAction(mniPrint);
  mniPrintToFile = item(pmPrintPreview, "mniPrintToFile", QStringLiteral("Печать в файл"));
  pmPrintPreview->addSeparator();
  mniPreview = item(pmPrintPreview, "mniPreview", QStringLiteral("Предпросмотр"));
  pmPrintPreview->addSeparator();
  mniPrintOptions = item(pmPrintPreview, "mniPrintOptions", QStringLiteral("Настройки печати..."));
  // Greyed until the print setup window registers its opener.
  mniPrintOptions->setEnabled(false);
  // Each action passes itself as the sender. IBExportClick compares it with mniPreview and
  // mniPrintToFile, so mniPrint matches neither and prints just as the IBExport button does.
  for (QAction *a : {mniPrint, mniPrintToFile, mniPreview})
    connect(a, &QAction::triggered, this, [this, a] { IBExportClick(a); });
  pmReportColumns = menu("pmReportColumns");

  FSystems = std::make_unique<TComboBoxView>(cbbSystems);
  FColumns = std::make_unique<TPopupMenuView>(pmReportColumns);
  // The driver is looked up at each call, so one replaced through SetFormDriver takes effect here;
  // without a driver no row is red.
  LVReports->SetRedRule([this](int item) { return FFormDriver && FFormDriver->IsReportItemRed(item); });

  // This signal also fires when code changes the chooser, which is why ShowSystems and
  // ClearReportPanel block it while they refill or empty the list.
  connect(cbbSystems, &QComboBox::currentIndexChanged, this, [this] { ReportOptionsChanged(cbbSystems); });
  connect(DTPUp, &QDateTimeEdit::dateTimeChanged, this, [this] { ReportOptionsChanged(DTPUp); });
  connect(DTPDown, &QDateTimeEdit::dateTimeChanged, this, [this] { ReportOptionsChanged(DTPDown); });
  // idClicked comes only from the operator's click, not from SetReportTypeIndex. Code that sets
  // the type must therefore call ReportOptionsChanged itself, as the handlers below do.
  connect(FPeriod->TypeButtons, &QButtonGroup::idClicked, this, &TReportPage::RGTypeReportsClick);
  connect(ChBErrors, &QCheckBox::clicked, this, &TReportPage::ChBErrorsClick);
  connect(chbErrorsEx, &QCheckBox::clicked, this, &TReportPage::chbErrorsExClick);
  connect(IBShowReport, &TImageButton::clicked, this, &TReportPage::IBShowReportClick);
  // Both show buttons run the same handler; LoadReport chooses the kind of load from ChBErrors.
  connect(IBShowErrors, &TImageButton::clicked, this, &TReportPage::IBShowReportClick);
  connect(IBExport, &TImageButton::clicked, this, [this] { IBExportClick(IBExport); });
  // The menu opens at the lower left corner of IBExport, not of the button clicked, so it hangs
  // under the pair.
  connect(IBExportAdd, &TImageButton::clicked, this,
          [this] { pmPrintPreview->popup(IBExport->mapToGlobal(QPoint(0, IBExport->height()))); });
  connect(LVReports, &TReportList::ItemDoubleClicked, this, [this](const QString &cell) { LVReportsDblClick(cell); });
  // The column menu is offered for ordinary reports only. The driver gets the point in the list's
  // coordinates; the column number is not needed.
  connect(LVReports, &TReportList::HeaderRightClicked, this, [this](int, const QPoint &listPoint) {
    if (!ChBErrors->isChecked() && FFormDriver)
      FFormDriver->UpdateReportColumns(FColumns.get(), listPoint);
  });
  LVReports->installEventFilter(this);
  // The bounds of the shown report's values, in a window of their own.
  auto *mniBoundary = new QAction(QStringLiteral("Анализ отчетных данных..."), LVReports);
  mniBoundary->setObjectName(QStringLiteral("mniBoundary"));
  LVReports->setContextMenuPolicy(Qt::ActionsContextMenu);
  LVReports->addAction(mniBoundary);
  connect(mniBoundary, &QAction::triggered, this, [this] {
    const TReport *report = FFormDriver ? &FFormDriver->Report() : nullptr;
    // The row count is tested as well as the report, because ClearReportList empties the list
    // without touching the report the driver holds.
    if (!report || !report->Device || report->Columns.empty() || ChBErrors->isChecked() || LVReports->ItemCount() == 0)
      MessageBox(QMessageBox::Warning, QStringLiteral("Сначала загрузите отчет прибора."));
    else
      TfrmBoundary::Open(window(), FFormDriver, *report);
  });
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the complete types.
TReportPage::~TReportPage() = default;

// Without a callback from SetMessageBoxShow the text is dropped and the caller goes on as usual.
void TReportPage::MessageBox(QMessageBox::Icon icon, const QString &text) {
  if (FMessageBox)
    FMessageBox(icon, text);
}

// The driver is told of a resize before the list handles it. The base call does not consume the
// event, so the list still receives it.
bool TReportPage::eventFilter(QObject *watched, QEvent *event) {
  if (watched == LVReports && event->type() == QEvent::Resize && FFormDriver)
    FFormDriver->ListViewResize(LVReports);
  return QWidget::eventFilter(watched, event);
}

// Gives -1 while no type is chosen; LoadReport turns that into 0 before the cast.
int TReportPage::ReportTypeIndex() const { return FPeriod->TypeIndex(); }

void TReportPage::SetReportTypeIndex(int index) { FPeriod->SetTypeIndex(index); }

void TReportPage::ClearReportList() {
  LVReports->Clear();
  FReportShown = false;
}

QString TReportPage::SystemText() const { return cbbSystems->currentText(); }

// The match is exact and case-sensitive. Moving to another entry raises currentIndexChanged, so a
// successful call can mark the report options as changed.
bool TReportPage::SelectSystem(const QString &text) {
  const int at = cbbSystems->findText(text);
  if (at < 0)
    return false;
  cbbSystems->setCurrentIndex(at);
  return true;
}

void TReportPage::ClearReportPanel() {
  // Emptying the chooser would otherwise raise currentIndexChanged and count as a change of
  // options.
  const QSignalBlocker block(cbbSystems);
  cbbSystems->clear();
  ClearReportList();
}

// Fills the chooser through the driver, then sets the label and the print refusal for the new
// meter. The return value is the driver's; label and print state are brought up to date even when
// it is false.
bool TReportPage::ShowSystems(TDevice *device) {
  QString caption;
  bool ok = false;
  {
    // Refilling is not the operator's choice, so it must not set the changed mark. The block ends
    // with this scope.
    const QSignalBlocker block(cbbSystems);
    ok = FFormDriver->UpdateSystems(device, FSystems.get(), caption);
  }
  // Set on every selection: a meter without a caption of its own must not
  // keep the previous meter's.
  LSystems->setText(ok && !caption.isEmpty() ? caption : kSystemsCaption);
  // An empty text means there is nothing to refuse. A null device gives an empty text too, so the
  // previous meter's refusal is not carried over.
  FPrintRefusal = device ? supported::NotDecodedText(device->_Type) : QString();
  if (!FPrintRefusal.isEmpty())
    FPrintRefusal = QStringLiteral("Печать невозможна. ") + FPrintRefusal;
  ApplyPrintState();
  return ok;
}

void TReportPage::ShowReportControls() {
  ChBErrors->setVisible(true);
  chbErrorsEx->setVisible(true);
  IBExport->setVisible(true);
  IBExportAdd->setVisible(true);
  LVReports->header()->setVisible(true);
}

// Sets the mark that makes IBExportClick refuse until the next load. For the system chooser that
// is all that happens, since the period reacts only to the type group and the two pickers.
void TReportPage::ReportOptionsChanged(QObject *sender) {
  FChangeReportOptions = true;
  FPeriod->Changed(FFormDriver, sender);
}

void TReportPage::RGTypeReportsClick() { ReportOptionsChanged(RGTypeReports); }

// Checking the box saves the type, sets it to hourly and hides the type choice; unchecking puts
// the saved type back. For example, with daily (index 1) chosen, FOldRGIndex becomes 1, and
// unchecking selects index 1 again.
void TReportPage::ChBErrorsClick() {
  if (ChBErrors->isChecked()) {
    FOldRGIndex = ReportTypeIndex();
    SetReportTypeIndex(rtHour);
    ReportOptionsChanged(RGTypeReports);
    RGTypeReports->hide();
    IBShowReport->hide();
    IBShowReport->setEnabled(false);
    IBShowErrors->show();
    IBShowErrors->setEnabled(true);
    chbErrorsEx->setEnabled(true);
    // The month box keeps its tick while disabled, so it may already be checked here. Running its
    // handler brings the type and the print buttons in line with it.
    chbErrorsExClick();
  } else {
    RGTypeReports->show();
    SetReportTypeIndex(FOldRGIndex);
    ReportOptionsChanged(RGTypeReports);
    IBShowErrors->hide();
    IBShowErrors->setEnabled(false);
    IBShowReport->show();
    IBShowReport->setEnabled(true);
    chbErrorsEx->setEnabled(false);
    // The month view may have hidden the print buttons, so they are shown again before their
    // enabled state is worked out.
    IBExport->show();
    IBExportAdd->show();
    ApplyPrintState();
  }
}

void TReportPage::ApplyPrintState() {
  // Both boxes must be checked: a month tick left over after ChBErrors is cleared does not stop
  // printing.
  const bool month = ChBErrors->isChecked() && chbErrorsEx->isChecked();
  const bool can = !month && FPrintRefusal.isEmpty();
  IBExport->setEnabled(can);
  IBExportAdd->setEnabled(can);
  // A disabled button still shows its tooltip: the operator sees why.
  IBExport->setToolTip(FPrintRefusal.isEmpty() ? kPrintHint : FPrintRefusal);
  IBExportAdd->setToolTip(FPrintRefusal);
}

void TReportPage::chbErrorsExClick() {
  // The month view of abnormal situations cannot be printed.
  const bool month = chbErrorsEx->isChecked();
  // The month view is loaded with the daily type, the plain abnormal-situation list with the
  // hourly one.
  SetReportTypeIndex(month ? rtDaily : rtHour);
  ReportOptionsChanged(RGTypeReports);
  IBExport->setVisible(!month);
  IBExportAdd->setVisible(!month);
  ApplyPrintState();
}

// Runs a load and reports its result. A failed load leaves FReportShown alone, because the earlier
// rows may still be on screen. ReportLoaded is emitted for success and failure alike, but not for
// a click that was only queued; the queued call emits it when it runs.
void TReportPage::IBShowReportClick() {
  // Asked for while another sequence holds the window (the session start, a
  // refresh): the load follows it instead of being lost.
  if (FBusy->Busy()) {
    FBusy->RunWhenIdle(QStringLiteral("report"), [this] { IBShowReportClick(); });
    return;
  }
  const bool ok = LoadReport();
  if (ok)
    FReportShown = true;
  emit ReportLoaded(ok);
}

// Checks the meter, then the system, and only then asks the driver. Each refusal shows its own
// message and returns false before the changed mark is touched.
bool TReportPage::LoadReport() {
  if (FBusy->Busy())
    return false;
  TBusyGuard busy(*FBusy, {FWorkingPanel.data()});
  TDevice *device = FSelectedDevice ? FSelectedDevice() : nullptr;
  // A model whose reports this version does not decode is told before
  // anything is asked, whatever its system list holds.
  if (device && !ChBErrors->isChecked()) {
    const QString refusal = supported::NotDecodedText(device->_Type);
    if (!refusal.isEmpty()) {
      MessageBox(QMessageBox::Warning, refusal);
      return false;
    }
  }
  const QString system = cbbSystems->currentText();
  if (const auto refusal = CheckReportSystem(system, cbbSystems->currentIndex(), LSystems->text())) {
    MessageBox(refusal->Warning ? QMessageBox::Warning : QMessageBox::Critical, refusal->Text);
    return false;
  }
  // With no radio button checked the index is -1, and max(-1, 0) makes it type 0.
  const auto type = static_cast<TReportType>(std::max(ReportTypeIndex(), 0));
  const double up = DateTimeToDays(DTPUp->dateTime());
  const double down = DateTimeToDays(DTPDown->dateTime());
  // A failed load leaves the list as it was, and with it whether the options
  // still match what it shows.
  const bool changedBefore = FChangeReportOptions;
  // Cleared before the load rather than after it, so a change raised while a successful load runs
  // sets the mark again and is kept.
  FChangeReportOptions = false;
  const bool ok = ChBErrors->isChecked()
                     ? FFormDriver->UpdateReportErrors(LVReports, device, type, system, up, down)
                     : FFormDriver->UpdateReport(LVReports, device, type, system, up, down);
  // A reason text is what tells a failure from an empty result: false without a reason is reported
  // as no data, and the mark then stays cleared.
  const QString reason = ok ? QString() : FFormDriver->ReportError();
  if (!reason.isEmpty()) {
    FChangeReportOptions = changedBefore;
    // The operator's own cancel is no fault; anything else is, with its own reason.
    MessageBox(reason == TransportText::Cancelled() ? QMessageBox::Warning : QMessageBox::Critical, reason);
  } else if (!ok || (!ChBErrors->isChecked() && FFormDriver->Report().Source.empty())) {
    // Loaded, and nothing in it: information, not an error (an empty
    // abnormal-situation list says so in its one row as well).
    MessageBox(QMessageBox::Information, kNoData);
  }
  return ok;
}

// Opens the finer report for the row's moment. It gives up before changing anything if the first
// cell holds no moment or the current type has nothing below it. True means the load was
// requested, not that it succeeded.
bool TReportPage::LVReportsDblClick(const QString &firstCell) {
  // A drill-down during another sequence is dropped, not queued, so the type and period do not
  // change under that sequence.
  if (ChBErrors->isChecked() || FBusy->Busy())
    return false;
  double moment = 0;
  if (!RowMoment(firstCell, moment))
    return false;
  const std::optional<TReportType> below = DrillDownType(ReportTypeIndex());
  if (!below)
    return false;
  // The type goes first, because ReportOptionsChanged lets the driver adjust the pickers for it;
  // the row's moment is set afterwards so that it has the last word.
  SetReportTypeIndex(*below);
  ReportOptionsChanged(RGTypeReports);
  DTPUp->setDateTime(DaysToDateTime(moment));
  IBShowReportClick();
  return true;
}

// Prints, previews or prints to a file depending on the sender. A queued call starts again from
// the top, so options changed during the wait still stop it.
void TReportPage::IBExportClick(QObject *sender) {
  if (FChangeReportOptions) {
    MessageBox(QMessageBox::Critical, QStringLiteral("Печать невозможна. Настройки отчета были изменены.\r\nВы "
                                                     "должны перезагрузить отчет с сервера!"));
    return;
  }
  if (FBusy->Busy()) {
    FBusy->RunWhenIdle(QStringLiteral("print"), [this, sender] { IBExportClick(sender); });
    return;
  }
  if (!FPrintRefusal.isEmpty()) {
    MessageBox(QMessageBox::Warning, FPrintRefusal);
    return;
  }
  TBusyGuard busy(*FBusy, {FWorkingPanel.data()});
  QString error;
  const bool ok =
      FFormDriver->PrintReport(DefaultTemplatesPath(), sender == mniPreview, sender == mniPrintToFile, error);
  // A model without a print layout fails without a text; the operator still hears why.
  if (!ok)
    MessageBox(QMessageBox::Critical, error.isEmpty() ? TFormDriverClient::PrintNotSupportedText() : error);
  else if (!FFormDriver->PrintWarning().isEmpty())
    MessageBox(QMessageBox::Warning, FFormDriver->PrintWarning());
  // Where the file went: the dialog that named it is long closed.
  if (ok && !FFormDriver->PrintedFile().isEmpty())
    emit FileSaved(FFormDriver->PrintedFile());
}
