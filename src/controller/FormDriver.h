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

class QTimer;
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
  TReport &GeneralReport() { return FGeneralReport; }

  // ---- report view (FormDriverReports.cpp) ----
  // ---- end of report view ----

  // ---- system events (FormDriverMessages.cpp) ----
  // ---- end of system events ----

  // ---- printing (FormDriverPrint.cpp) ----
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
  // ---- end of report view fields ----

  // ---- system events fields and helpers ----
  // ---- end of system events fields ----

  // ---- printing fields and helpers ----
  // ---- end of printing fields ----
};
