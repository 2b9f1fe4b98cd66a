#pragma once
// The logic of the window "Графики и анализ": the chosen meter's systems,
// the checks before a show, the period to the minute, and the window's own
// charts. Nothing here touches the main window's report or system list.
#include "controller/Charts.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <memory>
#include <vector>

class TFormDriverClient;

class TFormDriverAnalysis {
public:
  // `commands`: the driver of `formDriver` when null.
  explicit TFormDriverAnalysis(TFormDriverClient *formDriver, IChartCommands *commands = nullptr);
  ~TFormDriverAnalysis();

  static QString HelpCaption();
  static QString HelpInfo();
  static QString NoDeviceText();
  // `groupCaption`: the caption of the system group box.
  static QString NoSystemText(const QString &groupCaption);

  // The meter of the selected node (null for any other node) and the label
  // of its terminal for the chart; the captions of its systems, and the
  // caption of the system group box in `caption`.
  QStringList SelectDevice(TDevice *device, const QString &place, QString &caption);
  TDevice *Device() const { return FDevice; }
  // Which radio a chosen system checks: the first system heating, the
  // second hot water, none for the others.
  static bool HeatingSystem(int index) { return index == 0; }
  static bool HotWaterSystem(int index) { return index == 1; }
  // The terminal's label under the chart's title: with its address when the
  // tree has linked one, else the object and the serial.
  static QString Place(const TTerminal *terminal);
  // A picker's date with its time of day, to the minute.
  static double Moment(const QDate &date, const QTime &time);

  // Fetches the hourly report of [up, down] for the system at
  // `systemIndex` and draws the plain chart or the analysis on `chart`;
  // false with the text for the operator's error box.
  bool Show(IChartView *chart, int systemIndex, const QString &groupCaption, double up, double down, bool analysis,
            bool hotWater, QString &error);
  // The summary of the last analysis (empty texts after a plain chart).
  charts::TAnalysisTexts Texts() const;
  // The charts of the last show.
  const TChartAnalysis *Charts() const { return FCharts.get(); }

private:
  TFormDriverClient *FFormDriver;
  std::unique_ptr<IChartCommands> FOwnCommands;
  std::unique_ptr<TChartAnalysis> FCharts;
  TDevice *FDevice = nullptr;
  std::vector<TDeviceSystem *> FSystems;
  bool FAnalysed = false;
};
