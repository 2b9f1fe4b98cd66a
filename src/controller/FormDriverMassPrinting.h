#pragma once
// The logic of the mass printing window without its widgets: which ticked
// nodes are printed for the chosen meter kind, the run's job from the
// window's choices, and the texts of its progress.
#include "controller/MassPrint.h"

#include <QString>
#include <QStringList>

#include <vector>

// A ticked node of the tree: a meter, or a pulse channel of its meter.
struct TTickedNode {
  TDevice *Device = nullptr;
  TPulseChannel *Channel = nullptr;
};

// What the window's controls say when the run starts.
struct TMassPrintingChoice {
  int MeterKind = 0; // cbbTreeMeterFilter: heat meters, electricity meters, pulse counters
  QString SystemText;
  int SystemIndex = -1;
  QString SystemLabel; // the caption in front of cbbSystems
  TReportType Type = rtDaily;
  double Up = 0;
  double Down = 0;
  bool ToFiles = false;
  QString Folder;
  TFileFormat Format = TFileFormat::Pdf;
  QString TemplatesPath;
};

class TFormDriverMassPrinting {
public:
  // The items of cbbTreeMeterFilter and cbbSystems.
  static QStringList MeterKinds();
  static QStringList ParameterGroups();
  // The ticked meters (kinds 0 and 1) or pulse channels (kind 2) of the
  // kind, each once, in tree order.
  static std::vector<TMassPrintMeter> MetersOfKind(const std::vector<TTickedNode> &ticked, int kind);
  // The run's job; false with the operator's text (`warning`: a box with
  // the warning icon rather than the error icon).
  static bool BuildJob(const TMassPrintingChoice &choice, const std::vector<TTickedNode> &ticked, TMassPrintJob &job,
                       QString &error, bool &warning);
  // "Печать 3 из 10: <meter>" before a meter.
  static QString ProgressText(const TMassPrint &run);
  // The end of the run: how many were printed or saved, failed, cancelled.
  static QString SummaryText(const TMassPrint &run);
};
