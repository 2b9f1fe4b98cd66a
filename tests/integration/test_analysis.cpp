// The coolant temperature analysis against the demo server: through the
// driver for every heat meter the workstation decodes, and orvent-cli
// analysis end to end.
#include "controller/Charts.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"
#include "proto/Commands.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"
#include "support/QtApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Runs the temperature analysis against a demo server in two ways: in process, through a driver
// session and TChartAnalysis, and through the command line tool, which connects to the same server
// by its port. The fixture starts a server, connects and loads the terminal list; the tests then
// walk the devices of that list, pass over those without a system and count outcomes. The final
// checks on those counts keep a walk that found nothing suitable from passing.
ORVENT_TEST_APPLICATION(QCoreApplication)

namespace {

// The session is declared after the server, so it is destroyed first, while the server it is
// connected to still exists. googletest builds a new fixture for each test, so no server or
// terminal list carries over.
struct TAnalysis : ::testing::Test {
  std::unique_ptr<TDemoServer> server;
  std::unique_ptr<TDriverSession> s;
  TTerminals terminals;

  void SetUp() override {
    server = std::make_unique<TDemoServer>(QStringList{"--terminals", "40"});
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    s = std::make_unique<TDriverSession>(server->Address());
    ASSERT_TRUE(s->Connect()) << s->driver.LastError().toStdString();
    ASSERT_TRUE(s->driver.GetTerminalsList(&terminals));
  }
  // Returns the exit code and puts standard output followed by standard error into out. A caller
  // can look for a message without knowing its stream, but one that parses JSON must allow for
  // text after the closing brace.
  int Cli(const QStringList &args, QByteArray &out) {
    const TCliRun run = RunCli(args, TCliOptions().Port(server->Port()).TimeoutMs(30000));
    out = run.Out + run.Err;
    return run.Code;
  }
  // The last whole hour and the one two days before it.
  static void Period(double &from, double &to, int hours = 48) {
    // Times are in days, so one hour is 1/24. At 14:37 the floor gives 14:00 and the subtraction
    // 13:00; with hours = 5 the period is 08:00 to 13:00.
    to = std::floor(NowDays() * 24) / 24 - 1.0 / 24;
    from = to - hours / 24.0;
  }
};

QString Minute(double days) { return DaysToDateTime(days).toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

} // namespace

TEST_F(TAnalysis, HeatMetersShowAFewDeviationsNotNoneNotAll) {
  TDriverChartCommands commands(s->driver);
  double from = 0, to = 0;
  Period(from, to);
  int analysed = 0, refused = 0;
  size_t points = 0, deviations = 0;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices) {
      // Items.front() below needs at least one system.
      if (d.Systems.Items.empty())
        continue;
      TChartAnalysis a(commands);
      QString error;
      // A refusal is recognised by the first 40 characters of the contract text, so the rest of
      // the message may differ. A device that fails with another error counts in neither total.
      if (a.UpdateChart(nullptr, ctAnalysisTemperature, &d, rtHour, stCH, &d.Systems.Items.front(), from, to, error)) {
        ++analysed;
        points += a.Report().Temperature.size();
        deviations += a.ReportAnalysis().size();
        EXPECT_EQ(a.Limits().Max.size(), a.Report().Temperature.size());
        EXPECT_EQ(a.Spec().Series.size(), 3u);
      } else if (error.startsWith(TChartAnalysis::MissingContractText().left(40))) {
        ++refused;
      }
    }
  ASSERT_GE(analysed, 3);
  // The deviations must average more than one per analysed meter and stay under a quarter of the
  // points. With 3 meters and 144 points, 4 to 35 deviations pass.
  EXPECT_GT(deviations, size_t(analysed));
  EXPECT_LT(deviations, points / 4);
  EXPECT_GE(refused, 1) << "objects without contract are told to fill it in";
}

TEST_F(TAnalysis, CliPrintsTheAnalysisAndRefusesWithoutContract) {
  double from = 0, to = 0;
  Period(from, to, 5); // within hours: the request asks for these hours only
  int done = 0, refused = 0;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices) {
      // Once one analysis and one refusal have been seen, the remaining devices are skipped, which
      // saves a tool run for each.
      if (d.Systems.Items.empty() || (done && refused))
        continue;
      QByteArray out;
      const int rc = Cli({"analysis", "--device", QString::number(d.RID), "--system", d.Systems.Items.front().Name,
                          "--from", Minute(from), "--to", Minute(to)},
                         out);
      // Only the first success is examined; later ones fall through both branches, so done never
      // exceeds 1.
      if (rc == 0 && !done) {
        const QJsonObject o = QJsonDocument::fromJson(out).object();
        const QJsonArray means = o.value("T72h").toArray();
        // Hourly rows stand at the end of their hour.
        ASSERT_EQ(means.size(), 5) << out.toStdString();
        // For 08:00 to 13:00 the five rows are stamped 09:00 to 13:00, so the first is one hour
        // after from.
        EXPECT_EQ(means.first().toObject().value("DateTime").toString(), DateTimeToStr(from + 1.0 / 24));
        EXPECT_EQ(o.value("Max").toArray().size(), 5);
        EXPECT_EQ(o.value("Title").toString(),
                  QStringLiteral("По результатам анализа температуры теплоносителя было установлено, что"));
        const int above = o.value("Above").toArray().size(), below = o.value("Below").toArray().size();
        if (above + below > 0)
          EXPECT_TRUE(o.value("Message").toString().contains(QStringLiteral("в следующие моменты времени")));
        else
          EXPECT_EQ(o.value("Message").toString(), QStringLiteral("отклонений от заданных условий не было"));
        ++done;
      } else if (rc == 1 && out.contains("Договор на обслуживание")) {
        ++refused;
      }
    }
  EXPECT_EQ(done, 1);
  EXPECT_GE(refused, 1);

  QByteArray out;
  // A period not to the minute is a usage error, refused before connecting.
  EXPECT_EQ(Cli({"analysis", "--device", "1", "--from", "2024-01-01", "--to", "2024-01-02 00:00"}, out), 2);
  EXPECT_TRUE(out.contains("YYYY-MM-DD HH:MM")) << out.toStdString();
}

// The connection closes at the temperature request: the connection is
// named, never the missing contract, which only the server's refusal means.
TEST(AnalysisBroken, ABrokenConnectionIsNoMissingContract) {
  // The fault is tied to one command, so the session below can still connect and fetch the
  // terminal list.
  TDemoServer closing(QStringList{"--terminals", "40"} + fault::Close(cmdReportTemperature));
  ASSERT_TRUE(closing.Ok()) << closing.Error().toStdString();
  TDriverSession s(closing.Address());
  ASSERT_TRUE(s.Connect()) << s.driver.LastError().toStdString();
  TTerminals terminals;
  ASSERT_TRUE(s.driver.GetTerminalsList(&terminals));
  const double to = std::floor(NowDays() * 24) / 24 - 1.0 / 24, from = to - 5.0 / 24;
  int tried = 0;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices) {
      // At most three devices are tried, since each costs a full run of the tool.
      if (d.Systems.Items.empty() || d.Group != dvgHeatMeter || tried >= 3 || (d._Type != 9 && d._Type != 1))
        continue;
      ++tried;
      const TCliRun run = RunCli({"analysis", "--device", QString::number(d.RID), "--system", d.Systems.Items.front().Name,
                                  "--from", Minute(from), "--to", Minute(to)},
                                 TCliOptions().Port(closing.Port()).TimeoutMs(30000));
      EXPECT_EQ(run.Code, 1);
      EXPECT_TRUE(run.ErrText().contains(QStringLiteral("сервер закрыл соединение"))) << run.ErrText().toStdString();
      EXPECT_FALSE(run.ErrText().contains(QStringLiteral("Договор на обслуживание"))) << run.ErrText().toStdString();
    }
  EXPECT_GT(tried, 0);
}

TEST_F(TAnalysis, CliDrawsTheChartIntoAPictureWithoutADisplay) {
  double from = 0, to = 0;
  Period(from, to);
  // The server's port in the name keeps test runs going on at the same time from sharing one file
  // in the temporary directory.
  const QString picture = QDir::temp().filePath(QStringLiteral("orvent-analysis-%1.png").arg(server->Port()));
  qunsetenv("DISPLAY");
  qunsetenv("QT_QPA_PLATFORM"); // the command picks offscreen itself
  QByteArray out;
  bool drawn = false;
  for (TTerminal &t : terminals)
    for (TDevice &d : t.Devices) {
      if (drawn || d.Systems.Items.empty())
        continue;
      // Without this, a picture left from an earlier run could be loaded as if this command had
      // drawn it.
      QFile::remove(picture);
      if (Cli({"analysis", "--device", QString::number(d.RID), "--from", Minute(from), "--to", Minute(to), "--png",
               picture, "--size", "640x400"},
              out) != 0)
        continue; // no contract, or a model this build does not decode
      // Set before the checks, so the walk examines just the first meter that can be drawn.
      drawn = true;
      const QImage image(picture);
      ASSERT_EQ(image.size(), QSize(640, 400)) << out.toStdString();
      // The measured points are drawn in green, red or blue over white.
      int coloured = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          // Saturation and value run from 0 to 255. White and greys have saturation 0 and black
          // has value 0, so background, axes and text in those shades don't count. Pure red scores
          // 255 on both, while red half blended into white has a saturation near 127 and is left
          // out.
          coloured += c.saturation() > 200 && c.value() > 100;
        }
      EXPECT_GT(coloured, 500);

      // The plain chart of the same meter, and a size the picture cannot take.
      QFile::remove(picture);
      ASSERT_EQ(Cli({"analysis", "--device", QString::number(d.RID), "--from", Minute(from), "--to", Minute(to),
                     "--plain", "--png", picture},
                    out),
                0)
          << out.toStdString();
      // With no --size given, the picture takes the default size.
      EXPECT_EQ(QImage(picture).size(), QSize(1200, 700));
      // Cutting after the last brace drops text that follows the JSON, which would make the parse
      // fail. With no brace at all the result is empty and the check fails.
      EXPECT_TRUE(QJsonDocument::fromJson(out.left(out.lastIndexOf('}') + 1)).object().value("Series").toArray().size() > 1)
          << out.toStdString();
      // A well-formed size that is too small exits with 1, not with the 2 of a malformed period,
      // and the message names the 200x150 limit.
      EXPECT_EQ(Cli({"analysis", "--device", QString::number(d.RID), "--from", Minute(from), "--to", Minute(to),
                     "--png", picture, "--size", "10x10"},
                    out),
                1);
      EXPECT_TRUE(out.contains("200x150")) << out.toStdString();
    }
  EXPECT_TRUE(drawn);
  QFile::remove(picture);
}
