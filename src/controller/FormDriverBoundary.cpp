/*
 * Holds the logic of two editors, one for column bounds and one for meter parameters, each working
 * on its own copy of the meter and report. Both follow the same path: load through the command
 * interface, edit, then save, and a save is refused until a load has succeeded. The small driver
 * class at the top carries those commands to the real driver. The bounds editor can also list the
 * report's readings that fall outside the loaded bounds.
 */
#include "controller/FormDriverBoundary.h"

#include "controller/Labels.h"
#include "core/FormatSettings.h"
#include "core/Models.h"
#include "driver/DriverClient.h"

// ------------------------------------------------------------ driver seam

bool TDriverBoundaryCommands::GetBoundary(TDevice *device, TReport *report, TColumnsBoundary *boundary) {
  // Loads go through ServeInto, which hands the lambda the object to fill; saves only need a
  // success flag and use Serve.
  return FDriver->ServeInto(QStringLiteral("Загрузка границ значений…"), boundary,
                           [&](TColumnsBoundary *b) { return FDriver->GetBoundary(device, report, b); });
}
bool TDriverBoundaryCommands::SetBoundary(TDevice *device, TReport *report, const TColumnsBoundary *boundary) {
  return FDriver->Serve(QStringLiteral("Сохранение границ значений…"),
                       [&] { return FDriver->SetBoundary(device, report, boundary); });
}
bool TDriverBoundaryCommands::GetReportParams(TReport *report) {
  return FDriver->ServeInto(QStringLiteral("Загрузка параметров прибора…"), report,
                           [&](TReport *r) { return FDriver->GetReportParams(r); });
}
bool TDriverBoundaryCommands::SetReportParams(TDevice *device, const TReportParams *params) {
  return FDriver->Serve(QStringLiteral("Сохранение параметров прибора…"),
                       [&] { return FDriver->SetReportParams(device, params); });
}
QString TDriverBoundaryCommands::LastError() const { return FDriver->LastError(); }

// ------------------------------------------------------------ bounds

namespace {
// Columns named here are hidden from the bounds table and skipped by the deviation check, but they
// keep their place in FBoundary. The match is exact, including case.
bool NotBounded(const QString &name) {
  return name == QStringLiteral("Дата") || name == QStringLiteral("Date") || name == QStringLiteral("HC");
}

// Three decimals with the operator's separator.
QString Fixed3(double v) {
  QString text = QString::number(v, 'f', 3);
  text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
  return text;
}

// Rounds by way of text, so 1.23456 becomes 1.235. Both conversions use a point, whatever the
// operator's separator is.
double Rounded3(double v) { return QString::number(v, 'f', 3).toDouble(); }
} // namespace

const QString TBoundaryPresenter::kMinAboveMax =
    QStringLiteral("Минимальное значение больше максимального, корректная работа невозможна!\r\n"
                   "Восстановить старое значение?");
const QString TBoundaryPresenter::kMaxBelowMin =
    QStringLiteral("Максимальное значение меньше минимального, корректная работа невозможна!\r\n"
                   "Восстановить старое значение?");

TBoundaryPresenter::TBoundaryPresenter(IBoundaryCommands &commands, const TReport &report)
    : FCommands(commands), FReport(report) {
  if (report.Device)
    FDevice = *report.Device;
  // The copied report still points at the caller's meter; it is turned to the presenter's own
  // copy. Without a meter it stays null, which UpdateBoundary refuses.
  FReport.Device = report.Device ? &FDevice : nullptr;
  // The chooser's system belongs to the main window's lists.
  FReport.System = nullptr;
}

// FLoaded drops first, so after any failure editing, checking and saving stay blocked until a
// later load succeeds. The answer is read into a local list, which replaces FBoundary only on
// success.
bool TBoundaryPresenter::UpdateBoundary() {
  FLoaded = false;
  FError.clear();
  TColumnsBoundary read;
  if (!FReport.Device || FReport.Columns.empty()) {
    FError = QStringLiteral("Нет загруженного отчета");
    return false;
  }
  if (!FCommands.GetBoundary(FReport.Device, &FReport, &read)) {
    FError = FCommands.LastError();
    FBoundary.clear();
    return false;
  }
  FBoundary = std::move(read);
  FLoaded = true;
  return true;
}

// Each row carries its index in FBoundary, not its row number, and ChangeBoundary expects that
// index back. With columns "Date", "A", "HC", "B" the rows carry 1 and 3. Rounding affects only
// the rows; the stored bounds keep their precision.
std::vector<TBoundaryRow> TBoundaryPresenter::Rows() const {
  std::vector<TBoundaryRow> rows;
  for (size_t i = 0; i < FBoundary.size(); ++i)
    if (!NotBounded(FBoundary[i].Name))
      rows.push_back({static_cast<int>(i), FBoundary[i].Name, Rounded3(FBoundary[i].Min), Rounded3(FBoundary[i].Max),
                      FBoundary[i].Known});
  return rows;
}

// `shown` receives the value the cell must display, except when the index is refused or nothing is
// loaded: then it is untouched. Take bounds 10..50 and a new maximum of 5. If `ask` answers true,
// 50 stays and is shown again; if it answers false or is not set, 5 is stored and the result is
// bcInvalid.
TBoundaryChange TBoundaryPresenter::ChangeBoundary(int id, bool max, const QString &text, const TAskRestore &ask,
                                                   double &shown) {
  if (!FLoaded || id < 0 || id >= static_cast<int>(FBoundary.size()))
    return bcRefused;
  TColumnBoundary &e = FBoundary[static_cast<size_t>(id)];
  double &bound = max ? e.Max : e.Min;
  double value = 0;
  // Blank text passes as 0; text that is not a number puts the old bound back.
  if (!text.trimmed().isEmpty() && !TryStrToFloat(text.trimmed(), value)) {
    shown = bound;
    return bcRefused;
  }
  const bool invalid = max ? value < e.Min : value > e.Max;
  if (invalid && ask && ask(max ? kMaxBelowMin : kMinAboveMax)) {
    shown = bound;
    return bcRestored;
  }
  bound = value;
  // An edited column has bounds from now on.
  e.Known = true;
  shown = value;
  return invalid ? bcInvalid : bcChanged;
}

bool TBoundaryPresenter::SaveBoundary() {
  FError.clear();
  if (!FLoaded) {
    FError = QStringLiteral("Границы не загружены с сервера: сохранение невозможно.");
    return false;
  }
  // Catches the inverted bounds ChangeBoundary let the operator keep. The first such column is
  // named and nothing is sent; equal bounds pass.
  for (const TColumnBoundary &e : FBoundary)
    if (e.Known && e.Min > e.Max) {
      FError = QStringLiteral("Минимальное значение параметра \"%1\" больше максимального: сохранение невозможно.")
                   .arg(e.Name);
      return false;
    }
  // The date column first (the driver skips it), then the columns that have
  // bounds: a column without any does not get 0..0 on the server.
  TColumnsBoundary sent;
  for (size_t i = 0; i < FBoundary.size(); ++i)
    if (i == 0 || FBoundary[i].Known)
      sent.push_back(FBoundary[i]);
  if (!FCommands.SetBoundary(FReport.Device, &FReport, &sent)) {
    FError = QStringLiteral("Не удалось сохранить границы: ") + FCommands.LastError();
    return false;
  }
  return true;
}

std::vector<TDeviationGroup> TBoundaryPresenter::CheckBoundary() const {
  std::vector<TDeviationGroup> groups;
  if (!FLoaded)
    return groups;
  // Column 0 is the date, kept in row.DateTime, so column i reads its cell from Strings[i - 1].
  for (size_t i = 1; i < FReport.Columns.size(); ++i) {
    const QString &name = FReport.Columns[i].Name;
    const TColumnBoundary *b = nullptr;
    // Bounds are found by column name, so their order need not match the report's; the first match
    // counts.
    for (const TColumnBoundary &e : FBoundary)
      if (e.Name == name) {
        b = &e;
        break;
      }
    if (!b || !b->Known || NotBounded(name))
      continue;
    TDeviationGroup group{QStringLiteral("По параметру \"%1\"").arg(name), {}};
    for (const TReportItem &row : FReport.Items) {
      if (i - 1 >= static_cast<size_t>(row.Strings.size()))
        continue;
      const QString text = row.Strings[static_cast<qsizetype>(i - 1)].trimmed();
      double v = 0;
      // Cells without a reading ("---", "*", blank) are not values.
      if (!TryStrToFloat(text, v))
        continue;
      // The limits themselves are within bounds. With 10..50 a reading of 52.5 gives +2.500 and 8
      // gives -2.000, written with the operator's separator. An excess under half a thousandth is
      // still listed, as +0.000.
      if (v > b->Max)
        group.Items.push_back({DateTimeToStr(row.DateTime), text, QLatin1Char('+') + Fixed3(v - b->Max), true});
      else if (v < b->Min)
        group.Items.push_back({DateTimeToStr(row.DateTime), text, QLatin1Char('-') + Fixed3(b->Min - v), false});
    }
    if (!group.Items.empty())
      groups.push_back(std::move(group));
  }
  return groups;
}

// ------------------------------------------------------------ parameters

TPropertiesPresenter::TPropertiesPresenter(IBoundaryCommands &commands, const TDevice &device,
                                           const TDeviceSystem *system)
    : FCommands(commands), FDevice(device) {
  // Without a given system the meter's first one is used; a meter that has none leaves FSystem as
  // default-built.
  if (system)
    FSystem = *system;
  else if (!device.Systems.Items.empty())
    FSystem = device.Systems.Items.front();
  FReport.Device = &FDevice;
  FReport.System = &FSystem;
}

QString TPropertiesPresenter::DeviceText() const {
  return FDevice.GroupToStr() + QLatin1Char(' ') + ModelOf(FDevice._Type).Name + QStringLiteral(", ") +
         GetTerminalAddressSerialToStr(FDevice.Terminal);
}

bool TPropertiesPresenter::Editing() const { return FLoaded && ParamsEditable(FDevice._Type); }

// Empty before a successful load too, so a failed load is not presented as a read-only model.
QString TPropertiesPresenter::ReadOnlyReason() const {
  if (!FLoaded || Editing())
    return {};
  return QStringLiteral("Только просмотр: сервер не принимает изменение параметров приборов модели %1.")
      .arg(ModelOf(FDevice._Type).Name);
}

bool TPropertiesPresenter::UpdateProperties() {
  FLoaded = false;
  FRows.clear();
  FError.clear();
  FReport.Params.clear();
  if (!FCommands.GetReportParams(&FReport)) {
    FError = FCommands.LastError();
    return false;
  }
  for (const TParamRow &r : ParamRows(FDevice._Type)) {
    // The model's layout says which parameter set and which field each caption reads. A set the
    // meter did not send gives a blank value: with one set received, rows of set 1 are blank.
    const size_t set = static_cast<size_t>(r.Set);
    FRows.push_back({r.Caption, set < FReport.Params.size() ? FReport.Params[set].*r.Field : QString()});
  }
  // An answer without any sets counts as a failure: the captions remain with blank values, but
  // Editing stays false.
  FLoaded = !FReport.Params.empty();
  if (!FLoaded)
    FError = QStringLiteral("Прибор не передал параметров");
  return FLoaded;
}

bool TPropertiesPresenter::SaveProperties(const std::vector<TPropertyRow> &rows) {
  FError.clear();
  if (!Editing()) {
    FError = QStringLiteral("Параметры этого прибора изменить нельзя.");
    return false;
  }
  // Over the loaded sets, so the configuration and every field the window
  // does not show go back unchanged.
  TReportParams params = FReport.Params;
  const std::vector<TParamRow> &layout = ParamRows(FDevice._Type);
  // Rows are matched to the layout by caption, ignoring case and outer spaces; the first match
  // wins and an unknown caption is ignored.
  for (const TPropertyRow &row : rows)
    for (const TParamRow &r : layout)
      if (row.Name.trimmed().compare(r.Caption.trimmed(), Qt::CaseInsensitive) == 0) {
        const size_t set = static_cast<size_t>(r.Set);
        // A set the meter did not send is not made up.
        if (set < params.size())
          params[set].*r.Field = row.Value.trimmed();
        break;
      }
  if (!FCommands.SetReportParams(&FDevice, &params)) {
    FError = QStringLiteral("Не удалось сохранить параметры прибора: ") + FCommands.LastError();
    return false;
  }
  // Kept only once the server accepted them, so after a failed save the next attempt starts again
  // from the last loaded or saved sets.
  FReport.Params = std::move(params);
  return true;
}
