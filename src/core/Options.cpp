/*
 * Keeps the user and connection options in memory and carries them to and from an XML file. Load
 * checks the file and passes its root to Read; Save lets Write build a document, turns it into
 * bytes with Serialize and replaces the file. These operations run inside guarded, so the helpers
 * below them report bad data by throwing, and the caller gets false. FWorkDir must be set before a
 * password is read or written, and FAttributeOrder links SetAttr with Serialize for the length of
 * one Save.
 */
#include "core/Options.h"

#include "core/Guarded.h"
#include "core/Logs.h"
#include "core/Secrets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

const QString kRootName = QStringLiteral("Client");
// Save writes this text and Load compares it exactly, so changing it makes Load turn down the
// files written before.
const QString kVersion = QStringLiteral("3.0");
// Far above any real options file; a bigger one is not read into memory.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// The names by which ReadSecret and WriteSecret mention a password in their log lines.
const QString kUserPassword = QStringLiteral("пароль пользователя");
const QString kProxyPassword = QStringLiteral("пароль прокси-сервера");

// Characters XML 1.0 cannot carry at all; written as they are, the file
// would not load again.
bool IsXmlChar(char32_t c) {
  // Besides most control characters this leaves out the surrogate range D800 to DFFF and the two
  // values FFFE and FFFF.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

QString XmlSafe(const QString &text) {
  // The test runs on whole code points. U+1F600 is allowed as one, but its two UTF-16 halves taken
  // singly would both be refused.
  const auto codes = text.toUcs4();
  if (std::all_of(codes.begin(), codes.end(), IsXmlChar))
    return text;
  // Forbidden characters are dropped, not replaced: "a", 0x01, "b" becomes "ab".
  QString result;
  for (char32_t c : codes)
    if (IsXmlChar(c))
      result += QString::fromUcs4(&c, 1);
  return result;
}

} // namespace

QString PasswordDigest(const QString &password) {
  // The digest is taken over ASCII bytes, with one '?' for each code point from 0x80 up, and comes
  // out as 32 lowercase hex digits. Hashing the UTF-8 form would give another result for any
  // password with such characters.
  QByteArray ascii;
  ascii.reserve(password.size());
  for (char32_t c : password.toUcs4())
    ascii.append(c < 0x80 ? static_cast<char>(c) : '?');
  return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Md5).toHex());
}

// FLogs is set before SetDefault runs and may be null; LogError and guarded both test it.
TOptions::TOptions(TLogs *logs) : FLogs(logs) { SetDefault(); }

TOptions::~TOptions() = default;

void TOptions::LogError(const QString &operation, const QString &text) const {
  if (FLogs)
    FLogs->Add(QStringLiteral("Ошибка обработки: TOptions.") + operation + QStringLiteral(", ") + text);
}

bool TOptions::SetDefault() {
  return guarded(this, FLogs, [&] {
    FUser = TOptionsUser();
    FConnection = TOptionsConnection();
    FConnection.Hosts.append(TOptionsHost{kDefaultServerHost, kDefaultServerPort});
    return true;
  });
}

// ---- reading ---------------------------------------------------------------

bool TOptions::HasAttr(const QDomElement &element, const QString &name) { return element.hasAttribute(name); }

QString TOptions::Attr(const QDomElement &element, const QString &name) {
  // QDomElement::attribute gives an empty string for a missing attribute, so presence is tested
  // first. An attribute that is there but empty passes.
  if (!element.hasAttribute(name))
    throw EReadError(QStringLiteral("Отсутствует атрибут %1 элемента %2").arg(name, element.tagName()));
  return element.attribute(name);
}

qint64 TOptions::IntAttr(const QDomElement &element, const QString &name, qint64 min, qint64 max) {
  const QString text = Attr(element, name);
  bool ok = false;
  // Blanks around the number are accepted, other text is not: " 42 " gives 42, "0x10" and an empty
  // value throw.
  qint64 value = text.trimmed().toLongLong(&ok, 10);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' не является целым числом (атрибут %2 элемента %3)")
                            .arg(text, name, element.tagName()));
  // Both bounds are inclusive. ReadConnection relies on this check before it casts the number to
  // an enumeration.
  if (value < min || value > max)
    throw EConvertError(QStringLiteral("Значение %1 атрибута %2 элемента %3 вне пределов %4..%5")
                            .arg(text, name, element.tagName())
                            .arg(min)
                            .arg(max));
  return value;
}

bool TOptions::BoolAttr(const QDomElement &element, const QString &name) {
  // "true" and "false" match in any letter case, "1" and "0" as they are; everything else, an
  // empty value included, throws.
  const QString text = Attr(element, name).trimmed();
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
    return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
    return false;
  throw EConvertError(QStringLiteral("'%1' не является логическим значением (атрибут %2 элемента %3)")
                          .arg(text, name, element.tagName()));
}

QString TOptions::ReadSecret(const QString &stored, const QString &what) {
  QString error;
  // A failure is logged and not thrown, so one password that cannot be restored does not stop the
  // reading of the remaining options.
  QString plain = UnprotectSecret(stored, FWorkDir, &error);
  if (!error.isEmpty())
    LogError(QStringLiteral("Read"),
             QStringLiteral("не удалось восстановить %1: %2 — его нужно ввести заново").arg(what, error));
  return plain;
}

void TOptions::ReadUser(const QDomElement &user) {
  for (QDomElement e = user.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    if (e.tagName() == QLatin1String("Login")) {
      FUser.Login = Attr(e, QStringLiteral("Value"));
    } else if (e.tagName() == QLatin1String("Password")) {
      FUser.SavePassword = BoolAttr(e, QStringLiteral("Save"));
      // Value is asked for only when Save is true, because Write leaves it out otherwise. With
      // Save false, FUser.Password keeps the value it had.
      if (FUser.SavePassword)
        FUser.Password = ReadSecret(Attr(e, QStringLiteral("Value")), kUserPassword);
    }
  }
}

void TOptions::ReadConnection(const QDomElement &connection) {
  // Type is required; without it, or with a value outside the range, the exception leaves the
  // hosts and the proxy unread.
  FConnection._Type =
      static_cast<TOptionsConnectType>(IntAttr(connection, QStringLiteral("Type"), cntDirect, cntManual));
  for (QDomElement e = connection.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    if (e.tagName() == QLatin1String("Hosts")) {
      // Index first: a Hosts element without it must not wipe the list.
      const qint64 index = IntAttr(e, QStringLiteral("Index"), std::numeric_limits<qint32>::min(),
                                   std::numeric_limits<qint32>::max());
      const QDomNodeList children = e.childNodes();
      // All child nodes are counted, not just Items, so that every list position equals the node
      // position that Index refers to.
      const int count = children.count();
      FConnection.Hosts.clear();
      // HostsIndex is a quint8, hence the limit of 255. With three children an index of 2 is kept,
      // while 3 or -1 falls back to the first host.
      FConnection.HostsIndex = index >= 0 && index < count && index <= 255 ? static_cast<quint8>(index) : 0;
      FConnection.Hosts.resize(count);
      for (int i = 0; i < count; ++i) {
        const QDomElement item = children.at(i).toElement();
        // A node of another kind keeps its default entry in the list; removing it would shift the
        // hosts after it away from Index.
        if (item.isNull() || item.tagName() != QLatin1String("Items"))
          continue;
        FConnection.Hosts[i].Host = Attr(item, QStringLiteral("Host"));
        FConnection.Hosts[i].Port = Attr(item, QStringLiteral("Port"));
      }
    } else if (e.tagName() == QLatin1String("Proxy")) {
      // All six attributes are required even for the type ptNone, which is why Write puts them out
      // in every case.
      TOptionsProxy &proxy = FConnection.Proxy;
      proxy._Type = static_cast<TOptionsProxyType>(IntAttr(e, QStringLiteral("Type"), ptNone, ptSOCKS5));
      proxy.Host = Attr(e, QStringLiteral("Host"));
      proxy.Port = Attr(e, QStringLiteral("Port"));
      proxy.Auth = BoolAttr(e, QStringLiteral("Auth"));
      proxy.Login = Attr(e, QStringLiteral("Login"));
      proxy.Password = ReadSecret(Attr(e, QStringLiteral("Pass")), kProxyPassword);
    }
  }
}

bool TOptions::Read(const QDomElement &root) {
  return guarded(this, FLogs, [&] {
    // User and Connection may come in either order, and unknown elements are passed over. An
    // element missing from the file leaves the current options as they are.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
      if (e.tagName() == QLatin1String("User"))
        ReadUser(e);
      else if (e.tagName() == QLatin1String("Connection"))
        ReadConnection(e);
    }
    return true;
  });
}

bool TOptions::Load(const QString &path) {
  if (path.isEmpty()) {
    LogError(QStringLiteral("Load"), QStringLiteral("путь к файлу не указан"));
    return false;
  }
  // The path is remembered before the file is looked for, so a later Save without a path creates
  // the file here even if it did not exist.
  FPath = path;
  // ReadSecret hands this folder to UnprotectSecret, so it has to be known before Read starts.
  FWorkDir = QFileInfo(path).absolutePath();
  return guarded(this, FLogs, [&] {
    if (!QFileInfo::exists(path)) {
      LogError(QStringLiteral("Load"),
               QStringLiteral("файл с настройками не существует — настройки установлены по-умолчанию"));
      return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      throw EInOutError(
          QStringLiteral("Невозможно открыть файл настроек %1: %2").arg(path, file.errorString()));
    if (file.size() > kMaxFileSize)
      throw EInOutError(QStringLiteral("Файл настроек %1 слишком велик").arg(path));
    // One byte more than the limit is requested, so content that outgrew the size reported above
    // is still noticed: 1048577 bytes read means too big.
    const QByteArray content = file.read(kMaxFileSize + 1);
    if (content.size() > kMaxFileSize)
      throw EInOutError(QStringLiteral("Файл настроек %1 слишком велик").arg(path));

    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    if (!document.setContent(content, &message, &line, &column))
      throw EReadError(QStringLiteral("Ошибка разбора XML в файле %1 (строка %2, позиция %3): %4")
                           .arg(path)
                           .arg(line)
                           .arg(column)
                           .arg(message));
    const QDomElement root = document.documentElement();
    if (root.tagName() != kRootName)
      return false;
    // A file without the attribute yields an empty string here and is treated like one of another
    // version.
    if (root.attribute(QStringLiteral("Version")) != kVersion) {
      LogError(QStringLiteral("Load"),
               QStringLiteral("файл настроек от старой версии — настройки установлены по-умолчанию"));
      return false;
    }
    return Read(root);
  });
}

// ---- writing ---------------------------------------------------------------

QDomElement TOptions::AddElement(QDomElement &parent, const QString &name) {
  QDomElement element = parent.ownerDocument().createElement(name);
  // QDomElement is a handle to a shared node, so attributes and children added through the
  // returned value after this point still land in the document.
  parent.appendChild(element);
  return element;
}

void TOptions::SetAttr(QDomElement &element, const QString &name, const QString &value) {
  element.setAttribute(name, XmlSafe(value));
  // The DOM keeps attributes in no particular order, so the order of setting is recorded here for
  // Serialize. Elements are compared as nodes: two Items with equal content stay separate entries.
  // Setting a name again changes its value but not its place.
  auto it = std::find_if(FAttributeOrder.begin(), FAttributeOrder.end(),
                         [&](const auto &entry) { return entry.first == element; });
  if (it == FAttributeOrder.end())
    FAttributeOrder.emplace_back(element, QStringList{name});
  else if (!it->second.contains(name))
    it->second.append(name);
}

void TOptions::SetInt(QDomElement &element, const QString &name, qint64 value) {
  SetAttr(element, name, QString::number(value));
}

void TOptions::SetBool(QDomElement &element, const QString &name, bool value) {
  SetAttr(element, name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QString TOptions::WriteSecret(const QString &plain, const QString &what) {
  QString error;
  // Uses the folder Save has just set. A failure is logged and the writing of the other options
  // goes on.
  QString stored = ProtectSecret(plain, FWorkDir, &error);
  if (!error.isEmpty())
    LogError(QStringLiteral("Write"),
             QStringLiteral("не удалось защитить %1: %2 — он не сохранён").arg(what, error));
  return stored;
}

bool TOptions::Write(QDomElement &root) {
  return guarded(this, FLogs, [&] {
    QDomElement user = AddElement(root, QStringLiteral("User"));
    QDomElement login = AddElement(user, QStringLiteral("Login"));
    SetAttr(login, QStringLiteral("Value"), FUser.Login);
    QDomElement password = AddElement(user, QStringLiteral("Password"));
    // Save is written in either case, since ReadUser requires it; the password itself goes into
    // the file only when the user chose to keep it.
    SetBool(password, QStringLiteral("Save"), FUser.SavePassword);
    if (FUser.SavePassword)
      SetAttr(password, QStringLiteral("Value"), WriteSecret(FUser.Password, kUserPassword));

    QDomElement connection = AddElement(root, QStringLiteral("Connection"));
    SetInt(connection, QStringLiteral("Type"), FConnection._Type);
    // An empty list writes no Hosts element at all, and ReadConnection then leaves the list it
    // already has untouched.
    if (!FConnection.Hosts.isEmpty()) {
      QDomElement hosts = AddElement(connection, QStringLiteral("Hosts"));
      SetInt(hosts, QStringLiteral("Index"), FConnection.HostsIndex);
      // Hosts receives nothing but Items, in list order, so the Index written above points at the
      // same host when it is read back.
      for (const TOptionsHost &host : FConnection.Hosts) {
        QDomElement item = AddElement(hosts, QStringLiteral("Items"));
        SetAttr(item, QStringLiteral("Host"), host.Host);
        SetAttr(item, QStringLiteral("Port"), host.Port);
      }
    }
    const TOptionsProxy &p = FConnection.Proxy;
    QDomElement proxy = AddElement(connection, QStringLiteral("Proxy"));
    SetInt(proxy, QStringLiteral("Type"), p._Type);
    SetAttr(proxy, QStringLiteral("Host"), p.Host);
    SetAttr(proxy, QStringLiteral("Port"), p.Port);
    SetBool(proxy, QStringLiteral("Auth"), p.Auth);
    SetAttr(proxy, QStringLiteral("Login"), p.Login);
    SetAttr(proxy, QStringLiteral("Pass"), WriteSecret(p.Password, kProxyPassword));
    return true;
  });
}

QByteArray TOptions::Serialize(const QDomDocument &document) const {
  QByteArray bytes;
  QXmlStreamWriter writer(&bytes);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(2);
  writer.writeStartDocument(QStringLiteral("1.0"));

  // A std::function held by name lets the lambda call itself for child elements; it captures by
  // reference and is used only inside this call.
  std::function<void(const QDomElement &)> writeElement = [&](const QDomElement &element) {
    writer.writeStartElement(element.tagName());
    QStringList names;
    auto it = std::find_if(FAttributeOrder.begin(), FAttributeOrder.end(),
                           [&](const auto &entry) { return entry.first == element; });
    if (it != FAttributeOrder.end())
      names = it->second;
    // Attributes set without SetAttr follow in a fixed order.
    QStringList others;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
      const QString name = attributes.item(i).nodeName();
      // What is left over is sorted so that the same options give the same bytes each time.
      if (!names.contains(name))
        others.append(name);
    }
    others.sort();
    names += others;
    for (const QString &name : names)
      writer.writeAttribute(name, element.attribute(name));
    // Elements and text are carried over; other nodes, such as comments, would be dropped.
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
      if (child.isElement())
        writeElement(child.toElement());
      else if (child.isText())
        writer.writeCharacters(child.nodeValue());
    }
    writer.writeEndElement();
  };
  writeElement(document.documentElement());
  writer.writeEndDocument();
  if (writer.hasError())
    throw EInOutError(QStringLiteral("Невозможно сформировать файл настроек"));
  return bytes;
}

bool TOptions::Save(const QString &path) {
  // Without a path, the one given to Load is used. Saving under another path does not change that
  // remembered one.
  const QString target = path.isEmpty() ? FPath : path;
  if (target.isEmpty()) {
    LogError(QStringLiteral("Save"), QStringLiteral("указан неверный путь"));
    return false;
  }
  return guarded(this, FLogs, [&] {
    const QFileInfo info(target);
    // Set from the target before Write, as the passwords must be protected with the folder in
    // which Load will later find the file.
    FWorkDir = info.absolutePath();
    QDomDocument document;
    QDomElement root = document.createElement(kRootName);
    document.appendChild(root);
    FAttributeOrder.clear();
    // The recorded entries hold handles to nodes of the local document. The destructor drops them
    // on each way out, including the early returns and an exception.
    struct TClearOrder {
      std::vector<std::pair<QDomElement, QStringList>> &order;
      ~TClearOrder() { order.clear(); }
    } clearOrder{FAttributeOrder};
    SetAttr(root, QStringLiteral("Version"), kVersion);
    if (!Write(root))
      return false;
    // The bytes are complete before the target is opened, so an error while building them leaves
    // the existing file alone.
    const QByteArray bytes = Serialize(document);

    if (!QDir().mkpath(info.absolutePath())) {
      LogError(QStringLiteral("Save"), QStringLiteral("не возможно задать путь к файлу"));
      return false;
    }
    // QSaveFile writes to a temporary file and commit puts it in place of the target; if any of
    // the three steps fails, the earlier file remains.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
      throw EInOutError(
          QStringLiteral("Невозможно записать файл настроек %1: %2").arg(target, file.errorString()));
    return true;
  });
}
