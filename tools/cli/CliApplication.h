#pragma once
// The application object of orvent-cli: a console one, unless the command
// line asks for a chart picture (--png), which needs widgets; without a
// display those draw offscreen.
#include <QCoreApplication>

#include <memory>

std::unique_ptr<QCoreApplication> CliApplication(int &argc, char **argv);
