#include "ui/Main.h"

#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/Proto.h"
#include "startup/Main.h"
#include "ui/Auth.h"
#include "ui/BusyGuard.h"
#include "ui/HintDevice.h"
#include "ui/HintTerminal.h"
#include "ui/ImageButton.h"
#include "ui/PromoBrowser.h"
#include "ui/TreeView.h"
#include "ui/Updates.h"

#include "controller/ReportViews.h"
#include "print/Print.h"
#include "ui/Messages.h"
#include "ui/PrintPreview.h"
#include "ui/ReportList.h"
#include "ui/ReportViewAdapters.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

TfrmMain *gfrmMain = nullptr;

const QString kTitle = QStringLiteral("ОРВЕНТ");
const QString kConnectionLost = QStringLiteral("Соединение с сервером было потеряно!");
const QString kNoData = QStringLiteral(
    "За выбранный период на сервере отсутствуют данные!\r\nПожалуйста, попробуйте указать другой временной диапазон.");
const QString kNoFilterItem =
    QStringLiteral("Не выбран ни один элемент поиска-фильтра. Последнее действие отменено.");

// The window states as the options keep them.
enum : quint8 { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

// Debugger trace lines of the timers.
void Trace(const QString &what) {
  const QString line = QStringLiteral(" : ") + DateTimeToStr(NowDays()) + QStringLiteral(" : ") + what;
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// The news and events list: a date column, a text column, a picture by
// status, and the message of each row.
class TMessagesList : public INewsList {
public:
  explicit TMessagesList(QTreeWidget *list) : FList(list) {}
  void BeginUpdate() override { FList->setUpdatesEnabled(false); }
  void Clear() override { FList->clear(); }
  void AddItem(const QString &caption, const QString &text, int imageIndex, const TORVENTMessage *message) override {
    static const QStyle::StandardPixmap kNews[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxWarning,
                                                   QStyle::SP_MessageBoxCritical};
    auto *item = new QTreeWidgetItem(FList, {caption, text});
    if (imageIndex >= 0 && imageIndex < 3)
      item->setIcon(0, FList->style()->standardIcon(kNews[imageIndex]));
    item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(message)));
  }
  void FitColumns() override {
    for (int c = 0; c < FList->columnCount(); ++c)
      FList->resizeColumnToContents(c);
  }
  void EndUpdate() override { FList->setUpdatesEnabled(true); }

private:
  QTreeWidget *FList;
};

class TStatusPanelsView : public IStatusPanels {
public:
  explicit TStatusPanelsView(const QList<QLabel *> &panels) : FPanels(panels) {}
  void SetPanelText(int index, const QString &text) override {
    if (index >= 0 && index < FPanels.size())
      FPanels[index]->setText(text);
  }

private:
  QList<QLabel *> FPanels;
};

// The first cell of a report row as a moment: a date and time, a date, or
// a month ("MM.yyyy", its first day).
bool RowMoment(const QString &text, double &days) {
  const QString t = text.trimmed();
  if (TryStrToDateTime(t, days) || TryStrToDate(t, days))
    return true;
  const QDate month = QDate::fromString(t, QStringLiteral("MM.yyyy"));
  if (month.isValid()) {
    days = DateToDays(month);
    return true;
  }
  return false;
}

} // namespace

// The adapters the controller fills the widgets through.
struct TfrmMain::TViews {
  std::unique_ptr<TMessagesList> Messages;
  std::unique_ptr<TStatusPanelsView> Status;
  std::unique_ptr<TComboBoxView> Systems;
  std::unique_ptr<TDateTimePickerView> Up;
  std::unique_ptr<TDateTimePickerView> Down;
  std::unique_ptr<TLabelView> LabelUp;
  std::unique_ptr<TLabelView> LabelDown;
  std::unique_ptr<TPopupMenuView> Columns;
  std::unique_ptr<TPrintOutputUi> PrintOutput;
};

const QColor &TfrmMain::WindowColor() {
  static const QColor color(0xC2, 0xE1, 0xFF); // 16769474 as BGR
  return color;
}

QString TfrmMain::SupportContacts() {
  return QStringLiteral("Служба технической поддержки:\r\nтел.: 8-800-000-00-00, +7 (000) 000-00-00\r\n"
                        "эл. почта: support@orvent.example\r\nпн–пт с 9:00 до 18:00 (МСК)");
}

TfrmMain *TfrmMain::Instance() { return gfrmMain; }

TfrmMain::TfrmMain(TCore *core, QWidget *parent)
    : QMainWindow(parent), FCore(core), FBusy(new TBusyState(this)), FViews(std::make_unique<TViews>()) {
  gfrmMain = this;
  FormCreate();
}

TfrmMain::~TfrmMain() {
  tmrPing->stop();
  tmrPings->stop();
  if (FfrmMessages)
    delete FfrmMessages.data();
  if (FFormDriver) {
    FFormDriver->StopPromoTimer();
    FFormDriver->SetPromoBrowser(nullptr);
    FFormDriver->SetUpdateNotice({});
  }
  // The tree lets go of the category before the presenter frees it.
  if (FUI && FUI->CurrentCategory())
    FUI->CurrentCategory()->ClearTree();
  FUI.reset();
  FFormDriver.reset();
  if (gfrmMain == this)
    gfrmMain = nullptr;
}

// ---------------------------------------------------------------------------
// Creation

void TfrmMain::FormCreate() {
  FStartApp = true;
  FFirstClick = true;
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(kTitle);
  setMinimumSize(792, 592);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WindowColor());
  setPalette(pal);
  setAutoFillBackground(true);

  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PTop = new QWidget(central);
  PTop->setObjectName(QStringLiteral("PTop"));
  PTop->setFixedHeight(90);
  PTop->setAutoFillBackground(true);
  PTop->setEnabled(false);
  BuildTop(PTop);
  layout->addWidget(PTop);

  PCLient = new QWidget(central);
  PCLient->setObjectName(QStringLiteral("PCLient"));
  PCLient->setMinimumSize(780, 450);
  PCLient->setEnabled(false);
  auto *clientLayout = new QVBoxLayout(PCLient);
  clientLayout->setContentsMargins(4, 0, 4, 2);
  splBottom = new QSplitter(Qt::Vertical, PCLient);
  splBottom->setObjectName(QStringLiteral("splBottom"));
  splBottom->setChildrenCollapsible(false);
  splLeft = new QSplitter(Qt::Horizontal, splBottom);
  splLeft->setObjectName(QStringLiteral("splLeft"));
  splLeft->setChildrenCollapsible(false);
  splLeft->setMinimumHeight(kLeftPanelMinHeight + 10);
  PLeft = new QWidget(splLeft);
  PLeft->setObjectName(QStringLiteral("PLeft"));
  PLeft->setMinimumSize(200, kLeftPanelMinHeight);
  BuildLeft(PLeft);
  PRight = new QWidget(splLeft);
  PRight->setObjectName(QStringLiteral("PRight"));
  PRight->setMinimumSize(kRightPanelMinWidth, 400);
  BuildRight(PRight);
  splLeft->setStretchFactor(0, 0);
  splLeft->setStretchFactor(1, 1);
  PBottom = new QWidget(splBottom);
  PBottom->setObjectName(QStringLiteral("PBottom"));
  PBottom->setMinimumHeight(40);
  BuildBottom(PBottom);
  splBottom->setStretchFactor(0, 1);
  splBottom->setStretchFactor(1, 0);
  clientLayout->addWidget(splBottom);
  layout->addWidget(PCLient, 1);
  setCentralWidget(central);
  BuildStatusBar();
  BuildMenus();

  tmrPing = new QTimer(this);
  tmrPing->setObjectName(QStringLiteral("tmrPing"));
  tmrPing->setInterval(kPingIntervalMs);
  connect(tmrPing, &QTimer::timeout, this, &TfrmMain::tmrPingTimer);
  tmrPings = new QTimer(this);
  tmrPings->setObjectName(QStringLiteral("tmrPings"));
  tmrPings->setInterval(TClientOptions::kDefaultPingsInterval);
  connect(tmrPings, &QTimer::timeout, this, &TfrmMain::tmrPingsTimer);

  auto *refresh = new QShortcut(QKeySequence(Qt::Key_F5), this);
  refresh->setObjectName(QStringLiteral("scRefresh"));
  connect(refresh, &QShortcut::activated, this, &TfrmMain::RequestRefresh);

  // The white-label login shows neither the maker's logo nor its site.
  if (FCore && FCore->Options() &&
      FCore->Options()->User().Login.toUpper() == QString::fromUtf8(kWhiteLabelLogin).toUpper()) {
    ILogo->hide();
    LLZORM->hide();
  }

  // The controller of this window and of every window opened from it.
  FFormDriver = std::make_unique<TFormDriverClient>(this);
  if (FCore) {
    FFormDriver->SetLogs(FCore->Logs());
    FFormDriver->SetOptions(dynamic_cast<TClientOptions *>(FCore->Options()));
    FFormDriver->SetDriver(FCore->Driver());
  }
  // The presenter comes with the first load, so these look it up when called.
  FFormDriver->SetSetTerminalInTree([this](const TTerminal *t) {
    return FUI && FTreeView && FUI->SetTerminal(FTreeView, kRootNode, t);
  });
  FFormDriver->SetSetDeviceInTree([this](const TDevice *d) {
    return FUI && FTreeView && FUI->SetDevice(FTreeView, kRootNode, d);
  });
  FFormDriver->SetSetPulseDeviceInTree([this](const TPulseDevice *p) {
    return FUI && FTreeView && FUI->SetPulseDevice(FTreeView, kRootNode, p);
  });
  FFormDriver->SetUpdateNotice([this](pfrmUpdatesParams params) { ShowUpdatesWindow(params, this); });
  FFormDriver->SetPromoBrowser(wbPromo);

  FViews->Messages = std::make_unique<TMessagesList>(lvMessages);
  FViews->Status = std::make_unique<TStatusPanelsView>(FStatusPanels);
  FViews->Systems = std::make_unique<TComboBoxView>(cbbSystems);
  FViews->Up = std::make_unique<TDateTimePickerView>(DTPUp);
  FViews->Down = std::make_unique<TDateTimePickerView>(DTPDown);
  FViews->LabelUp = std::make_unique<TLabelView>(LUpDate);
  FViews->LabelDown = std::make_unique<TLabelView>(LDownDate);
  FViews->Columns = std::make_unique<TPopupMenuView>(pmReportColumns);
  LVReports->SetRedRule([this](int item) { return FFormDriver && FFormDriver->IsReportItemRed(item); });
  FViews->PrintOutput = std::make_unique<TPrintOutputUi>(this);
  FFormDriver->SetPrintOutput(FViews->PrintOutput.get());
  SyncFilterOptionChecks();
  RestoreLayout();
}

TImageButton *TfrmMain::NewImageButton(QWidget *parent, const char *name, const QString &picture,
                                       const QString &hint) {
  auto *button = new TImageButton(parent);
  button->setObjectName(QLatin1String(name));
  SetButtonPictures(button, picture);
  if (!hint.isEmpty())
    button->setToolTip(hint);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

void TfrmMain::BuildTop(QWidget *top) {
  QPalette pal = top->palette();
  pal.setColor(QPalette::Window, WindowColor());
  top->setPalette(pal);
  auto *row = new QHBoxLayout(top);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(6);
  IBUpdateTree = NewImageButton(top, "IBUpdateTree", QStringLiteral("update-tree"),
                                QStringLiteral("Обновить список терминалов с сервера"));
  row->addWidget(IBUpdateTree);
  auto *reports = new QWidget(top);
  auto *reportsRow = new QHBoxLayout(reports);
  reportsRow->setContentsMargins(0, 0, 0, 0);
  reportsRow->setSpacing(0);
  IBReports = NewImageButton(top, "IBReports", QStringLiteral("reports"), QStringLiteral("Отчеты"));
  IBReportsAdd = NewImageButton(top, "IBReportsAdd", QStringLiteral("reports-add"));
  reportsRow->addWidget(IBReports);
  reportsRow->addWidget(IBReportsAdd);
  row->addWidget(reports);
  ibtnAssay = NewImageButton(top, "ibtnAssay", QStringLiteral("assay"), QStringLiteral("Анализ"));
  IBRelogin = NewImageButton(top, "IBRelogin", QStringLiteral("relogin"), QStringLiteral("Сменить пользователя"));
  ibtnControl = NewImageButton(top, "ibtnControl", QStringLiteral("control"), QStringLiteral("Портал управления"));
  IBMap = NewImageButton(top, "IBMap", QStringLiteral("map"), QStringLiteral("Карта"));
  ibtnGraphics = NewImageButton(top, "ibtnGraphics", QStringLiteral("graphics"), QStringLiteral("График"));
  IBOptions = NewImageButton(top, "IBOptions", QStringLiteral("options"), QStringLiteral("Настройки"));
  for (TImageButton *b : {ibtnAssay, IBRelogin, ibtnControl, IBMap, ibtnGraphics, IBOptions})
    row->addWidget(b);
  IBMap->hide();
  ibtnGraphics->hide();
  IBOptions->hide();
  // The analysis window is not part of this version: greyed, never a dead click.
  ibtnAssay->setEnabled(false);
  IBReports->SetDown(true);
  IBReportsAdd->SetDown(true);

  pnlWebBrowser = new QWidget(top);
  pnlWebBrowser->setObjectName(QStringLiteral("pnlWebBrowser"));
  auto *promoLayout = new QVBoxLayout(pnlWebBrowser);
  promoLayout->setContentsMargins(0, 0, 0, 0);
  wbPromo = new TPromoBrowser(pnlWebBrowser);
  promoLayout->addWidget(wbPromo);
  row->addWidget(pnlWebBrowser, 1);

  ILogo = new QLabel(top);
  ILogo->setObjectName(QStringLiteral("ILogo"));
  ILogo->setPixmap(ButtonPicture(QStringLiteral("logo"), ibsNormal));
  row->addWidget(ILogo);
  LLZORM = new QLabel(top);
  LLZORM->setObjectName(QStringLiteral("LLZORM"));
  LLZORM->setToolTip(QStringLiteral("Перейти на сайт компании-разработчика"));
  const QString site = TfrmAuth::SiteAddress();
  LLZORM->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(site.toHtmlEscaped(), QUrl(site).host().toHtmlEscaped()));
  LLZORM->setTextFormat(Qt::RichText);
  LLZORM->setOpenExternalLinks(false);
  connect(LLZORM, &QLabel::linkActivated, this, [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
  row->addWidget(LLZORM);

  connect(IBUpdateTree, &TImageButton::clicked, this, &TfrmMain::RequestRefresh);
  connect(IBReports, &TImageButton::clicked, this, &TfrmMain::IBReportsClick);
  connect(IBReportsAdd, &TImageButton::clicked, this, [this] { ShowMenuBelow(pmReports, IBReports); });
  connect(IBReports, &TImageButton::entered, this, [this] { IBReportsAdd->ShowFocusPicture(); });
  connect(IBReports, &TImageButton::left, this, [this] {
    if (IBReports->Down())
      IBReportsAdd->ShowClickPicture();
    else
      IBReportsAdd->ShowNormalPicture();
  });
  connect(IBRelogin, &TImageButton::clicked, this, &TfrmMain::IBReloginClick);
  connect(ibtnControl, &TImageButton::clicked, this, [] {
    // The control portal: a setting of the installation.
    const QUrl url(qEnvironmentVariable("ORVENT_CONTROL_URL"), QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
      QDesktopServices::openUrl(url);
    else
      QDesktopServices::openUrl(QUrl(TfrmAuth::SiteAddress()));
  });
  connect(ibtnGraphics, &TImageButton::clicked, this, [this] {
    // No chart of the report is drawn in this window yet.
    MessageBox(QMessageBox::Critical,
               QStringLiteral("Нет данных для построения графиков.\r\nПожалуйста, загрузите отчет с сервера!"));
    IBReports->SetDown(true);
    IBReportsAdd->SetDown(true);
  });
}

void TfrmMain::BuildLeft(QWidget *left) {
  auto *column = new QVBoxLayout(left);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(3);
  auto *bar = new QHBoxLayout;
  bar->setSpacing(2);
  cbbTreeFilter = new QComboBox(left);
  cbbTreeFilter->setObjectName(QStringLiteral("cbbTreeFilter"));
  cbbTreeFilter->addItems({QStringLiteral("Узлы учета. Режим показа: Сложный (Адреса)"),
                           QStringLiteral("Узлы учета. Режим показа: Простой"),
                           QStringLiteral("Узлы учета. Режим показа: Сложный (Ведомства)")});
  cbbTreeFilter->setCurrentIndex(tsfServiceProviders);
  cbbTreeFilter->setMinimumContentsLength(10);
  cbbTreeFilter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  bar->addWidget(cbbTreeFilter, 1);
  btnCollapsAll = new QToolButton(left);
  btnCollapsAll->setObjectName(QStringLiteral("btnCollapsAll"));
  btnCollapsAll->setText(QStringLiteral("+"));
  btnCollapsAll->setToolTip(QStringLiteral("Свернуть все"));
  btnExandAll = new QToolButton(left);
  btnExandAll->setObjectName(QStringLiteral("btnExandAll"));
  btnExandAll->setText(QStringLiteral("-"));
  btnExandAll->setToolTip(QStringLiteral("Развернуть все"));
  bar->addWidget(btnCollapsAll);
  bar->addWidget(btnExandAll);
  column->addLayout(bar);

  vstTerminals = new QTreeView(left);
  vstTerminals->setObjectName(QStringLiteral("vstTerminals"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  vstTerminals->setFont(font);
  FTreeView = new TTreeView(vstTerminals);
  column->addWidget(vstTerminals, 1);

  BESearch = new QLineEdit(left);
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
  decoration->setEnabled(false);
  auto *options = BESearch->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  options->setObjectName(QStringLiteral("BESearchRightButton"));
  options->setToolTip(QStringLiteral("Настройка поиска-фильтра. Включите/выключите те опции, которые вам необходимо "
                                     "учитывать/не учитывать при поиске"));
  connect(options, &QAction::triggered, this, [this] { ShowMenuBelow(pmFilterOptions, BESearch); });
  FSearchBox = new TSearchBox(BESearch);
  column->addWidget(BESearch);

  connect(cbbTreeFilter, &QComboBox::currentIndexChanged, this,
          [this] { FBusy->RunWhenIdle(QStringLiteral("refresh"), [this] { RefreshTerminals(false); }); });
  connect(btnCollapsAll, &QToolButton::clicked, this, [this] {
    if (FUI)
      FUI->FullCollapsevstList(FTreeView);
  });
  connect(btnExandAll, &QToolButton::clicked, this, [this] {
    if (FUI)
      FUI->FullExpandvstList(FTreeView);
  });
}

void TfrmMain::BuildRight(QWidget *right) {
  auto *column = new QVBoxLayout(right);
  column->setContentsMargins(0, 4, 0, 0);
  PCWork = new QStackedWidget(right);
  PCWork->setObjectName(QStringLiteral("PCWork"));
  TSNone = new QWidget(PCWork);
  TSNone->setObjectName(QStringLiteral("TSNone"));
  TSReports = new QWidget(PCWork);
  TSReports->setObjectName(QStringLiteral("TSReports"));
  TSReports->setWindowTitle(QStringLiteral("Таблица"));
  TSGraphics = new QWidget(PCWork);
  TSGraphics->setObjectName(QStringLiteral("TSGraphics"));
  TSGraphics->setWindowTitle(QStringLiteral("График"));
  auto *chart = new QWidget(TSGraphics);
  chart->setObjectName(QStringLiteral("chtGraphics"));
  (new QVBoxLayout(TSGraphics))->addWidget(chart);
  TSOptions = new QWidget(PCWork);
  TSOptions->setObjectName(QStringLiteral("TSOptions"));
  for (QWidget *page : {TSNone, TSReports, TSGraphics, TSOptions})
    PCWork->addWidget(page);
  column->addWidget(PCWork);

  // The report page: the system and abnormal-situation choice on the first
  // row; type, period and the buttons on the second; the table below.
  auto *page = new QVBoxLayout(TSReports);
  page->setContentsMargins(0, 0, 0, 0);
  auto *first = new QHBoxLayout;
  LSystems = new QLabel(QStringLiteral("Выбор:"), TSReports);
  LSystems->setObjectName(QStringLiteral("LSystems"));
  cbbSystems = new QComboBox(TSReports);
  cbbSystems->setObjectName(QStringLiteral("cbbSystems"));
  cbbSystems->setMinimumContentsLength(12);
  cbbSystems->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ChBErrors = new QCheckBox(QStringLiteral("Нештатные ситуации"), TSReports);
  ChBErrors->setObjectName(QStringLiteral("ChBErrors"));
  ChBErrors->setToolTip(QStringLiteral("Выбор названия систем"));
  chbErrorsEx = new QCheckBox(QStringLiteral("За месяц (не для печати)"), TSReports);
  chbErrorsEx->setObjectName(QStringLiteral("chbErrorsEx"));
  chbErrorsEx->setEnabled(false);
  first->addWidget(LSystems);
  first->addWidget(cbbSystems, 1);
  first->addSpacing(8);
  first->addWidget(ChBErrors);
  first->addWidget(chbErrorsEx);
  page->addLayout(first);

  auto *second = new QHBoxLayout;
  RGTypeReports = new QGroupBox(QStringLiteral("Тип отчета"), TSReports);
  RGTypeReports->setObjectName(QStringLiteral("RGTypeReports"));
  auto *types = new QGridLayout(RGTypeReports);
  types->setContentsMargins(6, 2, 6, 2);
  FTypeButtons = new QButtonGroup(RGTypeReports);
  const QStringList typeNames = {QStringLiteral("Часовой"), QStringLiteral("Суточный"), QStringLiteral("Месячный"),
                                 QStringLiteral("Произвольный")};
  for (int i = 0; i < typeNames.size(); ++i) {
    auto *radio = new QRadioButton(typeNames[i], RGTypeReports);
    radio->setObjectName(QStringLiteral("RGTypeReports_%1").arg(i));
    FTypeButtons->addButton(radio, i);
    types->addWidget(radio, i % 2, i / 2);
  }
  second->addWidget(RGTypeReports);
  auto *dates = new QGridLayout;
  LUpDate = new QLabel(TSReports);
  LUpDate->setObjectName(QStringLiteral("LUpDate"));
  LDownDate = new QLabel(TSReports);
  LDownDate->setObjectName(QStringLiteral("LDownDate"));
  DTPUp = new QDateTimeEdit(QDateTime::currentDateTime(), TSReports);
  DTPUp->setObjectName(QStringLiteral("DTPUp"));
  DTPUp->setCalendarPopup(true);
  DTPDown = new QDateTimeEdit(QDateTime::currentDateTime(), TSReports);
  DTPDown->setObjectName(QStringLiteral("DTPDown"));
  DTPDown->setCalendarPopup(true);
  for (QWidget *w : {static_cast<QWidget *>(LUpDate), static_cast<QWidget *>(LDownDate),
                     static_cast<QWidget *>(DTPUp), static_cast<QWidget *>(DTPDown)})
    w->hide();
  dates->addWidget(LUpDate, 0, 0);
  dates->addWidget(DTPUp, 0, 1);
  dates->addWidget(LDownDate, 1, 0);
  dates->addWidget(DTPDown, 1, 1);
  second->addSpacing(8);
  second->addLayout(dates);
  second->addStretch(1);
  IBShowReport = NewImageButton(TSReports, "IBShowReport", QStringLiteral("show-report"),
                                QStringLiteral("Загрузить отчет с сервера"));
  IBShowErrors = NewImageButton(TSReports, "IBShowErrors", QStringLiteral("show-errors"),
                                QStringLiteral("Загрузить нештатные ситуации с сервера"));
  IBShowErrors->hide();
  IBShowErrors->setEnabled(false);
  IBExport = NewImageButton(TSReports, "IBExport", QStringLiteral("export"), QStringLiteral("Печать отчета"));
  IBExportAdd = NewImageButton(TSReports, "IBExportAdd", QStringLiteral("export-add"));
  second->addWidget(IBShowReport);
  second->addWidget(IBShowErrors);
  second->addSpacing(8);
  second->addWidget(IBExport);
  second->addWidget(IBExportAdd);
  page->addLayout(second);

  LVReports = new TReportList(TSReports);
  LVReports->setObjectName(QStringLiteral("LVReports"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  LVReports->setFont(font);
  page->addWidget(LVReports, 1);

  connect(cbbSystems, &QComboBox::currentIndexChanged, this, [this] { ReportOptionsChanged(cbbSystems); });
  connect(DTPUp, &QDateTimeEdit::dateTimeChanged, this, [this] { ReportOptionsChanged(DTPUp); });
  connect(DTPDown, &QDateTimeEdit::dateTimeChanged, this, [this] { ReportOptionsChanged(DTPDown); });
  connect(FTypeButtons, &QButtonGroup::idClicked, this, &TfrmMain::RGTypeReportsClick);
  connect(ChBErrors, &QCheckBox::clicked, this, &TfrmMain::ChBErrorsClick);
  connect(chbErrorsEx, &QCheckBox::clicked, this, &TfrmMain::chbErrorsExClick);
  connect(IBShowReport, &TImageButton::clicked, this, &TfrmMain::IBShowReportClick);
  connect(IBShowErrors, &TImageButton::clicked, this, &TfrmMain::IBShowReportClick);
  connect(IBExport, &TImageButton::clicked, this, [this] { IBExportClick(IBExport); });
  connect(IBExportAdd, &TImageButton::clicked, this, [this] { ShowMenuBelow(pmPrintPreview, IBExport); });
  connect(LVReports, &TReportList::ItemDoubleClicked, this, [this](const QString &cell) { LVReportsDblClick(cell); });
  connect(LVReports, &TReportList::HeaderRightClicked, this, [this](int, const QPoint &listPoint) {
    if (!ChBErrors->isChecked())
      FFormDriver->UpdateReportColumns(FViews->Columns.get(), listPoint);
  });
  LVReports->installEventFilter(this);
}

void TfrmMain::BuildBottom(QWidget *bottom) {
  auto *column = new QVBoxLayout(bottom);
  column->setContentsMargins(0, 0, 0, 0);
  lvMessages = new QTreeWidget(bottom);
  lvMessages->setObjectName(QStringLiteral("lvMessages"));
  lvMessages->setColumnCount(2);
  lvMessages->setHeaderLabels({QStringLiteral("Дата"), QStringLiteral("Название")});
  lvMessages->setHeaderHidden(true);
  lvMessages->setRootIsDecorated(false);
  lvMessages->setUniformRowHeights(true);
  lvMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  column->addWidget(lvMessages);
  connect(lvMessages, &QTreeWidget::itemDoubleClicked, this, [this] { lvMessagesDblClick(); });
}

void TfrmMain::BuildStatusBar() {
  QStatusBar *bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  const int widths[] = {250, 50, 350, 200};
  for (int i = 0; i < 4; ++i) {
    auto *panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("StatusBar_Panel%1").arg(i));
    // The panels that stay empty give their room to the counters.
    if (i == 3)
      panel->setMinimumWidth(widths[i]);
    else if (i != 0)
      panel->setMaximumWidth(widths[i]);
    if (i == 0)
      bar->addWidget(panel, 1); // takes what the others leave
    else
      bar->addPermanentWidget(panel);
    FStatusPanels.append(panel);
  }
}

void TfrmMain::BuildMenus() {
  const auto menu = [this](const char *name) {
    auto *m = new QMenu(this);
    m->setObjectName(QLatin1String(name));
    return m;
  };
  const auto item = [](QMenu *m, const char *name, const QString &text) {
    QAction *a = m->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  pmReports = menu("pmReports");
  mniReports = item(pmReports, "mniReports", QStringLiteral("Отчеты"));
  pmReports->setDefaultAction(mniReports);
  mniGeneralReport = item(pmReports, "mniGeneralReport", QStringLiteral("Сводный отчет по группе приборов..."));
  mniMassPrinting = item(pmReports, "mniMassPrinting", QStringLiteral("Массовая печать отчетов..."));
  mniMassPrinting->setVisible(false);
  connect(mniReports, &QAction::triggered, this, [this] {
    IBReports->SetDown(true);
    IBReportsClick();
  });

  pmPrintPreview = menu("pmPrintPreview");
  mniPrint = item(pmPrintPreview, "mniPrint", QStringLiteral("Печать"));
  pmPrintPreview->setDefaultAction(mniPrint);
  mniPrintToFile = item(pmPrintPreview, "mniPrintToFile", QStringLiteral("Печать в файл"));
  pmPrintPreview->addSeparator();
  mniPreview = item(pmPrintPreview, "mniPreview", QStringLiteral("Предпросмотр"));
  pmPrintPreview->addSeparator();
  mniPrintOptions = item(pmPrintPreview, "mniPrintOptions", QStringLiteral("Настройки печати..."));
  for (QAction *a : {mniPrint, mniPrintToFile, mniPreview})
    connect(a, &QAction::triggered, this, [this, a] { IBExportClick(a); });

  pmDeviceParam = menu("pmDeviceParam");
  mniShowParams = item(pmDeviceParam, "mniShowParams", QStringLiteral("Параметры прибора..."));
  mniVerification = item(pmDeviceParam, "mniVerification", QStringLiteral("Поверка..."));
  pmObjectContract = menu("pmObjectContract");
  mniShowObjectContract =
      item(pmObjectContract, "mniShowObjectContract", QStringLiteral("Договор на обслуживание объекта..."));
  pmReportColumns = menu("pmReportColumns");

  // Their windows are not part of this version: shown greyed rather than
  // offered and doing nothing.
  for (QAction *a : {mniGeneralReport, mniPrintOptions, mniShowParams, mniVerification, mniShowObjectContract})
    a->setEnabled(false);

  pmFilterOptions = menu("pmFilterOptions");
  const struct {
    const char *name;
    const char *text;
    bool separatorBefore;
  } filters[] = {
      {"mniBySerial", "По серийному номеру терминалов", false},
      {"mniByAddress", "По адресу установки терминалов", false},
      {"mniByObjectName", "По названию объекта установки терминалов", false},
      {"mniByObjectType", "По типу объекта установки терминалов", false},
      {"mniByTerminalOperator", "По оператору связи терминалов", false},
      {"mniByDeviceSerial", "По серийному номеру подключенных к терминалам приборов", true},
      {"mniByDeviceType", "По названию подключенных к терминалам приборов", false},
      {"mniByDeviceGroup", "По типу подключенных к терминалам приборов", false},
      {"mniByObjectServiceProvider", "По обслуживающей организации", true},
  };
  for (const auto &f : filters) {
    if (f.separatorBefore)
      pmFilterOptions->addSeparator();
    QAction *a = item(pmFilterOptions, f.name, QString::fromUtf8(f.text));
    a->setCheckable(true);
    FFilterItems.append(a);
    connect(a, &QAction::triggered, this, [this, a] { BESearchItemOptionsClick(a); });
  }
  connect(pmFilterOptions, &QMenu::aboutToShow, this, &TfrmMain::pmFilterOptionsPopup);
}

// ---------------------------------------------------------------------------
// Layout and the options

QRect TfrmMain::NormalBounds() const { return FNormalBounds.isValid() ? FNormalBounds : geometry(); }

void TfrmMain::RestoreLayout() {
  TClientOptions *options = FFormDriver ? FFormDriver->Options() : nullptr;
  if (!options)
    return;
  const TOptionsForm &form = options->Forms().frmMain;
  QRect bounds(form.Windows.Left, form.Windows.Top, std::max(form.Windows.Width, minimumWidth()),
               std::max(form.Windows.Height, minimumHeight()));
  // A place on no screen (a monitor gone since) comes back on the primary one.
  bool visible = false;
  for (QScreen *screen : QGuiApplication::screens())
    visible = visible || screen->availableGeometry().intersects(bounds);
  if (!visible && QGuiApplication::primaryScreen())
    bounds.moveTopLeft(QGuiApplication::primaryScreen()->availableGeometry().topLeft());
  setGeometry(bounds);
  FNormalBounds = bounds;
  splLeft->setSizes({std::max(form.LeftPanel.Width, PLeft->minimumWidth()),
                     std::max(bounds.width() - form.LeftPanel.Width, kRightPanelMinWidth)});
  splBottom->setSizes({std::max(bounds.height() - form.BottomPanel.Height, kLeftPanelMinHeight),
                       std::max(form.BottomPanel.Height, PBottom->minimumHeight())});
  if (form.Windows.State == kStateMaximized)
    setWindowState(windowState() | Qt::WindowMaximized);
  tmrPings->setInterval(std::max(options->PingsInterval(), TClientOptions::kMinPingsInterval));

  connect(splLeft, &QSplitter::splitterMoved, this, [this] {
    if (TClientOptions *o = FFormDriver->Options())
      o->Forms().frmMain.LeftPanel.Width = PLeft->width();
  });
  connect(splBottom, &QSplitter::splitterMoved, this, [this] {
    if (TClientOptions *o = FFormDriver->Options())
      o->Forms().frmMain.BottomPanel.Height = PBottom->height();
  });
}

void TfrmMain::StoreLayout() {
  TClientOptions *options = FFormDriver ? FFormDriver->Options() : nullptr;
  if (!options)
    return;
  TOptionsForm &form = options->Forms().frmMain;
  // The last bounds the window had when neither maximised nor minimised.
  const QRect bounds = NormalBounds();
  form.Windows.Left = std::max(bounds.left(), 0);
  form.Windows.Top = std::max(bounds.top(), 0);
  form.Windows.Height = bounds.height();
  form.Windows.Width = bounds.width();
  const Qt::WindowStates state = windowState();
  form.Windows.State = state & Qt::WindowMaximized   ? kStateMaximized
                       : state & Qt::WindowMinimized ? kStateMinimized
                                                     : kStateNormal;
  if (PLeft->width() > 0)
    form.LeftPanel.Width = PLeft->width();
  if (PBottom->height() > 0)
    form.BottomPanel.Height = PBottom->height();
}

void TfrmMain::moveEvent(QMoveEvent *event) {
  QMainWindow::moveEvent(event);
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) && isVisible())
    FNormalBounds = geometry();
}

void TfrmMain::resizeEvent(QResizeEvent *event) {
  QMainWindow::resizeEvent(event);
  if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) && isVisible())
    FNormalBounds = geometry();
}

bool TfrmMain::event(QEvent *event) {
  if (event->type() == QEvent::Show && FStartApp)
    QTimer::singleShot(0, this, &TfrmMain::FormActivate);
  return QMainWindow::event(event);
}

void TfrmMain::closeEvent(QCloseEvent *event) {
  FClosing = true;
  tmrPing->stop();
  tmrPings->stop();
  StoreLayout();
  if (FfrmMessages)
    FfrmMessages->close();
  QMainWindow::closeEvent(event);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
  if (watched == LVReports && event->type() == QEvent::Resize && FFormDriver)
    FFormDriver->ListViewResize(LVReports);
  return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Messages

void TfrmMain::MessageBox(QMessageBox::Icon icon, const QString &text) {
  if (FMessageBoxShow) {
    FMessageBoxShow(icon, text);
    return;
  }
  QMessageBox box(icon, kTitle, text, QMessageBox::Ok, this);
  box.exec();
}

void TfrmMain::SetStatusText(int panel, const QString &text) { FViews->Status->SetPanelText(panel, text); }

void TfrmMain::ShowMenuBelow(QMenu *menu, QWidget *anchor) {
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// ---------------------------------------------------------------------------
// Session

void TfrmMain::FormActivate() {
  if (!FStartApp || FClosing)
    return;
  FStartApp = false;
  SetActivePage(nullptr);
  if (TClientOptions *options = FFormDriver->Options())
    tmrPings->setInterval(std::max(options->PingsInterval(), TClientOptions::kMinPingsInterval));
  SetReportTypeIndex(rtDaily);
  ReportOptionsChanged(RGTypeReports);
  setWindowTitle(QStringLiteral("ОРВЕНТ v") + FFormDriver->SelfVersion().Text());
  StartSession();
}

void TfrmMain::StartSession() {
  if (FClosing)
    return;
  bool close = false;
  {
    TBusyGuard busy(*FBusy);
    const TCheckVersionType check = FFormDriver->CheckVersion();
    if (check == cvtNewYesBlock) {
      MessageBox(QMessageBox::Critical,
                 QStringLiteral("Внимание!\r\n\r\nВаша версия ПО не совместима с текущим сетевым протоколом передачи "
                                "данных. Пожалуйста, установите новую версию ПО.\r\nНовая версия всегда доступна на "
                                "сайте компании-разработчика.\r\n\r\nПрограмма будет закрыта.\r\n\r\n") +
                     SupportContacts());
      close = true;
    } else if (!FFormDriver->UpdateLoginInfo(FViews->Status.get())) {
      MessageBox(QMessageBox::Critical,
                 QStringLiteral("Внимание!\r\n\r\nНевозможно определить тип авторизованного пользователя. "
                                "\r\n\r\nПрограмма будет закрыта.\r\n\r\n") +
                     SupportContacts());
      close = true;
    } else {
      RefreshTerminals(true);
      vstTerminals->setFocus();
      // The promos come after the tree: the operator waits for the tree only.
      if (FCore)
        FFormDriver->UpdatePromos(FCore->WorkDir() + QStringLiteral("promo/"));
    }
  }
  if (close)
    QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmMain::AttachCategory() {
  TARMClientCategory *category = FUI->CurrentCategory();
  category->SetSearchComponent(FSearchBox);
  if (TClientOptions *options = FFormDriver->Options())
    category->SetTerminalFilter(&options->TerminalFilter());
  category->SetLogs(FFormDriver->Logs());
  category->SetPopupMenu(nullptr);
  category->OnServiceProviderClick = [](const TServiceProvider &, TVTNodeHitInfo &hit) { hit.Handled = true; };
  category->OnAddressClick = [](const TAddress &, TVTNodeHitInfo &hit) { hit.Handled = true; };
  const auto objectClick = [this](TVTNodeHitInfo &hit) {
    hit.PopupMenu = hit.Button == Qt::RightButton ? pmObjectContract : nullptr;
  };
  category->OnObjectClick = [objectClick](const TTerminalObject &, TVTNodeHitInfo &hit) { objectClick(hit); };
  category->OnTerminalClick = [objectClick](const TTerminal &, TVTNodeHitInfo &hit) { objectClick(hit); };
  category->OnDeviceClick = [this](const TDevice &device, TVTNodeHitInfo &hit) {
    hit.PopupMenu = nullptr;
    if (hit.Button != Qt::RightButton)
      return;
    hit.PopupMenu = pmDeviceParam;
    mniShowParams->setVisible(device.Group == dvgHeatMeter);
  };
  // No menu of their own: never the one left over from another node.
  category->OnObjectsGroupClick = [](const TGroupObject &, TVTNodeHitInfo &hit) { hit.PopupMenu = nullptr; };
  category->OnPulseChannelClick = [](const TPulseChannel &, TVTNodeHitInfo &hit) { hit.PopupMenu = nullptr; };
  FUI->UpdateCountersEvent = [this](const QString &counters) { SetStatusText(0, counters); };
  FTreeView->AttachHints(FUI.get());
  category->SetShowSignalLevel(true);
}

void TfrmMain::ConnectTreeSelection() {
  QItemSelectionModel *selection = vstTerminals->selectionModel();
  if (!selection || selection == FSelectionModel)
    return;
  FSelectionModel = selection;
  connect(selection, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
    if (FBusy->Busy() && !current.isValid())
      return; // a reload in progress; the refresh selects again at its end
    const QModelIndex first = current.sibling(current.row(), 0);
    vstTerminalsChange(first.isValid() ? first.data(TCategoryModel::NodeRole).toInt() : kNoNode);
  });
}

void TfrmMain::RefreshTerminals(bool firstLoad) {
  if (FClosing)
    return;
  bool ok = false;
  {
    TBusyGuard busy(*FBusy);
    tmrPing->stop();
    tmrPings->stop();
    PCLient->setEnabled(false);
    PTop->setEnabled(false);
    PRight->setEnabled(false);
    SetActivePage(nullptr);
    // The records the selection pointed at are about to be replaced.
    FSelectedNode = kNoNode;
    ClearReportPanel();
    const QString search = BESearch->text();

    if (!FUI) {
      FUI = std::make_unique<TUIARMfrmMain>(this);
      FUI->SetForm(this);
      FUI->SetLogs(FFormDriver->Logs());
      FUI->SetDriver(FFormDriver->DriverClient());
      FUI->SetHintWindows(std::make_unique<TfrmHintTerminal>(), std::make_unique<TfrmHintDevice>());
    }
    FUI->HideHints();
    const bool created = FUI->SelectCategory(static_cast<TTreeShowDisplayFilter>(cbbTreeFilter->currentIndex()));
    if (created)
      AttachCategory();
    if (TARMClientCategory *category = FUI->CurrentCategory()) {
      // The login kind may differ after a re-login.
      category->SetWithoutServiceProvider(!FFormDriver->IsLoginAdmin());
      const bool full = created || firstLoad;
      ok = full ? FUI->LoadvstList(FTreeView) : FUI->UpdatevstList(FTreeView);
      ConnectTreeSelection();
      // A full load clears the search; the operator's text stays applied.
      if (full && !search.isEmpty()) {
        FSearchBox->SetText(search);
        category->SearchComponentChange();
      }
    }
    if (ok) {
      FUI->UpdateTerminalsPing(FTreeView);
      FFormDriver->UpdateNews(FViews->Messages.get());
      FFormDriver->UpdateMessages(FViews->Messages.get(), FUI->Terminals());
      GrowBottomPanel();
    } else {
      const QString reason = FUI->LastError();
      MessageBox(QMessageBox::Critical, QStringLiteral("Не удалось загрузить список терминалов с сервера.") +
                                            (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
    }
    if (auto *messages = qobject_cast<TfrmMessages *>(FfrmMessages.data()))
      messages->FormActivate();
    PCLient->setEnabled(true);
    PTop->setEnabled(true);
    tmrPing->start();
    tmrPings->start();
  }
  // The selection the tree kept across the refill.
  const QModelIndex current = vstTerminals->currentIndex();
  if (current.isValid())
    vstTerminalsChange(current.sibling(current.row(), 0).data(TCategoryModel::NodeRole).toInt());
  emit TerminalsRefreshed(ok);
}

void TfrmMain::RequestRefresh() {
  if (FClosing)
    return;
  FBusy->RunWhenIdle(QStringLiteral("refresh"), [this] { RefreshTerminals(false); });
}

void TfrmMain::GrowBottomPanel() {
  const int rows = lvMessages->topLevelItemCount();
  if (rows == 0)
    return;
  const int rowHeight = std::max(lvMessages->sizeHintForRow(0), lvMessages->fontMetrics().height());
  const int needed = rows * rowHeight + 2 * lvMessages->frameWidth() + 4;
  if (PBottom->height() >= needed)
    return;
  // Grown in steps of 10 pixels as far as half the client panel at most.
  const int limit = std::max(PBottom->minimumHeight(), splBottom->height() / 2);
  int height = PBottom->height();
  while (height < needed && height + 10 <= limit)
    height += 10;
  const int total = splBottom->height();
  splBottom->setSizes({total - height, height});
}

void TfrmMain::LoseSession() {
  tmrPings->stop();
  PCLient->setEnabled(false);
  PRight->setEnabled(false);
  PTop->setEnabled(true);
  SetActivePage(nullptr);
  FSelectedNode = kNoNode;
  ClearReportPanel();
  if (FUI) {
    FUI->HideHints();
    if (TARMClientCategory *category = FUI->CurrentCategory())
      category->ClearTree();
  }
  lvMessages->clear();
}

void TfrmMain::tmrPingTimer() {
  tmrPing->stop();
  TDriver *driver = FFormDriver->Driver();
  if (FBusy->Busy() || (driver && driver->Client() && driver->Client()->Active())) {
    tmrPing->start();
    return;
  }
  Trace(QStringLiteral("TfrmMain.tmrPing."));
  LoseSession();
  MessageBox(QMessageBox::Critical, kConnectionLost);
  if (FCore && !FClosing && FCore->Authorization())
    StartSession();
}

void TfrmMain::tmrPingsTimer() {
  if (!FFormDriver || !FUI || FBusy->Busy())
    return;
  TDriver *driver = FFormDriver->Driver();
  if (!driver || !driver->Client() || !driver->Client()->Active())
    return;
  Trace(QStringLiteral("TfrmMain.tmrPingsTimer."));
  TBusyGuard busy(*FBusy, {}, false);
  FUI->UpdateTerminalsPing(FTreeView);
  if (!FfrmMessages) {
    FFormDriver->UpdateNews(FViews->Messages.get());
    FFormDriver->UpdateMessages(FViews->Messages.get(), FUI->Terminals());
  }
}

void TfrmMain::IBReloginClick() {
  if (FBusy->Busy())
    return;
  tmrPing->stop();
  tmrPings->stop();
  LoseSession();
  if (FCore && FCore->Authorization())
    StartSession();
}

// ---------------------------------------------------------------------------
// Tree and report

QWidget *TfrmMain::ActivePage() const {
  QWidget *page = PCWork->currentWidget();
  return page == TSNone ? nullptr : page;
}

void TfrmMain::SetActivePage(QWidget *page) { PCWork->setCurrentWidget(page ? page : TSNone); }

int TfrmMain::ReportTypeIndex() const { return FTypeButtons->checkedId(); }

void TfrmMain::SetReportTypeIndex(int index) {
  if (QAbstractButton *button = FTypeButtons->button(index))
    button->setChecked(true);
}

void TfrmMain::ClearReportList() { LVReports->Clear(); }

void TfrmMain::ClearReportPanel() {
  const QSignalBlocker block(cbbSystems);
  cbbSystems->clear();
  ClearReportList();
}

TDevice *TfrmMain::SelectedDevice() const {
  if (!FUI || FSelectedNode == kNoNode)
    return nullptr;
  return FUI->GetDevice(FTreeView, FSelectedNode, true);
}

void TfrmMain::vstTerminalsChange(TNodeId node) {
  if (FClosing)
    return;
  TBusyGuard busy(*FBusy, {}, true);
  FSelectedNode = kNoNode;
  PRight->setEnabled(false);
  ClearReportPanel();
  bool shown = false;
  if (node != kNoNode && FUI) {
    FSelectedNode = node;
    FChangeReportOptions = true;
    TDevice *device = FUI->GetDevice(FTreeView, node, true);
    if (device) {
      QString caption;
      bool ok = false;
      {
        const QSignalBlocker block(cbbSystems);
        ok = FFormDriver->UpdateSystems(device, FViews->Systems.get(), caption);
      }
      if (ok) {
        if (!caption.isEmpty())
          LSystems->setText(caption);
        SetActivePage(TSReports);
        shown = true;
        if (IBReports->Down())
          IBReportsClick();
      }
    }
  }
  if (!shown)
    SetActivePage(nullptr);
  PRight->setEnabled(true);
}

void TfrmMain::IBReportsClick() {
  IBReportsAdd->SetDown(true);
  if (!SelectedDevice()) {
    PRight->setEnabled(false);
    SetActivePage(nullptr);
    return;
  }
  ChBErrors->setVisible(true);
  chbErrorsEx->setVisible(true);
  IBExport->setVisible(true);
  IBExportAdd->setVisible(true);
  LVReports->header()->setVisible(true);
}

void TfrmMain::ReportOptionsChanged(QObject *sender) {
  FChangeReportOptions = true;
  if (sender == RGTypeReports) {
    const int type = ReportTypeIndex();
    if (type >= 0)
      FFormDriver->UpdataDateTime(static_cast<TReportType>(type), FViews->Up.get(), FViews->Down.get(),
                                  FViews->LabelUp.get(), FViews->LabelDown.get());
  } else if (sender == DTPUp) {
    FFormDriver->OnDateTimePickerChange(FViews->Up.get());
  } else if (sender == DTPDown) {
    FFormDriver->OnDateTimePickerChange(FViews->Down.get());
  }
}

void TfrmMain::RGTypeReportsClick() { ReportOptionsChanged(RGTypeReports); }

void TfrmMain::ChBErrorsClick() {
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
    IBExport->setEnabled(true);
    IBExport->show();
    IBExportAdd->setEnabled(true);
    IBExportAdd->show();
  }
}

void TfrmMain::chbErrorsExClick() {
  // The month view of abnormal situations cannot be printed.
  const bool month = chbErrorsEx->isChecked();
  SetReportTypeIndex(month ? rtDaily : rtHour);
  ReportOptionsChanged(RGTypeReports);
  IBExport->setEnabled(!month);
  IBExport->setVisible(!month);
  IBExportAdd->setEnabled(!month);
  IBExportAdd->setVisible(!month);
}

void TfrmMain::IBShowReportClick() {
  const bool ok = LoadReport();
  emit ReportLoaded(ok);
}

bool TfrmMain::LoadReport() {
  if (FBusy->Busy())
    return false;
  TBusyGuard busy(*FBusy, {PRight});
  FChangeReportOptions = false;
  ClearReportList();
  const QString system = cbbSystems->currentText();
  if (system.contains(QStringLiteral("РЕЗЕРВ"))) {
    MessageBox(QMessageBox::Warning,
               QStringLiteral("Данная система неактивна!\r\nПожалуйста, выберите другую систему."));
    return false;
  }
  if (cbbSystems->currentIndex() < 0 || system.isEmpty()) {
    MessageBox(QMessageBox::Critical, QStringLiteral("Отсутствует список в поле \"") + LSystems->text() +
                                          QStringLiteral("\"!\r\nОбратитесь в обслуживающую организацию."));
    return false;
  }
  TDevice *device = SelectedDevice();
  const auto type = static_cast<TReportType>(std::max(ReportTypeIndex(), 0));
  const double up = DateTimeToDays(DTPUp->dateTime());
  const double down = DateTimeToDays(DTPDown->dateTime());
  const bool ok = ChBErrors->isChecked()
                     ? FFormDriver->UpdateReportErrors(LVReports, device, type, system, up, down)
                     : FFormDriver->UpdateReport(LVReports, device, type, system, up, down);
  if (!ok) {
    // An empty abnormal-situation list keeps its one explaining row.
    const bool explained = ChBErrors->isChecked() && LVReports->ItemCount() > 0;
    if (!explained)
      ClearReportList();
    // The driver's reason; none when the server simply had no data.
    const QString reason = FFormDriver->ReportError();
    MessageBox(QMessageBox::Critical, kNoData + (reason.isEmpty() || explained ? QString()
                                                                               : QStringLiteral("\r\n\r\n") + reason));
  }
  return ok;
}

bool TfrmMain::LVReportsDblClick(const QString &firstCell) {
  if (ChBErrors->isChecked() || FBusy->Busy())
    return false;
  double moment = 0;
  if (!RowMoment(firstCell, moment))
    return false;
  int type = ReportTypeIndex();
  switch (type) {
  case rtAny:
  case rtDaily:
    type = rtHour;
    break;
  case rtMonthly:
    type = rtDaily;
    break;
  default:
    return false; // nothing below hourly
  }
  SetReportTypeIndex(type);
  ReportOptionsChanged(RGTypeReports);
  DTPUp->setDateTime(DaysToDateTime(moment));
  IBShowReportClick();
  return true;
}

void TfrmMain::IBExportClick(QObject *sender) {
  if (FChangeReportOptions) {
    MessageBox(QMessageBox::Critical, QStringLiteral("Печать невозможна. Настройки отчета были изменены.\r\nВы "
                                                     "должны перезагрузить отчет с сервера!"));
    return;
  }
  if (FBusy->Busy())
    return;
  TBusyGuard busy(*FBusy, {PRight});
  QString error;
  const bool ok =
      FFormDriver->PrintReport(DefaultTemplatesPath(), sender == mniPreview, sender == mniPrintToFile, error);
  // A model without a print layout fails without a text; the operator still hears why.
  if (!ok)
    MessageBox(QMessageBox::Critical, error.isEmpty() ? TFormDriverClient::PrintNotSupportedText() : error);
}

void TfrmMain::lvMessagesDblClick() {
  if (!FfrmMessages) {
    auto *window = new TfrmMessages(this, FFormDriver.get(), FFormDriver->Messages());
    FfrmMessages = window;
  }
  FfrmMessages->show();
  FfrmMessages->raise();
  QTreeWidgetItem *item = lvMessages->currentItem();
  if (!item)
    return;
  const auto *message = reinterpret_cast<const TORVENTMessage *>(item->data(0, Qt::UserRole).value<quintptr>());
  // Only a message the store still holds.
  const TMessages *store = FFormDriver->Messages();
  for (const TORVENTMessage &m : store->Items)
    if (&m == message) {
      qobject_cast<TfrmMessages *>(FfrmMessages.data())->ShowMessage(&m);
      break;
    }
}

// ---------------------------------------------------------------------------
// Search options

namespace {

bool *FilterFlag(TOptionsTerminalFilter &f, const QString &itemName) {
  static const struct {
    const char *name;
    bool TOptionsTerminalFilter::*flag;
  } kFlags[] = {
      {"mniBySerial", &TOptionsTerminalFilter::BySerial},
      {"mniByAddress", &TOptionsTerminalFilter::ByAddress},
      {"mniByObjectName", &TOptionsTerminalFilter::ByObjectName},
      {"mniByObjectType", &TOptionsTerminalFilter::ByObjectType},
      {"mniByTerminalOperator", &TOptionsTerminalFilter::ByOperatorName},
      {"mniByDeviceSerial", &TOptionsTerminalFilter::ByDeviceSerial},
      {"mniByDeviceType", &TOptionsTerminalFilter::ByDeviceType},
      {"mniByDeviceGroup", &TOptionsTerminalFilter::ByDeviceGroup},
      {"mniByObjectServiceProvider", &TOptionsTerminalFilter::ByObjectServiceProvider},
  };
  for (const auto &k : kFlags)
    if (itemName == QLatin1String(k.name))
      return &(f.*k.flag);
  return nullptr;
}

} // namespace

void TfrmMain::SyncFilterOptionChecks() {
  TClientOptions *options = FFormDriver ? FFormDriver->Options() : nullptr;
  if (!options)
    return;
  for (QAction *item : FFilterItems)
    if (bool *flag = FilterFlag(options->TerminalFilter(), item->objectName()))
      item->setChecked(*flag);
}

void TfrmMain::pmFilterOptionsPopup() { SyncFilterOptionChecks(); }

void TfrmMain::BESearchItemOptionsClick(QAction *item) {
  // A checkable item has flipped already when it was triggered.
  bool any = false;
  for (QAction *a : FFilterItems)
    any = any || a->isChecked();
  if (!any) {
    item->setChecked(true);
    MessageBox(QMessageBox::Critical, kNoFilterItem);
  }
  TClientOptions *options = FFormDriver->Options();
  if (options)
    if (bool *flag = FilterFlag(options->TerminalFilter(), item->objectName()))
      *flag = item->isChecked();
  if (FUI && FUI->CurrentCategory())
    FUI->CurrentCategory()->DoSearch(FTreeView);
}
