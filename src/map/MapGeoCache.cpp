/*
 * Holds geocoded points in a hash keyed by the exact query text and mirrors them to a JSON file.
 * Load replaces what is in memory, Store adds a point and marks the cache dirty, and Save writes
 * the file when something has changed. Points from the file and from Store pass the same range
 * check, so Find and Answers return finite coordinates within range.
 */
#include "map/MapGeoCache.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>

namespace {

bool ValidPoint(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lon) <= 180 && std::fabs(lat) <= 90;
}

} // namespace

TMapGeoCache::TMapGeoCache(const QString &path) : FPath(path) {}

bool TMapGeoCache::Load(QString *error) {
  // Cleared before anything is read, so a failed load leaves an empty cache rather than the
  // earlier points.
  FPoints.clear();
  FDirty = false;
  if (FPath.isEmpty() || !QFile::exists(FPath))
    return true;
  QFile file(FPath);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error)
      *error = QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(FPath, file.errorString());
    return false;
  }
  QJsonParseError parse{};
  // At most 64 MiB are read; a longer file is cut there.
  const QJsonDocument doc = QJsonDocument::fromJson(file.read(64 * 1024 * 1024), &parse);
  if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error)
      *error = QStringLiteral("Файл \"%1\" поврежден и будет заполнен заново").arg(FPath);
    return false;
  }
  const QJsonObject root = doc.object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    const QJsonObject o = it.value().toObject();
    // NAN as the default makes a missing or non-numeric coordinate fail ValidPoint, so that entry
    // alone is skipped.
    const double lon = o.value(QStringLiteral("lon")).toDouble(NAN);
    const double lat = o.value(QStringLiteral("lat")).toDouble(NAN);
    if (ValidPoint(lon, lat))
      FPoints.insert(it.key(), TMapGeoPoint{lon, lat, o.value(QStringLiteral("name")).toString()});
  }
  return true;
}

bool TMapGeoCache::Save(QString *error) {
  if (FPath.isEmpty() || !FDirty)
    return true;
  QJsonObject root;
  for (auto it = FPoints.cbegin(); it != FPoints.cend(); ++it)
    root.insert(it.key(), QJsonObject{{QStringLiteral("lon"), it->Lon},
                                      {QStringLiteral("lat"), it->Lat},
                                      {QStringLiteral("name"), it->Name}});
  QSaveFile file(FPath);
  if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) < 0 ||
      !file.commit()) {
    if (error)
      *error = QStringLiteral("Не удалось записать файл \"%1\": %2").arg(FPath, file.errorString());
    return false;
  }
  // Reached after a successful commit; a failed write keeps the flag, and the next Save tries
  // again.
  FDirty = false;
  return true;
}

// The pointer leads into the hash, so use it before the next Store or Load.
const TMapGeoPoint *TMapGeoCache::Find(const QString &query) const {
  auto it = FPoints.constFind(query);
  return it == FPoints.constEnd() ? nullptr : &it.value();
}

void TMapGeoCache::Store(const QString &query, const TMapGeoPoint &point) {
  if (query.isEmpty() || !ValidPoint(point.Lon, point.Lat))
    return;
  // Storing an identical answer does not set the dirty flag, which spares a rewrite of the file.
  const TMapGeoPoint *old = Find(query);
  if (old && old->Lon == point.Lon && old->Lat == point.Lat && old->Name == point.Name)
    return;
  FPoints.insert(query, point);
  FDirty = true;
}

QJsonObject TMapGeoCache::Answers(const QStringList &queries) const {
  QJsonObject out;
  // Unknown queries are left out of the result, not entered as null.
  for (const QString &q : queries)
    if (const TMapGeoPoint *p = Find(q))
      out.insert(q, QJsonObject{{QStringLiteral("lon"), p->Lon},
                                {QStringLiteral("lat"), p->Lat},
                                {QStringLiteral("name"), p->Name}});
  return out;
}
