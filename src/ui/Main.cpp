/*
 * Builds the main window and runs the operator's session in it: version check, terminal tree,
 * news, reports, pings and a new login after a lost connection. FormCreate makes the widgets and
 * ties them to the controller, which fills the lists through the small adapters below. The first
 * Show event queues FormActivate, and from there StartSession and RefreshTerminals load the data.
 * Longer sequences hold a TBusyGuard on the shared busy state, while a server command may run
 * outside of one, so timers and refreshes ask both Busy() and Commanding(). The selected node
 * refers to the tree's present contents and is dropped before these are replaced.
 */
#include "ui/Main.h"
#include "ui/MainEntries.h"

#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "proto/Proto.h"
#include "startup/Main.h"
#include "ui/Auth.h"
#include "ui/BusyGuard.h"
#include "ui/GraphicsPage.h"
#include "ui/ImageButton.h"
#include "ui/Messages.h"
#include "ui/NamedMenus.h"
#include "ui/NodeRecords.h"
#include "ui/PrintPreview.h"
#include "ui/PromoBrowser.h"
#include "ui/ReportPage.h"
#include "ui/ServerCalls.h"
#include "ui/TerminalTreePanel.h"
#include "ui/TreeView.h"
#include "ui/Updates.h"
#include "ui/WindowLayout.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Set by the constructor and cleared by the destructor, so Instance() is null while no main window
// exists.
TfrmMain *gfrmMain = nullptr;

const QString kTitle = QStringLiteral("ОРВЕНТ");
const QString kConnectionLost = QStringLiteral("Соединение с сервером было потеряно!");

// Trace lines of the timers, for a developer only: standard error stays
// quiet in normal work (QT_LOGGING_RULES="orvent.timers.debug=true" shows them).
Q_LOGGING_CATEGORY(lcTimers, "orvent.timers", QtWarningMsg)
void Trace(const QString &what) { qCDebug(lcTimers).noquote() << DateTimeToStr(NowDays()) << what; }

// The news and events list: a date column, a text column, a picture by
// status, and the message of each row. The columns are refitted whenever
// the list is resized, as the report list's are.
class TMessagesList : public QObject, public INewsList {
public:
  // The list is borrowed. As a QObject this filter detaches itself when destroyed, which happens
  // with the window's members, before its child widgets go.
  explicit TMessagesList(QTreeWidget *list) : FList(list) { list->installEventFilter(this); }
  void BeginUpdate() override { FList->setUpdatesEnabled(false); }
  void Clear() override { FList->clear(); }
  void AddItem(const QString &caption, const QString &text, int imageIndex, const TORVENTMessage *message) override {
    auto *item = new QTreeWidgetItem(FList, {caption, text});
    // The pictures of the events window.
    item->setIcon(0, MessageStatusIcon(imageIndex));
    // The address is kept as a number and serves as an identity: lvMessagesDblClick looks it up in
    // the message store before using the message.
    item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(message)));
  }
  void FitColumns() override {
    for (int c = 0; c < FList->columnCount(); ++c)
      FList->resizeColumnToContents(c);
  }
  void EndUpdate() override { FList->setUpdatesEnabled(true); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == FList && event->type() == QEvent::Resize)
      FitColumns();
    // The event is passed on, so the list still does its own resizing.
    return QObject::eventFilter(watched, event);
  }

private:
  QTreeWidget *FList;
};

// The counters panel: one line where it fits, else two lines broken at a
// "; " near the middle, never cut (a small screen, a long count).
class TCountersLabel : public QLabel {
public:
  explicit TCountersLabel(QWidget *parent) : QLabel(parent) {
    // Its room is what the other panels leave, whatever its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  void SetFullText(const QString &text) {
    FText = text;
    Fit();
  }

protected:
  void resizeEvent(QResizeEvent *event) override {
    QLabel::resizeEvent(event);
    Fit();
  }

private:
  void Fit() {
    QString shown = FText;
    if (fontMetrics().horizontalAdvance(FText) > contentsRect().width()) {
      const QString separator = QStringLiteral("; ");
      // Looks from the middle onwards, then falls back to the last separator before it. "A: 10; B:
      // 20; C: 30" has 19 characters, so the search starts at 9 and finds 12: the lines are "A:
      // 10; B: 20;" and "C: 30". Without a separator the text stays on one line.
      int at = FText.indexOf(separator, FText.size() / 2);
      if (at < 0)
        at = FText.lastIndexOf(separator);
      if (at >= 0)
        shown = FText.left(at + 1) + QLatin1Char('\n') + FText.mid(at + separator.size());
    }
    // Setting a text can cause another layout and resize, which leads back here; an unchanged text
    // ends that circle.
    if (shown != text())
      setText(shown);
  }

  QString FText;
};

class TStatusPanelsView : public IStatusPanels {
public:
  explicit TStatusPanelsView(const QList<QLabel *> &panels) : FPanels(panels) {}
  void SetPanelText(int index, const QString &text) override {
    if (index < 0 || index >= FPanels.size())
      return;
    // setText is not virtual: called through a QLabel pointer it would leave FText as it was, and
    // the next resize would bring the old counters back.
    if (auto *counters = dynamic_cast<TCountersLabel *>(FPanels[index]))
      counters->SetFullText(text);
    else
      FPanels[index]->setText(text);
  }

private:
  QList<QLabel *> FPanels;
};

} // namespace

// The adapters the controller fills the widgets through.
struct TfrmMain::TViews {
  std::unique_ptr<TMessagesList> Messages;
  std::unique_ptr<TStatusPanelsView> Status;
  // The controller gets a plain pointer to this adapter, so the destructor body drops the
  // controller before the views are destroyed.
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
  // The busy state and the views must exist by now: FormCreate passes the first to the panels and
  // fills the second.
  FormCreate();
}

TfrmMain::~TfrmMain() {
  // The timers go first, so that no tick reaches the parts taken down below.
  tmrPing->stop();
  tmrPings->stop();
  // The worker is joined before the controller and the lists go (the
  // program's runner, not ours, is idle by now: no wait outlives the loop).
  if (FOwnServerCalls)
    delete FServerCalls;
  // A runner that belongs to the driver is merely let go of; deleting it here would leave the
  // driver with a dead pointer.
  FServerCalls = nullptr;
  // The messages window was opened with a pointer to the controller, so it has to go before the
  // controller does.
  if (FfrmMessages)
    delete FfrmMessages.data();
  if (FFormDriver) {
    // The promo browser and the update notice belong to this window, so the controller is cut off
    // from them before the teardown continues.
    FFormDriver->StopPromoTimer();
    FFormDriver->SetPromoBrowser(nullptr);
    FFormDriver->SetUpdateNotice({});
  }
  FTreePanel->ReleasePresenter();
  // The panels outlive the controller by their destruction as children.
  FTreePanel->SetFormDriver(nullptr);
  FReportPage->SetFormDriver(nullptr);
  FFormDriver.reset();
  // Another main window may have registered itself meanwhile; its entry is left alone.
  if (gfrmMain == this)
    gfrmMain = nullptr;
}

// ---------------------------------------------------------------------------
// Creation

void TfrmMain::FormCreate() {
  // Makes the first Show event queue FormActivate, which clears the flag again.
  FStartApp = true;
  FFirstClick = true;
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(kTitle);
  setMinimumSize(792, 520);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WindowColor());
  setPalette(pal);
  setAutoFillBackground(true);
  FLayout = new TWindowLayout(this);
  // The controller of this window and of every window opened from it.
  FFormDriver = std::make_unique<TFormDriverClient>(this);

  auto *central = new QWidget(this);
  auto *layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PTop = new QWidget(central);
  PTop->setObjectName(QStringLiteral("PTop"));
  PTop->setFixedHeight(90);
  PTop->setAutoFillBackground(true);
  // The top and client panels stay disabled until RefreshTerminals has made its first pass.
  PTop->setEnabled(false);
  BuildTop(PTop);
  layout->addWidget(PTop);

  PCLient = new QWidget(central);
  PCLient->setObjectName(QStringLiteral("PCLient"));
  PCLient->setMinimumSize(780, kLeftPanelMinHeight + 60);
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
  // The panels receive plain pointers to the controller and the busy state, so both have to be
  // made before them.
  FTreePanel = new TTerminalTreePanel(PLeft, FFormDriver.get(), FBusy);
  (new QVBoxLayout(PLeft))->addWidget(FTreePanel);
  PLeft->layout()->setContentsMargins(0, 0, 0, 0);
  PRight = new QWidget(splLeft);
  PRight->setObjectName(QStringLiteral("PRight"));
  PRight->setMinimumSize(kRightPanelMinWidth, kLeftPanelMinHeight);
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
  // Fills FStatusPanels, which the status adapter copies further down; a panel added after that
  // copy would be unknown to it.
  BuildStatusBar();
  // Comes after BuildTop because it connects the "О программе" link made there.
  BuildMenus();
  // Server commands run off this thread: on the program's one runner, made
  // before the login window, or on one of this window's own when it was
  // made without (tests).
  if (FCore && FCore->Driver()) {
    // The cast gives null when the driver has no runner or one of another type, and the window
    // then makes its own.
    FServerCalls = dynamic_cast<TServerCalls *>(FCore->Driver()->Runner());
    if (!FServerCalls) {
      FServerCalls = new TServerCalls(FCore->Driver(), this);
      // Tells the destructor that this runner is ours to delete.
      FOwnServerCalls = true;
    }
    statusBar()->insertPermanentWidget(1, FServerCalls->Strip()); // after the counters
    // F5 while a command runs is kept for when it ends.
    connect(FServerCalls, &TServerCalls::RefreshKeyPressed, this, [this](QWidget *window) {
      // The signal names the window in which the key was pressed; F5 in another window does not
      // reload this tree.
      if (window == this)
        RequestRefresh();
    });
    connect(FServerCalls, &TServerCalls::Idle, this, [this] {
      // The flag is cleared before the call, since RequestRefresh may set it anew if another
      // command has started.
      if (FRefreshQueued && !Commanding()) {
        FRefreshQueued = false;
        RequestRefresh();
      }
    });
  }

  // Both timers are made stopped; RefreshTerminals starts them once the session is running.
  tmrPing = new QTimer(this);
  tmrPing->setObjectName(QStringLiteral("tmrPing"));
  tmrPing->setInterval(kPingIntervalMs);
  connect(tmrPing, &QTimer::timeout, this, &TfrmMain::tmrPingTimer);
  tmrPings = new QTimer(this);
  tmrPings->setObjectName(QStringLiteral("tmrPings"));
  // A starting value: RestoreLayout and FormActivate replace it with the interval from the
  // options.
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

  // Without a core the controller has no logs, options or driver, and the window keeps its default
  // layout.
  if (FCore) {
    FFormDriver->SetLogs(FCore->Logs());
    FFormDriver->SetOptions(dynamic_cast<TClientOptions *>(FCore->Options()));
    FFormDriver->SetDriver(FCore->Driver());
  }
  // The presenter comes with the first load, so these look it up when called.
  FFormDriver->SetSetTerminalInTree([this](const TTerminal *t) {
    // Before the first load UI() is null and the answer is false.
    return UI() && UI()->SetTerminal(TreeAdapter(), kRootNode, t);
  });
  FFormDriver->SetSetDeviceInTree([this](const TDevice *d) {
    return UI() && UI()->SetDevice(TreeAdapter(), kRootNode, d);
  });
  FFormDriver->SetSetPulseDeviceInTree([this](const TPulseDevice *p) {
    return UI() && UI()->SetPulseDevice(TreeAdapter(), kRootNode, p);
  });
  FFormDriver->SetUpdateNotice([this](pfrmUpdatesParams params) { ShowUpdatesWindow(params, this); });
  FFormDriver->SetPromoBrowser(wbPromo);

  FViews->Messages = std::make_unique<TMessagesList>(lvMessages);
  // Takes the panels in index order as BuildStatusBar appended them.
  FViews->Status = std::make_unique<TStatusPanelsView>(FStatusPanels);
  FViews->PrintOutput = std::make_unique<TPrintOutputUi>(this);
  FFormDriver->SetPrintOutput(FViews->PrintOutput.get());
  // The panels' messages go through MessageBox and so fall silent once the window is closing.
  const auto box = [this](QMessageBox::Icon icon, const QString &text) { MessageBox(icon, text); };
  FTreePanel->SetMessageBoxShow(box);
  FTreePanel->SetOnAttachCategory([this](TARMClientCategory *category) { AttachCategory(category); });
  connect(FTreePanel, &TTerminalTreePanel::NodeChanged, this, &TfrmMain::vstTerminalsChange);
  connect(FTreePanel, &TTerminalTreePanel::DisplayModeChanged, this,
          [this] { FBusy->RunWhenIdle(QStringLiteral("refresh"), [this] { RefreshTerminals(false); }); });
  // The report page shares the tree panel's message route, and reads the selected meter through a
  // callback instead of keeping a copy of it.
  FReportPage->SetMessageBoxShow(box);
  FReportPage->SetSelectedDevice([this] { return SelectedDevice(); });
  connect(FReportPage, &TReportPage::ReportLoaded, this, &TfrmMain::ReportLoaded);
  connect(FReportPage, &TReportPage::FileSaved, this, &TfrmMain::ShowSavedFile);
  FTreePanel->SyncFilterOptionChecks();
  // Looks its targets up by object name among the children, so the buttons and menus must have
  // been built.
  ConnectMainEntries();
  // Last, because it needs the options set on the controller as well as both splitters with their
  // panels.
  RestoreLayout();
}

void TfrmMain::ConnectMainEntries() {
  for (QAction *action : findChildren<QAction *>()) {
    // The object name is the key that ties a control to the function opening its window. A control
    // without an entry keeps the state it was built in, be it hidden, greyed or handled by its own
    // connection.
    const TMainEntryOpen *open = FindMainEntry(action->objectName());
    if (!open)
      continue;
    action->setEnabled(true);
    action->setVisible(true);
    // The lambda keeps the pointer to the registered entry, not a copy, so the entry must stay in
    // place as long as the window lives.
    connect(action, &QAction::triggered, this, [this, open, action] { (*open)(*this, action); });
  }
  for (TImageButton *button : findChildren<TImageButton *>()) {
    const TMainEntryOpen *open = FindMainEntry(button->objectName());
    if (!open)
      continue;
    button->setEnabled(true);
    // Brings back buttons that BuildTop hides, such as IBMap and IBOptions, once they have an
    // opener.
    button->show();
    connect(button, &TImageButton::clicked, this, [this, open, button] { (*open)(*this, button); });
  }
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
  // The two report buttons get a container with no spacing and so look like one; directly in the
  // row they would stand 6 pixels apart.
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
  // These two stay out of sight unless ConnectMainEntries finds an opener for them.
  IBMap->hide();
  IBOptions->hide();
  // Greyed until a window registers an opener for it (MainEntries.h): never a dead click.
  ibtnAssay->setEnabled(false);
  // Latched from the start, so choosing the first meter opens the report controls at once (see
  // vstTerminalsChange). Both have group index 0, which lets them be down together.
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
  // The whole address goes into the link and just the host is shown; both are escaped because the
  // label is rich text.
  LLZORM->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(site.toHtmlEscaped(), QUrl(site).host().toHtmlEscaped()));
  LLZORM->setTextFormat(Qt::RichText);
  // The label must not open the link itself: linkActivated leads to OpenInBrowser, which tells the
  // operator when no browser started.
  LLZORM->setOpenExternalLinks(false);
  connect(LLZORM, &QLabel::linkActivated, this,
          [this](const QString &link) { OpenInBrowser(QUrl(link), QStringLiteral("сайт компании-разработчика")); });
  // "О программе" under the site's link; it stays when the white-label
  // login hides the maker's logo and link.
  auto *links = new QVBoxLayout;
  links->setContentsMargins(0, 0, 0, 0);
  links->addStretch(1);
  links->addWidget(LLZORM);
  LLAbout = new QLabel(top);
  LLAbout->setObjectName(QStringLiteral("LLAbout"));
  LLAbout->setTextFormat(Qt::RichText);
  LLAbout->setText(QStringLiteral("<a href=\"about\">О программе</a>"));
  LLAbout->setToolTip(QStringLiteral("Версии программы и сервера, изменения, лицензии (F1)"));
  LLAbout->setEnabled(false); // until the window registers its opener
  links->addWidget(LLAbout);
  links->addStretch(1);
  row->addLayout(links);

  connect(IBUpdateTree, &TImageButton::clicked, this, &TfrmMain::RequestRefresh);
  connect(IBReports, &TImageButton::clicked, this, &TfrmMain::IBReportsClick);
  // pmReports does not exist at this point; the lambda reads the member at click time, after
  // BuildMenus has set it.
  connect(IBReportsAdd, &TImageButton::clicked, this, [this] { ShowMenuBelow(pmReports, IBReports); });
  // The menu button lights up and goes back together with the report button, as the halves of one
  // control.
  connect(IBReports, &TImageButton::entered, this, [this] { IBReportsAdd->ShowFocusPicture(); });
  connect(IBReports, &TImageButton::left, this, [this] {
    if (IBReports->Down())
      IBReportsAdd->ShowClickPicture();
    else
      IBReportsAdd->ShowNormalPicture();
  });
  connect(IBRelogin, &TImageButton::clicked, this, &TfrmMain::IBReloginClick);
  connect(ibtnControl, &TImageButton::clicked, this, [this] {
    // The control portal: a setting of the installation.
    const QUrl url(qEnvironmentVariable("ORVENT_CONTROL_URL"), QUrl::StrictMode);
    // Accepts an address with an http or https scheme. An unset or malformed value, or one without
    // a scheme such as "portal", falls back to the company site.
    const bool own = url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    OpenInBrowser(own ? url : QUrl(TfrmAuth::SiteAddress()), QStringLiteral("портал управления"));
  });
  connect(ibtnGraphics, &TImageButton::clicked, this, [this] {
    // The result leaves the inner block, so the busy section has ended before the message box
    // opens.
    bool ok = false;
    {
      TBusyGuard busy(*FBusy);
      // A report of other options than those on screen is not charted.
      ok = !FReportPage->ChangeReportOptions() &&
           static_cast<TGraphicsPage *>(TSGraphics)
               ->UpdateGraphics(FFormDriver->Report(), CurrentNodeRecords(*this).Terminal);
    }
    // The latch is read by vstTerminalsChange to decide whether a newly chosen meter opens the
    // report controls. It is released for the chart page and set again when no chart could be
    // made.
    IBReports->SetDown(!ok);
    IBReportsAdd->SetDown(!ok);
    if (!ok) {
      MessageBox(QMessageBox::Critical,
                 QStringLiteral("Нет данных для построения графиков.\r\nПожалуйста, загрузите отчет с сервера!"));
      return;
    }
    SetActivePage(TSGraphics);
  });
}

void TfrmMain::BuildRight(QWidget *right) {
  auto *column = new QVBoxLayout(right);
  column->setContentsMargins(0, 4, 0, 0);
  PCWork = new QStackedWidget(right);
  PCWork->setObjectName(QStringLiteral("PCWork"));
  // An empty page that stands for "no page": SetActivePage(nullptr) selects it and ActivePage()
  // reports it as null.
  TSNone = new QWidget(PCWork);
  TSNone->setObjectName(QStringLiteral("TSNone"));
  FReportPage = new TReportPage(PCWork, FFormDriver.get(), FBusy, right);
  // Held as a plain widget pointer; the chart button casts it back to TGraphicsPage, so this page
  // must keep that type.
  TSGraphics = new TGraphicsPage(PCWork);
  TSOptions = new QWidget(PCWork);
  TSOptions->setObjectName(QStringLiteral("TSOptions"));
  for (QWidget *page : {TSNone, static_cast<QWidget *>(FReportPage), TSGraphics, TSOptions})
    PCWork->addWidget(page);
  column->addWidget(PCWork);
  // Never narrower than the page's controls: squeezed check boxes cut their
  // texts. The window gives the tree's panel less room instead.
  column->setSizeConstraint(QLayout::SetMinimumSize);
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
  // Speeds up the list, and GrowBottomPanel relies on it when it multiplies the row count by the
  // height of the first row.
  lvMessages->setUniformRowHeights(true);
  lvMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The errors window beside the events it details: the silent terminals
  // and the meters with abnormal situations, each with its reason.
  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(lvMessages, 1);
  btnErrorsShow = new QPushButton(QStringLiteral("Ошибки..."), bottom);
  btnErrorsShow->setObjectName(QStringLiteral("btnErrorsShow"));
  btnErrorsShow->setToolTip(QStringLiteral("ТСД не на связи и приборы учета с нештатными ситуациями"));
  row->addWidget(btnErrorsShow, 0, Qt::AlignTop);
  column->addLayout(row);
  connect(lvMessages, &QTreeWidget::itemDoubleClicked, this, [this] { lvMessagesDblClick(); });
  connect(btnErrorsShow, &QPushButton::clicked, this, &TfrmMain::btnErrorsShowClick);
}

void TfrmMain::BuildStatusBar() {
  QStatusBar *bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  const int widths[] = {250, 50, 350, 200};
  for (int i = 0; i < 4; ++i) {
    // Panel 0 gets the type that can break its text; the status adapter recognises it by that
    // type.
    auto *panel = i == 0 ? new TCountersLabel(bar) : new QLabel(bar);
    panel->setObjectName(QStringLiteral("StatusBar_Panel%1").arg(i));
    // The panels that stay empty give their room to the counters; the
    // access panel is as wide as its text.
    if (i != 0 && i != 3)
      panel->setMaximumWidth(widths[i]);
    if (i == 0)
      bar->addWidget(panel, 1); // takes what the others leave
    else
      bar->addPermanentWidget(panel);
    // The position here is the panel index used by SetStatusText, with 0 for the counters and 2
    // for the saved file.
    FStatusPanels.append(panel);
  }
}

void TfrmMain::BuildMenus() {
  const auto menu = [this](const char *name) { return NewNamedMenu(this, name); };
  const auto item = AddNamedAction;
  pmReports = menu("pmReports");
  mniReports = item(pmReports, "mniReports", QStringLiteral("Отчеты"));
  pmReports->setDefaultAction(mniReports);
  mniGeneralReport = item(pmReports, "mniGeneralReport", QStringLiteral("Сводный отчет по группе приборов..."));
  mniMassPrinting = item(pmReports, "mniMassPrinting", QStringLiteral("Массовая печать отчетов..."));
  // Shown again by ConnectMainEntries when an opener is registered under its name.
  mniMassPrinting->setVisible(false);
  connect(mniReports, &QAction::triggered, this, [this] {
    IBReports->SetDown(true);
    IBReportsClick();
  });

  pmDeviceParam = menu("pmDeviceParam");
  mniShowParams = item(pmDeviceParam, "mniShowParams", QStringLiteral("Параметры прибора..."));
  mniVerification = item(pmDeviceParam, "mniVerification", QStringLiteral("Поверка..."));
  pmObjectContract = menu("pmObjectContract");
  mniShowObjectContract =
      item(pmObjectContract, "mniShowObjectContract", QStringLiteral("Договор на обслуживание объекта..."));

  mniAbout = new QAction(QStringLiteral("О программе"), this);
  mniAbout->setObjectName(QStringLiteral("mniAbout"));
  mniAbout->setShortcut(QKeySequence(Qt::Key_F1));
  mniAbout->setShortcutContext(Qt::WindowShortcut);
  // The action sits in no menu, so it is added to the window itself; otherwise F1 would not reach
  // it.
  addAction(mniAbout);
  // Link and F1 share one action, and triggering it while it is disabled does nothing.
  connect(LLAbout, &QLabel::linkActivated, mniAbout, &QAction::trigger);
  // The link follows the action: once ConnectMainEntries enables the action, the label comes alive
  // too.
  connect(mniAbout, &QAction::changed, LLAbout, [this] { LLAbout->setEnabled(mniAbout->isEnabled()); });

  // Greyed until their windows register openers (MainEntries.h), rather
  // than offered and doing nothing.
  for (QAction *a : {mniGeneralReport, mniShowParams, mniVerification, mniShowObjectContract, mniAbout})
    a->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Layout and the options

QRect TfrmMain::NormalBounds() const { return FLayout->NormalBounds(); }

void TfrmMain::RestoreLayout() {
  TClientOptions *options = FFormDriver ? FFormDriver->Options() : nullptr;
  // Without options the splitters keep the sizes their layout gives them.
  if (!options)
    return;
  TOptionsForm &form = options->Forms().frmMain;
  // Receives the address of the option field itself, so the options have to outlive the layout's
  // use of it. Both panels are registered before Restore is called.
  FLayout->AddPanel(splLeft, PLeft, &form.LeftPanel.Width, kRightPanelMinWidth);
  FLayout->AddPanel(splBottom, PBottom, &form.BottomPanel.Height, kLeftPanelMinHeight);
  FLayout->Restore(form.Windows);
  // Holds a setting that is too small at the allowed minimum, so the pings cannot flood the
  // server.
  tmrPings->setInterval(std::max(options->PingsInterval(), TClientOptions::kMinPingsInterval));
}

void TfrmMain::StoreLayout() {
  if (TClientOptions *options = FFormDriver ? FFormDriver->Options() : nullptr)
    FLayout->Store(options->Forms().frmMain.Windows);
}

bool TfrmMain::event(QEvent *event) {
  // A zero timer lets the Show event finish first, so the session does not start from inside it. A
  // second Show before the timer fires is harmless: FormActivate clears the flag and returns when
  // called again.
  if (event->type() == QEvent::Show && FStartApp)
    QTimer::singleShot(0, this, &TfrmMain::FormActivate);
  return QMainWindow::event(event);
}

void TfrmMain::closeEvent(QCloseEvent *event) {
  // Set before the cancel: while the awaited command unwinds, MessageBox, the refreshes and the
  // selection handler see the flag and return.
  FClosing = true;
  // A command still awaited ends now; what it loaded is not shown.
  if (FServerCalls)
    FServerCalls->Cancel();
  tmrPing->stop();
  tmrPings->stop();
  // The layout is written into the options while the window and its splitters still exist.
  StoreLayout();
  if (FfrmMessages)
    FfrmMessages->close();
  QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Messages

void TfrmMain::MessageBox(QMessageBox::Icon icon, const QString &text) {
  // A command cut short by closing the window explains nothing to anyone.
  if (FClosing)
    return;
  // Shows the box through FMessageBoxShow, which is passed along with the text and icon.
  ShowTitledMessageBox(this, icon, text, FMessageBoxShow);
}

void TfrmMain::SetStatusText(int panel, const QString &text) { FViews->Status->SetPanelText(panel, text); }

void TfrmMain::ShowSavedFile(const QString &path) {
  // Panel 2: the counters keep theirs; the whole path is in the hint.
  QLabel *panel = FStatusPanels.value(2);
  // value(2) gives null when the panel is not there, and the notice is then dropped.
  if (!panel)
    return;
  const QString text = QStringLiteral("Отчет сохранен: ") + QDir::toNativeSeparators(path);
  // The maximum width of 350 leaves 342 pixels for the text. The cut falls in the middle, so both
  // the beginning and the file name stay readable.
  panel->setText(panel->fontMetrics().elidedText(text, Qt::ElideMiddle, std::max(panel->maximumWidth() - 8, 50)));
  panel->setToolTip(text);
}

void TfrmMain::OpenInBrowser(const QUrl &url, const QString &what) {
  // A handler in FOpenUrl takes the place of the desktop's browser, and its answer counts in the
  // same way.
  const bool opened = FOpenUrl ? FOpenUrl(url) : QDesktopServices::openUrl(url);
  // Without a browser the click would do nothing at all.
  if (!opened)
    MessageBox(QMessageBox::Warning,
               QStringLiteral("Не удалось открыть %1: в системе не найден браузер или он не запустился.\r\n"
                              "Адрес: %2")
                   .arg(what, url.toDisplayString()));
}

void TfrmMain::ShowMenuBelow(QMenu *menu, QWidget *anchor) {
  // The bottom left corner of the anchor in screen coordinates. popup() returns at once, so the
  // click handler does not wait for a choice.
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

// ---------------------------------------------------------------------------
// Session

void TfrmMain::FormActivate() {
  // A queued call can arrive after the window was closed, or a second time.
  if (!FStartApp || FClosing)
    return;
  // Cleared before the session starts, as loading processes events and may see the window shown
  // again.
  FStartApp = false;
  SetActivePage(nullptr);
  if (TClientOptions *options = FFormDriver->Options())
    tmrPings->setInterval(std::max(options->PingsInterval(), TClientOptions::kMinPingsInterval));
  FReportPage->SetReportTypeIndex(rtDaily);
  FReportPage->RGTypeReportsClick();
  setWindowTitle(QStringLiteral("ОРВЕНТ v") + FFormDriver->SelfVersion().Text());
  StartSession();
}

void TfrmMain::StartSession() {
  if (FClosing)
    return;
  // The window is closed after the busy section and from the event loop, not in the middle of the
  // sequence.
  bool close = false;
  {
    TBusyGuard busy(*FBusy);
    // Checked before anything is loaded. Other results than cvtNewYesBlock let the session go on.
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
      // RefreshTerminals opens a busy guard of its own inside this one, so the guards must nest.
      RefreshTerminals(true);
      FTreePanel->Tree()->setFocus();
      // The promos come after the tree: the operator waits for the tree only.
      if (FCore)
        FFormDriver->UpdatePromos(FCore->WorkDir() + QStringLiteral("promo/"));
    }
  }
  if (close)
    QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmMain::AttachCategory(TARMClientCategory *category) {
  const auto objectClick = [this](TVTNodeHitInfo &hit) {
    // The handler answers through the hit record: a right click gets the contract menu, any other
    // button clears what was there.
    hit.PopupMenu = hit.Button == Qt::RightButton ? pmObjectContract : nullptr;
  };
  category->OnObjectClick = [objectClick](const TTerminalObject &, TVTNodeHitInfo &hit) { objectClick(hit); };
  category->OnTerminalClick = [objectClick](const TTerminal &, TVTNodeHitInfo &hit) { objectClick(hit); };
  category->OnDeviceClick = [this](const TDevice &device, TVTNodeHitInfo &hit) {
    hit.PopupMenu = nullptr;
    if (hit.Button != Qt::RightButton)
      return;
    hit.PopupMenu = pmDeviceParam;
    // The menu is shared with the pulse channels, so the visibility of this item is set anew at
    // each right click; otherwise the choice made for the previous node would remain.
    mniShowParams->setVisible(device.Group == dvgHeatMeter);
  };
  // A channel's own menu: the verification of the pulse meter behind it
  // (parameters belong to heat meters).
  category->OnPulseChannelClick = [this](const TPulseChannel &, TVTNodeHitInfo &hit) {
    hit.PopupMenu = nullptr;
    if (hit.Button != Qt::RightButton)
      return;
    hit.PopupMenu = pmDeviceParam;
    mniShowParams->setVisible(false);
  };
  // Set on the tree's presenter, which therefore has to exist when the category is attached.
  FTreePanel->UI()->UpdateCountersEvent = [this](const QString &counters) { SetStatusText(0, counters); };
}

void TfrmMain::RefreshTerminals(bool firstLoad) {
  if (FClosing)
    return;
  // These three are declared outside the guard because the selection and the report are restored
  // after it has ended.
  bool ok = false;
  bool reloadReport = false;
  QString system;
  {
    TBusyGuard busy(*FBusy);
    // Both timers rest during the reload and are started afresh at the end, with their full
    // intervals.
    tmrPing->stop();
    tmrPings->stop();
    PCLient->setEnabled(false);
    PTop->setEnabled(false);
    PRight->setEnabled(false);
    SetActivePage(nullptr);
    // The report on screen is loaded again for the meter the tree keeps.
    reloadReport = FReportPage->ReportShown() && FSelectedNode != kNoNode;
    // Read while the report panel still holds it: ClearReportPanel below comes before the new
    // tree, and the name is needed to choose the same system again.
    system = FReportPage->SystemText();
    // The records the selection pointed at are about to be replaced.
    FSelectedNode = kNoNode;
    FReportPage->ClearReportPanel();
    // The old report goes before the reload, so nothing is left that belongs to the previous tree.
    FFormDriver->ForgetReport();
    ok = FTreePanel->Reload(firstLoad);
    if (ok) {
      // Each step of a refresh is short, all of them together are not: the
      // window paints between them (the operator's input waits, the panels
      // are disabled and the timers skip while busy).
      const auto paint = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
      paint();
      FFormDriver->UpdateNews(FViews->Messages.get());
      paint();
      // UI() exists here because the reload succeeded, and the terminals are those just loaded.
      FFormDriver->UpdateMessages(FViews->Messages.get(), UI()->Terminals());
      paint();
      GrowBottomPanel();
    } else {
      // The server's reason is added on a line of its own when there is one.
      const QString reason = FTreePanel->LastError();
      MessageBox(QMessageBox::Critical, QStringLiteral("Не удалось загрузить список терминалов с сервера.") +
                                            (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
    }
    // The open messages and errors windows are refreshed after a failed load as well, so they do
    // not go on showing the earlier state.
    if (auto *messages = qobject_cast<TfrmMessages *>(FfrmMessages.data()))
      messages->FormActivate();
    if (TfrmErrors *errors = TfrmErrors::Instance())
      errors->btnAddDataClick();
    // PRight is left out here: vstTerminalsChange enables it once a node is current.
    PCLient->setEnabled(true);
    PTop->setEnabled(true);
    // Started after a failure too: if the connection is gone, the next tick of tmrPing notices it
    // and offers the login.
    tmrPing->start();
    tmrPings->start();
  }
  // The selection the tree kept across the refill.
  if (const TNodeId current = FTreePanel->CurrentNode(); current != kNoNode) {
    // Called directly since FSelectedNode was reset above; this sets it again and rebuilds the
    // right side for the kept node.
    vstTerminalsChange(current);
    // The report is loaded again when one was shown before, the load succeeded, the current node
    // is a meter with its report page open, and the page can select the same system.
    if (ok && reloadReport && SelectedDevice() && ActivePage() == FReportPage && FReportPage->SelectSystem(system))
      FReportPage->IBShowReportClick(); // after the busy section, through the idle queue if need be
  }
  emit TerminalsRefreshed(ok);
}

void TfrmMain::RequestRefresh() {
  if (FClosing)
    return;
  // A command runs outside any busy section (a timer's): one refresh waits
  // for its end; more presses meanwhile add nothing.
  if (Commanding()) {
    FRefreshQueued = true;
    return;
  }
  // Uses the same "refresh" key as a change of the display mode, so both ask for the same deferred
  // action.
  FBusy->RunWhenIdle(QStringLiteral("refresh"), [this] { RefreshTerminals(false); });
}

void TfrmMain::GrowBottomPanel() {
  const int rows = lvMessages->topLevelItemCount();
  if (rows == 0)
    return;
  // The font height is the lower bound in case the list gives no usable hint for its first row.
  const int rowHeight = std::max(lvMessages->sizeHintForRow(0), lvMessages->fontMetrics().height());
  const int needed = rows * rowHeight + 2 * lvMessages->frameWidth() + 4;
  // The panel is only made larger here; a height the operator chose is kept when the rows fit.
  if (PBottom->height() >= needed)
    return;
  // Grown in steps of 10 pixels as far as half the client panel at most.
  const int limit = std::max(PBottom->minimumHeight(), splBottom->height() / 2);
  int height = PBottom->height();
  // From 40 with 95 needed and a limit of 120 the height goes up to 100. With a limit of 75 it
  // stops at 70, and the list scrolls.
  while (height < needed && height + 10 <= limit)
    height += 10;
  const int total = splBottom->height();
  // The two sizes add up to the splitter's height, so what the list gains the upper part loses.
  splBottom->setSizes({total - height, height});
}

// Empties the window after a lost connection or before a new login. It leaves tmrPing alone
// because both callers have stopped it already.
void TfrmMain::LoseSession() {
  tmrPings->stop();
  // The promos rotate again after the next login.
  if (FFormDriver)
    FFormDriver->StopPromoTimer();
  PCLient->setEnabled(false);
  PRight->setEnabled(false);
  // The top panel stays usable, so the operator can log in again even after cancelling the login
  // window.
  PTop->setEnabled(true);
  SetActivePage(nullptr);
  FSelectedNode = kNoNode;
  FReportPage->ClearReportPanel();
  FTreePanel->ClearTree();
  lvMessages->clear();
  // The counts of the tree that is gone; the next load writes new ones.
  SetStatusText(0, QString());
}

// False also when there is no runner, as in a window made without a driver.
bool TfrmMain::Commanding() const { return FServerCalls && FServerCalls->Running(); }

void TfrmMain::tmrPingTimer() {
  // The timer is stopped on entry and started again where the connection is fine or cannot be
  // judged yet. After a loss it stays stopped until RefreshTerminals starts it, so the message
  // does not repeat.
  tmrPing->stop();
  TDriver *driver = FFormDriver->Driver();
  // A busy section or a running command puts the check off to the next tick. A missing driver or
  // client counts as a lost connection.
  if (FBusy->Busy() || Commanding() || (driver && driver->Client() && driver->Client()->Active())) {
    tmrPing->start();
    return;
  }
  Trace(QStringLiteral("TfrmMain.tmrPing."));
  bool again = false;
  {
    // Box, then login window, then nothing until the operator acts: no timer
    // or deferred action runs meanwhile, and a key held down from before
    // closes nothing.
    TBusyGuard busy(*FBusy, {}, false);
    TIgnoreHeldKeys keys;
    if (FCore && FCore->Logs())
      FCore->Logs()->Add(QStringLiteral("Соединение с сервером потеряно"));
    LoseSession();
    // The window has already been emptied, so no stale data stands behind the box.
    MessageBox(QMessageBox::Critical, kConnectionLost);
    // Asked again here because the window may have been closed while the box was open.
    again = FCore && !FClosing && FCore->Authorization();
  }
  // Outside the guard: the new session opens its own busy section, and deferred actions are no
  // longer held back by this one.
  if (again)
    StartSession();
}

void TfrmMain::tmrPingsTimer() {
  if (!FFormDriver || !UI() || FBusy->Busy() || Commanding())
    return;
  TDriver *driver = FFormDriver->Driver();
  // An inactive client is passed over quietly; reporting the loss is the work of tmrPingTimer.
  if (!driver || !driver->Client() || !driver->Client()->Active())
    return;
  Trace(QStringLiteral("TfrmMain.tmrPingsTimer."));
  TBusyGuard busy(*FBusy, {}, false);
  UI()->UpdateTerminalsPing(TreeAdapter());
  // While the messages window exists the list in the main window is left as it is.
  if (!FfrmMessages) {
    FFormDriver->UpdateNews(FViews->Messages.get());
    FFormDriver->UpdateMessages(FViews->Messages.get(), UI()->Terminals());
  }
}

void TfrmMain::IBReloginClick() {
  // After the running sequence rather than never.
  if (FBusy->Busy()) {
    // The click is kept and runs this method from the start once the window is idle, so the checks
    // below are made again then.
    FBusy->RunWhenIdle(QStringLiteral("relogin"), [this] { IBReloginClick(); });
    return;
  }
  // A click during a server command is dropped, not queued: the session is not torn down under a
  // running command.
  if (Commanding())
    return;
  // If the login is cancelled, both timers stay stopped and the window stays empty until the next
  // login.
  tmrPing->stop();
  tmrPings->stop();
  bool again = false;
  {
    TBusyGuard busy(*FBusy, {}, false);
    LoseSession();
    // Without a core there is nobody to ask, and the window stays logged out.
    again = FCore && FCore->Authorization();
  }
  if (again)
    StartSession();
}

// ---------------------------------------------------------------------------
// Tree and report

QWidget *TfrmMain::ActivePage() const {
  QWidget *page = PCWork->currentWidget();
  // Callers compare with null or a real page and need not know of the empty one.
  return page == TSNone ? nullptr : page;
}

void TfrmMain::SetActivePage(QWidget *page) { PCWork->setCurrentWidget(page ? page : TSNone); }

// Null until the first load has made the presenter, so the callers that can run earlier test it.
TUIARMfrmMain *TfrmMain::UI() const { return FTreePanel->UI(); }
TTreeView *TfrmMain::TreeAdapter() const { return FTreePanel->TreeAdapter(); }
TReportList *TfrmMain::ReportList() const { return FReportPage->ReportList(); }
// The report type and the options belong to the report page; this and its neighbours pass the call
// on and keep no second copy.
int TfrmMain::ReportTypeIndex() const { return FReportPage->ReportTypeIndex(); }
void TfrmMain::SetReportTypeIndex(int index) { FReportPage->SetReportTypeIndex(index); }
bool TfrmMain::ChangeReportOptions() const { return FReportPage->ChangeReportOptions(); }
void TfrmMain::RGTypeReportsClick() { FReportPage->RGTypeReportsClick(); }
void TfrmMain::ChBErrorsClick() { FReportPage->ChBErrorsClick(); }
void TfrmMain::chbErrorsExClick() { FReportPage->chbErrorsExClick(); }
void TfrmMain::IBShowReportClick() { FReportPage->IBShowReportClick(); }
bool TfrmMain::LVReportsDblClick(const QString &firstCell) { return FReportPage->LVReportsDblClick(firstCell); }
void TfrmMain::IBExportClick(QObject *sender) { FReportPage->IBExportClick(sender); }

// Looked up from the node at each call, so no device pointer is held here across a refresh.
// Callers test the result for null.
TDevice *TfrmMain::SelectedDevice() const { return FTreePanel->Device(FSelectedNode); }

void TfrmMain::vstTerminalsChange(TNodeId node) {
  if (FClosing)
    return;
  TBusyGuard busy(*FBusy, {}, true);
  // Reset first, so the selection is empty if the new node turns out to be none.
  FSelectedNode = kNoNode;
  PRight->setEnabled(false);
  FReportPage->ClearReportPanel();
  bool shown = false;
  if (node != kNoNode && UI()) {
    FSelectedNode = node;
    // Marks the report as not matching the options; the chart button refuses to draw while this is
    // set.
    FReportPage->SetChangeReportOptions(true);
    TDevice *device = FTreePanel->Device(node);
    // A node that is no meter, or a meter without systems to show, ends on the empty page.
    if (device && FReportPage->ShowSystems(device)) {
      SetActivePage(FReportPage);
      shown = true;
      // With the latch released, as after opening the chart, the page is shown without going
      // through the report button's steps.
      if (IBReports->Down())
        IBReportsClick();
    }
  }
  if (!shown)
    SetActivePage(nullptr);
  // Enabled again even for the empty page, as the panel was disabled just for the time of the
  // change.
  PRight->setEnabled(true);
}

void TfrmMain::IBReportsClick() {
  // Also reached from the menu and from a selection change, so the latch is set here rather than
  // by the mouse click alone.
  IBReports->SetDown(true);
  IBReportsAdd->SetDown(true);
  // Without a meter there is nothing to report on: the right side is greyed and emptied, while the
  // buttons stay latched for the next meter.
  if (!SelectedDevice()) {
    PRight->setEnabled(false);
    SetActivePage(nullptr);
    return;
  }
  FReportPage->ShowReportControls();
  // Back from the chart page.
  SetActivePage(FReportPage);
}

void TfrmMain::btnErrorsShowClick() {
  // An open window shows the last refresh again.
  TfrmErrors::ShowSingle(this, FFormDriver.get())->btnAddDataClick();
}

void TfrmMain::lvMessagesDblClick() {
  // Kept so that closing the main window closes this one too, a refresh updates it, and the ping
  // timer sees that it is open.
  FfrmMessages = TfrmMessages::ShowSingle(this, FFormDriver.get());
  QTreeWidgetItem *item = lvMessages->currentItem();
  // With no current row the window is opened without a particular message.
  if (!item)
    return;
  const auto *message = reinterpret_cast<const TORVENTMessage *>(item->data(0, Qt::UserRole).value<quintptr>());
  // Only a message the store still holds.
  const TMessages *store = FFormDriver->Messages();
  // Taken by reference, as the addresses are what is compared; a copy would not match. The stored
  // pointer is not followed, so a row whose message is gone finds nothing.
  for (const TORVENTMessage &m : store->Items)
    if (&m == message) {
      qobject_cast<TfrmMessages *>(FfrmMessages.data())->ShowMessage(&m);
      break;
    }
}

// ---------------------------------------------------------------------------
// Search options

void TfrmMain::pmFilterOptionsPopup() { FTreePanel->SyncFilterOptionChecks(); }

// The search options belong to the tree panel, which also keeps their check marks in step.
void TfrmMain::BESearchItemOptionsClick(QAction *item) { FTreePanel->BESearchItemOptionsClick(item); }
