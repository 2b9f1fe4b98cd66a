/*
 * Logs a broken rule, or ends the process when an environment variable, read once, is set.
 */
#include "core/Checks.h"

#include <QtGlobal>

bool FatalChecks() {
  static const bool fatal = qEnvironmentVariableIsSet("ORVENT_FATAL_CHECKS");
  return fatal;
}

void BrokenRule(const char *rule, const char *file, int line) {
  if (FatalChecks())
    qFatal("broken rule: %s (%s:%d)", rule, file, line);
  qCritical("broken rule: %s (%s:%d)", rule, file, line);
}
