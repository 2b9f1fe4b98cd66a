// Chart descriptions and the coolant temperature analysis without a display:
// the means, the limits, the classification, the texts and the fetch errors.
#include "controller/Charts.h"
#include "core/FormatSettings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace charts;

namespace {

// Every test time lies in January 2024, so a day and an hour identify it. The result counts in
// days, which makes one hour 1/24 and one second 1 / kSecondsPerDay.
double At(int day, int hour, int minute = 0) { return EncodeDateTime(2024, 1, day, hour, minute); }

// An hourly report with the columns Дата, t1, P1 and the given t1 texts.
TReport HourlyReport(const QStringList &t1, int day = 10, int hour = 0) {
  // The date column has no text of its own in a row: Strings[0] belongs to Columns[1] and
  // Strings[1] to Columns[2]. Tests that change the columns rely on this shift by one.
  TReport r;
  r._Type = rtHour;
  r.Columns = {{QStringLiteral("Дата"), {}, true}, {QStringLiteral("t1"), QStringLiteral("°C"), true},
               {QStringLiteral("P1"), QStringLiteral("МПа"), true}};
  for (int i = 0; i < t1.size(); ++i) {
    TReportItem row;
    // Adding i / 24.0 gives fractions that need not equal At() of the same hour bit for bit, which
    // is why times are compared by SameSecond and not by ==.
    row.DateTime = At(day, hour) + i / 24.0;
    row.Strings = {t1[i], QStringLiteral("0.6")};
    r.Items.push_back(row);
  }
  // Up is the first row's time and Down the last one's; without rows both stay 0, so front() and
  // back() are not called on an empty list.
  r.Up = r.Items.empty() ? 0 : r.Items.front().DateTime;
  r.Down = r.Items.empty() ? 0 : r.Items.back().DateTime;
  return r;
}

} // namespace

// The mean covers the row itself and at most two rows before it: in the first case row 3 gives (72
// + 74 + 76) / 3 = 74, with 70 already out. Invalid rows keep their place in that window but not
// in the divisor, so "70", "---", "74" gives (70 + 74) / 2 = 72. A row whose own cell is invalid
// has no mean, even with valid neighbours.
TEST(Charts, MeanOfTheRowAndTheValidRowsBeforeIt) {
  const struct {
    QStringList t1;
    std::vector<double> means; // NaN: no measured value
  } cases[] = {
      {{"70", "72", "74", "76", "78", "80"}, {70, 71, 72, 74, 76, 78}},
      // Missing or broken cells are skipped, never read as 2147483647.
      {{"70", "---", "74", "*", " ", "80"}, {70, NAN, 72, NAN, NAN, 80}},
      {{"70", "abc", "2147483647", "76"}, {70, NAN, NAN, 76}},
      {{"70,5", "71.5"}, {70.5, 71}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.t1.join(QLatin1Char('|')).toStdString());
    TReport r = HourlyReport(c.t1);
    QString error;
    ASSERT_TRUE(CalcT72h(r, error));
    // One temperature entry per report row, missing values included; the loop below indexes both
    // lists with the same i.
    ASSERT_EQ(r.Temperature.size(), c.means.size());
    for (size_t i = 0; i < c.means.size(); ++i) {
      EXPECT_TRUE(SameSecond(r.Temperature[i].DateTime, r.Items[i].DateTime));
      // NaN is unequal to everything, itself included, so a missing mean needs its own check;
      // EXPECT_NEAR would fail on it.
      if (std::isnan(c.means[i]))
        EXPECT_TRUE(std::isnan(r.Temperature[i].T72h)) << i;
      else
        EXPECT_NEAR(r.Temperature[i].T72h, c.means[i], 1e-9) << i;
    }
  }
}

TEST(Charts, ReportWithoutT1IsRefused) {
  TReport r = HourlyReport({"70", "71"});
  // Renaming the only t1 column leaves nothing to average. The call must fail and name the column
  // in the error.
  r.Columns[1].Name = QStringLiteral("t2");
  QString error;
  EXPECT_FALSE(CalcT72h(r, error));
  EXPECT_TRUE(error.contains(QStringLiteral("\"T1\""))) << error.toStdString();
  // A column named in upper case is found as well.
  r.Columns[2].Name = QStringLiteral("T1");
  // The position counts value columns without the date: the match is Columns[2], so the answer is
  // 1, ready to index Strings.
  EXPECT_EQ(T1Position(r), 1);
}

TEST(Charts, EveryHourIsCheckedAgainstTheLimitOfItsDayOrHour) {
  // A daily schedule: 70 °C on the 10th, 90 °C on the 11th; 10 % deviation.
  TReport r = HourlyReport(QStringList(30, QStringLiteral("75")), 10, 0);
  // Before CalcT72h the list holds the schedule, with the flow temperature in the last field. The
  // call replaces it with one entry per report row, each carrying the schedule value that applies
  // to it, so the schedule has to be set first.
  r.Temperature = {{At(10, 0), -5, 0, 70}, {At(11, 0), -10, 0, 90}};
  r.TemperatureDeflex = 10;
  QString error;
  ASSERT_TRUE(CalcT72h(r, error));
  TLimits l = BuildLimits(r, stCH);
  ASSERT_EQ(l.Max.size(), 30u);
  // Row 5 is 05:00 on the 10th: 70 less 10 % is 63 and 70 plus 10 % is 77. Row 25 is 01:00 on the
  // 11th, where 90 gives 81 and 99.
  EXPECT_NEAR(l.Min[5].TFlowFromSchedule, 63, 1e-9);
  EXPECT_NEAR(l.Max[5].TFlowFromSchedule, 77, 1e-9);
  EXPECT_NEAR(l.Min[25].TFlowFromSchedule, 81, 1e-9);
  EXPECT_NEAR(l.Max[25].TFlowFromSchedule, 99, 1e-9);
  // 75 °C is inside on the 10th and below 81 °C on each hour of the 11th.
  TClassification c = Classify(r.Temperature, l);
  // Thirty rows from midnight put 24 on the 10th and six on the 11th, so exactly rows 24 to 29 are
  // deviations. The constant 75 keeps every mean at 75, whatever the window.
  EXPECT_EQ(c.Analysis.size(), 6u);
  EXPECT_EQ(c.Colours[23], clGreen);
  EXPECT_EQ(c.Colours[24], clBlue);
  EXPECT_EQ(c.Colours[29], clBlue);

  // An hourly series wins over the day's first entry.
  TReport h = HourlyReport({"75", "75"}, 12, 10);
  // Both rows have a schedule entry at their own hour, 70 and 60. The 90 at midnight would be used
  // only if the day had no entry for that hour.
  h.Temperature = {{At(12, 0), 0, 0, 90}, {At(12, 10), 0, 0, 70}, {At(12, 11), 0, 0, 60}};
  ASSERT_TRUE(CalcT72h(h, error));
  EXPECT_DOUBLE_EQ(h.Temperature[0].TFlowFromSchedule, 70);
  EXPECT_DOUBLE_EQ(h.Temperature[1].TFlowFromSchedule, 60);
  // A day without schedule gives no heating limits at all.
  TReport none = HourlyReport({"75"}, 20, 3);
  // The schedule covers the 12th while the row is on the 20th. An entry of another day must not be
  // borrowed; CalcT72h still succeeds, since the measured means do not need a schedule.
  none.Temperature = {{At(12, 0), 0, 0, 90}};
  ASSERT_TRUE(CalcT72h(none, error));
  EXPECT_TRUE(BuildLimits(none, stCH).Max.empty());
}

TEST(Charts, HotWaterLimitsUseTheNightDeviationUpToFiveInclusive) {
  TReport r;
  // Hot water has fixed limits instead of a schedule, so the entries pushed below carry only
  // times. At night the range is 60 * 0.9 = 54 to 75 * 1.1 = 82.5, by day 60 * 0.95 = 57 to 75 *
  // 1.05 = 78.75. The pair 05:00 and 05:01 pins the border, and 23:00 still counts as day.
  r.TemperatureMin = 60;
  r.TemperatureMax = 75;
  r.TemperatureDeflexDay = 5;
  r.TemperatureDeflexNight = 10;
  const struct {
    int hour, minute;
    double min, max;
  } cases[] = {{0, 0, 54, 82.5}, {3, 0, 54, 82.5}, {5, 0, 54, 82.5}, {5, 1, 57, 78.75}, {23, 0, 57, 78.75}};
  for (const auto &c : cases)
    r.Temperature.push_back({At(10, c.hour, c.minute), 0, 0, 0});
  TLimits l = BuildLimits(r, stHW);
  ASSERT_EQ(l.Min.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(l.Min[i].TFlowFromSchedule, cases[i].min, 1e-9);
    EXPECT_NEAR(l.Max[i].TFlowFromSchedule, cases[i].max, 1e-9);
  }
}

TEST(Charts, ClassificationMatchesWholeSecondsOnly) {
  TReportTemperature measured = {
      {At(10, 1), 0, 78.5, 0},                      // above 77
      {At(10, 2), 0, 60, 0},                        // below 63
      {At(10, 3), 0, 70, 0},                        // inside
      {At(10, 4) + 0.4 / kSecondsPerDay, 0, 90, 0}, // same second as 04:00
      {At(10, 5, 30), 0, 99, 0},                    // no limit at this time
      {At(10, 6), 0, NAN, 0},                       // no measured value
  };
  TLimits l;
  // The same range of 63 to 77 stands at each whole hour from 1 to 6, so 05:30 finds no partner
  // although limits exist on both sides of it.
  for (int h = 1; h <= 6; ++h) {
    l.Min.push_back({At(10, h), 0, 0, 63});
    l.Max.push_back({At(10, h), 0, 0, 77});
  }
  TClassification c = Classify(measured, l);
  // Green also covers the rows that could not be judged: 99 without a limit and the NaN. Neither
  // adds an analysis item, which leaves three items for six rows.
  const std::vector<TColour> colours = {clRed, clBlue, clGreen, clRed, clGreen, clGreen};
  EXPECT_EQ(c.Colours, colours);
  ASSERT_EQ(c.Analysis.size(), 3u);
  EXPECT_EQ(c.Analysis[0].Direction, 1);
  // The difference is measured from the limit that was crossed and is positive in both directions:
  // 78.5 - 77 = 1.5 above, 63 - 60 = 3 below. Direction alone carries the sign.
  EXPECT_NEAR(c.Analysis[0].TemperatureDiff, 1.5, 1e-9);
  EXPECT_EQ(c.Analysis[1].Direction, -1);
  EXPECT_NEAR(c.Analysis[1].TemperatureDiff, 3, 1e-9);
  // Limits crossed both ways (a broken contract): blue, and two items.
  TLimits crossed{{{At(10, 1), 0, 0, 80}}, {{At(10, 1), 0, 0, 70}}};
  // 75 lies below the minimum of 80 and above the maximum of 70 at once, so both checks fire. The
  // single colour has room for one result, and the lower limit wins.
  TClassification both = Classify({{At(10, 1), 0, 75, 0}}, crossed);
  EXPECT_EQ(both.Colours.front(), clBlue);
  EXPECT_EQ(both.Analysis.size(), 2u);
}

TEST(Charts, SummaryTexts) {
  TReportTemperature measured = {{At(10, 1), 0, 0, 0}, {At(10, 5), 0, 0, 0}};
  TAnalysisTexts t;
  // False means there are no deviations to list. The title tells the two reasons apart: nothing
  // was measured, or everything was within the limits.
  EXPECT_FALSE(AnalisysReport({}, {}, t));
  EXPECT_EQ(t.Title, QStringLiteral("Нет данных для анализа"));

  EXPECT_FALSE(AnalisysReport(measured, {}, t));
  EXPECT_EQ(t.Title, QStringLiteral("По результатам анализа температуры теплоносителя было установлено, что"));
  // The period runs from the first measured entry to the last, not over the deviations.
  EXPECT_EQ(t.Period, QStringLiteral("за период с 01:00 10.01.2024 по 05:00 10.01.2024"));
  EXPECT_EQ(t.Message, QStringLiteral("отклонений от заданных условий не было"));
  EXPECT_TRUE(t.Text.isEmpty());

  // The items alternate in direction to show that the text regroups them: all above first, then
  // all below, each group in its given order. 80.125 and 3.125 are exact in binary, so 80.13 and
  // 3.13 show that a half is rounded up.
  TReportAnalysis items = {{At(10, 1), 78.5, 1.5, 1}, {At(10, 2), 60, 3, -1}, {At(10, 3), 80.125, 3.125, 1}};
  EXPECT_TRUE(AnalisysReport(measured, items, t));
  EXPECT_EQ(t.Message, QStringLiteral("было зафиксировано отклонение от заданных значений:\r\n"
                                      "    выше заданной температуры — 2 раз(а)\r\n"
                                      "    ниже заданной температуры — 1 раз(а)\r\n"
                                      "\r\nв следующие моменты времени:"));
  EXPECT_EQ(t.Text, QStringLiteral("Выше заданной температуры\r\n"
                                   "01:00 10.01.2024 - 78.50°C, отклонение: 1.50°C\r\n"
                                   "03:00 10.01.2024 - 80.13°C, отклонение: 3.13°C\r\n"
                                   "\r\n"
                                   "Ниже заданной температуры\r\n"
                                   "02:00 10.01.2024 - 60.00°C, отклонение: 3.00°C\r\n"));
  // Only below: no leading empty line.
  EXPECT_TRUE(AnalisysReport(measured, {items[1]}, t));
  EXPECT_TRUE(t.Text.startsWith(QStringLiteral("Ниже заданной температуры\r\n")));
}

TEST(Charts, PlainChartHasEveryValueColumnWithT1AloneVisible) {
  TReport r = HourlyReport({"70", "---", "72"});
  r.Columns.push_back({QStringLiteral("HC"), QStringLiteral("ч"), true}); // more columns than values
  TChartSpec s = PlainChart(r, QStringLiteral("ТСД 1"));
  // Three value columns but two texts per row: a column no row has a value for gets no series.
  ASSERT_EQ(s.Series.size(), 2u); // the last value column too
  EXPECT_EQ(s.Series[0].Title, QStringLiteral("t1(°C)"));
  EXPECT_TRUE(s.Series[0].Visible);
  EXPECT_FALSE(s.Series[1].Visible);
  // The "---" cell adds no point, so the series has two points for three rows; it is not drawn as
  // zero.
  EXPECT_EQ(s.Series[0].Points.size(), 2u);
  EXPECT_EQ(s.Series[1].Points.size(), 3u);
  EXPECT_NE(s.Series[0].Colour, s.Series[1].Colour);
  EXPECT_EQ(s.Subtitle, QStringLiteral("ТСД 1\nза период с 00:00 10.01.2024 по 02:00 10.01.2024"));
  // Only neighbouring colours must differ, over the first twelve; a repeat further apart is
  // allowed.
  for (size_t i = 0; i + 1 < 12; ++i)
    EXPECT_NE(PaletteColour(i), PaletteColour(i + 1));
}

TEST(Charts, HourTicksFallOnWholeHoursAndStayFew) {
  const struct {
    double from, to;
    int step, count;
  } cases[] = {
      {At(10, 0), At(11, 0), 1, 25},
      {At(10, 0, 30), At(10, 5, 10), 1, 7},
      {At(1, 0), At(3, 0), 2, 25},
      {At(1, 0), At(31, 23), 48, 17},
  };
  // The range is widened outwards to whole hours: 00:30 to 05:10 becomes 00:00 to 06:00, seven
  // ticks one hour apart. The step grows to keep at most 25 ticks: 743 hours at a step of 48 need
  // 16 steps, hence 17 ticks.
  for (const auto &c : cases) {
    THourTicks t = HourTicks(c.from, c.to);
    EXPECT_EQ(t.StepHours, c.step);
    EXPECT_EQ(t.Count, c.count);
    EXPECT_LE(t.Count, 25);
    EXPECT_EQ(DaysToSeconds(t.Min) % 3600, 0);
    EXPECT_LE(t.Min, c.from);
    EXPECT_GE(t.Max, c.to - 1e-9);
  }
}

namespace {
// Stands in for the server. The tests switch the flags between calls to choose which fetch fails
// and why; the parameters of the report request are ignored.
class TFakeCommands : public IChartCommands {
public:
  TReport Source;
  bool ReportOk = true, TemperatureOk = true, Refused = false;
  bool GetReportForAnalysis(TDevice *, TReportType, TDeviceSystem *, double, double, TReport *report) override {
    // On failure the report is left untouched, so the caller receives no rows.
    if (ReportOk)
      *report = Source;
    return ReportOk;
  }
  bool GetReportTemperature(TReport *report) override {
    if (TemperatureOk) {
      // One schedule entry at midnight of the 10th, the day HourlyReport uses by default; with 10
      // % deviation it gives limits of 63 and 77 for all its hours.
      report->Temperature = {{At(10, 0), 0, 0, 70}};
      report->TemperatureDeflex = 10;
    }
    return TemperatureOk;
  }
  bool TemperatureRefused() const override { return Refused; }
  QString LastError() const override { return Error; }
  QString Error = QStringLiteral("Нет связи с сервером");
};
} // namespace

TEST(Charts, PlainChartTitleFollowsTheReportTypeAndHeadersAreTheOperators) {
  TReport r = HourlyReport({"70", "71"});
  // The stored column name differs from the header the operator sees: MeanT1 must come out as the
  // Russian label, with the unit appended.
  r.Columns[2] = {QStringLiteral("MeanT1"), QStringLiteral("°C"), true};
  const struct {
    TReportType type;
    const char *title;
  } cases[] = {{rtHour, "Часовые отчетные данные"},
               {rtDaily, "Суточные отчетные данные"},
               {rtAny, "Суточные отчетные данные"},
               {rtMonthly, "Месячные отчетные данные"}};
  for (const auto &c : cases) {
    r._Type = c.type;
    const TChartSpec s = PlainChart(r, QStringLiteral("ТСД 1"));
    EXPECT_EQ(s.Title, QString::fromUtf8(c.title)) << int(c.type);
    ASSERT_EQ(s.Series.size(), 2u);
    EXPECT_EQ(s.Series[1].Title, QStringLiteral("Tср.взв.1(°C)"));
  }
}

TEST(Charts, UpdateChartErrorsForTheOperator) {
  TFakeCommands f;
  // The means are 70, 75, 80 and 86.67, so 80 at 01:00 is no deviation by itself: its mean of 75
  // is still under 77.
  f.Source = HourlyReport({"70", "80", "90", "90"});
  TChartAnalysis a(f);
  TDevice device;
  QString error;
  ASSERT_TRUE(a.UpdateChart(nullptr, ctAnalysisTemperature, &device, rtHour, stCH, nullptr, 0, 1, error));
  EXPECT_EQ(a.Spec().Series.size(), 3u);
  EXPECT_EQ(a.ReportAnalysis().size(), 2u); // 80 at 02:00 and 86.67 at 03:00 above 77
  QString title, period, message, text;
  EXPECT_TRUE(a.AnalisysReport(title, period, message, text));

  f.TemperatureOk = false;
  // A refusal and a broken exchange both make the fetch return false; only TemperatureRefused()
  // separates them, and it selects the text about the contract.
  f.Refused = true;
  EXPECT_FALSE(a.UpdateChart(nullptr, ctAnalysisTemperature, &device, rtHour, stCH, nullptr, 0, 1, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Невозможно получить данные договора")));
  EXPECT_TRUE(error.endsWith(TChartAnalysis::SupportText()));
  f.Refused = false;
  EXPECT_FALSE(a.UpdateChart(nullptr, ctAnalysisTemperature, &device, rtHour, stCH, nullptr, 0, 1, error));
  EXPECT_TRUE(error.contains(QStringLiteral("Нет связи с сервером")));
  EXPECT_FALSE(error.contains(QStringLiteral("договора на обслуживание")));
  // An exchange that broke off names its own reason, not the contract.
  for (const char *broken : {"Ошибка при получении данных: сервер закрыл соединение", "Ошибка при отправке данных"}) {
    f.Error = QString::fromUtf8(broken);
    EXPECT_FALSE(a.UpdateChart(nullptr, ctAnalysisTemperature, &device, rtHour, stCH, nullptr, 0, 1, error));
    EXPECT_TRUE(error.contains(f.Error)) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Договор на обслуживание")));
  }
  // The plain chart needs no contract.
  EXPECT_TRUE(a.UpdateChart(nullptr, ctAll, &device, rtHour, stCH, nullptr, 0, 1, error));

  // A successful fetch without rows has its own message, different from that of a failed fetch
  // below.
  f.Source.Items.clear();
  EXPECT_FALSE(a.UpdateChart(nullptr, ctAll, &device, rtHour, stCH, nullptr, 0, 1, error));
  EXPECT_EQ(error, QStringLiteral("Нет данных для анализа. Пожалуйста, загрузите отчет."));
  f.ReportOk = false;
  EXPECT_FALSE(a.UpdateChart(nullptr, ctAll, &device, rtHour, stCH, nullptr, 0, 1, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Нет данных для анализа за выбранный период.")));
  // The plain chart drawn earlier must not remain after a failed update, or old data would appear
  // under the new request.
  EXPECT_TRUE(a.Spec().Empty());
}
