#pragma once
// The settings every program of the system shares: the operator's login and
// the connection to the server, kept in an XML file ("client.xml" for the
// workstation). Descendants add their own elements through Read and Write.
#include "core/Object.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QDomDocument;
class TLogs;

struct TOptionsUser {
  QString Login;
  // The saved credential: PasswordDigest of the password, never the password.
  QString Password;
  bool SavePassword = false;
  bool operator==(const TOptionsUser &) const = default;
};

struct TOptionsHost {
  QString Host;
  QString Port; // decimal, as typed
  bool operator==(const TOptionsHost &) const = default;
};

using TOptionsHosts = QList<TOptionsHost>;

enum TOptionsConnectType : quint8 { cntDirect = 0, cntAuto = 1, cntManual = 2 };

enum TOptionsProxyType : quint8 {
  ptNone = 0,
  ptHTTP = 1,
  ptHTTPS = 2,
  ptSOCKS4 = 3,
  ptSOCKS4A = 4,
  ptSOCKS5 = 5
};

struct TOptionsProxy {
  TOptionsProxyType _Type = ptNone;
  QString Host;
  QString Port;
  bool Auth = false;
  QString Login;
  QString Password;
  bool operator==(const TOptionsProxy &) const = default;
};

struct TOptionsConnection {
  TOptionsConnectType _Type = cntDirect;
  TOptionsHosts Hosts;
  quint8 HostsIndex = 0; // the selected entry of Hosts
  TOptionsProxy Proxy;
  bool operator==(const TOptionsConnection &) const = default;
};

// The system's server when nothing else is configured.
inline const QString kDefaultServerHost = QStringLiteral("127.0.0.1");
inline const QString kDefaultServerPort = QStringLiteral("1515");

// The credential the login exchange needs: lower-case hex MD5 of the text as
// 7-bit ASCII bytes, every other character becoming '?'.
QString PasswordDigest(const QString &password);

class TOptions : public TObject {
  ORVENT_OBJECT(TOptions, "uCore.Options")
public:
  explicit TOptions(TLogs *logs = nullptr);
  ~TOptions() override;
  TOptions(const TOptions &) = delete;
  TOptions &operator=(const TOptions &) = delete;

  // Read and write this class's elements under the root `Client`; a
  // descendant calls the inherited operation first and goes on only when it
  // succeeded. A missing attribute stops reading with a logged error: what
  // was read before stays, the rest keeps its defaults.
  virtual bool Read(const QDomElement &root);
  virtual bool Write(QDomElement &root);
  virtual bool SetDefault();

  // True only when the whole file was read. Missing or old files leave the
  // defaults and a line in the work log.
  bool Load(const QString &path);
  // An empty path means the path of the last Load. Atomic: a failure leaves
  // the previous file as it was.
  bool Save(const QString &path = QString());

  // The two secrets are protected with the key kept in the work folder, which
  // is the folder of the path given to the last Load or Save (the key file
  // lives beside the options file; see core/Secrets.h).
  QString WorkDir() const { return FWorkDir; }
  void SetWorkDir(const QString &dir) { FWorkDir = dir; }
  // The path of the last Load.
  QString Path() const { return FPath; }

  TOptionsUser &User() { return FUser; }
  const TOptionsUser &User() const { return FUser; }
  TOptionsConnection &Connection() { return FConnection; }
  const TOptionsConnection &Connection() const { return FConnection; }
  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }

protected:
  // Writers for Write. The file keeps the attributes in the order they are
  // set here; the DOM alone does not keep any order.
  QDomElement AddElement(QDomElement &parent, const QString &name);
  void SetAttr(QDomElement &element, const QString &name, const QString &value);
  void SetInt(QDomElement &element, const QString &name, qint64 value);
  void SetBool(QDomElement &element, const QString &name, bool value);

  // Readers for Read: a missing attribute, a text that is not a number in
  // [min, max] or not a Boolean throws (EReadError / EConvertError).
  static bool HasAttr(const QDomElement &element, const QString &name);
  static QString Attr(const QDomElement &element, const QString &name);
  static qint64 IntAttr(const QDomElement &element, const QString &name, qint64 min, qint64 max);
  static bool BoolAttr(const QDomElement &element, const QString &name);

  // A line "Ошибка обработки: TOptions.<operation>, <text>" in the work log.
  void LogError(const QString &operation, const QString &text) const;

private:
  void ReadUser(const QDomElement &user);
  void ReadConnection(const QDomElement &connection);
  QString ReadSecret(const QString &stored, const QString &what);
  QString WriteSecret(const QString &plain, const QString &what);
  QByteArray Serialize(const QDomDocument &document) const;

  TOptionsUser FUser;
  TOptionsConnection FConnection;
  QString FPath;
  QString FWorkDir;
  TLogs *FLogs = nullptr;
  // Attribute order of the elements built by the running Write.
  std::vector<std::pair<QDomElement, QStringList>> FAttributeOrder;
};
