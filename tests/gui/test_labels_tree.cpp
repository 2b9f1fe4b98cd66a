// The plain tree helpers over a QTreeWidget of addresses, terminals, meters
// and pulse channels.
#include "core/Types.h"
#include "support/QtApp.h"
#include "support/Records.h"
#include "ui/PlainTree.h"

#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

// Checks the free functions that act on tree nodes, where a node carries the address of the record
// it shows: level tests, record lookup, sorting and expanding. Every test builds its own TTree,
// which fills the records first and then hangs nodes on their addresses, so both live equally
// long. Siblings go in out of their ascending order, so an ascending sort that moved nothing would
// fail the text comparisons.
ORVENT_TEST_APPLICATION(QApplication)

namespace {

TDevice Meter(TDeviceGroup group, quint8 code, const char *serial) {
  return records::Meter(0, code, group, QString::fromUtf8(serial));
}

// Region / place / district / two streets; terminal 1204 on "Ленина, 5"
// with an electric 20, an electric 3, a heat meter and a pulse meter with
// two channels; terminal 900 "Школа №2" on "Мира, 1".
struct TTree {
  QTreeWidget tree;
  TAddress region{QStringLiteral("Башкортостан")}, place{QStringLiteral("Уфа")}, district{QStringLiteral("Советский")},
      lenina{QStringLiteral("Ленина, 5")}, mira{QStringLiteral("Мира, 1")};
  TTerminal home, school;
  QTreeWidgetItem *nRegion, *nPlace, *nDistrict, *nLenina, *nMira, *nHome, *nSchool, *nPulse, *nChannel;

  // A null parent makes a top-level item. Either way Qt owns the new item, through its parent or
  // the tree, so the raw pointers kept here are not deleted.
  QTreeWidgetItem *Node(QTreeWidgetItem *parent, const QString &text, const void *record) {
    auto *n = parent ? new QTreeWidgetItem(parent, {text}) : new QTreeWidgetItem(&tree, {text});
    SetNodeRecord(n, record);
    return n;
  }

  TTree() {
    home._Object._Type = QStringLiteral("Жилой дом");
    home._Object.Name = QStringLiteral("№5");
    home.Serial = 1204;
    // The tests address these by position: 0 is electric 20, 1 is electric 3, 2 is the heat meter
    // and 3 is the pulse meter.
    home.Devices = {Meter(dvgElectricMeter, 5, "20"), Meter(dvgElectricMeter, 5, "3"), Meter(dvgHeatMeter, 2, "318"),
                    Meter(dvgPulseMeter, 23, "44")};
    TPulseChannel a, b;
    a.ChannelName = QStringLiteral("Канал 2");
    b.ChannelName = QStringLiteral("Канал 1");
    home.Devices[3].PulseChannels = {a, b};
    school._Object._Type = QStringLiteral("Школа");
    school._Object.Name = QStringLiteral("№2");
    school.Serial = 900;

    // The records must be complete by now: nodes hold raw addresses, so adding devices or channels
    // later could move the elements and leave nodes pointing at the old places.
    nRegion = Node(nullptr, region.Value, &region);
    nPlace = Node(nRegion, place.Value, &place);
    nDistrict = Node(nPlace, district.Value, &district);
    nMira = Node(nDistrict, mira.Value, &mira);
    nLenina = Node(nDistrict, lenina.Value, &lenina);
    nSchool = Node(nLenina, QStringLiteral("Школа №2"), &school); // two objects on one leaf for the order
    nHome = Node(nLenina, QStringLiteral("Жилой дом №5"), &home);
    // By reference, because the address of a loop copy would be dead after its pass.
    for (TDevice &d : home.Devices)
      Node(nHome, d.Caption(), &d);
    nPulse = nHome->child(3);
    for (TPulseChannel &c : home.Devices[3].PulseChannels)
      Node(nPulse, c.ChannelName, &c);
    nChannel = nPulse->child(0);
  }
  QStringList Texts(QTreeWidgetItem *parent) {
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
      out << parent->child(i)->text(0);
    return out;
  }
};

} // namespace

TEST(PlainTree, LevelsAndRecords) {
  TTree t;
  EXPECT_TRUE(IsNodeLevelAddress(t.nRegion, 0));
  EXPECT_TRUE(IsNodeLevelAddress(t.nLenina, 3));
  EXPECT_FALSE(IsNodeLevelAddress(t.nLenina, 2));
  EXPECT_FALSE(IsNodeLevelAddress(t.nHome, 4)) << "address levels are 0 to 3";
  EXPECT_TRUE(IsNodeLevelTerminal(t.nHome));
  EXPECT_TRUE(IsNodeLevelObject(t.nHome));
  EXPECT_TRUE(IsNodeLevelDevice(t.nPulse));
  EXPECT_TRUE(IsNodeLevelPulseChannel(t.nChannel));
  EXPECT_FALSE(IsNodeLevelTerminal(nullptr));

  EXPECT_EQ(GetTerminal(t.nHome), &t.home);
  EXPECT_EQ(GetTerminal(t.nLenina), nullptr);
  EXPECT_EQ(GetPulseChannel(t.nChannel), &t.home.Devices[3].PulseChannels[0]);
  EXPECT_EQ(GetPulseChannel(t.nPulse), nullptr);

  // GetDevice also writes to the meter: reached from a channel it sets SelectedPulseChannel to
  // that channel, reached from the meter's own node it resets it to null. The order of the calls
  // below therefore matters.
  TDevice &pulse = t.home.Devices[3];
  EXPECT_EQ(GetDevice(t.nChannel), &pulse) << "a channel leads to its meter";
  EXPECT_EQ(pulse.SelectedPulseChannel, &pulse.PulseChannels[0]);
  EXPECT_EQ(GetDevice(t.nPulse), &pulse);
  EXPECT_EQ(pulse.SelectedPulseChannel, nullptr);
  EXPECT_EQ(GetDevice(t.nHome), nullptr);

  t.nHome->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(IsNodeChecked(t.nHome));
  t.nHome->setCheckState(0, Qt::PartiallyChecked);
  EXPECT_FALSE(IsNodeChecked(t.nHome));
  EXPECT_FALSE(IsNodeChecked(t.nLenina));
}

TEST(PlainTree, SortingANodeUsesTheOrderOfItsLevelAndKeepsExpansion) {
  TTree t;
  t.nPulse->setExpanded(true);
  ASSERT_TRUE(SortTreeViewNode(t.nHome));
  // Serials within a group compare as numbers; as text, "20" would come before "3".
  EXPECT_EQ(t.Texts(t.nHome), (QStringList{t.home.Devices[2].Caption(), t.home.Devices[3].Caption(),
                                            t.home.Devices[1].Caption(), t.home.Devices[0].Caption()}))
      << "the heat meter first, then by group name, electric 3 before 20";
  EXPECT_TRUE(t.nPulse->isExpanded());

  ASSERT_TRUE(SortTreeViewNode(t.nPulse));
  EXPECT_EQ(t.Texts(t.nPulse), (QStringList{"Канал 1", "Канал 2"}));
  ASSERT_TRUE(SortTreeViewNode(t.nDistrict));
  EXPECT_EQ(t.Texts(t.nDistrict), (QStringList{"Ленина, 5", "Мира, 1"}));
  ASSERT_TRUE(SortTreeViewNode(t.nLenina));
  EXPECT_EQ(t.Texts(t.nLenina), (QStringList{"Жилой дом №5", "Школа №2"}));

  SetNodeRecord(t.nLenina, nullptr);
  // Sets up the reverse of what a sort by level would give, so unchanged texts show that the
  // refused call moved nothing.
  t.nLenina->sortChildren(0, Qt::DescendingOrder);
  EXPECT_FALSE(SortTreeViewNode(t.nLenina)) << "a node without a record is left alone";
  EXPECT_EQ(t.Texts(t.nLenina), (QStringList{"Школа №2", "Жилой дом №5"}));
}

TEST(PlainTree, PairComparisonAndWholeTreeSort) {
  TTree t;
  // The sign works like a comparator's. The object decides here, "Жилой дом" before "Школа"; by
  // serial, 900 would come before 1204.
  EXPECT_LT(SortTreeViewNode(t.nHome, t.nSchool, 0), 0);
  EXPECT_GT(SortTreeViewNode(t.nHome, t.nSchool, 1), 0) << "descending";
  EXPECT_LT(SortTreeViewNode(t.nLenina, t.nMira, 0), 0);
  EXPECT_LT(SortTreeViewNode(t.nHome->child(2), t.nHome->child(0), 0), 0) << "heat before electric";
  // An item without a record cannot be ranked and compares as equal.
  QTreeWidgetItem bare{QStringList{"А"}};
  EXPECT_EQ(SortTreeViewNode(&bare, t.nHome, 0), 0);

  ASSERT_TRUE(SortTreeView(&t.tree, 1));
  EXPECT_EQ(t.Texts(t.nDistrict), (QStringList{"Мира, 1", "Ленина, 5"}));
  EXPECT_EQ(t.Texts(t.nLenina), (QStringList{"Школа №2", "Жилой дом №5"}));
  // The two orders checked above equal the insertion order. This one does not: the heat meter has
  // to move from position 2 to the end.
  EXPECT_EQ(t.nHome->child(3)->text(0), t.home.Devices[2].Caption());
}

TEST(PlainTree, ExpandsTheTwoUpperLevels) {
  TTree t;
  ASSERT_TRUE(ExpandTreeNode(&t.tree));
  EXPECT_TRUE(t.nRegion->isExpanded());
  EXPECT_TRUE(t.nPlace->isExpanded());
  EXPECT_FALSE(t.nDistrict->isExpanded());
  EXPECT_FALSE(ExpandTreeNode(nullptr));
}
