/*
 * Scans the raw arguments to choose the Qt application object.
 */
#include "CliApplication.h"

#include <QApplication>

#include <cstring>

std::unique_ptr<QCoreApplication> CliApplication(int &argc, char **argv) {
  bool picture = false;
  for (int i = 1; i < argc; ++i)
    picture = picture || std::strcmp(argv[i], "--png") == 0;
  if (!picture)
    return std::make_unique<QCoreApplication>(argc, argv);
  // A platform or display named in the environment is kept. The variable must be set before
  // QApplication is constructed, which reads it.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  return std::make_unique<QApplication>(argc, argv);
}
