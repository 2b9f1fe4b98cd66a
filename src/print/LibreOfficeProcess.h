#pragma once
// The private office process: its own profile and temporary folder under a
// base folder, its own process group, a pid file so that a group left by a
// crashed program is ended at the next start. No UNO here.
#include <QString>

#include <sys/types.h>

class TOfficeProcess {
public:
  explicit TOfficeProcess(const QString &baseFolder);
  ~TOfficeProcess();
  TOfficeProcess(const TOfficeProcess &) = delete;
  TOfficeProcess &operator=(const TOfficeProcess &) = delete;

  QString BaseFolder() const { return FBase; }
  QString ProfileFolder() const;
  QString PidFile() const;
  // The name of the pipe the running office accepts on.
  QString PipeName() const { return FPipe; }
  pid_t Pid() const { return FPid; }

  // Seeds the profile, ends a stale group and spawns the office.
  bool Start(QString &error);
  // Whether the spawned child still runs (reaps it when it ended).
  bool Running();
  // Waits up to `ms` for the child to end; true when it ended.
  bool WaitExit(int ms);
  // Kills the whole group and reaps the child.
  void Kill();

  // The office version for the profile ("7.4"), empty when unknown.
  static QString InstalledVersion();
  static QString ProgramFolder();

private:
  bool SeedProfile(QString &error);
  void KillStaleGroup();
  void Forget();

  QString FBase;
  QString FPipe;
  pid_t FPid = -1;
};
