#pragma once
// Two markers stand in for the per-user and the machine-wide named mutex:
// lock files held with flock, so a crashed instance leaves nothing stuck.
#include <QString>

class TSingleInstance {
public:
  // `userDir` is a per-user folder, `globalDir` one shared by all users.
  TSingleInstance(const QString &name, const QString &userDir, const QString &globalDir);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance &) = delete;
  TSingleInstance &operator=(const TSingleInstance &) = delete;

  // True when both markers were already held by live processes.
  bool AnotherRunning() const { return FUserExisted && FGlobalExisted; }

  // The machine-wide folder: ORVENT_LOCK_DIR, else the system's temporary folder.
  static QString DefaultGlobalDir();

private:
  // Opens the marker, notes whether someone holds it, and holds it shared.
  static int Hold(const QString &path, bool shared, bool &existed);

  int FUserFd = -1;
  int FGlobalFd = -1;
  bool FUserExisted = false;
  bool FGlobalExisted = false;
};
