#pragma once
// Qt warnings that hostile input is expected to cause (a promo named with
// bytes that are no file name) would bury the fuzzer's own report in its
// log: those are dropped here, inside the fuzz targets only; every other
// message still reaches the log.
#include <QString>
#include <QtGlobal>

namespace fuzz {
inline QtMessageHandler &PreviousHandler() {
  static QtMessageHandler previous = nullptr;
  return previous;
}

inline void QuietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  static const char *const kExpected[] = {"Broken filename"};
  if (type == QtWarningMsg)
    for (const char *expected : kExpected)
      if (message.contains(QLatin1String(expected)))
        return;
  if (QtMessageHandler previous = PreviousHandler())
    previous(type, context, message);
}

// One per target, at namespace scope.
struct TQuietWarnings {
  TQuietWarnings() { PreviousHandler() = qInstallMessageHandler(QuietHandler); }
};
} // namespace fuzz
