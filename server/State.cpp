/*
 * Keeps the server's state as one JSON object in memory, divided into named sections, and moves it
 * to and from a file. Load replaces the whole object, Section and SetSection work on memory only,
 * and changes reach the disk only through Save. With an empty path nothing is read or written and
 * both report success.
 */
#include "State.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>

namespace {
constexpr int kFormat = 1;
}

bool TServerState::Load(QString &error) {
  FRoot = {};
  if (FPath.isEmpty())
    return true;
  QFile f(FPath);
  if (!f.exists())
    return true;
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: cannot read the state file: %2").arg(FPath, f.errorString());
    return false;
  }
  QJsonParseError pe;
  QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
  if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
    error = QStringLiteral("%1: not a state file (%2)")
                .arg(FPath, pe.error != QJsonParseError::NoError ? pe.errorString()
                                                                 : QStringLiteral("no JSON object"));
    return false;
  }
  FRoot = doc.object();
  // A file without a format number passes as the current one; a 2 is refused and leaves the state
  // empty.
  if (FRoot.value(QStringLiteral("format")).toInt(kFormat) != kFormat) {
    error = QStringLiteral("%1: unknown state format %2").arg(FPath).arg(FRoot.value(QStringLiteral("format")).toInt());
    FRoot = {};
    return false;
  }
  return true;
}

bool TServerState::Save(QString &error) const {
  if (FPath.isEmpty())
    return true;
  QFileInfo info(FPath);
  if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
    error = QStringLiteral("%1: cannot create the folder").arg(info.absolutePath());
    return false;
  }
  QJsonObject root = FRoot;
  root.insert(QStringLiteral("format"), kFormat);
  // QSaveFile writes to a temporary file and replaces the old one only in commit(), so a failed
  // save keeps the previous state. commit() also reports earlier write errors.
  QSaveFile f(FPath);
  if (!f.open(QIODevice::WriteOnly)) {
    error = QStringLiteral("%1: cannot write the state file: %2").arg(FPath, f.errorString());
    return false;
  }
  f.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
  if (!f.commit()) {
    error = QStringLiteral("%1: cannot write the state file: %2").arg(FPath, f.errorString());
    return false;
  }
  return true;
}

// An unknown name gives an empty object.
QJsonObject TServerState::Section(const QString &name) const {
  return FRoot.value(name).toObject();
}

// Replaces the whole section without merging. The name "format" is taken: Save overwrites it.
void TServerState::SetSection(const QString &name, const QJsonObject &section) {
  FRoot.insert(name, section);
}
