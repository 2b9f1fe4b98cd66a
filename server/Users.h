#pragma once
// Who may log in. The server keeps the MD5 digest of each password: the
// workstation proves it knows that digest by answering a challenge with
// MD5(digest + challenge), so the digest is all the server needs.
#include <QByteArray>
#include <QString>

#include <vector>

struct TUser {
  QString Login;
  QByteArray PasswordMd5; // 32 lower-case hex digits
  int Type = 2;           // 1 administrator, 2 ordinary user
};

class TUsers {
public:
  // demo/demo (type 2) and admin/admin (type 1).
  static TUsers BuiltIn();
  // Lines "login:md5hex-of-password:type"; '#' starts a comment line, blank
  // lines are skipped. False with `error` (file and line) on a bad file.
  bool Load(const QString &path, QString &error);
  bool LoadText(const QByteArray &text, const QString &origin, QString &error);

  const TUser *Find(const QString &login) const;
  // The response the workstation must send for this user and challenge.
  static QByteArray ExpectedResponse(const TUser &user, const QString &challenge);
  static QByteArray Md5Hex(const QByteArray &bytes);

  size_t Count() const { return FUsers.size(); }

private:
  std::vector<TUser> FUsers;
};
