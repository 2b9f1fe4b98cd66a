/*
 * Lets the operator pick a meter, a system and a period, draws the chart and exports it to PDF. A
 * node chosen in the tree reaches vstTerminalsChange, which hands the device to FLogic and refills
 * the systems list; IBShowReportClick then passes the fields to FLogic, which draws into chtChart
 * and supplies the texts for the statistics page. Tree records are replaced on reload, so LoadTree
 * closes the contract window first and reselects the device afterwards. Long steps run under a
 * busy guard.
 */
#include "ui/Analysis.h"

#include "category/ClientCategory.h"
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "chart/ChartRenderer.h"
#include "ui/Contract.h"
#include "ui/DateFields.h"
#include "ui/ImageButton.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/NodeRecords.h"
#include "ui/PrintPreview.h"
#include "ui/TerminalTreePanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

TfrmAnalysis::TfrmAnalysis(QWidget *owner, TFormDriverClient *formDriver, IChartCommands *commands)
    : TCoreForm(owner, formDriver), FLogic(formDriver, commands) {
  setObjectName(QStringLiteral("frmAnalysis"));
  setWindowTitle(QStringLiteral("Графики и анализ"));
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setMinimumSize(900, 600);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  lblHelpCaption = new QLabel(TFormDriverAnalysis::HelpCaption(), this);
  lblHelpCaption->setObjectName(QStringLiteral("lblHelpCaption"));
  QFont bold = lblHelpCaption->font();
  bold.setBold(true);
  lblHelpCaption->setFont(bold);
  lblHelpInfo = new QLabel(TFormDriverAnalysis::HelpInfo(), this);
  lblHelpInfo->setObjectName(QStringLiteral("lblHelpInfo"));
  lblHelpInfo->setWordWrap(true);
  column->addWidget(lblHelpCaption);
  column->addWidget(lblHelpInfo);

  // The two panel pointers start as null and are set by this call, so it has to come before
  // BuildLeft and BuildRight.
  splLeft = SplitLeftRight(680, PLeft, PRight);
  splLeft->setSizes({280, 900});
  column->addWidget(splLeft, 1);
  BuildLeft(PLeft);
  BuildRight(PRight);

  SetWorkingPanel(PRight);
  // Without a driver or its options the window is not tied to a layout entry and the sizes given
  // here stand.
  if (TClientOptions *options = formDriver ? formDriver->Options() : nullptr) {
    TOptionsForm &entry = options->Forms().frmAnalysis;
    SetLayoutEntry(&entry.Windows);
    AddLayoutPanel(splLeft, PLeft, &entry.LeftPanel.Width, PRight->minimumWidth() + 50);
  }
  resize(1200, 760);
}

TfrmAnalysis::~TfrmAnalysis() {
  // It holds a terminal record of this window's tree.
  if (FContract)
    FContract->close();
  // The tree is a child widget, which Qt deletes after this class's own members, FLogic among
  // them, are gone. Releasing the presenter here happens while they still exist.
  if (FTree)
    FTree->ReleasePresenter();
}

void TfrmAnalysis::BuildLeft(QWidget *panel) {
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  // Only heat meters have a coolant to check: the kind chooser stays hidden.
  cbbTreeMeterFilter = new QComboBox(panel);
  cbbTreeMeterFilter->setObjectName(QStringLiteral("cbbTreeMeterFilter"));
  // Each item's data is a TTreeShowMeterFilter value that LoadTree casts back, so the order of the
  // items can change but their data must stay valid values of that type.
  cbbTreeMeterFilter->addItem(QStringLiteral("Теплосчетчики"), int(tsfHeatMeter));
  cbbTreeMeterFilter->addItem(QStringLiteral("Электросчетчики"), int(tsfElectricMeter));
  cbbTreeMeterFilter->addItem(QStringLiteral("Счетчики импульсов"), int(tsfPulseMeter));
  cbbTreeMeterFilter->hide();
  column->addWidget(cbbTreeMeterFilter);

  FTree = new TTerminalTreePanel(panel, FormDriver(), BusyState());
  FTree->SetMessageBoxShow([this](QMessageBox::Icon icon, const QString &text) { MessageBox(icon, text); });
  column->addWidget(FTree, 1);
  // The panel's widgets are renamed to the names this window uses; a lookup by the old name finds
  // nothing afterwards. If the panel has no such widget, the renaming is skipped.
  if (auto *mode = FTree->findChild<QComboBox *>(QStringLiteral("cbbTreeFilter")))
    mode->setObjectName(QStringLiteral("cbbTreeDisplayFilter"));
  if (auto *expand = FTree->findChild<QToolButton *>(QStringLiteral("btnExandAll")))
    expand->setObjectName(QStringLiteral("btnExpandAll"));
  FTree->SearchEdit()->setToolTip(
      QStringLiteral("Для поиска по списку терминалов начинайте вводить цифры серийного номера ТСД"));

  pmObjectContract = new QMenu(this);
  pmObjectContract->setObjectName(QStringLiteral("pmObjectContract"));
  QAction *contract = pmObjectContract->addAction(QStringLiteral("Договор на обслуживание объекта..."));
  contract->setObjectName(QStringLiteral("mniShowObjectContract"));
  connect(contract, &QAction::triggered, this, &TfrmAnalysis::mniShowObjectContractClick);

  FTree->SetOnAttachCategory([this](TARMClientCategory *category) {
    // Objects and terminals offer the contract of the node's own terminal.
    const auto nodeClick = [this](TVTNodeHitInfo &hit) {
      if (hit.Button != Qt::RightButton)
        return;
      // The menu action fires later and carries no node, so the node is remembered here for
      // mniShowObjectContractClick.
      FPopupNode = hit.Node;
      hit.PopupMenu = pmObjectContract;
    };
    // The handlers capture nodeClick by value because it is a local of this callback; a reference
    // to it would dangle once the callback returns.
    category->OnObjectClick = [nodeClick](const TTerminalObject &, TVTNodeHitInfo &hit) { nodeClick(hit); };
    category->OnTerminalClick = [nodeClick](const TTerminal &, TVTNodeHitInfo &hit) { nodeClick(hit); };
    // A device node gets no menu, whatever the button, and FPopupNode keeps its earlier value.
    category->OnDeviceClick = [](const TDevice &, TVTNodeHitInfo &hit) { hit.PopupMenu = nullptr; };
  });
  connect(FTree, &TTerminalTreePanel::NodeChanged, this, &TfrmAnalysis::vstTerminalsChange);
  connect(FTree, &TTerminalTreePanel::DisplayModeChanged, this, [this] { cbbTreeFilterChange(); });
  // Connected after the items are added. The first addItem moves the current index from -1 to 0,
  // and an earlier connection would have run cbbTreeFilterChange while grpTypeReport, created in
  // BuildRight, was still null.
  connect(cbbTreeMeterFilter, &QComboBox::currentIndexChanged, this, [this] { cbbTreeFilterChange(); });
}

void TfrmAnalysis::BuildRight(QWidget *panel) {
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(4, 0, 0, 0);
  auto *options = new QHBoxLayout;

  grpTypeReport = new QGroupBox(QStringLiteral("Тип показаний с прибора"), panel);
  grpTypeReport->setObjectName(QStringLiteral("grpTypeReport"));
  auto *types = new QVBoxLayout(grpTypeReport);
  cbbSystems = new QComboBox(grpTypeReport);
  cbbSystems->setObjectName(QStringLiteral("cbbSystems"));
  cbbSystems->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  rbCH = new QRadioButton(QStringLiteral("Центральное отопление"), grpTypeReport);
  rbCH->setObjectName(QStringLiteral("rbCH"));
  rbGVS = new QRadioButton(QStringLiteral("Горячее водоснабжение"), grpTypeReport);
  rbGVS->setObjectName(QStringLiteral("rbGVS"));
  types->addWidget(cbbSystems);
  types->addWidget(rbCH);
  types->addWidget(rbGVS);
  options->addWidget(grpTypeReport);

  auto *dates = new QGridLayout;
  // The editors are passed as references to pointers, so one lambda can create both date and time
  // pairs and store them in the members.
  const auto picker = [panel](QDateEdit *&date, QTimeEdit *&time, const char *dateName, const char *timeName) {
    date = new QDateEdit(panel);
    date->setObjectName(QString::fromLatin1(dateName));
    date->setCalendarPopup(true);
    date->setDisplayFormat(FormatSettings().ShortDateFormat);
    time = new QTimeEdit(panel);
    time->setObjectName(QString::fromLatin1(timeName));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    MakeTypable(date);
    MakeTypable(time);
  };
  picker(dtpUp, dtpUpTime, "dtpUp", "dtpUpTime");
  picker(dtpDown, dtpDownTime, "dtpDown", "dtpDownTime");
  const auto label = [panel](const QString &text) {
    auto *l = new QLabel(text, panel);
    // A minimum equal to the size hint keeps the caption from being cut when the pane is made
    // narrow.
    l->setMinimumWidth(l->sizeHint().width());
    return l;
  };
  dates->addWidget(label(QStringLiteral("Дата начала показаний:")), 0, 0);
  dates->addWidget(dtpUp, 0, 1);
  dates->addWidget(dtpUpTime, 0, 2);
  dates->addWidget(label(QStringLiteral("Дата конца показаний:")), 1, 0);
  dates->addWidget(dtpDown, 1, 1);
  dates->addWidget(dtpDownTime, 1, 2);
  chkAnalysisTemperature = new QCheckBox(QStringLiteral("Анализ температуры теплоносителя"), panel);
  chkAnalysisTemperature->setObjectName(QStringLiteral("chkAnalysisTemperature"));
  dates->addWidget(chkAnalysisTemperature, 2, 0, 1, 3);
  options->addSpacing(8);
  options->addLayout(dates);
  options->addStretch(1);
  IBShowReport = NewImageButton(panel, "IBShowReport", QStringLiteral("show-report"),
                                QStringLiteral("Загрузить отчет с сервера"));
  IBExport = NewImageButton(panel, "IBExport", QStringLiteral("export"), QStringLiteral("Печать графика"));
  options->addWidget(IBShowReport, 0, Qt::AlignTop);
  options->addWidget(IBExport, 0, Qt::AlignTop);
  column->addLayout(options);

  pgcAnalysis = new QTabWidget(panel);
  pgcAnalysis->setObjectName(QStringLiteral("pgcAnalysis"));
  tsGraphics = new QWidget(pgcAnalysis);
  tsGraphics->setObjectName(QStringLiteral("tsGraphics"));
  chtChart = new TChartView(tsGraphics);
  auto *graphics = new QVBoxLayout(tsGraphics);
  graphics->setContentsMargins(0, 0, 0, 0);
  graphics->addWidget(chtChart);
  tsAnalysis = new QWidget(pgcAnalysis);
  tsAnalysis->setObjectName(QStringLiteral("tsAnalysis"));
  auto *analysis = new QVBoxLayout(tsAnalysis);
  lblAssayTitle = new QLabel(tsAnalysis);
  lblAssayTitle->setObjectName(QStringLiteral("lblAssayTitle"));
  QFont titleFont = lblAssayTitle->font();
  titleFont.setBold(true);
  lblAssayTitle->setFont(titleFont);
  lblAssayTitle->setAlignment(Qt::AlignHCenter);
  lblAssayTitle->setWordWrap(true);
  lblAssayPeriod = new QLabel(tsAnalysis);
  lblAssayPeriod->setObjectName(QStringLiteral("lblAssayPeriod"));
  lblAssayPeriod->setAlignment(Qt::AlignHCenter);
  lblAssayMessage = new QLabel(tsAnalysis);
  lblAssayMessage->setObjectName(QStringLiteral("lblAssayMessage"));
  lblAssayMessage->setWordWrap(true);
  mmoText = new QPlainTextEdit(tsAnalysis);
  mmoText->setObjectName(QStringLiteral("mmoText"));
  mmoText->setReadOnly(true);
  mmoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmoText->hide();
  analysis->addWidget(lblAssayTitle);
  analysis->addWidget(lblAssayPeriod);
  analysis->addWidget(lblAssayMessage);
  analysis->addWidget(mmoText, 1);
  // While mmoText is hidden this spacer takes the free height and holds the labels at the top;
  // once the text is visible, its stretch of 1 wins over 0.
  analysis->addStretch(0);
  pgcAnalysis->addTab(tsGraphics, QStringLiteral("График"));
  pgcAnalysis->addTab(tsAnalysis, QStringLiteral("Статистика"));
  // The pages are switched by code until the temperature check is ticked, which brings the tab bar
  // back.
  pgcAnalysis->tabBar()->hide();
  column->addWidget(pgcAnalysis, 1);

  connect(cbbSystems, &QComboBox::currentIndexChanged, this, [this] { cbbSystemsChange(); });
  connect(chkAnalysisTemperature, &QCheckBox::toggled, this, [this] { chkAnalysisTemperatureClick(); });
  connect(IBShowReport, &TImageButton::clicked, this, &TfrmAnalysis::IBShowReportClick);
  connect(IBExport, &TImageButton::clicked, this, &TfrmAnalysis::IBExportClick);
}

void TfrmAnalysis::FormActivate() {
  // The clock is read once so that both ends of the period match: opened on 10 March at 14:30, the
  // fields show 9 March 14:30 to 10 March 14:30.
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime from = now.addDays(-1);
  dtpUp->setDate(from.date());
  dtpUpTime->setTime(from.time());
  dtpDown->setDate(now.date());
  dtpDownTime->setTime(now.time());
  pgcAnalysis->setCurrentWidget(tsGraphics);
  // The window paints while the tree loads (the wait turns the loop); a
  // loop turned here would also run the operator's clicks inside this one.
  LoadTree(true);
}

void TfrmAnalysis::FormClose(TCloseAction &action) { action = caFree; }

bool TfrmAnalysis::LoadTree(bool first) {
  // The contract window holds a terminal of the tree about to be refilled.
  if (FContract)
    FContract->close();
  TBusyGuard busy = Busy();
  const bool ok = FTree->ReloadKind(first, static_cast<TTreeShowMeterFilter>(cbbTreeMeterFilter->currentData().toInt()));
  // The chosen meter was a record of the lists just replaced.
  vstTerminalsChange(FTree->CurrentNode());
  // A failure without an error text is reported to the caller through the return value and shows
  // no message.
  if (!ok && !FTree->LastError().isEmpty())
    MessageBox(QMessageBox::Critical, FTree->LastError());
  return ok;
}

void TfrmAnalysis::cbbTreeFilterChange() {
  LoadTree(false);
  const bool heat = cbbTreeMeterFilter->currentData().toInt() == int(tsfHeatMeter);
  grpTypeReport->setVisible(heat);
  chkAnalysisTemperature->setVisible(heat);
  // IBShowReportClick reads this box even when it is hidden, so it is cleared with each filter
  // change. If it was ticked, the toggled signal also hides the tab bar and returns to the chart
  // page.
  chkAnalysisTemperature->setChecked(false);
}

// Runs on a click in the tree and from LoadTree. A node that is not a meter gives a null device;
// FLogic is still called, so it learns that the previous choice no longer holds.
void TfrmAnalysis::vstTerminalsChange(TNodeId node) {
  TBusyGuard busy = Busy();
  TDevice *device = FTree->Device(node);
  QString place;
  TUIARMfrmMain *ui = FTree->UI();
  if (device && ui && ui->CurrentCategory())
    place = TFormDriverAnalysis::Place(NodeRecordsOf(ui->CurrentCategory()->Store(), node).Terminal);
  QString caption;
  const QStringList systems = FLogic.SelectDevice(device, place, caption);
  {
    // Clearing and refilling can change the index several times, and each change would run
    // cbbSystemsChange on a half-filled list. The signal is blocked and the slot is called once
    // below, which also covers a new list whose index is again 0.
    const QSignalBlocker block(cbbSystems);
    cbbSystems->clear();
    cbbSystems->addItems(systems);
    cbbSystems->setCurrentIndex(systems.isEmpty() ? -1 : 0);
  }
  // The title is more than decoration: IBShowReportClick passes it on to FLogic.Show.
  grpTypeReport->setTitle(caption.isEmpty() ? QStringLiteral("Тип показаний с прибора") : caption);
  cbbSystemsChange();
}

void TfrmAnalysis::cbbSystemsChange() {
  const int index = cbbSystems->currentIndex();
  // A radio cannot be unchecked while it is exclusive.
  rbCH->setAutoExclusive(false);
  rbGVS->setAutoExclusive(false);
  // Switching exclusivity off first allows both radios to end up unchecked when neither test holds
  // for the index, as may be the case for -1 with no systems. Show later reads the state of rbGVS,
  // not the index alone.
  rbCH->setChecked(TFormDriverAnalysis::HeatingSystem(index));
  rbGVS->setChecked(TFormDriverAnalysis::HotWaterSystem(index));
  rbCH->setAutoExclusive(true);
  rbGVS->setAutoExclusive(true);
}

void TfrmAnalysis::chkAnalysisTemperatureClick() {
  const bool analysis = chkAnalysisTemperature->isChecked();
  pgcAnalysis->tabBar()->setVisible(analysis);
  // With the tab bar hidden the operator could not leave the statistics page, so the chart page is
  // brought back.
  if (!analysis)
    pgcAnalysis->setCurrentWidget(tsGraphics);
}

void TfrmAnalysis::IBShowReportClick() {
  QString error;
  bool ok = false;
  {
    TBusyGuard busy = Busy();
    const double up = TFormDriverAnalysis::Moment(dtpUp->date(), dtpUpTime->time());
    const double down = TFormDriverAnalysis::Moment(dtpDown->date(), dtpDownTime->time());
    ok = FLogic.Show(chtChart, cbbSystems->currentIndex(), grpTypeReport->title(), up, down,
                     chkAnalysisTemperature->isChecked(), rbGVS->isChecked(), error);
    // The texts are refreshed on failure too, so the page matches what FLogic holds after this
    // attempt. The busy guard ends with this block, before any message box opens.
    ShowTexts(FLogic.Texts());
  }
  if (!ok)
    MessageBox(QMessageBox::Critical, error);
}

void TfrmAnalysis::ShowTexts(const charts::TAnalysisTexts &texts) {
  lblAssayTitle->setText(texts.Title);
  lblAssayPeriod->setText(texts.Period);
  lblAssayMessage->setText(texts.Message);
  mmoText->setPlainText(texts.Text);
  mmoText->setVisible(!texts.Text.isEmpty());
}

bool TfrmAnalysis::ExportPdf(const QString &path, QString &error) const {
  // Checked before the writer exists, so an empty chart leaves no file behind.
  if (chtChart->Spec().Empty()) {
    error = QStringLiteral("Нет графика для печати. Пожалуйста, постройте график.");
    return false;
  }
  // A chart drawn just now lays itself out through posted events; the
  // operator's input waits for the export to end.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QPdfWriter pdf(path);
  pdf.setTitle(windowTitle());
  pdf.setCreator(QStringLiteral("ОРВЕНТ"));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageOrientation(QPageLayout::Landscape);
  pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  // Page size, margins and resolution must be set before painter.begin(), which fixes the page. A4
  // landscape less 10 mm on each side is 277 by 190 mm, about 1636 by 1122 dots at 150 per inch.
  pdf.setResolution(150);
  QPainter painter;
  if (!painter.begin(&pdf)) {
    error = QStringLiteral("Не удалось создать файл \"%1\".").arg(QDir::toNativeSeparators(path));
    return false;
  }
  // The chart as the operator sees it (zoom, hidden series), fit to the page.
  const QRect page = painter.viewport();
  // The smaller of the two scales is used. A chart view of 800 by 600 pixels on a page of 1636 by
  // 1122 dots has scales 2.05 and 1.87, so it is drawn about 1496 by 1122.
  chtChart->render(&painter, QRectF(page), chtChart->viewport()->rect(), Qt::KeepAspectRatio);
  // Ending the painter completes the PDF, which the caller opens by its path straight after this
  // method returns.
  painter.end();
  return true;
}

void TfrmAnalysis::IBExportClick() {
  // The directory gets a unique name and is removed with its contents when this method returns.
  // Whatever shows the PDF, FPreviewShow included, therefore has to be done with the file before
  // it returns.
  QTemporaryDir temp(QDir::temp().filePath(QStringLiteral("orvent-chart-XXXXXX")));
  const QString path = temp.path() + QStringLiteral("/График.pdf");
  QString error;
  bool ok = false;
  {
    TBusyGuard busy = Busy();
    // An invalid directory short-circuits the export, and the message for that case is set just
    // below.
    ok = temp.isValid() && ExportPdf(path, error);
    if (!temp.isValid())
      error = QStringLiteral("Не удалось создать временную папку для печати.");
  }
  if (!ok) {
    MessageBox(QMessageBox::Critical, error);
    return;
  }
  if (FPreviewShow) {
    FPreviewShow(path);
    return;
  }
  TOptionsPrint print;
  print.CountOfCopy = 1;
  TPrintOutputUi(this).ShowPreview(path, windowTitle(), print);
}

void TfrmAnalysis::mniShowObjectContractClick() {
  TUIARMfrmMain *ui = FTree->UI();
  // The kept node id is resolved at the moment of the click instead of storing a terminal pointer,
  // which a tree reload would leave stale. No panel UI, no current category or a node without a
  // terminal all lead to the warning.
  TTerminal *terminal = ui && ui->CurrentCategory() ? NodeRecordsOf(ui->CurrentCategory()->Store(), FPopupNode).Terminal
                                                   : nullptr;
  if (!terminal) {
    MessageBox(QMessageBox::Warning, QStringLiteral("Выберите терминал или объект учета."));
    return;
  }
  // FContract is kept so that LoadTree and the destructor can close this window before the
  // terminal it was given disappears. As a QPointer it becomes null by itself when the window is
  // deleted.
  FContract = TCoreForm::ShowSingle<TfrmContract>(this, FormDriver());
  FContract->SetTerminal(terminal);
}

ORVENT_MAIN_ENTRY("ibtnAssay", [](TfrmMain &main, QObject *) {
  TCoreForm::ShowSingle<TfrmAnalysis>(&main, main.FormDriver());
})
