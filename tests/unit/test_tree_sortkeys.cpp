// Sort orders of the terminal tree: street and house, object names,
// serials of any length, meters and channels; the cached keys give the same
// order as the plain comparisons.
#include "category/CategorySimple.h"
#include "core/SortKeys.h"
#include "test_tree_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace treefixture;

// Pins the three-way comparisons that order terminals, meters and pulse channels. Small helpers
// split an address or an object name into parts, number texts are compared by value, and the
// record comparisons build on such rules. Sorting goes through stable_sort, so records that
// compare equal keep their order. The last test makes cached keys over a shared TTextRanks,
// finishes the ranks, and then requires CompareKeys to return the very number the plain comparison
// returns.
TEST(TreeSortKeys, AddressHelperSplitsStreetAndHouse) {
  struct Case {
    QString value, street, house;
    // The digits before the slash and after it: "12/3Б" gives 12 and 3, with "Б" left for the
    // letters. Without a slash the second number is 0.
    qint64 trunc, frac;
    QString letters;
    // False once a slash or letters take part. It stays true for "9Ё", where the Ё is not counted,
    // and for values with no house at all.
    bool integer;
  } cases[] = {
      {QStringLiteral("ул. Ленина, 5"), QStringLiteral("ул. Ленина"), QStringLiteral("5"), 5, 0, {}, true},
      {QStringLiteral("ул. Ленина, 5а"), QStringLiteral("ул. Ленина"), QStringLiteral("5а"), 5, 0, QStringLiteral("а"), false},
      {QStringLiteral("ул. Ленина, 5/1"), QStringLiteral("ул. Ленина"), QStringLiteral("5/1"), 5, 1, {}, false},
      {QStringLiteral("ул. Ленина, 12/3Б"), QStringLiteral("ул. Ленина"), QStringLiteral("12/3Б"), 12, 3, QStringLiteral("Б"), false},
      {QStringLiteral("ул. Мира, 14 к2"), QStringLiteral("ул. Мира"), QStringLiteral("14 к2"), 14, 0, QStringLiteral("к2"), false},
      {QStringLiteral("ул. Мира, a12"), QStringLiteral("ул. Мира"), QStringLiteral("a12"), 0, 0, QStringLiteral("a12"), false},
      // "д." is the word for house, not a letter of the number.
      {QStringLiteral("ул. Мира, д. 9"), QStringLiteral("ул. Мира"), QStringLiteral("д. 9"), 9, 0, {}, true},
      // Ё is outside the letters of a house number.
      {QStringLiteral("ул. Мира, 9Ё"), QStringLiteral("ул. Мира"), QStringLiteral("9Ё"), 9, 0, {}, true},
      {QStringLiteral("Центр"), {}, {}, 0, 0, {}, true},
      {QStringLiteral("   "), {}, {}, 0, 0, {}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    // The text is cut at the comma and blank. "Центр" has none, so both parts are empty and the
    // numbers are 0. In "a12" a letter comes first, so the number is 0 and the whole text lands in
    // the letters.
    const TAddressHelper h(c.value);
    EXPECT_EQ(h.FStreet, c.street);
    EXPECT_EQ(h.FHouse, c.house);
    EXPECT_EQ(h.IsHouseInteger(), c.integer);
    EXPECT_EQ(h.GetHouse2Trunc(), c.trunc);
    EXPECT_EQ(h.GetHouse2Frac(), c.frac);
    EXPECT_EQ(h.GetHouseChar(), c.letters);
  }
}

TEST(TreeSortKeys, ObjectNameHelper) {
  // The number runs from the sign to the slash and the node follows the slash: 12 and 3.
  const TObjectNameHelper a(QStringLiteral("№12/3"));
  EXPECT_EQ(a.FNo, QStringLiteral("12"));
  EXPECT_EQ(a.FNode, QStringLiteral("3"));
  EXPECT_FALSE(a.FNoIsEmpty);
  EXPECT_FALSE(a.FNodeIsEmpty);
  // The blank right after the sign ends the number before it begins, so FNo is empty although a 5
  // follows.
  const TObjectNameHelper b(QStringLiteral("№ 5"));
  EXPECT_TRUE(b.FNo.isEmpty());
  EXPECT_TRUE(b.FNodeIsEmpty);
  const TObjectNameHelper c(QStringLiteral("Котельная"));
  EXPECT_TRUE(c.FNoIsEmpty);
  // A blank name leaves both flags false, unlike "Котельная". A false flag therefore does not
  // prove that a number was found.
  const TObjectNameHelper d(QStringLiteral("  "));
  EXPECT_FALSE(d.FNoIsEmpty);
  EXPECT_FALSE(d.FNodeIsEmpty);
}

TEST(TreeSortKeys, StreetHomeOrder) {
  // Houses go by number first, so 7 precedes 10, which a text order would reverse. Within number 5
  // the plain house comes first, then the letter, then the fraction.
  const QStringList expected = {QStringLiteral("ул. Ленина, 5"), QStringLiteral("ул. Ленина, 5а"),
                                QStringLiteral("ул. Ленина, 5/1"), QStringLiteral("ул. Ленина, 7"),
                                QStringLiteral("ул. Ленина, 10"), QStringLiteral("ул. Мира, 2")};
  // No value starts at its final place, so an order left untouched cannot pass.
  QStringList shuffled = {expected[4], expected[2], expected[5], expected[0], expected[3], expected[1]};
  // The three-way result becomes the strict "less" that the sort needs; using <= 0 would break its
  // contract for equal values.
  std::stable_sort(shuffled.begin(), shuffled.end(),
                   [](const QString &a, const QString &b) { return CompareStreetHome(a, b) < 0; });
  EXPECT_EQ(shuffled, expected);
  // Values without ", " (settlements, districts) compare equal and keep their order.
  EXPECT_EQ(CompareStreetHome(QStringLiteral("г. Уфа"), QStringLiteral("пос. Чишмы")), 0);
}

TEST(TreeSortKeys, NumbersOfAnyLength) {
  struct Case {
    QString a, b;
    // The exact result is expected, not merely its sign. The 20 and 21 digit values do not fit in
    // 64 bits, so a comparison through a machine integer would fail on them. Leading zeros and
    // outer blanks do not count.
    int sign;
  } cases[] = {
      {QStringLiteral("3"), QStringLiteral("20"), -1},
      {QStringLiteral("0012"), QStringLiteral("12"), 0},
      {QStringLiteral("99999999999999999999"), QStringLiteral("100000000000000000000"), -1},
      {QStringLiteral("123456789012345"), QStringLiteral("123456789012344"), 1},
      {QStringLiteral("-5"), QStringLiteral("2"), -1},
      {QStringLiteral("-5"), QStringLiteral("-50"), 1},
      {QStringLiteral("A17"), QStringLiteral("0"), 0}, // not a number: 0
      {QStringLiteral(" 7 "), QStringLiteral("7"), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE((c.a + QStringLiteral(" vs ") + c.b).toStdString());
    EXPECT_EQ(CompareNumberText(c.a, c.b), c.sign);
    // Swapping the arguments must flip the result, otherwise a sort could depend on the starting
    // order.
    EXPECT_EQ(CompareNumberText(c.b, c.a), -c.sign);
  }
}

TEST(TreeSortKeys, MetersHeatFirstThenBySerial) {
  TDevice e20 = Meter(1, 5, dvgElectricMeter, QStringLiteral("20"));
  TDevice e3 = Meter(2, 5, dvgElectricMeter, QStringLiteral("3"));
  // The serial is larger than 20 and 3, yet this meter must come first: the group outranks the
  // serial.
  TDevice heat = Meter(3, 2, dvgHeatMeter, QStringLiteral("999999"));
  TDevice longSerial = Meter(4, 5, dvgElectricMeter, QStringLiteral("123456789012345678"));
  std::vector<TDevice *> meters = {&longSerial, &e20, &heat, &e3};
  std::stable_sort(meters.begin(), meters.end(),
                   [](const TDevice *a, const TDevice *b) { return CompareDevicesWithHeatPriority(a, b) < 0; });
  EXPECT_EQ(meters, (std::vector<TDevice *>{&heat, &e3, &e20, &longSerial}));
  // A missing meter gives 0, a tie, instead of being read.
  EXPECT_EQ(CompareDevicesWithHeatPriority(nullptr, &e3), 0);
}

TEST(TreeSortKeys, PulseChannelsByNumber) {
  const TPulseChannel c2 = Channel(QStringLiteral("Канал 2"), {}, pdtWaterMeter, {}, 1);
  const TPulseChannel c10 = Channel(QStringLiteral("Канал 10"), {}, pdtWaterMeter, {}, 2);
  const TPulseChannel odd = Channel(QStringLiteral("Вход"), {}, pdtWaterMeter, {}, 3);
  // The number in the name decides. As text "Канал 10" would come first, since "1" sorts before
  // "2".
  EXPECT_LT(ComparePulseChannelsForChannels(&c2, &c10), 0);
  EXPECT_LT(ComparePulseChannelsForChannels(&odd, &c2), 0); // not a number: 0
}

TEST(TreeSortKeys, TerminalsByObjectThenAddress) {
  TNetwork net;
  TSimpleTerminalCategory category; // links the lists
  net.Attach(category);
  category.TransformTerminals();
  // Same settlement and type: the object number decides, as a number.
  EXPECT_LT(CompareTerminalObjectWithStreetHome(net.T1, net.T2), 0); // №5 before №10
  EXPECT_GT(CompareTerminalObjectWithStreetHome(net.T2, net.T1), 0);
  // A settlement orders before anything else; no address means an empty settlement.
  EXPECT_LT(CompareTerminalObjectWithStreetHome(net.T4, net.T1), 0);
  EXPECT_LT(CompareTerminalObjectWithStreetHome(net.T1, net.T5), 0); // г. Уфа before пос. Чишмы

  // Equal settlement, type and name: street and house, then serial.
  TTerminals same;
  // Serials run 10, 9, 8, 7 along this list. By serial alone the order would be 5а, 5, 5/1, 7, so
  // the expected result shows that the house is compared before the serial.
  const QStringList houses = {QStringLiteral("7"), QStringLiteral("5/1"), QStringLiteral("5"), QStringLiteral("5а")};
  TAddress root;
  for (int i = 0; i < houses.size(); ++i) {
    root.AddToTree(600 + i, QStringLiteral("Р"), QStringLiteral("г. Уфа"), QStringLiteral("Р-н"),
                   QStringLiteral("ул. Ленина"), houses[i]);
    TTerminal t;
    t.Serial = 10 - i;
    t._Object._Type = QStringLiteral("Жилой дом");
    t._Object.Name = QStringLiteral("№1");
    // Add stores a copy and returns it, so the address is set on the stored terminal and not on
    // the local one.
    same.Add(&t)->Address = root.FindAddress(600 + i);
  }
  // Pointers are sorted and the list itself stays as it was. They remain valid because nothing is
  // added afterwards.
  std::vector<const TTerminal *> order;
  for (const TTerminal &t : same)
    order.push_back(&t);
  std::stable_sort(order.begin(), order.end(), [](const TTerminal *a, const TTerminal *b) {
    return CompareTerminalObjectWithStreetHome(a, b) < 0;
  });
  QStringList values;
  for (const TTerminal *t : order)
    values << t->Address->Value;
  EXPECT_EQ(values, (QStringList{QStringLiteral("ул. Ленина, 5"), QStringLiteral("ул. Ленина, 5а"),
                                 QStringLiteral("ул. Ленина, 5/1"), QStringLiteral("ул. Ленина, 7")}));
}

TEST(TreeSortKeys, CachedKeysAgreeWithComparisons) {
  // Every pair of terminals and meters of a varied list.
  TTerminals terminals;
  TAddress root;
  // Chosen to reach the branches of the name helper: plain numbers, nodes, no number, an empty
  // name, a blank after the sign, and leading zeros that make №0010 equal to №10 in value.
  const QStringList names = {QStringLiteral("№2"), QStringLiteral("№10"), QStringLiteral("№10/1"),
                             QStringLiteral("№10/2"), QStringLiteral("Котельная"), QString(),
                             QStringLiteral("№ 3"), QStringLiteral("№0010")};
  const QStringList houses = {QStringLiteral("5"), QStringLiteral("5а"), QStringLiteral("д. 12"),
                              QStringLiteral("5/1"), QStringLiteral("3 к1")};
  // The last two differ in case alone, so the keys must treat case just as the plain comparison
  // does.
  const QStringList types = {QStringLiteral("Жилой дом"), QStringLiteral("школа"), QStringLiteral("Школа")};
  int rid = 1;
  for (const QString &name : names)
    for (int h = 0; h < houses.size(); ++h)
      for (const QString &type : types) {
        TTerminal t;
        t.RID = rid;
        // Serials fall as the list goes on, from 999 down to 880 over the 120 terminals, so list
        // order and serial order are opposite.
        t.Serial = 1000 - rid;
        t._Object._Type = type;
        t._Object.Name = name;
        TTerminal *added = terminals.Add(&t);
        // Terminals of the last house with an even rid stay without an address, 12 in total, so
        // pairs with a missing address are compared too.
        if (h != 4 || rid % 2)
          added->Address = root.AddToTree(rid, QStringLiteral("Р"), rid % 3 ? QStringLiteral("г. Уфа") : QStringLiteral("Бирск"),
                                           QStringLiteral("Р-н"), QStringLiteral("ул. Мира"), houses[h]);
        ++rid;
      }
  root.CheckParent();
  TTextRanks ranks;
  std::vector<TTerminalKey> keys;
  for (const TTerminal &t : terminals)
    keys.push_back(TTerminalKey::Make(ranks, t));
  // Must follow the last Make and precede the first CompareKeys, as ranks can be settled only once
  // the texts are known.
  ranks.Finish();
  // Both directions of a pair and each terminal against itself are covered, 120 by 120. The first
  // mismatch stops the test and prints its two indexes.
  for (int i = 0; i < terminals.Count(); ++i)
    for (int j = 0; j < terminals.Count(); ++j)
      ASSERT_EQ(CompareKeys(ranks, keys[size_t(i)], keys[size_t(j)]),
                CompareTerminalObjectWithStreetHome(terminals.Items(i), terminals.Items(j)))
          << i << " " << j;

  std::vector<TDevice> meters;
  const QStringList serials = {QStringLiteral("20"), QStringLiteral("3"), QStringLiteral("x"),
                               QStringLiteral("123456789012345678901"), QStringLiteral("007")};
  // Five serials by three models give 15 meters. They include a serial that is no number, one of
  // 21 digits, and 007 with leading zeros.
  for (const QString &s : serials)
    for (quint8 code : {quint8(2), quint8(5), quint8(23)})
      meters.push_back(Meter(0, code, code == 2 ? dvgHeatMeter : (code == 5 ? dvgElectricMeter : dvgPulseMeter), s));
  // Meters get ranks of their own, filled and finished apart from those of the terminals.
  TTextRanks deviceRanks;
  std::vector<TDeviceKey> deviceKeys;
  for (const TDevice &d : meters)
    deviceKeys.push_back(TDeviceKey::Make(deviceRanks, d));
  deviceRanks.Finish();
  for (size_t i = 0; i < meters.size(); ++i)
    for (size_t j = 0; j < meters.size(); ++j)
      ASSERT_EQ(CompareKeys(deviceRanks, deviceKeys[i], deviceKeys[j]),
                CompareDevicesWithHeatPriority(&meters[i], &meters[j]));
}
