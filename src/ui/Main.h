#pragma once
// The workstation's main window: a shell around the terminal tree panel
// (ui/TerminalTreePanel.h) and the report page of the selected meter
// (ui/ReportPage.h), with the top buttons, the promo pane, the news and
// system events and the status bar. It owns the controller, watches the
// connection and offers re-login.
#include "category/NodeStore.h"
#include "core/TypesReport.h"
#include "ui/CoreForm.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QUrl;
class TBusyState;
class TCore;
class TFormDriverClient;
class TImageButton;
class TPromoBrowser;
class TReportList;
class TReportPage;
class TServerCalls;
class TTerminalTreePanel;
class TTreeView;
class TUIARMfrmMain;
class TWindowLayout;
class TARMClientCategory;
struct TDevice;
struct TORVENTMessage;

class TfrmMain : public QMainWindow {
  Q_OBJECT
public:
  // How a message box is shown; tests replace it so that nothing blocks.
  using TMessageBoxShow = ::TMessageBoxShow;

  static constexpr int kPingIntervalMs = 5000;
  static constexpr int kRightPanelMinWidth = 565;
  // Low enough for an 800×560 screen area with the menu, top panel, events
  // list and status bar around it.
  static constexpr int kLeftPanelMinHeight = 300;
  static constexpr const char *kWhiteLabelLogin = "дом полевой";
  static const QColor &WindowColor();
  // The support service's contacts, appended to the closing messages.
  static QString SupportContacts();

  // The controller gets the core's log, options and driver; `core` also
  // runs the login window again.
  explicit TfrmMain(TCore *core, QWidget *parent = nullptr);
  ~TfrmMain() override;

  // The one main window (the presenter's form), or nullptr.
  static TfrmMain *Instance();

  TFormDriverClient *FormDriver() const { return FFormDriver.get(); }
  TUIARMfrmMain *UI() const;
  TBusyState *BusyState() const { return FBusy; }
  // The runner of server commands (null without a core).
  TServerCalls *ServerCalls() const { return FServerCalls; }
  void SetMessageBoxShow(TMessageBoxShow show) { FMessageBoxShow = std::move(show); }
  // How an address is opened in the system's browser; tests replace it.
  using TOpenUrl = std::function<bool(const QUrl &url)>;
  void SetOpenUrl(TOpenUrl open) { FOpenUrl = std::move(open); }
  // Opens `url`; when no browser takes it, a box names `what` and the address.
  void OpenInBrowser(const QUrl &url, const QString &what);
  // A print to file wrote `path`: the status bar says where.
  void ShowSavedFile(const QString &path);
  // Every box of this window, titled "ОРВЕНТ".
  void MessageBox(QMessageBox::Icon icon, const QString &text);

  // The first activation: layout from the options, caption, then StartSession.
  void FormActivate();
  // Version check, login kind, then the first load of the tree.
  void StartSession();
  // Reloads (or on `firstLoad` loads) the tree, pings, news and events.
  void RefreshTerminals(bool firstLoad);
  // F5: at once when idle, otherwise once after the running command.
  void RequestRefresh();
  // The watchdog tick: nothing while the connection lives.
  void tmrPingTimer();
  void tmrPingsTimer();
  void IBReloginClick();
  // Selecting a tree node (the tree's change event).
  void vstTerminalsChange(TNodeId node);
  void IBReportsClick();
  void IBShowReportClick();
  // Drill-down from a report row (its first cell); false when nothing was loaded.
  bool LVReportsDblClick(const QString &firstCell);
  void ChBErrorsClick();
  void chbErrorsExClick();
  void RGTypeReportsClick();
  // The print commands: `sender` is IBExport's action or one of the menu items.
  void IBExportClick(QObject *sender);
  void lvMessagesDblClick();
  // Opens the errors window (or shows the open one anew).
  void btnErrorsShowClick();
  // Search option items: flips the item, refuses to leave none checked.
  void BESearchItemOptionsClick(QAction *item);
  void pmFilterOptionsPopup();
  // The window's layout into the options (what closing stores).
  void StoreLayout();

  // Report-type radio index (0 hourly … 3 arbitrary) and its choice.
  int ReportTypeIndex() const;
  void SetReportTypeIndex(int index);
  TNodeId SelectedNode() const { return FSelectedNode; }
  bool ChangeReportOptions() const;
  // The bounds the window has when not maximised.
  QRect NormalBounds() const;
  // The page shown in PCWork, nullptr when none is active.
  QWidget *ActivePage() const;
  TTreeView *TreeAdapter() const;
  TReportList *ReportList() const;
  TTerminalTreePanel *TreePanel() const { return FTreePanel; }
  TReportPage *ReportPage() const { return FReportPage; }

signals:
  // A refresh of the tree finished (successfully or not).
  void TerminalsRefreshed(bool ok);
  // A report load finished.
  void ReportLoaded(bool ok);

protected:
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void FormCreate();
  void BuildTop(QWidget *top);
  void BuildRight(QWidget *right);
  void BuildBottom(QWidget *bottom);
  void BuildMenus();
  // Enables, shows and connects the items other windows registered openers for.
  void ConnectMainEntries();
  void BuildStatusBar();
  void RestoreLayout();
  void SetActivePage(QWidget *page);
  void LoseSession();
  // A server command runs (a secondary window's may, with this window idle).
  bool Commanding() const;
  void AttachCategory(TARMClientCategory *category);
  void GrowBottomPanel();
  TDevice *SelectedDevice() const;
  void ShowMenuBelow(QMenu *menu, QWidget *anchor);
  void SetStatusText(int panel, const QString &text);

  TCore *FCore = nullptr;
  std::unique_ptr<TFormDriverClient> FFormDriver;
  TNodeId FSelectedNode = kNoNode;
  bool FStartApp = true;
  bool FFirstClick = true;
  bool FClosing = false;
  // F5 came while a command ran: one refresh follows its end.
  bool FRefreshQueued = false;
  TMessageBoxShow FMessageBoxShow;
  TOpenUrl FOpenUrl;
  TBusyState *FBusy = nullptr;
  TServerCalls *FServerCalls = nullptr;
  bool FOwnServerCalls = false;
  TWindowLayout *FLayout = nullptr;
  struct TViews;
  std::unique_ptr<TViews> FViews;

  // ---- controls (object names as the window's own) ----
  QWidget *PTop = nullptr;
  TImageButton *IBUpdateTree = nullptr;
  TImageButton *IBReports = nullptr;
  TImageButton *IBReportsAdd = nullptr;
  TImageButton *ibtnAssay = nullptr;
  TImageButton *IBRelogin = nullptr;
  TImageButton *ibtnControl = nullptr;
  TImageButton *IBMap = nullptr;
  TImageButton *ibtnGraphics = nullptr;
  TImageButton *IBOptions = nullptr;
  QWidget *pnlWebBrowser = nullptr;
  TPromoBrowser *wbPromo = nullptr;
  QLabel *ILogo = nullptr;
  QLabel *LLZORM = nullptr;
  QLabel *LLAbout = nullptr;

  QWidget *PCLient = nullptr;
  QSplitter *splBottom = nullptr;
  QSplitter *splLeft = nullptr;
  QWidget *PLeft = nullptr;
  TTerminalTreePanel *FTreePanel = nullptr;
  QWidget *PRight = nullptr;
  QStackedWidget *PCWork = nullptr;
  QWidget *TSNone = nullptr;
  TReportPage *FReportPage = nullptr;
  QWidget *TSGraphics = nullptr;
  QWidget *TSOptions = nullptr;

  QWidget *PBottom = nullptr;
  QTreeWidget *lvMessages = nullptr;
  QPushButton *btnErrorsShow = nullptr;
  QList<QLabel *> FStatusPanels;

  QMenu *pmReports = nullptr;
  QMenu *pmDeviceParam = nullptr;
  QMenu *pmObjectContract = nullptr;
  QAction *mniReports = nullptr;
  QAction *mniGeneralReport = nullptr;
  QAction *mniMassPrinting = nullptr;
  QAction *mniShowParams = nullptr;
  QAction *mniVerification = nullptr;
  QAction *mniShowObjectContract = nullptr;
  QAction *mniAbout = nullptr;

  QTimer *tmrPing = nullptr;
  QTimer *tmrPings = nullptr;
  QPointer<QWidget> FfrmMessages;
};
