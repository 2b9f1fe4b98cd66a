#pragma once
// The one place where public operations turn exceptions into a false result
// and a line in the work log.
#include "core/Logs.h"
#include "core/Object.h"

#include <exception>
#include <utility>

// Runs f(); an exception is logged with the sender's names and gives `fallback`.
template <class R, class F>
R guardedOr(R fallback, const TObject *sender, TLogs *logs, F &&f) {
  try {
    return std::forward<F>(f)();
  } catch (const std::exception &e) {
    if (logs)
      logs->AddException(sender, e);
  } catch (...) {
    if (logs)
      logs->AddException(sender, Exception(QStringLiteral("Неизвестная ошибка")));
  }
  return fallback;
}

// As guardedOr, and `onError` hears the exception after it was logged.
template <class R, class F, class E>
R guardedWith(R fallback, const TObject *sender, TLogs *logs, F &&f, E &&onError) {
  try {
    return std::forward<F>(f)();
  } catch (const std::exception &e) {
    if (logs)
      logs->AddException(sender, e);
    onError(e);
  } catch (...) {
    Exception e(QStringLiteral("Неизвестная ошибка"));
    if (logs)
      logs->AddException(sender, e);
    onError(e);
  }
  return fallback;
}

// Runs f(); anything thrown gives `fallback`, unlogged. For sort callbacks
// and cell painters, where an exception must not escape and a log line per
// comparison would flood the work log.
template <class R, class F> R Neutral(R fallback, F &&f) noexcept {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    return fallback;
  }
}

template <class F> bool guarded(const TObject *sender, TLogs *logs, F &&f) {
  return guardedOr<bool>(false, sender, logs, std::forward<F>(f));
}
