#include "driver/ServerWorker.h"

#include "proto/Proto.h"

#include <pthread.h>

TServerWorker::TServerWorker(std::function<void(quint64)> finished)
    : FFinished(std::move(finished)), FThread([this] { Loop(); }) {}

TServerWorker::~TServerWorker() {
  Cancel();
  {
    std::lock_guard lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

quint64 TServerWorker::Start(std::function<bool()> work, TClient *client) {
  quint64 id = 0;
  {
    std::lock_guard lock(FMutex);
    if (FRunning || FStop)
      return 0;
    id = ++FJobId;
    FJob = std::move(work);
    FClient = client;
    FRunning = true;
    FCancel = false;
    FResult = false;
    FError = nullptr;
    // A cancel of the previous job must not end this one.
    if (FClient)
      FClient->ResetCancel();
  }
  FWake.notify_all();
  return id;
}

bool TServerWorker::Running() const {
  std::lock_guard lock(FMutex);
  return FRunning;
}

void TServerWorker::Cancel() {
  std::lock_guard lock(FMutex);
  if (!FRunning)
    return;
  FCancel = true;
  if (FClient)
    FClient->Cancel();
}

bool TServerWorker::CancelRequested() const {
  std::lock_guard lock(FMutex);
  return FCancel;
}

void TServerWorker::WaitIdle() {
  std::unique_lock lock(FMutex);
  FWake.wait(lock, [this] { return !FRunning; });
}

bool TServerWorker::Result() {
  std::lock_guard lock(FMutex);
  if (FError) {
    std::exception_ptr error = FError;
    FError = nullptr;
    std::rethrow_exception(error);
  }
  return FResult;
}

void TServerWorker::Loop() {
  pthread_setname_np(pthread_self(), "orvent-server"); // seen in debuggers and profilers
  for (;;) {
    std::function<bool()> job;
    TClient *client = nullptr;
    quint64 id = 0;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [this] { return FStop || (FRunning && FJob); });
      if (FStop && !FJob)
        return;
      job = std::move(FJob);
      FJob = nullptr;
      client = FClient;
      id = FJobId;
    }
    bool result = false;
    std::exception_ptr error;
    try {
      result = job();
    } catch (...) {
      error = std::current_exception();
    }
    job = nullptr; // what it captured goes before the caller is told
    {
      std::lock_guard lock(FMutex);
      // A cancelled command may have finished its reads before the cancel
      // reached a wait: the connection still closes, so that the session
      // starts afresh as after any broken exchange.
      if (FCancel && client) {
        client->SetActive(false);
        client->ResetCancel(); // the next login must not be cancelled too
      }
      FResult = result;
      FError = error;
      FRunning = false;
    }
    FWake.notify_all();
    if (FFinished)
      FFinished(id);
  }
}
