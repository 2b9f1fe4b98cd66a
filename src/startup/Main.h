#pragma once
// The composition root: the single-instance check, the work folder, and the
// objects every window works with, created and destroyed in a fixed order.
#include "core/Logs.h"
#include "core/Object.h"

#include <QString>
#include <functional>
#include <memory>

class TOptions;
class TPacket;
class TClient;
class TDriver;
class TFormDriver;
class TSingleInstance;

// What makes this program the workstation; the factories stand in for the
// class references of the options, packet, driver and controller.
struct TCoreOptions {
  std::function<std::unique_ptr<TOptions>()> Options;
  QString WordDir;
  QString OptionsFileName;
  QString Mutex;
  std::function<std::unique_ptr<TPacket>()> Packet;
  std::function<std::unique_ptr<TDriver>()> Driver;
  std::function<std::unique_ptr<TFormDriver>()> FormDriver;
  QString LogsName;
  // Shows the "already running" warning; stderr when not set.
  std::function<void(const QString &)> Warn;
};
using pCoreOptions = const TCoreOptions *;

// The login window as the core sees it.
class IAuthWindow {
public:
  virtual ~IAuthWindow() = default;
  virtual void SetOptions(TOptions *options) = 0;
  virtual void SetDriver(TDriver *driver) = 0;
  virtual bool IsShowing() const = 0;
  virtual void BringToFront() = 0;
  // Modal; true only after a successful login.
  virtual bool ShowModal() = 0;
};

class TCore : public TObject {
  ORVENT_OBJECT(TCore, "uCore.Main")
public:
  explicit TCore(pCoreOptions options);
  ~TCore() override;
  TCore(const TCore &) = delete;
  TCore &operator=(const TCore &) = delete;

  bool Halt() const { return FHalt; }
  TOptions *Options() const { return FOptions.get(); }
  // Always ends with '/'.
  const QString &WorkDir() const { return FWorkDir; }
  TFormDriver *FormDriver() const { return FFormDriver.get(); }
  TDriver *Driver() const { return FDriver.get(); }
  TLogs *Logs() const { return FLogs.get(); }
  QString OptionsPath() const;

  void SetAuthWindowFactory(std::function<std::unique_ptr<IAuthWindow>()> factory) {
    FAuthFactory = std::move(factory);
  }
  // Shows the login window; false when cancelled, failed, or already open.
  bool Authorization();

  // ORVENT_WORK_DIR, else $XDG_DATA_HOME/<wordDir>/, else <exe>/Data/.
  static QString ChooseWorkDir(const QString &wordDir);

  // The process-wide core (set by the program entry).
  static TCore *Instance() { return FInstance; }
  static void SetInstance(TCore *core) { FInstance = core; }

private:
  bool FHalt = false;
  QString FWorkDir;
  std::unique_ptr<TLogs> FLogs;
  std::unique_ptr<TOptions> FOptions;
  std::unique_ptr<TClient> FClient;
  std::unique_ptr<TDriver> FDriver;
  std::unique_ptr<TFormDriver> FFormDriver;
  std::unique_ptr<IAuthWindow> FfrmAuth;
  bool FToSaveOptions = false;
  QString FOptionsFileName;
  std::unique_ptr<TSingleInstance> FInstanceLock;
  std::function<std::unique_ptr<IAuthWindow>()> FAuthFactory;
  static TCore *FInstance;
};
