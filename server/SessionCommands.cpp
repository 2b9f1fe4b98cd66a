// Login, version, news, promos and login information.
#include "Commands.h"
#include "Promos.h"

#include "core/FormatSettings.h"
#include "core/TextCodec.h"

#include <QRandomGenerator>

namespace {

// Challenges and session keys come from the system's generator, not from the
// seed: they must not be guessable.
QString NewChallenge() {
  // Each half is padded to 16 hex digits, so the text is always 32 characters long: a half of 1F
  // becomes 000000000000001F.
  quint64 a = QRandomGenerator::system()->generate64();
  quint64 b = QRandomGenerator::system()->generate64();
  return QStringLiteral("%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0')).toUpper();
}

// Draws again on 0, which TConnection::Check reads as not logged in. The key may be negative.
qint32 NewSessionKey() {
  qint32 key = 0;
  while (key == 0)
    key = static_cast<qint32>(QRandomGenerator::system()->generate());
  return key;
}

// Starts a login and ends any session the connection had: until Login succeeds, commands that need
// a session are refused. The challenge is kept in the session, because Login must compute the
// expected response from the same text.
TReply Challenge(TRequest &r) {
  r.Session.Key = 0;
  r.Session.User = nullptr;
  r.Session.Challenge = NewChallenge();
  TAnswer a;
  a.WideText(r.Session.Challenge);
  return TReply::Answer(a);
}

// Expects the response in item 0 and the login name in item 1. The challenge is taken out before
// anything is checked, so a failed attempt uses it up too and the client must ask for a new one. A
// refusal leaves Key and User as they were.
TReply Login(TRequest &r) {
  QString challenge = r.Session.Challenge;
  r.Session.Challenge.clear(); // one attempt per challenge
  QByteArray response = r.Packet.Data[0].IsString;
  QString login = r.Text(1);
  if (challenge.isEmpty())
    return TReply::Refuse(QStringLiteral("login without a challenge"));
  const TUser *user = r.Ctx.Users.Find(login);
  if (!user)
    return TReply::Refuse(QStringLiteral("unknown login \"%1\"").arg(login));
  // The response is lower-cased first, so the client may send its letters in either case.
  if (response.toLower() != TUsers::ExpectedResponse(*user, challenge))
    return TReply::Refuse(QStringLiteral("wrong password for \"%1\"").arg(login));
  // The session keeps the pointer, not a copy, so the user entry must outlive it.
  r.Session.User = user;
  r.Session.Key = NewSessionKey();
  TAnswer a;
  a.Integer(r.Session.Key);
  return TReply::Answer(a);
}

// Windows-1251 text inside RTF: ASCII as is (with RTF's own escapes),
// everything else as \'xx.
QByteArray RtfText(const QString &text) {
  QByteArray out;
  for (char c : ToAnsi(text)) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would compare as negative and
    // pass for ASCII.
    auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '{' || c == '}') {
      out.append('\\').append(c);
    } else if (c == '\n') {
      // RTF ignores a bare line break in the text, so a paragraph mark has to be written.
      out.append("\\par\n");
    } else if (u < 0x80) {
      out.append(c);
    } else {
      // A Cyrillic "В" is byte C2 in Windows-1251 and comes out as \'c2.
      out.append(QByteArray("\\'") + QByteArray::number(u, 16).rightJustified(2, '0'));
    }
  }
  return out;
}

// The code page and character set in the header must match the bytes RtfText writes. The brace
// opened in the first literal is closed by the last one. `version` comes from the options, so it
// is escaped like any other text.
QByteArray ChangeLog(const QString &version) {
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n"
                   "\\viewkind4\\uc1\\pard\\f0\\fs20\n";
  rtf += "{\\b\\fs24 " + RtfText(QStringLiteral("История изменений")) + "}\\par\n\\par\n";
  rtf += "{\\b " + RtfText(QStringLiteral("Версия %1").arg(version)) + "}\\par\n";
  rtf += RtfText(QStringLiteral("- Ускорена загрузка списка ТСД при большом числе объектов.\n"
                                "- В окне поверки сохраняется дата следующей поверки импульсных счетчиков.\n"
                                "- Исправлено отображение суточных отчетов ТЭМ-104 за неполный месяц.\n"));
  rtf += "\\par\n{\\b " + RtfText(QStringLiteral("Версия 2.1.0.12")) + "}\\par\n";
  rtf += RtfText(QStringLiteral("- Добавлена поддержка счетчиков импульсов \"Пульсар 10\".\n"
                                "- Новые события: приборы учета с нештатными ситуациями.\n"));
  rtf += "}\n";
  return rtf;
}

// The size sent ahead of the log counts the finished RTF bytes, not characters, so the log is
// built first. The date is fixed and does not follow VersionText.
TReply Version(TRequest &r) {
  const TServerOptions &o = r.Ctx.Options;
  QByteArray log = ChangeLog(o.VersionText);
  TAnswer a;
  a.DateTime(EncodeDateTime(2024, 2, 15, 10, 30, 0));
  a.Text(o.VersionText);
  a.Integer(static_cast<qint32>(log.size()));
  a.Bytes(log);
  a.Byte(o.BlockStart ? 1 : 0);
  return TReply::Answer(a);
}

// From and To are day offsets from the network's Today, so the news stays current whenever the
// server runs. With -1 and 7 an item starts 8 hours into the day before Today and ends 20 hours
// into the seventh day after it.
TReply News(TRequest &r) {
  struct TItem {
    int From, To, Status;
    QString Text;
  };
  const std::vector<TItem> items = {
      {-3, 30, 0, QStringLiteral("Обновлена версия сервера системы. Перечень изменений доступен в окне \"О программе\".")},
      {-1, 7, 1,
       QStringLiteral("Плановые работы на сервере: в ночь с пятницы на субботу возможны перерывы в опросе ТСД до 30 минут.")},
      {0, 14, 2,
       QStringLiteral("Внимание! Приближается срок поверки приборов учета на ряде объектов. Проверьте раздел \"События системы\".")},
      {-20, 60, 0, QStringLiteral("Начался отопительный период. Рекомендуем проверить договорные температурные графики объектов.")},
  };
  double today = r.Ctx.Network.Today;
  TAnswer a;
  a.Integer(0);
  a.Integer(static_cast<qint32>(items.size()));
  for (const TItem &i : items) {
    a.DateTime(today + i.From + 8.0 / 24);
    a.DateTime(today + i.To + 20.0 / 24);
    a.Number(i.Status);
    a.Text(i.Text);
  }
  return TReply::Answer(a);
}

// Sends only the descriptions; the client fetches the pictures by name through PromoFilesCommand.
TReply PromoList(TRequest &) {
  const auto &files = PromoFiles();
  TAnswer a;
  a.Integer(0);
  a.Integer(static_cast<qint32>(files.size()));
  for (const TPromoFile &f : files) {
    a.Number(f.ID);
    a.Text(f.Name);
    a.Number(f.IntervalSeconds);
    a.DateTime(f.TimeStamp);
  }
  return TReply::Answer(a);
}

// The request holds a one-byte count, so at most 255 names, then the names. Records are answered
// in the order asked; one unknown name refuses the whole request, including pictures already
// gathered.
TReply PromoFilesCommand(TRequest &r) {
  TMemoryStream &in = r.Buffer(0);
  int count = in.ReadByte();
  TAnswer a;
  for (int i = 0; i < count; ++i) {
    QString name = in.ReadText();
    const TPromoFile *f = FindPromo(name);
    if (!f)
      return TReply::Refuse(QStringLiteral("no promo \"%1\"").arg(name));
    a.Text(f->Name);
    a.Integer(static_cast<qint32>(f->Png.size()));
    a.Bytes(f->Png);
  }
  return TReply::Answer(a);
}

// The command needs a session, and Login sets User along with the key; type 0 is the fallback for
// a session without a user.
TReply LoginInfo(TRequest &r) {
  TAnswer a;
  a.Integer(0);
  a.Number(r.Session.User ? r.Session.User->Type : 0);
  return TReply::Answer(a);
}

} // namespace

// The item lists are what TConnection::Check enforces before a handler indexes its data, so a list
// and its handler must change together. Challenge and login run without a session because they are
// what opens one.
void RegisterSessionCommands(TCommandTable &t) {
  t.Add({ctRead, cmdChallenge, QStringLiteral("challenge"), {}, false, Challenge});
  t.Add({ctRead, cmdLogin, QStringLiteral("login"), {dtString, dtString}, false, Login});
  t.Add({ctRead, cmdVersion, QStringLiteral("version"), {}, true, Version});
  t.Add({ctRead, cmdNews, QStringLiteral("news"), {}, true, News});
  t.Add({ctRead, cmdPromoList, QStringLiteral("promo list"), {}, true, PromoList});
  t.Add({ctRead, cmdPromoFiles, QStringLiteral("promo files"), {dtBuff}, true, PromoFilesCommand});
  t.Add({ctRead, cmdLoginInfo, QStringLiteral("login info"), {}, true, LoginInfo});
}
