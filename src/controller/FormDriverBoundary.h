#pragma once
// The logic of the value bounds window ("Анализ отчетных данных") and of the
// meter parameters window ("Параметры прибора"). Each works on its own copy
// of the meter and report, so neither changes the main window's report.
#include "core/Types.h"
#include "core/TypesReport.h"

#include <QString>

#include <functional>
#include <vector>

class TDriverClient;

class IBoundaryCommands {
public:
  virtual ~IBoundaryCommands() = default;
  virtual bool GetBoundary(TDevice *device, TReport *report, TColumnsBoundary *boundary) = 0;
  virtual bool SetBoundary(TDevice *device, TReport *report, const TColumnsBoundary *boundary) = 0;
  virtual bool GetReportParams(TReport *report) = 0;
  virtual bool SetReportParams(TDevice *device, const TReportParams *params) = 0;
  virtual QString LastError() const = 0;
};

class TDriverBoundaryCommands : public IBoundaryCommands {
public:
  explicit TDriverBoundaryCommands(TDriverClient *driver) : FDriver(driver) {}
  bool GetBoundary(TDevice *device, TReport *report, TColumnsBoundary *boundary) override;
  bool SetBoundary(TDevice *device, TReport *report, const TColumnsBoundary *boundary) override;
  bool GetReportParams(TReport *report) override;
  bool SetReportParams(TDevice *device, const TReportParams *params) override;
  QString LastError() const override;

private:
  TDriverClient *FDriver;
};

// One row of the bounds grid.
struct TBoundaryRow {
  int ID = 0; // index of the entry
  QString Name;
  double Min = 0, Max = 0;
  bool Known = false; // the server keeps bounds for it (else 0 and 0)
};

// A value outside its bounds, as the deviation list shows it.
struct TDeviation {
  QString Date;
  QString Value;
  QString Difference; // "+2.500" above the maximum, "-1.000" below the minimum
  bool Above = false;
};
struct TDeviationGroup {
  QString Header; // По параметру "T1"
  std::vector<TDeviation> Items;
};

enum TBoundaryChange {
  bcChanged,  // the entry took the value
  bcRestored, // the operator chose the old value back
  bcInvalid,  // the entry took the value, which contradicts the other bound
  bcRefused,  // not a number, or no such entry
};

class TBoundaryPresenter {
public:
  // The question "…Восстановить старое значение?": true for OK (restore).
  using TAskRestore = std::function<bool(const QString &text)>;

  // `report` is the loaded report (its meter, type, columns and rows).
  TBoundaryPresenter(IBoundaryCommands &commands, const TReport &report);

  // Loads the bounds of the report's columns. False with LastError; the
  // grid is then empty and nothing can be saved.
  bool UpdateBoundary();
  bool Loaded() const { return FLoaded; }
  // The grid: every column but the date and the abnormal-situation columns.
  std::vector<TBoundaryRow> Rows() const;
  // An edit of a row's Min (or Max): an empty text is 0; a minimum above the
  // maximum (or the reverse) asks whether to restore the old value.
  // `shown` gets the value the cell should show.
  TBoundaryChange ChangeBoundary(int id, bool max, const QString &text, const TAskRestore &ask, double &shown);
  // Stores the bounds; refused while a row has its minimum above its maximum.
  bool SaveBoundary();
  // The report values outside their bounds, one group per column that has
  // bounds and values outside them.
  std::vector<TDeviationGroup> CheckBoundary() const;
  const QString &LastError() const { return FError; }
  const TReport &Report() const { return FReport; }
  const TDevice &Device() const { return FDevice; }

  static const QString kMinAboveMax;
  static const QString kMaxBelowMin;

private:
  IBoundaryCommands &FCommands;
  TDevice FDevice;
  TReport FReport;
  TColumnsBoundary FBoundary;
  bool FLoaded = false;
  QString FError;
};

// A row of the parameters grid.
struct TPropertyRow {
  QString Name;
  QString Value;
};

class TPropertiesPresenter {
public:
  // `system` is the meter's system the parameters are read for (the first
  // one when none is given).
  TPropertiesPresenter(IBoundaryCommands &commands, const TDevice &device, const TDeviceSystem *system);

  // Reads the parameters into the rows the meter's model shows. False with
  // LastError.
  bool UpdateProperties();
  bool Editing() const;
  // Why loaded parameters are shown read-only; empty while they can be
  // edited or were not loaded.
  QString ReadOnlyReason() const;
  const std::vector<TPropertyRow> &Rows() const { return FRows; }
  // Stores the edited rows over the loaded parameters: every field the
  // window does not show travels as it was loaded.
  bool SaveProperties(const std::vector<TPropertyRow> &rows);
  const TReportParams &Params() const { return FReport.Params; }
  const QString &LastError() const { return FError; }
  // "<group> <model>, <terminal's full label>".
  QString DeviceText() const;

private:
  IBoundaryCommands &FCommands;
  TDevice FDevice;
  TDeviceSystem FSystem;
  TReport FReport;
  std::vector<TPropertyRow> FRows;
  bool FLoaded = false;
  QString FError;
};
