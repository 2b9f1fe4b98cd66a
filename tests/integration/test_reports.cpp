// The report commands: request items against a recording peer, failure
// paths, and the Взлет meters end to end through the demo server and
// orvent-cli.
#include "core/FormatSettings.h"
#include "core/Options.h"
#include "core/TextCodec.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "proto/Commands.h"
#include "support/Answers.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/Peers.h"
#include "support/TestSupport.h"
#include "supported/Coverage.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
// Covers both ends of the report commands: the request items the driver sends and what it makes of
// the answers. The first tests use TScripted, which queues prepared answers behind the login
// steps, lets the driver make its calls, and then unpacks the recorded requests for comparison.
// The later ones talk to a demo server, either the one that the TDemo tests share or one started
// by the test itself. Several of them also run the command-line program against that server and
// compare its output with the driver's view.
struct TSession : TDriverSession {
  explicit TSession(const QString &address) : TDriverSession(address, QStringLiteral("demo"), 5000, 5000) {}
};


// Builds a data answer: column count, row count, then the cells row by row. The header is counted
// as a row, so two columns and one data row go out as 2, 2 and four texts. The lambda captures by
// copy, so it does not depend on the arguments still being alive when the answer is built.
TServerStep Table(const QStringList &header, const std::vector<QStringList> &rows) {
  return Answer(cmdReportData, [=](TAnswer &b) {
    b.Integer(static_cast<qint32>(header.size()));
    b.Integer(static_cast<qint32>(rows.size() + 1));
    for (const QString &h : header)
      b.Text(h);
    for (const QStringList &r : rows)
      for (const QString &c : r)
        b.Text(c);
  });
}
// Sends n twice and then the texts as given. n is not checked against them, which lets a test
// announce entries that do not follow. One unit is n = 1 with two texts, its name and its value.
TServerStep Counted(quint16 command, qint32 n, const QStringList &texts) {
  return Answer(command, [=](TAnswer &b) {
    b.Integer(n);
    b.Integer(n);
    for (const QString &t : texts)
      b.Text(t);
  });
}

// A running peer with a logged-in session.
struct TScripted {
  // Declared before the session so that it is destroyed after it: the client closes while its peer
  // still exists.
  TFramedServer peer;
  std::unique_ptr<TSession> s;
  explicit TScripted(std::vector<TServerStep> steps) {
    // The answers form one list in the order the requests will come, so the login's must stand in
    // front of the test's own.
    std::vector<TServerStep> all = LoginSteps();
    all.insert(all.end(), steps.begin(), steps.end());
    peer.Script(all);
    s = std::make_unique<TSession>(peer.Address());
    // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(s->Connect());
  }
  // The requests after the login, unpacked.
  std::vector<std::unique_ptr<TPacketClient>> Requests() {
    std::vector<std::unique_ptr<TPacketClient>> out;
    auto received = peer.Received();
    // The login takes two requests, so index 2 holds the first one the test itself caused.
    for (size_t i = 2; i < received.size(); ++i) {
      auto p = std::make_unique<TPacketClient>();
      TMemoryStream raw(received[i]);
      EXPECT_EQ(p->UnPack(&raw), psOK);
      out.push_back(std::move(p));
    }
    return out;
  }
};

// The texts of a request's string items; a buffer item shows as "<buff>".
QStringList Items(const TPacketClient &p) {
  QStringList out;
  for (const TData &d : p.Data)
    out << (d.DataType == dtString ? FromAnsi(d.IsString) : QStringLiteral("<buff>"));
  return out;
}

// The default RID is what appears as "1234" at the head of the expected item lists.
TDevice Meter(quint8 code, int rid = 1234) {
  TDevice d;
  d.RID = rid;
  d._Type = code;
  d.Group = dvgHeatMeter;
  return d;
}
TDeviceSystem System(const QString &name, const QString &type = {}) {
  TDeviceSystem s;
  s.Name = name;
  s._Type = type;
  return s;
}
} // namespace

// Each case names a report type and a period and lists the exact texts expected in the data
// request: RID, system number, archive name, start and end. The system number comes from the end
// of the name, so "W2" gives 2 and "Система 1" gives 1.
TEST(ReportRequests, PeriodItemsByReportType) {
  struct {
    const char *name;
    quint8 code;
    TReportType type;
    // Where to is 0, the period follows from from alone. A day report for 17.02.2024 covers that
    // February and starts a day early, on 31.01, except for code 17, which starts on 01.02. A
    // month report from June 2023 to February 2024 widens to whole years, 31.12.2022 to
    // 31.12.2024. Analysis keeps the clock hour: 14:25 becomes 14:00 and 09:10 becomes 09:00.
    double from, to;
    bool analysis;
    const char *system;
    QStringList items;
  } cases[] = {
      {"hour", 9, rtHour, EncodeDateTime(2024, 3, 5, 14, 20), 0, false, "W2",
       {"1234", "2", "Часовой", "05.03.2024 00:00:00", "06.03.2024 00:00:00"}},
      {"day, leap February", 22, rtDaily, EncodeDateTime(2024, 2, 17), 0, false, "Система 1",
       {"1234", "1", "Суточный", "31.01.2024", "29.02.2024 00:00:00"}},
      {"day, the 024 asks from the first", 17, rtDaily, EncodeDateTime(2024, 2, 17), 0, false, "Система 1",
       {"1234", "1", "Суточный", "01.02.2024 00:00:00", "29.02.2024 00:00:00"}},
      {"month over two years", 9, rtMonthly, EncodeDateTime(2023, 6, 3), EncodeDateTime(2024, 2, 1), false, "W1",
       {"1234", "1", "Месячный", "31.12.2022", "31.12.2024 00:00:00"}},
      {"free period", 22, rtAny, EncodeDateTime(2024, 2, 28, 10), EncodeDateTime(2024, 3, 3, 8), false, "Система 2",
       {"1234", "2", "Суточный", "27.02.2024", "03.03.2024 00:00:00"}},
      {"analysis keeps the hours", 9, rtDaily, EncodeDateTime(2024, 3, 5, 14, 25), EncodeDateTime(2024, 3, 6, 9, 10), true,
       "W1", {"1234", "1", "Часовой", "05.03.2024 14:00:00", "06.03.2024 09:00:00"}},
  };
  for (auto &c : cases) {
    // One answer for each request a report makes: the data, the units and the column choice. The
    // last two are empty lists, which still make a complete report.
    TScripted t({Table({QStringLiteral("Дата"), QStringLiteral("W")}, {{QStringLiteral("05.03.2024 00:00:00"), QStringLiteral("1")}}),
                 Counted(cmdReportUnits, 0, {}), Counted(cmdColumns, 0, {})});
    TDevice d = Meter(c.code);
    TDeviceSystem s = System(QString::fromUtf8(c.system));
    TReport r;
    bool ok = c.analysis ? t.s->driver.GetReportForAnalysis(&d, c.type, &s, c.from, c.to, &r)
                         : t.s->driver.GetReport(&d, c.type, &s, c.from, c.to, &r);
    ASSERT_TRUE(ok) << c.name << ": " << t.s->driver.LastError().toStdString();
    auto req = t.Requests();
    // Asserted because the lines below index the three requests.
    ASSERT_EQ(req.size(), 3u) << c.name;
    EXPECT_EQ(req[0]->Command.TypeCommand, ctRead);
    EXPECT_EQ(req[0]->Command.Command, cmdReportData);
    EXPECT_EQ(req[0]->Header.Version, 2);
    EXPECT_EQ(req[0]->Header.ID, 77) << "the session key";
    EXPECT_EQ(Items(*req[0]), c.items) << c.name;
    for (const TData &item : req[0]->Data)
      EXPECT_EQ(item.IsString, ToAnsi(FromAnsi(item.IsString))) << "single-byte text";
    EXPECT_EQ(req[1]->Command.Command, cmdReportUnits);
    EXPECT_EQ(Items(*req[1]), QStringList{QStringLiteral("1234")});
    EXPECT_EQ(req[2]->Command.Command, cmdColumns);
    // The column choice is asked for by meter and system only, so the period items are absent and
    // the system number must match the one in the data request.
    EXPECT_EQ(Items(*req[2]), (QStringList{QStringLiteral("1234"), c.items[1]}));
  }
}

// Each block scripts the answers up to the point where something goes wrong. A refused column
// choice is tolerated, while bad data or units make the whole report fail.
TEST(ReportRequests, ReportFailsOnDataOrUnitsButNotOnTheColumnChoice) {
  // Two hourly readings of one register: the row at 00:00 is the starting point and the row at
  // 01:00 gives the first hour, 2.5 - 1 = 1.5. That is why two rows yield a single item reading
  // "1.5000".
  const std::vector<QStringList> rows = {{QStringLiteral("05.03.2024 00:00:00"), QStringLiteral("1")},
                                         {QStringLiteral("05.03.2024 01:00:00"), QStringLiteral("2.5")}};
  const QStringList header = {QStringLiteral("Дата"), QStringLiteral("W")};
  TDevice d = Meter(9);
  TDeviceSystem s = System(QStringLiteral("W1"));
  {
    TScripted t({Table(header, rows), Counted(cmdReportUnits, 1, {QStringLiteral("W4"), QStringLiteral("Гкал")}), Refuse(cmdColumns)});
    TReport r;
    ASSERT_TRUE(t.s->driver.GetReport(&d, rtHour, &s, EncodeDateTime(2024, 3, 5), 0, &r)) << t.s->driver.LastError().toStdString();
    ASSERT_EQ(r.Items.size(), 1u);
    EXPECT_EQ(r.Items[0].Strings, QStringList{QStringLiteral("1.5000")});
    // The unit arrives under the name W4, yet it must end up on the column W.
    EXPECT_EQ(r.Columns[1].Value, QStringLiteral("Гкал"));
    // The refused third request must leave no error text behind, since the report as a whole
    // succeeded.
    EXPECT_TRUE(t.s->driver.LastError().isEmpty());
  }
  {
    // The script stops at the refusal because the driver gives the report up there and does not
    // ask for the column choice.
    TScripted t({Table(header, rows), Refuse(cmdReportUnits)});
    TReport r;
    EXPECT_FALSE(t.s->driver.GetReport(&d, rtHour, &s, EncodeDateTime(2024, 3, 5), 0, &r));
    EXPECT_EQ(t.s->driver.LastError(), QStringLiteral("Сервер не принял данные"));
  }
  {
    // Announces 268435456 units and sends none. The count must not be taken at its word: the read
    // has to end in a failure.
    TScripted t({Table(header, rows), Counted(cmdReportUnits, 1 << 28, {})});
    TReport r;
    EXPECT_FALSE(t.s->driver.GetReport(&d, rtHour, &s, EncodeDateTime(2024, 3, 5), 0, &r)) << "units that do not read";
  }
  {
    // The first cell of a row has to read as a date; if it does not, the report fails on its data
    // and the units are not asked for.
    TScripted t({Table(header, {{QStringLiteral("не дата"), QStringLiteral("1")}})});
    TReport r;
    EXPECT_FALSE(t.s->driver.GetReport(&d, rtHour, &s, EncodeDateTime(2024, 3, 5), 0, &r));
    EXPECT_FALSE(t.s->driver.LastError().isEmpty());
  }
  // Refused before any traffic: no model class, no period, no system.
  TScripted t({});
  TDevice vkt9 = Meter(21);
  TReport r;
  EXPECT_FALSE(t.s->driver.GetReport(&vkt9, rtHour, &s, EncodeDateTime(2024, 3, 5), 0, &r));
  // The output pointer may be null here because the call is turned down before it has anything to
  // store.
  EXPECT_FALSE(t.s->driver.GetErrors(&vkt9, rtHour, &s, 0, 0, nullptr));
  // The period would run from 05.03 to 04.03, so it is refused for its order and the error says
  // so.
  EXPECT_FALSE(t.s->driver.GetReport(&d, rtAny, &s, EncodeDateTime(2024, 3, 5), EncodeDateTime(2024, 3, 4), &r));
  EXPECT_EQ(t.s->driver.LastError(), QStringLiteral("Дата окончания периода раньше даты начала"));
  EXPECT_FALSE(t.s->driver.GetReport(&d, rtNone, &s, 0, 0, &r));
  EXPECT_FALSE(t.s->driver.GetReport(&d, rtHour, nullptr, 0, 0, &r));
  // An empty recording shows that the calls above were stopped in the driver, not by a refusal
  // from the peer.
  EXPECT_TRUE(t.Requests().empty());
}

// Six calls are made against six prepared answers in the same order, and the requests are compared
// together at the end.
TEST(ReportRequests, AbnormalSituationsLatestReadingsParamsAndTemperature) {
  TScripted t({Counted(cmdReportErrors, 0, {}), Counted(cmdReportErrors, 0, {}), Counted(cmdReportErrors, 0, {}),
               Table({QStringLiteral("Дата"), QStringLiteral("Wтс")},
                     {{QStringLiteral("29.02.2024 00:00:00"), QStringLiteral("1")}, {QStringLiteral("31.03.2024 00:00:00"), QStringLiteral("2")}}),
               Answer(cmdSetReportParams, [](TAnswer &) {}),
               Answer(cmdReportTemperature, [](TAnswer &b) {
                 // Of the six texts that follow, the last one is what the test later finds in
                 // SystemHWName.
                 b.Integer(0);
                 for (const char *v : {"3", "60", "75", "5", "10", "ГВС"})
                   b.Text(QString::fromUtf8(v));
               })});
  TDevice d = Meter(17);
  TDeviceSystem s = System(QStringLiteral("Система 1"));
  TReportErrors e;
  // The same starting moment is used for the three types, so that the items show how each type
  // turns 05.03.2024 11:00 into a period.
  for (TReportType type : {rtHour, rtDaily, rtMonthly})
    ASSERT_TRUE(t.s->driver.GetErrors(&d, type, &s, EncodeDateTime(2024, 3, 5, 11), 0, &e)) << t.s->driver.LastError().toStdString();
  EXPECT_TRUE(e.Items.empty()) << "a period without situations";
  // Filled in by hand, since the calls below take the meter, the system and the period from the
  // report itself, and no report has been read.
  TReport r;
  r.Device = &d;
  r.System = &s;
  r.Up = EncodeDateTime(2024, 3, 1);
  r.Down = EncodeDateTime(2024, 3, 31);
  ASSERT_TRUE(t.s->driver.GetLastReportData(&r));
  // The second row is kept as it was sent, "2". It is a register reading and is not reduced by the
  // first row's "1", as an hourly report would do.
  EXPECT_EQ(r.LastData.Strings, QStringList{QStringLiteral("2")});
  // The two records have different fields set, so the expected bytes show that an unset field
  // still takes its place as an empty text.
  TReportParams params(2);
  params[0].Config = QStringLiteral("К1");
  params[0].DU = QStringLiteral("50");
  params[1].Gmax = QStringLiteral("36.0");
  ASSERT_TRUE(t.s->driver.SetReportParams(&d, &params));
  ASSERT_TRUE(t.s->driver.GetReportTemperature(&r));
  EXPECT_EQ(r.SystemHWName, QStringLiteral("ГВС"));

  auto req = t.Requests();
  ASSERT_EQ(req.size(), 6u);
  const QString day = QStringLiteral("Часовой");
  // Situations put the archive name before the system number, the reverse of a data request. The
  // archive stays "Часовой" for the three types; only the dates differ: the day itself, the month
  // from the day before it, and two empty texts for the monthly type.
  EXPECT_EQ(Items(*req[0]), (QStringList{"1234", day, "1", "05.03.2024", "06.03.2024"}));
  EXPECT_EQ(Items(*req[1]), (QStringList{"1234", day, "1", "29.02.2024", "31.03.2024"}));
  EXPECT_EQ(Items(*req[2]), (QStringList{"1234", day, "1", "", ""}));
  EXPECT_EQ(req[3]->Command.Command, cmdReportLastData);
  // The start is one day before Up: 01.03.2024 becomes 29.02.2024, the reading at which the period
  // begins.
  EXPECT_EQ(Items(*req[3]), (QStringList{"1234", "1", day, "29.02.2024 00:00:00", "31.03.2024 00:00:00"}));
  EXPECT_EQ(req[4]->Command.TypeCommand, ctWrite);
  EXPECT_EQ(req[4]->Command.Command, cmdSetReportParams);
  TMemoryStream expected;
  // The number of records goes first and takes a single byte, which is what limits a write to 255
  // of them.
  expected.WriteByte(2);
  for (const char *v : {"К1", "50", "", "", "", "", "36.0"})
    expected.WriteText(QString::fromUtf8(v));
  ASSERT_NE(req[4]->Buffer(1), nullptr);
  EXPECT_EQ(req[4]->Buffer(1)->Data(), expected.Data());
  // Only the meter and the plain dates are sent, with no system number and no time, and Up is used
  // here as it stands.
  EXPECT_EQ(Items(*req[5]), (QStringList{"1234", "01.03.2024", "31.03.2024"}));

  // 256 does not fit into the one-byte count and would go out as 0. The request count below stays
  // at 6, so the call is stopped before sending.
  TReportParams tooMany(256);
  EXPECT_FALSE(t.s->driver.SetReportParams(&d, &tooMany)) << "the count would wrap";
  EXPECT_EQ(t.Requests().size(), 6u);
}

TEST(ReportRequests, BoundsReadSkipUnknownNamesAndWriteWithoutTheDateColumn) {
  // Writes the number of entries and then their texts in one run, with nothing to mark where an
  // entry ends. Entries may differ in length, so the reader must know from the kind how many texts
  // to take.
  auto bounds = [](const std::vector<QStringList> &entries) {
    return Answer(cmdBoundary, [=](TAnswer &b) {
      b.Integer(static_cast<qint32>(entries.size()));
      for (const QStringList &e : entries)
        for (const QString &s : e)
          b.Text(s);
    });
  };
  // Four answers for four calls: a good read, a read with a bad number, an accepted write and a
  // refused one. In the first, "note" has no value after it; a reader that took a third text there
  // would swallow "P1" and lose the maximum that follows. "MIN" in capitals must count as "min".
  TScripted t({bounds({{"T3", "min", "1"}, {"t1", "MIN", "60.5"}, {"t1", "note"}, {"P1", "max", "0.8"}}),
               bounds({{"t1", "min", "abc"}}), Answer(cmdSetBoundary, [](TAnswer &) {}), Refuse(cmdSetBoundary)});
  TDevice d = Meter(9);
  TReport r;
  r._Type = rtDaily;
  // The date column comes first, and the bounds follow the same indexes: b[0] belongs to the date,
  // b[1] to t1 and b[2] to P1.
  r.Columns = {TReportColumn{QStringLiteral("Дата"), QString(), true}, TReportColumn{QStringLiteral("t1"), QString(), true},
               TReportColumn{QStringLiteral("P1"), QString(), true}};
  TColumnsBoundary b;
  ASSERT_TRUE(t.s->driver.GetBoundary(&d, &r, &b)) << t.s->driver.LastError().toStdString();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_DOUBLE_EQ(b[1].Min, 60.5) << "read past a name of another system";
  EXPECT_DOUBLE_EQ(b[2].Max, 0.8);
  EXPECT_FALSE(t.s->driver.GetBoundary(&d, &r, &b)) << "a value that is no number";
  EXPECT_FALSE(t.s->driver.LastError().isEmpty());

  b[1].Min = 60;
  b[1].Max = 95;
  ASSERT_TRUE(t.s->driver.SetBoundary(&d, &r, &b));
  EXPECT_FALSE(t.s->driver.SetBoundary(&d, &r, &b)) << "a refused write is no success";
  TColumnsBoundary empty;
  // Neither an empty set of bounds nor a report without a type reaches the peer: four requests are
  // recorded although six calls were made.
  EXPECT_FALSE(t.s->driver.SetBoundary(&d, &r, &empty));
  r._Type = rtNone;
  EXPECT_FALSE(t.s->driver.GetBoundary(&d, &r, &b));

  auto req = t.Requests();
  ASSERT_EQ(req.size(), 4u);
  EXPECT_EQ(Items(*req[0]), (QStringList{"1234", "Месячный архив"}));
  // The bounds travel as one binary item after the RID and the archive name, so it is found at
  // index 2.
  EXPECT_EQ(Items(*req[2]), (QStringList{"1234", "Месячный архив", "<buff>"}));
  TMemoryStream expected;
  // Three columns less the date give a count of 2. Each column then adds its name, minimum and
  // maximum.
  expected.WriteByte(2);
  expected.WriteText(QStringLiteral("t1"));
  expected.WriteDouble(60);
  expected.WriteDouble(95);
  expected.WriteText(QStringLiteral("P1"));
  expected.WriteDouble(0); // the failed read left P1 without bounds
  expected.WriteDouble(0);
  EXPECT_EQ(req[2]->Buffer(2)->Data(), expected.Data());
}

// ---------------------------------------------------------------- demo server

namespace {
struct TDemo : ::testing::Test {
  // One server serves the whole suite, which saves a start for each test. Whatever a test writes,
  // such as the bounds further down, therefore stays in place for the tests that run after it.
  static inline std::unique_ptr<TDemoServer> server;
  static void SetUpTestSuite() { server = std::make_unique<TDemoServer>(QStringList{"--terminals", "40"}); }
  static void TearDownTestSuite() { server.reset(); }

  std::unique_ptr<TSession> s;
  TTerminals terminals;
  // Each test gets its own session and terminal list. The server's state is checked here, so a
  // failed start is reported by every test with the reason.
  void SetUp() override {
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    s = std::make_unique<TSession>(server->Address());
    ASSERT_TRUE(s->Connect()) << s->driver.LastError().toStdString();
    ASSERT_TRUE(s->driver.GetTerminalsList(&terminals));
  }
  // Returns the first meter with this code that has at least one system, because the callers index
  // Systems.Items straight away; nullptr if there is none.
  TDevice *Find(quint8 code) {
    for (TTerminal &t : terminals)
      for (TDevice &d : t.Devices)
        if (d._Type == code && !d.Systems.Items.empty())
          return &d;
    return nullptr;
  }
};

// orvent-cli's exit code, with what it printed.
int RunCli(const QStringList &args, QByteArray &out, QByteArray &err) {
  const TCliRun run = RunCli(args, TCliOptions().TimeoutMs(30000));
  out = run.Out;
  err = run.Err;
  return run.Code;
}

// Gives the position of a column's cell in TReportItem::Strings, which leaves out the date, so it
// is one less than the index in Columns: Columns[1] has its cell in Strings[0]. Callers add 1 to
// get back to Columns. An unknown name gives -100, and the date column itself -1, so a result
// below 0 means that there is no cell to read.
int Column(const TReport &r, const QString &name) {
  for (size_t i = 0; i < r.Columns.size(); ++i)
    if (r.Columns[i].Name == name)
      return static_cast<int>(i) - 1;
  return -100;
}
} // namespace

TEST_F(TDemo, EveryVzljotModelDecodesADayOfHours) {
  for (quint8 code : {9, 17, 22}) {
    TDevice *d = Find(code);
    ASSERT_NE(d, nullptr) << int(code);
    // The last system is taken, so a meter with several is tested on one other than the first.
    TDeviceSystem *sys = &d->Systems.Items.back();
    TReport r;
    ASSERT_TRUE(s->driver.GetReport(d, rtHour, sys, EncodeDateTime(2024, 3, 5), 0, &r)) << s->driver.LastError().toStdString();
    ASSERT_EQ(r.Items.size(), 24u) << int(code);
    // An hour is stamped with its end. The 24 rows of 05.03 run from 01:00 to 00:00 on 06.03.
    EXPECT_TRUE(SameSecond(r.Items.front().DateTime, EncodeDateTime(2024, 3, 5, 1)));
    EXPECT_TRUE(SameSecond(r.Items.back().DateTime, EncodeDateTime(2024, 3, 6)));
    for (const TReportColumn &c : r.Columns)
      EXPECT_TRUE(c.Show);
    int filled = 0;
    for (const TReportItem &i : r.Items)
      filled += i.Status == rdsNormal;
    EXPECT_EQ(filled, 24) << int(code);
    // Consumption is never negative; temperatures are in their range.
    QString counter = code == 9 ? QStringLiteral("W") : code == 17 ? QStringLiteral("Wтс")
                                                                    : (sys->Name.endsWith(u'2') ? QStringLiteral("Q3") : QStringLiteral("Q1"));
    // For code 22 the column names depend on the system: a name ending in 2 uses T3 and Q3,
    // otherwise T1 and Q1. The other two codes use t1 in either system.
    QString temp = code == 22 ? (sys->Name.endsWith(u'2') ? QStringLiteral("T3") : QStringLiteral("T1")) : QStringLiteral("t1");
    int ci = Column(r, counter), ti = Column(r, temp);
    ASSERT_GE(ci, 0) << int(code);
    ASSERT_GE(ti, 0) << int(code);
    EXPECT_EQ(r.Columns[size_t(ci) + 1].Value, QStringLiteral("Гкал")) << int(code);
    for (const TReportItem &i : r.Items) {
      // "---" marks a cell without a value, which cannot be compared as a number.
      if (i.Strings[ci] != QLatin1String("---")) {
        EXPECT_GE(i.CellValue(ci), 0) << int(code);
      }
      if (i.Strings[ti] != QLatin1String("---")) {
        // Flow temperatures follow the contract's schedule (up to 150/70).
        EXPECT_GT(i.CellValue(ti), 50) << int(code);
        EXPECT_LT(i.CellValue(ti), 165) << int(code);
      }
    }
  }
}

// The ТСРВ-026 and the ВКТ-9 are listed but not decoded: their reports are
// refused with that reason before anything is asked (this server would close
// the connection on a report request), in the driver and in orvent-cli.
TEST(ReportsNotDecoded, RefusedBeforeTheServerIsAsked) {
  // Started with a fault that drops the connection on a data request, so a request that slipped
  // through would break the session and be noticed.
  TDemoServer closing(QStringList{"--terminals", "60"} + fault::Close(cmdReportData));
  ASSERT_TRUE(closing.Ok()) << closing.Error().toStdString();
  TSession s(closing.Address());
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();
  TTerminals terminals;
  ASSERT_TRUE(s.driver.GetTerminalsList(&terminals));
  TTempDir dir;
  for (quint8 code : {10, 21}) {
    SCOPED_TRACE(int(code));
    TDevice *d = nullptr;
    // The first match is kept. Systems are not required here, as the refusal must come whether or
    // not the meter lists one.
    for (TTerminal &t : terminals)
      for (TDevice &m : t.Devices)
        if (m._Type == code && !d)
          d = &m;
    ASSERT_NE(d, nullptr);
    TDeviceSystem system;
    // A meter that lists no system gets a made-up one, so that the refusal cannot be blamed on a
    // missing system.
    system.Name = d->Systems.Items.empty() ? QStringLiteral("W1") : d->Systems.Items[0].Name;
    TReport r;
    EXPECT_FALSE(s.driver.GetReport(d, rtDaily, &system, EncodeDateTime(2024, 3, 1), 0, &r));
    EXPECT_TRUE(s.driver.LastError().startsWith(QStringLiteral("Эта версия программы не расшифровывает отчеты приборов")))
        << s.driver.LastError().toStdString();
    EXPECT_TRUE(s.driver.LastError().contains(d->TypeToStr()));
    // A full exchange over the same session right after the refusal: it could not succeed if the
    // report request had gone out and the server had hung up.
    TTerminals again;
    EXPECT_TRUE(s.driver.GetTerminalsList(&again)) << "the connection was not touched";

    const QStringList meter = {"--device", QString::number(d->RID), "--type", "day", "--from", "2024-03-01"};
    const TCliRun report = RunCli(QStringList{"report"} + meter, TCliOptions().Port(closing.Port()).TimeoutMs(30000));
    EXPECT_EQ(report.Code, 1);
    EXPECT_TRUE(report.ErrText().contains(QStringLiteral("не расшифровывает"))) << report.ErrText().toStdString();
    const QString pdf = dir.File(QStringLiteral("%1.pdf").arg(code));
    const TCliRun print = RunCli(QStringList{"print"} + meter + QStringList{"--pdf", pdf},
                                 TCliOptions().Port(closing.Port()).WorkDir(dir.Path()).TimeoutMs(30000));
    EXPECT_EQ(print.Code, 1);
    EXPECT_TRUE(print.ErrText().contains(QStringLiteral("не расшифровывает"))) << print.ErrText().toStdString();
    // A refused print must not leave an empty or half-written document behind.
    EXPECT_FALSE(QFileInfo::exists(pdf));
  }
}

// Nothing comes from after the server's clock: hourly rows up to now, a day's
// or a month's row once it has passed, and every day's operating time within
// its 24 hours.
TEST_F(TDemo, NoDataFromTheFuture) {
  // Read once, so that the periods and the comparisons below use the same moment.
  const double now = NowDays();
  TDevice *d9 = Find(9);
  ASSERT_NE(d9, nullptr);
  TDeviceSystem *sys = &d9->Systems.Items[0];
  TReport hours;
  ASSERT_TRUE(s->driver.GetReport(d9, rtHour, sys, DateOf(now), 0, &hours)) << s->driver.LastError().toStdString();
  for (const TReportItem &row : hours.Source)
    EXPECT_LE(row.DateTime, now + 1e-9) << DateTimeToStr(row.DateTime).toStdString();
  TReport days;
  ASSERT_TRUE(s->driver.GetReport(d9, rtDaily, sys, now, 0, &days)) << s->driver.LastError().toStdString();
  for (const TReportItem &row : days.Source)
    EXPECT_LT(DateOf(row.DateTime), DateOf(now)) << "today has not ended: " << DateToStr(row.DateTime).toStdString();
  TReport months;
  ASSERT_TRUE(s->driver.GetReport(d9, rtMonthly, sys, now, now, &months)) << s->driver.LastError().toStdString();
  const QDate today = DaysToDate(now);
  // A month's row must fall before the first day of the current month, which keeps out the month
  // still running.
  for (const TReportItem &row : months.Source)
    EXPECT_LT(DateOf(row.DateTime), DateToDays(QDate(today.year(), today.month(), 1)))
        << DateToStr(row.DateTime).toStdString();
  ASSERT_FALSE(months.Items.empty());
  EXPECT_EQ(DaysToDate(months.Items.front().DateTime), QDate(today.year(), 1, 1)) << "the year's first month leads";

  // The ТСРВ-024's readings over this month are stamped by the day they end:
  // the newest is yesterday's, never today's end, which has not come.
  TDevice *d17 = Find(17);
  ASSERT_NE(d17, nullptr);
  TReport month;
  ASSERT_TRUE(s->driver.GetReport(d17, rtDaily, &d17->Systems.Items[0], now, 0, &month))
      << s->driver.LastError().toStdString();
  ASSERT_TRUE(s->driver.GetLastReportData(&month)) << s->driver.LastError().toStdString();
  EXPECT_LT(DateOf(month.LastData.DateTime), DateOf(now)) << DateTimeToStr(month.LastData.DateTime).toStdString();
  // The opening reading is the day before Up, but not later than yesterday. On the 10th, with Up
  // on the 1st, that is the last day of the previous month.
  EXPECT_TRUE(SameSecond(month.FirstData.DateTime, std::min(month.Up - 1, DateOf(now) - 1)));

  // A day's hours of operation, for the meters that show each day's own
  // (Aswega, ТСРВ-034 and -042; others show the register's total).
  int checked = 0;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices) {
      if (d.Systems.Items.empty() || !QList<int>{6, 14, 15, 16, 9, 22}.contains(d._Type))
        continue;
      TReport r;
      // A meter whose report cannot be read is passed over, since this part checks values and not
      // whether reports are available.
      if (!s->driver.GetReport(&d, rtAny, &d.Systems.Items[0], EncodeDateTime(2024, 5, 1), EncodeDateTime(2024, 5, 31), &r))
        continue;
      // Starts at 1 to leave out the date, and the cell is then taken at j - 1.
      for (size_t j = 1; j < r.Columns.size(); ++j) {
        // Operating time (the ТСРВ-034's HC1, HC2 are shown as totals).
        if (r.Columns[j].Value != QStringLiteral("ч") || r.Columns[j].Name.startsWith(QLatin1String("HC")))
          continue;
        ++checked;
        for (const TReportItem &row : r.Items) {
          double v = 0;
          // Cells that do not read as a number, such as those without data, are left out. The
          // limit of 24.0001 allows for rounding in the printed value.
          if (TryStrToFloat(row.Strings.value(int(j) - 1), v)) {
            EXPECT_LE(v, 24.0001) << d.TypeToStr().toStdString() << " " << r.Columns[j].Name.toStdString() << " "
                                  << DateToStr(row.DateTime).toStdString();
          }
        }
      }
    }
  EXPECT_GT(checked, 3);
}

// An offline terminal's meters have nothing after it was last heard.
TEST(DemoOffline, NothingAfterTheTerminalWasLastHeard) {
  TDemoServer server({"--terminals", "60"});
  ASSERT_TRUE(server.Ok()) << server.Error().toStdString();
  TSession s(server.Address());
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();
  TTerminals terminals;
  ASSERT_TRUE(s.driver.GetTerminalsList(&terminals));
  // Fills in Status and the time each terminal was last heard; the loop below depends on both, so
  // it has to come first.
  ASSERT_TRUE(s.driver.GetTerminalsPing(&terminals));
  int checked = 0;
  for (TTerminal &t : terminals) {
    if (t.Status)
      continue;
    for (TDevice &d : t.Devices) {
      // Only decoded meters can give a report, and three of them are enough, which bounds the
      // number of reports read.
      if (d.Systems.Items.empty() || !supported::NotDecodedText(d._Type).isEmpty() || checked >= 3)
        continue;
      TReport r;
      const double now = NowDays();
      // The period reaches up to the present, so a server that ignored the terminal's silence
      // would return rows later than its last contact.
      ASSERT_TRUE(s.driver.GetReport(&d, rtHour, &d.Systems.Items[0], now - 14, now, &r, true))
          << s.driver.LastError().toStdString();
      for (const TReportItem &row : r.Source)
        EXPECT_LE(row.DateTime, t.Ping.DateTime + 1e-6) << DateTimeToStr(row.DateTime).toStdString();
      ++checked;
    }
  }
  EXPECT_GT(checked, 0) << "the network has offline terminals with meters";
}

TEST_F(TDemo, DaysSituationsParamsAndBoundsThroughTheServer) {
  TDevice *d9 = Find(9), *d17 = Find(17);
  ASSERT_TRUE(d9 && d17);
  TReport month;
  ASSERT_TRUE(s->driver.GetReport(d17, rtDaily, &d17->Systems.Items[0], EncodeDateTime(2024, 2, 10), 0, &month));
  // February 2024 has 29 days, and the report must have a row for each of them.
  ASSERT_EQ(month.Items.size(), 29u);
  for (const TReportItem &i : month.Items)
    EXPECT_EQ(i.Status, rdsNormal);
  EXPECT_EQ(month.Columns[Column(month, QStringLiteral("tхв")) + 1].Value, QStringLiteral("°C"));

  TReportErrors e;
  ASSERT_TRUE(s->driver.GetErrors(d9, rtDaily, &d9->Systems.Items[0], EncodeDateTime(2024, 3, 1), 0, &e));
  ASSERT_FALSE(e.Items.empty()) << "a month has a few situations";
  EXPECT_FALSE(e.Items[0].Items[0].Strings.at(1).isEmpty());

  // Only the meter and the system are set; reading the parameters needs no report data.
  TReport r;
  r.Device = d9;
  r.System = &d9->Systems.Items[0];
  ASSERT_TRUE(s->driver.GetReportParams(&r));
  ASSERT_EQ(r.Params.size(), 1u);
  EXPECT_TRUE(r.Params[0].WorkMode.startsWith(QStringLiteral("Аналог")));

  // Bounds are read against a report's columns, so one has to be fetched first. t1 is then an
  // index shared by hours.Columns and b.
  TReport hours;
  ASSERT_TRUE(s->driver.GetReport(d9, rtHour, r.System, EncodeDateTime(2024, 3, 5), 0, &hours));
  TColumnsBoundary b;
  ASSERT_TRUE(s->driver.GetBoundary(d9, &hours, &b));
  int t1 = Column(hours, QStringLiteral("t1")) + 1;
  EXPECT_LT(b[t1].Min, b[t1].Max);
  b[t1].Min = 61.5;
  b[t1].Max = 94;
  ASSERT_TRUE(s->driver.SetBoundary(d9, &hours, &b));
  // A separate object receives the second read, so the values compared cannot be those just put
  // into b.
  TColumnsBoundary again;
  ASSERT_TRUE(s->driver.GetBoundary(d9, &hours, &again));
  EXPECT_DOUBLE_EQ(again[t1].Min, 61.5);
  EXPECT_DOUBLE_EQ(again[t1].Max, 94);
  EXPECT_FALSE(s->driver.SetColumns(d9, r.System, &hours)) << "no column choice for these meters";
}

TEST_F(TDemo, CliPrintsTheReportAsJsonAndCsv) {
  TDevice *d = Find(22);
  ASSERT_NE(d, nullptr);
  // The same arguments are used three times: as they are for JSON, with --csv added, and with one
  // date replaced to make the period run backwards.
  QStringList base = {"--port", QString::number(server->Port()), "report", "--device", QString::number(d->RID),
                      "--type", "any", "--from", "2024-03-01", "--to", "2024-03-03", "--system", d->Systems.Items[0].Name};
  QByteArray out, err;
  ASSERT_EQ(RunCli(base, out, err), 0) << err.toStdString();
  QJsonObject o = QJsonDocument::fromJson(out).object();
  QJsonArray items = o.value("Items").toArray();
  // Both end dates are included: 1, 2 and 3 March.
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].toObject().value("DateTime").toString(), QStringLiteral("01.03.2024 00:00:00"));
  EXPECT_EQ(items[0].toObject().value("Status").toString(), QStringLiteral("rdsNormal"));
  QJsonArray columns = o.value("Columns").toArray();
  EXPECT_EQ(columns[1].toObject().value("Name").toString(), QStringLiteral("M1"));
  EXPECT_EQ(columns[1].toObject().value("Value").toString(), QStringLiteral("т"));
  // Columns counts the date, while Strings holds only the other cells, hence the difference of
  // one.
  EXPECT_EQ(items[0].toObject().value("Strings").toArray().size(), columns.size() - 1);

  ASSERT_EQ(RunCli(base + QStringList{"--csv"}, out, err), 0) << err.toStdString();
  QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
  // One header line and three days.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Дата,M1,M2,")));
  EXPECT_TRUE(lines[3].startsWith(QStringLiteral("03.03.2024 00:00:00,")));

  QStringList bad = base;
  // indexOf finds the value after --to, which becomes 3 February and so lies before the start on 1
  // March.
  bad[bad.indexOf("2024-03-03")] = "2024-02-03";
  // A period that ends before it starts is a usage error, refused before connecting.
  EXPECT_EQ(RunCli(bad, out, err), 2);
  EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("позже его конца"))) << err.toStdString();
  // Device 1 is a well-formed argument, so the fault shows only after asking the server, and the
  // exit code is 1 where the reversed period gave 2.
  EXPECT_EQ(RunCli({"--port", QString::number(server->Port()), "report", "--device", "1", "--type", "hour", "--from",
                    "2024-03-05"}, out, err), 1);
  EXPECT_TRUE(QString::fromUtf8(err).contains(QStringLiteral("не найден"))) << err.toStdString();
}

TEST_F(TDemo, CliParamsPrintsEveryFieldOfTheRecord) {
  // The keys as they are printed, spelled exactly as in the record. The test checks both their
  // number and the presence of each, so a field added to the output or dropped from it fails until
  // this list is changed too.
  static const char *const kFields[] = {"DU",      "Gmin",    "Gmax",    "Kv",       "Fmax",
                                        "_Type",   "Config",  "ShcemeConnection",   "Txb",
                                        "Ft",      "T3",      "GpodMax", "GpodMin",  "GobrMax",
                                        "GobrMin", "G3Max",   "G3Min",   "WorkMode", "CalculationFormula",
                                        "ColdWaterTemp",      "System",  "Scheme"};
  for (quint8 code : {9, 22}) {
    TDevice *d = Find(code);
    ASSERT_NE(d, nullptr) << int(code);
    // The driver's own reading of the same meter and system serves as the reference for what the
    // command prints.
    TReport r;
    r.Device = d;
    r.System = &d->Systems.Items[0];
    ASSERT_TRUE(s->driver.GetReportParams(&r)) << s->driver.LastError().toStdString();
    ASSERT_FALSE(r.Params.empty()) << int(code);

    QByteArray out, err;
    ASSERT_EQ(RunCli({"--port", QString::number(server->Port()), "params", "--device", QString::number(d->RID),
                      "--system", r.System->Name},
                     out, err),
              0)
        << err.toStdString();
    const QJsonArray items = QJsonDocument::fromJson(out).object().value("Params").toArray();
    ASSERT_EQ(items.size(), qsizetype(r.Params.size())) << out.toStdString();
    const QJsonObject o = items[0].toObject();
    EXPECT_EQ(o.size(), qsizetype(std::size(kFields))) << out.toStdString();
    for (const char *name : kFields)
      EXPECT_TRUE(o.contains(QLatin1String(name))) << int(code) << " " << name;
    // The values are compared for a few text fields only; for the rest, the presence of the key is
    // what is checked.
    const TReportParam &p = r.Params[0];
    EXPECT_EQ(o.value("WorkMode").toString(), p.WorkMode);
    EXPECT_EQ(o.value("ColdWaterTemp").toString(), p.ColdWaterTemp);
    EXPECT_EQ(o.value("System").toString(), p.System);
    EXPECT_EQ(o.value("Scheme").toString(), p.Scheme);
    EXPECT_EQ(o.value("Txb").toString(), p.Txb);
  }
}
