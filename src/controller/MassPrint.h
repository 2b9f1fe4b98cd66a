#pragma once
// Mass printing: one report per ticked meter (or pulse channel), fetched for
// the same period and printed through the single-report path of the
// controller (its checks, its layout by model, its print options per
// group), to the printer of each meter's group or to files in one folder.
// One meter per Next(): the caller runs the steps and may stop between them.
#include "core/Object.h"
#include "core/TypesReport.h"
#include "print/Print.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class TFormDriverClient;

// A ticked meter, or one pulse channel of it.
struct TMassPrintMeter {
  TDevice *Device = nullptr;
  TPulseChannel *Channel = nullptr;
};

struct TMassPrintJob {
  std::vector<TMassPrintMeter> Meters;
  int ParameterGroup = 1; // "Группа параметров N": the meter's system N
  TReportType Type = rtDaily;
  double Up = 0;
  double Down = 0;
  bool ToFiles = false; // else the printer of each meter's group
  QString Folder;
  TFileFormat Format = TFileFormat::Pdf;
  QString TemplatesPath;
};

enum class TMassPrintState { Printed, Saved, Failed, Cancelled };

struct TMassPrintResult {
  TMassPrintMeter Meter;
  QString Caption; // "<address> <model> №<serial>"
  TMassPrintState State = TMassPrintState::Failed;
  QString File;    // the file written
  QString Reason;  // why it was not printed
  bool Ok() const { return State == TMassPrintState::Printed || State == TMassPrintState::Saved; }
  // What the result list shows: "Напечатан", the file name, or the reason.
  QString Text() const;
};

class TMassPrint : public TObject {
  ORVENT_OBJECT(TMassPrint, "uMassPrinting.Run")
public:
  explicit TMassPrint(TFormDriverClient *formDriver);
  ~TMassPrint() override;

  const QString &LastError() const { return FError; }

  // Checks the job and starts a run; false with LastError (nothing ticked,
  // no folder...). The questions of the layouts are asked through the
  // controller's print output, once per family and question.
  bool Start(const TMassPrintJob &job);
  // Prints the next meter; false when the run is over (done or cancelled).
  bool Next();
  bool Running() const { return FRunning; }
  // The meter Next() prints, from 0; Count() when done.
  int Position() const { return static_cast<int>(FResults.size()); }
  int Count() const { return static_cast<int>(FJob.Meters.size()); }
  const std::vector<TMassPrintMeter> &Meters() const { return FJob.Meters; }
  // The run ends before the next meter; the rest is listed as cancelled.
  void Cancel();
  const std::vector<TMassPrintResult> &Results() const { return FResults; }
  // "<family>: <question> — Да/Нет", one line per question answered.
  QStringList Answers() const;

  // "<address> <model> №<serial>" of a meter or pulse channel.
  static QString Caption(const TMassPrintMeter &meter);
  // "<model> №<serial>" (and the channel's name): the meter without its
  // address, as the result list shows it beside the file.
  static QString MeterText(const TMassPrintMeter &meter);
  // The period as a file name shows it: "MM.yyyy" for daily reports...
  static QString PeriodText(TReportType type, double up, double down);
  // A file name safe on the file system: no '/', '\' or control
  // characters, no leading dot, not too long; `suffix` without the dot.
  static QString SafeFileName(const QString &base, const QString &suffix);
  // `name` in `folder`, or "<stem> (2).<suffix>"... when that exists.
  static QString UniquePath(const QString &folder, const QString &name);

private:
  class TOutput;
  TMassPrintResult PrintOne(const TMassPrintMeter &meter);

  TFormDriverClient *FFormDriver = nullptr;
  TMassPrintJob FJob;
  std::vector<TMassPrintResult> FResults;
  bool FRunning = false;
  bool FCancel = false;
  QString FError;
  // Answers by "<layout class>\n<question>", and the order they came in.
  QHash<QString, bool> FAnswers;
  QStringList FAnswerOrder;
};
