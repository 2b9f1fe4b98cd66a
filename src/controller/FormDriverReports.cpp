// The report view of the main window: the system chooser, the period
// pickers, the report and abnormal-situation lists, red rows and the column
// chooser.
#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "controller/ReportViews.h"

#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/Models.h"
#include "driver/DriverClient.h"

#include <QObject>

namespace {

// The name of the menu's last entry. ReportColumnClick compares against it before it looks for a
// column, so it must differ from the column names in a report.
const QString kReset = QStringLiteral("Reset");

// Ends a list update on every path.
struct TReportListUpdate {
  // Not owned and not checked here: both fillers return on a null list before they build this.
  IReportList *list;
  explicit TReportListUpdate(IReportList *l) : list(l) { list->BeginUpdate(); }
  ~TReportListUpdate() { list->EndUpdate(); }
  TReportListUpdate(const TReportListUpdate &) = delete;
  TReportListUpdate &operator=(const TReportListUpdate &) = delete;
};

QString Formatted(double days, const QString &pattern) { return DaysToDateTime(days).toString(pattern); }

bool HasColumnChoice(quint8 modelCode) { return ModelOf(modelCode).ColumnChoice; }

// A column named "T" with the Value "C" is captioned "T(C)"; with an empty Value the name stands
// alone, without brackets.
QString ColumnCaption(const TReportColumn &column, const QString &name) {
  return column.Value.isEmpty() ? name : name + QLatin1Char('(') + column.Value + QLatin1Char(')');
}

} // namespace

// ---------------------------------------------------------------- list guard

void TFormDriverClient::TListViewGuard::Set(IReportList *list) {
  // Refilling the same list keeps the connection it already has.
  if (list == List)
    return;
  // The former list is disconnected first; otherwise its destruction would clear the pointer to
  // the new one.
  QObject::disconnect(Gone);
  Gone = {};
  List = list;
  // When the widget dies List becomes null, so the column chooser finds no list instead of a
  // dangling pointer. A list that gives no lifetime object is stored but not watched.
  if (QObject *object = list ? list->LifetimeObject() : nullptr)
    Gone = QObject::connect(object, &QObject::destroyed, [this] { List = nullptr; });
}

// ---------------------------------------------------------------- systems and period

QString TFormDriverClient::GetSystemCaption(const TDeviceSystem *system, int modelCode) const {
  // The same text fills the chooser and is compared in FindSystemIn, so both must keep using
  // sccChooser or the exact match stops working.
  return system ? SystemCaption(*system, modelCode, sccChooser) : QString();
}

// The result points into `systems`, so it holds only as long as that list is not rebuilt. Null
// means no text, no list or no match.
TDeviceSystem *TFormDriverClient::FindSystemIn(TDeviceSystems *systems, const QString &text, int modelCode) const {
  if (!systems || text.isEmpty())
    return nullptr;
  // The exact caption first: "Система 1" must not stand for "Система 10".
  for (TDeviceSystem &s : systems->Items)
    if (GetSystemCaption(&s, modelCode) == text)
      return &s;
  // Otherwise the first system in list order whose name occurs somewhere in the text is taken.
  // Nameless systems are skipped because every text contains an empty name.
  for (TDeviceSystem &s : systems->Items)
    if (!s.Name.isEmpty() && text.contains(s.Name))
      return &s;
  return nullptr;
}

TDeviceSystem *TFormDriverClient::FindSystem(const QString &text) const {
  // Searches the systems remembered by the last UpdateSystems under the model code stored with
  // them, so the captions compared are those the chooser was filled with.
  return guardedOr<TDeviceSystem *>(nullptr, this, FLogs,
                                    [&] { return FindSystemIn(FSystems, text, FSystemsModelCode); });
}

// Besides filling the chooser this sets the state FindSystem works on. FSystems points into the
// device, so the call has to be repeated, with the new device or with null, before that device
// goes away. Without a device `caption` is left as it was.
bool TFormDriverClient::UpdateSystems(TDevice *device, IComboBox *comboBox, QString &caption) {
  return guarded(this, FLogs, [&] {
    if (comboBox)
      comboBox->Clear();
    if (!device) {
      FSystems = nullptr;
      return false;
    }
    caption = device->Systems.Name;
    FSystems = &device->Systems;
    FSystemsModelCode = device->_Type;
    // Without a chooser the systems are still remembered, and FindSystem works on them.
    if (!comboBox)
      return true;
    for (const TDeviceSystem &s : device->Systems.Items) {
      QString text = GetSystemCaption(&s, device->_Type);
      // Systems with a blank caption get no entry, so an index in the chooser need not be the
      // index in Items. That is why a system is looked up by its text.
      if (!text.trimmed().isEmpty())
        comboBox->AddItem(text);
    }
    if (comboBox->Count() > 0)
      comboBox->SetItemIndex(0);
    return true;
  });
}

bool TFormDriverClient::UpdataDateTime(TReportType reportType, IDateTimePicker *up, IDateTimePicker *down,
                                       ILabel *labelUp, ILabel *labelDown) {
  return guarded(this, FLogs, [&] {
    // All four are checked before the first is touched, so a missing one leaves the others
    // unchanged.
    if (!up || !down || !labelUp || !labelDown)
      throw Exception(QStringLiteral("Не заданы элементы выбора периода"));
    labelUp->SetVisible(true);
    up->SetVisible(true);
    labelDown->SetVisible(false);
    down->SetVisible(false);
    // Drops the month or year format left from an earlier report type; the hourly and free periods
    // set none of their own below.
    up->SetDisplayFormat(QString());
    down->SetDisplayFormat(QString());
    // Read first: setting a picker may report the change back to us.
    const double dateUp = FDateUp, dateDown = FDateDown;
    up->SetValue(dateUp);
    down->SetValue(dateDown);
    switch (reportType) {
    case rtHour:
      labelUp->SetCaption(QStringLiteral("Выбор суток:"));
      break;
    case rtDaily:
      labelUp->SetCaption(QStringLiteral("Выбор месяца:"));
      up->SetDisplayFormat(QStringLiteral("MM.yyyy"));
      break;
    case rtMonthly:
      labelUp->SetCaption(QStringLiteral("Выбор года:"));
      up->SetDisplayFormat(QStringLiteral("yyyy"));
      break;
    // Only the free period has an end of its own, so the second picker and its label are shown in
    // this case alone.
    case rtAny:
      labelUp->SetCaption(QStringLiteral("Начала отсчета:"));
      labelDown->SetCaption(QStringLiteral("Конец отсчета:"));
      labelDown->SetVisible(true);
      down->SetVisible(true);
      break;
    default:
      break;
    }
    return true;
  });
}

void TFormDriverClient::OnDateTimePickerChange(IDateTimePicker *sender) {
  guarded(this, FLogs, [&] {
    if (!sender)
      return false;
    // The pickers are told apart by name, so the window must keep calling them DTPUp and DTPDown.
    // A picker of another name changes nothing, yet the call still succeeds.
    const QString name = sender->Name();
    if (name == QLatin1String("DTPUp"))
      FDateUp = sender->Value();
    else if (name == QLatin1String("DTPDown"))
      FDateDown = sender->Value();
    return true;
  });
}

// ---------------------------------------------------------------- reports

bool TFormDriverClient::ReportLoadFailed(IReportList *, const QString &why) {
  // FReportError is emptied at the start of each load and so speaks of the latest one; FError also
  // takes the failures of the column chooser.
  FReportError = why;
  FError = why;
  // The report on screen stays with its list: a failed load replaces nothing.
  return false;
}

TDriverClient *TFormDriverClient::ReportSource(IReportList *listView, TDevice *device, const QString &system,
                                               TDeviceSystem *&found) {
  // The connection is asked for only once the system is found. The checks below follow the same
  // order, so the operator reads the first thing that is missing: meter, system name, system, then
  // connection. `found` is set even when the connection turns out to be absent.
  found = device && !system.isEmpty() ? FindSystemIn(&device->Systems, system, device->_Type) : nullptr;
  TDriverClient *driver = found ? DriverClient() : nullptr;
  if (driver)
    return driver;
  if (!device)
    ReportLoadFailed(listView, QStringLiteral("Не выбран прибор"));
  else if (system.isEmpty())
    ReportLoadFailed(listView, QStringLiteral("Не выбрана система"));
  else if (!found)
    ReportLoadFailed(listView, QStringLiteral("Система \"%1\" не найдена у прибора").arg(system));
  else
    ReportLoadFailed(listView, QStringLiteral("Не создан TDriver"));
  return nullptr;
}

// Fetches a report and, given a list, shows it. FReport is replaced only after the whole fetch has
// succeeded; a refusal or an exception before that leaves it and the list alone and puts the
// reason into FReportError.
bool TFormDriverClient::UpdateReport(IReportList *listView, TDevice *device, TReportType reportType,
                                     const QString &system, double up, double down) {
  FReportError.clear();
  auto failed = [&](const QString &why) { return ReportLoadFailed(listView, why); };
  return guardedWith(
      false, this, FLogs,
      [&] {
        TDeviceSystem *found = nullptr;
        TDriverClient *driver = ReportSource(listView, device, system, found);
        if (!driver)
          return false;
        // Read aside on the server's thread; shown only when whole.
        TReport fresh;
        // The request works on locals captured by reference, so this relies on Serve returning
        // only when the request has ended.
        if (!driver->Serve(QStringLiteral("Загрузка отчета…"), [&] {
              return driver->GetReport(device, reportType, found, up, down, &fresh, false);
            })) {
          // The driver may give no reason; a general text then stands in, so a failure does not go
          // without words.
          const QString why = driver->LastError();
          return failed(why.isEmpty() ? QStringLiteral("Отчет не получен") : why);
        }
        // The window shows either a report or abnormal situations, so the stored situations are
        // dropped as the report takes their place.
        FReport = std::move(fresh);
        FErrors.Clear();
        if (!listView)
          return true;
        // Filled from the member, as `fresh` has been moved from and FReport is also what the
        // column chooser refills the list with.
        return FillReportList(listView, &FReport);
      },
      [&](const std::exception &e) { failed(ExceptionMessage(e)); });
}

// Rebuilds the list from nothing: one group whose heading names terminal, period and system, then
// the visible columns, then the rows with cells picked by the same visibility. A report without a
// device leaves the list empty and gives false.
bool TFormDriverClient::FillReportList(IReportList *listView, TReport *report) {
  if (!listView)
    return false;
  // Remembered before the report is looked at, because the column chooser later places its menu by
  // this list and refills it.
  FListViewReport.Set(listView);
  TReportListUpdate update(listView);
  listView->Clear();
  listView->SetGroupView(false);
  if (!report || !report->Device)
    return false;
  TDevice *device = report->Device;

  QString period;
  switch (report->_Type) {
  // The heading takes the day of the first row; the requested start is used only when there are no
  // rows.
  case rtHour:
    period = DateToStr(report->Items.empty() ? report->Up : report->Items.front().DateTime);
    break;
  case rtDaily:
    period = Formatted(report->Up, QStringLiteral("MM.yyyy"));
    break;
  case rtMonthly:
    period = Formatted(report->Up, QStringLiteral("yyyy"));
    break;
  case rtAny:
    period = QStringLiteral("период с ") + DateToStr(report->Up) + QStringLiteral(" по ") + DateToStr(report->Down);
    break;
  default:
    break;
  }
  listView->SetGroupView(true);
  const int group = listView->AddGroup(GetTerminalAddressSerialToStr(device->Terminal) + QStringLiteral(". ") +
                                           QStringLiteral("Отчетные данные за ") + period + QStringLiteral(", ") +
                                           GetSystemCaption(report->System, device->_Type),
                                       false);

  // Which columns show and under what caption; the report itself keeps its
  // names and choice (they are what the server stores).
  const size_t columns = report->Columns.size();
  std::vector<bool> shown(columns);
  std::vector<QString> names(columns);
  for (size_t i = 0; i < columns; ++i) {
    shown[i] = report->Columns[i].Show;
    names[i] = OperatorColumnName(device, report->Columns[i].Name);
  }
  // A selected pulse channel overrides the stored column choice: each column but the date shows
  // only if its name in the report is the channel's. The date column keeps its own Show flag.
  if (const TPulseChannel *channel = device->SelectedPulseChannel) {
    const QString date = QStringLiteral("Дата");
    auto pick = [&](const QString &name) {
      bool any = false;
      for (size_t i = 0; i < columns; ++i) {
        if (report->Columns[i].Name == date)
          continue;
        // An empty name matches nothing; otherwise a nameless channel would pick up nameless
        // columns.
        shown[i] = !name.isEmpty() && report->Columns[i].Name == name;
        if (shown[i]) {
          // The grid holds the channel's consumption, not its readings.
          names[i] = QStringLiteral("Расход");
          any = true;
        }
      }
      // Each call sets the flags anew, so a second try with another name starts clean. If both
      // names fail, no column besides the date can remain.
      return any;
    };
    // Columns named by the channel alone still belong to it.
    if (!pick(GetPulseChannelName(channel)))
      pick(channel->ChannelName);
  }
  for (size_t i = 0; i < columns; ++i)
    if (shown[i])
      listView->AddColumn(ColumnCaption(report->Columns[i], names[i]));

  for (const TReportItem &row : report->Items) {
    QString caption;
    switch (report->_Type) {
    case rtHour:
      // Hour 0 is written as the end of the day, 24:00:00; 01:00 goes through TimeToStr as it is.
      // Only the hour is tested.
      caption = DaysToDateTime(row.DateTime).time().hour() == 0 ? QStringLiteral("24:00:00") : TimeToStr(row.DateTime);
      break;
    case rtDaily:
    case rtAny:
      caption = DateToStr(row.DateTime);
      break;
    case rtMonthly:
      caption = Formatted(row.DateTime, QStringLiteral("MM.yyyy"));
      break;
    default:
      break;
    }
    QStringList cells;
    // Column 0 is the row's caption, so Strings[k] belongs to Columns[k + 1]. With three columns
    // shown as yes, no, yes, Strings[0] is skipped and Strings[1] becomes the first cell. Strings
    // beyond the last column are dropped.
    for (int k = 0; k < row.Strings.size(); ++k)
      if (size_t(k) + 1 < columns && shown[size_t(k) + 1])
        cells << row.Strings[k];
    listView->AddItem(group, caption, cells);
  }
  listView->FitColumns();
  return true;
}

// False means either a failed load or a period without abnormal situations; FReportError is empty
// in the second case.
bool TFormDriverClient::UpdateReportErrors(IReportList *listView, TDevice *device, TReportType reportType,
                                           const QString &system, double up, double down) {
  FReportError.clear();
  auto failed = [&](const QString &why) { return ReportLoadFailed(listView, why); };
  return guardedWith(
      false, this, FLogs,
      [&] {
        TDeviceSystem *found = nullptr;
        TDriverClient *driver = ReportSource(listView, device, system, found);
        if (!driver)
          return false;
        TReportErrors fresh;
        if (!driver->Serve(QStringLiteral("Загрузка нештатных ситуаций…"),
                           [&] { return driver->GetErrors(device, reportType, found, up, down, &fresh); })) {
          const QString why = driver->LastError();
          return failed(why.isEmpty() ? QStringLiteral("Список нештатных ситуаций не получен") : why);
        }
        // The rest of FReport stays as it was, device and rows included. Its _Type alone then says
        // that no report is on screen, which is why the red rows and the column chooser each test
        // it.
        FErrors = std::move(fresh);
        // Stops the red rows and tells printing that abnormal situations show.
        FReport._Type = rtErrors;
        // The same answer FillErrorsList gives for a list: true only when there is something to
        // show.
        if (!listView)
          return !FErrors.Items.empty();
        return FillErrorsList(listView, &FErrors);
      },
      [&](const std::exception &e) { failed(ExceptionMessage(e)); });
}

bool TFormDriverClient::FillErrorsList(IReportList *listView, TReportErrors *errors) {
  if (!listView)
    return false;
  FListViewReport.Set(listView);
  TReportListUpdate update(listView);
  listView->Clear();
  listView->SetGroupView(false);
  if (!errors || !errors->Device)
    return false;
  const QString label = GetTerminalAddressSerialToStr(errors->Device->Terminal) + QStringLiteral(". ");

  if (errors->Items.empty()) {
    // Starts with the quote that closes the system's name in the text below. For types other than
    // hourly and daily that quote is all there is, and the message names no period.
    QString period = QStringLiteral("\"");
    if (errors->_Type == rtHour)
      period += QStringLiteral(" за выбранный день (") + DateToStr(errors->Up) + QLatin1Char(')');
    else if (errors->_Type == rtDaily)
      period += QStringLiteral(" за выбранный месяц (") + Formatted(errors->Up, QStringLiteral("MM.yyyy")) +
                QLatin1Char(')');
    listView->AddColumn(QString());
    // Group -1 because group view is off here and no group has been added.
    listView->AddItem(-1,
                      label + QStringLiteral("У системы \"") + (errors->System ? errors->System->Name : QString()) +
                          period + QStringLiteral(" на сервере отсутствуют нештатные ситуации"),
                      {});
    listView->FitColumns();
    // The list does show a line, but false tells the caller that there are no situations in it.
    return false;
  }

  for (const TReportColumn &c : errors->Columns)
    listView->AddColumn(c.Name);
  listView->SetGroupView(true);
  // One group per day, with the time alone as the row's caption, since the heading holds the date.
  // No column choice applies here, so the strings go over unfiltered.
  for (const TReportDayErrors &day : errors->Items) {
    const int group =
        listView->AddGroup(label + QStringLiteral("Нештатные ситуации за ") + DateToStr(day.Day), true);
    for (const TReportItem &item : day.Items)
      listView->AddItem(group, TimeToStr(item.DateTime), item.Strings);
  }
  listView->FitColumns();
  return true;
}

// The index is taken as a position in FReport.Items. That holds because FillReportList adds the
// rows in that order, so the list must not be sorted on its own.
bool TFormDriverClient::IsReportItemRed(int itemIndex) const {
  return guardedOr(false, this, FLogs, [&] {
    if (FReport._Type == rtErrors || FReport._Type == rtNone)
      return false;
    return itemIndex >= 0 && size_t(itemIndex) < FReport.Items.size() &&
           FReport.Items[size_t(itemIndex)].Status == rdsNoData;
  });
}

// ---------------------------------------------------------------- column chooser

bool TFormDriverClient::UpdateReportColumns(IPopupMenu *popupMenu, const QPoint &listPoint) {
  return guarded(this, FLogs, [&] {
    // Only a shown report of a model that keeps a choice; not abnormal situations.
    if (!popupMenu || !FReport.Device || !HasColumnChoice(FReport.Device->_Type) || FReport._Type == rtErrors ||
        FReport._Type == rtNone)
      return false;
    popupMenu->Clear();
    // Starts at 1, so the date column cannot be switched off. Each entry carries the report's own
    // column name, which comes back in the click, and shows the operator's name for it.
    for (size_t i = 1; i < FReport.Columns.size(); ++i)
      popupMenu->AddCheckItem(FReport.Columns[i].Name, OperatorColumnName(FReport.Device, FReport.Columns[i].Name),
                              FReport.Columns[i].Show);
    popupMenu->AddSeparator();
    popupMenu->AddItem(kReset, QStringLiteral("По умолчанию"));
    // Set before the menu opens, so that a choice made in it reaches ReportColumnClick.
    popupMenu->SetOnClick([this](const QString &name, bool checked) { ReportColumnClick(name, checked); });
    IReportList *list = FListViewReport.List;
    // If the list is gone the point is used as it came, without conversion to the screen.
    popupMenu->Popup(list ? list->ClientToScreen(listPoint) : listPoint);
    return true;
  });
}

// Changes FReport first, redraws the list from it and then sends the choice to the server. When
// saving fails the new choice stays on screen and the error goes to FError and the log.
bool TFormDriverClient::ReportColumnClick(const QString &name, bool checked) {
  return guarded(this, FLogs, [&] {
    TDriverClient *driver = DriverClient();
    if (!driver || !FReport.Device || FReport._Type == rtErrors || FReport._Type == rtNone)
      return false;
    if (name == kReset) {
      // The defaults are read into a copy, so a failed request leaves the current columns
      // untouched.
      TReport fresh = FReport;
      if (!driver->Serve(QStringLiteral("Загрузка столбцов отчета…"),
                         [&] { return driver->GetColumnsDefault(fresh.Device, fresh.System, &fresh); })) {
        FError = driver->LastError();
        Log(QStringLiteral("Столбцы отчета по умолчанию не получены: %1").arg(FError));
        return false;
      }
      FReport = std::move(fresh);
    } else {
      TReportColumn *column = nullptr;
      for (size_t i = 1; i < FReport.Columns.size() && !column; ++i)
        if (FReport.Columns[i].Name == name)
          column = &FReport.Columns[i];
      // A name the report does not hold changes nothing, and nothing is redrawn or sent.
      if (!column)
        return false;
      column->Show = checked;
    }
    // The list may have been destroyed since it was filled; the choice is then only saved.
    if (IReportList *list = FListViewReport.List) {
      FillReportList(list, &FReport);
      list->Repaint();
    }
    // Only read meanwhile: the list shows it, nothing changes it.
    if (!driver->Serve(QStringLiteral("Сохранение столбцов отчета…"),
                       [&] { return driver->SetColumns(FReport.Device, FReport.System, &FReport); })) {
      FError = driver->LastError();
      Log(QStringLiteral("Выбор столбцов отчета не сохранен на сервере: %1").arg(FError));
      return false;
    }
    return true;
  });
}

void TFormDriverClient::ListViewResize(IReportList *sender) {
  guarded(this, FLogs, [&] {
    if (!sender)
      return false;
    sender->FitColumns();
    return true;
  });
}
