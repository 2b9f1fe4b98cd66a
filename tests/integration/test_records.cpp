// What the operator writes on the server: contracts, verification dates and
// value bounds, each written through the driver (and orvent-cli), read back
// after a restart of the demo server over the same state file.
#include "controller/FormDriverBoundary.h"
#include "controller/FormDriverContract.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/QtApp.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Every record here is changed on a demo server, the server is replaced by a new one over the same
// state file, and the record is read again through a fresh session. TRecords::Start() does the
// replacing, so whatever a test needs afterwards it must carry over as a plain value such as a
// RID. The command-line tests reach the same server through Cli() and judge it by exit code,
// printed text and JSON. The last test also counts lines in the server's log, to tell a refusal
// made locally from one made after logging in.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {

// A server over one state file, restartable, with a logged-in session.
struct TRecords : ::testing::Test {
  // The order of these members matters. The path in state is built from dir, so dir must come
  // first, and destruction runs backwards: the session goes before the server, and the server
  // before the directory that holds its state file.
  TTempDir dir;
  QString state = dir.File(QStringLiteral("state.json"));
  std::unique_ptr<TDemoServer> server;
  std::unique_ptr<TDriverSession> s;
  TTerminals terminals;

  void SetUp() override { Start(); }
  // Used by SetUp and again in mid-test as the restart. It returns void because the ASSERT macros
  // need that, and it leaves a new server, a logged-in session and a newly read terminal list.
  void Start() {
    // Both old objects go before the new server is made, the client first. Plain assignment from
    // make_unique would build the new server while the old one still lived, with two of them over
    // one state file.
    s.reset();
    server.reset();
    server = std::make_unique<TDemoServer>(QStringList{"--terminals", "40", "--state", state});
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    s = std::make_unique<TDriverSession>(server->Address());
    ASSERT_TRUE(s->Connect()) << s->driver.LastError().toStdString();
    // The old list is dropped here, so a TTerminal or TDevice pointer taken before Start() is dead
    // after it. Tests look the object up again by RID.
    terminals = TTerminals();
    ASSERT_TRUE(s->driver.GetTerminalsList(&terminals));
  }
  // Asks the server about each terminal in turn and returns the first whose answer fits, or
  // nullptr. When no contract is wanted, a failed read is not enough: ContractRefused() must hold
  // too, so that a read failing for another cause does not pass as a terminal without a contract.
  TTerminal *Terminal(bool withContract) {
    for (TTerminal &t : terminals) {
      TContractData c;
      if (s->driver.GetContractData(&t, &c) == withContract && (withContract || s->driver.ContractRefused()))
        return &t;
    }
    return nullptr;
  }
  // Meters without a system are passed over because the tests go on to use Systems.Items.front().
  // The result is nullptr when nothing matches, and it points into terminals, so it lives only
  // until the next Start().
  TDevice *Device(quint8 code) {
    for (TTerminal &t : terminals)
      for (TDevice &d : t.Devices)
        if (d._Type == code && !d.Systems.Items.empty())
          return &d;
    return nullptr;
  }
  // The connection options go in front of the subcommand and its arguments. The exit code is the
  // result, and out is overwritten on each call.
  int Cli(const QStringList &args, QByteArray &out) {
    const TCliRun run = RunCli(QStringList{"--host", "127.0.0.1", "--login", "demo", "--password", "demo"} + args,
                               TCliOptions().Port(server->Port()).TimeoutMs(30000));
    // Joining the two streams lets a test find a message wherever it was printed. It also means
    // that out parses as JSON only if the command wrote no text to stderr, since QJsonDocument
    // rejects trailing garbage.
    out = run.Out + run.Err;
    return run.Code;
  }
};

// Two terminals take part: one whose contract is edited directly through the driver, and one that
// gets its first contract through the presenter. A refused write follows, then a single restart
// checks the outcome of all three saves.
TEST_F(TRecords, ContractListsAndAContractRoundTrip) {
  TTemperatureSchedule schedules;
  TContractQMounths months;
  THWTypes hw;
  ASSERT_TRUE(s->driver.GetTemperatureSchedule(&schedules));
  ASSERT_TRUE(s->driver.GetMounthList(&months));
  ASSERT_TRUE(s->driver.GetHWTypes(&hw));
  // The sizes are asserted, not just expected, because the lines after them index into the lists.
  ASSERT_EQ(schedules.size(), 4u);
  EXPECT_EQ(schedules.back().Name, QStringLiteral("150/70"));
  ASSERT_EQ(months.size(), 12u);
  EXPECT_EQ(months[11].Name, QStringLiteral("Декабрь"));
  EXPECT_FALSE(hw.empty());

  TTerminal *with = Terminal(true);
  TTerminal *without = Terminal(false);
  ASSERT_TRUE(with && without);
  TContractData c;
  ASSERT_TRUE(s->driver.GetContractData(with, &c));
  ASSERT_EQ(c.Q.size(), 12u);
  EXPECT_GT(c.Q[0].RID, 255); // identifiers wider than a byte
  c.User = QStringLiteral("ООО \"Новый\"");
  // 2.75 has an exact binary form, so it can be compared with EXPECT_EQ after the round trip. The
  // same holds for the 1.5 used further down.
  c.TempDeflex = 2.75;
  // The time of day is there to be lost: 14.07.2023 16:00 goes in and 14.07.2023 at midnight is
  // expected back.
  c.Self.Date = EncodeDateTime(2023, 7, 14, 16, 0);
  c.Q[3].CH = QStringLiteral("7.125");
  ASSERT_TRUE(s->driver.SetContractData(&c)) << s->driver.LastError().toStdString();

  // An object without one gets it with the first save, loads numbered anew.
  TDriverContractCommands commands(&s->driver);
  // The presenter works through the driver of the current session, which Start() destroys, so it
  // has to be finished with before the restart.
  TContractPresenter presenter(commands);
  ASSERT_TRUE(presenter.SetTerminal(without)) << presenter.LastError().toStdString();
  // SetTerminal() succeeds even though there is nothing to load. A missing contract is an ordinary
  // state that HasContract() reports, not an error.
  EXPECT_FALSE(presenter.HasContract());
  TContractForm form = presenter.Form();
  form.User = QStringLiteral("ИП Петров");
  form.Contract = QStringLiteral("1/24");
  // Walks seven text fields by pointer to member and gives each the same value, typed with a
  // decimal comma; it is read back as the number 1.5. As Tmin equals Tmax and FlowPmin equals
  // FlowPmax, the save also shows that equal limits are accepted.
  for (QString TContractForm::*f : {&TContractForm::TempDeflex, &TContractForm::FlowPmin, &TContractForm::FlowPmax,
                                    &TContractForm::Tmin, &TContractForm::Tmax, &TContractForm::TDeflexDay,
                                    &TContractForm::TDeflexNight})
    form.*f = QStringLiteral("1,5");
  ASSERT_TRUE(presenter.Save(form)) << presenter.LastError().toStdString();

  // A write the server refuses (an unknown schedule) changes nothing.
  TContractData bad = c;
  // bad is a copy of c, so it names the same contract. The new User travels with the unknown
  // schedule in one write, and the later check of User shows that the refusal covered the whole
  // record and not just the schedule.
  bad.TempScheduleRID = 99;
  bad.User = QStringLiteral("не сохранится");
  EXPECT_FALSE(s->driver.SetContractData(&bad));

  // The identifiers are copied now because with and without point into the list that Start()
  // replaces.
  const qint32 withRid = with->RID, withoutRid = without->RID;
  Start();
  TTerminal *again = nullptr, *created = nullptr;
  for (TTerminal &t : terminals) {
    if (t.RID == withRid)
      again = &t;
    if (t.RID == withoutRid)
      created = &t;
  }
  ASSERT_TRUE(again && created);
  TContractData read;
  ASSERT_TRUE(s->driver.GetContractData(again, &read));
  EXPECT_EQ(read.User, c.User);
  EXPECT_EQ(read.TempDeflex, 2.75);
  EXPECT_TRUE(SameSecond(read.Self.Date, EncodeDateTime(2023, 7, 14)));
  ASSERT_EQ(read.Q.size(), 12u);
  // The edited load keeps its identifier: saving changes the existing entry and does not replace
  // it with a new one.
  EXPECT_EQ(read.Q[3].RID, c.Q[3].RID);
  EXPECT_EQ(read.Q[3].CH, QStringLiteral("7.125"));
  ASSERT_TRUE(s->driver.GetContractData(created, &read));
  EXPECT_EQ(read.User, QStringLiteral("ИП Петров"));
  EXPECT_EQ(read.TDeflexNight, 1.5);
  ASSERT_EQ(read.Q.size(), 12u);
  // A contract made by the first save must come back with loads that have identifiers of their
  // own, so zero here would mean that they were not numbered.
  EXPECT_NE(read.Q[0].RID, 0);
}

TEST_F(TRecords, VerificationDateRoundTrip) {
  TDevice *d = Device(9);
  ASSERT_NE(d, nullptr);
  TTerminal *terminal = d->Terminal;
  TDriverContractCommands commands(&s->driver);
  TVerificationPresenter p(commands, terminal, d, nullptr);
  // Saved with a time of 11:30 and compared below with midnight of 17.06.2031: only the day is
  // kept.
  ASSERT_TRUE(p.Save(EncodeDateTime(2031, 6, 17, 11, 30))) << p.LastError().toStdString();
  const qint32 rid = d->RID;
  Start();
  d = nullptr;
  // d died with the old list, so the meter is searched for by RID across the new one.
  for (TTerminal &t : terminals)
    for (TDevice &m : t.Devices)
      if (m.RID == rid)
        d = &m;
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(SameSecond(d->Verification, EncodeDateTime(2031, 6, 17)));
}

// The bounds are set and checked through one presenter, then read by a second one after the
// restart, so the values compared at the end can come only from the server's stored state.
TEST_F(TRecords, BoundsRoundTripAndCheck) {
  TDevice *d = Device(9);
  ASSERT_NE(d, nullptr);
  TReport report;
  ASSERT_TRUE(s->driver.GetReport(d, rtDaily, &d->Systems.Items.front(), EncodeDateTime(2024, 3, 1),
                                  EncodeDateTime(2024, 3, 10), &report))
      << s->driver.LastError().toStdString();
  TDriverBoundaryCommands commands(&s->driver);
  TBoundaryPresenter p(commands, report);
  ASSERT_TRUE(p.UpdateBoundary()) << p.LastError().toStdString();
  ASSERT_FALSE(p.Rows().empty());
  // A copy, so that the ID and name stay as they were while the presenter's rows change.
  const TBoundaryRow first = p.Rows().front();
  double shown = 0;
  // Bounds no value can meet: every value of the column is listed.
  ASSERT_EQ(p.ChangeBoundary(first.ID, true, QStringLiteral("-1000"), [](const QString &) { return false; }, shown),
            bcInvalid);
  EXPECT_FALSE(p.SaveBoundary());
  ASSERT_EQ(p.ChangeBoundary(first.ID, false, QStringLiteral("-2000"), {}, shown), bcChanged);
  ASSERT_TRUE(p.SaveBoundary()) << p.LastError().toStdString();
  // The report's values lie above -1000, so the check has deviations to group, and the first group
  // is headed by the name of the changed column.
  const std::vector<TDeviationGroup> groups = p.CheckBoundary();
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front().Header, QStringLiteral("По параметру \"%1\"").arg(first.Name));

  const qint32 rid = d->RID;
  Start();
  d = Device(9);
  // Device() takes the first match in list order, so this confirms that the restarted server led
  // to the same meter before its bounds are compared.
  ASSERT_EQ(d->RID, rid);
  // The report outlives the restart, but its Device pointed into the old list and must be set
  // anew. The commands object is also made again, over the new session's driver.
  report.Device = d;
  TDriverBoundaryCommands fresh(&s->driver);
  TBoundaryPresenter reread(fresh, report);
  ASSERT_TRUE(reread.UpdateBoundary()) << reread.LastError().toStdString();
  EXPECT_EQ(reread.Rows().front().Min, -2000);
  EXPECT_EQ(reread.Rows().front().Max, -1000);
}

// Each record is read, written and read again by separate runs of the command, so the second read
// cannot draw on anything held in memory by the first.
TEST_F(TRecords, CliReadsAndWritesEveryRecord) {
  TTerminal *with = Terminal(true);
  ASSERT_NE(with, nullptr);
  QByteArray out;
  ASSERT_EQ(Cli({"contract", "--terminal", QString::number(with->RID)}, out), 0) << out.toStdString();
  QJsonObject contract = QJsonDocument::fromJson(out).object();
  EXPECT_FALSE(contract.value("User").toString().isEmpty());
  EXPECT_TRUE(contract.value("Self").toObject().contains("Date"));
  ASSERT_EQ(contract.value("Q").toArray().size(), 12);

  // The printed JSON goes back with one change.
  contract.insert("User", QStringLiteral("ТСЖ \"Заря\""));
  const QString file = dir.File(QStringLiteral("contract.json"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QJsonDocument(contract).toJson());
  // Closing flushes the text to disk before the command opens the file. The same QFile object is
  // opened again below for the refused version.
  f.close();
  ASSERT_EQ(Cli({"contract", "--terminal", QString::number(with->RID), "--set", file}, out), 0) << out.toStdString();
  EXPECT_TRUE(QJsonDocument::fromJson(out).object().value("Accepted").toBool());
  ASSERT_EQ(Cli({"contract", "--terminal", QString::number(with->RID)}, out), 0);
  EXPECT_EQ(QJsonDocument::fromJson(out).object().value("User").toString(), QStringLiteral("ТСЖ \"Заря\""));

  // Refused by the server: exit 1.
  contract.insert("TempScheduleRID", 99);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(QJsonDocument(contract).toJson());
  f.close();
  EXPECT_EQ(Cli({"contract", "--terminal", QString::number(with->RID), "--set", file}, out), 1);

  TDevice *d = Device(9);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Cli({"verification", "--device", QString::number(d->RID), "--date", "2032-01-31"}, out), 0)
      << out.toStdString();
  EXPECT_EQ(QJsonDocument::fromJson(out).object().value("Verification").toString(), QStringLiteral("2032-01-31"));
  // An unknown device is found out only by asking the server, hence exit code 1 and not the 2 used
  // for bad arguments.
  EXPECT_EQ(Cli({"verification", "--device", "999999999", "--date", "2032-01-31"}, out), 1);

  const QString system = d->Systems.Items.front().Name;
  ASSERT_EQ(Cli({"bounds", "--device", QString::number(d->RID), "--system", system}, out), 0) << out.toStdString();
  const QJsonArray bounds = QJsonDocument::fromJson(out).array();
  ASSERT_FALSE(bounds.isEmpty());
  const QString name = bounds.first().toObject().value("Name").toString();
  // Bounds are given as NAME=MIN:MAX. Here 1.5:2.5 must come back as two numbers, both exact in
  // binary.
  ASSERT_EQ(Cli({"bounds", "--device", QString::number(d->RID), "--system", system, "--set", name + "=1.5:2.5"}, out), 0)
      << out.toStdString();
  ASSERT_EQ(Cli({"bounds", "--device", QString::number(d->RID), "--system", system}, out), 0);
  const QJsonObject stored = QJsonDocument::fromJson(out).array().first().toObject();
  EXPECT_EQ(stored.value("Min").toDouble(), 1.5);
  EXPECT_EQ(stored.value("Max").toDouble(), 2.5);
  // A minimum above the maximum is never sent.
  EXPECT_EQ(Cli({"bounds", "--device", QString::number(d->RID), "--system", system, "--set", name + "=3:2"}, out), 1);
}

// Bad contracts, bounds and column choices from the command line: each is
// refused with its reason and nothing is written; faults of the local input
// (the file, the list's form) even before connecting.
TEST_F(TRecords, CliRefusesBadInputBeforeAnyWrite) {
  TTerminal *with = Terminal(true);
  ASSERT_NE(with, nullptr);
  TDevice *d = Device(9);
  ASSERT_NE(d, nullptr);
  QByteArray out;
  ASSERT_EQ(Cli({"contract", "--terminal", QString::number(with->RID)}, out), 0) << out.toStdString();
  // The contract as first printed is both the template for the bad variants and the reference that
  // the stored one is compared with at the end.
  const QJsonObject good = QJsonDocument::fromJson(out).object();
  const QString file = dir.File(QStringLiteral("bad.json"));
  // The QFile is local, so it is closed and flushed when the lambda returns, before the command
  // reads it.
  const auto write = [&](const QByteArray &bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  };
  // Edits a copy of good and returns its text, so one case's damage does not carry over into the
  // next.
  const auto changed = [&](const std::function<void(QJsonObject &)> &change) {
    QJsonObject o = good;
    change(o);
    return QJsonDocument(o).toJson();
  };
  // Qt's JSON containers are values: changing the copy taken out of the array alters nothing in
  // the object. The item is therefore put back into q, and q back into o.
  const auto load = [](QJsonObject &o, int i, const char *key, const QJsonValue &v) {
    QJsonArray q = o.value("Q").toArray();
    QJsonObject item = q[i].toObject();
    item.insert(QLatin1String(key), v);
    q[i] = item;
    o.insert("Q", q);
  };
  const auto count = [&](const QString &what) { return server->Log().count(what); };
  const QString contract = QString::number(with->RID), device = QString::number(d->RID);
  const QString system = d->Systems.Items.front().Name;
  struct TCase {
    const char *name;
    QByteArray file;    // written to `file` first when not empty
    QStringList args;
    // 2 stands for input refused before connecting, 1 for a fault that shows only against the
    // server's data, such as a column name the report does not have.
    int code;
    QString message;
  };
  const QStringList set{"contract", "--terminal", contract, "--set", file};
  const std::vector<TCase> cases = {
      {"Q an object", changed([](QJsonObject &o) { o.insert("Q", QJsonObject{{"RID", 1}}); }), set, 2,
       QStringLiteral("Неверное поле \"Q\"")},
      {"Q missing", changed([](QJsonObject &o) { o.remove("Q"); }), set, 2, QStringLiteral("Неверное поле \"Q\"")},
      {"CH a number", changed([&](QJsonObject &o) { load(o, 0, "CH", 12.5); }), set, 2,
       QStringLiteral("Неверное поле \"Q[0].CH\"")},
      {"CH not a number", changed([&](QJsonObject &o) { load(o, 2, "CH", "abc"); }), set, 2,
       QStringLiteral("не является числом")},
      {"empty consumer", changed([](QJsonObject &o) { o.insert("User", " "); }), set, 2,
       QStringLiteral("Необходимо ввести название потребителя.")},
      {"empty number", changed([](QJsonObject &o) { o.insert("Self", QJsonObject{{"Name", ""}, {"Date", "2024-01-09"}}); }),
       set, 2, QStringLiteral("Необходимо ввести номер договора.")},
      {"Tmax 1e308", changed([](QJsonObject &o) { o.insert("Tmax", 1e308); }), set, 2,
       QStringLiteral("\"Температура в подающей линии, Tmax\" должно быть от 0 до 200")},
      {"Tmin above Tmax", changed([](QJsonObject &o) { o.insert("Tmin", 90); o.insert("Tmax", 75); }), set, 2,
       QStringLiteral("Значение поля \"Температура в подающей линии, Tmin\" больше значения поля \"Температура в "
                      "подающей линии, Tmax\".")},
      {"Pmin above Pmax", changed([](QJsonObject &o) { o.insert("FlowPmin", 9); o.insert("FlowPmax", 7); }), set, 2,
       QStringLiteral("Значение поля \"Давление в подающем трубопроводе, Pmin\" больше значения поля \"Давление в "
                      "подающем трубопроводе, Pmax\".")},
      {"thirteen loads",
       changed([](QJsonObject &o) {
         // The contract has 12 loads, so repeating the first makes 13, one more than is allowed.
         QJsonArray q = o.value("Q").toArray();
         q.append(q.first());
         o.insert("Q", q);
       }),
       set, 2, QStringLiteral("не может быть больше 12")},
      {"not JSON", "{\"User\": ", set, 2, QStringLiteral("не описание договора")},
      {"a list", "[]", set, 2, QStringLiteral("не описание договора")},
      {"no such file", {}, {"contract", "--terminal", contract, "--set", dir.File("none.json")}, 2,
       QStringLiteral("none.json")},
      {"bounds: empty value", {}, {"bounds", "--device", device, "--system", system, "--set", "V2=:"}, 2,
       QStringLiteral("не указано минимальное значение")},
      {"bounds: only commas", {}, {"bounds", "--device", device, "--system", system, "--set", ",,,"}, 2,
       QStringLiteral("Пустая граница")},
      {"bounds: a name twice", {}, {"bounds", "--device", device, "--system", system, "--set", "A=1:2,A=3:4"}, 2,
       QStringLiteral("Столбец \"A\" указан в --set дважды")},
      {"bounds: unknown name", {}, {"bounds", "--device", device, "--system", system, "--set", "Нет такого=1:2"}, 1,
       QStringLiteral("В отчете нет столбца \"Нет такого\"")},
      {"columns: an empty name", {}, {"columns", "--device", device, "--system", system, "--set", "A,,B"}, 2,
       QStringLiteral("Пустое имя столбца")},
      {"columns: a name twice", {}, {"columns", "--device", device, "--system", system, "--set", "A,A"}, 2,
       QStringLiteral("Столбец \"A\" указан в --set дважды")},
      {"columns: unknown name", {}, {"columns", "--device", device, "--system", system, "--set", "Нет такого"}, 1,
       QStringLiteral("нет столбца \"Нет такого\"")},
      {"negative RID", {}, {"contract", "--terminal", "-5"}, 2, QStringLiteral("--terminal")},
      {"verification: device and channel", {},
       {"verification", "--device", device, "--channel", device + ":A", "--date", "2030-01-01"}, 2,
       QStringLiteral("--device RID или --channel RID:NAME")},
      {"verification: year 1", {}, {"verification", "--device", device, "--date", "0001-01-01"}, 2,
       QStringLiteral("--date")},
      {"verification: year 9999", {}, {"verification", "--device", device, "--date", "9999-12-31"}, 2,
       QStringLiteral("--date")},
      {"report: from after to", {},
       {"report", "--device", device, "--type", "any", "--from", "2024-03-10", "--to", "2024-03-01"}, 2,
       QStringLiteral("позже его конца")},
      {"report: year 1900", {}, {"report", "--device", device, "--type", "day", "--from", "1900-01-01"}, 2,
       QStringLiteral("--from")},
      {"analysis: bad from", {},
       {"analysis", "--device", device, "--system", system, "--from", "вчера", "--to", "2024-03-01 00:00"}, 2,
       QStringLiteral("--from")},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Cases with no text leave the file of the previous case in place; their arguments do not name
    // it.
    if (!c.file.isEmpty())
      write(c.file);
    // The log grows over the whole test, so each case is measured by the difference from the
    // counts taken just before its run.
    const qsizetype writes = count(QStringLiteral("(2,")), logins = count(QStringLiteral("(1,1) "));
    EXPECT_EQ(Cli(c.args, out), c.code) << out.toStdString();
    EXPECT_TRUE(QString::fromUtf8(out).contains(c.message)) << out.toStdString();
    EXPECT_EQ(count(QStringLiteral("(2,")), writes) << "nothing was written";
    // Codes of 1 are left out here because those cases have to log in to find the fault.
    if (c.code == 2)
      EXPECT_EQ(count(QStringLiteral("(1,1) ")), logins) << "refused before connecting";
  }
  ASSERT_EQ(Cli({"contract", "--terminal", contract}, out), 0);
  EXPECT_EQ(QJsonDocument::fromJson(out).object(), good) << "the stored contract is as it was";

  // A load typed with a comma is stored as the window stores it.
  write(changed([&](QJsonObject &o) { load(o, 1, "HW", "1,5"); }));
  ASSERT_EQ(Cli(set, out), 0) << out.toStdString();
  ASSERT_EQ(Cli({"contract", "--terminal", contract}, out), 0);
  EXPECT_EQ(QJsonDocument::fromJson(out).object().value("Q").toArray()[1].toObject().value("HW").toString(),
            QStringLiteral("1.5"));
}

} // namespace
