// Electricity meters (Меркурий 230, CE-301) and pulse counters (Аксион,
// Пульсар 10) end to end: the demo server's data through the driver and
// orvent-cli, as an operator or a script sees it.
#include "core/FormatSettings.h"
#include "core/Types.h"
#include "supported/Supported.h"
#include "support/Cli.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

struct CounterFamilies : ::testing::Test {
  static inline std::unique_ptr<TDemoServer> server;
  static void SetUpTestSuite() { server = std::make_unique<TDemoServer>(QStringList{"--terminals", "300"}); }
  static void TearDownTestSuite() { server.reset(); }

  std::unique_ptr<TDriverSession> s;
  TTerminals terminals;
  void SetUp() override {
    ASSERT_TRUE(server->Ok()) << server->Error().toStdString();
    s = std::make_unique<TDriverSession>(server->Address());
    ASSERT_TRUE(s->Connect()) << s->driver.LastError().toStdString();
    ASSERT_TRUE(s->driver.GetTerminalsList(&terminals));
  }
  std::vector<TDevice *> Meters(quint8 code) {
    std::vector<TDevice *> out;
    for (TTerminal &t : terminals)
      for (TDevice &d : t.Devices)
        if (d._Type == code && !d.Systems.Items.empty())
          out.push_back(&d);
    return out;
  }
};

// orvent-cli's exit code, with its JSON output and its error text.
int Cli(const QStringList &args, QJsonObject &out, QString &err) {
  const TCliRun run = RunCli(args, TCliOptions().Port(CounterFamilies::server->Port()).TimeoutMs(30000));
  out = run.Json();
  err = run.ErrText();
  return run.Code;
}

QStringList Names(const QJsonObject &o) {
  QStringList names;
  for (const QJsonValue &c : o.value("Columns").toArray())
    names << c.toObject().value("Name").toString();
  return names;
}

} // namespace

TEST_F(CounterFamilies, CliReportErrorsAndParamsOfEveryModel) {
  struct {
    quint8 code;
    const char *situationText; // the caption of the situations' text column
    bool params;
  } models[] = {{5, "Описание", true}, {11, "Описание", true}, {12, "Текст ошибки", false}, {23, "Текст ошибки", false}};
  for (const auto &m : models) {
    SCOPED_TRACE(int(m.code));
    std::vector<TDevice *> meters = Meters(m.code);
    ASSERT_FALSE(meters.empty());
    TDevice *d = meters.front();
    const QStringList device = {"--device", QString::number(d->RID), "--system", d->Systems.Items.back().Name};
    QJsonObject o;
    QString err;

    ASSERT_EQ(Cli(QStringList{"report", "--type", "hour", "--from", "2024-03-05"} + device, o, err), 0) << err.toStdString();
    const QStringList names = Names(o);
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[0], QStringLiteral("Дата"));
    const QJsonArray items = o.value("Items").toArray();
    ASSERT_EQ(items.size(), 24);
    for (const QJsonValue &v : items) {
      const QJsonObject item = v.toObject();
      EXPECT_EQ(item.value("Status").toString(), QStringLiteral("rdsNormal"));
      const QJsonArray cells = item.value("Strings").toArray();
      ASSERT_EQ(cells.size(), names.size() - 1);
      for (const QJsonValue &c : cells) {
        double x = 0;
        const QString text = c.toString();
        // kWh or m3 an hour, CE-301 included.
        EXPECT_TRUE(text == QLatin1String("---") || (TryStrToFloat(text, x) && x >= 0 && x < 1000))
            << item.value("DateTime").toString().toStdString() << ": \"" << text.toStdString() << "\"";
      }
    }
    if (m.code == 5) {
      // Every tariff is the same request to the server (system number 0).
      QJsonObject other;
      QStringList first = device;
      first.last() = d->Systems.Items.front().Name;
      ASSERT_EQ(Cli(QStringList{"report", "--type", "hour", "--from", "2024-03-05"} + first, other, err), 0);
      EXPECT_EQ(other, o);
      EXPECT_EQ(d->Systems.Items.size(), 4u) << "four tariffs";
    }

    ASSERT_EQ(Cli(QStringList{"errors", "--type", "day", "--from", "2024-03-01"} + device, o, err), 0) << err.toStdString();
    EXPECT_EQ(Names(o), (QStringList{"Дата", "Код", QString::fromUtf8(m.situationText)}));
    ASSERT_FALSE(o.value("Items").toArray().isEmpty()) << "a month has a few situations";
    EXPECT_FALSE(o.value("Items").toArray()[0].toObject().value("Strings").toArray()[1].toString().isEmpty());

    const int rc = Cli(QStringList{"params"} + device, o, err);
    if (m.params) {
      EXPECT_EQ(rc, 0) << err.toStdString();
      EXPECT_TRUE(o.value("Params").toArray().isEmpty());
    } else {
      EXPECT_EQ(rc, 1) << "a pulse counter has no parameters";
      EXPECT_FALSE(err.trimmed().isEmpty());
    }
  }
}

// A month with a reset and a replaced meter among the meters of each
// family: the register falls, the row shows the new reading's own growth
// and nothing is negative. Mercury's source holds kWh after conversion, and
// both of its "no value" forms (the marker, an empty cell) show "---".
TEST_F(CounterFamilies, RegistersMarkersAndDropsThroughTheDriver) {
  for (quint8 code : {5, 11, 12, 23}) {
    SCOPED_TRACE(int(code));
    int drops = 0, markers = 0, empties = 0;
    for (TDevice *d : Meters(code)) {
      TReport r;
      ASSERT_TRUE(s->driver.GetReport(d, rtAny, &d->Systems.Items[0], EncodeDateTime(2024, 6, 1), EncodeDateTime(2024, 6, 30), &r))
          << s->driver.LastError().toStdString();
      ASSERT_EQ(r.Items.size(), 30u);
      ASSERT_EQ(r.Source.size(), 31u) << "a base row, then the days";
      const int c = 0; // A+, or the first input
      double previous = -1;
      for (size_t p = 0; p < r.Source.size(); ++p) {
        const TReportItem &src = r.Source[p];
        const QString &text = src.Strings[c];
        const TReportItem *row = p > 0 ? &r.Items[p - 1] : nullptr;
        ASSERT_TRUE(!row || SameSecond(row->DateTime, src.DateTime));
        if (code == 5 || code == 11) {
          markers += text == QLatin1String("4294967295");
          empties += text.isEmpty();
        }
        double v = 0;
        if (!TryStrToFloat(text, v) || v >= 2147483647) {
          if (row) {
            EXPECT_EQ(row->Strings[c], QStringLiteral("---")) << "\"" << text.toStdString() << "\"";
          }
          continue;
        }
        if (code == 5) {
          EXPECT_LT(v, 1e7) << "the source holds kWh, not the raw register";
        }
        if (row && previous >= 0 && v < previous) {
          ++drops;
          EXPECT_EQ(row->Strings[c], supported::FormatFixed(v, 3)) << DateToStr(src.DateTime).toStdString();
        }
        if (row) {
          EXPECT_GE(row->CellValue(c), 0) << DateToStr(src.DateTime).toStdString();
        }
        previous = v;
      }
    }
    EXPECT_GE(drops, 2) << "a reset and a replaced meter";
    if (code == 5 || code == 11) {
      EXPECT_GT(markers, 0) << "the electricity marker";
      EXPECT_GT(empties, 0) << "an empty cell";
    }
  }
}

// The daily energy of a CE-301 is of the order of a Меркурий's on the same
// network (both kWh), not 2000 times more; its latest reading stays the raw
// register, which the decoder divides.
TEST_F(CounterFamilies, Ce301DailyEnergyIsKwhLikeMercury) {
  const auto dailyMean = [&](TDevice *d) {
    TReport r;
    EXPECT_TRUE(s->driver.GetReport(d, rtDaily, &d->Systems.Items[0], EncodeDateTime(2024, 3, 1), EncodeDateTime(2024, 3, 1), &r))
        << s->driver.LastError().toStdString();
    double sum = 0;
    int days = 0;
    for (const TReportItem &row : r.Items) {
      double v = 0;
      if (row.Strings.isEmpty() || !TryStrToFloat(row.Strings[0], v))
        continue;
      sum += v;
      ++days;
    }
    EXPECT_GE(days, 25);
    return days ? sum / days : 0.0;
  };
  TDevice *ce301 = Meters(11).front(), *mercury = Meters(5).front();
  const double ce = dailyMean(ce301), merc = dailyMean(mercury);
  EXPECT_GT(ce, 10);
  EXPECT_LT(ce, 500) << "kWh a day for a building, not 1/2000 kWh";
  EXPECT_GT(ce, merc / 10);
  EXPECT_LT(ce, merc * 10);

  TReport last;
  last.Device = ce301;
  last.System = &ce301->Systems.Items[0];
  ASSERT_TRUE(s->driver.GetLastReportData(&last)) << s->driver.LastError().toStdString();
  double v = 0;
  ASSERT_TRUE(TryStrToFloat(last.LastData.Strings[0], v)) << last.LastData.Strings[0].toStdString();
  EXPECT_GT(v, 1000);
  EXPECT_LT(v, 1e7) << "the raw register divided once";
}

TEST_F(CounterFamilies, LatestReadings) {
  // Electricity: the register in kWh, no first reading.
  TDevice *mercury = Meters(5).front();
  TReport r;
  r.Device = mercury;
  r.System = &mercury->Systems.Items[2];
  ASSERT_TRUE(s->driver.GetLastReportData(&r)) << s->driver.LastError().toStdString();
  ASSERT_EQ(r.LastData.Strings.size(), 4);
  EXPECT_TRUE(r.FirstData.Strings.join(QString()).isEmpty());
  double v = 0;
  ASSERT_TRUE(TryStrToFloat(r.LastData.Strings[0], v)) << r.LastData.Strings[0].toStdString();
  EXPECT_GT(v, 1000);
  EXPECT_LT(v, 1e7) << "kWh, not the raw register";
  EXPECT_EQ(r.LastData.Strings[0].section(QLatin1Char('.'), 1).size(), 3) << "three decimals";

  // A pulse counter: the newest row, as sent.
  TDevice *pulsar = Meters(23).front();
  TReport p;
  p.Device = pulsar;
  p.System = &pulsar->Systems.Items[0];
  ASSERT_TRUE(s->driver.GetLastReportData(&p)) << s->driver.LastError().toStdString();
  EXPECT_EQ(p.LastData.Strings.size(), qsizetype(pulsar->PulseChannels.size()));
  EXPECT_GT(p.LastData.DateTime, NowDays() - 1.0 / 24 - 1e-6);
}
