// The demo server's directory through raw frames over TCP: the answers and
// their consistency, every model present, pings, determinism, and several
// clients served independently.
#include "core/FormatSettings.h"
#include "core/Stream.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "support/QtApp.h"
#include "support/RawClient.h"
#include "support/DemoServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

// Checks a running demo server from the client side by fetching its answers as streams, cutting
// them into lists of text fields and comparing those by position. LoadDirectory gathers eight
// answers into one TDirectory, which the first test cross-checks by RID; the other tests fetch
// just the answers they need. Each test starts its own server or servers and then logs clients in
// to them, so no state passes between tests. Fields are addressed by bare index, so a change in
// record layout must be followed in the indices here.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {

// --------------------------------------------------------------- directory

struct TDirectory {
  std::vector<QStringList> devices, pulse, terminals, addresses, groups, pings;
  std::map<qint32, std::vector<QStringList>> systems; // device RID -> systems
  std::map<qint32, std::vector<qint32>> providers;    // provider RID -> terminal RIDs
};

// Fills d through non-fatal checks, so a failed one is recorded and the load carries on; the
// caller has to assert on what it cannot do without.
void LoadDirectory(TRawClient &client, TDirectory &d) {
  auto buffer = [&](quint16 command) {
    // The lambda returns a value, so a fatal ASSERT, which returns nothing, would not compile
    // here. A failed fetch is recorded and replaced by an empty stream, which keeps the
    // dereferences below valid.
    auto b = client.Fetch(ctRead, command);
    EXPECT_TRUE(b) << "command " << command;
    return b ? b : std::make_shared<TMemoryStream>();
  };
  // The number passed with each answer is its fields per record, so it bounds the indices the
  // tests may use: 12 for meters allows m[0] to m[11].
  d.devices = Records(*buffer(cmdDevices), 12);
  d.pulse = Records(*buffer(cmdPulseChannels), 14);
  d.terminals = Records(*buffer(cmdTerminals), 18);
  d.addresses = Records(*buffer(cmdAddresses), 6);
  d.groups = Records(*buffer(cmdObjectGroups), 3);
  d.pings = Records(*buffer(cmdTerminalsPing), 5);

  auto systems = buffer(cmdSystems);
  systems->Seek(0);
  // The outer count is read as a binary integer, while the RID and the inner count are texts to be
  // converted.
  for (qint32 n = systems->ReadInteger(); n > 0; --n) {
    qint32 rid = systems->ReadText().toInt();
    systems->ReadText(); // device type code
    qint32 count = systems->ReadText().toInt();
    // Indexing creates the entry even when count is 0, so a meter with an empty list can still be
    // told from one that was not sent.
    auto &list = d.systems[rid];
    // Elements of a braced list are evaluated left to right, so the three reads keep stream order.
    // Arguments of an ordinary function call would not promise that.
    for (qint32 i = 0; i < count; ++i)
      list.push_back({systems->ReadText(), systems->ReadText(), systems->ReadText()});
  }
  // Leftover bytes would mean that the counts and the data disagree.
  EXPECT_EQ(systems->Remaining(), 0);

  auto providers = buffer(cmdProviders);
  providers->Seek(0);
  for (qint32 n = providers->ReadInteger(); n > 0; --n) {
    qint32 rid = providers->ReadText().toInt();
    EXPECT_FALSE(providers->ReadText().isEmpty()); // name
    EXPECT_TRUE(providers->ReadText().startsWith(QStringLiteral("+7 ("))); // phone
    auto &list = d.providers[rid];
    for (qint32 c = providers->ReadText().toInt(); c > 0; --c)
      list.push_back(providers->ReadText().toInt());
  }
  EXPECT_EQ(providers->Remaining(), 0);
}

TEST(DemoServerDirectory, AnswersParseAndAgreeWithEachOther) {
  START_SERVER(server, "--terminals", "300", "--seed", "7");
  LOGGED_IN(client, server);
  TDirectory d;
  LoadDirectory(client, d);
  // Fatal, because the ratios further down divide by this size.
  ASSERT_EQ(d.terminals.size(), 300u);

  // Terminals: unique serials, providers and groups that exist, their
  // announced meter counts equal to the meters that name them.
  std::map<qint32, int> metersOf;
  for (const QStringList &m : d.devices)
    metersOf[m[1].toInt()]++;
  std::set<qint32> addressRids, groupRids, terminalRids, serials;
  for (const QStringList &a : d.addresses) {
    EXPECT_TRUE(addressRids.insert(a[5].toInt()).second) << "address RID twice";
    for (int f = 0; f < 5; ++f)
      EXPECT_FALSE(a[f].isEmpty());
  }
  std::map<qint32, int> groupCount;
  // g[0] is the group RID and g[2] the number of terminals the group claims to hold.
  for (const QStringList &g : d.groups)
    groupRids.insert(g[0].toInt()), groupCount[g[0].toInt()] = g[2].toInt();
  std::map<qint32, int> inGroup;
  int offline = 0, withErrors = 0, withoutAddress = 0;
  std::set<int> operators;
  for (const QStringList &t : d.terminals) {
    qint32 rid = t[0].toInt();
    terminalRids.insert(rid);
    EXPECT_TRUE(serials.insert(t[2].toInt()).second) << "serial twice: " << t[2].toStdString();
    EXPECT_TRUE(t[3].startsWith(QStringLiteral("ТСД")));
    operators.insert(t[6].toInt());
    // A terminal that no meter names reads as 0 from the map, so it has to announce 0 meters.
    EXPECT_EQ(t[7].toInt(), metersOf[rid]) << "terminal " << rid;
    for (int f : {8, 9, 10})
      EXPECT_TRUE(IsBool(t[f])) << t[f].toStdString();
    offline += t[8] == QLatin1String("False");
    withErrors += t[10] == QLatin1String("True") && !t[11].isEmpty();
    // Address 0 stands for no address; other values must be the RID of a listed one.
    qint32 address = t[15].toInt();
    if (address == 0)
      ++withoutAddress;
    else
      EXPECT_TRUE(addressRids.count(address)) << "address " << address;
    EXPECT_TRUE(groupRids.count(t[16].toInt()));
    inGroup[t[16].toInt()]++;
  }
  // Whole maps are compared, so a group listed with 0 terminals would fail too: it has an entry in
  // groupCount but none in inGroup.
  EXPECT_EQ(inGroup, groupCount);
  EXPECT_GT(offline, 0);
  EXPECT_GT(withErrors, 0);
  EXPECT_GT(withoutAddress, 0);
  EXPECT_EQ(operators, (std::set<int>{1, 2, 3}));

  // Providers: 3..10, every terminal with exactly one, the one it names.
  EXPECT_GE(d.providers.size(), 3u);
  EXPECT_LE(d.providers.size(), 10u);
  std::map<qint32, qint32> providerOf;
  for (const auto &[provider, list] : d.providers)
    for (qint32 rid : list) {
      EXPECT_TRUE(terminalRids.count(rid)) << "provider lists unknown terminal " << rid;
      EXPECT_TRUE(providerOf.emplace(rid, provider).second) << "terminal in two providers";
    }
  // A terminal that no provider lists reads as 0 here and so differs from the nonzero provider it
  // names.
  for (const QStringList &t : d.terminals)
    EXPECT_EQ(providerOf[t[0].toInt()], t[1].toInt());

  // Meters: about 2-3 per terminal, of known terminals, with systems whose
  // names end in one digit, and plausible dates and flags.
  double perTerminal = double(d.devices.size()) / d.terminals.size();
  // With 300 terminals this allows 600 to 900 meters.
  EXPECT_GE(perTerminal, 2.0);
  EXPECT_LE(perTerminal, 3.0);
  std::set<qint32> deviceRids;
  std::map<qint32, int> groupOfDevice;
  int abnormal = 0, lost = 0, near = 0, past = 0;
  const double today = DateOf(NowDays());
  for (const QStringList &m : d.devices) {
    qint32 rid = m[0].toInt();
    deviceRids.insert(rid);
    groupOfDevice[rid] = m[5].toInt();
    EXPECT_TRUE(terminalRids.count(m[1].toInt()));
    EXPECT_TRUE(IsDateTime(m[7])) << m[7].toStdString();
    EXPECT_TRUE(IsBool(m[8]));
    abnormal += m[8] == QLatin1String("True") && !m[9].isEmpty();
    lost += m[6] == QLatin1String("256");
    double verification = 0;
    ASSERT_TRUE(TryStrToDateTime(m[11], verification)) << m[11].toStdString();
    // Both bounds are strict: a verification date of tomorrow counts as near, while today at
    // midnight counts as neither near nor past.
    near += verification > today && verification < today + 30;
    past += verification < today;
    // Looked up with count first, because indexing a missing RID would insert an empty list and
    // also upset the size comparison after the loop.
    ASSERT_TRUE(d.systems.count(rid)) << "no systems for meter " << rid;
    ASSERT_FALSE(d.systems[rid].empty());
    for (const QStringList &s : d.systems[rid]) {
      // A name ending in "a1" passes, one ending in "12" does not.
      EXPECT_TRUE(s[0].back().isDigit() && !s[0].at(s[0].size() - 2).isDigit()) << s[0].toStdString();
      EXPECT_FALSE(s[1].isEmpty());
    }
  }
  EXPECT_GT(abnormal, 0);
  EXPECT_GT(lost, 0);
  EXPECT_GT(near, 0);
  EXPECT_GT(past, 0);
  // Each meter was found in the map above, so with unique meter RIDs equal sizes rule out systems
  // sent for an unknown meter.
  EXPECT_EQ(d.systems.size(), d.devices.size());

  // Pulse channels: about two per terminal, on pulse counters that exist.
  double channels = double(d.pulse.size()) / d.terminals.size();
  // For 300 terminals this means 390 to 900 channels.
  EXPECT_GE(channels, 1.3);
  EXPECT_LE(channels, 3.0);
  std::set<QString> units;
  for (const QStringList &c : d.pulse) {
    qint32 device = c[0].toInt();
    EXPECT_TRUE(deviceRids.count(device));
    EXPECT_EQ(groupOfDevice[device], 3);
    EXPECT_TRUE(IsDate(c[12])) << c[12].toStdString();
    bool ok = false;
    // A failed conversion returns 0, which could pass for a number, so the flag is checked
    // instead.
    c[11].toDouble(&ok);
    EXPECT_TRUE(ok) << "pulse weight " << c[11].toStdString();
    units.insert(c[13]);
  }
  EXPECT_TRUE(units.count(QStringLiteral("м3")) && units.count(QStringLiteral("кВт*ч")));

  // Pings: one per terminal; last contact not in the future; signal 0-31 or 99.
  ASSERT_EQ(d.pings.size(), d.terminals.size());
  // Times are counted in days, so the five seconds of tolerance are added as a fraction of a day.
  const double now = NowDays() + 5.0 / kSecondsPerDay;
  for (const QStringList &p : d.pings) {
    EXPECT_TRUE(terminalRids.count(p[0].toInt()));
    double last = 0;
    ASSERT_TRUE(TryStrToDateTime(p[1], last));
    EXPECT_LE(last, now);
    int signal = p[2].toInt();
    EXPECT_TRUE((signal >= 0 && signal <= 31) || signal == 99) << signal;
    EXPECT_GE(p[3].toLongLong(), 0);
    EXPECT_GE(p[4].toLongLong(), 0);
  }
}

TEST(DemoServerDirectory, EveryModelIsPresentInItsGroup) {
  START_SERVER(server, "--terminals", "25");
  LOGGED_IN(client, server);
  auto devices = client.Fetch(ctRead, cmdDevices);
  ASSERT_TRUE(devices);
  std::map<int, std::set<int>> groupsOf;
  for (const QStringList &m : Records(*devices, 12))
    groupsOf[m[4].toInt()].insert(m[5].toInt());
  std::map<int, int> expected;
  // Order matters: codes 1 to 25 without 19 and 20 first all get group 1, then the loops below
  // overwrite four of them. That leaves 19 models in group 1 and two each in groups 2 and 3.
  for (int code = 1; code <= 25; ++code)
    if (code != 19 && code != 20)
      expected[code] = 1;
  for (int code : {5, 11})
    expected[code] = 2;
  for (int code : {12, 23})
    expected[code] = 3;
  for (const auto &[code, group] : expected) {
    ASSERT_TRUE(groupsOf.count(code)) << "model " << code << " missing";
    // Comparing sets also fails a model that turns up in its right group and in another one.
    EXPECT_EQ(groupsOf[code], std::set<int>{group}) << "model " << code;
  }
  // With every expected model found, equal sizes mean that no other code, such as 19, was sent.
  EXPECT_EQ(groupsOf.size(), expected.size());
}

TEST(DemoServerDirectory, PingsMoveWithTheClock) {
  START_SERVER(server, "--terminals", "50");
  LOGGED_IN(client, server);
  auto first = client.Fetch(ctRead, cmdTerminalsPing);
  ASSERT_TRUE(first);
  std::vector<QStringList> before = Records(*first, 5);
  // Longer than a second, so the clock has moved on by at least one whole second before the second
  // fetch.
  QThread::msleep(1500);
  auto second = client.Fetch(ctRead, cmdTerminalsPing);
  ASSERT_TRUE(second);
  std::vector<QStringList> after = Records(*second, 5);
  ASSERT_EQ(before.size(), after.size());
  int grown = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    // Records are paired by index, so both answers must list the terminals in the same order.
    ASSERT_EQ(before[i][0], after[i][0]);
    double a = 0, b = 0;
    ASSERT_TRUE(TryStrToDateTime(before[i][1], a) && TryStrToDateTime(after[i][1], b));
    // Equality is allowed, as a terminal need not have been in contact between the two fetches.
    EXPECT_GE(DaysToSeconds(b), DaysToSeconds(a)) << "last contact went back";
    EXPECT_GE(after[i][4].toLongLong(), before[i][4].toLongLong());
    grown += after[i][4].toLongLong() > before[i][4].toLongLong();
  }
  // One terminal with a higher count is enough; the others may stand still.
  EXPECT_GT(grown, 0);
}

TEST(DemoServerDirectory, SameSeedSameBytes) {
  START_SERVER(a, "--terminals", "200", "--seed", "42");
  START_SERVER(b, "--terminals", "200", "--seed", "42");
  START_SERVER(c, "--terminals", "200", "--seed", "43");
  LOGGED_IN(ca, a);
  LOGGED_IN(cb, b);
  LOGGED_IN(cc, c);
  // The ping answer is not compared, since it changes with the clock even for one seed.
  for (quint16 command : {cmdTerminals, cmdAddresses, cmdProviders, cmdObjectGroups, cmdSystems, cmdPulseChannels}) {
    SCOPED_TRACE(command);
    auto x = ca.Fetch(ctRead, command), y = cb.Fetch(ctRead, command), z = cc.Fetch(ctRead, command);
    ASSERT_TRUE(x && y && z);
    EXPECT_EQ(x->Data(), y->Data());
    if (command != cmdObjectGroups) { // the group names are a fixed list
      EXPECT_NE(x->Data(), z->Data());
    }
  }
}

// ------------------------------------------------------------ connections

TEST(DemoServerConnections, ClientsAreServedIndependently) {
  START_SERVER(server, QStringList{"--terminals", "20"} + fault::Delay(cmdTerminals, 1500));
  LOGGED_IN(slow, server);
  LOGGED_IN(quick, server);
  // Each connection has its own session: a key is no good on another one.
  TPacketClient refused;
  // The call itself succeeds, because a refusal is also an answer; only its subcommand tells the
  // two apart.
  ASSERT_TRUE(quick.Call(ctRead, cmdObjectGroups, refused, {}, slow.Key));
  EXPECT_EQ(refused.Command.SubCommand, scRefused);

  // While the first waits for its delayed answer the second is served.
  TPacketClient held;
  TRawClient::Prepare(held, ctRead, cmdTerminals, slow.Key);
  // Sent without waiting for the reply, unlike Fetch, so the other client can work in the
  // meantime.
  slow.Send(held);
  ASSERT_TRUE(quick.Fetch(ctRead, cmdProviders));
  ASSERT_TRUE(quick.Fetch(ctRead, cmdObjectGroups));
  // Proves the overlap: quick has completed two exchanges while slow's answer is still
  // outstanding. A server handling requests strictly in turn would have answered slow first.
  EXPECT_EQ(slow.Available(), 0);
  QByteArray bytes;
  ASSERT_EQ(slow.ReadFrame(bytes), TRead::Frame);
  TPacketClient answer;
  TMemoryStream s(bytes);
  ASSERT_EQ(answer.UnPack(&s), psOK);
  EXPECT_EQ(answer.Command.SubCommand, scNone);
  EXPECT_EQ(answer.Command.Command, cmdTerminals);
}

} // namespace
