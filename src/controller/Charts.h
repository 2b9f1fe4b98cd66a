#pragma once
// Time charts of a report and the coolant temperature analysis, without
// widgets: the logic builds a chart description (TChartSpec) that the
// renderer in the window layer draws, and the deviations with their texts.
#include "core/Logs.h"
#include "core/Object.h"
#include "core/Types.h"
#include "core/TypesReport.h"

#include <QString>

#include <vector>

namespace charts {

// Colours as 0xRRGGBB.
using TColour = quint32;
inline constexpr TColour clGreen = 0x008000;
inline constexpr TColour clRed = 0xFF0000;
inline constexpr TColour clBlue = 0x0000FF;

// The fixed palette of the plain chart: neighbours differ clearly.
TColour PaletteColour(size_t index);

struct TChartPoint {
  double X = 0; // day count
  double Y = 0;
  TColour Colour = 0;
};

struct TChartSeries {
  QString Title;
  TColour Colour = 0;
  bool Visible = true;
  int Width = 1;
  bool Stairs = false;
  // Points drawn as markers in their own colours (the measured series).
  bool Marked = false;
  std::vector<TChartPoint> Points;
};

struct TChartSpec {
  QString Title;
  QString Subtitle; // lines joined with "\n"
  bool LegendCheckable = true;
  bool LegendBottom = false;
  bool YMinFixed = true; // at 0
  double YMaxPad = 1;    // added to the greatest value for the top of the axis
  std::vector<TChartSeries> Series;
  bool Empty() const { return Series.empty(); }
  // The data range over every series; false when there are no points.
  bool Range(double &xMin, double &xMax, double &yMax, bool visibleOnly = false) const;
};

// Ticks of a time axis on whole hours, at most about `maxTicks`: the step is
// a whole number of hours (1, 2, 3, 6, 12, 24, then whole days).
struct THourTicks {
  double Min = 0, Max = 0; // aligned to whole hours
  int Count = 2;           // ticks including both ends
  int StepHours = 1;
};
THourTicks HourTicks(double xMin, double xMax, int maxTicks = 25);

// The first column named "T1" (any case, from column 1 on); its value
// position in a row, or -1.
int T1Position(const TReport &report);

// The measured means: Temperature gets one entry per report row with the
// row's date-time; T72h is the mean of the row's value and the valid values
// of the two rows before it (NaN when the row's own value is missing);
// TFlowFromSchedule and TDayFromForecast come from the server's series entry
// of the same hour, else of the same day (NaN when the day has none).
// False, with `error`, when the report has no "T1" column.
bool CalcT72h(TReport &report, QString &error);

struct TLimits {
  TReportTemperature Min, Max;
};
// The limits of every measured point (after CalcT72h): heating from the
// schedule of its hour or day and the deviation in percent; hot water from
// the contract's minimum and maximum with the night deviation for
// 00:00..05:00 inclusive and the day deviation otherwise.
TLimits BuildLimits(const TReport &report, TSystemType systemType);

struct TClassification {
  std::vector<TColour> Colours; // one per measured entry
  TReportAnalysis Analysis;
};
// Checks each measured mean against the limit entries of the same second.
TClassification Classify(const TReportTemperature &measured, const TLimits &limits);

struct TAnalysisTexts {
  QString Title, Period, Message, Text;
};
// The summary of an analysis; false when there is nothing to list.
bool AnalisysReport(const TReportTemperature &measured, const TReportAnalysis &analysis, TAnalysisTexts &texts);

// The chart of every value column; the "T1" series alone starts visible.
TChartSpec PlainChart(const TReport &report, const QString &place);
// The measured means with their colours and the two limit lines.
TChartSpec AnalysisChart(const TReport &report, TSystemType systemType, const TLimits &limits,
                         const TClassification &classes, const QString &place);

// The subtitle line of the period.
QString PeriodLine(double up, double down);
// "hh:mm dd.MM.yyyy".
QString PointTime(double days);

} // namespace charts

// What the analysis needs from the driver (the real one or a test's).
class IChartCommands {
public:
  virtual ~IChartCommands() = default;
  virtual bool GetReportForAnalysis(TDevice *device, TReportType reportType, TDeviceSystem *system, double from,
                                    double to, TReport *report) = 0;
  virtual bool GetReportTemperature(TReport *report) = 0;
  // The server refused 1306 (no contract or schedule), as opposed to a
  // failed exchange.
  virtual bool TemperatureRefused() const = 0;
  virtual QString LastError() const = 0;
};

// Where a chart is drawn.
class IChartView {
public:
  virtual ~IChartView() = default;
  virtual void ShowChart(const charts::TChartSpec &spec) = 0;
};

// The charts of one window: its own report, series and deviations.
class TChartAnalysis : public TObject {
  ORVENT_OBJECT(TChartAnalysis, "uCore.FormDriver.Charts")
public:
  explicit TChartAnalysis(IChartCommands &commands, TLogs *logs = nullptr) : FCommands(commands), FLogs(logs) {}

  // The support contact appended to the missing-contract text.
  static QString SupportText();
  static QString MissingContractText();

  // Fetches the hourly report of the period and builds either chart; the
  // chart is drawn on `chart` when given. False with ErrorText for the
  // operator.
  bool UpdateChart(IChartView *chart, TChartType chartType, TDevice *device, TReportType reportType,
                   TSystemType systemType, TDeviceSystem *system, double up, double down, QString &errorText);
  // The same on a report already loaded (no fetch).
  bool UpdateChart(IChartView *chart, const TReport &report, TChartType chartType, TSystemType systemType,
                   QString &errorText);
  bool AnalisysReport(QString &title, QString &period, QString &message, QString &text) const;

  // The label of the terminal shown under the title.
  void SetPlace(const QString &place) { FPlace = place; }
  const TReport &Report() const { return FReport; }
  const charts::TChartSpec &Spec() const { return FSpec; }
  const charts::TLimits &Limits() const { return FLimits; }
  const TReportAnalysis &ReportAnalysis() const { return FReportAnalysis; }

private:
  bool Draw(IChartView *chart, TChartType chartType, TSystemType systemType, QString &errorText);

  IChartCommands &FCommands;
  TLogs *FLogs = nullptr;
  QString FPlace;
  TReport FReport;
  charts::TChartSpec FSpec;
  charts::TLimits FLimits;
  TReportAnalysis FReportAnalysis;
};

class TDriverClient;
// The driver's commands for the analysis.
class TDriverChartCommands : public IChartCommands {
public:
  explicit TDriverChartCommands(TDriverClient &driver) : FDriver(driver) {}
  bool GetReportForAnalysis(TDevice *device, TReportType reportType, TDeviceSystem *system, double from, double to,
                            TReport *report) override;
  bool GetReportTemperature(TReport *report) override;
  bool TemperatureRefused() const override;
  QString LastError() const override;

private:
  TDriverClient &FDriver;
};
