// The session and directory commands against the demo server, and the
// directory's edge cases against a scripted peer.
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "proto/Commands.h"
#include "support/Answers.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/Peers.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// Drives the real client code through a session, against the demo server for ordinary data and
// faults, and against a scripted peer where the answers must be exact or odd. A test connects
// first, then calls driver commands and inspects the returned objects, the last error and the log.
// Scripted answers are consumed in order, so a script starts with the login steps and then follows
// the sequence in which the driver sends its requests. The helpers build directory records as flat
// lists of text fields.
struct TSession : TDriverSession {
  explicit TSession(const QString &address, const QString &login = QStringLiteral("demo"))
      : TDriverSession(address, login, 3000, 3000) {}
};


// A directory answer: count, then records of text fields.
TServerStep Records(quint16 command, const std::vector<QStringList> &records) {
  // Only the number of records is sent, not the number of fields, so a record with a field too few
  // would shift everything after it.
  return Answer(command, [&](TAnswer &b) {
    b.Integer(static_cast<qint32>(records.size()));
    for (const QStringList &r : records)
      for (const QString &f : r)
        b.Text(f);
  });
}

// Twelve fields, the record width of cmdDevices. The serial is derived from the RID, so device 11
// has S11, and the second field ties the device to its terminal.
QStringList Device(int rid, int terminal) {
  return {QString::number(rid), QString::number(terminal), QStringLiteral("5001"), QStringLiteral("S%1").arg(rid),
          QStringLiteral("17"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("01.02.2020 00:00:00"),
          QStringLiteral("False"), QString(), QStringLiteral("1.0"), QStringLiteral("31.12.2027")};
}

// Eighteen fields. The announced device count is the eighth and is a separate argument, so that it
// can disagree with the devices really sent. The booleans differ in letter case on purpose of the
// reader: TRUE and false both occur.
QStringList Terminal(int rid, int announced) {
  return {QString::number(rid), QStringLiteral("1"), QStringLiteral("5001"), QStringLiteral("ТСД"), QStringLiteral("1"),
          QStringLiteral("fw"), QStringLiteral("1"), QString::number(announced), QStringLiteral("TRUE"),
          QStringLiteral("0"), QStringLiteral("false"), QString(), QStringLiteral("9"), QStringLiteral("Жилой дом"),
          QString(), QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("Дома")};
}
} // namespace

TEST(DriverSession, LoginVersionNewsInfoAgainstDemoServer) {
  TDemoServer server({QStringLiteral("--version-text"), QStringLiteral("2.1.0.15")});
  ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
  TSession s(server.Address());
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();
  // Zero is what requests use before a login, so a session must have another key.
  EXPECT_NE(s.driver.Login().SessionKey, 0);
  EXPECT_TRUE(s.driver.LastError().isEmpty());

  TVersionInfo info;
  ASSERT_TRUE(s.driver.GetVersion(&info)) << s.driver.LastError().toStdString();
  EXPECT_EQ(info.Version.Text(), QStringLiteral("2.1.0.15"));
  EXPECT_EQ(info.Version.Major(), 2);
  EXPECT_EQ(info.Version.Build(), 15);
  EXPECT_TRUE(info.ChangeLog.startsWith("{\\rtf"));
  EXPECT_GT(info.DateTime, 0);

  TMessages news;
  // A leftover entry put in beforehand. GetNews has to replace it, so the first item afterwards
  // must be a real news message with ID 1.
  news.Items.push_back(TORVENTMessage{});
  ASSERT_TRUE(s.driver.GetNews(&news));
  ASSERT_GT(news.Count(), 0);
  EXPECT_EQ(news.Items[0].ID, 1);
  EXPECT_EQ(news.Items[0]._Type, mtNews);
  EXPECT_FALSE(news.Items[0].Text.isEmpty());

  // The login type is not checked until this command has run; the admin session below shows that
  // it depends on the account.
  ASSERT_TRUE(s.driver.GetLoginInfo());
  EXPECT_EQ(s.driver.Login()._Type, ltUser);

  TSession admin(server.Address(), QStringLiteral("admin"));
  ASSERT_TRUE(admin.Connect(QStringLiteral("admin")));
  ASSERT_TRUE(admin.driver.GetLoginInfo());
  EXPECT_EQ(admin.driver.Login()._Type, ltAdmin);
}

TEST(DriverSession, LoginFailures) {
  TDemoServer server;
  ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
  {
    TSession s(server.Address());
    EXPECT_FALSE(s.Connect(QStringLiteral("wrong")));
    EXPECT_EQ(s.driver.LastError(), QStringLiteral("Неверный логин или пароль"));
    EXPECT_FALSE(s.client.Active()) << "a failed login closes the connection";
  }
  {
    // Empty login or credential never touches the network.
    TFramedServer peer;
    // The peer has no script. It is there to count connections, and the count must still be 0 at
    // the end.
    TSession s(peer.Address(), QString());
    EXPECT_FALSE(s.Connect());
    EXPECT_EQ(s.driver.LastError(), QStringLiteral("Не указан логин"));
    // With the login present, the next attempt gets past that check and stops at the missing
    // password.
    s.options.User().Login = QStringLiteral("demo");
    EXPECT_FALSE(s.driver.ConnectToServer(&s.options, QString()));
    EXPECT_EQ(s.driver.LastError(), QStringLiteral("Не указан пароль"));
    EXPECT_EQ(peer.Accepted(), 0);
  }
  {
    // A port number taken from FreePort, with no server started on it, so connecting itself fails.
    TSession s(QStringLiteral("127.0.0.1:%1").arg(FreePort()));
    EXPECT_FALSE(s.Connect());
    EXPECT_EQ(s.driver.LastError(), QStringLiteral("Невозможно установить подключение. Проверьте настройки соединения"));
  }
}

// Every fault of the server says what happened, with the connection's own
// reason; only the server's refusal of the login reads as a wrong password.
TEST(DriverSession, ServerFaultsTurnIntoTheClientErrors) {
  // Receive errors share this prefix and differ in the reason after it. The one-second text
  // matches the 1000 ms timeout set in the loop below.
  const QString receive = QStringLiteral("Ошибка при получении данных: ");
  const QString closed = receive + QStringLiteral("сервер закрыл соединение");
  const QString damaged = receive + QStringLiteral("ответ сервера поврежден");
  const QString silent = receive + QStringLiteral("сервер не ответил за 1 с");
  enum TStep { Login, Version, Report };
  // A case names its server switches and the step that must fail; the steps before it must
  // succeed.
  struct Case {
    QStringList args;
    TStep failing;
    QString error; // empty: an answer that does not read
  } cases[] = {
      // The two login steps.
      {fault::Close(cmdChallenge), Login, closed},
      {fault::BadChecksum(cmdChallenge), Login, damaged},
      {fault::Empty(cmdChallenge), Login, QStringLiteral("Возникла ошибка подключения. Попробуйте еще раз")},
      {fault::Close(cmdLogin), Login, closed},
      {fault::Truncate(cmdLogin), Login, closed},
      {fault::BadChecksum(cmdLogin), Login, damaged},
      {fault::Delay(cmdLogin, 5000), Login, silent},
      {fault::Empty(cmdLogin), Login,
       QStringLiteral("Возникла ошибка подключения: сервер не прислал ключ сеанса. Попробуйте еще раз")},
      {fault::Refuse(cmdLogin), Login, QStringLiteral("Неверный логин или пароль")},
      // A session command.
      {fault::Refuse(cmdVersion), Version, QStringLiteral("Сервер не принял данные")},
      {fault::Close(cmdVersion), Version, closed},
      {fault::BadChecksum(cmdVersion), Version, damaged},
      {fault::Truncate(cmdVersion), Version, closed},
      {fault::Delay(cmdVersion, 5000), Version, silent},
      {fault::Empty(cmdVersion), Version, QString()},
      // A report: its data, then its units.
      {fault::Close(cmdReportData), Report, closed},
      {fault::BadChecksum(cmdReportData), Report, damaged},
      {fault::Delay(cmdReportUnits, 5000), Report, silent},
      {fault::Truncate(cmdReportUnits), Report, closed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
    // Faults are start arguments, so each case needs a server of its own.
    TDemoServer server(QStringList{"--terminals", "40"} + c.args);
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    TSession s(server.Address());
    // The second value limits the wait for an answer. At 1000 ms it runs out well before the 5000
    // ms delay, which also keeps the test short.
    s.client.SetTimeouts(3000, 1000);
    const bool logged = s.Connect();
    // Logging in must work unless the fault sits in a login step, so a fault on a later command
    // may not disturb it.
    EXPECT_EQ(logged, c.failing != Login) << s.driver.LastError().toStdString();
    if (c.failing == Login) {
      EXPECT_EQ(s.driver.LastError(), c.error);
      continue;
    }
    if (c.failing == Version) {
      TVersionInfo info;
      EXPECT_FALSE(s.driver.GetVersion(&info));
    } else {
      TTerminals terminals;
      ASSERT_TRUE(s.driver.GetTerminalsList(&terminals)) << s.driver.LastError().toStdString();
      TDevice *meter = nullptr;
      // Takes the first device of type 9 that has a heating or other system, as GetReport needs
      // both. The pointer leads into terminals, which must stay unchanged while it is used.
      for (TTerminal &t : terminals)
        for (TDevice &d : t.Devices)
          if (!meter && d._Type == 9 && !d.Systems.Items.empty())
            meter = &d;
      ASSERT_NE(meter, nullptr);
      TReport report;
      const double day = EncodeDateTime(2024, 3, 5);
      // The same day is start and end of the period. When only the units command is at fault, the
      // report data has already arrived, and the call must fail all the same.
      EXPECT_FALSE(s.driver.GetReport(meter, rtDaily, &meter->Systems.Items.front(), day, day, &report));
    }
    if (!c.error.isEmpty()) {
      EXPECT_EQ(s.driver.LastError(), c.error);
    } else { // an answer without its item is a malformed answer, not an empty version
      // Only the beginning is compared, since the text continues with details of the answer.
      EXPECT_TRUE(s.driver.LastError().startsWith(QStringLiteral("Ошибка в ответе сервера")))
          << s.driver.LastError().toStdString();
    }
  }
}

// A refusal is logged with the refused command and the server's reason; a
// refusal without one (or with something that is no text) says so.
TEST(DriverSession, ARefusalIsLoggedWithTheCommandAndItsReason) {
  // The stable part of the log line; the command number and the reason follow it.
  const QString prefix = QStringLiteral("Ошибка отправки — сервер не принял данные: TDevice.SendCommand, ");
  {
    TDemoServer server({"--terminals", "5", "--refuse", "1001"});
    ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
    TSession s(server.Address());
    ASSERT_TRUE(s.Connect());
    TVersionInfo info;
    EXPECT_FALSE(s.driver.GetVersion(&info));
    // The user-facing error stays general, while the log checked next adds the command and the
    // server's reason.
    EXPECT_EQ(s.driver.LastError(), QStringLiteral("Сервер не принял данные"));
    EXPECT_TRUE(s.Log().contains(prefix + QStringLiteral("команда 1001: fault switch --refuse;")))
        << s.Log().toStdString();
  }
  // The body writes the content of the refusal; the expected text is what the log must show after
  // the prefix.
  struct TCase {
    const char *name;
    std::function<void(TAnswer &)> body;
    QString logged;
  } cases[] = {
      {"nothing", [](TAnswer &) {}, QStringLiteral("команда 1001: сервер не сообщил причину;")},
      {"a text", [](TAnswer &b) { b.Text(QStringLiteral("версия недоступна")); },
       QStringLiteral("команда 1001: версия недоступна;")},
      {"no text", [](TAnswer &b) { b.Integer(1 << 30); }, QStringLiteral("команда 1001: сервер не сообщил причину;")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    TFramedServer peer;
    TSession s(peer.Address());
    std::vector<TServerStep> script = LoginSteps();
    // The body is packed as an answer to cmdVersion but with the refused sub-command, so the
    // driver takes it as a refusal whatever it holds.
    script.push_back({TServerStep::Answer, AnswerFrame(cmdVersion, c.body, scRefused)});
    peer.Script(script);
    ASSERT_TRUE(s.Connect());
    TVersionInfo info;
    EXPECT_FALSE(s.driver.GetVersion(&info));
    EXPECT_TRUE(s.Log().contains(prefix + c.logged)) << s.Log().toStdString();
  }
}

TEST(DriverSession, PromosRingDownloadAndSafeNames) {
  TFramedServer peer;
  TSession s(peer.Address());
  const double stamp = EncodeDateTime(2024, 3, 1, 12);
  // The records come in the order 3, 1, 2, so a ring that simply followed the list would differ
  // from one ordered by ID. The name of promo 3 is a parameter, and each record ends with the same
  // time stamp.
  auto list = [&](const QString &name3) {
    return Answer(cmdPromoList, [&](TAnswer &b) {
      b.Integer(0);
      b.Integer(3);
      const QStringList promos[] = {{QStringLiteral("3"), name3, QStringLiteral("5")},
                                    {QStringLiteral("1"), QStringLiteral("a.png"), QStringLiteral("0")},
                                    {QStringLiteral("2"), QStringLiteral("b.png"), QStringLiteral("7")}};
      for (const QStringList &p : promos) {
        for (const QString &f : p)
          b.Text(f);
        b.Text(DateTimeToStr(stamp));
      }
    });
  };
  // Each file is its name, a length and the content. The content is made from the name, "a.png"
  // giving "a.png-bytes", so a mix-up of files would be seen.
  auto files = [](const QStringList &names) {
    return Answer(cmdPromoFiles, [names](TAnswer &b) {
      for (const QString &n : names) {
        b.Text(n);
        QByteArray bytes = n.toUtf8() + "-bytes";
        b.Integer(static_cast<qint32>(bytes.size()));
        b.Bytes(bytes);
      }
    });
  };
  std::vector<TServerStep> script = LoginSteps();
  // Two rounds of list and files for the two GetPromos calls. The second files answer is empty
  // because nothing should be requested then.
  script.push_back(list(QStringLiteral("../../evil.png")));
  script.push_back(files({QStringLiteral("../../evil.png"), QStringLiteral("a.png"), QStringLiteral("b.png")}));
  script.push_back(list(QStringLiteral("../../evil.png")));
  script.push_back(files({}));
  peer.Script(script);
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();

  const QString folder = s.dir.Path() + QStringLiteral("promo/");
  TPromos promos;
  ASSERT_TRUE(s.driver.GetPromos(folder, &promos)) << s.driver.LastError().toStdString();
  ASSERT_EQ(promos.Count(), 3);
  // Seen from the promo folder, ../../evil.png would land one level above the session folder. Only
  // the last part of the name is kept, and the next check looks at the place outside.
  EXPECT_EQ(promos.Items[0].Path, folder + QStringLiteral("evil.png")) << "kept inside the promo folder";
  EXPECT_FALSE(QFile::exists(s.dir.Path() + QStringLiteral("../evil.png")));
  EXPECT_EQ(ReadAll(folder + QStringLiteral("a.png")), QByteArray("a.png-bytes"));
  // Sent as 7 seconds, kept as milliseconds.
  EXPECT_EQ(promos.Items[2].Interval, 7000);
  // The ring runs by ID: 1 -> 2 -> 3 -> 1.
  EXPECT_EQ(promos.NextPromoPath(), folder + QStringLiteral("evil.png")); // first item of the list
  // The call above has already set the position in the ring, so it is cleared to begin the walk at
  // a known promo.
  promos.FNextPromo = nullptr;
  QStringList order;
  for (int i = 0; i < 4; ++i) {
    // Only the first pass starts at Items[1], the promo with ID 1; later passes keep the pointer
    // set at the end of the one before. Four steps over three promos show that the ring closes.
    promos.FNextPromo = promos.FNextPromo ? promos.FNextPromo : &promos.Items[1];
    order << QString::number(promos.FNextPromo->ID);
    promos.FNextPromo = promos.FNextPromo->Next;
  }
  EXPECT_EQ(order, (QStringList{"1", "2", "3", "1"}));

  // Files newer than the server's stamp are not requested again; the request
  // still goes out, with a count of 0.
  TPromos again;
  // The files were written moments ago, so their time is later than the stamp from March 2024.
  ASSERT_TRUE(s.driver.GetPromos(folder, &again)) << s.driver.LastError().toStdString();
  for (const TPromo &p : again.Items)
    EXPECT_FALSE(p.Download) << p.Name.toStdString();
  auto received = peer.Received();
  // Two login requests plus list and files for each of the two rounds make six.
  ASSERT_EQ(received.size(), 6u);
  TPacketClient request;
  TMemoryStream raw(received.back());
  ASSERT_EQ(request.UnPack(&raw), psOK);
  EXPECT_EQ(request.Command.Command, cmdPromoFiles);
  ASSERT_NE(request.Buffer(0), nullptr);
  // A single zero byte: the count, with no names behind it.
  EXPECT_EQ(request.Buffer(0)->Data(), QByteArray(1, '\0'));
}

// The server's display time is in seconds; a value outside a second to a day
// keeps the default instead of overflowing into some other number of ms.
TEST(DriverSession, PromoIntervalsAreBoundedToASecondToADay) {
  // The bounds are inclusive: 86400 s gives 86400000 ms and 86401 falls back to 0. The value
  // 499500756 times 1000 would wrap in 32 bits to 1284549664, a positive number that looks valid,
  // so a sign check after multiplying would let it through.
  const struct {
    const char *seconds;
    qint32 ms;
  } cases[] = {{"1", 1000},      {"7", 7000},   {"86400", 86400000}, {"0", 0},
               {"-5", 0},        {"86401", 0},  {"499500756", 0},    {"2147483647", 0},
               {"-2147483648", 0}};
  TFramedServer peer;
  TSession s(peer.Address());
  QStringList names;
  // Names and IDs both count from 1 in table order, which lets the results be compared by index.
  for (size_t i = 0; i < std::size(cases); ++i)
    names << QStringLiteral("p%1.png").arg(i + 1);
  std::vector<TServerStep> script = LoginSteps();
  script.push_back(Answer(cmdPromoList, [&](TAnswer &b) {
    b.Integer(0);
    b.Integer(static_cast<qint32>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
      b.Text(QString::number(i + 1)).Text(names[qsizetype(i)]).Text(QLatin1String(cases[i].seconds))
          .Text(DateTimeToStr(EncodeDateTime(2024, 3, 1, 12)));
  }));
  // Every promo gets a one-byte file, so the download succeeds and only the intervals are left to
  // judge.
  script.push_back(Answer(cmdPromoFiles, [&](TAnswer &b) {
    for (const QString &n : names)
      b.Text(n).Integer(1).Bytes(QByteArray("x"));
  }));
  peer.Script(script);
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();
  TPromos promos;
  ASSERT_TRUE(s.driver.GetPromos(s.dir.Path() + QStringLiteral("promo/"), &promos))
      << s.driver.LastError().toStdString();
  // Asserted before the loop, which indexes Items by the size of the table.
  ASSERT_EQ(promos.Count(), qsizetype(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(promos.Items[i].Interval, cases[i].ms) << cases[i].seconds;
}

TEST(DriverDirectory, LoadsTheDemoNetworkConsistently) {
  TDemoServer server({QStringLiteral("--terminals"), QStringLiteral("120")});
  ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
  TSession s(server.Address());
  ASSERT_TRUE(s.Connect());
  TTerminals terminals;
  TAddress root;
  TServiceProviders providers;
  TGroupObjects groups;
  ASSERT_TRUE(s.driver.GetTerminalsList(&terminals)) << s.driver.LastError().toStdString();
  ASSERT_TRUE(s.driver.GetTerminalsAddress(&root)) << s.driver.LastError().toStdString();
  ASSERT_TRUE(s.driver.GetTerminalsProviders(&providers)) << s.driver.LastError().toStdString();
  ASSERT_TRUE(s.driver.GetTerminalsGroupsObjects(&groups)) << s.driver.LastError().toStdString();
  ASSERT_EQ(terminals.Count(), 120);
  ASSERT_GE(providers.size(), 3u);
  ASSERT_FALSE(groups.empty());

  // Collected first, because the provider links further down can be checked only against the
  // complete set of terminals.
  QSet<qint32> terminalRIDs;
  QSet<int> codes;
  int devices = 0, channels = 0;
  for (TTerminal &t : terminals) {
    terminalRIDs.insert(t.RID);
    for (TDevice &d : t.Devices) {
      // A device with RID 0 is a placeholder for one that was announced but not sent, so it has
      // nothing to check.
      if (d.RID == 0)
        continue;
      ++devices;
      codes.insert(d._Type);
      // The back pointer must lead to the element in its final place; one taken before the records
      // were moved would not match.
      EXPECT_EQ(d.Terminal, &t);
      EXPECT_EQ(d.TerminalRID, t.RID);
      if (!d.Systems.Items.empty()) {
        EXPECT_EQ(d.Systems.DeviceRID, d.RID);
      }
      EXPECT_EQ(d.Systems.Name, DeviceChooserLabel(d._Type));
      for (TPulseChannel &c : d.PulseChannels) {
        ++channels;
        EXPECT_EQ(c.DeviceRID, d.RID);
        EXPECT_EQ(c.PulseDevice.ParentDevice, &d);
      }
    }
    // An AddressRID of 0 means the terminal has no address; any other value must be found in the
    // tree.
    if (t._Object.AddressRID != 0) {
      EXPECT_NE(root.FindAddress(t._Object.AddressRID), nullptr) << t._Object.AddressRID;
    }
  }
  // More than 180 devices for 120 terminals, that is over one and a half on average.
  EXPECT_GT(devices, 120 * 3 / 2);
  EXPECT_GT(channels, 0);
  // The codes run from 1 to 25 without 19 and 20. Each must occur at least once, so this network
  // exercises all the listed device types.
  for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 22, 23, 24, 25})
    EXPECT_TRUE(codes.contains(code)) << code;
  for (const TServiceProvider &p : providers)
    for (const TTerminalLink &link : p.Terminals)
      EXPECT_TRUE(terminalRIDs.contains(link.RID)) << link.RID;
  // The tree merges: four levels below the root, leaves carry the RIDs.
  ASSERT_GT(root.ChildCount(), 0);
  EXPECT_EQ(root._Type, 255);
  TAddress *leaf = root.Child(0)->Child(0)->Child(0)->Child(0);
  ASSERT_NE(leaf, nullptr);
  EXPECT_NE(leaf->RID, 0);
  // Four steps down were taken, so four steps up must end at the root itself, which shows that the
  // parent links fit the child links.
  EXPECT_EQ(leaf->Parent()->Parent()->Parent()->Parent(), &root);

  ASSERT_TRUE(s.driver.GetTerminalsPing(&terminals)) << s.driver.LastError().toStdString();
  int pinged = 0;
  // Each comparison adds 1 or 0, so the sum is the number of terminals with a ping time.
  for (const TTerminal &t : terminals)
    pinged += t.Ping.DateTime > 0;
  EXPECT_EQ(pinged, 120);
}

TEST(DriverDirectory, EdgeCasesFromAScriptedPeer) {
  TFramedServer peer;
  TSession s(peer.Address());
  // After the login come the four answers of GetTerminalsList in the order the driver asks for
  // them: systems, pulse channels, devices, terminals. Devices and systems therefore arrive before
  // the terminals they belong to.
  std::vector<TServerStep> script = LoginSteps();
  // Systems: device 11 twice (the later wins), device 12 none.
  script.push_back(Records(cmdSystems, {{"11", "17", "1", "Система 1", "Отопление", ""},
                                  {"11", "17", "2", "ТС1", "Отопление", "", "ТС2", "ГВС", "Моё"}}));
  // Channel 401 belongs to device 11 and has pulse meter 501. The last but one field is the
  // verification date checked below.
  script.push_back(Records(cmdPulseChannels, {{"11", "401", "Канал 1", "0", "ХВС", "", "501", "1", "ВС", "Счетчик", "77",
                                   "10", "01.06.2027", "м3"}}));
  // Terminal 1 announces three devices and has two; terminal 2 announces one and has two.
  script.push_back(Records(cmdDevices, {Device(11, 1), Device(12, 1), Device(21, 2), Device(22, 2)}));
  script.push_back(Records(cmdTerminals, {Terminal(1, 3), Terminal(2, 1)}));
  // Pings: an unknown terminal is skipped.
  script.push_back(Records(cmdTerminalsPing, {{"2", "15.12.2026 10:00:00", "17", "5", "6"},
                                  {"99", "15.12.2026 10:00:00", "17", "5", "6"}}));
  // Kept for the second ping call: the terminal is known this time, but its signal is 300.
  script.push_back(Records(cmdTerminalsPing, {{"1", "15.12.2026 10:00:00", "300", "5", "6"}}));
  peer.Script(script);
  ASSERT_TRUE(s.Connect());

  TTerminals terminals;
  ASSERT_TRUE(s.driver.GetTerminalsList(&terminals)) << s.driver.LastError().toStdString();
  ASSERT_EQ(terminals.Count(), 2);
  TTerminal *first = terminals.Items(0);
  // The larger number wins: terminal 1 announces 3 and has 2, which gives 3 entries; terminal 2
  // announces 1 and has 2, which gives 2.
  ASSERT_EQ(first->DevicesCount(), 3);
  EXPECT_EQ(first->Devices[0].RID, 11);
  EXPECT_EQ(first->Devices[1].RID, 12);
  EXPECT_EQ(first->Devices[2].RID, 0) << "the announced third entry stays empty";
  // Two systems, not three: the second record for device 11 replaced the first instead of adding
  // to it.
  ASSERT_EQ(first->Devices[0].Systems.Items.size(), 2u);
  EXPECT_EQ(first->Devices[0].Systems.Items[1].UserType, QStringLiteral("Моё"));
  EXPECT_TRUE(first->Devices[1].Systems.Items.empty());
  ASSERT_EQ(first->Devices[0].PulseChannels.size(), 1u);
  EXPECT_EQ(first->Devices[0].PulseChannels[0].PulseDevice.Verification, EncodeDateTime(2027, 6, 1));
  EXPECT_TRUE(first->Status);
  EXPECT_EQ(first->_ObjectGroup.Name, QStringLiteral("Дома"));
  EXPECT_EQ(terminals.Items(1)->DevicesCount(), 2) << "more matching devices than announced are kept";

  ASSERT_TRUE(s.driver.GetTerminalsPing(&terminals)) << s.driver.LastError().toStdString();
  EXPECT_EQ(terminals.Items(1)->Ping.Signal.FASU, 17);
  EXPECT_EQ(terminals.Items(1)->Traffic.Received, 6);
  // The first ping answer had no record for terminal 1, so its time stays 0.
  EXPECT_EQ(terminals.Items(0)->Ping.DateTime, 0);

  EXPECT_FALSE(s.driver.GetTerminalsPing(&terminals)) << "a signal of 300 fails the command";
  EXPECT_TRUE(s.driver.LastError().startsWith(QStringLiteral("Ошибка в ответе сервера")));
  EXPECT_TRUE(s.Log().contains(QStringLiteral("EConvertError")));

  // A count the answer cannot hold is refused before anything is allocated.
  TSession t(peer.Address());
  std::vector<TServerStep> bad = LoginSteps();
  // The count claims 2147483647 providers, and not one record follows it.
  bad.push_back(Answer(cmdProviders, [](TAnswer &b) { b.Integer(0x7FFFFFFF); }));
  // Replaces the used-up script before the second session connects to the same peer.
  peer.Script(bad);
  ASSERT_TRUE(t.Connect());
  TServiceProviders providers;
  EXPECT_FALSE(t.driver.GetTerminalsProviders(&providers));
  EXPECT_TRUE(providers.empty());
}
