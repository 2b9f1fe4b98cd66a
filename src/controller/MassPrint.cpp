/*
 * Prints the reports of a list of meters one after another, on the printer or into files. Start
 * checks the job and clears the former run; each call of Next then handles one meter and adds one
 * result, so the number of results is also the index of the next meter. PrintOne fetches the
 * report and has the form driver print it while TOutput stands in as its print output, supplying
 * the file name and remembering answers. Cancel raises a flag that the following Next reads.
 * Results and answers last until the next Start.
 */
#include "controller/MassPrint.h"

#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/TerminalState.h"
#include "core/Types.h"
#include "driver/DriverClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Longest file name most file systems take is 255 bytes.
constexpr int kMaxNameBytes = 240;

// The pair is replaced first, so a Windows line end becomes one space and leaves no carriage
// return behind.
QString FlatText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text.trimmed();
}

// The address from the top of the tree down to the terminal's leaf; a
// terminal without an address goes by its label.
QString FullAddress(const TTerminal *terminal) {
  if (terminal && !terminal->Address)
    return NoAddressLabel(*terminal);
  QStringList parts;
  // Walks from the leaf up and prepends, which puts the top of the tree first. Blank levels are
  // skipped, and no terminal gives an empty text.
  for (const TAddress *a = terminal ? terminal->Address : nullptr; a; a = a->Parent())
    if (!a->Value.trimmed().isEmpty())
      parts.prepend(a->Value.trimmed());
  return parts.join(QStringLiteral(", "));
}

// The system the parameter group stands for: the one of that number, else
// the group's place in the meter's list.
TDeviceSystem *SystemOf(TDevice *device, int group) {
  // The number wins over the place: with systems numbered 2 and 3, group 2 is the first of them,
  // while group 1 matches no number and falls back to place 1, the same system.
  for (TDeviceSystem &s : device->Systems.Items)
    if (s.Number == group)
      return &s;
  if (group >= 1 && group <= static_cast<int>(device->Systems.Items.size()))
    return &device->Systems.Items[static_cast<size_t>(group - 1)];
  return nullptr;
}

// One normal row is enough; a report whose rows all have another status counts as empty.
bool HasData(const TReport &report) {
  for (const TReportItem &item : report.Items)
    if (item.Status == rdsNormal)
      return true;
  return false;
}
} // namespace

QString TMassPrintResult::Text() const {
  switch (State) {
  case TMassPrintState::Printed:
    return QStringLiteral("Напечатан");
  case TMassPrintState::Saved:
    return QFileInfo(File).fileName();
  case TMassPrintState::Cancelled:
    return QStringLiteral("Печать отменена");
  // A failed meter shows the reason stored by PrintOne or Next.
  default:
    return Reason;
  }
}

// The controller's print output for one meter: the file is the run's own
// temporary one, and a layout's question is asked once per family and
// question, the answer kept for the rest of the run.
class TMassPrint::TOutput : public IPrintOutput {
public:
  // The run and the asker are not owned and must outlive this object.
  TOutput(TMassPrint &run, IPrintOutput *asker, QString family, QString file)
      : FRun(run), FAsker(asker), FFamily(std::move(family)), FFile(std::move(file)) {}
  bool ChooseFile(const QString &, QString &path) override {
    path = FFile;
    // The path is empty when the run goes to the printer, which reads as no file chosen.
    return !path.isEmpty();
  }
  // Does nothing, so that a run does not stop at a preview for each meter.
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
  bool AskYesNo(const QString &question) override {
    // Answers splits the key at its first line break, so the family must not contain one; the
    // question may.
    const QString key = FFamily + QLatin1Char('\n') + question;
    auto it = FRun.FAnswers.constFind(key);
    if (it != FRun.FAnswers.constEnd())
      return it.value();
    // Without an asker the answer is no, and it is remembered like one given by the operator.
    const bool yes = FAsker && FAsker->AskYesNo(question);
    FRun.FAnswers.insert(key, yes);
    // Kept apart because FAnswers does not preserve the order in which the questions came.
    FRun.FAnswerOrder << key;
    return yes;
  }

private:
  TMassPrint &FRun;
  IPrintOutput *FAsker;
  QString FFamily;
  QString FFile;
};

TMassPrint::TMassPrint(TFormDriverClient *formDriver) : FFormDriver(formDriver) {}
TMassPrint::~TMassPrint() = default;

// The former run is cleared before the checks, so after a refused Start the old results are gone,
// Next returns false and FError holds the reason.
bool TMassPrint::Start(const TMassPrintJob &job) {
  FError.clear();
  FResults.clear();
  FAnswers.clear();
  FAnswerOrder.clear();
  FRunning = false;
  FCancel = false;
  if (!FFormDriver || !FFormDriver->DriverClient()) {
    FError = QStringLiteral("Нет соединения с сервером.");
    return false;
  }
  if (job.Meters.empty()) {
    FError = QStringLiteral("Не выбрано ни одного прибора учета.");
    return false;
  }
  // Only the free period uses its end here; an end equal to the start is accepted.
  if (job.Type == rtAny && job.Down < job.Up) {
    FError = QStringLiteral("Начало периода позже его конца.");
    return false;
  }
  // Checked once before the run, so an unusable folder does not fail every meter in turn.
  if (job.ToFiles) {
    const QFileInfo folder(job.Folder);
    if (job.Folder.isEmpty() || !folder.isDir() || !folder.isWritable()) {
      FError = QStringLiteral("Папка для сохранения отчетов недоступна: \"%1\".").arg(job.Folder);
      return false;
    }
  }
  // The meters hold pointers to devices and channels, which must stay alive until the run ends.
  FJob = job;
  FRunning = true;
  return true;
}

// The meter being printed is finished; the rest are listed as cancelled by the next call of Next.
void TMassPrint::Cancel() { FCancel = true; }

// True while meters remain. The call that handles the last meter already returns false, so the
// caller must take its result as well.
bool TMassPrint::Next() {
  if (!FRunning)
    return false;
  if (FCancel) {
    // Whatever is left is listed, so the operator sees what was not printed.
    for (size_t i = FResults.size(); i < FJob.Meters.size(); ++i) {
      TMassPrintResult r;
      r.Meter = FJob.Meters[i];
      r.Caption = Caption(r.Meter);
      r.State = TMassPrintState::Cancelled;
      FResults.push_back(r);
    }
    FRunning = false;
    return false;
  }
  // In range because Start refuses an empty list and FRunning drops as soon as there are as many
  // results as meters.
  const TMassPrintMeter meter = FJob.Meters[FResults.size()];
  TMassPrintResult result;
  // An exception costs one meter only: the result is filled in by hand and still added, so the run
  // moves on to the next instead of repeating this one.
  if (!guarded(this, FFormDriver->Logs(), [&] {
        result = PrintOne(meter);
        return true;
      })) {
    result.Meter = meter;
    result.Caption = Caption(meter);
    result.State = TMassPrintState::Failed;
    result.Reason = QStringLiteral("Внутренняя ошибка: возникла ошибка при печати.");
  }
  FResults.push_back(result);
  if (FResults.size() >= FJob.Meters.size())
    FRunning = false;
  return FRunning;
}

// Each way out gives a result with the meter and its caption. The checks run from cheap to costly,
// and nothing is written before the report is known to hold data.
TMassPrintResult TMassPrint::PrintOne(const TMassPrintMeter &meter) {
  TMassPrintResult result;
  result.Meter = meter;
  result.Caption = Caption(meter);
  auto fail = [&](const QString &why) {
    result.State = TMassPrintState::Failed;
    result.Reason = FlatText(why);
    return result;
  };
  TDevice *device = meter.Device;
  if (!device)
    return fail(QStringLiteral("Внутренняя ошибка: не указан прибор учета."));
  TDeviceSystem *system = SystemOf(device, FJob.ParameterGroup);
  if (!system)
    return fail(QStringLiteral("У прибора нет группы параметров %1.").arg(FJob.ParameterGroup));

  // The channel is the meter's choice while its report is fetched and printed.
  struct TChannel {
    TDevice *Device;
    TPulseChannel *Old;
    // Runs on every return and on an exception, so the selection on the device comes back as it
    // was.
    ~TChannel() { Device->SelectedPulseChannel = Old; }
  } channel{device, device->SelectedPulseChannel};
  // A null channel clears the selection, so the meter's own report is fetched and not that of a
  // channel chosen on screen.
  device->SelectedPulseChannel = meter.Channel;

  TDriverClient *driver = FFormDriver->DriverClient();
  TReport report;
  if (!driver->Serve(QStringLiteral("Загрузка отчета…"),
                     [&] { return driver->GetReport(device, FJob.Type, system, FJob.Up, FJob.Down, &report); })) {
    const QString why = driver->LastError();
    return fail(QStringLiteral("Отчет не получен") + (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why));
  }
  if (!HasData(report))
    return fail(QStringLiteral("Нет данных за период."));
  // A model without a layout of its family prints as a table.
  const TPrintLayout *layout = FindPrintLayout(device->_Type);
  if (!layout)
    layout = &GenericPrintLayout();

  QString temp;
  if (FJob.ToFiles) {
    // Written under a hidden name and renamed when whole: a file that the
    // operator sees is always complete.
    const QString suffix = FileFormatSuffix(FJob.Format);
    // The result count makes the name differ from meter to meter. A leftover of that name is
    // removed, so the file test below can only find what this call wrote.
    temp = QDir(FJob.Folder).filePath(QStringLiteral(".~orvent-%1.%2").arg(FResults.size()).arg(suffix));
    QFile::remove(temp);
  }
  IPrintOutput *asker = FFormDriver->PrintOutput();
  TOutput output(*this, asker, layout->ClassName, temp);
  FFormDriver->SetPrintOutput(&output);
  // Declared after `output` and therefore destroyed before it: the form driver gets its former
  // output back while this one still exists.
  struct TRestore {
    TFormDriverClient *Driver;
    IPrintOutput *Old;
    ~TRestore() { Driver->SetPrintOutput(Old); }
  } restore{FFormDriver, asker};

  QString error;
  const bool ok = FFormDriver->PrintReportOf(&report, FJob.TemplatesPath, false, FJob.ToFiles, error);
  if (!ok) {
    if (!temp.isEmpty())
      QFile::remove(temp);
    return fail(error.isEmpty() ? TFormDriverClient::PrintNotSupportedText() : error);
  }
  if (!FJob.ToFiles) {
    result.State = TMassPrintState::Printed;
    return result;
  }
  // Success from PrintReportOf is not taken as proof that a file exists.
  if (!QFileInfo(temp).isFile())
    return fail(QStringLiteral("Файл отчета не записан."));
  const QString name = SafeFileName(result.Caption + QLatin1Char(' ') + PeriodText(FJob.Type, FJob.Up, FJob.Down),
                                    FileFormatSuffix(FJob.Format));
  // Two meters with the same caption and period get different names here. QFile::rename does not
  // overwrite, so a file that appears in the meantime makes the step fail instead of being lost.
  const QString path = UniquePath(FJob.Folder, name);
  if (!QFile::rename(temp, path)) {
    QFile::remove(temp);
    return fail(QStringLiteral("Невозможно сохранить файл \"%1\".").arg(path));
  }
  result.State = TMassPrintState::Saved;
  result.File = path;
  return result;
}

QStringList TMassPrint::Answers() const {
  QStringList lines;
  for (const QString &key : FAnswerOrder) {
    const qsizetype cut = key.indexOf(QLatin1Char('\n'));
    QString family = key.left(cut);
    // Turns a layout's class name into a readable family: "TAbcPrint" becomes "Abc". A name
    // without these parts stays whole.
    if (family.startsWith(QLatin1Char('T')))
      family.remove(0, 1);
    if (family.endsWith(QLatin1String("Print")))
      family.chop(5);
    lines << QStringLiteral("%1: %2 — %3")
                 .arg(family, FlatText(key.mid(cut + 1)),
                      FAnswers.value(key) ? QStringLiteral("Да") : QStringLiteral("Нет"));
  }
  return lines;
}

QString TMassPrint::Caption(const TMassPrintMeter &meter) {
  if (!meter.Device)
    return {};
  const QString address = FullAddress(meter.Device->Terminal);
  const QString text = MeterText(meter);
  // No space is put in front when the address is empty.
  return address.isEmpty() ? text : address + QLatin1Char(' ') + text;
}

QString TMassPrint::MeterText(const TMassPrintMeter &meter) {
  if (!meter.Device)
    return {};
  const TDevice &d = *meter.Device;
  QStringList parts;
  // With a channel the text names its pulse device, not the meter it is read through; a pulse
  // device without a name goes by its type.
  if (meter.Channel) {
    const TPulseDevice &p = meter.Channel->PulseDevice;
    parts << (p.Name.trimmed().isEmpty() ? p.TypeToStr() : p.Name.trimmed());
    parts << QStringLiteral("№") + p.Serial.trimmed();
    if (!meter.Channel->ChannelName.trimmed().isEmpty())
      parts << meter.Channel->ChannelName.trimmed();
  } else {
    parts << d.TypeToStr() << QStringLiteral("№") + d.Serial.trimmed();
  }
  return parts.join(QLatin1Char(' '));
}

// The text becomes part of a file name, so it uses only digits, dots and a hyphen, which
// SafeFileName keeps. Types other than hourly, daily and monthly give both ends.
QString TMassPrint::PeriodText(TReportType type, double up, double down) {
  const QDate from = DaysToDate(up);
  switch (type) {
  case rtHour:
    return from.toString(QStringLiteral("dd.MM.yyyy"));
  case rtDaily:
    return from.toString(QStringLiteral("MM.yyyy"));
  case rtMonthly:
    return from.toString(QStringLiteral("yyyy"));
  default:
    return from.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('-') +
           DaysToDate(down).toString(QStringLiteral("dd.MM.yyyy"));
  }
}

QString TMassPrint::SafeFileName(const QString &base, const QString &suffix) {
  QString name;
  for (QChar c : base) {
    // Control characters, path separators and the characters Windows forbids become "_", so "a/b"
    // turns into "a_b" and cannot name a subfolder.
    if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
        QStringLiteral(":*?\"<>|").contains(c))
      name += QLatin1Char('_');
    else
      name += c;
  }
  name = name.simplified();
  // A leading dot would hide the file on Unix-like systems.
  while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')))
    name.remove(0, 1);
  // The limit is in bytes, not letters: 200 Cyrillic letters take 400 bytes in UTF-8 and are cut
  // to 120. The 15 bytes left up to 255 are for the dot, the suffix and a number such as " (2)".
  while (name.toUtf8().size() > kMaxNameBytes)
    name.chop(1);
  // Cutting may have left a space at the end.
  name = name.trimmed();
  if (name.isEmpty())
    name = QStringLiteral("Отчет");
  return name + QLatin1Char('.') + suffix;
}

QString TMassPrint::UniquePath(const QString &folder, const QString &name) {
  const QDir dir(folder);
  QString path = dir.filePath(name);
  const QFileInfo info(name);
  // When "a.pdf" exists the next try is "a (2).pdf", then "a (3).pdf". completeBaseName cuts at
  // the last dot only, so the dots of a date in the name survive.
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = dir.filePath(QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
  return path;
}
