// Взлет decoders: golden answers of each model and the grids they decode to.
#include "supported/Vzljot.h"
#include "test_decoder_fixture.h"

#include <gtest/gtest.h>

namespace {
const QString M = QStringLiteral("2147483647");

struct TCase {
  ::TDevice device;
  TDeviceSystem system;
  TReport report;
  std::unique_ptr<supported::TDevice> decoder;

  explicit TCase(quint8 code, TReportType type = rtHour) {
    device._Type = code;
    report.Device = &device;
    report._Type = type;
    report.System = &system;
    decoder = Decoder(code);
  }
  // Data, units, column choice, grid and conversion, as a report runs them.
  void Decode(const QStringList &header, const std::vector<QStringList> &rows,
              const std::vector<std::pair<QString, QString>> &units = {}) {
    auto data = TableAnswer(header, rows);
    ASSERT_TRUE(decoder->ReportReadData(data.get(), &report));
    auto u = UnitsAnswer(units);
    ASSERT_TRUE(decoder->ReportReadUnits(u.get(), &report));
    TPacketClient none;
    ASSERT_TRUE(decoder->ReportReadColumnsSelected(&none, &report));
    ASSERT_TRUE(decoder->ReportPrepare(&report));
    ASSERT_TRUE(decoder->ReportConversion(&report));
  }
  QStringList Row(size_t i) const { return report.Items.at(i).Strings; }
  QString Unit(const QString &name) const {
    for (const TReportColumn &c : report.Columns)
      if (c.Name == name)
        return c.Value;
    return QStringLiteral("<none>");
  }
};
} // namespace

TEST(Vzljot, Tsrv034HourlyCountersValuesAndRawFlags) {
  TCase c(9);
  c.Decode({QStringLiteral("Дата"), QStringLiteral("W"), QStringLiteral("W1"), QStringLiteral("m1"), QStringLiteral("V1"),
            QStringLiteral("V12"), QStringLiteral("t1"), QStringLiteral("n"), QStringLiteral("HC"), QStringLiteral("HC1"),
            QStringLiteral("PowerFlagPR1"), QStringLiteral("StateWord")},
           {{At(5, 3, 2024, 0), QStringLiteral("100.1234"), QStringLiteral("7.5"), M, QStringLiteral("10"), QStringLiteral("3"),
             QStringLiteral("70.1"), QStringLiteral("5000"), QStringLiteral("12"), QStringLiteral("1.5"), QStringLiteral("0"),
             QStringLiteral("0x0000")},
            {At(5, 3, 2024, 1), QStringLiteral("100.2"), QStringLiteral("7.6"), M, M, QStringLiteral("4"), M,
             QStringLiteral("5001"), QStringLiteral("12"), QStringLiteral("1.5"), M, QStringLiteral("0x0001")},
            {At(5, 3, 2024, 2), QStringLiteral("100.3"), QStringLiteral("7.7"), QStringLiteral("250.5"),
             QStringLiteral("12.5"), QStringLiteral("5"), QStringLiteral("69.987"), QStringLiteral("5002"),
             QStringLiteral("12.25"), QStringLiteral("2"), QStringLiteral("1"), M}},
           {{QStringLiteral("W4"), QStringLiteral("Гкал")},
            {QStringLiteral("TotalOperatingTime"), QStringLiteral("мин")},
            {QStringLiteral("CompleteDownTime"), QStringLiteral("с")},
            {QStringLiteral("HC1Time"), QStringLiteral("ч")},
            {QStringLiteral("m1"), QStringLiteral("т")}});
  ASSERT_EQ(c.report.Items.size(), 2u);
  // W: 4 dp difference; W1, V12, t1, HC1: values 2 dp; m1's first reading is
  // shown whole; V1 bridges its gap; flags are copied with the marker.
  EXPECT_EQ(c.Row(0), (QStringList{QStringLiteral("0.0766"), QStringLiteral("7.60"), QStringLiteral("---"), QStringLiteral("---"),
                                   QStringLiteral("4.00"), QStringLiteral("---"), QStringLiteral("1.000"), QStringLiteral("0.000"),
                                   QStringLiteral("1.50"), M, QStringLiteral("0x0001")}));
  EXPECT_EQ(c.Row(1), (QStringList{QStringLiteral("0.1000"), QStringLiteral("7.70"), QStringLiteral("250.500"), QStringLiteral("2.500"),
                                   QStringLiteral("5.00"), QStringLiteral("69.99"), QStringLiteral("1.000"), QStringLiteral("0.250"),
                                   QStringLiteral("2.00"), QStringLiteral("1"), M}));
  for (const TReportItem &i : c.report.Items)
    EXPECT_EQ(i.Status, rdsNormal);
  EXPECT_EQ(c.Unit(QStringLiteral("W")), QStringLiteral("Гкал"));
  EXPECT_EQ(c.Unit(QStringLiteral("n")), QStringLiteral("ч")) << "operating time is always in hours";
  EXPECT_EQ(c.Unit(QStringLiteral("HC")), QStringLiteral("ч"));
  EXPECT_EQ(c.Unit(QStringLiteral("HC1")), QStringLiteral("ч"));
  EXPECT_TRUE(c.report.Columns[5].Show);
}

TEST(Vzljot, Tsrv024DailyValuesFromTheFirstRow) {
  TCase c(17, rtDaily);
  c.report.Up = EncodeDateTime(2024, 2, 1);
  c.Decode({QStringLiteral("Дата"), QStringLiteral("Wтс"), QStringLiteral("Mтс"), QStringLiteral("V1"), QStringLiteral("t4"),
            QStringLiteral("tхв"), QStringLiteral("n")},
           {{At(1, 2, 2024), QStringLiteral("1234.5678912"), QStringLiteral("55.5"), QStringLiteral("7"), QStringLiteral("4.126"),
             M, QStringLiteral("24")},
            {At(29, 2, 2024), QStringLiteral("1240"), M, QStringLiteral("8"), QStringLiteral("5"), QStringLiteral("9.994"),
             QStringLiteral("48")},
            {At(29, 2, 2024, 12), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("1"), QStringLiteral("1")}},
           {{QStringLiteral("Wo"), QStringLiteral("Гкал")},
            {QStringLiteral("Mo"), QStringLiteral("т")},
            {QStringLiteral("tx"), QStringLiteral("°C")},
            {QStringLiteral("T4"), QStringLiteral("°C")},
            {QStringLiteral("WorkTime"), QStringLiteral("ч")}});
  ASSERT_EQ(c.report.Items.size(), 29u) << "leap February";
  EXPECT_EQ(c.Row(0), (QStringList{QStringLiteral("1234.567891"), QStringLiteral("55.500000"), QStringLiteral("7.000000"),
                                   QStringLiteral("4.13"), QStringLiteral("---"), QStringLiteral("24.000000")}));
  EXPECT_EQ(c.Row(28), (QStringList{QStringLiteral("1240.000000"), QStringLiteral("---"), QStringLiteral("8.000000"),
                                    QStringLiteral("5.00"), QStringLiteral("9.99"), QStringLiteral("48.000000")}));
  EXPECT_EQ(c.report.Items[1].Status, rdsNoData);
  EXPECT_EQ(c.Row(1).front(), QStringLiteral("---"));
  EXPECT_EQ(c.Unit(QStringLiteral("Wтс")), QStringLiteral("Гкал"));
  EXPECT_EQ(c.Unit(QStringLiteral("tхв")), QStringLiteral("°C"));
  EXPECT_EQ(c.Unit(QStringLiteral("t4")), QStringLiteral("°C"));
  EXPECT_EQ(c.Unit(QStringLiteral("n")), QStringLiteral("ч"));
}

TEST(Vzljot, Tsrv042CountersMeansAndFlags) {
  TCase c(22);
  c.Decode({QStringLiteral("Дата"), QStringLiteral("M1"), QStringLiteral("MeanT1"), QStringLiteral("T1"), QStringLiteral("Q1"),
            QStringLiteral("WorkTimeOT"), QStringLiteral("HSFlags"), QStringLiteral("P1")},
           {{At(5, 3, 2024, 0), QStringLiteral("100"), QStringLiteral("60"), QStringLiteral("61"), QStringLiteral("5"),
             QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0.6")},
            {At(5, 3, 2024, 1), QStringLiteral("102.0004"), QStringLiteral("60.555"), QStringLiteral("62"), QStringLiteral("5.1"),
             QStringLiteral("101"), M, M}},
           {{QStringLiteral("MSensor1"), QStringLiteral("т")},
            {QStringLiteral("MeanWeighteTSensor1"), QStringLiteral("°C")},
            {QStringLiteral("MeanTSensor1"), QStringLiteral("°C")},
            {QStringLiteral("QSensor1"), QStringLiteral("Гкал")},
            {QStringLiteral("MeanPSensor1"), QStringLiteral("МПа")}});
  ASSERT_EQ(c.report.Items.size(), 1u);
  EXPECT_EQ(c.Row(0), (QStringList{QStringLiteral("2.000"), QStringLiteral("60.56"), QStringLiteral("62.00"), QStringLiteral("0.100"),
                                   QStringLiteral("1.000"), M, QStringLiteral("---")}));
  EXPECT_EQ(c.Unit(QStringLiteral("M1")), QStringLiteral("т"));
  EXPECT_EQ(c.Unit(QStringLiteral("MeanT1")), QStringLiteral("°C"));
  EXPECT_EQ(c.Unit(QStringLiteral("P1")), QStringLiteral("МПа"));
}

TEST(Vzljot, DifferenceModelsNeedABaseRowAndTsrv026StaysEmpty) {
  for (quint8 code : {9, 22}) {
    TCase c(code, rtDaily);
    c.report.Up = EncodeDateTime(2024, 3, 1);
    c.Decode({QStringLiteral("Дата"), QStringLiteral("M1")}, {{At(1, 3, 2024), QStringLiteral("5")}});
    ASSERT_EQ(c.report.Items.size(), 31u);
    for (const TReportItem &i : c.report.Items)
      EXPECT_EQ(i.Status, rdsNoData) << int(code);
  }
  TCase c(10);
  c.Decode({QStringLiteral("Дата"), QStringLiteral("W")},
           {{At(5, 3, 2024, 0), QStringLiteral("1")}, {At(5, 3, 2024, 1), QStringLiteral("2")}},
           {{QStringLiteral("W4"), QStringLiteral("Гкал")}});
  ASSERT_EQ(c.report.Items.size(), 1u);
  EXPECT_EQ(c.report.Items[0].Status, rdsNoData);
  EXPECT_EQ(c.Row(0), QStringList{QStringLiteral("---")});
  EXPECT_EQ(c.Unit(QStringLiteral("W")), QString()) << "no renaming for the 026";
  auto last = TableAnswer({QStringLiteral("Дата")}, {});
  EXPECT_FALSE(c.decoder->ReportReadDataLast(last.get(), &c.report));
}

TEST(Vzljot, SystemsNumbersParamsAndLastReadings) {
  TCase c9(9), c17(17), c22(22);
  struct {
    TCase &c;
    const char *name;
    const char *prefix;
    int number;
  } numbers[] = {{c9, "W2", "W", 2}, {c9, "W", "W", 0}, {c17, "Система 3", "Система", 3}, {c22, "Система 2", "Система", 2}};
  for (auto &n : numbers) {
    TDeviceSystem s;
    s.Name = QString::fromUtf8(n.name);
    EXPECT_EQ(n.c.decoder->GetSystemNumber(&s, QString::fromUtf8(n.prefix)), n.number) << n.name;
  }

  auto params9 = AnswerPacket([](TAnswer &b) {
    b.Integer(1);
    b.Text(QStringLiteral("Аналог А-0"));
    b.Text(QStringLiteral("W = m1·(h1 − h2)"));
    b.Text(QStringLiteral("5.0"));
  });
  ASSERT_TRUE(c9.decoder->ReportReadParams(params9.get(), &c9.report));
  ASSERT_EQ(c9.report.Params.size(), 1u);
  EXPECT_EQ(c9.report.Params[0].WorkMode, QStringLiteral("Аналог А-0"));
  EXPECT_EQ(c9.report.Params[0].ColdWaterTemp, QStringLiteral("5.0"));

  TPacketClient empty;
  c17.system.Number = 3;
  ASSERT_TRUE(c17.decoder->ReportReadParams(&empty, &c17.report));
  ASSERT_EQ(c17.report.Params.size(), 1u);
  EXPECT_EQ(c17.report.Params[0].System, QStringLiteral("3"));
  c22.system.Number = 1;
  c22.system._Type = QStringLiteral("A1");
  ASSERT_TRUE(c22.decoder->ReportReadParams(&empty, &c22.report));
  EXPECT_EQ(c22.report.Params[0].Scheme, QStringLiteral("A1"));
  c22.report.System = nullptr;
  EXPECT_FALSE(c22.decoder->ReportReadParams(&empty, &c22.report)) << "no system chosen";

  auto firstLast = TableAnswer({QStringLiteral("Дата"), QStringLiteral("Wтс")},
                               {{At(29, 2, 2024), QStringLiteral("10")}, {At(31, 3, 2024), M}});
  ASSERT_TRUE(c17.decoder->ReportReadDataLast(firstLast.get(), &c17.report));
  EXPECT_EQ(c17.report.FirstData.Strings, QStringList{QStringLiteral("10")});
  EXPECT_EQ(c17.report.LastData.Strings, QStringList{QStringLiteral("---")});
  EXPECT_TRUE(SameSecond(c17.report.LastData.DateTime, EncodeDateTime(2024, 3, 31)));
  EXPECT_TRUE(c9.decoder->ReportReadDataLast(&empty, &c9.report)) << "nothing to read for the 034";
  EXPECT_FALSE(c22.decoder->ReportReadDataLast(firstLast.get(), &c22.report));

  EXPECT_THROW(c9.decoder->ReportWriteColumnsSelected(&empty, &c9.report), EAbstractError);

  TReportErrors errors;
  auto situations = AnswerPacket([](TAnswer &b) {
    b.Integer(0);
    b.Integer(1);
    b.Text(At(5, 3, 2024, 3, 15));
    b.Text(QStringLiteral("12"));
    b.Text(QStringLiteral("Отсутствие питания"));
  });
  ASSERT_TRUE(c9.decoder->ReportReadErrors(situations.get(), &errors));
  ASSERT_EQ(errors.Columns.size(), 3u);
  EXPECT_EQ(errors.Columns[2].Name, QStringLiteral("Текст ошибки"));
  EXPECT_EQ(errors.Items.at(0).Items.at(0).Strings, (QStringList{QStringLiteral("12"), QStringLiteral("Отсутствие питания")}));
}
