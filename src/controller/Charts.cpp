/*
 * Turns a report into chart descriptions and checks its T1 readings against allowed limits.
 * TChartAnalysis keeps one working report with its results; UpdateChart resets them, then Draw
 * builds either the plain chart or the analysis. The analysis steps need their order: the server's
 * schedule is loaded into Temperature, CalcT72h replaces it with measured means, BuildLimits
 * derives limits for the same moments, Classify compares the two and AnalysisChart describes the
 * result. Limit entries reuse the measured entry type and carry their value in TFlowFromSchedule.
 * AnalisysReport words the stored deviations, so it depends on an earlier UpdateChart.
 */
#include "controller/Charts.h"
#include "core/Models.h"

#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "driver/DriverClient.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace charts {

namespace {

constexpr qint64 kSecondsPerDayInt = 86400;

bool Valid(double v) { return std::isfinite(v); }

// A cell that holds a reading ("---", blanks, "*" and other texts do not).
bool Reading(const TReportItem &row, int k, double &value) {
  // k counts values, not columns: value k belongs to report column k + 1. A row shorter than the
  // first one simply has no reading here.
  if (k < 0 || k >= row.Count())
    return false;
  const QString text = row.Strings.at(k).trimmed();
  if (text.isEmpty() || text == QLatin1String("---") || text == QLatin1String("*"))
    return false;
  // The output is written before the final test, so it may hold kReportNoValue when the result is
  // false; use it only on true.
  value = row.CellValue(k);
  return value != kReportNoValue;
}

QString Number2(double v) {
  QString s = QString::number(v, 'f', 2);
  // QString::number writes a dot whatever the locale, so the separator is swapped in afterwards.
  return s.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

// Rounds down, also for moments before day zero, where plain division would round towards zero:
// second -1 gives (-1 - 86400 + 1) / 86400 = -1, not 0.
qint64 DayOfSecond(qint64 s) { return s >= 0 ? s / kSecondsPerDayInt : (s - kSecondsPerDayInt + 1) / kSecondsPerDayInt; }

// The server's entry for a point: the latest one at or before it on the
// same day, else the first one of that day; -1 when the day has none.
class TScheduleIndex {
public:
  explicit TScheduleIndex(const TReportTemperature &series) {
    for (size_t i = 0; i < series.size(); ++i)
      FSorted.emplace_back(DaysToSeconds(series[i].DateTime), i);
    // The stable sort keeps entries of the same second in their series order, so Find returns the
    // last of such duplicates.
    std::stable_sort(FSorted.begin(), FSorted.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
  }
  long Find(double days) const {
    const qint64 s = DaysToSeconds(days), day = DayOfSecond(s);
    // Finds the first entry strictly later than s; the one before it is then the latest at or
    // before s. With entries at 06:00 and 12:00, a point at 14:00 gets 12:00 and one at 03:00 gets
    // 06:00.
    auto after = std::upper_bound(FSorted.begin(), FSorted.end(), s,
                                  [](qint64 v, const auto &e) { return v < e.first; });
    if (after != FSorted.begin() && DayOfSecond(std::prev(after)->first) == day)
      return static_cast<long>(std::prev(after)->second);
    // Reached only when nothing of this day lies at or before s, so a following entry of the same
    // day is the day's first.
    if (after != FSorted.end() && DayOfSecond(after->first) == day)
      return static_cast<long>(after->second);
    return -1;
  }

private:
  // Second of the entry and its position in the source series. Positions, not pointers, are kept,
  // so the caller must look them up in the very series the index was built from.
  std::vector<std::pair<qint64, size_t>> FSorted;
};

} // namespace

TColour PaletteColour(size_t index) {
  static const TColour palette[] = {0x1F77B4, 0xD62728, 0x2CA02C, 0xFF7F0E, 0x9467BD, 0x8C564B, 0xE377C2, 0x7F7F7F,
                                    0xBCBD22, 0x17BECF, 0x393B79, 0xAD494A, 0x637939, 0x8C6D31, 0x7B4173, 0x3182BD};
  // Wraps round after the 16 entries: index 16 gets the colour of index 0 again.
  return palette[index % (sizeof(palette) / sizeof(palette[0]))];
}

// Leaves the three outputs untouched when it returns false, so the caller must not use them then.
// There is no lowest Y among the results.
bool TChartSpec::Range(double &xMin, double &xMax, double &yMax, bool visibleOnly) const {
  bool any = false;
  for (const TChartSeries &s : Series) {
    if (visibleOnly && !s.Visible)
      continue;
    for (const TChartPoint &p : s.Points) {
      // The first point seeds the range instead of zero, so data that is wholly negative still
      // gets its true maximum.
      if (!any) {
        xMin = xMax = p.X;
        yMax = p.Y;
        any = true;
      }
      xMin = std::min(xMin, p.X);
      xMax = std::max(xMax, p.X);
      yMax = std::max(yMax, p.Y);
    }
  }
  return any;
}

// Picks the smallest listed step that fits and widens the axis to whole steps. From 08:20 to 17:10
// the hours run 8 to 18, so 10 hours with step 1 give 11 ticks. maxTicks must be above 1, because
// the fallback for long ranges divides by maxTicks - 1.
THourTicks HourTicks(double xMin, double xMax, int maxTicks) {
  THourTicks t;
  // The start is cut down and the end raised to a whole hour, so the data lies inside the axis.
  const qint64 first = DaysToSeconds(xMin) / 3600, last = (DaysToSeconds(xMax) + 3599) / 3600;
  // A single point on a whole hour would give a zero width; the axis is at least one hour wide.
  const qint64 hours = std::max<qint64>(1, last - first);
  static const int steps[] = {1, 2, 3, 4, 6, 12, 24};
  qint64 step = 0;
  // The test rounds the spans down while the final count rounds them up, so there may be one tick
  // more than maxTicks: 74 hours with 25 ticks choose step 3, then 25 spans and 26 ticks.
  for (int s : steps)
    if (hours / s + 1 <= maxTicks) {
      step = s;
      break;
    }
  // No listed step fits, so whole days are used, rounded up. For 1000 hours and 25 ticks: 24 *
  // ((41 + 23) / 24) = 48 hours, which gives 21 spans and 22 ticks.
  if (step == 0)
    step = 24 * ((hours / 24 + maxTicks - 2) / (maxTicks - 1));
  const qint64 spans = (hours + step - 1) / step;
  t.StepHours = static_cast<int>(step);
  t.Count = static_cast<int>(spans + 1);
  t.Min = static_cast<double>(first * 3600) / kSecondsPerDay;
  // The end is counted in steps from the start, so the last tick falls exactly on Max, possibly
  // past the data.
  t.Max = static_cast<double>((first + spans * step) * 3600) / kSecondsPerDay;
  return t;
}

int T1Position(const TReport &report) {
  // Column 0 has no counterpart among the row values, hence the start at 1 and the shift by one: a
  // match in column 3 is value 2.
  for (size_t j = 1; j < report.Columns.size(); ++j)
    if (report.Columns[j].Name.toUpper() == QLatin1String("T1"))
      return static_cast<int>(j) - 1;
  return -1;
}

// Must run once per loaded schedule: it consumes the server's series in Temperature and puts the
// measured entries in its place. A missing T1 column is found before that, so the report is
// unchanged on failure.
bool CalcT72h(TReport &report, QString &error) {
  const int k = T1Position(report);
  if (k < 0) {
    error = QStringLiteral("В отчете прибора нет столбца \"T1\": анализ температуры теплоносителя невозможен.");
    return false;
  }
  // Moved out under its own name because the same field receives the result at the end; the index
  // below refers to positions in this series.
  const TReportTemperature server = std::move(report.Temperature);
  const TScheduleIndex index(server);
  const TReportItems &rows = report.Items;
  TReportTemperature measured(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    TReportTemperatureItem &m = measured[i];
    m.DateTime = rows[i].DateTime;
    const long s = index.Find(m.DateTime);
    m.TFlowFromSchedule = s >= 0 ? server[size_t(s)].TFlowFromSchedule : NAN;
    m.TDayFromForecast = s >= 0 ? server[size_t(s)].TDayFromForecast : NAN;
    double own = 0;
    // Earlier readings do not stand in for a missing one: the entry stays, with its time and
    // schedule, but has no mean.
    if (!Reading(rows[i], k, own)) {
      m.T72h = NAN;
      continue;
    }
    double sum = own;
    int n = 1;
    // Goes back by row position, not by clock, and stops at the first row. Readings 60, "---", 66
    // give 60 for the first row, no mean for the second and (66 + 60) / 2 = 63 for the third.
    for (size_t back = 1; back <= 2 && back <= i; ++back) {
      double v = 0;
      if (Reading(rows[i - back], k, v)) {
        sum += v;
        ++n;
      }
    }
    m.T72h = sum / n;
  }
  report.Temperature = std::move(measured);
  return true;
}

// Takes its moments from the measured entries, so CalcT72h has to come first. Hot water gets a
// pair of limits for each entry, even one without a mean; heating only where a schedule value was
// found.
TLimits BuildLimits(const TReport &report, TSystemType systemType) {
  TLimits l;
  for (const TReportTemperatureItem &t : report.Temperature) {
    if (systemType == stCH) {
      // Without a schedule there is nothing to measure against; the point gets no limits, and
      // Classify leaves it green.
      if (!Valid(t.TFlowFromSchedule))
        continue;
      l.Min.push_back({t.DateTime, 0, 0, (1 - report.TemperatureDeflex / 100) * t.TFlowFromSchedule});
      l.Max.push_back({t.DateTime, 0, 0, (1 + report.TemperatureDeflex / 100) * t.TFlowFromSchedule});
    } else {
      const qint64 s = DaysToSeconds(t.DateTime), ofDay = s - DayOfSecond(s) * kSecondsPerDayInt;
      // 05:00:00 is second 18000 and still counts as night; 05:00:01 already takes the day
      // deviation.
      const bool night = ofDay <= 5 * 3600;
      const double d = night ? report.TemperatureDeflexNight : report.TemperatureDeflexDay;
      // The deviation widens the contract's band on both sides: with 5 percent, a minimum of 60
      // and a maximum of 75 become 57 and 78.75.
      l.Min.push_back({t.DateTime, 0, 0, (1 - d / 100) * report.TemperatureMin});
      l.Max.push_back({t.DateTime, 0, 0, (1 + d / 100) * report.TemperatureMax});
    }
  }
  return l;
}

// Each mean starts green and changes only on a breach. Colours keeps one element per measured
// entry, in the same order, which AnalysisChart relies on to match them by position.
TClassification Classify(const TReportTemperature &measured, const TLimits &limits) {
  auto byTime = [](const TReportTemperature &entries) {
    // Whole seconds serve as keys, so finding the limits of a moment does not rest on comparing
    // fractional days. Several rows may share a second, hence a list of positions.
    std::unordered_map<qint64, std::vector<size_t>> m;
    for (size_t i = 0; i < entries.size(); ++i)
      m[DaysToSeconds(entries[i].DateTime)].push_back(i);
    return m;
  };
  const auto maxAt = byTime(limits.Max), minAt = byTime(limits.Min);
  TClassification c;
  c.Colours.assign(measured.size(), clGreen);
  for (size_t i = 0; i < measured.size(); ++i) {
    const TReportTemperatureItem &m = measured[i];
    // A missing mean is no deviation: it keeps the default colour and adds nothing to the
    // analysis.
    if (!Valid(m.T72h))
      continue;
    const qint64 s = DaysToSeconds(m.DateTime);
    if (auto it = maxAt.find(s); it != maxAt.end())
      for (size_t j : it->second)
        if (limits.Max[j].TFlowFromSchedule < m.T72h) {
          c.Colours[i] = clRed;
          c.Analysis.push_back({m.DateTime, m.T72h, m.T72h - limits.Max[j].TFlowFromSchedule, 1});
          // One breach per side is enough; going on would list the same point again for another
          // limit of that second.
          break;
        }
    // Not an alternative to the upper check: a point that breaches both sides is listed twice and
    // ends up blue.
    if (auto it = minAt.find(s); it != minAt.end())
      for (size_t j : it->second)
        if (limits.Min[j].TFlowFromSchedule > m.T72h) {
          c.Colours[i] = clBlue;
          // The difference is taken the other way round here, so it is positive on both sides and
          // Direction alone tells them apart.
          c.Analysis.push_back({m.DateTime, m.T72h, limits.Min[j].TFlowFromSchedule - m.T72h, -1});
          break;
        }
  }
  return c;
}

QString PointTime(double days) { return DaysToDateTime(days).toString(QStringLiteral("HH:mm dd.MM.yyyy")); }

QString PeriodLine(double up, double down) {
  return QStringLiteral("за период с ") + PointTime(up) + QStringLiteral(" по ") + PointTime(down);
}

// Two cases return false with different texts: no measured entries gives only a title, no
// deviations gives title, period and message. The period is read from the first and last entries,
// so they are expected in time order.
bool AnalisysReport(const TReportTemperature &measured, const TReportAnalysis &analysis, TAnalysisTexts &texts) {
  texts = {};
  if (measured.empty()) {
    texts.Title = QStringLiteral("Нет данных для анализа");
    return false;
  }
  int above = 0, below = 0;
  for (const TReportAnalysisItem &a : analysis)
    (a.Direction > 0 ? above : below)++;
  texts.Title = QStringLiteral("По результатам анализа температуры теплоносителя было установлено, что");
  texts.Period = QStringLiteral("за период с %1 по %2")
                     .arg(PointTime(measured.front().DateTime), PointTime(measured.back().DateTime));
  if (analysis.empty()) {
    texts.Message = QStringLiteral("отклонений от заданных условий не было");
    return false;
  }
  auto lines = [&](bool up) {
    QString out = up ? QStringLiteral("Выше заданной температуры\r\n") : QStringLiteral("Ниже заданной температуры\r\n");
    for (const TReportAnalysisItem &a : analysis)
      if ((a.Direction > 0) == up)
        out += QStringLiteral("%1 - %2°C, отклонение: %3°C\r\n")
                   .arg(PointTime(a.DateTime), Number2(a.Temperature), Number2(a.TemperatureDiff));
    return out;
  };
  texts.Message = QStringLiteral("было зафиксировано отклонение от заданных значений:\r\n");
  const QString count = QStringLiteral("    %1 — %2 раз(а)\r\n");
  if (above > 0) {
    // The first arg fills %1 and leaves %2 as the lowest marker for the number.
    texts.Message += count.arg(QStringLiteral("выше заданной температуры")).arg(above);
    texts.Text = lines(true);
  }
  if (below > 0) {
    texts.Message += count.arg(QStringLiteral("ниже заданной температуры")).arg(below);
    // The first list already ends with a line break, so this one leaves a blank line between the
    // two.
    if (above > 0)
      texts.Text += QStringLiteral("\r\n");
    texts.Text += lines(false);
  }
  texts.Message += QStringLiteral("\r\nв следующие моменты времени:");
  return true;
}

TChartSpec PlainChart(const TReport &report, const QString &place) {
  TChartSpec spec;
  switch (report._Type) {
  case rtDaily:
  case rtAny: spec.Title = QStringLiteral("Суточные отчетные данные"); break;
  case rtMonthly: spec.Title = QStringLiteral("Месячные отчетные данные"); break;
  default: spec.Title = QStringLiteral("Часовые отчетные данные"); break;
  }
  spec.Subtitle = place + QLatin1Char('\n') + PeriodLine(report.Up, report.Down);
  // The row below is read without a check, so an empty report leaves here with its titles and no
  // series.
  if (report.Items.empty())
    return spec;
  const int c = report.Items.front().Count();
  // The first row sets the number of series; a value without a column to name it is left out.
  for (int k = 0; k < c && size_t(k) + 1 < report.Columns.size(); ++k) {
    const TReportColumn &col = report.Columns[size_t(k) + 1];
    TChartSeries s;
    // A figure without a unit is named alone, not with empty brackets.
    s.Title = OperatorColumnName(col.Name) +
              (col.Value.isEmpty() ? QString() : QLatin1Char('(') + col.Value + QLatin1Char(')'));
    s.Colour = PaletteColour(size_t(k));
    s.Visible = col.Name.toUpper() == QLatin1String("T1");
    s.Width = 2;
    s.Points.reserve(report.Items.size());
    for (const TReportItem &row : report.Items) {
      double v = 0;
      // Missing readings are skipped, not plotted as zero, so series may differ in their number of
      // points.
      if (Reading(row, k, v))
        s.Points.push_back({row.DateTime, v, s.Colour});
    }
    spec.Series.push_back(std::move(s));
  }
  return spec;
}

TChartSpec AnalysisChart(const TReport &report, TSystemType systemType, const TLimits &limits,
                         const TClassification &classes, const QString &place) {
  TChartSpec spec;
  spec.Title = QStringLiteral("Анализ температуры теплоносителя");
  const QString caption = systemType == stCH
                              ? QStringLiteral("по центральному отоплению")
                              : QStringLiteral("по горячему водоснабжению (") + report.SystemHWName + QStringLiteral(") ");
  spec.Subtitle = caption + QLatin1Char('\n') + place + QLatin1Char('\n') + PeriodLine(report.Up, report.Down);
  spec.LegendCheckable = false;
  spec.LegendBottom = true;
  // With no entries there is nothing to plot, and the axis is not pinned to zero.
  spec.YMinFixed = !report.Temperature.empty();
  spec.YMaxPad = 10;
  TChartSeries measured{QStringLiteral("Фактические показания по прибору"), clGreen, true, 2, false, true, {}};
  for (size_t i = 0; i < report.Temperature.size(); ++i) {
    const TReportTemperatureItem &t = report.Temperature[i];
    // Positions follow Temperature, not the points already added, because skipped means still hold
    // a place in Colours.
    if (Valid(t.T72h))
      measured.Points.push_back({t.DateTime, t.T72h, i < classes.Colours.size() ? classes.Colours[i] : clGreen});
  }
  auto line = [&](const QString &title, TColour colour, const TReportTemperature &entries) {
    // Hot water limits jump between the night and day values, so they are drawn as steps; heating
    // limits follow the schedule as a plain line.
    TChartSeries s{title, colour, true, 1, systemType == stHW, false, {}};
    for (const TReportTemperatureItem &e : entries)
      s.Points.push_back({e.DateTime, e.TFlowFromSchedule, colour});
    return s;
  };
  spec.Series.push_back(std::move(measured));
  spec.Series.push_back(line(QStringLiteral("Максимально допустимое значение"), clRed, limits.Max));
  spec.Series.push_back(line(QStringLiteral("Минимально допустимое значение"), clBlue, limits.Min));
  return spec;
}

} // namespace charts

using namespace charts;

QString TChartAnalysis::SupportText() {
  return QStringLiteral("Служба поддержки: телефон 8 (800) 000-00-00, электронная почта support@orvent.local, "
                        "пн–пт с 9:00 до 18:00 (время местное).");
}

QString TChartAnalysis::MissingContractText() {
  return QStringLiteral("Невозможно получить данные договора на обслуживание. Пожалуйста, заполните поля в окне "
                        "\"Договор на обслуживание\".\r\n\r\nЧтобы открыть окно \"Договор на обслуживание\" кликните "
                        "правой кнопкой мыши на объекте ТСД в узле учетов и выберите пункт \"Показать договор на "
                        "обслуживание объекта\"\r\n\r\n") +
         SupportText();
}

// Fetches the report itself. The stored results are cleared and the empty description is shown
// before the fetch, so a failure does not leave the previous chart looking current. Without a
// device it returns false with an empty error text.
bool TChartAnalysis::UpdateChart(IChartView *chart, TChartType chartType, TDevice *device, TReportType reportType,
                                 TSystemType systemType, TDeviceSystem *system, double up, double down,
                                 QString &errorText) {
  errorText.clear();
  FReport = TReport();
  FSpec = TChartSpec();
  FLimits = TLimits();
  FReportAnalysis.clear();
  if (chart)
    chart->ShowChart(FSpec);
  if (!device)
    return false;
  return guardedOr(false, this, FLogs, [&] {
    // The analysis is hourly whatever type is asked for.
    if (!FCommands.GetReportForAnalysis(device, reportType, system, up, down, &FReport)) {
      errorText = QStringLiteral("Нет данных для анализа за выбранный период.");
      // The general message comes first and the driver's own reason, if it has one, on the next
      // line.
      if (!FCommands.LastError().isEmpty())
        errorText += QStringLiteral("\r\n") + FCommands.LastError();
      return false;
    }
    return Draw(chart, chartType, systemType, errorText);
  });
}

bool TChartAnalysis::UpdateChart(IChartView *chart, const TReport &report, TChartType chartType,
                                 TSystemType systemType, QString &errorText) {
  errorText.clear();
  // Draw works on this copy, because the analysis overwrites its Temperature series and the passed
  // report is const.
  FReport = report;
  FSpec = TChartSpec();
  FLimits = TLimits();
  FReportAnalysis.clear();
  return guardedOr(false, this, FLogs, [&] { return Draw(chart, chartType, systemType, errorText); });
}

bool TChartAnalysis::Draw(IChartView *chart, TChartType chartType, TSystemType systemType, QString &errorText) {
  if (FReport.Items.empty() || FReport._Type == rtNone) {
    errorText = QStringLiteral("Нет данных для анализа. Пожалуйста, загрузите отчет.");
    return false;
  }
  // The plain chart needs neither contract nor schedule, so it makes no request and leaves the
  // limits and deviations empty.
  if (chartType == ctAll) {
    FSpec = PlainChart(FReport, FPlace);
  } else {
    // Requested on each analysis, since CalcT72h turns the previous series into measured means
    // that cannot serve as a schedule.
    if (!FCommands.GetReportTemperature(&FReport)) {
      // Only the server's refusal means the contract is missing; an exchange
      // that broke off names its own reason.
      if (FCommands.TemperatureRefused())
        errorText = MissingContractText();
      else
        errorText = QStringLiteral("Не удалось получить температурный график и данные договора: ") +
                    FCommands.LastError();
      return false;
    }
    // Only heating takes its limits from the schedule; hot water uses the contract's minimum and
    // maximum and can go on with an empty series.
    if (systemType == stCH && FReport.Temperature.empty()) {
      errorText = QStringLiteral("Сервер не передал температурный график за выбранный период.");
      return false;
    }
    if (!CalcT72h(FReport, errorText))
      return false;
    FLimits = BuildLimits(FReport, systemType);
    TClassification classes = Classify(FReport.Temperature, FLimits);
    // Only the deviations are moved out; AnalysisChart below still reads the colours in classes.
    FReportAnalysis = std::move(classes.Analysis);
    FSpec = AnalysisChart(FReport, systemType, FLimits, classes, FPlace);
  }
  if (chart)
    chart->ShowChart(FSpec);
  return true;
}

bool TChartAnalysis::AnalisysReport(QString &title, QString &period, QString &message, QString &text) const {
  TAnalysisTexts t;
  // The namespace is needed: inside the class the bare name finds this method, which hides the
  // free function.
  const bool ok = charts::AnalisysReport(FReport.Temperature, FReportAnalysis, t);
  title = t.Title;
  period = t.Period;
  message = t.Message;
  text = t.Text;
  return ok;
}

bool TDriverChartCommands::GetReportForAnalysis(TDevice *device, TReportType reportType, TDeviceSystem *system,
                                                double from, double to, TReport *report) {
  // On the server's thread, into a copy: the chart keeps the old report until the new one is whole.
  return FDriver.ServeInto(QStringLiteral("Загрузка отчета…"), report, [&](TReport *into) {
    return FDriver.GetReportForAnalysis(device, reportType, system, from, to, into);
  });
}
bool TDriverChartCommands::GetReportTemperature(TReport *report) {
  return FDriver.ServeInto(QStringLiteral("Загрузка температурного графика…"), report,
                           [&](TReport *into) { return FDriver.GetReportTemperature(into); });
}
// Describes the latest temperature request, so Draw asks right after the failure, before another
// exchange.
bool TDriverChartCommands::TemperatureRefused() const { return FDriver.TemperatureRefused(); }
QString TDriverChartCommands::LastError() const { return FDriver.LastError(); }
