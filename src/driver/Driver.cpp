/*
 * Carries out server commands over one client connection: it sets the proxy, logs in by challenge
 * and response, then reads version, news, promos and login type. A command body fills a packet,
 * sends it through Request and ExecuteCommand, and reads the answer's fields strictly in the order
 * they were sent. Login has to come first, because it stores the session key that Request puts on
 * later commands. Command bodies execute inside Run, which turns exceptions from the readers into
 * a false result and a text in FError. Serve is the outer layer that hands whole commands to a
 * runner and reports cancellation.
 */
#include "driver/Driver.h"

#include "core/FormatSettings.h"
#include "core/Options.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "supported/Supported.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <numeric>

namespace answer {
// A number too large for 32 bits also gives 0, so the caller cannot tell a bad text from a real
// zero.
qint32 IntOrZero(const QString &text) {
  bool ok = false;
  qint32 v = text.trimmed().toInt(&ok, 10);
  return ok ? v : 0;
}

qint32 StrictInt(const QString &text) {
  bool ok = false;
  qint32 v = text.trimmed().toInt(&ok, 10);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' - недопустимое целое число").arg(text));
  return v;
}

qint32 PromoIntervalMs(qint32 seconds) {
  constexpr qint64 kMinSeconds = 1, kMaxSeconds = 24 * 60 * 60;
  const qint64 s = seconds;
  // Outside the range the result is the record's initial 0; 1 gives 1000, while 0 and 86401 both
  // give 0.
  if (s < kMinSeconds || s > kMaxSeconds)
    return TPromo().Interval;
  // The largest product is 86400 * 1000 = 86400000, which fits 32 bits.
  return static_cast<qint32>(s * 1000);
}
} // namespace answer

// ---------------------------------------------------------------- TVersion

void TVersion::SetText(const QString &text) {
  if (text.isEmpty()) {
    FMajor = FMinor = FRelease = 0;
    FBuild = 0;
    return;
  }
  if (text == FText)
    return;
  FText = text;
  QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() < 4)
    throw EConvertError(QStringLiteral("'%1' - недопустимый номер версии").arg(text));
  // Everything after the third point counts as the build, so "1.2.3.4.5" gives "4.5", which is not
  // a number and is rejected below.
  QString build = parts.mid(3).join(QLatin1Char('.'));
  // Parsed as 64 bits so that the range is checked before narrowing: a major part of 256 throws
  // instead of wrapping to 0.
  auto number = [&text](const QString &part, qint64 max) {
    bool ok = false;
    qint64 v = part.toLongLong(&ok, 10);
    if (!ok || v < 0 || v > max)
      throw EConvertError(QStringLiteral("'%1' - недопустимый номер версии").arg(text));
    return v;
  };
  FMajor = static_cast<quint8>(number(parts[0], 255));
  FMinor = static_cast<quint8>(number(parts[1], 255));
  FRelease = static_cast<quint8>(number(parts[2], 255));
  FBuild = static_cast<qint32>(number(build, 0x7FFFFFFF));
}

int TVersion::Compare(const TVersion &other) const {
  auto key = [](const TVersion &v) { return std::tuple(v.FMajor, v.FMinor, v.FRelease, v.FBuild); };
  return key(*this) < key(other) ? -1 : key(other) < key(*this) ? 1 : 0;
}

QString TPromos::NextPromoPath() {
  if (Items.empty())
    return {};
  // Starts at the front of Items, the first promo in the server's order, and from there follows
  // the links, which run by ascending ID.
  FNextPromo = FNextPromo && FNextPromo->Next ? FNextPromo->Next : &Items.front();
  return FNextPromo->Path;
}

// ---------------------------------------------------------------- TDriver

bool TDriver::Serve(const QString &what, const std::function<bool()> &work) {
  // Reset at the start because ServeInto reads the flag afterwards to decide whether to keep the
  // filled copy.
  FCancelled = false;
  if (!FRunner)
    return work();
  bool cancelled = false;
  const bool ok = FRunner->Run(what, work, cancelled);
  FCancelled = cancelled;
  if (!cancelled)
    return ok;
  // Cancellation replaces whatever error text the interrupted command left.
  FError = TransportText::Cancelled();
  return false;
}

// The exchange object lives for one command, so its error text and refusal flag are copied out
// before it goes.
bool TDriver::ExecuteCommand(TPacketClient *packet, qint32 sessionKey) {
  supported::TDevice exchange(FLogs, FClient);
  bool ok = exchange.SendCommand(packet, sessionKey);
  FError = exchange.LastError();
  FRefused = exchange.Refused();
  return ok;
}

// Items already in the packet are sent along: GetPromos adds its list of names before calling
// this.
bool TDriver::Request(TPacketClient &packet, quint8 typeCommand, quint16 command) {
  packet.Command.TypeCommand = typeCommand;
  packet.Command.Command = command;
  packet.Command.SubCommand = scNone;
  return ExecuteCommand(&packet, FLogin.SessionKey);
}

bool TDriver::Write(TPacketClient &packet, quint16 command) {
  if (!Request(packet, ctWrite, command))
    return false;
  // Data serves both directions: before the exchange it holds the request's items, after it the
  // answer's.
  if (packet.Data.empty()) {
    FError = QStringLiteral("Сервер не подтвердил запись: данные не сохранены");
    if (FLogs)
      FLogs->Add(QStringLiteral("Ответ без данных на запись (2, %1): запись не подтверждена").arg(command));
    return false;
  }
  return true;
}

// Meant to be called inside a Run body, which catches the exception and turns it into LastError.
TMemoryStream &TDriver::AnswerBuffer(TPacketClient &packet, size_t index) {
  TMemoryStream *buffer = packet.Buffer(index);
  if (!buffer)
    throw EReadError(QStringLiteral("в ответе нет данных"));
  return *buffer;
}

QString TDriver::ReadText(TMemoryStream *buffer) {
  if (!buffer)
    throw EReadError(QStringLiteral("Не создан TStream"));
  return buffer->ReadText();
}

bool TDriver::WriteText(TMemoryStream *buffer, const QString &text) {
  if (!buffer) {
    FError = QStringLiteral("Не создан TStream");
    return false;
  }
  buffer->WriteText(text);
  return true;
}

bool TDriver::SetupConnection(TOptions *options) {
  FError.clear();
  if (!options || !FClient)
    return false;
  return guarded(this, FLogs, [&] {
    // The proxy is set on a closed connection; DoLogin opens it again afterwards.
    if (FClient->Active())
      FClient->SetActive(false);
    const TOptionsConnection &c = options->Connection();
    TProxySettings proxy;
    proxy.Kind = pkDirect;
    // A connection type that is neither automatic nor manual stays direct.
    if (c._Type == cntAuto) {
      proxy.Kind = pkAuto;
    } else if (c._Type == cntManual) {
      switch (c.Proxy._Type) {
      case ptHTTP:
      case ptHTTPS: proxy.Kind = pkHTTP; break;
      case ptSOCKS4: proxy.Kind = pkSOCKS4; break;
      case ptSOCKS4A: proxy.Kind = pkSOCKS4A; break;
      case ptSOCKS5: proxy.Kind = pkSOCKS5; break;
      default: proxy.Kind = pkDirect; break;
      }
      if (proxy.Kind != pkDirect) {
        bool ok = false;
        uint port = c.Proxy.Port.trimmed().toUInt(&ok, 10);
        proxy.Host = c.Proxy.Host.trimmed();
        // "3128" is used as it is; an empty text, "0" or "70000" falls back to 80, whatever the
        // proxy kind.
        proxy.Port = ok && port > 0 && port <= 65535 ? static_cast<quint16>(port) : 80;
        proxy.Auth = c.Proxy.Auth;
        if (c.Proxy.Auth) {
          proxy.Login = c.Proxy.Login;
          proxy.Password = c.Proxy.Password;
        }
      }
    }
    FClient->SetProxy(proxy);
    return true;
  });
}

bool TDriver::ConnectToServer(TOptions *options, const QString &password) {
  if (!SetupConnection(options))
    return false;
  bool ok = DoLogin(options, password);
  // A failed login must not leave a half-opened session, so the connection is closed; the result
  // stays that of the login.
  if (!ok && FClient)
    guarded(this, FLogs, [&] {
      FClient->SetActive(false);
      return true;
    });
  return ok;
}

// Works in two exchanges: the first fetches a challenge, the second sends the login name with a
// digest made from it and is answered with the session key.
bool TDriver::DoLogin(TOptions *options, const QString &password) {
  FError.clear();
  const TOptionsUser &user = options->User();
  if (user.Login.isEmpty()) {
    FError = QStringLiteral("Не указан логин");
    return false;
  }
  if (password.isEmpty()) {
    FError = QStringLiteral("Не указан пароль");
    return false;
  }
  return Run([&] {
    // Dropped before anything can fail, so a failed login leaves no key from an earlier session.
    FLogin.SessionKey = 0;
    if (FClient->Active())
      FClient->SetActive(false);
    const TOptionsConnection &c = options->Connection();
    // With an empty host list or an index past its end nothing is opened, and the Active check
    // below reports it.
    if (c.HostsIndex < c.Hosts.size()) {
      const TOptionsHost &host = c.Hosts[c.HostsIndex];
      FClient->SetHost(host.Host.trimmed() + QLatin1Char(':') + host.Port.trimmed());
      FClient->SetActive(true);
    }
    if (!FClient->Active()) {
      FError = QStringLiteral("Невозможно установить подключение. Проверьте настройки соединения");
      return false;
    }

    TPacketClient packet;
    packet.Command.TypeCommand = ctRead;
    packet.Command.Command = cmdChallenge;
    packet.Command.SubCommand = scNone;
    if (!ExecuteCommand(&packet, 0))
      return false;
    TMemoryStream *buffer = packet.Buffer(0);
    if (packet.Data.empty() || !buffer) {
      FError = QStringLiteral("Возникла ошибка подключения. Попробуйте еще раз");
      return false;
    }
    QString challenge = buffer->ReadWideText();
    // The saved credential itself is not sent, only a digest of it followed by the challenge, so
    // the response changes with each new challenge.
    QString response = PasswordDigest(password + challenge);

    // The packet is reused; without clearing, the challenge answer would stay ahead of the two
    // login items. The response goes first, then the name.
    packet.Clear();
    packet.Command.TypeCommand = ctRead;
    packet.Command.Command = cmdLogin;
    packet.Data.push_back(TData::String(response));
    packet.Data.push_back(TData::String(user.Login));
    // Only the server's refusal is about the credentials; any other failure
    // says what happened to the connection.
    if (!ExecuteCommand(&packet, 0)) {
      if (FRefused)
        FError = QStringLiteral("Неверный логин или пароль");
      return false;
    }
    TMemoryStream *key = packet.Buffer(0);
    // The key is a 32-bit number, so fewer than four bytes cannot hold it.
    if (!key || key->Size() < 4) {
      FError = QStringLiteral("Возникла ошибка подключения: сервер не прислал ключ сеанса. Попробуйте еще раз");
      return false;
    }
    FLogin.SessionKey = key->ReadInteger();
    return true;
  });
}

bool TDriver::GetVersion(TVersionInfo *versionInfo) {
  FError.clear();
  if (!versionInfo)
    return false;
  *versionInfo = TVersionInfo();
  return Run([&] {
    TPacketClient packet;
    if (!Request(packet, ctRead, cmdVersion))
      return false;
    TMemoryStream &b = AnswerBuffer(packet);
    // Fields go straight into the record, so a failure midway keeps those already read and leaves
    // defaults in the rest.
    versionInfo->DateTime = StrToDateTime(ReadText(&b));
    versionInfo->Version.SetText(ReadText(&b));
    qint32 size = b.ReadInteger();
    versionInfo->ChangeLog = b.ReadBytes(size);
    versionInfo->BlockStart = b.ReadByte() != 0;
    return true;
  });
}

bool TDriver::GetNews(TMessages *messages) {
  FError.clear();
  if (!messages)
    return false;
  messages->Items.clear();
  return Run([&] {
    TPacketClient packet;
    if (!Request(packet, ctRead, cmdNews))
      return false;
    TMemoryStream &b = AnswerBuffer(packet);
    // The leading number is not used, but it must be read to reach the count.
    b.ReadInteger();
    qint32 count = b.ReadInteger();
    for (qint32 i = 0; i < count; ++i) {
      TORVENTMessage m;
      m.DateStart = StrToDateTime(ReadText(&b));
      m.DateStop = StrToDateTime(ReadText(&b));
      qint32 status = answer::IntOrZero(ReadText(&b));
      // Any status other than 1 or 2, including an unreadable one read as 0, makes the message
      // normal.
      m.Status = status == 1 ? mtImportant : status == 2 ? mtCritical : mtNormal;
      m.Text = ReadText(&b);
      m._Type = mtNews;
      m.ID = 0;
      m.Group = mgNone;
      messages->Add(m);
    }
    return true;
  });
}

namespace {
// The server's name reduced to a plain file name inside the promo folder.
QString PromoFileName(const QString &name, qint32 id) {
  // Only the last path part is kept, with either kind of slash: "..\x\a.png" becomes "a.png", so
  // the file stays inside the promo folder.
  QString base = QFileInfo(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
  // A name such as "dir/" has no last part; with ID 7 it becomes "promo7".
  if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
    base = QStringLiteral("promo%1").arg(id);
  return base;
}
} // namespace

// Works in two exchanges: the first reads the list and links the ring, the second fetches the
// files that are missing or outdated.
bool TDriver::GetPromos(const QString &path, TPromos *promos) {
  FError.clear();
  if (!promos)
    return false;
  QString folder = path;
  if (!folder.endsWith(QLatin1Char('/')))
    folder += QLatin1Char('/');
  if (!QDir().mkpath(folder)) {
    FError = QStringLiteral("Невозможно создать директорию для хранениия рекламы \"") + path +
             QLatin1Char('"');
    return false;
  }
  bool listed = Run([&] {
    // Reset before the list is emptied, since it points into it.
    promos->FNextPromo = nullptr;
    promos->Items.clear();
    TPacketClient packet;
    if (!Request(packet, ctRead, cmdPromoList))
      return false;
    TMemoryStream &b = AnswerBuffer(packet);
    b.ReadInteger();
    qint32 count = b.ReadInteger();
    // Each promo takes at least 16 bytes: a count beyond that is malformed.
    if (count < 0 || count > b.Remaining() / 16)
      throw EReadError(QStringLiteral("неверное число рекламных блоков"));
    // Filled aside, so an answer that breaks off leaves promos empty instead of partly read.
    std::vector<TPromo> items(static_cast<size_t>(count));
    for (TPromo &p : items) {
      p.ID = answer::StrictInt(ReadText(&b));
      p.Name = ReadText(&b);
      p.Interval = answer::PromoIntervalMs(answer::StrictInt(ReadText(&b)));
      p.TimeStamp = StrToDateTime(ReadText(&b));
      p.Path = folder + PromoFileName(p.Name, p.ID);
      QFileInfo local(p.Path);
      // An existing file is fetched again only when it was modified before the server's time
      // stamp; equal times count as current.
      p.Download = !local.exists() ||
                   DaysToSeconds(DateTimeToDays(local.lastModified())) < DaysToSeconds(p.TimeStamp);
    }
    // The display ring, in ascending ID order.
    std::vector<size_t> order(items.size());
    // Indexes are sorted instead of the promos, so Items keeps the server's order and only the
    // links follow the IDs.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].ID < items[b].ID; });
    promos->Items = std::move(items);
    for (size_t i = 0; i < order.size(); ++i) {
      TPromo &p = promos->Items[order[i]];
      // IDs 30, 10, 20 give the order 1, 2, 0, so promo 10 gets Last = 30 and Next = 20. Adding
      // the size first keeps the unsigned index from going below zero at i = 0, and a lone promo
      // links to itself.
      p.Last = &promos->Items[order[(i + order.size() - 1) % order.size()]];
      p.Next = &promos->Items[order[(i + 1) % order.size()]];
    }
    return true;
  });
  if (!listed)
    return false;

  return Run([&] {
    std::vector<TPromo *> wanted;
    // The request holds the count in one byte, hence the limit: of 300 outdated promos 255 are
    // asked for and 45 keep their Download mark.
    for (TPromo &p : promos->Items)
      if (p.Download && wanted.size() < 255)
        wanted.push_back(&p);
    TPacketClient packet;
    auto request = std::make_shared<TMemoryStream>();
    request->WriteByte(static_cast<quint8>(wanted.size()));
    for (TPromo *p : wanted)
      WriteText(request.get(), p->Name);
    packet.Data.push_back(TData::Buff(request));
    if (!Request(packet, ctRead, cmdPromoFiles))
      return false;
    // The request is sent even with a count of 0, but its answer is then not read.
    if (wanted.empty())
      return true;
    TMemoryStream &b = AnswerBuffer(packet);
    for (TPromo *p : wanted) {
      // The name is read only to step past it: files are matched to promos by position, in the
      // order requested.
      ReadText(&b);
      qint32 size = b.ReadInteger();
      QByteArray bytes = b.ReadBytes(size);
      // QSaveFile replaces the target only on commit, so a failed write leaves the earlier file
      // intact.
      QSaveFile file(p->Path);
      if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EInOutError(QStringLiteral("Невозможно записать файл \"%1\"").arg(p->Path));
      // Cleared only once the file is stored; if a later one fails, it and those after it stay
      // marked.
      p->Download = false;
    }
    return true;
  });
}

bool TDriver::GetLoginInfo() {
  FError.clear();
  return Run([&] {
    TPacketClient packet;
    if (!Request(packet, ctRead, cmdLoginInfo))
      return false;
    TMemoryStream &b = AnswerBuffer(packet);
    b.ReadInteger();
    // The mask keeps the value within the enum's one-byte type; an unreadable text gives ltNone.
    FLogin._Type = static_cast<TLoginType>(answer::IntOrZero(ReadText(&b)) & 0xFF);
    return true;
  });
}
