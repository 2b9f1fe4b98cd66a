/*
 * Maps picture numbers to SVG resource paths and loads each icon at most once per path. The path
 * functions check the range and return an empty path outside it, which the shared loader turns
 * into a null icon.
 */
#include "category/Icons.h"

#include <QGuiApplication>
#include <QHash>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void InitIconResources() { Q_INIT_RESOURCE(category); }

namespace {

bool HaveGui() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

QIcon Cached(const QString &path) {
  if (path.isEmpty() || !HaveGui())
    return QIcon();
  // A static initialiser runs once, so the resources are registered before the first icon is
  // loaded.
  static const bool once = (InitIconResources(), true);
  Q_UNUSED(once);
  // Shared by the three icon functions; their paths differ, so the entries cannot collide.
  static QHash<QString, QIcon> cache;
  auto it = cache.find(path);
  if (it == cache.end())
    it = cache.insert(path, QIcon(path));
  return it.value();
}

} // namespace

QString SignalIconPath(int index) {
  return index >= 0 && index < kSignalImages ? QStringLiteral(":/icons/signal%1.svg").arg(index) : QString();
}

QString OperatorIconPath(int index) {
  return index >= 0 && index < kOperatorImages ? QStringLiteral(":/icons/operator%1.svg").arg(index) : QString();
}

QString KindIconPath(int index) {
  // The order must follow TKindImage, since the enumerator's value is the index here.
  static const char *names[kiCount] = {"provider", "group",    "address", "object", "terminal",
                                       "heat",     "electric", "pulse",   "meter",  "channel"};
  return index >= 0 && index < kiCount ? QStringLiteral(":/icons/kind-%1.svg").arg(QLatin1String(names[index]))
                                       : QString();
}

QIcon SignalIcon(int index) { return Cached(SignalIconPath(index)); }
QIcon OperatorIcon(int index) { return Cached(OperatorIconPath(index)); }
QIcon KindIcon(int index) { return Cached(KindIconPath(index)); }

QVariant CategoryIcon(const TNodeImage &image) {
  QIcon icon;
  switch (image.List) {
  case TNodeImage::ilSignal: icon = SignalIcon(image.Index); break;
  case TNodeImage::ilKind: icon = KindIcon(image.Index); break;
  case TNodeImage::ilNone: break;
  }
  return icon.isNull() ? QVariant() : QVariant(icon);
}
