// Summary reports end to end: the demo server's summaries against the
// meters' own reports through the driver, the server's refusals, orvent-cli
// summary and print --summary with the real office.
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"
#include "print/Print.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/PrintSupport.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// One demo server and one logged-in driver for the program.
struct TWorld {
  // Declared before `session`, so it is destroyed after it: the driver's session goes away while
  // the server object still exists. The world holds forty terminals, and the tests pick their
  // meters from these by kind.
  TDemoServer server{QStringList{QStringLiteral("--terminals"), QStringLiteral("40")}};
  std::unique_ptr<TDriverSession> session;
  TTerminals terminals;
  bool ok = false;

  // Leaves `ok` false if any step fails. When the server did not start, `session` also stays null,
  // so a test has to assert `ok` before it calls `Driver()`.
  TWorld() {
    if (!server.Ok())
      return;
    session = std::make_unique<TDriverSession>(server.Address());
    // The list is requested only after a successful connection, so `ok` being true also means that
    // `terminals` was filled.
    ok = session->Connect() && session->driver.GetTerminalsList(&terminals);
  }
  // Built on the first call and shared by every test in the program. A failed start is not tried
  // again: each later test sees the same false `ok`.
  static TWorld &Get() {
    static TWorld world;
    return world;
  }
  // Dereferences `session` without a check, which is valid only once `ok` has been asserted.
  TDriverClient &Driver() { return session->driver; }
  // The first `n` meters that pass `test`.
  std::vector<TDevice *> Meters(const std::function<bool(const TDevice &)> &test, size_t n = 100) {
    // The pointers lead into `terminals`, so they stay valid only while that list is not filled
    // again. The result keeps the order of the list and may hold fewer than `n` meters, which is
    // why callers check its size or emptiness.
    std::vector<TDevice *> out;
    for (TTerminal &t : terminals)
      for (TDevice &d : t.Devices)
        if (out.size() < n && test(d))
          out.push_back(&d);
    return out;
  }
  // Channels of one meter come out next to each other, since the walk goes terminal by terminal
  // and meter by meter. As with `Meters`, the pointers lead into `terminals`.
  std::vector<TPulseChannel *> Channels(TPulseDeviceType type) {
    std::vector<TPulseChannel *> out;
    for (TTerminal &t : terminals)
      for (TDevice &d : t.Devices)
        for (TPulseChannel &c : d.PulseChannels)
          if (c.PulseDevice.Type == type)
            out.push_back(&c);
    return out;
  }
};

// A month in the past: every day of it has its readings.
double LastMonth() {
  // On 31 March 2024 this gives 29 February, as Qt clamps the day, and the result is 10 February;
  // in January it goes back to December of the year before. Starting from the 10th keeps ranges of
  // a few days inside that month.
  const QDate d = QDate::currentDate().addMonths(-1);
  return DateToDays(QDate(d.year(), d.month(), 10));
}

// Gives an index into a row's `Strings`, not into `Columns`: column 0 has no string of its own, so
// everything shifts by one. A name found at `Columns[2]` returns 1. An unknown name returns -1.
int Column(const TReport &r, const QString &name) {
  for (size_t i = 1; i < r.Columns.size(); ++i)
    if (r.Columns[i].Name == name)
      return static_cast<int>(i) - 1;
  return -1;
}

// A column's total over a meter's own daily report (its counters are shown
// as what each day consumed).
double Total(const TReport &r, const QString &name) {
  // A missing column totals 0, just like a column of dashes, so the caller must check `Column`
  // first. Cells of "---" and rows too short to have the column are left out of the sum.
  const int c = Column(r, name);
  double total = 0;
  for (const TReportItem &row : r.Items)
    if (c >= 0 && c < row.Count() && row.Strings[c] != QLatin1String("---"))
      total += row.Strings[c].toDouble();
  return total;
}

// Wraps the `RunCli` of the support code, pointing the program at the shared server's port with a
// limit of one minute. Returns the exit code and replaces whatever `out` and `err` held from an
// earlier run.
int RunCli(const QStringList &args, QByteArray &out, QByteArray &err) {
  // The office of a print keeps its profile under the temporary folder:
  // one of the test's own.
  static TTempDir temp;
  const TCliRun run = RunCli(args, TCliOptions().Port(TWorld::Get().server.Port())
      .TempDir(temp.Path())
      .TimeoutMs(60000));
  out = run.Out;
  err = run.Err;
  return run.Code;
}

// Comma-separated identifiers for `--devices`, such as "3,7", in the order of the vector; the
// summary's rows are expected in the same order.
QString Rids(const std::vector<TDevice *> &meters) {
  QStringList out;
  for (const TDevice *d : meters)
    out << QString::number(d->RID);
  return out.join(QLatin1Char(','));
}
// Pairs of meter identifier and channel name for `--channels`. The identifier alone would not do,
// as one meter can have several channels.
QString ChannelList(const std::vector<TPulseChannel *> &channels) {
  QStringList out;
  for (const TPulseChannel *c : channels)
    out << QStringLiteral("%1:%2").arg(c->DeviceRID).arg(c->ChannelName);
  return out.join(QLatin1Char(','));
}

} // namespace

TEST(Summary, HeatTotalsEqualTheMetersOwnDailyReports) {
  TWorld &w = TWorld::Get();
  ASSERT_TRUE(w.ok) << w.server.Error().toStdString();
  // The Взлет meters whose daily reports show what each day consumed.
  const std::vector<TDevice *> meters =
      w.Meters([](const TDevice &d) { return (d._Type == 9 || d._Type == 22) && !d.Systems.Items.empty(); }, 3);
  // Fatal on purpose: the rows are later matched to the meters by index.
  ASSERT_EQ(meters.size(), 3u);
  TDevices devices;
  for (TDevice *d : meters)
    devices.push_back(*d);
  // Stands for the whole group rather than for one meter, so only its type and group are set.
  TDevice group;
  group._Type = 255;
  group.Group = dvgHeatMeter;
  TReport summary;
  ASSERT_TRUE(w.Driver().GetReportGeneralForHeatMeter(&devices, &group, rtDaily, QStringLiteral("Группа параметров 1"),
                                                       LastMonth(), LastMonth(), &summary))
      << w.Driver().LastError().toStdString();
  // Must stop the test on a mismatch, because the loop below indexes `Items` by meter.
  ASSERT_EQ(summary.Items.size(), 3u);
  EXPECT_EQ(summary.GeneralType, rgtForHeatMeter);
  for (size_t i = 0; i < meters.size(); ++i) {
    TDevice *d = meters[i];
    const TReportItem &row = summary.Items[i];
    EXPECT_EQ(row.RID, d->RID) << "rows in the order asked";
    TReport own;
    // The same single date as in the summary, so both sides cover the same period. `front()`
    // relies on the filter above having dropped meters without systems.
    ASSERT_TRUE(w.Driver().GetReport(d, rtDaily, &d->Systems.Items.front(), LastMonth(), LastMonth(), &own));
    // The summary's columns and the meter's own names for them.
    const QStringList names = d->_Type == 9 ? QStringList{"W", "m1", "m2", "V1", "V2"}
                                            : QStringList{"Q1", "M1", "M2", "V1", "V2"};
    // Summary cells are taken by position and the meter's own by name, so the order of `names`
    // matters: for type 9, cell 1 is compared with "m1", for type 22 with "M1".
    for (int c = 0; c < names.size(); ++c) {
      SCOPED_TRACE(QStringLiteral("meter %1, %2").arg(d->RID).arg(names[c]).toStdString());
      // Without this a misspelt name would total 0 and could pass against a summary cell of zero.
      ASSERT_NE(Column(own, names[c]), -1);
      // Both rounded: the days to three or four places, the summary to two.
      EXPECT_NEAR(row.Strings[c].toDouble(), Total(own, names[c]), 0.02);
    }
  }
}

TEST(Summary, TheServerKnowsTheGroupAndKeepsChannelRowsApart) {
  TWorld &w = TWorld::Get();
  ASSERT_TRUE(w.ok);
  // A meter with one system has nothing in group 2; one with two has.
  std::vector<TDevice *> one = w.Meters([](const TDevice &d) { return d.Group == dvgHeatMeter && d.Systems.Items.size() == 1; }, 1);
  std::vector<TDevice *> two = w.Meters([](const TDevice &d) { return d.Group == dvgHeatMeter && d.Systems.Items.size() == 2; }, 1);
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  // The order decides the checks below: row 0 belongs to the meter with one system, row 1 to the
  // meter with two.
  TDevices devices{*one[0], *two[0]};
  TDevice group;
  group._Type = 255;
  group.Group = dvgHeatMeter;
  TReport summary;
  // Times are counted in days, so the range runs from the 10th to the 13th.
  ASSERT_TRUE(w.Driver().GetReportGeneralForHeatMeter(&devices, &group, rtAny, QStringLiteral("Группа параметров 2"),
                                                       LastMonth(), LastMonth() + 3, &summary));
  ASSERT_EQ(summary.Items.size(), 2u);
  // A meter without the group still gets its row, with a dash in every cell; the next check needs
  // just one cell of the other meter to be filled.
  EXPECT_EQ(summary.Items[0].Strings.count(QStringLiteral("---")), summary.Items[0].Count());
  EXPECT_LT(summary.Items[1].Strings.count(QStringLiteral("---")), summary.Items[1].Count());

  // Two channels of one meter: two rows with the meter's identifier.
  std::vector<TPulseChannel *> water = w.Channels(pdtWaterMeter);
  // The search keeps the first pair found: once `first` is set, the condition fails for all later
  // pairs.
  const TPulseChannel *first = nullptr, *second = nullptr;
  for (TPulseChannel *a : water)
    for (TPulseChannel *b : water)
      if (!first && a != b && a->DeviceRID == b->DeviceRID) {
        first = a;
        second = b;
      }
  ASSERT_TRUE(first && second);
  TPulseChannels channels{*first, *second};
  TReport byChannel;
  // A third of a day is 08:00, so the period is exactly one day, from 08:00 on the 10th to 08:00
  // on the 11th.
  const double from = LastMonth() + 8.0 / 24, to = LastMonth() + 1 + 8.0 / 24;
  ASSERT_TRUE(w.Driver().GetReportGeneralForWaterMeter(&channels, from, to, &byChannel));
  ASSERT_EQ(byChannel.Items.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const TReportItem &row = byChannel.Items[size_t(i)];
    EXPECT_EQ(row.RID, first->DeviceRID);
    // The identifier is the same in both rows, so the caption is what tells the channels apart.
    EXPECT_EQ(row.Caption, (i == 0 ? first : second)->ChannelName);
    // Fatal, since the cells are indexed up to 2 below.
    ASSERT_EQ(row.Count(), 3);
    EXPECT_EQ(row.Status, rdsNormal);
    // What was consumed is the end reading less the start reading.
    if (!row.Strings.contains(QStringLiteral("---"))) {
      // Allows a difference of one hundredth from rounding: with readings 10.12 and 12.35, a shown
      // 2.24 passes against 2.23, while 2.25 fails.
      EXPECT_NEAR(row.Strings[2].toDouble(), row.Strings[1].toDouble() - row.Strings[0].toDouble(), 0.011);
    }
  }

  // Meters of the wrong kind, or unknown ones, are refused.
  TDevices wrong{*one[0]};
  TReport refused;
  // The list holds a heat meter, so the request for electric meters has to fail.
  EXPECT_FALSE(w.Driver().GetReportGeneralForElectricMeter(&wrong, nullptr, from, to, &refused));
  TDevices unknown(1);
  // The group and report type are the ones the first test uses with success, which leaves the
  // identifier as the reason for refusal.
  unknown[0].RID = 99;
  EXPECT_FALSE(w.Driver().GetReportGeneralForHeatMeter(&unknown, &group, rtDaily, QStringLiteral("Группа параметров 1"),
                                                        from, to, &refused));
}

TEST(Summary, OrventCliSummary) {
  TWorld &w = TWorld::Get();
  ASSERT_TRUE(w.ok);
  const std::vector<TDevice *> electric = w.Meters([](const TDevice &d) { return d.Group == dvgElectricMeter; }, 2);
  const std::vector<TPulseChannel *> channels = w.Channels(pdtElectricMeter);
  ASSERT_EQ(electric.size(), 2u);
  ASSERT_FALSE(channels.empty());
  QByteArray out, err;
  ASSERT_EQ(RunCli({"summary", "--kind", "electricity", "--devices", Rids(electric), "--channels",
                    ChannelList({channels[0]}), "--from", "2024-03-01T08:00", "--to", "2024-03-02T08:30"},
                   out, err),
            0)
      << err.toStdString();
  const QJsonObject o = QJsonDocument::fromJson(out).object();
  QStringList names;
  for (const QJsonValue &c : o.value(QStringLiteral("Columns")).toArray())
    names << c.toObject().value(QStringLiteral("Name")).toString();
  // Compares the order as well as the names.
  EXPECT_EQ(names, QStringList({"DevID", "Channel", "IsPulseChannel", "На начало", "На конец", "Показания"}));
  const QJsonArray items = o.value(QStringLiteral("Items")).toArray();
  // Two meters and one channel, with the meters first: the channel is therefore row 2.
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0].toObject().value(QStringLiteral("RID")).toInt(), electric[0]->RID);
  EXPECT_FALSE(items[0].toObject().value(QStringLiteral("IsPulseChannel")).toBool());
  const QJsonObject channel = items[2].toObject();
  EXPECT_EQ(channel.value(QStringLiteral("RID")).toInt(), channels[0]->DeviceRID);
  EXPECT_EQ(channel.value(QStringLiteral("Caption")).toString(), channels[0]->ChannelName);
  EXPECT_TRUE(channel.value(QStringLiteral("IsPulseChannel")).toBool());
  EXPECT_EQ(channel.value(QStringLiteral("Status")).toString(), QStringLiteral("rdsNormal"));
  // Six columns but three strings: the identifier, caption and channel flag are fields of the row
  // itself, so a position in `Columns` is not a position in `Strings`.
  EXPECT_EQ(channel.value(QStringLiteral("Strings")).toArray().size(), 3);

  // Refused before any request: empty, unknown or of the wrong kind.
  const QString heat = Rids(w.Meters([](const TDevice &d) { return d.Group == dvgHeatMeter; }, 1));
  // Taken after the successful run above, as the baseline for the count at the end of the test.
  const qsizetype asked = w.server.Log().count(QStringLiteral("summary"));
  // Keeps the final comparison meaningful: if the log never held the word, it would compare zero
  // with zero and prove nothing.
  EXPECT_GT(asked, 0) << "the server logs every summary request";
  // In order: no meters, an unknown meter, a channel in a heat summary, a heat meter as water and
  // then as electricity, an electric channel as water, an unknown system name, an unknown kind.
  const QList<QStringList> bad = {
      {"summary", "--kind", "heat", "--from", "2024-03-01"},
      {"summary", "--kind", "heat", "--devices", "12345678", "--from", "2024-03-01"},
      {"summary", "--kind", "heat", "--devices", heat, "--channels", ChannelList({channels[0]}), "--from", "2024-03-01"},
      {"summary", "--kind", "water", "--devices", heat, "--from", "2024-03-01", "--to", "2024-03-02"},
      {"summary", "--kind", "electricity", "--devices", heat, "--from", "2024-03-01", "--to", "2024-03-02"},
      {"summary", "--kind", "water", "--channels", ChannelList({channels[0]}), "--from", "2024-03-01", "--to", "2024-03-02"},
      {"summary", "--kind", "heat", "--devices", heat, "--from", "2024-03-01", "--system", "Система 1"},
      {"summary", "--kind", "gas", "--devices", heat, "--from", "2024-03-01"}};
  for (const QStringList &args : bad) {
    // A value outside the usage is a bad command line; the rest fail as commands.
    const int code = args.contains(QStringLiteral("gas")) ? 2 : 1;
    // Not fatal, so one wrong exit code does not hide the results of the remaining command lines.
    EXPECT_EQ(RunCli(args, out, err), code) << args.join(' ').toStdString();
    EXPECT_FALSE(err.isEmpty()) << args.join(' ').toStdString();
  }
  EXPECT_EQ(w.server.Log().count(QStringLiteral("summary")), asked) << "none of them reached the server";
}

TEST(Summary, PrintsEachTemplateToPdf) {
  if (!CheckFoxExcel())
    GTEST_SKIP() << "office not installed";
  TWorld &w = TWorld::Get();
  ASSERT_TRUE(w.ok);
  TTempDir dir;
  const std::vector<TDevice *> heat = w.Meters([](const TDevice &d) { return d.Group == dvgHeatMeter; }, 3);
  const std::vector<TDevice *> electric = w.Meters([](const TDevice &d) { return d.Group == dvgElectricMeter; }, 2);
  struct {
    const char *name;
    QStringList args;
    const char *title;
  } cases[] = {
      {"heat", {"--kind", "heat", "--devices", Rids(heat), "--from", "2024-03-05", "--system", "Группа параметров 2"},
       "ТЕПЛОСЧЕТЧИКОВ"},
      {"el", {"--kind", "electricity", "--devices", Rids(electric), "--from", "2024-03-01T08:00", "--to", "2024-03-02T08:00"},
       "ЭЛЕКТРОСЧЕТЧИКОВ"},
      {"water", {"--kind", "water", "--channels", ChannelList(w.Channels(pdtWaterMeter)), "--from", "2024-03-01", "--to", "2024-03-02"},
       "ВОДОСЧЕТЧИКОВ"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes its own file, so the text checked cannot come from the PDF of an earlier
    // case.
    const QString pdf = dir.File(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
    QByteArray out, err;
    ASSERT_EQ(RunCli(QStringList{"print", "--summary"} + c.args + QStringList{"--pdf", pdf}, out, err), 0)
        << err.toStdString();
    const QString text = PdfText(pdf);
    // The title is a word in Cyrillic held as plain bytes, hence the conversion from UTF-8.
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.title))) << text.toStdString();
    if (QLatin1String(c.name) == QLatin1String("heat")) {
      EXPECT_TRUE(text.contains(QStringLiteral("Водоснабжение"))) << text.toStdString();
    }
    if (QLatin1String(c.name) == QLatin1String("el")) {
      // The start given as 2024-03-01T08:00 is printed with the time first and a two-digit year.
      EXPECT_TRUE(text.contains(QStringLiteral("08:00 01.03.24"))) << text.toStdString();
    }
  }
  // Without a file there is no print.
  QByteArray out, err;
  // Fails as a command with code 1, not as a bad command line with code 2.
  EXPECT_EQ(RunCli({"print", "--summary", "--kind", "heat", "--devices", Rids(heat), "--from", "2024-03-05"}, out, err), 1);
}
