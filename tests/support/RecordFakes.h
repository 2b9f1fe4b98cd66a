#pragma once
// Recording fakes of the driver's contract, verification, bounds and
// parameter commands, for the presenters and their windows.
#include "controller/FormDriverBoundary.h"
#include "controller/FormDriverContract.h"
#include "core/FormatSettings.h"

// A contract with identifiers wider than a byte, three months, two schedules
// and two hot-water types; switches for a failed or refused load and save.
class TFakeContractCommands : public IContractCommands {
public:
  bool ListsFail = false;
  bool ContractExists = true;
  bool ContractFails = false; // a failed exchange, not "none"
  bool SaveFails = false;
  TContractData Stored;
  std::vector<TContractData> Sent;
  std::vector<double> SentDates;
  QString Error;

  TFakeContractCommands() {
    Stored.User = QStringLiteral("ТСЖ \"Наш дом\"");
    Stored.Self = {QStringLiteral("12-ТС/2021"), EncodeDateTime(2021, 4, 9)};
    Stored.TempScheduleRID = 3;
    Stored.TempDeflex = 2.5;
    Stored.FlowPmin = 4;
    Stored.FlowPmax = 7;
    Stored.Tmin = 60;
    Stored.Tmax = 75;
    Stored.TDeflexDay = 5;
    Stored.TDeflexNight = 10;
    Stored.HWTypeRID = 2;
    // Identifiers above a byte, as the server has them.
    Stored.Q = {{4000301, {1, {}}, QStringLiteral("12.4"), QStringLiteral("3.1")},
                {4000302, {2, {}}, QStringLiteral("11"), QStringLiteral("3")}};
  }
  bool GetContractData(TTerminal *terminal, TContractData *contract) override {
    if (ContractFails) {
      Error = QStringLiteral("Ошибка при получении данных");
      return false;
    }
    if (!ContractExists) {
      Error = QStringLiteral("Сервер не принял данные");
      return false;
    }
    *contract = Stored;
    contract->Terminal = terminal;
    return true;
  }
  bool ContractRefused() const override { return !ContractExists && !ContractFails; }
  bool SetContractData(const TContractData *contract) override {
    Sent.push_back(*contract);
    if (SaveFails)
      Error = QStringLiteral("Сервер не принял данные");
    return !SaveFails;
  }
  bool GetTemperatureSchedule(TTemperatureSchedule *s) override {
    if (ListsFail) {
      Error = QStringLiteral("Ошибка при отправке данных");
      return false;
    }
    *s = {{1, QStringLiteral("95/70")}, {3, QStringLiteral("130/70")}};
    return true;
  }
  bool GetMounthList(TContractQMounths *m) override {
    *m = {{1, QStringLiteral("Январь")}, {2, QStringLiteral("Февраль")}, {3, QStringLiteral("Март")}};
    return true;
  }
  bool GetHWTypes(THWTypes *t) override {
    *t = {{1, QStringLiteral("Тупиковая ГВС")}, {2, QStringLiteral("ГВС с циркуляцией")}};
    return true;
  }
  bool SetDeviceDateVerification(const TDevice *device) override {
    SentDates.push_back(device->Verification);
    return !SaveFails;
  }
  bool SetPulseDeviceDateVerification(const TPulseDevice *p) override {
    SentDates.push_back(p->Verification);
    return !SaveFails;
  }
  QString LastError() const override { return Error; }
};

// Like the driver: an entry per column before the exchange (0 and 0); the
// server's bounds laid over it.
class TFakeBoundaryCommands : public IBoundaryCommands {
public:
  bool Fail = false;
  TColumnsBoundary Server;          // what GetBoundary answers
  std::vector<TColumnsBoundary> Sent;
  TReportParams Params;
  std::vector<TReportParams> SentParams;

  bool GetBoundary(TDevice *, TReport *report, TColumnsBoundary *boundary) override {
    // Like the driver: an entry per column before the exchange.
    boundary->clear();
    for (const TReportColumn &c : report->Columns)
      boundary->push_back({c.Name, 0, 0});
    if (Fail)
      return false;
    for (const TColumnBoundary &s : Server)
      for (TColumnBoundary &e : *boundary)
        if (e.Name == s.Name)
          e = s;
    return true;
  }
  bool SetBoundary(TDevice *, TReport *, const TColumnsBoundary *boundary) override {
    Sent.push_back(*boundary);
    return !Fail;
  }
  bool GetReportParams(TReport *report) override {
    report->Params = Params;
    return !Fail;
  }
  bool SetReportParams(TDevice *, const TReportParams *params) override {
    SentParams.push_back(*params);
    return !Fail;
  }
  QString LastError() const override { return QStringLiteral("Ошибка при получении данных"); }
};
