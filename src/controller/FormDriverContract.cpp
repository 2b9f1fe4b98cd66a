#include "controller/FormDriverContract.h"

#include "controller/Labels.h"
#include "core/Decimal.h"
#include "core/FormatSettings.h"
#include "driver/DriverClient.h"

// ------------------------------------------------------------ driver seam

bool TDriverContractCommands::GetContractData(TTerminal *terminal, TContractData *contract) {
  return FDriver->ServeInto(QStringLiteral("Загрузка договора…"), contract,
                           [&](TContractData *c) { return FDriver->GetContractData(terminal, c); });
}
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

struct TRequired {
  QString TContractForm::*Field;
  double TContractData::*Value; // null for the texts
  const char *Empty;            // the message when left empty
  const char *Caption;          // the field's name in other messages
};

// In the order the form is checked.
const std::vector<TRequired> &Required() {
  static const std::vector<TRequired> fields = {
      {&TContractForm::User, nullptr, "Необходимо ввести название потребителя.", "Потребитель"},
      {&TContractForm::Contract, nullptr, "Необходимо ввести номер договора.", "Договор №"},
      {&TContractForm::TempDeflex, &TContractData::TempDeflex,
       "Необходимо указать допустимое отклонение температуры.", "Допустимое отклонение температуры, %"},
      {&TContractForm::FlowPmin, &TContractData::FlowPmin,
       "Необходимо указать давление Pmin в подающем трубопроводе.", "Давление в подающем трубопроводе, Pmin"},
      {&TContractForm::FlowPmax, &TContractData::FlowPmax,
       "Необходимо указать давление Pmax в подающем трубопроводе.", "Давление в подающем трубопроводе, Pmax"},
      {&TContractForm::Tmin, &TContractData::Tmin, "Необходимо указать температуру Tmin в подающей линии.",
       "Температура в подающей линии, Tmin"},
      {&TContractForm::Tmax, &TContractData::Tmax, "Необходимо указать температуру Tmax в подающей линии.",
       "Температура в подающей линии, Tmax"},
      {&TContractForm::TDeflexDay, &TContractData::TDeflexDay,
       "Необходимо указать допустимое дневное отклонение температуры.",
       "Допустимое отклонение температуры, дневное, %"},
      {&TContractForm::TDeflexNight, &TContractData::TDeflexNight,
       "Необходимо указать допустимое ночное отклонение температуры.",
       "Допустимое отклонение температуры, ночное, %"},
  };
  return fields;
}

QString NotANumber(const QString &caption) {
  return QStringLiteral("Значение поля \"%1\" не является числом.").arg(caption);
}

// Blank loads stay blank; anything else must be a number.
bool LoadValid(const QString &text) {
  double v = 0;
  return text.trimmed().isEmpty() || TryStrToFloat(text.trimmed(), v);
}

} // namespace

TContractPresenter::TContractPresenter(IContractCommands &commands, TClock now)
    : FCommands(commands), FNow(now ? std::move(now) : TClock(NowDays)) {}

QString TContractPresenter::TerminalText(const TTerminal *terminal) {
  return terminal ? terminal->Model._Type + QLatin1Char('-') + terminal->Model.Num : QString();
}

QString TContractPresenter::AddressText(const TTerminal *terminal) { return GetTerminalAddressSerialToStr(terminal); }

QString TContractPresenter::NumberText(double value) {
  QString text = PlainDecimal(value);
  text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
  return text;
}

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
  FLoaded = true;
  return true;
}

void TContractPresenter::FillForm() {
  const auto monthName = [this](qint32 rid) {
    for (const TContractQMounth &m : FMounths)
      if (m.RID == rid)
        return m.Name;
    return QString();
  };
  if (FHasContract) {
    for (TContractQItem &q : FContract.Q) {
      q.Mounth.Name = monthName(q.Mounth.RID);
      FForm.Q.push_back({q.RID, q.Mounth.RID, q.Mounth.Name, q.CH, q.HW});
    }
  } else {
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
  const auto indexOf = [](const auto &list, qint32 rid) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].RID == rid)
        return static_cast<int>(i);
    return 0;
  };
  FForm.TempSchedule = indexOf(FTempSchedule, FContract.TempScheduleRID);
  FForm.HWType = indexOf(FHWTypes, FContract.HWTypeRID);
}

QString TContractPresenter::Validate(const TContractForm &form) const {
  for (const TRequired &r : Required())
    if ((form.*r.Field).trimmed().isEmpty())
      return QString::fromUtf8(r.Empty);
  for (const TRequired &r : Required()) {
    double v = 0;
    if (r.Value && !TryStrToFloat((form.*r.Field).trimmed(), v))
      return NotANumber(QString::fromUtf8(r.Caption));
  }
  for (const TContractForm::TLoad &q : form.Q) {
    if (!LoadValid(q.CH))
      return NotANumber(QStringLiteral("ЦО, %1").arg(q.Name));
    if (!LoadValid(q.HW))
      return NotANumber(QStringLiteral("ГВС, %1").arg(q.Name));
  }
  return {};
}

bool TContractPresenter::Build(const TContractForm &form, TContractData &contract, QString &error) const {
  error = Validate(form);
  if (!error.isEmpty())
    return false;
  TContractData c;
  c.Terminal = FTerminal;
  c.User = form.User.trimmed();
  c.Self.Name = form.Contract.trimmed();
  c.Self.Date = DateOf(form.Date);
  for (const TRequired &r : Required())
    if (r.Value)
      TryStrToFloat((form.*r.Field).trimmed(), c.*r.Value);
  const auto ridAt = [](const auto &list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].RID : 0;
  };
  c.TempScheduleRID = ridAt(FTempSchedule, form.TempSchedule);
  c.HWTypeRID = ridAt(FHWTypes, form.HWType);
  // Loads travel as texts; the server reads them with a point.
  const auto wire = [](const QString &text) {
    double v = 0;
    return TryStrToFloat(text.trimmed(), v) ? PlainDecimal(v) : QString();
  };
  for (const TContractForm::TLoad &q : form.Q)
    c.Q.push_back({q.RID, {q.MounthRID, q.Name}, wire(q.CH), wire(q.HW)});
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

double TVerificationPresenter::InitialDate(double now) const {
  const double stored = IsPulseDevice() ? FPulseChannel->PulseDevice.Verification
                                        : (FDevice ? FDevice->Verification : 0);
  return stored != 0 ? stored : now;
}

bool TVerificationPresenter::Save(double date) {
  FError.clear();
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
  if (!ok)
    FError = QStringLiteral("Не удалось сохранить дату поверки: ") + FCommands.LastError();
  return ok;
}
