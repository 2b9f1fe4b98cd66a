#pragma once
// The one thread that talks to the server. It runs one job at a time; the
// caller hands a job over, is told (on the thread it chooses) when it ended,
// and collects the result. Nothing else touches the driver while a job runs.
#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TClient;

class TServerWorker {
public:
  // `finished` runs on the worker thread after each job with the number
  // Start gave it (to wake the waiter).
  explicit TServerWorker(std::function<void(quint64 job)> finished = {});
  // Cancels a running job, then stops and joins the thread.
  ~TServerWorker();
  TServerWorker(const TServerWorker &) = delete;
  TServerWorker &operator=(const TServerWorker &) = delete;

  // Starts `work` on the worker and gives the job's number (from 1); 0
  // while a job is still running. `client` is the connection a cancel
  // closes (may be null).
  quint64 Start(std::function<bool()> work, TClient *client);
  bool Running() const;
  // The running job's connection stops waiting; the job then fails and the
  // connection is closed by the worker.
  void Cancel();
  bool CancelRequested() const;
  // Blocks until the job has ended.
  void WaitIdle();
  // The ended job's result; rethrows what it threw.
  bool Result();

private:
  void Loop();

  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::function<void(quint64)> FFinished;
  quint64 FJobId = 0;
  std::function<bool()> FJob;
  TClient *FClient = nullptr;
  bool FRunning = false;
  bool FStop = false;
  bool FCancel = false;
  bool FResult = false;
  std::exception_ptr FError;
  std::thread FThread;
};
