// The events window's logic without a display: the captions below an open
// event, the records behind a node after the lists were reloaded, and the
// order of the records below one event.
#include "controller/FormDriver.h"
#include "controller/FormDriverMessages.h"
#include "test_events_fixture.h"

#include <gtest/gtest.h>

using namespace eventsfixture;

namespace {

// Runs the driver once without a view. No news is added, so the store holds just what was found in
// the network.
struct TEvents {
  TNetwork net;
  TFormDriverClient driver;
  TEvents() {
    driver.SetEventsClock([] { return kNow; });
    EXPECT_TRUE(driver.UpdateMessages(nullptr, &net.terminals));
  }
  TMessageRecords Records() const { return TMessageRecords(driver.Messages()); }
};

// Builds the data a tree node carries. Group and the pulse flag choose the list, ID names the
// record and Index is only a hint to its place. IsData tells a record from the event above it.
TMessageNodeData Data(TMessageGroup group, qint32 rid, int index, bool pulse = false) {
  TMessageNodeData d;
  d.IsData = true;
  d.Group = group;
  d.ID = rid;
  d.Index = index;
  d.IsPulseDevice = pulse;
  return d;
}

} // namespace

TEST(EventsRecords, CaptionsFollowTheEventAndTheLoginKind) {
  const QString provider = QStringLiteral("Обслуживающая организация");
  const struct {
    TMessageGroup group;
    QStringList user;
    // Counts from zero within the captions: 1 is the object for the two kinds listed by meter, 0
    // the first column for the others.
    int sortColumn;
  } cases[] = {
      {mgTerminalsDisabled,
       {QStringLiteral("Объект"), QStringLiteral("Дней не на связи"), QStringLiteral("Дата и время последнего пинга")},
       0},
      {mgTerminalsHasDisabledDevices, {QStringLiteral("Прибор"), QStringLiteral("Объект")}, 1},
      {mgDevicesHasHC, {QStringLiteral("Прибор"), QStringLiteral("Объект")}, 1},
      {mgDevicesVerificationFailed,
       {QStringLiteral("Дата поверки"), QStringLiteral("Прибор"), QStringLiteral("Объект"),
        QStringLiteral("Прошло дней")},
       0},
      {mgDevicesVerificationExperied,
       {QStringLiteral("Дата след. поверки"), QStringLiteral("Прибор"), QStringLiteral("Объект"),
        QStringLiteral("Осталось дней")},
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.group));
    const TMessageCaptions user = MessageCaptions(c.group, false);
    // The provider's place is kept at the end even for a user, only with an empty caption, so the
    // column numbers are the same for both kinds of login.
    EXPECT_EQ(user.Captions, c.user + QStringList{QString()}) << "no provider column for a user";
    EXPECT_EQ(user.SortColumn, c.sortColumn);
    EXPECT_EQ(MessageCaptions(c.group, true).Captions, c.user + QStringList{provider});
  }
  EXPECT_TRUE(MessageCaptions(mgNone, true).Captions.isEmpty());
}

TEST(EventsRecords, NodesFindTheirRecordsAgainOrNothing) {
  TEvents t;
  const TMessageRecords r = t.Records();
  // At its place, moved (a stale index), gone, or asked for in another list.
  EXPECT_EQ(r.DeviceOf(Data(mgDevicesVerificationFailed, 202, 1))->Serial, QStringLiteral("15"));
  // Meter 202 stands at index 1, behind 201. Index 0 therefore holds another record, and the ID
  // has to be checked before the hint is believed.
  EXPECT_EQ(r.DeviceOf(Data(mgDevicesVerificationFailed, 202, 0))->Serial, QStringLiteral("15"));
  // The index lies beyond the end of a list of two, so it must be checked against the size before
  // use.
  EXPECT_EQ(r.DeviceOf(Data(mgDevicesVerificationFailed, 202, 99))->Serial, QStringLiteral("15"));
  EXPECT_EQ(r.DeviceOf(Data(mgDevicesVerificationFailed, 999, 0)), nullptr);
  EXPECT_EQ(r.DeviceOf(Data(mgDevicesHasHC, 202, 1)), nullptr);
  EXPECT_EQ(r.DeviceOf(Data(mgDevicesVerificationFailed, 202, 1, true)), nullptr) << "not a pulse device";

  EXPECT_EQ(r.TerminalOf(Data(mgTerminalsDisabled, 12, 5))->Serial, 1100);
  // Terminal 12 is in the list of silent terminals, but the group asks for meters, so the ID alone
  // must not find it.
  EXPECT_EQ(r.TerminalOf(Data(mgDevicesHasHC, 12, 0)), nullptr);

  // Meter 318 is also at index 0 of this group, in the list of ordinary meters; the flag leads to
  // the pulse list instead.
  const TMessageNodeData water = Data(mgDevicesVerificationExperied, 501, 0, true);
  ASSERT_NE(r.PulseDeviceOf(water), nullptr);
  EXPECT_EQ(r.MeterTerminal(water), t.net.T3) << "a pulse device's terminal is its meter's";
  EXPECT_EQ(r.MeterTerminal(Data(mgDevicesVerificationFailed, 201, 0)), t.net.T2);
  // Without a store every lookup must end in null.
  EXPECT_EQ(TMessageRecords(nullptr).DeviceOf(Data(mgDevicesHasHC, 101, 0)), nullptr);
}

TEST(EventsRecords, OnlyRecordsBelowOneEventAreOrdered) {
  TEvents t;
  const TMessageRecords r = t.Records();
  // Verification 1 day ago (7) and 10 days ago (15).
  const TMessageNodeData seven = Data(mgDevicesVerificationFailed, 201, 0);
  const TMessageNodeData fifteen = Data(mgDevicesVerificationFailed, 202, 1);
  // Meter 7 was due at kNow - 1 and meter 15 at kNow - 10, so 7 has the later date and compares
  // greater.
  EXPECT_GT(r.Compare(seven, fifteen, 0, false, kNow), 0) << "by date";
  EXPECT_LT(r.Compare(fifteen, seven, 0, false, kNow), 0);
  // Column 3 turns the sign round: 1 day passed is less than 10.
  EXPECT_LT(r.Compare(seven, fifteen, 3, false, kNow), 0) << "by days passed";
  EXPECT_EQ(r.Compare(seven, seven, 0, false, kNow), 0);

  TMessageNodeData event = seven;
  event.IsData = false;
  EXPECT_EQ(r.Compare(event, fifteen, 0, false, kNow), 0) << "events keep their order";
  // Meter 101 does exist in its own list, so the 0 comes from the differing groups and not from a
  // failed lookup.
  EXPECT_EQ(r.Compare(seven, Data(mgDevicesHasHC, 101, 0), 0, false, kNow), 0) << "below different events";
  EXPECT_EQ(r.Compare(seven, Data(mgDevicesVerificationFailed, 999, 0), 0, false, kNow), 0) << "a record gone";
}
