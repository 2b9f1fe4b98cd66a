#pragma once
// The logic of the service contract window and of the verification date
// window, over a small seam of the driver's contract commands so that both
// are tested without a server. Each window gets its own presenter: nothing
// here touches the main window's report or selection.
#include "core/Types.h"
#include "core/TypesReport.h"

#include <QString>

#include <functional>
#include <vector>

class TDriverClient;

class IContractCommands {
public:
  virtual ~IContractCommands() = default;
  virtual bool GetContractData(TTerminal *terminal, TContractData *contract) = 0;
  // After a false GetContractData: the server answered that it has none.
  virtual bool ContractRefused() const = 0;
  virtual bool SetContractData(const TContractData *contract) = 0;
  virtual bool GetTemperatureSchedule(TTemperatureSchedule *schedule) = 0;
  virtual bool GetMounthList(TContractQMounths *mounths) = 0;
  virtual bool GetHWTypes(THWTypes *types) = 0;
  virtual bool SetDeviceDateVerification(const TDevice *device) = 0;
  virtual bool SetPulseDeviceDateVerification(const TPulseDevice *pulseDevice) = 0;
  virtual QString LastError() const = 0;
};

// The seam over the real driver.
class TDriverContractCommands : public IContractCommands {
public:
  explicit TDriverContractCommands(TDriverClient *driver) : FDriver(driver) {}
  bool GetContractData(TTerminal *terminal, TContractData *contract) override;
  bool ContractRefused() const override;
  bool SetContractData(const TContractData *contract) override;
  bool GetTemperatureSchedule(TTemperatureSchedule *schedule) override;
  bool GetMounthList(TContractQMounths *mounths) override;
  bool GetHWTypes(THWTypes *types) override;
  bool SetDeviceDateVerification(const TDevice *device) override;
  bool SetPulseDeviceDateVerification(const TPulseDevice *pulseDevice) override;
  QString LastError() const override;

private:
  TDriverClient *FDriver;
};

// What the contract window shows, as the operator edits it: texts as typed,
// the chosen list entries by index.
struct TContractForm {
  struct TLoad {
    qint32 RID = 0;      // the item's identifier (0: new)
    qint32 MounthRID = 0;
    QString Name;        // the month's name
    QString CH, HW;
  };
  QString User;
  QString Contract;  // the contract number
  double Date = 0;
  int TempSchedule = 0; // index into the schedules
  QString TempDeflex, FlowPmin, FlowPmax, Tmax, Tmin, TDeflexDay, TDeflexNight;
  int HWType = 0; // index into the hot-water types
  std::vector<TLoad> Q;
};

// The one check of a contract as typed, made by the contract window and by
// orvent-cli before anything is sent: the first reason it cannot be saved
// (a required field left empty, a field that is not a number or is out of
// its range, a minimum above its maximum, a monthly load that is not a
// number, more loads than months or a month twice), or an empty text.
QString ValidateContractForm(const TContractForm &form);
// A monthly load as the server keeps it: a number written with a point
// ("1,5" becomes "1.5"); blank stays blank.
QString ContractLoadText(const QString &typed);
// At most one load per month of the contract's year.
constexpr int kContractMaxLoads = 12;

class TContractPresenter {
public:
  using TClock = std::function<double()>;
  explicit TContractPresenter(IContractCommands &commands, TClock now = {});

  // Loads the lists and the contract of the terminal's object. False when a
  // load failed: LastError says why and saving stays off. A terminal whose
  // object has no contract yet loads as an empty form that saving creates.
  bool SetTerminal(TTerminal *terminal);
  TTerminal *Terminal() const { return FTerminal; }
  bool CanSave() const { return FLoaded; }
  bool HasContract() const { return FHasContract; }
  const QString &LastError() const { return FError; }
  const TContractForm &Form() const { return FForm; }
  const TTemperatureSchedule &TempSchedules() const { return FTempSchedule; }
  const THWTypes &HWTypes() const { return FHWTypes; }
  const TContractQMounths &Mounths() const { return FMounths; }

  // The first reason the form cannot be saved (a required field left empty,
  // a field that is not a number), or an empty text.
  QString Validate(const TContractForm &form) const;
  // The record the form stands for; false with the reason when invalid.
  bool Build(const TContractForm &form, TContractData &contract, QString &error) const;
  // Checks and sends the form. False with LastError: the check's message,
  // or "Не удалось сохранить договор: " and the driver's reason.
  bool Save(const TContractForm &form);

  // The terminal model and address labels.
  static QString TerminalText(const TTerminal *terminal);
  static QString AddressText(const TTerminal *terminal);
  // A number as the form shows it.
  static QString NumberText(double value);

private:
  void FillForm();

  IContractCommands &FCommands;
  TClock FNow;
  TTerminal *FTerminal = nullptr;
  TContractData FContract;
  TTemperatureSchedule FTempSchedule;
  THWTypes FHWTypes;
  TContractQMounths FMounths;
  TContractForm FForm;
  bool FLoaded = false;
  bool FHasContract = false;
  QString FError;
};

// The verification date window: a meter or the meter behind a pulse channel.
class TVerificationPresenter {
public:
  TVerificationPresenter(IContractCommands &commands, TTerminal *terminal, TDevice *device,
                         TPulseChannel *pulseChannel);
  bool IsPulseDevice() const { return FPulseChannel != nullptr; }
  // Name, ", ", a line break and the terminal's full label.
  QString DeviceText() const;
  // The stored date, or `now` when none is stored.
  double InitialDate(double now) const;
  // Sends the date (its date part); the record takes it only when the server
  // accepted it. False with LastError.
  bool Save(double date);
  const QString &LastError() const { return FError; }

private:
  IContractCommands &FCommands;
  TTerminal *FTerminal;
  TDevice *FDevice;
  TPulseChannel *FPulseChannel;
  QString FError;
};
