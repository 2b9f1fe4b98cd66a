#pragma once
// The controller behind the windows: talks to the driver on their behalf.
// The base holds what every workstation needs: the version check, the login
// kind in the status bar, the news list and the promo rotation.
#include "controller/FormDriverViews.h"
#include "core/Logs.h"
#include "core/Object.h"
#include "core/TreeShowFilter.h"
#include "core/Types.h"
#include "core/TypesReport.h"
#include "driver/Driver.h"

#include <QString>

#include <functional>
#include <memory>

class IComboBox;
class IDateTimePicker;
class ILabel;
class IPopupMenu;
class IPrintOutput;
class IReportList;
class ISpreadsheetEngine;
class QPoint;
class QTimer;
class TPrint;
class TClientOptions;
class TDriverClient;
class T2GisMap;

enum TCheckVersionType { cvtNotNew, cvtNewNotBlock, cvtNewYesBlock };

class TFormDriver : public TObject {
  ORVENT_OBJECT(TFormDriver, "uCore.FormDriver")
public:
  // A promo shown for less than this would flicker and busy the window.
  static constexpr int kMinPromoIntervalMs = 1000;

  TFormDriver();
  ~TFormDriver() override;
  TFormDriver(const TFormDriver &) = delete;
  TFormDriver &operator=(const TFormDriver &) = delete;

  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }
  TDriver *Driver() const { return FDriver; }
  void SetDriver(TDriver *driver) { FDriver = driver; }
  T2GisMap *MapDriver() const { return FMapDriver; }
  void SetMapDriver(T2GisMap *map) { FMapDriver = map; }
  TMessages *Messages() const { return FMessages.get(); }
  const QString &LastError() const { return FError; }

  // The running program's version: the build's project version unless a
  // test replaced the text. A text with fewer than four parts is padded
  // with zeros; one that does not parse gives 0.0.0.0.
  TVersion SelfVersion() const;
  void SetSelfVersionText(const QString &text) { FSelfVersionText = text; }

  // How the update notice is shown (the window lives in the UI layer).
  void SetUpdateNotice(TUpdateNoticeShow show) { FUpdateNotice = std::move(show); }

  // Compares the server's published version with ours; shows the update
  // notice when the server's is newer. A server that cannot be asked gives
  // cvtNotNew with a line in the work log.
  TCheckVersionType CheckVersion();
  // What the last version check learnt of the server: its version text and
  // change log as sent (both empty when it could not be asked).
  const QString &ServerVersionText() const { return FServerVersionText; }
  const QByteArray &ServerChangeLog() const { return FServerChangeLog; }

  bool IsLoginAdmin() const;
  bool IsLoginUser() const;

  // Refreshes the login kind and shows it in panel 3 of `statusBar` (may be null).
  bool UpdateLoginInfo(IStatusPanels *statusBar);
  // Refreshes the news and lists them; on failure the list stays as it was.
  bool UpdateNews(INewsList *listView);

  // Fetches the promos into `cacheDir` and starts the rotation at once.
  bool UpdatePromos(const QString &cacheDir);
  // The view the promo timer shows its pages in.
  void SetPromoBrowser(IPromoBrowser *browser) { FPromoBrowser = browser; }
  // One tick of the rotation: shows the next promo and restarts the timer
  // with its interval. Always false, as the callers expect.
  bool ShowPromo(IPromoBrowser *webBrowser);
  const TPromos &Promos() const { return FPromos; }
  // Takes over a ring built as the driver builds it (its links point into
  // its own list, hence the move); the timer is not started.
  void SetPromos(TPromos &&promos);
  bool PromoTimerActive() const;
  // The interval the promo timer runs with (ms), -1 when it is stopped.
  int PromoTimerInterval() const;
  void StopPromoTimer();

protected:
  void Log(const QString &text) const;
  void StartPromoTimer(int intervalMs);
  void ShowUpdateNotice(const QString &servVersion, const QByteArray &changeLog);
  // GetVersion failed on an answer that came but did not read: the version
  // text and BlockStart are read again without the strict parse.
  TCheckVersionType CheckUnreadableVersion();

  TLogs *FLogs = nullptr;
  TDriver *FDriver = nullptr;
  T2GisMap *FMapDriver = nullptr;
  QString FError;
  QString FSelfVersionText;
  QString FServerVersionText;
  QByteArray FServerChangeLog;
  std::unique_ptr<TMessages> FMessages;
  TPromos FPromos;
  std::unique_ptr<QTimer> FPromoTimer;
  IPromoBrowser *FPromoBrowser = nullptr;
  TUpdateNoticeShow FUpdateNotice;
};

// The workstation's controller. Its operations are grouped by the window
// part they serve; each group lives in its own source file
// (FormDriverReports.cpp, FormDriverMessages.cpp, FormDriverPrint.cpp).
class TFormDriverClient : public TFormDriver {
  ORVENT_OBJECT(TFormDriverClient, "uORVENT.ARM.Client.FormDriver")
public:
  // Select a record in the main window's tree; true when found.
  using TSetTerminalInTree = std::function<bool(const TTerminal *)>;
  using TSetDeviceInTree = std::function<bool(const TDevice *)>;
  using TSetPulseDeviceInTree = std::function<bool(const TPulseDevice *)>;

  // `formHandle`: the main window, parent of the controller's message boxes.
  explicit TFormDriverClient(QObject *formHandle = nullptr);
  ~TFormDriverClient() override;

  QObject *Handle() const { return FHandle; }
  void SetHandle(QObject *handle) { FHandle = handle; }
  // The driver with the workstation's commands (null when another kind was set).
  TDriverClient *DriverClient() const;
  TClientOptions *Options() const { return FOptions; }
  void SetOptions(TClientOptions *options) { FOptions = options; }
  void SetSetTerminalInTree(TSetTerminalInTree f) { FSetTerminalInTree = std::move(f); }
  void SetSetDeviceInTree(TSetDeviceInTree f) { FSetDeviceInTree = std::move(f); }
  void SetSetPulseDeviceInTree(TSetPulseDeviceInTree f) { FSetPulseDeviceInTree = std::move(f); }
  const TSetTerminalInTree &SetTerminalInTree() const { return FSetTerminalInTree; }
  const TSetDeviceInTree &SetDeviceInTree() const { return FSetDeviceInTree; }
  const TSetPulseDeviceInTree &SetPulseDeviceInTree() const { return FSetPulseDeviceInTree; }

  TReport &Report() { return FReport; }
  TReportErrors &Errors() { return FErrors; }
  // The lists the loaded report's meter belongs to are being replaced: the
  // report and the abnormal situations go with them.
  void ForgetReport();
  TReport &GeneralReport() { return FGeneralReport; }

  // ---- report view (FormDriverReports.cpp) ----
  // The interfaces are in controller/ReportViews.h.
  // The text a system is shown by for a meter of `modelCode`; empty for none.
  QString GetSystemCaption(const TDeviceSystem *system, int modelCode) const;
  // The system of the meter chosen last that a chooser text stands for: the
  // one shown exactly so, else the first whose name occurs in the text.
  TDeviceSystem *FindSystem(const QString &text) const;
  // Fills the chooser with the meter's systems and selects the first;
  // `caption` gets the chooser's label. False without a meter.
  bool UpdateSystems(TDevice *device, IComboBox *comboBox, QString &caption);
  // Shows the pickers and labels the report type needs, at the remembered period.
  bool UpdataDateTime(TReportType reportType, IDateTimePicker *up, IDateTimePicker *down,
                      ILabel *labelUp, ILabel *labelDown);
  // Remembers the period from the picker named "DTPUp" or "DTPDown".
  void OnDateTimePickerChange(IDateTimePicker *sender);
  // Fetch into the controller's report or error list and lay it into `listView`.
  // On a failure ReportError() says why, and the list and the report loaded
  // before stay as they were; false with no reason: the answer simply held
  // nothing (an empty abnormal-situation list, shown in one row).
  bool UpdateReport(IReportList *listView, TDevice *device, TReportType reportType, const QString &system,
                    double up, double down);
  bool UpdateReportErrors(IReportList *listView, TDevice *device, TReportType reportType,
                          const QString &system, double up, double down);
  const QString &ReportError() const { return FReportError; }
  // Whether row `itemIndex` of the report list is drawn red (no data).
  bool IsReportItemRed(int itemIndex) const;
  // The column chooser of the shown report at a point of the list filled
  // last; only for the models that keep a column choice. True when shown.
  bool UpdateReportColumns(IPopupMenu *popupMenu, const QPoint &listPoint);
  // Fits every column of the list to its header and content.
  void ListViewResize(IReportList *sender);
  double DateUp() const { return FDateUp; }
  double DateDown() const { return FDateDown; }
  // ---- end of report view ----

  // ---- system events (FormDriverMessages.cpp) ----
  // The current time (day count) the events are judged by; tests set their own.
  using TEventsClock = std::function<double()>;
  void SetEventsClock(TEventsClock clock) { FEventsClock = std::move(clock); }
  double EventsNow() const;
  // Finds the local events in `terminals` (the main tree's list): terminals
  // silent for two hours or more, meters cut off from their terminal,
  // verification passed or within 30 days, abnormal situations. Replaces
  // the store's previous local events with one summary event per kind and
  // lists the news, then those events, in `listView` (may be null).
  bool UpdateMessages(INewsList *listView, const TTerminals *terminals);
  // The errors window has no data source on the server: nothing to fetch.
  bool ErrorsUpdate() { return true; }
  // ---- end of system events ----

  // ---- printing (FormDriverPrint.cpp) ----
  // Print the loaded report (or the summary report) with the layout of its
  // meter model: checks first, then the meter's parameters and last readings
  // are fetched again. A model or report without a template of its family
  // prints as a table; so does the abnormal-situation list when it is what
  // the report view shows. False with `errorText` for the operator.
  bool PrintReport(const QString &templatesPath, bool preview, bool toFile, QString &errorText);
  bool PrintGeneralReport(const QString &templatesPath, bool preview, bool toFile, QString &errorText);
  // The loaded abnormal-situation list as a table.
  bool PrintErrorsList(const QString &templatesPath, bool preview, bool toFile, QString &errorText);
  // The same checks and print for a report of the caller's own (mass printing).
  bool PrintReportOf(TReport *report, const QString &templatesPath, bool preview, bool toFile, QString &errorText);
  // The worker: prints `report` with the layout `printClass` makes; false
  // without a class.
  bool PrintReport(const std::function<std::unique_ptr<TPrint>(QObject *)> &printClass, TReport *report,
                   const QString &templatesPath, bool preview, bool toFile, QString &errorText);
  // After a print that succeeded without some of the meter's data (its last
  // readings could not be fetched): what was left out and why; else empty.
  const QString &PrintWarning() const { return FPrintWarning; }
  // The file the last print to file wrote (empty when none was written).
  const QString &PrintedFile() const { return FPrintedFile; }
  // Asks for the file name and shows the preview (owned by the caller).
  void SetPrintOutput(IPrintOutput *output) { FPrintOutput = output; }
  IPrintOutput *PrintOutput() const { return FPrintOutput; }
  // Replaces the office engine of every print (tests); while one is set it
  // also answers whether printing is available.
  void SetPrintEngineFactory(std::function<std::unique_ptr<ISpreadsheetEngine>(QString &)> factory);
  // What the main window says when a print fails with an empty text.
  static QString PrintNotSupportedText();
  // ---- end of printing ----

protected:
  QObject *FHandle = nullptr;
  double FDateUp = 0;
  double FDateDown = 0;
  TTreeShowFilter FTreeShowFilter;
  TDeviceSystems *FSystems = nullptr;
  TReport FReport;
  TReport FGeneralReport;
  TReportErrors FErrors;
  TTerminals FTerminalsDisabled;
  TDevices FDevicesDisabled;
  TDevices FDevicesVerificationExperied;
  TDevices FDevicesVerificationFailed;
  TDevices FDevicesHasHC;
  TPulseDevices FPulseDevicesVerificationExperied;
  TPulseDevices FPulseDevicesVerificationFailed;
  TColumnsBoundary FBoundary;
  TClientOptions *FOptions = nullptr;
  TSetTerminalInTree FSetTerminalInTree;
  TSetDeviceInTree FSetDeviceInTree;
  TSetPulseDeviceInTree FSetPulseDeviceInTree;

  // ---- report view fields and helpers ----
  // The list filled last, forgotten when its lifetime object goes.
  struct TListViewGuard {
    TListViewGuard() = default;
    TListViewGuard(const TListViewGuard &) = delete;
    TListViewGuard &operator=(const TListViewGuard &) = delete;
    ~TListViewGuard() { QObject::disconnect(Gone); }
    void Set(IReportList *list);
    IReportList *List = nullptr;
    QMetaObject::Connection Gone;
  };
  TListViewGuard FListViewReport;
  QString FReportError;
  int FSystemsModelCode = 0; // the model FSystems belongs to

  TDeviceSystem *FindSystemIn(TDeviceSystems *systems, const QString &text, int modelCode) const;
  // Keeps the reason and empties the list; always false.
  bool ReportLoadFailed(IReportList *listView, const QString &why);
  // The driver to load from and the chosen system of `device`; nullptr (the
  // reason kept as by ReportLoadFailed) when either is missing.
  TDriverClient *ReportSource(IReportList *listView, TDevice *device, const QString &system, TDeviceSystem *&found);
  bool FillReportList(IReportList *listView, TReport *report);
  bool FillErrorsList(IReportList *listView, TReportErrors *errors);
  // A click in the column popup: a column's new check state, or "Reset".
  bool ReportColumnClick(const QString &name, bool checked);
  // ---- end of report view fields ----

  // ---- system events fields and helpers ----
  TEventsClock FEventsClock;
  // ---- end of system events fields ----

  // ---- printing fields and helpers ----
  IPrintOutput *FPrintOutput = nullptr;
  QString FPrintWarning;
  QString FPrintedFile;
  std::function<std::unique_ptr<ISpreadsheetEngine>(QString &)> FPrintEngineFactory;
  bool PrintAvailable() const;
  // ---- end of printing fields ----
};
