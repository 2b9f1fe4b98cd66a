// Labels of terminals, meters and pulse channels, and the orders beyond the
// tree's sort keys.
#include "controller/Labels.h"
#include "test_events_fixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace eventsfixture;

// The short label is the full one without the address in parentheses; both end with the serial in
// square brackets. The expected texts rest on the records the fixture builds, so a change there
// has to be matched here.
TEST(Labels, TerminalsMetersAndChannels) {
  TNetwork n;
  EXPECT_EQ(GetTerminalAddressSerialToStr(n.T1), QStringLiteral("Жилой дом №5 (Уфа, Ленина, 5) [№1204]"));
  EXPECT_EQ(GetTerminalToStr(n.T1), QStringLiteral("Жилой дом №5 [№1204]"));
  EXPECT_EQ(GetDeviceName(&n.T1->Devices[0]), QStringLiteral("Теплосчетчик ТЭМ-104 [№318, 1]"));

  // Both references point into n, so it has to outlive them. A channel's label is its own name, a
  // comma and the label of its pulse device; the second channel has no name, so the comma goes too
  // and the device label stands alone.
  const TPulseChannel &named = n.T3->Devices[0].PulseChannels[0];
  const TPulseChannel &unnamed = n.T3->Devices[0].PulseChannels[1];
  EXPECT_EQ(GetPulseDeviceName(&named.PulseDevice), QStringLiteral("Счетчик ХВС ВСХ-15 [№501]"));
  EXPECT_EQ(GetPulseChannelName(&named), QStringLiteral("Подъезд 1, Счетчик ХВС ВСХ-15 [№501]"));
  EXPECT_EQ(GetPulseChannelName(&unnamed), QStringLiteral("Счетчик газа ВК-G4 [№502]"));

  // Without a record the labels are empty.
  EXPECT_EQ(GetTerminalAddressSerialToStr(nullptr), QString());
  EXPECT_EQ(GetDeviceName(nullptr), QString());
  EXPECT_EQ(GetPulseChannelName(nullptr), QString());
}

// A terminal without an address, or an object without a name, is named
// without blanks or separators left dangling, the same way everywhere.
TEST(Labels, TerminalsWithoutAnAddressOrObjectName) {
  // Each variant is a copy, so T1 inside the network keeps its address and name. noObject starts
  // from bare and therefore lacks both address and object, while unnamed starts from T1 and lacks
  // the name alone.
  TNetwork n;
  TTerminal bare = *n.T1;
  bare.Address = nullptr;
  TTerminal noObject = bare;
  noObject._Object = TTerminalObject();
  noObject.Serial = 200175;
  TTerminal unnamed = *n.T1;
  unnamed._Object.Name.clear();
  struct {
    const TTerminal *terminal;
    QString full, shortLabel, address;
  } const cases[] = {
      {&bare, QStringLiteral("Жилой дом №5, ТСД №1204 (адрес не указан)"),
       QStringLiteral("Жилой дом №5, ТСД №1204 (адрес не указан)"),
       QStringLiteral("Жилой дом №5, ТСД №1204 (адрес не указан)")},
      {&noObject, QStringLiteral("ТСД №200175 (адрес не указан)"), QStringLiteral("ТСД №200175 (адрес не указан)"),
       QStringLiteral("ТСД №200175 (адрес не указан)")},
      {&unnamed, QStringLiteral("Жилой дом (Уфа, Ленина, 5) [№1204]"), QStringLiteral("Жилой дом [№1204]"),
       QStringLiteral("Жилой дом (Уфа, Ленина, 5)")},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(GetTerminalAddressSerialToStr(c.terminal), c.full);
    EXPECT_EQ(GetTerminalToStr(c.terminal), c.shortLabel);
    EXPECT_EQ(c.terminal->AddressToStr(), c.address);
    // Without an address the text already carries the serial, as in "ТСД №1204 (адрес не указан)",
    // so adding the serial must not repeat it. With an address, AddressToStr leaves out "[№1204]"
    // and this call puts it back.
    EXPECT_EQ(c.terminal->AddressAndSerialToStr(), c.terminal->Address ? c.full : c.address);
    // Two blanks in a row would show an empty part joined with its separators, such as a type, a
    // missing name and then the parenthesis.
    EXPECT_FALSE(c.full.contains(QStringLiteral("  ")));
  }
}

// The leaf hangs directly under the root, so the place has to come from the root itself. The label
// still reads "Уфа, Ленина, 5", with the place neither lost nor doubled.
TEST(Labels, PlaceIsOneLevelUpWhenTheTreeHasNoSecondLevel) {
  TAddress town(QStringLiteral("Уфа"));
  TAddress *leaf = town.AddChild();
  leaf->Value = QStringLiteral("Ленина, 5");
  town.CheckParent();
  TTerminal t;
  t._Object._Type = QStringLiteral("Жилой дом");
  t._Object.Name = QStringLiteral("№5");
  t.Serial = 1204;
  t.Address = leaf;
  EXPECT_EQ(GetTerminalAddressSerialToStr(&t), QStringLiteral("Жилой дом №5 (Уфа, Ленина, 5) [№1204]"));
}

// The order is by distance from kNow, cut to whole days, with the nearer date first. For kNow - 10
// against kNow + 3 the distances are 10 and 3, so the first argument sorts later and the result is
// 1.
TEST(Labels, CompareDateTimeBetweenCountsWholeDaysEitherSide) {
  struct {
    double a, b;
    int expected;
  } const cases[] = {
      {kNow - 10, kNow + 3, 1},           // 3 days away comes first
      {kNow + 3, kNow - 10, -1},          //
      {kNow - 3.9, kNow + 3.2, 0},        // both 3 whole days
      {kNow + 2.9999, kNow - 3, -1},      // 2 whole days against 3
      {kNow - 1.0 / 86400 / 3, kNow, 0},  // below a second is nothing
  };
  for (const auto &c : cases)
    EXPECT_EQ(CompareDateTimeBetween(c.a, c.b, kNow), c.expected) << c.a - kNow << " vs " << c.b - kNow;
  // Calendar dates, not distances: 02:24 and 21:36 of one day are equal,
  // 21:36 of the day before is earlier than 02:24.
  EXPECT_EQ(CompareDates(kNow - 0.4, kNow + 0.4), 0);
  // The fractions suit a kNow at noon: 0.4 of a day is 9 h 36 min and stays within the date on
  // either side, while 0.6 is 14 h 24 min and crosses midnight.
  EXPECT_EQ(CompareDates(kNow - 0.6, kNow - 0.4), -1);
  // Nonsense from the server is held to the calendar instead of overflowing.
  EXPECT_EQ(CompareDateTimeBetween(std::numeric_limits<double>::quiet_NaN(), 1e300, kNow), -1);
}

TEST(Labels, CompareTerminalObjectTypeNumberNameNodeSerial) {
  auto terminal = [](const char *type, const char *name, qint32 serial) {
    TTerminal t;
    t._Object._Type = QString::fromUtf8(type);
    t._Object.Name = QString::fromUtf8(name);
    t.Serial = serial;
    return t;
  };
  // The keys apply in turn, and a later one counts only when the earlier ones tie. "№9" precedes
  // "№10" because 9 < 10, though as text "9" would follow "1"; after the slash the text order does
  // hold, so "2" follows "10".
  struct {
    TTerminal a, b;
    int expected;
  } const cases[] = {
      {terminal("Жилой дом", "№9", 1), terminal("Школа", "№1", 1), -1},     // type first
      {terminal("Школа", "№9", 1), terminal("Школа", "№10", 1), -1},        // number as an integer
      {terminal("Школа", "№9 корп", 1), terminal("Школа", "№9", 1), 1},     // then the whole name
      {terminal("Школа", "№9/2", 1), terminal("Школа", "№9/10", 1), 1},     // with "/": the node part as text
      {terminal("Школа", "№9/1", 7), terminal("Школа", "№9/1", 3), 1},      // then the serial
      {terminal("Школа", "№9", 3), terminal("Школа", "№9", 3), 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CompareTerminalObject(&c.a, &c.b), c.expected) << c.a._Object.Name.toStdString();
    // Swapping the arguments must flip the sign, since a sort needs a consistent order; the equal
    // pair gives 0 both ways.
    EXPECT_EQ(CompareTerminalObject(&c.b, &c.a), -c.expected);
  }
  // A missing record compares as equal instead of being moved to one end.
  EXPECT_EQ(CompareTerminalObject(&cases[0].a, nullptr), 0);
}

TEST(Labels, ProvidersPulseDevicesAndChannels) {
  TNetwork n;
  EXPECT_LT(CompareTerminalsProviders(n.T1, n.T2), 0) << "УК Север before УК Юг";
  TTerminal orphan = *n.T1;
  orphan.Provider = nullptr;
  EXPECT_LT(CompareTerminalsProviders(&orphan, n.T1), 0) << "no provider: an empty name";

  TPulseDevice a = n.T3->Devices[0].PulseChannels[0].PulseDevice;
  // One field is changed at a time, so each check isolates one key. As text "1000" would precede
  // "501". Once the type differs, Г sorts before Х and b comes first despite its larger serial.
  TPulseDevice b = a;
  b.Serial = QStringLiteral("1000");
  EXPECT_LT(ComparePulseDevices(&a, &b), 0) << "serial 501 before 1000 as integers";
  b._Type = QStringLiteral("Счетчик ГВС");
  EXPECT_GT(ComparePulseDevices(&a, &b), 0) << "type before serial";

  // With equal names the device decides, and 501 is greater than 40. Renaming y then reverses the
  // result although its serial is still the smaller one.
  TPulseChannel x = n.T3->Devices[0].PulseChannels[0], y = x;
  y.PulseDevice.Serial = QStringLiteral("40");
  EXPECT_GT(ComparePulseChannels(&x, &y), 0);
  y.Name = QStringLiteral("Подъезд 2");
  EXPECT_LT(ComparePulseChannels(&x, &y), 0) << "the channel name first";
}
