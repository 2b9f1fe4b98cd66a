#pragma once
// The geocoder's answers kept per query in a small JSON file of the work
// folder, so that a second opening draws every known terminal at once and a
// network without the geocoder still shows them.
#include <QHash>
#include <QJsonObject>
#include <QString>

struct TMapGeoPoint {
  double Lon = 0;
  double Lat = 0;
  QString Name;
};

class TMapGeoCache {
public:
  static constexpr const char *kFileName = "map-geocache.json";

  // An empty path keeps the answers in memory only.
  explicit TMapGeoCache(const QString &path = QString());

  // A missing file is an empty cache; an unreadable one is set aside empty
  // (false, with the reason in `error`).
  bool Load(QString *error = nullptr);
  // Written atomically; false with the reason in `error`.
  bool Save(QString *error = nullptr);
  bool Dirty() const { return FDirty; }

  const TMapGeoPoint *Find(const QString &query) const;
  void Store(const QString &query, const TMapGeoPoint &point);
  int Count() const { return static_cast<int>(FPoints.size()); }
  // {query: {lon, lat, name}} for the queries asked that are known.
  QJsonObject Answers(const QStringList &queries) const;

private:
  QString FPath;
  QHash<QString, TMapGeoPoint> FPoints;
  bool FDirty = false;
};
