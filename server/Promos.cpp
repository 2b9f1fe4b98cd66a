/*
 * Paints three banners with QPainter, encodes them as PNG in memory and keeps them in one constant
 * list. The first call of PromoFiles(), directly or through FindPromo(), does all the drawing;
 * later calls return the same list. Each drawing function builds its own image from back to front,
 * so the order of its steps decides what covers what.
 */
#include "Promos.h"

#include "core/FormatSettings.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// The drawings use fixed pixel positions, such as the dial's centre at (230, 60), so a new size
// means moving the shapes too.
constexpr int kWidth = 320;
constexpr int kHeight = 120;

QByteArray ToPng(const QImage &image) {
  QByteArray bytes;
  // Writes straight into `bytes`, which is declared first so that it outlives the buffer pointing
  // at it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A house with heat rising from it, on a warm sky.
QImage DrawHeat() {
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(255, 196, 120));
  sky.setColorAt(1, QColor(214, 72, 40));
  // A new QImage has undefined pixels, so the background must cover the whole image before
  // anything else is drawn.
  p.fillRect(img.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(250, 240, 225));
  p.drawRect(40, 55, 70, 50);
  QPainterPath roof;
  // The roof's base at 58 lies below the wall's top at 55, which hides the seam.
  roof.moveTo(30, 58);
  roof.lineTo(75, 22);
  roof.lineTo(120, 58);
  roof.closeSubpath();
  p.setBrush(QColor(120, 40, 30));
  p.drawPath(roof);
  p.setBrush(QColor(255, 220, 90));
  p.drawRect(55, 68, 16, 14);
  p.drawRect(80, 68, 16, 14);
  QPen wave(QColor(255, 255, 255, 210), 5, Qt::SolidLine, Qt::RoundCap);
  p.setPen(wave);
  // Without this the open curves would be filled with the yellow of the windows.
  p.setBrush(Qt::NoBrush);
  for (int k = 0; k < 3; ++k) {
    QPainterPath w;
    int x = 160 + k * 45;
    w.moveTo(x, 100);
    w.cubicTo(x + 25, 80, x - 25, 60, x, 40);
    w.cubicTo(x + 25, 25, x - 10, 15, x + 5, 8);
    p.drawPath(w);
  }
  return img;
}

// Drops of water over waves.
QImage DrawWater() {
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, kWidth, kHeight);
  bg.setColorAt(0, QColor(200, 235, 255));
  bg.setColorAt(1, QColor(40, 120, 200));
  p.fillRect(img.rect(), bg);
  p.setPen(Qt::NoPen);
  for (int k = 0; k < 3; ++k) {
    double cx = 70 + k * 90, cy = 55 + (k % 2) * 10, r = 22 - k * 3;
    QPainterPath drop;
    drop.moveTo(cx, cy - 2.2 * r);
    drop.cubicTo(cx + 0.4 * r, cy - 1.2 * r, cx + r, cy - 0.6 * r, cx + r, cy);
    // Starts at the drop's right side, where the curve before it ended, and runs clockwise through
    // the bottom to the left side; a positive sweep would go over the top.
    drop.arcTo(cx - r, cy - r, 2 * r, 2 * r, 0, -180);
    drop.cubicTo(cx - r, cy - 0.6 * r, cx - 0.4 * r, cy - 1.2 * r, cx, cy - 2.2 * r);
    // Gradient points are image coordinates, so each drop needs its own; the centre, shifted up
    // and left, makes the highlight.
    QRadialGradient g(cx - r / 3, cy - r / 3, 1.5 * r);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(20, 90, 190));
    p.setBrush(g);
    p.drawPath(drop);
  }
  QPainterPath sea;
  sea.moveTo(0, 100);
  // Each step adds a crest and a trough, 40 pixels together; the last starts at 320 and lies
  // outside the image.
  for (int x = 0; x <= kWidth; x += 40)
    sea.quadTo(x + 10, 92, x + 20, 100), sea.quadTo(x + 30, 108, x + 40, 100);
  sea.lineTo(kWidth, kHeight);
  sea.lineTo(0, kHeight);
  sea.closeSubpath();
  p.setBrush(QColor(20, 70, 160));
  p.drawPath(sea);
  return img;
}

// A lightning bolt over a meter dial.
QImage DrawPower() {
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient bg(0, 0, 0, kHeight);
  bg.setColorAt(0, QColor(40, 48, 72));
  bg.setColorAt(1, QColor(12, 16, 30));
  p.fillRect(img.rect(), bg);
  p.setPen(QPen(QColor(230, 230, 240), 4));
  p.setBrush(QColor(60, 70, 100));
  p.drawEllipse(QPointF(230, 60), 42, 42);
  p.setPen(QPen(QColor(255, 90, 60), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(230, 60), QPointF(258, 36));
  p.setPen(QPen(QColor(230, 230, 240), 2));
  for (int k = 0; k < 9; ++k) {
    // Nine ticks from 200 down to -20 degrees leave the dial open at the bottom. The sine is
    // subtracted below because y grows downwards.
    double a = (200 - k * 27.5) * 3.14159265 / 180.0;
    p.drawLine(QPointF(230 + 34 * std::cos(a), 60 - 34 * std::sin(a)),
               QPointF(230 + 40 * std::cos(a), 60 - 40 * std::sin(a)));
  }
  QPainterPath bolt;
  bolt.moveTo(95, 8);
  bolt.lineTo(55, 66);
  bolt.lineTo(85, 66);
  bolt.lineTo(65, 112);
  bolt.lineTo(125, 46);
  bolt.lineTo(93, 46);
  bolt.lineTo(118, 8);
  bolt.closeSubpath();
  p.setPen(QPen(QColor(255, 250, 200), 2));
  p.setBrush(QColor(255, 206, 30));
  p.drawPath(bolt);
  return img;
}

} // namespace

const std::vector<TPromoFile> &PromoFiles() {
  // Initialised once, even if several threads make the first call together.
  static const std::vector<TPromoFile> files = [] {
    // A fixed time stamp: copies fetched once stay current.
    const double stamp = EncodeDateTime(2024, 3, 1, 12, 0, 0);
    // The order is 2, 3, 1, so an ID is not an index into the list.
    return std::vector<TPromoFile>{
        {2, QStringLiteral("promo_water.png"), 8, stamp, ToPng(DrawWater())},
        {3, QStringLiteral("promo_power.png"), 12, stamp, ToPng(DrawPower())},
        {1, QStringLiteral("promo_heat.png"), 10, stamp, ToPng(DrawHeat())},
    };
  }();
  return files;
}

// The match is exact, including case. The result points into the static list, so callers must not
// delete it; an unknown name gives null.
const TPromoFile *FindPromo(const QString &name) {
  for (const TPromoFile &f : PromoFiles())
    if (f.Name == name)
      return &f;
  return nullptr;
}
