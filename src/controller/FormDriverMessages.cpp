// The system events the workstation finds in its own terminal list.
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "core/Guarded.h"

#include <algorithm>

namespace {

constexpr qint64 kSecondsPerHour = 3600;
constexpr qint64 kNearDays = 30;

// Ends a list update on every path.
struct TNewsUpdate {
  INewsList *list;
  explicit TNewsUpdate(INewsList *l) : list(l) { list->BeginUpdate(); }
  ~TNewsUpdate() { list->EndUpdate(); }
};

// Verification dates are calendar days, so they are compared with today's
// date: a date of today is neither near nor passed until the day is over.
template <class TList, class TRecord>
void VerificationTest(const TRecord &record, double today, TList &nearList, TList &passedList) {
  const double d = DateOf(record.Verification) - today;
  if (d > 0 && d < kNearDays)
    nearList.push_back(record);
  else if (d < 0)
    passedList.push_back(record);
}

} // namespace

double TFormDriverClient::EventsNow() const { return FEventsClock ? FEventsClock() : NowDays(); }

bool TFormDriverClient::UpdateMessages(INewsList *listView, const TTerminals *terminals) {
  FError.clear();
  return guarded(this, FLogs, [&] {
    FTerminalsDisabled.Clear();
    FDevicesDisabled.clear();
    FDevicesVerificationExperied.clear();
    FDevicesVerificationFailed.clear();
    FDevicesHasHC.clear();
    FPulseDevicesVerificationExperied.clear();
    FPulseDevicesVerificationFailed.clear();

    const double now = EventsNow();
    const qint64 nowSeconds = DaysToSeconds(now);
    const double today = DateOf(now);
    if (terminals) {
      for (const TTerminal &terminal : *terminals) {
        // Whole hours since the last ping above 1: silent for two hours or more.
        if ((nowSeconds - DaysToSeconds(terminal.Ping.DateTime)) / kSecondsPerHour > 1)
          FTerminalsDisabled.Add(&terminal);
        for (const TDevice &device : terminal.Devices) {
          // The copies keep pointing at the terminal in the tree's list.
          auto copyOf = [&](const TDevice &d) {
            TDevice copy(d);
            if (!copy.Terminal)
              copy.Terminal = const_cast<TTerminal *>(&terminal);
            return copy;
          };
          if (device.NetworkNumber == 256)
            FDevicesDisabled.push_back(copyOf(device));
          if (device.Group == dvgPulseMeter) {
            for (const TPulseChannel &channel : device.PulseChannels) {
              if (channel.PulseDevice.Verification == 0)
                continue;
              TPulseDevice pulse = channel.PulseDevice;
              pulse.ParentDevice = const_cast<TDevice *>(&device);
              VerificationTest(pulse, today, FPulseDevicesVerificationExperied,
                               FPulseDevicesVerificationFailed);
            }
          } else if (device.Verification != 0) {
            VerificationTest(copyOf(device), today, FDevicesVerificationExperied, FDevicesVerificationFailed);
          }
          if (device.Error)
            FDevicesHasHC.push_back(copyOf(device));
        }
      }
    }

    TMessages &store = *FMessages;
    store.TerminalsDisabled = &FTerminalsDisabled;
    store.DevicesDisabled = &FDevicesDisabled;
    store.DevicesVerificationExperied = &FDevicesVerificationExperied;
    store.DevicesVerificationFailed = &FDevicesVerificationFailed;
    store.DevicesHasHC = &FDevicesHasHC;
    store.PulseDevicesVerificationExperied = &FPulseDevicesVerificationExperied;
    store.PulseDevicesVerificationFailed = &FPulseDevicesVerificationFailed;

    // The events of the last run go: a refresh without fresh news must not
    // leave two copies behind.
    store.Items.erase(std::remove_if(store.Items.begin(), store.Items.end(),
                                     [](const TORVENTMessage &m) { return m._Type == mtLocalEvent; }),
                      store.Items.end());
    for (size_t i = 0; i < store.Items.size(); ++i)
      store.Items[i].ID = static_cast<qint32>(i + 1);

    auto addEvent = [&](size_t count, TMessageGroup group, TMessageStatus status, const char *text) {
      if (count < 1)
        return;
      TORVENTMessage m;
      m.DateStart = now;
      m._Type = mtLocalEvent;
      m.Group = group;
      m.Status = status;
      m.Text = QString::fromUtf8(text) + QString::number(count) + QLatin1Char(')');
      store.Add(m);
    };
    addEvent(size_t(FTerminalsDisabled.Count()), mgTerminalsDisabled, mtCritical, "Обнаружены ТСД не на связи (");
    addEvent(FDevicesDisabled.size(), mgTerminalsHasDisabledDevices, mtImportant,
             "Обнаружены приборы учета, у которых пропало соединение с ТСД (");
    addEvent(FDevicesVerificationFailed.size() + FPulseDevicesVerificationFailed.size(), mgDevicesVerificationFailed,
             mtCritical, "Обнаружены приборы учета с прошедшим сроком поверки (");
    addEvent(FDevicesVerificationExperied.size() + FPulseDevicesVerificationExperied.size(),
             mgDevicesVerificationExperied, mtImportant,
             "Обнаружены приборы учета, у которых подходит к концу срок поверки (");
    addEvent(FDevicesHasHC.size(), mgDevicesHasHC, mtImportant, "Обнаружены приборы учета с нештатными ситуациями (");

    if (listView) {
      // The whole list again, news first: the store may have moved in memory,
      // and the news rows point into it too.
      TNewsUpdate update(listView);
      listView->Clear();
      for (const TORVENTMessage &m : store.Items)
        if (m._Type == mtNews)
          listView->AddItem(DateTimeToStr(m.DateStart), m.Text, static_cast<int>(m.Status), &m);
      for (const TORVENTMessage &m : store.Items)
        if (m._Type == mtLocalEvent)
          listView->AddItem(DateTimeToStr(m.DateStart), m.Text, static_cast<int>(m.Status), &m);
      listView->FitColumns();
    }
    return true;
  });
}
