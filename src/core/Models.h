#pragma once
// The model table: what the workstation knows about each meter model, one row
// per device type code. Whatever depends on the model code is read from here;
// only a family's own sources (decoder, print layout, the demo server's data)
// keep what is particular to their models.
#include "core/Types.h"
#include "core/TypesReport.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

// How a meter's system is named in a list.
enum TSystemCaption : quint8 {
  scEmpty,        // nothing (no model)
  scName,         // the system's Name
  scNameUserKind, // Name (UserType), or Name (_Type) when the operator named none
  scNameKind,     // Name (_Type)
};

// The places that name a meter's systems. Each has its own code list, so each
// keeps its own rule per model.
enum TSystemCaptionContext : quint8 {
  sccChooser, // the report view: the system chooser and the report header
  sccRecord,  // the device record (TDevice::SystemToStr)
  sccHint,    // the system list of the meter hint
};
inline constexpr int kSystemCaptionContexts = 3;

// The period of the latest-readings request.
enum TLastDataPeriod : quint8 {
  ldpToday,         // today's midnight at both ends
  ldpReport,        // the report's own start and end
  ldpFromDayBefore, // from the day before the report's start to its end
};

// A row of the meter parameters window: its caption, the parameter set it
// shows (0 the first, 1 the second) and the set's field.
struct TParamRow {
  QString Caption;
  int Set = 0;
  QString TReportParam::*Field = nullptr;
};
// The device type code of the summary report: no meter has it; a record of
// this code stands in for the whole group where a meter is expected.
inline constexpr quint8 kSummaryModel = 255;

struct TModel {
  quint8 Code = 0;
  QString Name = QStringLiteral("Неизвестно");
  // The family whose sources serve the model (src/supported/<Family>, ...).
  QString Family = {};
  // The group the server files the model's meters under; the summary
  // pseudo-device has none.
  TDeviceGroup Group = dvgNone;
  int PrintGroup = -1; // ID of its row in DevicesGroups(); -1: none
  QString ChooserLabel = {}; // label above the system chooser; empty: none
  std::array<TSystemCaption, kSystemCaptionContexts> Captions = {scName, scName, scName};
  bool ColumnChoice = false; // the report view offers a column choice kept by the server
  qint64 MissingMarker = kMissingMarker;
  // Printing a daily or arbitrary-period report is refused when the latest
  // readings cannot be fetched.
  bool PrintNeedsLastData = false;
  // Daily, monthly and arbitrary reports are asked from midnight of their
  // first day, not from the day before.
  bool ReportFromMidnight = false;
  QString LastDataWord = QStringLiteral("Часовой"); // archive word of the latest readings
  TLastDataPeriod LastDataPeriod = ldpToday;
  bool SystemsCommand = false; // the single-meter systems request is served
  // The workstation turns the model's report answers into figures; false for
  // a model it only lists (its reports would show nothing but markers).
  bool Decoded = true;
  // The folder under the print templates that holds the family's templates.
  QString TemplateFolder = {};
  // The rows of the meter parameters window (none for most models) and
  // whether the operator may change them and store them on the server.
  std::vector<TParamRow> ParamRows = {};
  bool ParamsEditable = false;

  TSystemCaption Caption(TSystemCaptionContext context) const { return Captions[context]; }
};

// The row of a code. Code 0 (no model) has a row of its own; codes without a
// model share a row named "Неизвестно".
const TModel &ModelOf(int code);
// The operator's name of a report column of the code's meters: the server's
// Latin field names become Russian, other names stay as they are.
QString OperatorColumnName(const QString &name);
// As above for a column of `device`'s report: a pulse input's column is
// headed by the name the operator gave the channel, where there is one.
QString OperatorColumnName(const TDevice *device, const QString &name);
// The rows of the models, code 0 left out, in code order.
const std::vector<TModel> &Models();
// A system's name as `context` shows it for meters of the code.
QString SystemCaption(const TDeviceSystem &system, int code, TSystemCaptionContext context);

// The print groups (models that share one print layout), in ID order, each
// listing its members from the table; code 0 prints with group 0.
const std::vector<TDevicesGroup> &PrintGroups();
// The print group of the code, or nullptr.
const TDevicesGroup *FindPrintGroup(int code);

// The rows of the meter parameters window for the code (none for most).
inline const std::vector<TParamRow> &ParamRows(int code) { return ModelOf(code).ParamRows; }
// The operator may change the meter's parameters and store them on the server.
inline bool ParamsEditable(int code) { return ModelOf(code).ParamsEditable; }
