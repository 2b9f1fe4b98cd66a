/*
 * Paints a chart description into an image without any window. RenderChart fills a chart held by a
 * temporary scene, the pending events run so that its layout is done, and the scene is painted
 * into a QImage and saved. Each refusal or failed write returns false with its text in error,
 * which success leaves untouched.
 */
#include "chart/ChartPicture.h"

#include "chart/ChartRenderer.h"

#include <QApplication>
#include <QChart>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

bool SaveChartPicture(const charts::TChartSpec &spec, const QSize &size, const QString &path, QString &error) {
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
    error = QStringLiteral("Рисунок графика требует графической подсистемы (QApplication).");
    return false;
  }
  if (size.width() < 200 || size.height() < 150 || size.width() > 10000 || size.height() > 10000) {
    error = QStringLiteral("Размер рисунка %1x%2 вне пределов 200x150..10000x10000")
                .arg(size.width())
                .arg(size.height());
    return false;
  }
  QGraphicsScene scene;
  auto *chart = new QChart; // the scene owns it
  scene.addItem(chart);
  // The size must be set before RenderChart, which picks the number of time ticks from the chart's
  // width.
  chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
  RenderChart(spec, chart);
  // The chart lays itself out through posted events.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(image.rect()), QRectF(QPointF(0, 0), QSizeF(size)));
  }
  // A null format lets QImage choose by the file's suffix; without a suffix it could not, so PNG
  // is named.
  const QByteArray format = QFileInfo(path).suffix().isEmpty() ? QByteArray("PNG") : QByteArray();
  if (!image.save(path, format.isEmpty() ? nullptr : format.constData())) {
    error = QStringLiteral("Не удалось записать рисунок \"%1\".").arg(QDir::toNativeSeparators(path));
    return false;
  }
  return true;
}
