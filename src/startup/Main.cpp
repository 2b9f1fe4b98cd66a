/*
 * Builds the program's long-lived objects in dependency order: work folder, instance lock, logs,
 * options, client, driver, form driver. Later objects receive raw pointers to earlier ones, so the
 * destructor releases them in reverse. When the constructor stops early, the object pointers stay
 * null. Authorization creates the login window on demand, and its result decides whether the
 * destructor saves the options.
 */
#include "startup/Main.h"

#include "controller/FormDriver.h"
#include "core/Guarded.h"
#include "core/Options.h"
#include "driver/Driver.h"
#include "proto/Parse.h"
#include "proto/Proto.h"
#include "startup/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>

TCore *TCore::FInstance = nullptr;

// The override is used as given, without wordDir; the data folder gets it appended, so
// /home/u/share with "X" gives /home/u/share/X/. A data path over 256 characters falls through to
// the program's folder.
QString TCore::ChooseWorkDir(const QString &wordDir) {
  // cleanPath drops a trailing slash except for the root "/", hence the test before adding one.
  auto slash = [](QString p) { return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/'); };
  QString overridden = qEnvironmentVariable("ORVENT_WORK_DIR");
  if (!overridden.isEmpty())
    return slash(QDir::cleanPath(overridden));
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty() && !QDir::homePath().isEmpty())
    data = QDir::homePath() + QStringLiteral("/.local/share");
  if (!data.isEmpty() && data.size() <= 256)
    return slash(QDir::cleanPath(data)) + wordDir + QLatin1Char('/');
  QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return slash(exeDir) + QStringLiteral("Data/");
}

TCore::TCore(pCoreOptions options) {
  FHalt = false;
  if (!options || options->Mutex.isEmpty() || options->WordDir.isEmpty() || options->OptionsFileName.isEmpty())
    return;

  // The folder must be known before the lock, because the per-user marker file lies in it.
  FWorkDir = ChooseWorkDir(options->WordDir);
  FInstanceLock = std::make_unique<TSingleInstance>(options->Mutex, FWorkDir, TSingleInstance::DefaultGlobalDir());
  if (FInstanceLock->AnotherRunning()) {
    const QString text = QStringLiteral("Программа уже запущена!");
    if (options->Warn)
      options->Warn(text);
    else
      std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    FHalt = true;
    return;
  }

  FLogs = std::make_unique<TLogs>();
  FLogs->SetName(options->LogsName);
  FLogs->SetLogFilePath(FWorkDir + QStringLiteral("logs/")); // an error here ends the start-up

  FOptionsFileName = options->OptionsFileName;
  FOptions = options->Options();
  FOptions->SetLogs(FLogs.get());
  FOptions->Load(OptionsPath()); // missing or outdated: defaults stay

  FClient = std::make_unique<TClient>();
  FClient->SetLogs(FLogs.get());
  FClient->SetPacketClass(options->Packet);

  FDriver = options->Driver();
  FDriver->SetLogs(FLogs.get());
  FDriver->SetClient(FClient.get());

  FFormDriver = options->FormDriver();
  FFormDriver->SetLogs(FLogs.get());
  FFormDriver->SetDriver(FDriver.get());
}

TCore::~TCore() {
  // Saving comes first, while options and logs still exist. FInstanceLock is not reset here: as a
  // member it outlives this body, so the markers are still held during the save.
  if (FToSaveOptions && FOptions)
    FOptions->Save(QString());
  FfrmAuth.reset();
  FFormDriver.reset();
  FDriver.reset();
  FClient.reset();
  FOptions.reset();
  FLogs.reset();
  if (FInstance == this)
    FInstance = nullptr;
}

QString TCore::OptionsPath() const { return FWorkDir + FOptionsFileName; }

bool TCore::Authorization() {
  return guarded(this, FLogs.get(), [&] {
    if (!FAuthFactory || !FOptions)
      return false;
    // The window is kept in a member, not a local, so that a call arriving while ShowModal runs
    // finds it below.
    if (!FfrmAuth)
      FfrmAuth = FAuthFactory();
    if (!FfrmAuth)
      return false;
    if (FfrmAuth->IsShowing()) {
      // A second request while the window is open leaves it working.
      FfrmAuth->BringToFront();
      return false;
    }
    FfrmAuth->SetOptions(FOptions.get());
    FfrmAuth->SetDriver(FDriver.get());
    bool ok = FfrmAuth->ShowModal();
    FfrmAuth.reset();
    // The latest finished dialog decides: a cancelled login after a successful one turns saving
    // off again.
    FToSaveOptions = ok;
    return ok;
  });
}
