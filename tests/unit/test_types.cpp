// The records of the metering network and of reports: captions, signal
// buckets, the address tree, list operations and report clearing.
#include "core/FormatSettings.h"
#include "core/TerminalState.h"
#include "core/Types.h"
#include "core/AddressTreeBuilder.h"

#include <gtest/gtest.h>

#include <random>

#include <functional>

namespace {

// Builds the network and report records in memory and compares their captions, lookups and links
// with literal values. This helper turns the UTF-8 literals into Qt strings for the tests below.
// Many tests walk a table of cases and name the failing one in the message. Address nodes,
// terminals, devices and channels refer to one another by pointer, so several tests copy, move or
// grow a container and then check that the links lead into the right object.
QString S(const char *utf8) { return QString::fromUtf8(utf8); }

TEST(Signal, DbmAndLevelAcrossTheAsuRange) {
  struct Case {
    // The table follows dBm = 2 * ASU - 113, held at 127: 31 gives -51, 120 gives 127, and 121
    // would give 129 but stays at 127. ASU 99 is the exception and gives 99. Rows sit on both
    // sides of each level step, such as 10 and 11, or 51 and 52; ASU 0 has level 99 like the
    // values from 52 up.
    int asu, dbm, level;
  } cases[] = {
      {0, -113, 99},  {1, -111, 10},  {10, -93, 10},  {11, -91, 15},  {15, -83, 15},
      {16, -81, 20},  {20, -73, 20},  {21, -71, 25},  {25, -63, 25},  {26, -61, 31},
      {31, -51, 31},  {51, -11, 31},  {52, -9, 99},   {99, 99, 99},   {120, 127, 99},
      {121, 127, 99}, {200, 127, 99}, {254, 127, 99},
  };
  for (const Case &c : cases) {
    // The cast is needed because braces reject narrowing an int to quint8.
    TSignal signal{static_cast<quint8>(c.asu)};
    EXPECT_EQ(signal.Level(), c.level) << "ASU " << c.asu;
    EXPECT_EQ(signal.dBm(), c.dbm) << "ASU " << c.asu;
    EXPECT_EQ(signal.FASU, c.asu) << "only 255 is rewritten";
  }
}

TEST(Signal, Asu255IsStoredAsUnknown) {
  // The value is replaced when the signal is made, so dBm gives 99 and not the 127 that 254 gives.
  TSignal signal{255};
  EXPECT_EQ(signal.Level(), 99);
  EXPECT_EQ(signal.dBm(), 99);
  EXPECT_EQ(signal.FASU, 99);
}

TEST(Device, ModelAndGroupNames) {
  struct Case {
    // Codes are not contiguous: 19, 20 and 26 have no name and fall back to the unknown text.
    // Codes 15 and 16 share one name, so a name does not lead back to a single code.
    int code;
    const char *name;
  } models[] = {{0, "Неизвестно"},    {1, "ВКТ-7"},          {13, "Термотроник ТВ7"},
                {15, "Aswega 94/2M"}, {16, "Aswega 94/2M"},  {19, "Неизвестно"},
                {20, "Неизвестно"},   {21, "ВКТ-9"},         {24, "ТЭМ-104М"},
                {25, "ТЭМ-104"},      {26, "Неизвестно"},    {255, "Сводный отчет"}};
  for (const Case &c : models)
    EXPECT_EQ(DeviceTypeToStr(static_cast<quint8>(c.code)), S(c.name)) << c.code;

  TDevice device;
  // Indexed by the numeric value of the group. Values 0 and 4 lie on either side of the named ones
  // and both give the unknown text.
  const char *groups[] = {"Неизвестно", "Теплосчетчик", "Электросчетчик", "Счетчик импульсов",
                          "Неизвестно"};
  for (int g = 0; g < 5; ++g) {
    device.Group = static_cast<TDeviceGroup>(g);
    EXPECT_EQ(device.GroupToStr(), S(groups[g])) << g;
  }
}

TEST(Device, Caption) {
  TDevice device;
  device.Group = dvgHeatMeter;
  device._Type = 1;
  device.Serial = QStringLiteral("123456");
  device.NetworkNumber = 1;
  // The parts are the group name, the model name for code 1, then the serial and the network
  // number in brackets.
  EXPECT_EQ(device.Caption(), S("Теплосчетчик ВКТ-7 [№123456, 1]"));
}

TEST(Device, SystemToStrByModel) {
  // The texts differ on purpose, so the result shows which one was used. Model 2 puts the third
  // text in brackets, while 7, 18 and 22 put the second there although the third is filled. Model
  // 3 is given a system without a third text and shows the second.
  TDeviceSystem withUser{S("Система 1"), S("ЦО"), S("Отопление"), 0};
  TDeviceSystem noUser{S("Система 2"), S("ГВС"), QString(), 0};
  struct Case {
    int code;
    // A reference to one of the two locals above, which outlive the table.
    const TDeviceSystem &system;
    const char *text;
  } cases[] = {
      {0, withUser, ""},
      {2, withUser, "Система 1 (Отопление)"},
      {3, noUser, "Система 2 (ГВС)"},
      {7, withUser, "Система 1 (ЦО)"},
      {8, noUser, "Система 2 (ГВС)"},
      {18, withUser, "Система 1 (ЦО)"},
      {22, withUser, "Система 1 (ЦО)"},
      {1, withUser, "Система 1"},
      {24, withUser, "Система 1"},
  };
  TDevice device;
  for (const Case &c : cases) {
    device._Type = static_cast<quint8>(c.code);
    EXPECT_EQ(device.SystemToStr(c.system), S(c.text)) << c.code;
  }
}

TEST(DevicesGroups, EveryModelFindsItsPrintGroup) {
  const auto &groups = DevicesGroups();
  // Stops the test on a wrong size, because entries are read by index below.
  ASSERT_EQ(groups.size(), 12u);
  // The ID equals the position, so it can serve as an index into the list.
  for (size_t i = 0; i < groups.size(); ++i)
    EXPECT_EQ(groups[i].ID, i);
  EXPECT_EQ(groups[3].Name, S("ТЭМ-104, ТЭМ-104М, ТЭМ-106"));
  struct Case {
    int code, id;
  } cases[] = {{0, 0},  {1, 1},  {13, 2}, {25, 3}, {24, 3},  {16, 4},   {22, 5},
               {8, 6},  {4, 7},  {5, 8},  {11, 9}, {23, 10}, {255, 11}};
  for (const Case &c : cases) {
    // Several codes may share a group: 24 and 25 both lead to group 3.
    const TDevicesGroup *group = FindDevicesGroup(static_cast<quint8>(c.code));
    ASSERT_NE(group, nullptr) << c.code;
    EXPECT_EQ(group->ID, c.id) << c.code;
  }
  // A model may have no print group even when it has a name, as 21 does, so callers must be ready
  // for null.
  EXPECT_EQ(FindDevicesGroup(18), nullptr);
  EXPECT_EQ(FindDevicesGroup(21), nullptr);
}

TEST(TerminalOperator, CaptionsAndLookup) {
  EXPECT_EQ(TTerminalOperator{toMTS}.Caption(), S("МТС"));
  EXPECT_EQ(TTerminalOperator{toBeeline}.Caption(), S("Билайн"));
  // Wi-Fi has an operator value of its own but no caption, so it reads the same as no operator.
  EXPECT_EQ(TTerminalOperator{toWiFi}.Caption(), S("Неизвестно"));
  EXPECT_EQ(TTerminalOperator{toNone}.Caption(), S("Неизвестно"));

  // The given text is looked for inside the captions, ignoring case, and the first hit wins: "а"
  // occurs in both Мегафон and Билайн and gives the former. The search does not go the other way,
  // so "МТС Мегафон" finds nothing.
  struct Case {
    const char *text;
    TTerminalOperatorType type;
  } cases[] = {{"мегафон", toMegafon}, {"тс", toMTS},       {"ЛАЙН", toBeeline},
               {"а", toMegafon},       {"Теле2", toNone},   {"", toNone},
               {"МТС Мегафон", toNone}};
  for (const Case &c : cases)
    EXPECT_EQ(TTerminalOperator::FoundCaption(S(c.text)), c.type) << c.text;
}

TEST(PulseChannel, Captions) {
  TPulseChannel channel;
  channel.PulseDevice._Type = S("ВСКМ");
  channel.PulseDevice.Name = S("Счетчик");
  channel.PulseDevice.Serial = QStringLiteral("77");
  EXPECT_EQ(channel.ToStr(), S("ВСКМ Счетчик [№77]"));
  // A channel name is put in front of the device text, followed by a comma. With no name set, the
  // caption above has neither.
  channel.Name = S("Квартира 5");
  EXPECT_EQ(channel.ToStr(), S("Квартира 5, ВСКМ Счетчик [№77]"));

  const char *types[] = {"Неизвестно", "Водосчетчик", "Электросчетчик", "Счетчик газа"};
  for (int t = 0; t < 4; ++t) {
    channel.PulseDevice.Type = static_cast<TPulseDeviceType>(t);
    EXPECT_EQ(channel.PulseDevice.TypeToStr(), S(types[t]));
  }
}

// region / settlement / district / street, house
TAddress *Add(TAddress &root, qint32 rid, const char *place, const char *street,
              const char *home = "1") {
  // Region and district are the same for each call, so trees made here branch at the settlement,
  // or lower down at the street and house. The leaf is returned.
  return root.AddToTree(rid, S("Область"), S(place), S("Центральный"), S(street), S(home));
}

TEST(AddressTree, MergesLevelsIgnoringCaseAndKeepsFirstText) {
  TAddress root;
  TAddress *a = Add(root, 10, "г. Томск", "ул. Ленина");
  TAddress *b = Add(root, 11, "Г. ТОМСК", "ул. Ленина", "2");
  // The root carries 255 and is not an address level. Settlements have type 1 and the leaf with
  // street and house has type 3.
  EXPECT_EQ(root._Type, 255);
  ASSERT_EQ(root.ChildCount(), 1);
  TAddress *region = root.Child(0);
  ASSERT_EQ(region->ChildCount(), 1);
  TAddress *settlement = region->Child(0);
  // The second call spelled it in capitals; the node keeps the spelling it was created with.
  EXPECT_EQ(settlement->Value, S("г. Томск"));
  EXPECT_EQ(settlement->_Type, 1);
  // The two houses share everything down to the district.
  ASSERT_EQ(settlement->ChildCount(), 1);
  TAddress *district = settlement->Child(0);
  ASSERT_EQ(district->ChildCount(), 2);
  EXPECT_EQ(a->FParent, district);
  EXPECT_EQ(b->FParent, district);
  // Index is the zero-based place among the siblings.
  EXPECT_EQ(b->Index, 1);
  EXPECT_EQ(b->_Type, 3);
  EXPECT_EQ(b->Value, S("ул. Ленина, 2"));
  // The texts are joined from the region down to the leaf. The root adds nothing, so its own
  // address is empty.
  EXPECT_EQ(a->GetAddress(), S("Область, г. Томск, Центральный, ул. Ленина, 1"));
  EXPECT_EQ(root.GetAddress(), QString());
  // An index past the end or below zero gives null instead of a node.
  EXPECT_EQ(root.Child(5), nullptr);
  EXPECT_EQ(root.Child(-1), nullptr);
}

TEST(AddressTree, SameAddressTwiceIsOneLeaf) {
  TAddress root;
  TAddress *first = Add(root, 10, "Томск", "ул. Мира");
  // Identifier and text both match, apart from case, so the existing leaf is returned and no
  // sibling is added.
  EXPECT_EQ(Add(root, 10, "Томск", "УЛ. МИРА"), first);
  EXPECT_EQ(first->FParent->ChildCount(), 1);
}

TEST(AddressTree, SameTextWithAnotherIdentifierKeepsBothFindable) {
  TAddress root;
  TAddress *first = Add(root, 10, "Томск", "ул. Мира");
  // The text alone does not make two addresses one. Merging them would leave one of the two
  // identifiers without a node.
  TAddress *second = Add(root, 12, "Томск", "ул. Мира");
  EXPECT_NE(first, second);
  EXPECT_EQ(root.FindAddress(10), first);
  EXPECT_EQ(root.FindAddress(12), second);
}

// The builder makes the very tree that AddToTree makes one address at a time:
// the same nodes in the same order, texts, kinds, identifiers and leaves.
TEST(AddressTree, BuilderMatchesAddingOneByOne) {
  const char *places[] = {"Томск", "ТОМСК", "Северск", "северск"};
  const char *streets[] = {"ул. Мира", "УЛ. МИРА", "ул. Ленина", "пр. Кирова"};
  // The fixed seed repeats the same sequence on each run and platform, so a reported step can be
  // reproduced.
  std::mt19937 rng(5);
  // Gives 0 to n - 1. The plain remainder is used because the standard distributions may differ
  // between libraries.
  const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  TAddress one, many;
  Add(many, 99, "Томск", "ул. Мира"); // the builder starts from a tree that is not empty
  Add(one, 99, "Томск", "ул. Мира");
  // The builder works on the tree it is given by pointer, so that tree must outlive it.
  TAddressTreeBuilder builder(&many);
  for (int i = 0; i < 400; ++i) {
    // About a third of the rows have no identifier; the others draw from 100 to 249, so 400 rows
    // repeat many of them. Ignoring case there are just 2 settlements, 3 streets and 6 houses,
    // which makes 36 texts, so merging and identifier clashes happen constantly.
    const qint32 rid = pick(3) == 0 ? 0 : 100 + pick(150);
    const char *place = places[pick(4)];
    const char *street = streets[pick(4)];
    const QString home = QString::number(pick(6));
    TAddress *a = one.AddToTree(rid, S("Область"), S(place), S("Центральный"), S(street), home);
    TAddress *b = builder.AddToTree(rid, S("Область"), S(place), S("Центральный"), S(street), home);
    // Compared after each step, so a failure names the first address where the two trees part.
    ASSERT_EQ(a->GetAddress(), b->GetAddress()) << i;
    ASSERT_EQ(a->Index, b->Index) << i;
    ASSERT_EQ(a->RID, b->RID) << i;
  }
  // A lambda cannot name itself, so it receives itself as the last argument. The void return type
  // is required by the ASSERT macros, which leave just the current call.
  const auto same = [](const TAddress &x, const TAddress &y, auto &&self) -> void {
    ASSERT_EQ(x.Value, y.Value);
    ASSERT_EQ(x._Type, y._Type);
    ASSERT_EQ(x.RID, y.RID);
    ASSERT_EQ(x.Index, y.Index);
    // Must hold before the loop below, which would otherwise follow a null child.
    ASSERT_EQ(x.ChildCount(), y.ChildCount()) << qPrintable(x.GetAddress());
    for (int i = 0; i < x.ChildCount(); ++i) {
      ASSERT_EQ(y.Child(i)->FParent, &y);
      self(*x.Child(i), *y.Child(i), self);
    }
  };
  same(one, many, same);
}

TEST(AddressTree, FindAddress) {
  TAddress root;
  Add(root, 10, "Томск", "ул. Ленина");
  TAddress *leaf = Add(root, 20, "Северск", "ул. Мира");
  EXPECT_EQ(root.FindAddress(20), leaf);
  EXPECT_EQ(root.FindAddress(99), nullptr);
  // 0 is "no address": neither the root nor the inner nodes answer it.
  EXPECT_EQ(root.FindAddress(0), nullptr);
  // The text of a node is matched exactly, case included, unlike the merging done when addresses
  // are added.
  EXPECT_EQ(root.FindAddress(S("ул. Мира, 1")), leaf);
  EXPECT_EQ(root.FindAddress(S("УЛ. МИРА, 1")), nullptr);
  // Inner nodes can be found by text too. From the leaf, the first parent is the district and the
  // second the settlement.
  EXPECT_EQ(root.FindAddress(S("Северск")), leaf->FParent->FParent);
}

TEST(AddressTree, ParentsStayRightAfterGrowthCopyAndMove) {
  TAddress root;
  // 200 leaves under one district and then 50 more regions make both a deep level and the root
  // grow many times.
  for (int i = 1; i <= 200; ++i)
    Add(root, i, "Томск", "ул. Ленина", QByteArray::number(i).constData());
  for (int i = 0; i < 50; ++i)
    root.AddChild(S("Регион %1").arg(i), 0);

  // A std::function is used so that the lambda can call itself through the captured variable.
  std::function<void(const TAddress &)> expectLinked = [&](const TAddress &node) {
    for (int i = 0; i < node.ChildCount(); ++i) {
      ASSERT_EQ(node.Child(i)->FParent, &node);
      ASSERT_EQ(node.Child(i)->Index, i);
      expectLinked(*node.Child(i));
    }
  };
  expectLinked(root);

  // CheckParent repairs a parent reference that went wrong.
  TAddress *leaf = root.FindAddress(150);
  TAddress *district = leaf->FParent;
  // Breaks one link by hand; the walk from the root must restore it from the actual nesting.
  leaf->FParent = nullptr;
  root.CheckParent();
  EXPECT_EQ(leaf->FParent, district);

  TAddress copy(root);
  // A copied root belongs to no tree, and its nodes are new ones whose parents lie inside the
  // copy.
  EXPECT_EQ(copy.FParent, nullptr);
  expectLinked(copy);
  ASSERT_NE(copy.FindAddress(150), leaf);
  EXPECT_EQ(copy.FindAddress(150)->GetAddress(), leaf->GetAddress());

  TAddress moved(std::move(copy));
  // The top-level nodes must now name the new root as parent, since the old one has another
  // address.
  expectLinked(moved);
  // Assigning a subtree of the node itself must not read freed nodes.
  moved = std::move(*moved.Child(0));
  // The first region has become the root itself, and its children must point to the place it now
  // occupies.
  EXPECT_EQ(moved.Value, S("Область"));
  expectLinked(moved);

  root.Clear();
  EXPECT_EQ(root.ChildCount(), 0);
  EXPECT_EQ(root.FindAddress(150), nullptr);
}

TEST(AddressTree, AddChildByNode) {
  TAddress root;
  TAddress node(S("Область"));
  node._Type = 0;
  // Returns the index of the node. A text that differs in case alone finds the existing child, so
  // the second call gives 0 again and the new text gives 1.
  EXPECT_EQ(root.AddChild(node), 0);
  EXPECT_EQ(root.AddChild(TAddress(S("ОБЛАСТЬ"))), 0);
  EXPECT_EQ(root.AddChild(TAddress(S("Край"))), 1);
  EXPECT_EQ(static_cast<QString>(*root.Child(1)), S("Край"));
}

TEST(Terminal, AddressTexts) {
  TAddress root;
  TTerminal terminal;
  terminal.Serial = 5012;
  terminal._Object._Type = S("Жилой дом");
  terminal._Object.Name = S("№12/3");
  // Without an address: the terminal's label, not a blank with a dangling serial.
  EXPECT_EQ(terminal.AddressToStr(), S("Жилой дом №12/3, ТСД №5012 (адрес не указан)"));
  EXPECT_EQ(terminal.AddressAndSerialToStr(), S("Жилой дом №12/3, ТСД №5012 (адрес не указан)"));

  terminal.Address = Add(root, 7, "г. Томск", "ул. Ленина", "5а");
  // The caption takes the settlement and the leaf and leaves out region and district.
  EXPECT_EQ(terminal.AddressToStr(), S("Жилой дом №12/3 (г. Томск, ул. Ленина, 5а)"));
  EXPECT_EQ(terminal.AddressAndSerialToStr(),
            S("Жилой дом №12/3 (г. Томск, ул. Ленина, 5а) [№5012]"));

  // A blank name is dropped along with its separating space.
  terminal._Object.Name = QStringLiteral("  ");
  EXPECT_EQ(terminal.AddressToStr(), S("Жилой дом (г. Томск, ул. Ленина, 5а)"));

  // A shallow node (no settlement above it) does not crash the caption.
  terminal.Address = root.AddChild();
  terminal.Address->Value = S("Где-то");
  EXPECT_EQ(terminal.AddressToStr(), S("Жилой дом (, Где-то)"));
}

TEST(Terminal, OfflineAfterTwoWholeHoursByTheServersTime) {
  // Times are counted in days, so an hour is 1/24 and a second 1/86400.
  const double now = EncodeDateTime(2026, 12, 15, 12, 0, 0), hour = 1.0 / 24, second = 1.0 / 86400;
  struct {
    const char *what;
    double ping; // relative to now; 0: never heard of
    // It decides only when there is no contact time. The row ahead of the clock is listed as off
    // line and still counts as on line, because its ping is recent.
    bool listed; // the state the server's list gave
    bool offline;
  } const rule[] = {
      {"1 h 59 min 59 s", -2 * hour + second, true, false},
      {"2 h", -2 * hour, true, true},
      {"a week", -7 * 24 * hour, true, true},
      {"ahead of the clock", hour, false, false},
      {"never heard of, listed on line", 0, true, false},
      {"never heard of, listed off line", 0, false, true},
  };
  for (const auto &c : rule) {
    TTerminal t;
    t.Status = c.listed;
    // Zero must stay zero: adding the current time would turn "never heard of" into "heard just
    // now".
    t.Ping.DateTime = c.ping == 0 ? 0 : now + c.ping;
    EXPECT_EQ(IsTerminalOffline(t, now), c.offline) << c.what;
  }

  // The freshest contact stands for the server's time when the clock is off
  // by more than an hour and some terminal is on line; otherwise the clock
  // stands. A second terminal, on line or not, was heard 10 hours earlier.
  struct {
    const char *what;
    double freshest;           // relative to now
    // With the fresh one off line and the old one on line, the fresh contact still sets the time.
    // One terminal being on line is enough, and it need not be the one heard last.
    bool freshOnLine, oldOnLine;
    double expected;           // relative to now
  } const clocks[] = {
      {"clock right", -5 * second, true, true, 0},
      {"clock 59 min ahead", -59 * 60 * second, true, true, 0},
      {"clock 3 h ahead", -3 * hour, true, true, -3 * hour},
      {"clock 3 h ahead, the fresher one late on the list", -3 * hour, false, true, -3 * hour},
      {"clock 5 h behind", 5 * hour, true, true, 5 * hour},
      {"every terminal off line", -3 * hour, false, false, 0},
      {"one off line heard now, the one on line silent", -5 * second, false, true, 0},
  };
  for (const auto &c : clocks) {
    TTerminals list;
    TTerminal fresh, old, silent;
    fresh.Status = c.freshOnLine;
    fresh.Ping.DateTime = now + c.freshest;
    old.Status = c.oldOnLine;
    old.Ping.DateTime = now + c.freshest - 10 * hour;
    // It is on line in each row, including the one named "every terminal off line", where the
    // clock must stand. A terminal without a contact time therefore does not count as on line
    // here.
    silent.Status = true; // never heard of: no time to go by
    // The older contact goes in first, so taking the first entry instead of the freshest would
    // fail.
    list.Add(&old);
    list.Add(&fresh);
    list.Add(&silent);
    // Day fractions are rounded when added, so a tenth of a second is allowed.
    EXPECT_NEAR(LinkNow(list, now), now + c.expected, second / 10) << c.what;
  }
  EXPECT_EQ(LinkNow(TTerminals(), now), now);
}

TEST(Terminals, ItemsStayPutAndCopiesPointAtThemselves) {
  TTerminals list;
  EXPECT_EQ(list.Items(0), nullptr);
  // Adding null stores nothing and returns null.
  EXPECT_EQ(list.Add(nullptr), nullptr);
  EXPECT_EQ(list.Count(), 0);

  list.SetCount(2);
  list.Items(0)->RID = 7;
  list.Items(1)->RID = 8;
  // Held across the growth below: users of the list keep such pointers, so items must not move.
  TTerminal *second = list.Items(1);
  second->SetDevicesCount(2);
  for (TDevice &device : second->Devices)
    device.Terminal = second;

  // The source is an item of the same list, so it has to stay readable while the list grows. Two
  // items and 100 copies make 102, with 101 as the last index.
  for (int i = 0; i < 100; ++i)
    list.Add(list.Items(0));
  EXPECT_EQ(list.Items(1), second) << "growing the list moved a terminal";
  EXPECT_EQ(list.Count(), 102);
  EXPECT_EQ(list.Items(102), nullptr);
  EXPECT_EQ(list.Items(-1), nullptr);
  EXPECT_EQ(list.Find(7), list.Items(0)) << "the first with the RID";
  EXPECT_EQ(list.Find(8), second);
  EXPECT_EQ(list.Find(9), nullptr);
  EXPECT_EQ(list.IndexOf(second), 1);

  TTerminal *copy = list.Add(second);
  EXPECT_EQ(list.IndexOf(copy), 102);
  ASSERT_EQ(copy->DevicesCount(), 2);
  // The device link is redirected to the copy. Left alone, it would lead to the original terminal.
  EXPECT_EQ(copy->Devices[0].Terminal, copy);
  EXPECT_EQ(second->Devices[0].Terminal, second);

  TTerminal outside = *second;
  // The search goes by address, not by contents.
  EXPECT_EQ(list.IndexOf(&outside), -1) << "equal contents are not the same item";

  TTerminals other = list;
  EXPECT_EQ(other.Count(), list.Count());
  // The copied list owns separate terminals, and their devices point to those.
  EXPECT_NE(other.Items(1), second);
  EXPECT_EQ(other.Items(1)->Devices[1].Terminal, other.Items(1));
  int seen = 0;
  for (const TTerminal &t : other)
    seen += t.RID == 8;
  // The original at index 1 and its copy at index 102.
  EXPECT_EQ(seen, 2);

  // A negative count empties the list.
  list.SetCount(-3);
  EXPECT_EQ(list.Count(), 0);
}

TEST(Device, CopySelectsItsOwnChannel) {
  TDevice device;
  device.PulseChannels.resize(3);
  for (TPulseChannel &channel : device.PulseChannels)
    channel.PulseDevice.ParentDevice = &device;
  device.SelectedPulseChannel = &device.PulseChannels[2];

  TDevice copy(device);
  // The selection is a pointer into the meter's own channels, so the copy must select the channel
  // at the same index in its own list. A plain member copy would still point into the original.
  EXPECT_EQ(copy.SelectedPulseChannel, &copy.PulseChannels[2]);
  EXPECT_EQ(copy.PulseChannels[0].PulseDevice.ParentDevice, &copy);
  EXPECT_EQ(device.PulseChannels[0].PulseDevice.ParentDevice, &device);

  // Growing a device list keeps the pulse devices pointing at their meter.
  TDevices devices(1, device);
  devices[0].PulseChannels[0].PulseDevice.ParentDevice = &devices[0];
  // Growing may move the meters to new storage, where both the parent link and the selected
  // channel have to be set again.
  devices.resize(50);
  EXPECT_EQ(devices[0].PulseChannels[0].PulseDevice.ParentDevice, &devices[0]);
  EXPECT_EQ(devices[0].SelectedPulseChannel, &devices[0].PulseChannels[2]);
}

TEST(ServiceProvider, OnlineCountSkipsUnlinkedEntries) {
  TTerminal online, offline;
  online.Status = true;
  TServiceProvider provider;
  // Entry 2 is left without a terminal and entry 1 is off line, so two of the four count.
  provider.SetTerminalsCount(4);
  provider.Terminals[0].Terminal = &online;
  provider.Terminals[1].Terminal = &offline;
  provider.Terminals[3].Terminal = &online;
  EXPECT_EQ(provider.TerminalsCount(), 4);
  EXPECT_EQ(provider.GetOnlineTerminalsCount(), 2);

  TGroupObject group;
  group.SetTerminalsCount(5);
  EXPECT_EQ(group.TerminalsCount(), 5);
  EXPECT_EQ(group.GetOnlineTerminalsCount(), 0);
}

TEST(Messages, AddNumbersFromOne) {
  TMessages messages;
  TORVENTMessage message;
  message.ID = 42;
  message.Text = S("Новость");
  // Add returns the zero-based index and gives the stored copy the number index + 1, ignoring the
  // caller's 42.
  EXPECT_EQ(messages.Add(message), 0);
  EXPECT_EQ(messages.Items[0].ID, 1);
  EXPECT_EQ(messages.Add(message), 1);
  EXPECT_EQ(messages.Items[1].ID, 2);
  EXPECT_EQ(messages.Count(), 2);
  EXPECT_EQ(message.ID, 42) << "the caller's record is copied, not changed";
}

TEST(ReportItem, CellValues) {
  TReportItem row;
  // Both a point and a comma are accepted as the decimal mark, and outer blanks are ignored. An
  // empty cell or dashes give kReportNoValue, as does an index outside 0 to 6, so a missing value
  // is not mistaken for zero.
  row.Strings = {QStringLiteral("12.5"), QStringLiteral("12,5"), QString(),
                 QStringLiteral("---"), QStringLiteral("-3"), QStringLiteral("2147483647"),
                 QStringLiteral(" 7 ")};
  struct Case {
    int index;
    double value;
  } cases[] = {{0, 12.5},           {1, 12.5}, {2, kReportNoValue}, {3, kReportNoValue},
               {4, -3},             {5, 2147483647.0}, {6, 7}, {7, kReportNoValue},
               {-1, kReportNoValue}};
  for (const Case &c : cases)
    EXPECT_EQ(row.CellValue(c.index), c.value) << c.index;
  EXPECT_EQ(row.Count(), 7);
}

TEST(Report, ClearKeepsTheWindowsSettings) {
  TDevice device;
  TDeviceSystem system;
  TReport report;
  report.Device = &device;
  report.System = &system;
  report.Up = 45000;
  report.Down = 45001;
  report._Type = rtDaily;
  report.GeneralType = rgtForWaterMeter;
  report.SystemName = S("Группа параметров 1");
  report.SystemHWName = S("ГВС");
  // Values other than the defaults are needed here, or the checks after Clear could not tell a
  // kept setting from a reset one.
  report.TemperatureMin = -5;
  report.TemperatureDeflexNight = 3;
  report.Columns.resize(3);
  report.Source.resize(2);
  report.Source[0].Strings = QStringList{QStringLiteral("1")};
  report.Items.resize(4);
  report.Params.resize(1);
  report.Temperature.resize(2);
  report.FirstData.Strings = QStringList{QStringLiteral("1")};
  report.LastData.DateTime = 45000.5;
  report.LastData.Strings = QStringList{QStringLiteral("2")};

  // Drops what belongs to one loaded report: the device and system pointers, the period, the type,
  // the rows and the first and last readings. The pointers are just reset; the device and system
  // themselves remain.
  report.Clear();
  EXPECT_EQ(report.Device, nullptr);
  EXPECT_EQ(report.System, nullptr);
  EXPECT_EQ(report.Up, 0);
  EXPECT_EQ(report.Down, 0);
  EXPECT_EQ(report._Type, rtNone);
  EXPECT_TRUE(report.Columns.empty());
  EXPECT_TRUE(report.Source.empty());
  EXPECT_TRUE(report.Items.empty());
  EXPECT_TRUE(report.Params.empty());
  EXPECT_TRUE(report.LastData.Strings.isEmpty());
  EXPECT_EQ(report.LastData.DateTime, 0);
  EXPECT_TRUE(report.FirstData.Strings.isEmpty()) << "a stale reading would be printed";

  EXPECT_EQ(report.GeneralType, rgtForWaterMeter);
  EXPECT_EQ(report.GeneralTypeToStr(), S("Водосчетчик"));
  EXPECT_EQ(report.SystemName, S("Группа параметров 1"));
  EXPECT_EQ(report.SystemHWName, S("ГВС"));
  EXPECT_EQ(report.TemperatureMin, -5);
  EXPECT_EQ(report.TemperatureDeflexNight, 3);
  // The temperatures count as settings and survive, unlike the other lists.
  EXPECT_EQ(report.Temperature.size(), 2u);
}

TEST(Report, ErrorsClear) {
  TDevice device;
  TReportErrors errors;
  errors.Device = &device;
  errors.Up = 1;
  errors._Type = rtErrors;
  errors.Columns.resize(3);
  errors.Items.resize(2);
  // Each error row holds its own list of cells, and its count refers to that list.
  errors.Items[0].Items.resize(3);
  EXPECT_EQ(errors.Items[0].Count(), 3);
  // The error report has a Clear of its own, which likewise resets the device, period and type and
  // empties columns and rows.
  errors.Clear();
  EXPECT_EQ(errors.Device, nullptr);
  EXPECT_EQ(errors.Up, 0);
  EXPECT_EQ(errors._Type, rtNone);
  EXPECT_TRUE(errors.Columns.empty());
  EXPECT_TRUE(errors.Items.empty());
}

TEST(Report, GeneralTypeNames) {
  // Indexed by the numeric value of the type, so the order of the texts must follow the enum.
  const char *names[] = {"Неизвестно",  "Теплосчетчик", "Электросчетчик",
                         "Счетчик импульсов", "Водосчетчик", "Счетчик газа"};
  for (int t = 0; t < 6; ++t)
    EXPECT_EQ(ReportGeneralTypeToStr(static_cast<TReportGeneralType>(t)), S(names[t]));
}

} // namespace
