// orvent-cli analysis: the coolant temperature analysis of a heat meter over
// a period given to the minute, as JSON: the measured means, the limits, the
// deviations above and below and the four summary texts; --plain: the
// plain chart of the hourly report instead. --png FILE draws the chart into
// a picture (--size WxH, 1200x700 when not given).
#include "CliCommands.h"

#include "chart/ChartPicture.h"
#include "controller/FormDriverAnalysis.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

#include <cmath>

namespace {

// Both ends of the period are required: a missing option reads as empty text, which does not parse
// and is refused like a bad date. The placeholder in the usage line starts with a quote mark, so
// CheckCliArguments accepts any value for it and the form is checked here. `days` is written only
// on success.
bool CliMinute(TCliContext &c, const QString &option, double &days) {
  const QString text = CliOption(c.args, option);
  const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
  if (!t.isValid() || t.date().year() < kCliFirstYear || t.date().year() > kCliLastYear) {
    c.error = QStringLiteral("Неверная дата %1 \"%2\" (ожидается \"YYYY-MM-DD HH:MM\" с %3 по %4 год)")
                  .arg(option, text)
                  .arg(kCliFirstYear)
                  .arg(kCliLastYear);
    return false;
  }
  days = DateTimeToDays(t);
  return true;
}

// Without --size the caller's `size` stays as it was, so the caller sets the default first. After
// a refusal `size` may already hold half-read numbers and must not be used.
bool CliPictureSize(TCliContext &c, QSize &size) {
  const QString text = CliOption(c.args, QStringLiteral("--size"));
  if (text.isEmpty())
    return true;
  const QStringList parts = text.split(QLatin1Char('x'));
  bool w = false, h = false;
  // "800x600" gives two parts. "800" or "1x2x3" skips this step, leaves both flags false and is
  // refused by the same test as letters are.
  if (parts.size() == 2)
    size = QSize(parts[0].toInt(&w), parts[1].toInt(&h));
  if (!w || !h) {
    c.error = QStringLiteral("Неверный размер --size \"%1\" (ожидается \"ШИРИНАxВЫСОТА\")").arg(text);
    return false;
  }
  return true;
}

// Rounds to three decimals: 71.23456 becomes 71235 and then 71.235. JSON has no NaN or infinity,
// so those become null.
QJsonValue Number(double v) { return std::isfinite(v) ? QJsonValue(std::round(v * 1000) / 1000) : QJsonValue(); }

// The member pointer picks which value of an entry is written, so one loop serves the measured
// means and both limits.
QJsonArray Series(const TReportTemperature &entries, double TReportTemperatureItem::*field) {
  QJsonArray out;
  for (const TReportTemperatureItem &e : entries)
    out.append(QJsonObject{{QStringLiteral("DateTime"), JsonDateTime(e.DateTime)},
                           {QStringLiteral("Value"), Number(e.*field)}});
  return out;
}

// The period and the picture's size, before connecting.
bool CheckAnalysis(TCliContext &c) {
  // The parsed values are dropped here, only their validity counts; Analysis reads them again.
  double from = 0, to = 0;
  if (!CliMinute(c, QStringLiteral("--from"), from) || !CliMinute(c, QStringLiteral("--to"), to))
    return false;
  // Equal ends pass: a period may start and end in the same minute.
  if (to < from) {
    c.error = QStringLiteral("Дата окончания периода раньше даты начала");
    return false;
  }
  QSize size(1200, 700);
  return CliPictureSize(c, size);
}

// Reads the options, finds the meter, lets TChartAnalysis build the chart and its report, then
// writes the picture and the JSON from that one result.
bool Analysis(TCliContext &c) {
  TTerminals terminals;
  TDevice *device = nullptr;
  TDeviceSystem *system = nullptr;
  double from = 0, to = 0;
  // Once this check has passed, the same parsing below cannot fail, which is why the results of
  // CliMinute and CliPictureSize are ignored there.
  if (!CheckAnalysis(c))
    return false;
  CliMinute(c, QStringLiteral("--from"), from);
  CliMinute(c, QStringLiteral("--to"), to);
  const QString picture = CliOption(c.args, QStringLiteral("--png"));
  QSize size(1200, 700);
  CliPictureSize(c, size);
  // `device` and `system` point into `terminals`, so the list must stay alive and unchanged to the
  // end. The last argument also refuses meters whose reports cannot be decoded.
  if (!FindMeter(c, terminals, device, system, true))
    return false;
  const TSystemType systemType = c.args.contains(QStringLiteral("--hot-water")) ? stHW : stCH;
  const bool plain = c.args.contains(QStringLiteral("--plain"));
  TDriverChartCommands commands(c.driver);
  TChartAnalysis analysis(commands, c.driver.Logs());
  // FindMeter gives the meter but not its terminal. Comparing addresses finds it because `device`
  // points into this same list; with a copy of the list nothing would match.
  for (const TTerminal &t : terminals)
    for (const TDevice &d : t.Devices)
      if (&d == device)
        analysis.SetPlace(TFormDriverAnalysis::Place(&t));
  QString error;
  if (!analysis.UpdateChart(nullptr, plain ? ctAll : ctAnalysisTemperature, device, rtHour, systemType, system, from,
                            to, error)) {
    c.error = error;
    return false;
  }
  // The picture is written before any JSON is built, so a failed save ends the command without
  // output.
  if (!picture.isEmpty() && !SaveChartPicture(analysis.Spec(), size, picture, c.error))
    return false;
  const TReport &r = analysis.Report();
  if (plain) {
    QJsonArray series;
    for (const charts::TChartSeries &s : analysis.Spec().Series)
      series.append(s.Title);
    c.output = QJsonObject{{QStringLiteral("System"), system->Name},
                           {QStringLiteral("Up"), JsonDateTime(r.Up)},
                           {QStringLiteral("Down"), JsonDateTime(r.Down)},
                           {QStringLiteral("Rows"), qint64(r.Items.size())},
                           {QStringLiteral("Series"), series}};
    return true;
  }
  QJsonArray above, below;
  // Only a positive Direction counts as above; zero and negative ones go to `below`.
  for (const TReportAnalysisItem &a : analysis.ReportAnalysis())
    (a.Direction > 0 ? above : below)
        .append(QJsonObject{{QStringLiteral("DateTime"), JsonDateTime(a.DateTime)},
                            {QStringLiteral("Temperature"), Number(a.Temperature)},
                            {QStringLiteral("TemperatureDiff"), Number(a.TemperatureDiff)}});
  QString title, period, message, text;
  analysis.AnalisysReport(title, period, message, text);
  // The limits are lists of the same item type with their value in TFlowFromSchedule, so Series
  // writes them as it writes T72h.
  c.output = QJsonObject{
      {QStringLiteral("System"), system->Name},
      {QStringLiteral("SystemType"), systemType == stHW ? QStringLiteral("ГВС") : QStringLiteral("ЦО")},
      {QStringLiteral("Up"), JsonDateTime(r.Up)},
      {QStringLiteral("Down"), JsonDateTime(r.Down)},
      {QStringLiteral("T72h"), Series(r.Temperature, &TReportTemperatureItem::T72h)},
      {QStringLiteral("Min"), Series(analysis.Limits().Min, &TReportTemperatureItem::TFlowFromSchedule)},
      {QStringLiteral("Max"), Series(analysis.Limits().Max, &TReportTemperatureItem::TFlowFromSchedule)},
      {QStringLiteral("Above"), above},
      {QStringLiteral("Below"), below},
      {QStringLiteral("Title"), title},
      {QStringLiteral("Period"), period},
      {QStringLiteral("Message"), message},
      {QStringLiteral("Text"), text},
  };
  return true;
}

} // namespace

// --hot-water and --plain are switches because the word after each is another option; a plain word
// put there would become a required value.
ORVENT_CLI_COMMAND_CHECKED("analysis",
                   "analysis --device RID --system NAME --from \"YYYY-MM-DD HH:MM\" --to \"YYYY-MM-DD HH:MM\" [--hot-water] "
                   "[--plain] [--png FILE [--size WxH]]",
                   Analysis, CheckAnalysis)
