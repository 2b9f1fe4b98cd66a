// The system events the workstation finds in its own terminal list.
#include "controller/FormDriverMessages.h"

#include "controller/FormDriver.h"
#include "controller/Labels.h"
#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/TerminalState.h"

#include <algorithm>

namespace {

// The bound is exclusive: a verification 29 days ahead is near, one 30 days ahead is not.
constexpr qint64 kNearDays = 30;

// Ends a list update on every path.
struct TNewsUpdate {
  // Borrowed, not owned: the list must outlive this object, whose destructor still calls it.
  INewsList *list;
  explicit TNewsUpdate(INewsList *l) : list(l) { list->BeginUpdate(); }
  ~TNewsUpdate() { list->EndUpdate(); }
};

// Verification dates are calendar days, so they are compared with today's
// date: a date of today is neither near nor passed until the day is over.
// 1: near, -1: passed, 0: neither.
int VerificationState(double verification, double today) {
  // Both sides are whole days. With today at 45000, a verification at 45029 gives 29 and is near,
  // 45000 gives 0 and is neither, 44999 gives -1 and is passed.
  const double d = DateOf(verification) - today;
  if (d > 0 && d < kNearDays)
    return 1;
  return d < 0 ? -1 : 0;
}

// The record goes to its list; it is made (copied) only when it belongs to one.
template <class TList, class TMake>
void VerificationTest(double verification, double today, TList &nearList, TList &passedList, TMake &&make) {
  // State 0 drops the record: it goes to neither list and make is not called.
  const int state = VerificationState(verification, today);
  if (state > 0)
    nearList.push_back(make());
  else if (state < 0)
    passedList.push_back(make());
}

} // namespace

// A clock set in FEventsClock replaces the system time, so the events can be worked out for a
// chosen moment.
double TFormDriverClient::EventsNow() const { return FEventsClock ? FEventsClock() : NowDays(); }

// Works in four steps: sort the terminals and meters into the lists, point the store at those
// lists, replace the local events in the store, and refill the window's list. With null terminals
// the lists stay empty and no local event is added; with a null listView only the store is brought
// up to date.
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

    // The tree's rule at the tree's moment (IsTerminalOffline at LinkNow).
    const double now = terminals ? LinkNow(*terminals, EventsNow()) : EventsNow();
    // One moment serves the whole run: terminals are tested against the full time, verification
    // dates against its calendar day only.
    const double today = DateOf(now);
    if (terminals) {
      for (const TTerminal &terminal : *terminals) {
        if (IsTerminalOffline(terminal, now))
          FTerminalsDisabled.Add(&terminal);
        for (const TDevice &device : terminal.Devices) {
          // The copies keep pointing at the terminal in the tree's list.
          auto copyOf = [&](const TDevice &d) {
            // A terminal pointer that is already set is kept; only a missing one is filled in.
            // MeterTerminal later reads it to find the meter's object and provider.
            TDevice copy(d);
            if (!copy.Terminal)
              copy.Terminal = const_cast<TTerminal *>(&terminal);
            return copy;
          };
          // The tests on a meter are independent, so one meter may stand in several lists and be
          // counted in several events.
          if (device.NetworkNumber == 256)
            FDevicesDisabled.push_back(copyOf(device));
          // A pulse meter is judged by the devices on its channels; its own Verification is not
          // looked at.
          if (device.Group == dvgPulseMeter) {
            for (const TPulseChannel &channel : device.PulseChannels) {
              // Zero means that no date was entered. Without this test it would be counted as a
              // date passed long ago.
              if (channel.PulseDevice.Verification == 0)
                continue;
              // Near dates go to the Experied list and passed dates to the Failed list, here and
              // for ordinary meters below.
              VerificationTest(channel.PulseDevice.Verification, today, FPulseDevicesVerificationExperied,
                               FPulseDevicesVerificationFailed, [&] {
                                 TPulseDevice pulse = channel.PulseDevice;
                                 // The parent is the meter in the caller's tree, not a copy, so
                                 // this pointer holds only as long as that tree keeps its meters
                                 // in place.
                                 pulse.ParentDevice = const_cast<TDevice *>(&device);
                                 return pulse;
                               });
            }
          } else if (device.Verification != 0) {
            VerificationTest(device.Verification, today, FDevicesVerificationExperied, FDevicesVerificationFailed,
                             [&] { return copyOf(device); });
          }
          if (device.Error)
            FDevicesHasHC.push_back(copyOf(device));
        }
      }
    }

    // The store gets pointers to the controller's own lists, not copies. The next run clears and
    // refills the same lists, so the store sees the new content without being told.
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
    // The messages that stay are numbered from 1 again: after a removal, IDs 1, 4 and 5 become 1,
    // 2 and 3. An ID remembered from before a refresh may therefore belong to another message.
    for (size_t i = 0; i < store.Items.size(); ++i)
      store.Items[i].ID = static_cast<qint32>(i + 1);

    // Each text ends with an open bracket; the count and the closing bracket are added here, as in
    // "(3)". A count of zero makes no event, so an empty group does not show up.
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
    // Meters and pulse devices are held in separate lists but reported as one event, so their
    // counts are added. The near dates below are treated the same way.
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
      // Rows receive the address of the message inside the store, so they are filled only after
      // the last event was added. Messages of other types get no row.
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

// ---------------------------------------------------------------- the events window

namespace {

// Finds the record behind a node after its list may have been rebuilt. The remembered place is
// tried first, then the whole list is searched by RID; -1 means the record is gone. A node loaded
// at index 4 with ID 17 is still found when that record has moved to index 2.
template <class TList> int FindIndex(const TList *list, const TMessageNodeData &d) {
  if (!list)
    return -1;
  const int n = int(list->size());
  // The range is tested before the element is read, since the reloaded list may be shorter. The
  // RID test then rejects another record that has taken the old place.
  if (d.Index >= 0 && d.Index < n && (*list)[size_t(d.Index)].RID == d.ID)
    return d.Index;
  for (int i = 0; i < n; ++i)
    if ((*list)[size_t(i)].RID == d.ID)
      return i;
  return -1;
}

} // namespace

// The position of a caption is the column number that Compare switches on, so the two must be
// changed together. A group without captions gives an empty list.
TMessageCaptions MessageCaptions(TMessageGroup group, bool admin) {
  // For others than administrators the caption is empty but still present, so the number of
  // columns does not depend on the role.
  const QString provider = admin ? QStringLiteral("Обслуживающая организация") : QString();
  switch (group) {
  case mgTerminalsDisabled:
    return {{QStringLiteral("Объект"), QStringLiteral("Дней не на связи"),
             QStringLiteral("Дата и время последнего пинга"), provider},
            0};
  case mgTerminalsHasDisabledDevices:
  // These two groups sort by the object first, not by the meter in column 0.
  case mgDevicesHasHC: return {{QStringLiteral("Прибор"), QStringLiteral("Объект"), provider}, 1};
  case mgDevicesVerificationFailed:
    return {{QStringLiteral("Дата поверки"), QStringLiteral("Прибор"), QStringLiteral("Объект"),
             QStringLiteral("Прошло дней"), provider},
            0};
  case mgDevicesVerificationExperied:
    return {{QStringLiteral("Дата след. поверки"), QStringLiteral("Прибор"), QStringLiteral("Объект"),
             QStringLiteral("Осталось дней"), provider},
            0};
  case mgNone: break;
  }
  return {};
}

// Null stands for a missing store, a group without meters and a list that was not set; FindIndex
// treats each of them as a record not found.
const TDevices *TMessageRecords::DeviceList(TMessageGroup group) const {
  if (!FMessages)
    return nullptr;
  switch (group) {
  case mgTerminalsHasDisabledDevices: return FMessages->DevicesDisabled;
  case mgDevicesHasHC: return FMessages->DevicesHasHC;
  case mgDevicesVerificationFailed: return FMessages->DevicesVerificationFailed;
  case mgDevicesVerificationExperied: return FMessages->DevicesVerificationExperied;
  default: return nullptr;
  }
}

const TPulseDevices *TMessageRecords::PulseDeviceList(TMessageGroup group) const {
  if (!FMessages)
    return nullptr;
  switch (group) {
  case mgDevicesVerificationFailed: return FMessages->PulseDevicesVerificationFailed;
  case mgDevicesVerificationExperied: return FMessages->PulseDevicesVerificationExperied;
  default: return nullptr;
  }
}

const TTerminal *TMessageRecords::TerminalOf(const TMessageNodeData &d) const {
  if (!FMessages || !FMessages->TerminalsDisabled || d.Group != mgTerminalsDisabled)
    return nullptr;
  const TTerminals &list = *FMessages->TerminalsDisabled;
  // The same two steps as in FindIndex: the remembered place if its RID still fits, otherwise a
  // search by RID.
  if (const TTerminal *t = list.Items(d.Index); t && t->RID == d.ID)
    return t;
  return list.Find(d.ID);
}

// The pointer leads into the store's list and is good only until UpdateMessages refills it, so
// keep the node and ask again rather than keep the pointer.
const TDevice *TMessageRecords::DeviceOf(const TMessageNodeData &d) const {
  // Verification groups have both a meter list and a pulse device list. Without this test a pulse
  // device's ID could match the RID of an unrelated meter.
  if (d.IsPulseDevice)
    return nullptr;
  const TDevices *list = DeviceList(d.Group);
  const int i = FindIndex(list, d);
  return i < 0 ? nullptr : &(*list)[size_t(i)];
}

const TPulseDevice *TMessageRecords::PulseDeviceOf(const TMessageNodeData &d) const {
  if (!d.IsPulseDevice)
    return nullptr;
  const TPulseDevices *list = PulseDeviceList(d.Group);
  const int i = FindIndex(list, d);
  return i < 0 ? nullptr : &(*list)[size_t(i)];
}

// DeviceOf gives null for a pulse node, which then goes through its parent meter. The result is
// null when the record is gone or has no parent or terminal.
const TTerminal *TMessageRecords::MeterTerminal(const TMessageNodeData &d) const {
  if (const TDevice *device = DeviceOf(d))
    return device->Terminal;
  if (const TPulseDevice *pulse = PulseDeviceOf(d))
    return pulse->ParentDevice ? pulse->ParentDevice->Terminal : nullptr;
  return nullptr;
}

// The records are looked up anew on each call, so sorting still works after a reload. A record
// that is gone or a column without a rule gives 0; column numbers are those of MessageCaptions.
int TMessageRecords::Compare(const TMessageNodeData &x, const TMessageNodeData &y, int column, bool admin,
                             double now) const {
  // Events keep their order; only the records below one event are sorted.
  if (!x.IsData || !y.IsData || x.Group != y.Group)
    return 0;
  switch (x.Group) {
  case mgTerminalsDisabled: {
    const TTerminal *ta = TerminalOf(x), *tb = TerminalOf(y);
    if (!ta || !tb)
      return 0;
    switch (column) {
    case 0: return CompareTerminalObjectWithStreetHome(ta, tb);
    // The column shows days without a link, so the pings are compared by their distance from now,
    // not as dates as in the next column.
    case 1: return CompareDateTimeBetween(ta->Ping.DateTime, tb->Ping.DateTime, now);
    case 2: return CompareDates(ta->Ping.DateTime, tb->Ping.DateTime);
    case 3: return admin ? CompareTerminalsProviders(ta, tb) : 0;
    }
    return 0;
  }
  case mgTerminalsHasDisabledDevices:
  case mgDevicesHasHC: {
    const TDevice *da = DeviceOf(x), *db = DeviceOf(y);
    if (!da || !db)
      return 0;
    switch (column) {
    case 0: return CompareDevices(da, db);
    case 1: return CompareTerminalObjectWithStreetHome(da->Terminal, db->Terminal);
    case 2: return admin ? CompareTerminalsProviders(da->Terminal, db->Terminal) : 0;
    }
    return 0;
  }
  case mgDevicesVerificationFailed:
  case mgDevicesVerificationExperied: {
    // The two kinds are different record types from different lists, so no order is set between
    // them.
    if (x.IsPulseDevice != y.IsPulseDevice)
      return 0;
    double va, vb;
    if (x.IsPulseDevice) {
      const TPulseDevice *pa = PulseDeviceOf(x), *pb = PulseDeviceOf(y);
      if (!pa || !pb)
        return 0;
      // The name needs the record itself and is compared here; the columns below need only the
      // date or the terminal and share one switch for both kinds.
      if (column == 1)
        return ComparePulseDevices(pa, pb);
      va = pa->Verification;
      vb = pb->Verification;
    } else {
      const TDevice *da = DeviceOf(x), *db = DeviceOf(y);
      if (!da || !db)
        return 0;
      if (column == 1)
        return CompareDevices(da, db);
      va = da->Verification;
      vb = db->Verification;
    }
    switch (column) {
    case 0: return CompareDates(va, vb);
    case 2: return CompareTerminalObjectWithStreetHome(MeterTerminal(x), MeterTerminal(y));
    case 3: return CompareDateTimeBetween(va, vb, now);
    case 4: return admin ? CompareTerminalsProviders(MeterTerminal(x), MeterTerminal(y)) : 0;
    }
    return 0;
  }
  case mgNone: break;
  }
  return 0;
}
