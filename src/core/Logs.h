#pragma once
// The daily work log: a folder per month, a file per day, one line per entry.
#include "core/Object.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;

class ILogs {
public:
  virtual ~ILogs() = default;
  virtual bool Add(const QString &text) = 0;
  virtual bool AddException(const TObject *sender, const std::exception &e) = 0;
};

class TLogs : public TObject, public ILogs {
  ORVENT_OBJECT(TLogs, "uCore.Logs")
public:
  using TClock = std::function<QDateTime()>;

  // `clock` stands in for the system clock in tests.
  explicit TLogs(TClock clock = {});
  ~TLogs() override;
  TLogs(const TLogs &) = delete;
  TLogs &operator=(const TLogs &) = delete;

  QString Name() const { return FLogsName; }
  // Set before LogFilePath: the file name is formed when the path is set.
  void SetName(const QString &name) { FLogsName = name; }
  QString LogFilePath() const { return FLogFilePath; }
  // Creates the folder chain and opens today's file; throws EInOutError
  // "Невозможно открыть/создать файл с журналом работы" when it cannot.
  void SetLogFilePath(const QString &path);

  bool Add(const QString &text) override;
  bool AddException(const TObject *sender, const std::exception &e) override;

  // The exception text of the log ("В классе ..."), without time and ';'.
  static QString ExceptionText(const TObject *sender, const std::exception &e, quintptr address);

  // The day watcher: reopens the log in the new day's file after midnight.
  // Run by a one-second timer; tests call it directly.
  void CheckDay();
  // The file being written, or empty.
  QString FileName() const;
  bool IsOpen() const { return FCreateLog; }

private:
  QDateTime Now() const;
  QString DateText() const;
  // Opens (appending) the file of the current day and writes the header.
  std::unique_ptr<QFile> OpenFile();

  QString FLogsName = QStringLiteral("system");
  QString FLogFilePath;
  QString FDate;
  QString FCurrentDate;
  std::atomic<bool> FCreateLog{false};
  std::atomic<bool> FWriteToFile{false};
  std::unique_ptr<QFile> FLogFile;
  QTimer *FTimer = nullptr;
  mutable std::mutex FCriticalSection;
  TClock FClock;
};
