#pragma once
// What workstations wrote to the server (verification dates now; later
// contracts, bounds, column choices, parameters), kept in a JSON file so that
// it survives restarts. Each kind of data has its own section of the root
// object; the file is rewritten atomically after every change.
#include <QJsonObject>
#include <QString>

class TServerState {
public:
  // An empty path keeps the state in memory only.
  explicit TServerState(QString path = {}) : FPath(std::move(path)) {}

  // A missing file is an empty state; an unreadable or malformed one is an
  // error (the file is left untouched).
  bool Load(QString &error);
  bool Save(QString &error) const;

  QString Path() const { return FPath; }
  QJsonObject Section(const QString &name) const;
  void SetSection(const QString &name, const QJsonObject &section);

private:
  QString FPath;
  QJsonObject FRoot;
};
