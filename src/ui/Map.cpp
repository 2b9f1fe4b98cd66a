/*
 * Shows terminals in a browser window driven by the map controller. Open asks the disclaimer
 * question and leads to a single form, whose constructor prepares the cache, controller, widgets
 * and browser; FormActivate wires them together and loads the page. Control then runs both ways:
 * the controller scripts the page through small view adapters, and the page calls back through
 * FExternal, whose handlers hand over to the controller. FLoaded is the shared state that says
 * whether the map page can take scripts. FormClose and the destructor unhook the handlers before
 * the controller behind them is freed.
 */
#include "ui/Map.h"

#ifdef ORVENT_WITH_WEBENGINE
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "category/UIARMfrmMain.h"
#include "map/MapController.h"
#include "map/MapDriverDGis.h"
#include "map/MapGeoCache.h"
#include "ui/Main.h"
#include "ui/MainEntries.h"
#include "ui/MapBridge.h"
#include "ui/PromoBrowser.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Shared by SetDisclaimerAnswer, which replaces it, and Open, which passes it on with the
// question.
TQuestionShow &DisclaimerAnswer() {
  static TQuestionShow answer;
  return answer;
}

// A file that cannot be opened gives an empty string, so the caller cannot tell it from an empty
// file.
QString Resource(const QString &name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The log keeps the latest lines: a page cannot fill it without end.
constexpr int kMaxLogLines = 5000;

} // namespace

// The opener's result is dropped: when the question is declined, no window appears and the caller
// is not told.
ORVENT_MAIN_ENTRY("IBMap", [](TfrmMain &main, QObject *) { TfrmMap::Open(&main, main.FormDriver()); })

// ---- the views the controller works through ---------------------------------

class TfrmMap::TPageView : public IMapPage {
public:
  explicit TPageView(TfrmMap &form) : FForm(form) {}
  // Reads the form's flag at each call, so the controller follows the load state without being
  // notified. RunScript does not test it; the caller asks here first.
  bool HasDocument() const override { return FForm.FLoaded; }
  void RunScript(const QString &script) override { FForm.FPage->runJavaScript(script); }

private:
  TfrmMap &FForm;
};

class TfrmMap::TProgressView : public IMapProgress {
public:
  explicit TProgressView(TfrmMap &form) : FForm(form) {}
  void SetRange(int minimum, int maximum) override { FForm.pbProgress->setRange(minimum, maximum); }
  void SetPosition(int position) override { FForm.pbProgress->setValue(position); }
  // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
  // window around it is not shown, and the controller would get a wrong answer.
  bool IsShown() const override { return !FForm.pnlProgress->isHidden(); }
  void SetShown(bool shown) override { FForm.pnlProgress->setVisible(shown); }

private:
  TfrmMap &FForm;
};

class TfrmMap::TLogView : public IMapLog {
public:
  explicit TLogView(QTreeWidget *list) : FList(list) {}
  void AddLine(const QString &line) override {
    // Painting is held back while old lines go and the new one comes, so one added line costs one
    // repaint.
    FList->setUpdatesEnabled(false);
    // Room is made before the insertion, so the list never exceeds the limit: at 5000 lines the
    // oldest goes, 4999 remain and the new one makes 5000 again.
    while (FList->topLevelItemCount() >= kMaxLogLines)
      delete FList->takeTopLevelItem(0);
    auto *item = new QTreeWidgetItem(FList, QStringList{line});
    FList->setUpdatesEnabled(true);
    FList->scrollToItem(item);
  }

private:
  QTreeWidget *FList;
};

// ---- the window --------------------------------------------------------------

QString TfrmMap::DisclaimerText() {
  return QStringLiteral(
             "Внимание! Данный функционал носит экспериментальный характер и предоставляемые данные могут быть "
             "некорректны. Например, реальный адрес установки может не соответствовать действительному, так как "
             "возможны полные совпадения названий городов, улиц и номера домов. Или наоборот — установленный ТСД "
             "вообще не будет показан на карте.\r\n\r\nНажимая кнопку ") +
         QStringLiteral("\"Да\"") +
         QStringLiteral(" Вы подтверждаете, что собираетесь использовать все полученную информацию в ознакомительных "
                        "целях и не будете иметь претензий к ее качеству.\r\n\r\nЕсли по каким-либо причинам Вы не "
                        "согласны — нажмите кнопку ") +
         QStringLiteral("\"Нет\"") + QStringLiteral("\r\n\r\n") + TfrmMain::SupportContacts();
}

void TfrmMap::SetDisclaimerAnswer(TQuestionShow answer) { DisclaimerAnswer() = std::move(answer); }

TfrmMap *TfrmMap::Open(QWidget *owner, TFormDriverClient *formDriver) {
  // A window already open is raised without asking again; the question guards only the creation of
  // a new one.
  if (TfrmMap *open = Instance<TfrmMap>()) {
    open->ShowAndActivate();
    return open;
  }
  if (!AskTitledQuestion(owner, DisclaimerText(), DisclaimerAnswer()))
    return nullptr;
  return ShowSingle<TfrmMap>(owner, formDriver);
}

TfrmMap::TfrmMap(QWidget *owner, TFormDriverClient *formDriver)
    : TCoreForm(owner, formDriver), FMapDriver(std::make_unique<T2GisMap>()) {
  setObjectName(QStringLiteral("frmMap"));
  setWindowTitle(QStringLiteral("Карта узлов учета"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, TfrmMain::WindowColor());
  setPalette(pal);
  setAutoFillBackground(true);
  setFont(QFont(QStringLiteral("Tahoma")));
  resize(1000, 700);
  // Centres the form on its owner, so the resize must come first. With the owner at (100, 100) and
  // 1200 by 800 in size, its centre is (699, 499); less the form's own centre (499, 349), the form
  // goes to (200, 150).
  if (owner)
    move(owner->geometry().center() - rect().center());

  // Both the driver and its options may be null. The working folder is then empty, the cache gets
  // an empty file name, no address file is set and the default map options apply.
  const TClientOptions *options = formDriver ? formDriver->Options() : nullptr;
  const QString workDir = options ? options->WorkDir() : QString();
  // Declared before FController in the class, so it is destroyed after it: the pointer handed to
  // the controller below stays valid for the controller's whole life.
  FGeoCache = std::make_unique<TMapGeoCache>(
      workDir.isEmpty() ? QString() : QDir(workDir).filePath(QString::fromLatin1(TMapGeoCache::kFileName)));
  FController = std::make_unique<TMapController>(formDriver ? formDriver->Logs() : nullptr);
  QString error;
  // A cache that fails to load does not stop the window: the error goes to the log, if there is
  // one, and construction goes on.
  if (!FGeoCache->Load(&error) && FController->Logs())
    FController->Logs()->Add(error);
  FController->SetGeoCache(FGeoCache.get());
  if (!workDir.isEmpty())
    FController->SetAddressFile(QDir(workDir).filePath(QString::fromLatin1(TMapController::kAddressFileName)));
  const TOptionsMap map = options ? options->Map() : TClientOptions::DefaultMap();
  TMapSettings settings;
  settings.HomeCity = map.HomeCity;
  settings.HomeScale = map.HomeScale;
  settings.ExcludedSettlements = map.ExcludedSettlements;
  FController->SetSettings(settings);
  // The main window's terminal list, looked up at each use: it is replaced on every reload.
  FController->SetTerminals([]() -> const TTerminals * {
    TfrmMain *main = TfrmMain::Instance();
    return main && main->UI() ? main->UI()->Terminals() : nullptr;
  });
  // Answers true only when the driver has a callback and that callback accepts the terminal. The
  // main window comes forward only then, so a failed search leaves the operator at the map. The
  // driver is captured as a plain pointer and must outlive this handler.
  FController->SetSetTerminalInTree([formDriver](const TTerminal *t) {
    if (!formDriver || !formDriver->SetTerminalInTree() || !formDriver->SetTerminalInTree()(t))
      return false;
    if (TfrmMain *main = TfrmMain::Instance()) {
      main->raise();
      main->activateWindow();
    }
    return true;
  });

  // The order matters: BuildBrowser puts the view into the layout of pnlCLient, which BuildWindow
  // makes, and TLogView copies the lvLogs pointer, which is null until then.
  BuildWindow();
  BuildBrowser();
  FPageView = std::make_unique<TPageView>(*this);
  FProgressView = std::make_unique<TProgressView>(*this);
  FLogView = std::make_unique<TLogView>(lvLogs);
}

TfrmMap::~TfrmMap() {
  // The handlers hold a plain pointer to the controller. Members are destroyed before the base
  // class deletes its child objects, so FExternal outlives the controller and must not keep
  // handlers that call it.
  if (FExternal)
    FExternal->ClearEvents();
  // Saves again after FormClose, which covers a form that is destroyed without having been closed.
  if (FGeoCache)
    FGeoCache->Save();
  // The page goes before its profile.
  delete wbMap;
}

// Stacks a hidden top strip over a splitter that holds the map panel above the log strip. The map
// view itself is added later by BuildBrowser.
void TfrmMap::BuildWindow() {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setFixedHeight(90);
  pnlTop->hide();
  layout->addWidget(pnlTop);

  splClientBottom = new QSplitter(Qt::Vertical, this);
  splClientBottom->setObjectName(QStringLiteral("splClientBottom"));
  splClientBottom->setChildrenCollapsible(false);
  layout->addWidget(splClientBottom, 1);

  pnlCLient = new QWidget(splClientBottom);
  pnlCLient->setObjectName(QStringLiteral("pnlCLient"));
  auto *client = new QVBoxLayout(pnlCLient);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(0);

  // Created here but put into the panel's layout only in BuildBrowser, after the map view, so that
  // it lies beneath the map.
  pnlProgress = new QFrame(pnlCLient);
  pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  static_cast<QFrame *>(pnlProgress)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlProgress->setFixedHeight(18);
  auto *grid = new QGridLayout(pnlProgress);
  grid->setContentsMargins(0, 0, 0, 0);
  pbProgress = new QProgressBar(pnlProgress);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setTextVisible(false);
  // Made after the bar with the same parent, so it is the later sibling and is painted on top of
  // it.
  lblProgessCaption = new QLabel(QStringLiteral("Пожалуйста, подождите, идет построение карты узлов учета"), pnlProgress);
  lblProgessCaption->setObjectName(QStringLiteral("lblProgessCaption"));
  lblProgessCaption->setAlignment(Qt::AlignCenter);
  // The caption lies on the bar.
  grid->addWidget(pbProgress, 0, 0);
  grid->addWidget(lblProgessCaption, 0, 0);
  pnlProgress->hide();

  pnlBottom = new QWidget(splClientBottom);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  // An explicit minimum overrides the one the layout asks for, which would keep the strip as high
  // as its button and list need. As the splitter's children cannot collapse, one pixel is the
  // least it can have.
  pnlBottom->setMinimumHeight(1);
  auto *bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto *logs = new QWidget(pnlBottom);
  logs->setObjectName(QStringLiteral("pnlLogs"));
  auto *logsLayout = new QHBoxLayout(logs);
  logsLayout->setContentsMargins(0, 0, 0, 0);
  lvLogs = new QTreeWidget(logs);
  lvLogs->setObjectName(QStringLiteral("lvLogs"));
  lvLogs->setColumnCount(1);
  lvLogs->setHeaderLabels({QStringLiteral("Логи работы")});
  lvLogs->setHeaderHidden(true);
  lvLogs->setRootIsDecorated(false);
  lvLogs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvLogs->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvLogs->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  logsLayout->addWidget(lvLogs, 1);
  btn1 = new QPushButton(QStringLiteral("btn1"), logs);
  btn1->setObjectName(QStringLiteral("btn1"));
  logsLayout->addWidget(btn1, 0, Qt::AlignTop | Qt::AlignRight);
  bottom->addWidget(logs);
  // The log strip starts one pixel high; the operator drags it open.
  splClientBottom->setSizes({10000, 1});

  // The home city is read from the controller at the moment of the click. Before the page is
  // loaded, and after closing has begun, the click does nothing.
  connect(btn1, &QPushButton::clicked, this, [this] {
    if (FLoaded)
      FPage->runJavaScript(FMapDriver->FindAndSetCity(FController->Settings().HomeCity, 8, 2));
  });
  // F5 would reload the page: swallowed.
  auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
  f5->setObjectName(QStringLiteral("scF5"));
  // Nothing is connected to the shortcut; it only has to take the key. The window context makes it
  // do so wherever in the window the focus is.
  f5->setContext(Qt::WindowShortcut);
}

void TfrmMap::BuildBrowser() {
  // A profile of its own, in memory: nothing of the map is shared with the
  // promo pane, and the channel exists only here.
  auto *profile = new QWebEngineProfile(this);
  profile->setHttpUserAgent(QStringLiteral("orvent-arm/%1 (map of metering terminals)").arg(QStringLiteral(ORVENT_VERSION_TEXT)));
  FScheme = new TMapSchemeHandler(this);
  // The handler serves this profile alone. The scheme must already be registered with the engine,
  // which TMapSchemeHandler::RegisterScheme does at startup.
  profile->installUrlSchemeHandler(TMapSchemeHandler::SchemeName(), FScheme);

  wbMap = new QWebEngineView(pnlCLient);
  wbMap->setObjectName(QStringLiteral("wbMap"));
  wbMap->setContextMenuPolicy(Qt::NoContextMenu);
  // The page belongs to the view, so deleting wbMap in the destructor deletes the page as well,
  // while the profile still exists.
  FPage = new TMapPage(profile, wbMap);
  FPage->setBackgroundColor(TfrmMain::WindowColor());
  QWebEngineSettings *s = FPage->settings();
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  // Closes the other way to a reload, next to the F5 shortcut taken in BuildWindow.
  FPage->action(QWebEnginePage::Reload)->setEnabled(false);

  FExternal = new TIEExternal(this);
  FChannel = new QWebChannel(this);
  FChannel->registerObject(QStringLiteral("orventExternal"), FExternal);
  FPage->setWebChannel(FChannel);
  QWebEngineScript shim;
  shim.setName(QStringLiteral("orvent-external"));
  // Runs before the page's own scripts, so they find the bridge from their first line. It has to
  // be in the main world, where those scripts run and where the channel is offered by default.
  shim.setInjectionPoint(QWebEngineScript::DocumentCreation);
  shim.setWorldId(QWebEngineScript::MainWorld);
  shim.setRunsOnSubFrames(false);
  // The channel library comes first because the script after it depends on it. The line break
  // keeps a closing line comment of the first text from swallowing the start of the second.
  shim.setSourceCode(Resource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) + QLatin1Char('\n') +
                     Resource(QStringLiteral(":/map/external.js")));
  FPage->scripts().insert(shim);

  wbMap->setPage(FPage);
  connect(FPage, &QWebEnginePage::loadFinished, this, &TfrmMap::DocumentCompleted);
  // The cast gives access to the stretch argument, which a plain QLayout lacks. With stretch 1 the
  // map takes all the height that the fixed 18 pixels of the progress panel leave.
  static_cast<QVBoxLayout *>(pnlCLient->layout())->addWidget(wbMap, 1);
  static_cast<QVBoxLayout *>(pnlCLient->layout())->addWidget(pnlProgress);
}

// Options are read anew at each call, so each activation builds the page from the current tile and
// geocoder settings.
TMapPageSettings TfrmMap::PageSettings() const {
  const TClientOptions *options = FormDriver() ? FormDriver()->Options() : nullptr;
  const TOptionsMap map = options ? options->Map() : TClientOptions::DefaultMap();
  return TMapPageSettings{map.TileUrl, map.TileAttribution, map.GeocoderUrl};
}

// Everything the page can call is in place before the page is loaded: first driver and views, then
// the handlers, then the page text, and the navigation last.
void TfrmMap::FormActivate() {
  setWindowState(windowState() | Qt::WindowMaximized);
  if (FormDriver())
    FormDriver()->SetMapDriver(FMapDriver.get());
  FController->SetMapDriver(FMapDriver.get());
  FController->SetMapComponent(FPageView.get(), FProgressView.get(), FLogView.get());
  // The handlers capture this plain pointer, so ClearEvents must run before the controller is
  // freed; FormClose and the destructor both see to it.
  TMapController *c = FController.get();
  FExternal->SetGetTerminalInfoEvent([c](const QString &rid) { return c->MapGetTerminalInfo(rid); });
  FExternal->SetObjectGeoFindEvent(
      [c](const QString &rid, const QString &lon, const QString &lat, const QString &address, bool finded) {
        c->MapGeoFind(rid, lon, lat, address, finded);
      });
  FExternal->Set_Event([this, c](const QString &method, const QString &code, const QString &message) {
    // The map is there from the page's first note: the page's load ends only
    // once its first tiles have come, which a slow tile server delays for
    // long, and the terminals are drawn without waiting for them.
    if (method == QLatin1String("note") && code == QLatin1String("0"))
      FLoaded = FPage->url() == QUrl(T2GisMap::PageUrl());
    // Passed on after the flag is set, so a controller that asks HasDocument while handling this
    // very event already gets true.
    c->MapEvent(method, code, message);
  });
  wbMap->setFocus();
  // The text must reach the scheme handler before the navigation below asks for it: with no text
  // the handler answers that the page is not found.
  FScheme->SetPage(FMapDriver->CreateMap(PageSettings()));
  FLoaded = false;
  FPage->setUrl(QUrl(T2GisMap::PageUrl()));
}

void TfrmMap::DocumentCompleted(bool ok) {
  // Success alone is not enough: the blank page loaded on closing also ends with ok, but its
  // address differs, so the flag stays false. A failed load also takes back a flag that the page's
  // first note had set.
  FLoaded = ok && FPage->url() == QUrl(T2GisMap::PageUrl());
  if (!FLoaded) {
    emit DocumentComplete(false);
    return;
  }
  QString script = QStringLiteral(
      "(function(){document.documentElement.style.backgroundColor='#C2E1FF';"
      "var b=document.body;if(b){b.style.overflowX='hidden';b.style.overflowY='hidden';"
      "b.style.borderStyle='none';b.style.cursor='default';}})();");
  // A semicolon after each piece keeps the joined pieces separate statements.
  for (const QString &line : TPromoBrowser::DocumentScripts())
    script += line + QLatin1Char(';');
  // The signal waits for the script to finish, so its receivers find the page already styled.
  // FLoaded has been true since before that.
  FPage->runJavaScript(script, [this](const QVariant &) { emit DocumentComplete(true); });
}

void TfrmMap::FormClose(TCloseAction &action) {
  // Nothing of the page runs on after the window: stopped, unhooked, blanked.
  FPage->triggerAction(QWebEnginePage::Stop);
  // Calls the page still has under way get empty answers from here on and no longer reach the
  // controller.
  FExternal->ClearEvents();
  FController->SetMapComponent(nullptr, nullptr, nullptr);
  // The driver's slot is emptied only if it still holds this window's map driver; one set by
  // somebody else since then is left alone.
  if (FormDriver() && FormDriver()->MapDriver() == FMapDriver.get())
    FormDriver()->SetMapDriver(nullptr);
  // Lowered before the blank page is requested, so nothing that checks the flag sends a script to
  // a page on its way out.
  FLoaded = false;
  FPage->setUrl(QUrl(QStringLiteral("about:blank")));
  FGeoCache->Save();
  action = caFree;
}
#endif
