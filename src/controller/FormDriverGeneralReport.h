#pragma once
// The logic of the summary report window ("Сводный отчет"): which ticked
// meters and channels make up the summary of a meter kind, the period, when
// the shown report no longer matches the options, the fetch into the
// controller's general report and its export. No widgets: the window hands
// in the ticked nodes and shows what comes back.
#include "core/TreeShowFilter.h"
#include "core/Types.h"

#include <QString>
#include <QStringList>

#include <vector>

class TFormDriverClient;

// A fully ticked node of the window's tree, in tree order: a meter node gives
// its meter, a pulse-channel node its channel; other nodes give neither.
struct TCheckedNode {
  TDevice *Device = nullptr;
  TPulseChannel *Channel = nullptr;
};

// What a summary is asked for: copies of the records, in tree order.
struct TGeneralSelection {
  TReportGeneralType Type = rgtNone;
  TDevices Devices;
  TPulseChannels Channels;
  bool Empty() const { return Devices.empty() && Channels.empty(); }
};

class TFormDriverGeneralReport {
public:
  // The window's messages.
  static QString JoinErrorText();   // "Произошла ошибка объединения данных."
  static QString StaleExportText(); // "Печать невозможна. ..."
  static QString NothingTickedText();

  explicit TFormDriverGeneralReport(TFormDriverClient *controller);
  TFormDriverGeneralReport(const TFormDriverGeneralReport &) = delete;
  TFormDriverGeneralReport &operator=(const TFormDriverGeneralReport &) = delete;

  // The meters a summary of `kind` takes from the ticked nodes: heat meters
  // from meter nodes; electricity meters from meter nodes and electricity
  // channels from channel nodes; water channels from channel nodes. Each
  // record once, in tree order. Other kinds have no summary (rgtNone).
  static TGeneralSelection Collect(const std::vector<TCheckedNode> &nodes, TTreeShowMeterFilter kind);
  // Electricity and water summaries take their period with times of day;
  // heat summaries take a report type and a parameter group instead.
  static bool KindUsesTimes(TTreeShowMeterFilter kind);
  // The date of `date` at the time of day of `timeOfDay`.
  static double Moment(double date, double timeOfDay);
  // The parameter groups a heat summary is asked for.
  static QStringList SystemNames();
  // The start of a period when the kind turns to electricity or water: a
  // day before the end when both are the same moment.
  static double StartForTimedKinds(double up, double down);

  // Whether the options changed since the shown report was fetched (also
  // before the first fetch): the export then refuses.
  bool Stale() const { return FStale; }
  void MarkStale() { FStale = true; }

  // Fetches the summary of the ticked nodes into the controller's general
  // report. On false the report is cleared and Reason() says why.
  bool Fetch(const std::vector<TCheckedNode> &nodes, TTreeShowMeterFilter kind, TReportType type,
             const QString &systemName, double from, double to);
  const QString &Reason() const { return FReason; }
  TReport &Report() const;

  // The window closes: the report's rows point into its lists and at the
  // group record, which go with it. (Not from a destructor: the controller
  // may be gone when the main window takes its windows along.)
  void Release();

  // Preview of the fetched summary; false with `errorText` (empty when
  // there is nothing to say).
  bool Export(const QString &templatesPath, QString &errorText);

private:
  TFormDriverClient *FController = nullptr;
  // Stands for the whole group in the heat request: the summary code.
  TDevice FDevice;
  bool FStale = true;
  QString FReason;
};
