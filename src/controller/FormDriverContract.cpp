/*
 * Passes the contract and verification commands to the driver client, checks a contract typed as
 * text and turns it into the record that is sent. SetTerminal has to succeed before Save: it loads
 * the lists, then the contract, and fills a form whose list indexes Build later maps back to RIDs.
 * Save goes through Build, and Build through ValidateContractForm, so a form that fails the check
 * is not sent. The Required table drives checking, filling and building alike. Verification dates
 * take a separate path that shares only the command seam.
 */
#include "controller/FormDriverContract.h"

#include "controller/Labels.h"
#include "core/Decimal.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

#include <cmath>

// ------------------------------------------------------------ driver seam

bool TDriverContractCommands::GetContractData(TTerminal *terminal, TContractData *contract) {
  // The lambda fills the object ServeInto hands it, not `contract` itself, so what reaches the
  // caller's record is up to ServeInto.
  return FDriver->ServeInto(QStringLiteral("Загрузка договора…"), contract,
                           [&](TContractData *c) { return FDriver->GetContractData(terminal, c); });
}
// Reads the driver's state without a Serve call, since it tells about the request just made;
// SetTerminal asks it straight after GetContractData, before any other command.
bool TDriverContractCommands::ContractRefused() const { return FDriver->ContractRefused(); }
bool TDriverContractCommands::SetContractData(const TContractData *contract) {
  return FDriver->Serve(QStringLiteral("Сохранение договора…"), [&] { return FDriver->SetContractData(contract); });
}
bool TDriverContractCommands::GetTemperatureSchedule(TTemperatureSchedule *schedule) {
  return FDriver->ServeInto(QStringLiteral("Загрузка температурного графика…"), schedule,
                           [&](TTemperatureSchedule *s) { return FDriver->GetTemperatureSchedule(s); });
}
bool TDriverContractCommands::GetMounthList(TContractQMounths *mounths) {
  return FDriver->ServeInto(QStringLiteral("Загрузка списка месяцев…"), mounths,
                           [&](TContractQMounths *m) { return FDriver->GetMounthList(m); });
}
bool TDriverContractCommands::GetHWTypes(THWTypes *types) {
  return FDriver->ServeInto(QStringLiteral("Загрузка типов систем…"), types,
                           [&](THWTypes *t) { return FDriver->GetHWTypes(t); });
}
bool TDriverContractCommands::SetDeviceDateVerification(const TDevice *device) {
  return FDriver->Serve(QStringLiteral("Сохранение даты поверки…"),
                       [&] { return FDriver->SetDeviceDateVerification(device); });
}
bool TDriverContractCommands::SetPulseDeviceDateVerification(const TPulseDevice *pulseDevice) {
  return FDriver->Serve(QStringLiteral("Сохранение даты поверки…"),
                       [&] { return FDriver->SetPulseDeviceDateVerification(pulseDevice); });
}
QString TDriverContractCommands::LastError() const { return FDriver->LastError(); }

// ------------------------------------------------------------ contract

namespace {

// Ties a form text to its number in the record through member pointers, so one loop can check,
// fill or build the whole set. A row with a null Value is checked for being empty only, and its
// Min and Max are not used.
struct TRequired {
  QString TContractForm::*Field;
  double TContractData::*Value; // null for the texts
  const char *Empty;            // the message when left empty
  const char *Caption;          // the field's name in other messages
  double Min, Max;              // the sane range of a number
};

// In the order the form is checked.
const std::vector<TRequired> &Required() {
  // Row order decides which message the operator sees first when several fields fail the same
  // pass. The texts are plain char strings, so each use converts them with fromUtf8.
  static const std::vector<TRequired> fields = {
      {&TContractForm::User, nullptr, "Необходимо ввести название потребителя.", "Потребитель", 0, 0},
      {&TContractForm::Contract, nullptr, "Необходимо ввести номер договора.", "Договор №", 0, 0},
      {&TContractForm::TempDeflex, &TContractData::TempDeflex,
       "Необходимо указать допустимое отклонение температуры.", "Допустимое отклонение температуры, %", 0, 100},
      {&TContractForm::FlowPmin, &TContractData::FlowPmin,
       "Необходимо указать давление Pmin в подающем трубопроводе.", "Давление в подающем трубопроводе, Pmin", 0,
       100},
      {&TContractForm::FlowPmax, &TContractData::FlowPmax,
       "Необходимо указать давление Pmax в подающем трубопроводе.", "Давление в подающем трубопроводе, Pmax", 0,
       100},
      {&TContractForm::Tmin, &TContractData::Tmin, "Необходимо указать температуру Tmin в подающей линии.",
       "Температура в подающей линии, Tmin", 0, 200},
      {&TContractForm::Tmax, &TContractData::Tmax, "Необходимо указать температуру Tmax в подающей линии.",
       "Температура в подающей линии, Tmax", 0, 200},
      {&TContractForm::TDeflexDay, &TContractData::TDeflexDay,
       "Необходимо указать допустимое дневное отклонение температуры.",
       "Допустимое отклонение температуры, дневное, %", 0, 100},
      {&TContractForm::TDeflexNight, &TContractData::TDeflexNight,
       "Необходимо указать допустимое ночное отклонение температуры.",
       "Допустимое отклонение температуры, ночное, %", 0, 100},
  };
  return fields;
}

// A planned monthly quantity of heat, Gcal.
constexpr double kMaxLoad = 1e6;

QString NotANumber(const QString &caption) {
  return QStringLiteral("Значение поля \"%1\" не является числом.").arg(caption);
}

// Fifteen significant digits keep a large limit readable: 1e6 prints as 1000000, where the default
// six would give 1e+06. The three-text form of arg substitutes in one pass, so a percent mark in a
// caption or month name is not taken for a placeholder.
QString OutOfRange(const QString &caption, double min, double max) {
  return QStringLiteral("Значение поля \"%1\" должно быть от %2 до %3.")
      .arg(caption, QString::number(min, 'g', 15), QString::number(max, 'g', 15));
}

// A number typed in a field, within its range; false when it is none.
bool Number(const QString &text, double &v) { return TryStrToFloat(text.trimmed(), v) && std::isfinite(v); }

// Blank loads stay blank; anything else must be a number in range.
QString LoadError(const QString &text, const QString &caption) {
  double v = 0;
  if (text.trimmed().isEmpty())
    return {};
  if (!Number(text, v))
    return NotANumber(caption);
  // Both ends are allowed: 0 and 1000000 pass, -1 does not.
  if (v < 0 || v > kMaxLoad)
    return OutOfRange(caption, 0, kMaxLoad);
  return {};
}

// Finds a row by comparing member pointers. The fallback to the first row only gives the reference
// something to bind to; the callers ask for the Pmin, Pmax, Tmin and Tmax fields, which are all in
// the table.
const TRequired &Field(QString TContractForm::*field) {
  for (const TRequired &r : Required())
    if (r.Field == field)
      return r;
  return Required().front();
}

} // namespace

// Text that is no number comes out empty, just like a blank, so a typing error would be lost here.
// Build therefore calls this only after the form has passed the check.
QString ContractLoadText(const QString &typed) {
  double v = 0;
  return Number(typed, v) ? PlainDecimal(v) : QString();
}

// Works in passes, and an earlier pass wins: an empty TDeflexNight is reported before "abc" in
// TempDeflex, although TempDeflex stands higher in the table. Later passes rely on the earlier
// ones, so keep their order.
QString ValidateContractForm(const TContractForm &form) {
  for (const TRequired &r : Required())
    if ((form.*r.Field).trimmed().isEmpty())
      return QString::fromUtf8(r.Empty);
  for (const TRequired &r : Required()) {
    double v = 0;
    if (!r.Value)
      continue;
    if (!Number(form.*r.Field, v))
      return NotANumber(QString::fromUtf8(r.Caption));
    if (v < r.Min || v > r.Max)
      return OutOfRange(QString::fromUtf8(r.Caption), r.Min, r.Max);
  }
  // A minimum above its maximum names both fields.
  for (auto [low, high] : {std::pair{&TContractForm::FlowPmin, &TContractForm::FlowPmax},
                           std::pair{&TContractForm::Tmin, &TContractForm::Tmax}}) {
    // The results of Number can be ignored because both texts passed the loop above. Equal bounds
    // are accepted: 5 and 5 pass, 6 and 5 do not.
    double a = 0, b = 0;
    Number(form.*low, a);
    Number(form.*high, b);
    if (a > b)
      return QStringLiteral("Значение поля \"%1\" больше значения поля \"%2\".")
          .arg(QString::fromUtf8(Field(low).Caption), QString::fromUtf8(Field(high).Caption));
  }
  if (form.Q.size() > static_cast<size_t>(kContractMaxLoads))
    return QStringLiteral("В договоре %1 помесячных значений: их не может быть больше %2.")
        .arg(form.Q.size())
        .arg(kContractMaxLoads);
  for (size_t i = 0; i < form.Q.size(); ++i) {
    const TContractForm::TLoad &q = form.Q[i];
    // A month whose RID was not found in the month list has no name, so the messages fall back to
    // its number.
    const QString month = q.Name.isEmpty() ? QStringLiteral("месяц %1").arg(q.MounthRID) : q.Name;
    // Months are compared by MounthRID, not by name, and only with the loads before this one. The
    // size check above keeps this to 12 entries at most.
    for (size_t j = 0; j < i; ++j)
      if (form.Q[j].MounthRID == q.MounthRID)
        return QStringLiteral("Месяц \"%1\" указан в договоре дважды.").arg(month);
    QString error = LoadError(q.CH, QStringLiteral("ЦО, %1").arg(month));
    if (error.isEmpty())
      error = LoadError(q.HW, QStringLiteral("ГВС, %1").arg(month));
    if (!error.isEmpty())
      return error;
  }
  return {};
}

// An empty clock is replaced by NowDays, so SetTerminal can call FNow without testing it.
TContractPresenter::TContractPresenter(IContractCommands &commands, TClock now)
    : FCommands(commands), FNow(now ? std::move(now) : TClock(NowDays)) {}

QString TContractPresenter::TerminalText(const TTerminal *terminal) {
  return terminal ? terminal->Model._Type + QLatin1Char('-') + terminal->Model.Num : QString();
}

QString TContractPresenter::AddressText(const TTerminal *terminal) { return GetTerminalAddressSerialToStr(terminal); }

// PlainDecimal writes a point; the form shows the separator from FormatSettings, so with a comma
// there 1.5 appears as "1,5".
QString TContractPresenter::NumberText(double value) {
  QString text = PlainDecimal(value);
  text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
  return text;
}

// Everything kept from the previous terminal is dropped before the first request. Whichever return
// is taken early, the form is then blank, CanSave is false and no list of the old terminal
// remains.
bool TContractPresenter::SetTerminal(TTerminal *terminal) {
  FTerminal = terminal;
  FLoaded = false;
  FHasContract = false;
  FError.clear();
  FContract = TContractData();
  FTempSchedule.clear();
  FHWTypes.clear();
  FMounths.clear();
  FForm = TContractForm();
  FForm.Date = FNow();
  if (!terminal) {
    FError = QStringLiteral("Не выбран терминал");
    return false;
  }
  // The chain stops at the first request that fails, so LastError still belongs to that request.
  if (!FCommands.GetTemperatureSchedule(&FTempSchedule) || !FCommands.GetMounthList(&FMounths) ||
      !FCommands.GetHWTypes(&FHWTypes)) {
    FError = FCommands.LastError();
    return false;
  }
  FHasContract = FCommands.GetContractData(terminal, &FContract);
  // Only the server's "none" makes an empty form; any other failure would
  // let the operator save an empty contract over the real one.
  if (!FHasContract && !FCommands.ContractRefused()) {
    FError = FCommands.LastError();
    return false;
  }
  FillForm();
  // Set last, because Save relies on it as proof that the lists and the form are complete.
  FLoaded = true;
  return true;
}

// Expects the lists loaded and FForm freshly reset by SetTerminal: loads are appended to FForm.Q,
// so a second call would double them.
void TContractPresenter::FillForm() {
  const auto monthName = [this](qint32 rid) {
    for (const TContractQMounth &m : FMounths)
      if (m.RID == rid)
        return m.Name;
    return QString();
  };
  if (FHasContract) {
    for (TContractQItem &q : FContract.Q) {
      // The name comes from the month list by RID and is written into the loaded record as well as
      // the form; an unknown RID leaves it empty.
      q.Mounth.Name = monthName(q.Mounth.RID);
      FForm.Q.push_back({q.RID, q.Mounth.RID, q.Mounth.Name, q.CH, q.HW});
    }
  } else {
    // Without a contract the operator gets one blank load per listed month, each with RID 0 for a
    // new item. The other fields keep their defaults, with the date taken from the clock.
    for (const TContractQMounth &m : FMounths)
      FForm.Q.push_back({0, m.RID, m.Name, {}, {}});
    return;
  }
  FForm.User = FContract.User;
  FForm.Contract = FContract.Self.Name;
  FForm.Date = FContract.Self.Date;
  for (const TRequired &r : Required())
    if (r.Value)
      FForm.*r.Field = NumberText(FContract.*r.Value);
  // An RID that is not in the list selects index 0, the same as the first entry.
  const auto indexOf = [](const auto &list, qint32 rid) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].RID == rid)
        return static_cast<int>(i);
    return 0;
  };
  FForm.TempSchedule = indexOf(FTempSchedule, FContract.TempScheduleRID);
  FForm.HWType = indexOf(FHWTypes, FContract.HWTypeRID);
}

QString TContractPresenter::Validate(const TContractForm &form) const { return ValidateContractForm(form); }

// Fills a local record and moves it out only at the end, so `contract` is untouched when the check
// fails.
bool TContractPresenter::Build(const TContractForm &form, TContractData &contract, QString &error) const {
  error = Validate(form);
  if (!error.isEmpty())
    return false;
  TContractData c;
  c.Terminal = FTerminal;
  c.User = form.User.trimmed();
  c.Self.Name = form.Contract.trimmed();
  // The clock's default date can carry a time of day; only the date part is sent.
  c.Self.Date = DateOf(form.Date);
  // No result to test here: Validate has already parsed these same texts and checked their ranges.
  for (const TRequired &r : Required())
    if (r.Value)
      TryStrToFloat((form.*r.Field).trimmed(), c.*r.Value);
  // Reverse of indexOf in FillForm. An index outside the list, such as 0 when the list is empty,
  // gives RID 0.
  const auto ridAt = [](const auto &list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].RID : 0;
  };
  c.TempScheduleRID = ridAt(FTempSchedule, form.TempSchedule);
  c.HWTypeRID = ridAt(FHWTypes, form.HWType);
  // Loads travel as texts; the server reads them with a point.
  for (const TContractForm::TLoad &q : form.Q)
    c.Q.push_back({q.RID, {q.MounthRID, q.Name}, ContractLoadText(q.CH), ContractLoadText(q.HW)});
  contract = std::move(c);
  return true;
}

bool TContractPresenter::Save(const TContractForm &form) {
  FError.clear();
  if (!FLoaded) {
    FError = QStringLiteral("Договор не загружен с сервера: сохранение невозможно.");
    return false;
  }
  TContractData c;
  if (!Build(form, c, FError))
    return false;
  if (!FCommands.SetContractData(&c)) {
    FError = QStringLiteral("Не удалось сохранить договор: ") + FCommands.LastError();
    return false;
  }
  // Replaced only after the server took the record, so a failed save keeps the contract as loaded.
  // FForm is not refilled.
  FContract = std::move(c);
  FHasContract = true;
  return true;
}

// ------------------------------------------------------------ verification

TVerificationPresenter::TVerificationPresenter(IContractCommands &commands, TTerminal *terminal, TDevice *device,
                                               TPulseChannel *pulseChannel)
    : FCommands(commands), FTerminal(terminal), FDevice(device), FPulseChannel(pulseChannel) {}

QString TVerificationPresenter::DeviceText() const {
  const QString name = IsPulseDevice() ? GetPulseChannelName(FPulseChannel) : GetDeviceName(FDevice);
  return name + QStringLiteral(", \r\n") + GetTerminalAddressSerialToStr(FTerminal);
}

// A stored 0 means no date. The pulse channel takes precedence when both records are given, and
// with neither the result is `now`.
double TVerificationPresenter::InitialDate(double now) const {
  const double stored = IsPulseDevice() ? FPulseChannel->PulseDevice.Verification
                                        : (FDevice ? FDevice->Verification : 0);
  return stored != 0 ? stored : now;
}

bool TVerificationPresenter::Save(double date) {
  FError.clear();
  // A missing meter matters only without a pulse channel, since the channel brings its own
  // PulseDevice record.
  if (!IsPulseDevice() && !FDevice) {
    FError = QStringLiteral("Не выбран прибор");
    return false;
  }
  // A copy goes to the server; the record changes only once it is stored.
  bool ok = false;
  if (IsPulseDevice()) {
    TPulseDevice sent = FPulseChannel->PulseDevice;
    sent.Verification = DateOf(date);
    ok = FCommands.SetPulseDeviceDateVerification(&sent);
    if (ok)
      FPulseChannel->PulseDevice.Verification = sent.Verification;
  } else {
    TDevice sent = *FDevice;
    sent.Verification = DateOf(date);
    ok = FCommands.SetDeviceDateVerification(&sent);
    if (ok)
      FDevice->Verification = sent.Verification;
  }
  // The command's failure is the only way to get here with `ok` false, so LastError describes that
  // command.
  if (!ok)
    FError = QStringLiteral("Не удалось сохранить дату поверки: ") + FCommands.LastError();
  return ok;
}
