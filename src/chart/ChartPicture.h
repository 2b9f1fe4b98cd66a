#pragma once
// A chart description drawn into a picture file without a window, for
// orvent-cli. Needs a QApplication (offscreen is enough).
#include "controller/Charts.h"

#include <QSize>
#include <QString>

// Writes `spec` drawn at `size` pixels to `path` (the format from the file
// name, PNG when it has none); false with `error`.
bool SaveChartPicture(const charts::TChartSpec &spec, const QSize &size, const QString &path, QString &error);
