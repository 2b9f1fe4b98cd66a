// The report commands of the workstation: reports, abnormal situations,
// latest readings, parameters, temperatures, summary reports, columns and
// bounds. The model decoder of the meter reads every model-dependent answer.
#include "driver/DriverClient.h"

#include "core/FormatSettings.h"
#include "core/Models.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "supported/Supported.h"
#include "supported/Coverage.h"

namespace {
const QString kNoArguments = QStringLiteral("Не заданы параметры отчета");

QString Midnight(double days) { return DateToStr(days) + QStringLiteral(" 00:00:00"); }
// The hour a period starts or ends at, to the hour.
QString WholeHourText(double days) {
  // The minutes are cut off, not rounded: 14:45 becomes "14:00:00".
  return DateToStr(days) + QLatin1Char(' ') + DaysToDateTime(days).toString(QStringLiteral("HH")) +
         QStringLiteral(":00:00");
}

void Add(TPacketClient &p, const QString &text) { p.Data.push_back(TData::String(text)); }
// Numbers travel as decimal texts. The one-byte system number also comes through this overload and
// is sent as digits.
void Add(TPacketClient &p, qint64 number) { p.Data.push_back(TData::String(QString::number(number))); }
// The reference stays good as long as the packet holds the buffer. Items go out in the order they
// are added, so the call has to stand where the buffer belongs.
TMemoryStream &AddBuffer(TPacketClient &p) {
  auto b = std::make_shared<TMemoryStream>();
  p.Data.push_back(TData::Buff(b));
  return *b;
}

// Whole days are compared: a period from 10:00 to 08:00 of the same day is not refused.
bool EndBeforeStart(double from, double to) { return DateOf(to) < DateOf(from); }
const QString kEndBeforeStart = QStringLiteral("Дата окончания периода раньше даты начала");
} // namespace

// A free period is asked for with the daily word. Types without a word give an empty text.
QString TDriverClient::ReportWord(TReportType type) {
  switch (type) {
  case rtHour: return QStringLiteral("Часовой");
  case rtDaily: return QStringLiteral("Суточный");
  case rtMonthly: return QStringLiteral("Месячный");
  case rtAny: return QStringLiteral("Суточный");
  default: return {};
  }
}

// The word names the archive one step wider than the rows: an hourly report belongs to the daily
// archive, a daily one to the monthly archive. A monthly report has no archive word.
QString TDriverClient::ArchiveWord(TReportType type) {
  switch (type) {
  case rtHour: return QStringLiteral("Суточный архив");
  case rtDaily:
  case rtAny: return QStringLiteral("Месячный архив");
  default: return {};
  }
}

// The model finds the number from the system and Prefix together, so Model must have been set by
// OpenDecoder before.
quint8 TDriverClient::TDecoder::SystemNumber(const TDeviceSystem *system) const {
  return Model->GetSystemNumber(system, Prefix);
}

bool TDriverClient::OpenDecoder(quint8 code, TDecoder &decoder) {
  if (supported::CreateDecoder(code, decoder.Model, decoder.Prefix, FLogs, FClient))
    return true;
  FError = QStringLiteral("Прибор с кодом типа %1 не поддерживается").arg(code);
  return false;
}

// The caller's `missing` must be true whenever `device` is null, because the type code is read as
// soon as the argument check passes.
bool TDriverClient::OpenDecoder(bool missing, const TDevice *device, TDecoder &decoder) {
  return !NoArguments(missing) && OpenDecoder(device->_Type, decoder);
}

// supported::TDevice is the decoder of a model, not the TDevice record of a meter. The result is
// true only if both the exchange and the reader succeed; on a failed exchange the reader is not
// called and the error of the request stands.
template <class R>
bool TDriverClient::Read(TDecoder &decoder, TPacketClient &packet, quint16 command,
                         bool (supported::TDevice::*reader)(TPacketClient *, R *), R *record) {
  if (!Request(packet, ctRead, command))
    return false;
  return (decoder.Model.get()->*reader)(&packet, record) || ReaderFailed(*decoder.Model);
}

// Overwrites FError in both cases, so it belongs at the start of a command. Called later, it would
// wipe the text of a real failure.
bool TDriverClient::NoArguments(bool missing) {
  FError = missing ? kNoArguments : QString();
  return missing;
}

// The result is false by design, which lets callers write "reader(...) || ReaderFailed(...)". The
// decoder's own text takes precedence over the general one.
bool TDriverClient::ReaderFailed(const supported::TDevice &decoder) {
  FError = decoder.LastError().isEmpty() ? QStringLiteral("Не удалось разобрать ответ сервера") : decoder.LastError();
  return false;
}

// Sets the report's Up and Down, then derives the request texts from them. The two can differ: the
// request may start a day before the period shown. Types outside the switch leave Up and Down as
// they were.
void TDriverClient::ReportPeriod(quint8 code, TReportType type, double from, double to, bool manyHours,
                                 TReport *report, QString &fromText, QString &toText) {
  switch (type) {
  case rtHour:
    if (manyHours) {
      report->Up = from;
      report->Down = to;
    } else {
      // The period is one whole day: 5 March 14:00 gives Up at 5 March and Down at 6 March, both
      // at midnight. `to` is not used.
      report->Up = DateOf(from);
      report->Down = report->Up + 1;
    }
    break;
  case rtDaily: {
    QDate d = DaysToDate(from);
    // The month of `from` decides, and `to` is ignored. For 17 February 2024 the period is 1 to 29
    // February: 28 days are added to the first.
    QDate first(d.year(), d.month(), 1);
    report->Up = DateToDays(first);
    report->Down = DateToDays(first.addDays(first.daysInMonth() - 1));
    break;
  }
  case rtMonthly:
    // Whole years are taken, from 1 January of the first to 31 December of the last.
    report->Up = DateToDays(QDate(DaysToDate(from).year(), 1, 1));
    report->Down = DateToDays(QDate(DaysToDate(to).year(), 12, 31));
    break;
  case rtAny:
    report->Up = DateOf(from);
    report->Down = DateOf(to);
    break;
  default:
    break;
  }
  if (type == rtHour && manyHours) {
    // The analysis asks for the hours the operator chose, not for midnight.
    fromText = WholeHourText(report->Up);
    toText = WholeHourText(report->Down);
    return;
  }
  // Unless the model has ReportFromMidnight, a report other than an hourly one is asked for from
  // the date of the day before, without a time. With Up at 1 March 2024 the text holds 29
  // February, while the report still shows 1 March.
  fromText = type == rtHour || ModelOf(code).ReportFromMidnight ? Midnight(report->Up) : DateToStr(report->Up - 1);
  toText = Midnight(report->Down);
}

bool TDriverClient::GetSystems(TDevice *device, TDeviceSystems *systems, QString &caption) {
  if (NoArguments(!device || !systems))
    return false;
  if (device->_Type == 0)
    caption.clear();
  // Tested before a decoder is made: a model may have a decoder and still lack this command.
  if (!ModelOf(device->_Type).SystemsCommand) {
    FError = QStringLiteral("Прибор с кодом типа %1 не поддерживается").arg(device->_Type);
    return false;
  }
  TDecoder decoder;
  if (!OpenDecoder(device->_Type, decoder))
    return false;
  return Run([&] {
    // Set before the request, so the caller has the label even if the exchange fails.
    caption = ModelOf(device->_Type).ChooserLabel;
    TPacketClient packet;
    Add(packet, device->RID);
    return Read(decoder, packet, cmdDeviceSystems, &supported::TDevice::GetSystems, systems);
  });
}

// Works in four steps: the data, the units, the saved columns, and then the preparation and
// conversion of what was read. The same decoder serves the data, the units and the last step.
bool TDriverClient::GetReport(TDevice *device, TReportType reportType, TDeviceSystem *system, double from, double to,
                              TReport *report, bool manyHoursDay) {
  // Abnormal situations have their own command.
  if (NoArguments(!device || !report || !system || reportType == rtNone || reportType == rtErrors))
    return false;
  if ((reportType == rtAny || (reportType == rtHour && manyHoursDay)) && EndBeforeStart(from, to)) {
    FError = kEndBeforeStart;
    return false;
  }
  // Said before anything is asked: the answer could not be shown anyway.
  if (const QString refusal = supported::NotDecodedText(device->_Type); !refusal.isEmpty()) {
    FError = refusal;
    return false;
  }
  TDecoder decoder;
  if (!OpenDecoder(device->_Type, decoder))
    return false;
  bool ok = Run([&] {
    // The reader receives nothing but the packet and the report, so the device, type, system and
    // period must be in the report before the answer is read.
    report->Device = device;
    report->_Type = reportType;
    report->System = system;
    const quint8 number = decoder.SystemNumber(system);
    QString fromText, toText;
    ReportPeriod(device->_Type, reportType, from, to, manyHoursDay, report, fromText, toText);
    TPacketClient packet;
    Add(packet, device->RID);
    Add(packet, number);
    Add(packet, ReportWord(reportType));
    Add(packet, fromText);
    Add(packet, toText);
    if (!Read(decoder, packet, cmdReportData, &supported::TDevice::ReportReadData, report))
      return false;
    // The packet is used again for the units, whose request consists of the RID alone. Without the
    // clearing, the five items of the data request would go out once more.
    packet.Clear();
    Add(packet, device->RID);
    return Read(decoder, packet, cmdReportUnits, &supported::TDevice::ReportReadUnits, report);
  });
  if (!ok)
    return false;
  // The saved column choice is optional: without it every column shows.
  GetColumns(device, system, report);
  // GetColumns sets FError on its own account. Its failure does not count here, so its text must
  // not stay behind a report that succeeds.
  FError.clear();
  return Run([&] {
    // Conversion runs only if the preparation succeeded. Both come after GetColumns, because they
    // work on the report with the column choice already in it.
    if (!decoder.Model->ReportPrepare(report) || !decoder.Model->ReportConversion(report))
      return ReaderFailed(*decoder.Model);
    return true;
  });
}

bool TDriverClient::GetReportForAnalysis(TDevice *device, TReportType, TDeviceSystem *system, double from, double to,
                                         TReport *report) {
  // The caller's type is ignored: the request is always hourly, and the last argument makes
  // ReportPeriod keep the chosen hours instead of one whole day.
  return GetReport(device, rtHour, system, from, to, report, true);
}

// The end of the period is not used; it is worked out from `from` and the type.
bool TDriverClient::GetErrors(TDevice *device, TReportType reportType, TDeviceSystem *system, double from, double,
                              TReportErrors *errors) {
  TDecoder decoder;
  if (!OpenDecoder(!device || !errors || !system || reportType == rtNone, device, decoder))
    return false;
  return Run([&] {
    errors->Device = device;
    errors->_Type = reportType;
    errors->System = system;
    QString fromText, toText;
    if (reportType == rtHour) {
      errors->Up = DateOf(from);
      errors->Down = errors->Up + 1;
      fromText = DateToStr(errors->Up);
      toText = DateToStr(errors->Down);
    } else if (reportType == rtDaily) {
      QDate d = DaysToDate(from);
      QDate first(d.year(), d.month(), 1);
      errors->Up = DateToDays(first);
      errors->Down = DateToDays(first.addDays(first.daysInMonth() - 1));
      // The request begins one day before the month, while errors->Up keeps the first day: for
      // March the text holds the last day of February.
      fromText = DateToStr(errors->Up - 1);
      toText = DateToStr(errors->Down);
    }
    TPacketClient packet;
    Add(packet, device->RID);
    // The word is fixed, whatever the report type. It also stands before the system number here,
    // while GetReport sends the number first.
    Add(packet, QStringLiteral("Часовой"));
    Add(packet, decoder.SystemNumber(system));
    Add(packet, fromText);
    Add(packet, toText);
    return Read(decoder, packet, cmdReportErrors, &supported::TDevice::ReportReadErrors, errors);
  });
}

bool TDriverClient::GetLastReportData(TReport *report) {
  TDecoder decoder;
  // The arguments are evaluated before OpenDecoder can check anything, so the device of a null
  // report must not be touched here.
  if (!OpenDecoder(!report || !report->Device || !report->System, report ? report->Device : nullptr, decoder))
    return false;
  TDevice *device = report->Device;
  // A failed request must not leave an earlier report's readings behind.
  report->FirstData = TReportItem();
  report->LastData = TReportItem();
  return Run([&] {
    const TModel &model = ModelOf(device->_Type);
    const QString &word = model.LastDataWord;
    QString fromText, toText;
    // The model decides the span. For a report from 10 to 11 March, ldpReport asks from the 10th
    // and ldpFromDayBefore from the 9th, both up to the 11th at midnight.
    switch (model.LastDataPeriod) {
    case ldpReport:
      fromText = Midnight(report->Up);
      toText = Midnight(report->Down);
      break;
    case ldpFromDayBefore:
      fromText = Midnight(report->Up - 1);
      toText = Midnight(report->Down);
      break;
    case ldpToday:
      // The report's own period plays no part: both ends are today's midnight.
      fromText = toText = Midnight(DateOf(NowDays()));
      break;
    }
    TPacketClient packet;
    Add(packet, device->RID);
    Add(packet, decoder.SystemNumber(report->System));
    Add(packet, word);
    Add(packet, fromText);
    Add(packet, toText);
    return Read(decoder, packet, cmdReportLastData, &supported::TDevice::ReportReadDataLast, report);
  });
}

bool TDriverClient::GetReportParams(TReport *report) {
  TDecoder decoder;
  if (!OpenDecoder(!report || !report->Device || !report->System, report ? report->Device : nullptr, decoder))
    return false;
  return Run([&] {
    // The number is also stored in the caller's system record, and it stays there even if the
    // request then fails.
    report->System->Number = decoder.SystemNumber(report->System);
    TPacketClient packet;
    Add(packet, report->Device->RID);
    Add(packet, report->System->Number);
    return Read(decoder, packet, cmdReportParams, &supported::TDevice::ReportReadParams, report);
  });
}

bool TDriverClient::SetReportParams(TDevice *device, const TReportParams *params) {
  // An empty list is refused because the first entry is read below for its Config.
  if (NoArguments(!device || !params || params->empty()))
    return false;
  // The count travels in one byte: more would be stored as some other number.
  if (params->size() > 255) {
    FError = QStringLiteral("Слишком много параметров: %1 (не более 255)").arg(params->size());
    return false;
  }
  TDecoder decoder;
  if (!OpenDecoder(device->_Type, decoder))
    return false;
  return Run([&] {
    TPacketClient packet;
    Add(packet, device->RID);
    TMemoryStream &b = AddBuffer(packet);
    b.WriteByte(static_cast<quint8>(params->size()));
    // Config goes out once for the whole list and is taken from the first entry; the Config of the
    // others is not sent.
    b.WriteText(params->front().Config);
    for (const TReportParam &p : *params) {
      b.WriteText(p.DU);
      b.WriteText(p.Gmin);
      b.WriteText(p.Gmax);
    }
    return Write(packet, cmdSetReportParams);
  });
}

bool TDriverClient::GetReportTemperature(TReport *report) {
  // Cleared before the argument check, so a call that stops early does not report an earlier
  // refusal.
  FTemperatureRefused = false;
  TDecoder decoder;
  if (!OpenDecoder(!report || !report->Device, report ? report->Device : nullptr, decoder))
    return false;
  return Run([&] {
    TPacketClient packet;
    Add(packet, report->Device->RID);
    // The period is the one already in the report, so Up and Down must have been set before this
    // call.
    Add(packet, DateToStr(report->Up));
    Add(packet, DateToStr(report->Down));
    // Read is not used here, because the refusal has to be told from other failures between the
    // request and the reading. The text compared below must stay equal to the one the exchange
    // sets.
    if (!Request(packet, ctRead, cmdReportTemperature)) {
      // Only the server's own refusal means "no contract": the exchange
      // says so in its text, while the request packet says nothing once the
      // exchange broke.
      FTemperatureRefused = FError == QStringLiteral("Сервер не принял данные");
      return false;
    }
    return decoder.Model->ReportReadTemperature(&packet, report) || ReaderFailed(*decoder.Model);
  });
}

// The type of `device` chooses the decoder that reads the answer for the whole list, and also the
// rules of the period. The RIDs sent are those in `devices`.
bool TDriverClient::GetReportGeneralForHeatMeter(const TDevices *devices, TDevice *device, TReportType reportType,
                                                 const QString &systemName, double from, double to, TReport *report) {
  if (NoArguments(!devices || devices->empty() || !device || !report || reportType == rtNone || reportType == rtErrors))
    return false;
  if (reportType == rtAny && EndBeforeStart(from, to)) {
    FError = kEndBeforeStart;
    return false;
  }
  TDecoder decoder;
  if (!OpenDecoder(device->_Type, decoder))
    return false;
  return Run([&] {
    report->Device = device;
    report->_Type = reportType;
    report->GeneralType = rgtForHeatMeter;
    report->SystemName = systemName;
    // The group's number ends its name ("Группа параметров 3").
    TDeviceSystem named;
    // Only the name is filled in, since all the caller gives is the name of the group and not a
    // system of a meter.
    named.Name = systemName;
    QString fromText, toText;
    ReportPeriod(device->_Type, reportType, from, to, false, report, fromText, toText);
    TPacketClient packet;
    // The first item is the device group, where GetReport sends the RID of one meter.
    Add(packet, static_cast<qint64>(device->Group));
    Add(packet, decoder.SystemNumber(&named));
    Add(packet, ReportWord(reportType));
    Add(packet, fromText);
    Add(packet, toText);
    TMemoryStream &b = AddBuffer(packet);
    b.WriteInteger(static_cast<qint32>(devices->size()));
    for (const TDevice &d : *devices) {
      b.WriteText(QString::number(d.RID));
      b.WriteText(QString::number(d._Type));
    }
    if (!Read(decoder, packet, cmdGeneralHeat, &supported::TDevice::ReportReadData, report))
      return false;
    // No units or saved columns are requested for a summary, so the preparation follows the data
    // at once. Conversion is skipped when it fails.
    return (decoder.Model->ReportPrepare(report) && decoder.Model->ReportConversion(report)) ||
           ReaderFailed(*decoder.Model);
  });
}

bool TDriverClient::GetReportGeneralForWaterMeter(const TPulseChannels *pulseChannels, double from, double to,
                                                  TReport *report) {
  // The null list is what selects the water report. An empty list would select the electricity
  // report.
  return GetReportGeneralForElectricMeter(nullptr, pulseChannels, from, to, report);
}

bool TDriverClient::GetReportGeneralForElectricMeter(const TDevices *devices, const TPulseChannels *pulseChannels,
                                                     double from, double to, TReport *report) {
  // Without devices this is the water report, else the electricity one.
  const bool water = devices == nullptr;
  const size_t nd = devices ? devices->size() : 0, nc = pulseChannels ? pulseChannels->size() : 0;
  // The water report needs at least one channel. The electricity report is content with either a
  // meter or a channel, so one of its lists may be empty.
  if (NoArguments(!report || (water ? nc == 0 : nd + nc == 0)))
    return false;
  TDecoder decoder;
  // The answer covers many meters, so the decoder is opened by the code kSummaryModel and not by
  // the type of one of them.
  if (!OpenDecoder(kSummaryModel, decoder))
    return false;
  return Run([&] {
    // The period is taken as given, with its time of day; ReportPeriod is not applied to these
    // summaries.
    report->Up = from;
    report->Down = to;
    report->GeneralType = water ? rgtForWaterMeter : rgtForElectricMeter;
    TPacketClient packet;
    Add(packet, QStringLiteral("1"));
    Add(packet, DateTimeToStr(from));
    Add(packet, DateTimeToStr(to));
    TMemoryStream &b = AddBuffer(packet);
    if (!water)
      b.WriteInteger(static_cast<qint32>(nd));
    // The counts come before the lists. For electricity with 2 meters and 3 channels the buffer
    // holds 2, 3, two pairs and three pairs; for water it starts with the channel count.
    b.WriteInteger(static_cast<qint32>(nc));
    if (devices)
      for (const TDevice &d : *devices) {
        b.WriteText(QString::number(d.RID));
        b.WriteText(QString::number(d._Type));
      }
    if (pulseChannels)
      for (const TPulseChannel &c : *pulseChannels) {
        // A channel is named by the RID of its device together with its channel name, not by
        // ChannelRID.
        b.WriteText(QString::number(c.DeviceRID));
        b.WriteText(c.ChannelName);
      }
    if (!Read(decoder, packet, water ? cmdGeneralWater : cmdGeneralElectric, &supported::TDevice::ReportReadData, report))
      return false;
    return (decoder.Model->ReportPrepare(report) && decoder.Model->ReportConversion(report)) ||
           ReaderFailed(*decoder.Model);
  });
}

bool TDriverClient::GetColumnsDefault(TDevice *device, TDeviceSystem *, TReport *report) {
  TDecoder decoder;
  if (!OpenDecoder(!device || !report, device, decoder))
    return false;
  return Run([&] {
    // Nothing is sent: the decoder supplies the default columns itself, and the empty packet only
    // satisfies the reader's signature.
    TPacketClient empty;
    return decoder.Model->ReportReadColumnsDefault(&empty, report) || ReaderFailed(*decoder.Model);
  });
}

// Fills the report from the saved choice. GetReport calls it too and carries on when it fails, so
// a false result is not the end of a report there.
bool TDriverClient::GetColumns(TDevice *device, TDeviceSystem *system, TReport *report) {
  TDecoder decoder;
  if (!OpenDecoder(!device || !report, device, decoder))
    return false;
  return Run([&] {
    TPacketClient packet;
    Add(packet, device->RID);
    Add(packet, decoder.SystemNumber(system));
    return Read(decoder, packet, cmdColumns, &supported::TDevice::ReportReadColumnsSelected, report);
  });
}

bool TDriverClient::GetColumnNames(TDevice *device, TDeviceSystem *system, QStringList &names) {
  TDecoder decoder;
  if (!OpenDecoder(!device || !system, device, decoder))
    return false;
  // Cleared only once the arguments and the decoder are in order; until then the caller's list is
  // untouched. A failure while reading leaves the names read so far.
  names.clear();
  return Run([&] {
    TPacketClient packet;
    Add(packet, device->RID);
    Add(packet, decoder.SystemNumber(system));
    if (!Request(packet, ctRead, cmdColumns))
      return false;
    TMemoryStream &b = AnswerBuffer(packet, 0);
    // Read only to move past it: the number of names is the second integer.
    b.ReadInteger();
    // The check that follows multiplies in 64 bits, since a count such as 1073741824 times 4 would
    // overflow 32. With 40 bytes left, up to 10 names are accepted.
    const qint32 n = b.ReadInteger();
    // Each name is at least its 4-byte length.
    if (n < 0 || qint64(n) * 4 > b.Remaining())
      throw EReadError(QStringLiteral("недопустимое число столбцов: %1").arg(n));
    for (qint32 i = 0; i < n; ++i)
      names << b.ReadText();
    return true;
  });
}

bool TDriverClient::SetColumns(TDevice *device, TDeviceSystem *system, TReport *report) {
  TDecoder decoder;
  if (!OpenDecoder(!device || !report, device, decoder))
    return false;
  return Run([&] {
    TPacketClient packet;
    Add(packet, device->RID);
    Add(packet, decoder.SystemNumber(system));
    // The buffer has to be in the packet, as its third item, before the decoder is asked to write
    // the columns.
    AddBuffer(packet);
    if (!decoder.Model->ReportWriteColumnsSelected(&packet, report))
      return ReaderFailed(*decoder.Model);
    return Write(packet, cmdSetColumns);
  });
}

bool TDriverClient::GetBoundary(TDevice *device, TReport *report, TColumnsBoundary *boundary) {
  if (NoArguments(!device || !report || !boundary))
    return false;
  // The list gets one entry per report column, with zero bounds, before anything is sent. It thus
  // matches the columns even when the exchange fails.
  boundary->clear();
  for (const TReportColumn &c : report->Columns)
    boundary->push_back(TColumnBoundary{c.Name, 0, 0});
  TDecoder decoder;
  // The pointers were checked above, so only the type is left to test. The decoder reads nothing
  // here; opening it refuses type codes that are not supported.
  if (!OpenDecoder(report->_Type == rtNone, device, decoder))
    return false;
  return Run([&] {
    TPacketClient packet;
    Add(packet, device->RID);
    Add(packet, ArchiveWord(report->_Type));
    if (!Request(packet, ctRead, cmdBoundary))
      return false;
    TMemoryStream &b = AnswerBuffer(packet);
    qint32 n = b.ReadInteger();
    if (n < 0 || n > b.Remaining() / 8)
      throw EReadError(QStringLiteral("число границ %1 не соответствует размеру ответа").arg(n));
    for (qint32 i = 0; i < n; ++i) {
      QString name = b.ReadText();
      QString kind = b.ReadText().toLower();
      if (kind != QLatin1String("min") && kind != QLatin1String("max"))
        continue;
      QString text = b.ReadText();
      double value = 0;
      // A text that is no number ends the command with an error naming the column. Bounds stored
      // before it remain in the list.
      if (!TryStrToFloat(text, value)) {
        FError = QStringLiteral("'%1' - недопустимое значение границы столбца %2").arg(text, name);
        return false;
      }
      // Bounds of columns this report does not have (another system's) are
      // skipped; the rest of the list still counts.
      for (TColumnBoundary &e : *boundary)
        if (e.Name == name) {
          (kind == QLatin1String("min") ? e.Min : e.Max) = value;
          // The minimum and the maximum of a column arrive as separate entries, and either one
          // sets Known. If only one came, the other bound is still 0.
          e.Known = true;
          break;
        }
    }
    return true;
  });
}

bool TDriverClient::SetBoundary(TDevice *device, TReport *report, const TColumnsBoundary *boundary) {
  if (NoArguments(!device || !report || !boundary || report->_Type == rtNone))
    return false;
  // The first entry is the date column, which has no bounds.
  if (boundary->size() < 2) {
    FError = QStringLiteral("Нет столбцов для записи границ");
    return false;
  }
  // The date column is not counted, so 256 entries still pass as 255. The size is unsigned, and
  // the test above keeps this subtraction from wrapping on an empty list.
  if (boundary->size() - 1 > 255) {
    FError = QStringLiteral("Слишком много столбцов для записи границ: %1 (не более 255)").arg(boundary->size() - 1);
    return false;
  }
  // The decoder writes nothing here; opening it stops the command for an unsupported type code
  // before anything is sent.
  TDecoder decoder;
  if (!OpenDecoder(device->_Type, decoder))
    return false;
  return Run([&] {
    TPacketClient packet;
    Add(packet, device->RID);
    Add(packet, ArchiveWord(report->_Type));
    TMemoryStream &b = AddBuffer(packet);
    b.WriteByte(static_cast<quint8>(boundary->size() - 1));
    // Starts at 1 to match the count just written, which leaves out the date column.
    for (size_t i = 1; i < boundary->size(); ++i) {
      b.WriteText((*boundary)[i].Name);
      // The bounds go out as binary doubles, whereas GetBoundary receives them as texts.
      b.WriteDouble((*boundary)[i].Min);
      b.WriteDouble((*boundary)[i].Max);
    }
    return Write(packet, cmdSetBoundary);
  });
}
