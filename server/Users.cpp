/*
 * Fills the user table from two fixed accounts or from text, then serves lookups by login and
 * computes challenge responses from the stored digests. Load only reads the file; LoadText checks
 * it line by line into a separate list that replaces the table once every line has passed, so a
 * failed load keeps the earlier users. Find returns a pointer into that table, which a later
 * successful load invalidates.
 */
#include "Users.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

QByteArray TUsers::Md5Hex(const QByteArray &bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

TUsers TUsers::BuiltIn() {
  TUsers u;
  u.FUsers.push_back({QStringLiteral("demo"), Md5Hex("demo"), 2});
  u.FUsers.push_back({QStringLiteral("admin"), Md5Hex("admin"), 1});
  return u;
}

bool TUsers::Load(const QString &path, QString &error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error = QStringLiteral("%1: cannot read the users file: %2").arg(path, f.errorString());
    return false;
  }
  return LoadText(f.readAll(), path, error);
}

bool TUsers::LoadText(const QByteArray &text, const QString &origin, QString &error) {
  static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
  std::vector<TUser> users;
  const QList<QByteArray> lines = text.split('\n');
  // Skipped lines count too, so the reported i + 1 is the line's real position in the text.
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QString line = QString::fromUtf8(lines[i]).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    auto bad = [&](const QString &why) {
      error = QStringLiteral("%1:%2: %3").arg(origin).arg(i + 1).arg(why);
      return false;
    };
    QStringList parts = line.split(QLatin1Char(':'));
    if (parts.size() != 3)
      return bad(QStringLiteral("expected login:md5hex-of-password:type"));
    TUser u;
    u.Login = parts[0].trimmed();
    // ExpectedResponse hashes the digits as text, so upper-case hex would give another response;
    // Md5Hex yields lower case as well.
    QString digest = parts[1].trimmed().toLower();
    bool ok = false;
    u.Type = parts[2].trimmed().toInt(&ok);
    if (u.Login.isEmpty())
      return bad(QStringLiteral("empty login"));
    if (!md5.match(digest).hasMatch())
      return bad(QStringLiteral("the password must be given as 32 hexadecimal digits of its MD5"));
    if (!ok || u.Type < 0 || u.Type > 255)
      return bad(QStringLiteral("the login type must be a number 0..255"));
    // The comparison is case-sensitive, as in Find: "Demo" and "demo" are two users.
    for (const TUser &other : users)
      if (other.Login == u.Login)
        return bad(QStringLiteral("login %1 given twice").arg(u.Login));
    u.PasswordMd5 = digest.toLatin1();
    users.push_back(std::move(u));
  }
  FUsers = std::move(users);
  return true;
}

const TUser *TUsers::Find(const QString &login) const {
  for (const TUser &u : FUsers)
    if (u.Login == login)
      return &u;
  return nullptr;
}

QByteArray TUsers::ExpectedResponse(const TUser &user, const QString &challenge) {
  // The challenge is taken as 7-bit text; anything else counts as '?'.
  QByteArray bytes = user.PasswordMd5;
  // Works per UTF-16 unit: "7я" appends "7?".
  for (QChar ch : challenge)
    bytes.append(ch.unicode() < 128 ? static_cast<char>(ch.unicode()) : '?');
  return Md5Hex(bytes);
}
