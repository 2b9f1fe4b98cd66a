// The terminal tree without a display: linking the lists, the three shapes
// with their cell texts, search, the meter filter, sorting by header clicks,
// colours, signal pictures, clicks and the search box's pause.
#include "category/CategoryAddressTree.h"
#include "category/CategoryObjectsGroups.h"
#include "category/CategorySimple.h"
#include "test_tree_fixture.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace treefixture;

namespace {

// One shape over the fixture network, loaded into a fake tree.
template <class TShape> struct TLoaded {
  // net comes first so that it outlives the category, which works on its lists, and the
  // constructor can attach it before the load.
  TNetwork net;
  TShape category;
  TFakeTree tree;
  QStringList searchInfo;

  // The provider mode is set before LoadvstList, as the load already builds the shape by it. The
  // event captures this, so a TLoaded must stay where it was made and not be copied. gtest's
  // ASSERT macros cannot stand in a constructor, hence EXPECT_TRUE.
  explicit TLoaded(bool withoutProviders = false) {
    net.Attach(category);
    category.SetWithoutServiceProvider(withoutProviders);
    category.UpdateSearchInfoEvent = [this](const QString &info) { searchInfo << info; };
    EXPECT_TRUE(category.LoadvstList(&tree, {coClickEnabled}));
  }
  TNodeId Node(const QString &prefix) const { return FindNode(category, prefix); }
  // Drops the messages of earlier searches, so searchInfo holds those of the last one.
  QString Search(const QString &text) {
    searchInfo.clear();
    return category.Search(&tree, text);
  }
};

QString Lines(const QStringList &lines) { return lines.join(QLatin1Char('\n')); }

class TreeCategory : public ::testing::Test {
protected:
  // Timers need an application object, and a process may have just one, so an existing one is
  // reused. Qt keeps references to argc and argv, so both are static; the object itself is not
  // deleted and serves the tests that follow.
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "test_tree_category";
      static char *argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);
    }
  }
};

// Runs an event loop for the given time. A plain sleep would hold up the very timers the tests
// wait for.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

} // namespace

// ---- linking ----

TEST_F(TreeCategory, LinkingSetsProvidersGroupsAndAddresses) {
  TNetwork net;
  TSimpleTerminalCategory category;
  net.Attach(category);
  net.T1->Provider = &net.lists.Providers[1]; // a stale link from an earlier fill
  category.TransformTerminals();

  // A terminal under two providers points to the last of them; both entries point to it.
  EXPECT_EQ(net.T3->Provider, &net.lists.Providers[1]);
  EXPECT_EQ(net.lists.Providers[0].Terminals[2].Terminal, net.T3);
  EXPECT_EQ(net.lists.Providers[1].Terminals[0].Terminal, net.T3);
  EXPECT_EQ(net.T1->Provider, &net.lists.Providers[0]);
  // An entry whose terminal is not in the list stays in place with a null pointer, so code going
  // over the entries has to check for it.
  EXPECT_EQ(net.lists.Providers[1].Terminals[3].Terminal, nullptr); // unknown terminal

  // Groups fill from the terminals; more terminals than announced still count.
  const TGroupObject &housing = net.lists.ObjectsGroups[0];
  ASSERT_EQ(housing.TerminalsCount(), 3);
  EXPECT_EQ(housing.Terminals[0].Terminal, net.T1);
  EXPECT_EQ(housing.Terminals[1].Terminal, net.T2);
  EXPECT_EQ(housing.Terminals[2].Terminal, net.T5);
  const TGroupObject &schools = net.lists.ObjectsGroups[1];
  ASSERT_EQ(schools.TerminalsCount(), 2);
  EXPECT_EQ(schools.Terminals[1].Terminal, net.T4);

  // Addresses by RID; an identifier 0 is no address.
  ASSERT_NE(net.T1->Address, nullptr);
  EXPECT_EQ(net.T1->Address->Value, QStringLiteral("ул. Ленина, 5"));
  EXPECT_EQ(net.T4->Address, nullptr);
  // Without an address the text falls back to the terminal's label with a remark; the shapes below
  // show the same text in the first cell.
  EXPECT_EQ(net.T4->AddressToStr(), QStringLiteral("Жилой дом №12/3, ТСД №1400 (адрес не указан)"));
}

// ---- shapes ----

TEST_F(TreeCategory, SimpleShapeWithProviders) {
  TLoaded<TSimpleTerminalCategory> s;
  EXPECT_EQ(s.tree.columnsInHeader, 4);
  EXPECT_EQ(s.category.Name(), QStringLiteral("Узлы учета. Режим показа: Простой"));
  // Cells are parted by a bar and two spaces mark one level. The second argument false lists
  // collapsed rows too. Terminals run by address, not by name: №5 at Ленина, 5 stands before №10
  // at Ленина, 5а. УК Юг counts 4 under Всего with three terminals below, because its entry for
  // the unknown terminal counts as well.
  EXPECT_EQ(Lines(ShownTree(s.category, false)), Lines({
      QStringLiteral("УК Север (тел.: +7 (347) 200-00-01) |  | 2 | 3"),
      QStringLiteral("  Жилой дом №5 (г. Уфа, ул. Ленина, 5) | 1204"),
      QStringLiteral("    Теплосчетчик ТЭМ-104 [№318, 1]"),
      QStringLiteral("    Электросчетчик Меркурий [№3, 1]"),
      QStringLiteral("    Электросчетчик Меркурий [№20, 1]"),
      QStringLiteral("  Жилой дом №10 (г. Уфа, ул. Ленина, 5а) | 1100"),
      QStringLiteral("    Теплосчетчик ВКТ-7 [№123456, 1]"),
      QStringLiteral("  Школа №2 (г. Уфа, ул. Ленина, 5/1) | 1300"),
      QStringLiteral("    Счетчик импульсов Пульсар 10 [№777, 1]"),
      QStringLiteral("      Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11]"),
      QStringLiteral("      Счетчик газа ВК-G4 [№G-55]"),
      QStringLiteral("УК Юг |  | 3 | 4"),
      QStringLiteral("  Жилой дом №12/3, ТСД №1400 (адрес не указан) | 1400"), // no address: its label
      QStringLiteral("  Школа №2 (г. Уфа, ул. Ленина, 5/1) | 1300"),
      QStringLiteral("    Счетчик импульсов Пульсар 10 [№777, 1]"),
      QStringLiteral("      Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11]"),
      QStringLiteral("      Счетчик газа ВК-G4 [№G-55]"),
      QStringLiteral("  Детский сад №7 (пос. Чишмы, ул. Школьная, 3) | 1500"),
      QStringLiteral("    Теплосчетчик ТЭМ-104 [№4242, 1]"),
  }));
  // Everything starts collapsed; "Всего" counts the top level.
  EXPECT_EQ(ShownTree(s.category).size(), 2);
  EXPECT_TRUE(s.category.vstListGetCellIsEmpty(s.Node(QStringLiteral("Жилой дом №5")), 2));
  EXPECT_FALSE(s.category.vstListGetCellIsEmpty(s.Node(QStringLiteral("Жилой дом №5")), 1));
}

TEST_F(TreeCategory, SimpleShapeWithoutProvidersAndBack) {
  TLoaded<TSimpleTerminalCategory> s(true);
  // Without providers the two count columns go, leaving the caption and the serial, and the
  // terminals move up to the top level.
  EXPECT_EQ(s.tree.columnsInHeader, 2);
  EXPECT_EQ(s.category.Columns().Count(), 2);
  EXPECT_EQ(Lines(ShownTree(s.category)), Lines({
      QStringLiteral("Жилой дом №12/3, ТСД №1400 (адрес не указан) | 1400"),
      QStringLiteral("Жилой дом №5 (г. Уфа, ул. Ленина, 5) | 1204"),
      QStringLiteral("Жилой дом №10 (г. Уфа, ул. Ленина, 5а) | 1100"),
      QStringLiteral("Школа №2 (г. Уфа, ул. Ленина, 5/1) | 1300"), // listed by both providers
      QStringLiteral("Школа №2 (г. Уфа, ул. Ленина, 5/1) | 1300"),
      QStringLiteral("Детский сад №7 (пос. Чишмы, ул. Школьная, 3) | 1500"),
  }));
  // Another session of an administrator gets the provider columns back.
  s.category.SetWithoutServiceProvider(false);
  ASSERT_TRUE(s.category.UpdatevstList(&s.tree));
  EXPECT_EQ(s.category.Columns().Count(), 4);
  EXPECT_EQ(s.category.Columns().Column(3)->Name, QStringLiteral("Всего"));
}

TEST_F(TreeCategory, AddressTreeShape) {
  TLoaded<TAddressTreeTerminalCategory> s;
  EXPECT_EQ(s.tree.columnsInHeader, 3);
  // The address nodes already give the place, so a terminal's caption leaves it out here; 1400,
  // which has none, keeps its full label. Кировский has a branch but no terminals, and its count
  // is empty, not 0.
  EXPECT_EQ(Lines(ShownTree(s.category, false)), Lines({
      QStringLiteral("г. Уфа |  | 3"), // "Всего" counts terminals at every level
      QStringLiteral("  Советский |  | 3"),
      QStringLiteral("    ул. Ленина, 5 |  | 1"),
      QStringLiteral("      Жилой дом №5 | 1204"),
      QStringLiteral("        Теплосчетчик ТЭМ-104 [№318, 1]"),
      QStringLiteral("        Электросчетчик Меркурий [№3, 1]"),
      QStringLiteral("        Электросчетчик Меркурий [№20, 1]"),
      QStringLiteral("    ул. Ленина, 5а |  | 1"),
      QStringLiteral("      Жилой дом №10 | 1100"),
      QStringLiteral("        Теплосчетчик ВКТ-7 [№123456, 1]"),
      QStringLiteral("    ул. Ленина, 5/1 |  | 1"),
      QStringLiteral("      Школа №2 | 1300"),
      QStringLiteral("        Счетчик импульсов Пульсар 10 [№777, 1]"),
      QStringLiteral("          Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11]"),
      QStringLiteral("          Счетчик газа ВК-G4 [№G-55]"),
      QStringLiteral("  Кировский"), // no terminal below
      QStringLiteral("    ул. Мира, 10"),
      QStringLiteral("пос. Чишмы |  | 1"),
      QStringLiteral("  Центр |  | 1"),
      QStringLiteral("    ул. Школьная, 3 |  | 1"),
      QStringLiteral("      Детский сад №7 | 1500"),
      QStringLiteral("        Теплосчетчик ТЭМ-104 [№4242, 1]"),
      QStringLiteral("Адрес не указан |  | 1"), // a group of their own, after the addresses
      QStringLiteral("  Жилой дом №12/3, ТСД №1400 (адрес не указан) | 1400"),
  }));
}

TEST_F(TreeCategory, ObjectsGroupsShape) {
  TLoaded<TObjectsGroupsTerminalCategory> s;
  EXPECT_EQ(ShownTree(s.category, false).filter(QRegularExpression(QStringLiteral("^\\S"))),
            (QStringList{QStringLiteral("Жилфонд |  | 2 | 3"), QStringLiteral("Образование |  | 2 | 2")}));
  const TNodeId schools = s.Node(QStringLiteral("Образование"));
  ASSERT_NE(schools, kNoNode);
  QStringList terminals;
  for (TNodeId n : s.category.Store().Children(schools))
    terminals << s.category.vstListGetText(n, 1);
  // The group holds 1300 first and 1400 second, but the nodes are sorted by address and the
  // terminal without one comes first.
  EXPECT_EQ(terminals, (QStringList{QStringLiteral("1400"), QStringLiteral("1300")}));
}

TEST_F(TreeCategory, NodeIndexCountsSkippedRecords) {
  TNetwork net;
  // Filtered records are marked before the load, so no nodes are made for them. Index must still
  // be the record's place in its list, counted from 1: with the first two meters skipped, the one
  // left has 3.
  net.T1->Devices[0].SetFiltered(true);
  net.T1->Devices[1].SetFiltered(true);
  net.T3->Devices[0].PulseChannels[0].Filtered = true;
  TSimpleTerminalCategory category;
  TFakeTree tree;
  net.Attach(category);
  ASSERT_TRUE(category.LoadvstList(&tree, {}));
  const TNodeStore &store = category.Store();
  const TNodeId t1 = FindNode(category, QStringLiteral("Жилой дом №5"));
  ASSERT_EQ(store.ChildCount(t1), 1);
  EXPECT_EQ(store.Data(store.Children(t1)[0]).Index, 3);
  const TNodeId pulse = FindNode(category, QStringLiteral("Счетчик импульсов"));
  ASSERT_EQ(store.ChildCount(pulse), 1);
  EXPECT_EQ(store.Data(store.Children(pulse)[0]).Index, 2);
  // Entry 4 of "УК Юг" (unknown terminal) has no node; the others keep their positions.
  const TNodeId south = FindNode(category, QStringLiteral("УК Юг"));
  std::vector<qint64> indexes;
  for (TNodeId n : store.Children(south))
    indexes.push_back(store.Data(n).Index);
  // The children come in sorted order, not in the order of the entries, so the indexes are sorted
  // before they are compared.
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<qint64>{1, 2, 3}));
}

// ---- type-ahead ----

TEST_F(TreeCategory, TypeAheadFindsCollapsedNodesInTreeOrder) {
  TLoaded<TAddressTreeTerminalCategory> s;
  TCategory &c = s.category;
  ASSERT_EQ(ShownTree(c).size(), 3); // all collapsed: the view shows the top level only
  const TNodeId t2 = FindTerminal(c, 1100), t4 = FindTerminal(c, 1400), t5 = FindTerminal(c, 1500);
  const TNodeId heat = s.Node(QStringLiteral("Теплосчетчик ТЭМ-104 [№318"));
  // from is where the search starts and includeFrom says whether that node may be the answer
  // itself. Typing on keeps the current node if it still fits, as with №10 from t2; a repeated
  // search starts after it, goes from t2 to t4 and then round to t2.
  struct {
    const char *prefix;
    TNodeId from;
    bool includeFrom;
    TNodeId expected;
  } const cases[] = {
      {"жилой дом №1", kNoNode, false, t2}, // case ignored, below collapsed addresses
      {"жилой дом №1", t2, false, t4},      // the next one, in the group without an address
      {"жилой дом №1", t4, false, t2},      // round to the start
      {"жилой дом №10", t2, true, t2},      // a longer word stays on the current node
      {"150", kNoNode, false, t5},          // the serial in the second cell
      {"теплосчетчик", kNoNode, false, heat},
      {"нет такого", kNoNode, false, kNoNode},
      {"", kNoNode, false, kNoNode},
  };
  for (const auto &k : cases)
    EXPECT_EQ(c.FindByTextStart(QString::fromUtf8(k.prefix), k.from, k.includeFrom), k.expected) << k.prefix;

  // The found node is opened to and selected.
  c.RevealAndSelect(t2);
  EXPECT_EQ(s.tree.selected, t2);
  // Six spaces mean level 3, so the ancestors that were collapsed have been expanded on the way.
  EXPECT_TRUE(ShownTree(c).contains(QStringLiteral("      Жилой дом №10 | 1100")));

  // Nodes the search box has hidden are not found.
  s.Search(QStringLiteral("школа"));
  EXPECT_EQ(c.FindByTextStart(QStringLiteral("жилой"), kNoNode, false), kNoNode);
}

// ---- search ----

TEST_F(TreeCategory, SearchShowsMatchesWithExpandedAncestors) {
  TLoaded<TSimpleTerminalCategory> s;
  // One channel matches, but its terminal is listed by both providers, so there are two nodes and
  // the count is 2. The letter case is ignored.
  EXPECT_EQ(s.Search(QStringLiteral("всх")), QStringLiteral("2"));
  EXPECT_EQ(s.searchInfo, (QStringList{QString(), QStringLiteral("Найдено: 2")}));
  // Of the two channels the matching one is left, with its ancestors expanded down to it. The
  // providers still show their full counts, 2 and 3 for the first, 3 and 4 for the second.
  EXPECT_EQ(Lines(ShownTree(s.category)), Lines({
      QStringLiteral("УК Север (тел.: +7 (347) 200-00-01) |  | 2 | 3"),
      QStringLiteral("  Школа №2 (г. Уфа, ул. Ленина, 5/1) | 1300"),
      QStringLiteral("    Счетчик импульсов Пульсар 10 [№777, 1]"),
      QStringLiteral("      Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11]"),
      QStringLiteral("УК Юг |  | 3 | 4"),
      QStringLiteral("  Школа №2 (г. Уфа, ул. Ленина, 5/1) | 1300"),
      QStringLiteral("    Счетчик импульсов Пульсар 10 [№777, 1]"),
      QStringLiteral("      Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11]"),
  }));
  // A matching terminal brings its whole subtree, collapsed as it was.
  EXPECT_EQ(s.Search(QStringLiteral("1204")), QStringLiteral("1"));
  const TNodeId t1 = s.Node(QStringLiteral("Жилой дом №5"));
  EXPECT_FALSE(s.category.Store().Node(t1).Expanded);
  EXPECT_EQ(s.category.Store().Shown(t1).size(), 3u);
}

TEST_F(TreeCategory, NegatedSearchHidesMatchesAndEmptyAncestors) {
  TLoaded<TSimpleTerminalCategory> s;
  // The number is that of the matches hidden: ТЭМ-104 №318 under the first provider and №4242
  // under the second.
  EXPECT_EQ(s.Search(QStringLiteral("-ТЭМ")), QStringLiteral("2"));
  EXPECT_EQ(s.searchInfo.last(), QStringLiteral("Найдено: 2"));
  const QStringList shown = ShownTree(s.category, false);
  EXPECT_FALSE(shown.join(QString()).contains(QStringLiteral("ТЭМ-104")));
  // The kindergarten had only that meter: it goes; the terminal without meters stays.
  EXPECT_FALSE(shown.join(QString()).contains(QStringLiteral("Детский сад")));
  EXPECT_TRUE(shown.contains(QStringLiteral("  Жилой дом №12/3, ТСД №1400 (адрес не указан) | 1400")));
  EXPECT_TRUE(shown.contains(QStringLiteral("    Электросчетчик Меркурий [№3, 1]")));
}

TEST_F(TreeCategory, EmptySearchShowsAllCollapsed) {
  TLoaded<TSimpleTerminalCategory> s;
  s.Search(QStringLiteral("всх"));
  // A lone minus, blanks and a null string mean no search. The search before each one makes sure
  // that there is something to undo.
  for (const QString &empty : {QStringLiteral("-"), QStringLiteral("   "), QString()}) {
    SCOPED_TRACE(empty.toStdString());
    s.Search(QStringLiteral("всх"));
    EXPECT_EQ(s.Search(empty), QStringLiteral("0"));
    EXPECT_EQ(s.searchInfo, QStringList{QString()}); // no "Найдено"
    EXPECT_EQ(ShownTree(s.category).size(), 2);
    // The 19 rows are the whole tree of SimpleShapeWithProviders, so collapsing hides rows without
    // losing a node.
    EXPECT_EQ(ShownTree(s.category, false).size(), 19);
  }
}

TEST_F(TreeCategory, SearchOptionsChooseTheFields) {
  TLoaded<TSimpleTerminalCategory> s;
  TOptionsTerminalFilter options; // all off
  // The category keeps the pointer, not a copy: the options switched on below work in the next
  // search without another call. options therefore has to outlive the searches.
  s.category.SetTerminalFilter(&options);
  EXPECT_EQ(s.Search(QStringLiteral("1204")), QStringLiteral("0"));
  options.BySerial = true;
  EXPECT_EQ(s.Search(QStringLiteral("1204")), QStringLiteral("1"));
  EXPECT_EQ(s.Search(QStringLiteral("мтс")), QStringLiteral("0"));
  options.ByOperatorName = true;
  EXPECT_EQ(s.Search(QStringLiteral("мтс")), QStringLiteral("1"));
  // Any one of the three address options searches the whole address text.
  EXPECT_EQ(s.Search(QStringLiteral("чишмы")), QStringLiteral("0"));
  options.ByObjectType = true;
  EXPECT_EQ(s.Search(QStringLiteral("чишмы")), QStringLiteral("1"));
  EXPECT_EQ(s.Search(QStringLiteral("юг")), QStringLiteral("0"));
  options.ByObjectServiceProvider = true;
  EXPECT_EQ(s.Search(QStringLiteral("юг")), QStringLiteral("1"));
  // Pulse channels: serial with ByDeviceSerial; name and kind with ByDeviceType only.
  options.ByDeviceGroup = true;
  EXPECT_EQ(s.Search(QStringLiteral("газа")), QStringLiteral("0"));
  options.ByDeviceType = true;
  // Two again, because both providers list the terminal with the gas channel.
  EXPECT_EQ(s.Search(QStringLiteral("газа")), QStringLiteral("2"));
}

TEST_F(TreeCategory, GroupAndAddressNamesMatchWhateverTheOptions) {
  TOptionsTerminalFilter off;
  TLoaded<TObjectsGroupsTerminalCategory> groups;
  groups.category.SetTerminalFilter(&off);
  EXPECT_EQ(groups.Search(QStringLiteral("жилф")), QStringLiteral("1"));
  const TNodeId housing = groups.Node(QStringLiteral("Жилфонд"));
  // The matching group brings its three terminals even though no option is on to find them.
  EXPECT_EQ(groups.category.Store().Shown(housing).size(), 3u);
  EXPECT_EQ(groups.category.Store().Shown(kRootNode).size(), 1u);

  TLoaded<TAddressTreeTerminalCategory> address;
  address.category.SetTerminalFilter(&off);
  EXPECT_EQ(address.Search(QStringLiteral("школьная")), QStringLiteral("1"));
  // The matching address itself is not expanded, so the kindergarten below it isn't in the list.
  EXPECT_EQ(Lines(ShownTree(address.category)), Lines({QStringLiteral("пос. Чишмы |  | 1"),
                                                       QStringLiteral("  Центр |  | 1"),
                                                       QStringLiteral("    ул. Школьная, 3 |  | 1")}));
}

// ---- meter filter ----

TEST_F(TreeCategory, WaterFilterKeepsTheWaterChannelOnly) {
  TLoaded<TSimpleTerminalCategory> s;
  s.category.SetFilter(tsfWaterMeter);
  const TNodeStore &store = s.category.Store();
  EXPECT_EQ(Lines(ShownTree(s.category, false)), Lines({
      QStringLiteral("УК Север (тел.: +7 (347) 200-00-01) |  | 2 | 3"),
      QStringLiteral("  Школа №2 (г. Уфа, ул. Ленина, 5/1) | 1300"),
      QStringLiteral("    Счетчик импульсов Пульсар 10 [№777, 1]"),
      QStringLiteral("      Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11]"),
      QStringLiteral("УК Юг |  | 3 | 4"),
      QStringLiteral("  Школа №2 (г. Уфа, ул. Ленина, 5/1) | 1300"),
      QStringLiteral("    Счетчик импульсов Пульсар 10 [№777, 1]"),
      QStringLiteral("      Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11]"),
  }));
  const TNodeId gas = s.Node(QStringLiteral("Счетчик газа"));
  // Filtered, set by the meter filter, is kept apart from Visible, set by a search, so clearing a
  // search does not bring back a filtered node.
  EXPECT_TRUE(store.Node(gas).Filtered);
  EXPECT_FALSE(store.Node(s.Node(QStringLiteral("Подъезд 1"))).Filtered);
  // Ancestors of a passing terminal expand; the terminal itself stays collapsed.
  EXPECT_TRUE(store.Node(s.Node(QStringLiteral("УК Север"))).Expanded);
  EXPECT_FALSE(store.Node(s.Node(QStringLiteral("Школа №2"))).Expanded);

  // Filtered nodes stay out of every later search.
  EXPECT_EQ(s.Search(QStringLiteral("ВК-G4")), QStringLiteral("0"));
  EXPECT_FALSE(store.Node(gas).Visible);
}

namespace {
// A shape that can also search by walking the tree through its children.
template <class TShape> class TWalking : public TShape {
public:
  // Prepares the text by itself and then descends from the root through SearchLevel, to be
  // compared with Search. The this-> is needed because the base class depends on the template
  // parameter.
  QString SearchByWalk(ITreeView *tree, const QString &text) {
    const QString trimmed = text.trimmed();
    const bool negate = trimmed.startsWith(QLatin1Char('-'));
    // "-ТЭМ" gives ТЭМ with negate set, while a text without a minus goes on untrimmed. A blank
    // part, as left by a lone minus or an empty text, makes the last argument of SearchLevel true.
    const QString part = negate ? trimmed.mid(1) : text;
    this->BeginUpdate();
    const int count = this->SearchLevel(tree, kRootNode, part, negate, part.trimmed().isEmpty());
    this->EndUpdate();
    return QString::number(count);
  }
};

// Runs the same texts in the same order on two equal networks, one by Search and one by the walk,
// so that a difference in what carries over shows up too.
template <class TShape> void ExpectSearchesAgree() {
  for (TTreeShowMeterFilter filter : {tsfAll, tsfPulseMeter, tsfHeatMeter}) {
    SCOPED_TRACE(int(filter));
    TLoaded<TWalking<TShape>> flat, walk;
    flat.category.SetFilter(filter);
    walk.category.SetFilter(filter);
    // One after another: what a search leaves expanded carries over.
    for (const char *text : {"всх", "1204", "", "Школа", "Ленина", "1", "Пульсар", "zzz", "ТЭМ", "-ТЭМ", "УК", ""}) {
      SCOPED_TRACE(text);
      const QString t = QString::fromUtf8(text);
      ASSERT_EQ(flat.Search(t), walk.category.SearchByWalk(&walk.tree, t));
      const TNodeStore &a = flat.category.Store(), &b = walk.category.Store();
      ASSERT_EQ(a.Size(), b.Size());
      // Both trees were filled alike, so a node number stands for the same record in both.
      // Invisible nodes are compared as well, which the rows of ShownTree alone could miss.
      for (TNodeId n = 1; n < a.Size(); ++n) {
        EXPECT_EQ(a.Node(n).Visible, b.Node(n).Visible) << n;
        EXPECT_EQ(a.Node(n).Expanded, b.Node(n).Expanded) << n;
      }
      EXPECT_EQ(ShownTree(flat.category, false), ShownTree(walk.category, false));
    }
  }
}
} // namespace

// The search goes over the nodes in the order they were added, not through
// the tree; it must show exactly what a walk through the tree shows.
TEST_F(TreeCategory, SearchAgreesWithAWalkThroughTheTree) {
  ExpectSearchesAgree<TSimpleTerminalCategory>();
  ExpectSearchesAgree<TAddressTreeTerminalCategory>();
  ExpectSearchesAgree<TObjectsGroupsTerminalCategory>();
}

TEST_F(TreeCategory, PulseFilterThenSearchKeepsTheChannels) {
  TLoaded<TSimpleTerminalCategory> s;
  s.category.SetFilter(tsfPulseMeter);
  EXPECT_EQ(s.Search(QStringLiteral("Пульсар")), QStringLiteral("2"));
  const TNodeId pulse = s.Node(QStringLiteral("Счетчик импульсов"));
  EXPECT_EQ(s.category.Store().Shown(pulse).size(), 2u);
  // Clearing the search shows the filtered tree again, not the whole one.
  s.Search(QString());
  // Ten rows are two providers with a terminal, a pulse meter and two channels each.
  EXPECT_EQ(ShownTree(s.category, false).size(), 10);
}

TEST_F(TreeCategory, HeatFilterHidesOtherMeters) {
  TLoaded<TAddressTreeTerminalCategory> s;
  s.category.SetFilter(tsfHeatMeter);
  const QString all = ShownTree(s.category, false).join(QLatin1Char('\n'));
  EXPECT_TRUE(all.contains(QStringLiteral("Теплосчетчик ТЭМ-104 [№318, 1]")));
  EXPECT_TRUE(all.contains(QStringLiteral("Теплосчетчик ВКТ-7")));
  EXPECT_FALSE(all.contains(QStringLiteral("Электросчетчик")));
  EXPECT_FALSE(all.contains(QStringLiteral("Кировский"))); // no meters there
}

// ---- sorting ----

TEST_F(TreeCategory, HeaderClicksSortAscendingThenFlip) {
  TLoaded<TAddressTreeTerminalCategory> s;
  // The two helpers read the children afresh at each call, because a header click reorders them in
  // the store.
  const auto roots = [&] {
    QStringList r;
    for (TNodeId n : s.category.Store().Children(kRootNode))
      r << s.category.vstListGetText(n, 0);
    return r;
  };
  const auto leaves = [&] {
    QStringList r;
    for (TNodeId n : s.category.Store().Children(s.Node(QStringLiteral("Советский"))))
      r << s.category.vstListGetText(n, 0);
    return r;
  };
  const QString none = TAddressTreeTerminalCategory::NoAddressCaption();
  // By "Всего": terminal counts as numbers, ascending first.
  s.category.vstListHeaderClick(2, Qt::LeftButton);
  EXPECT_EQ(s.tree.indicatorOrder, Qt::AscendingOrder);
  // Чишмы and the group without an address both have 1, Уфа has 3. The two equal rows keep their
  // order whether the sort runs up or down, as the descending check below shows too.
  EXPECT_EQ(roots(), (QStringList{QStringLiteral("пос. Чишмы"), none, QStringLiteral("г. Уфа")}));
  s.category.vstListHeaderClick(2, Qt::LeftButton);
  EXPECT_EQ(s.tree.indicatorOrder, Qt::DescendingOrder);
  EXPECT_EQ(roots(), (QStringList{QStringLiteral("г. Уфа"), QStringLiteral("пос. Чишмы"), none}));
  // Another column flips again; values that compare equal keep their order.
  s.category.vstListHeaderClick(0, Qt::LeftButton);
  // The order was descending, so the first click on column 0 turns it to ascending instead of
  // starting anew; the second click gives the descending order checked below.
  EXPECT_EQ(s.tree.indicatorOrder, Qt::AscendingOrder);
  s.category.vstListHeaderClick(0, Qt::LeftButton);
  EXPECT_EQ(s.tree.indicatorColumn, 0);
  EXPECT_EQ(s.tree.indicatorOrder, Qt::DescendingOrder);
  // The group without an address stays last in both directions.
  EXPECT_EQ(roots(), (QStringList{QStringLiteral("г. Уфа"), QStringLiteral("пос. Чишмы"), none}));
  EXPECT_EQ(leaves(), (QStringList{QStringLiteral("ул. Ленина, 5/1"), QStringLiteral("ул. Ленина, 5а"),
                                   QStringLiteral("ул. Ленина, 5")}));
  // Only the left button sorts.
  s.category.vstListHeaderClick(0, Qt::RightButton);
  EXPECT_EQ(s.tree.indicatorOrder, Qt::DescendingOrder);
}

TEST_F(TreeCategory, AutoColumnsFollowContentUntilDragged) {
  TLoaded<TSimpleTerminalCategory> s;
  s.tree.fitted.clear();
  s.category.vstListExpanded(s.Node(QStringLiteral("УК Север")));
  EXPECT_EQ(s.tree.fitted, (std::vector<int>{0, 1, 2, 3}));
  // A drag gives the column a fixed width, 120 here, and takes it out of the automatic fitting:
  // the next fit covers 0, 2 and 3.
  s.category.vstListColumnWidthTracking(1, 120);
  s.tree.fitted.clear();
  s.category.DoSearch(&s.tree);
  EXPECT_EQ(s.tree.fitted, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(s.category.Columns().Column(1)->Size.FValue, 120);
}

// ---- colours, pictures, clicks ----

TEST_F(TreeCategory, ColoursOfTerminalsAndMeters) {
  TLoaded<TSimpleTerminalCategory> s;
  const auto style = [&](const QString &prefix, bool selected = false) {
    return s.category.vstListPaintText(s.Node(prefix), 0, selected, selected);
  };
  // The second field is the underline and the third is set for a selected row, as the expected
  // styles below show.
  const TTextStyle red{TTextStyle::tcRed, false, false};
  const TTextStyle underlined{TTextStyle::tcWindowText, true, false};
  // Offline: red, also when selected.
  EXPECT_EQ(style(QStringLiteral("Жилой дом №10"), true), (TTextStyle{TTextStyle::tcRed, false, true}));
  EXPECT_EQ(style(QStringLiteral("Теплосчетчик ВКТ-7")), red); // meter of an offline terminal
  EXPECT_EQ(s.category.vstListPaintText(FindTerminal(s.category, 1400), 0, false, false), red); // no meters
  EXPECT_EQ(style(QStringLiteral("Жилой дом №5")), TTextStyle{});
  EXPECT_EQ(style(QStringLiteral("Жилой дом №5"), true).Color, TTextStyle::tcHighlightText);
  EXPECT_EQ(style(QStringLiteral("Детский сад")), underlined);
  EXPECT_EQ(style(QStringLiteral("Теплосчетчик ТЭМ-104 [№4242")), underlined);
  // The abnormal-situation text in other letter case; any other error is red.
  s.net.T5->Devices[0].ErrorText = QStringLiteral("возникла НЕШТАТНАЯ ситуация");
  // The record is changed in place and nothing is reloaded: the style is worked out from the error
  // text at each paint. The terminal takes the style of its meter's error.
  EXPECT_EQ(style(QStringLiteral("Детский сад")), underlined);
  s.net.T5->Devices[0].ErrorText = QStringLiteral("Нет связи с прибором");
  EXPECT_EQ(style(QStringLiteral("Детский сад")), red);
  EXPECT_EQ(style(QStringLiteral("Теплосчетчик ТЭМ-104 [№4242")), red);
}

TEST_F(TreeCategory, SignalPictures) {
  TLoaded<TSimpleTerminalCategory> s;
  s.category.SetShowSignalLevel(true);
  const auto image = [&](const QString &prefix) { return s.category.vstListGetImageIndex(s.Node(prefix), 0); };
  // Pictures 2 to 6 rise with the value: 5, 15, 18, 25 and 40 are samples from the five steps. 99
  // does not count as a strong signal; it gives picture 1 like 0.
  struct Case {
    quint8 asu;
    int index;
  } cases[] = {{5, 2}, {15, 3}, {18, 4}, {25, 5}, {40, 6}, {99, 1}, {0, 1}};
  for (const Case &c : cases) {
    s.net.T1->Ping.Signal.FASU = c.asu;
    EXPECT_EQ(image(QStringLiteral("Жилой дом №5")), (TNodeImage{TNodeImage::ilSignal, c.index})) << int(c.asu);
  }
  EXPECT_EQ(image(QStringLiteral("Жилой дом №10")), (TNodeImage{TNodeImage::ilSignal, 1})); // offline
  EXPECT_EQ(s.category.vstListGetImageIndex(FindTerminal(s.category, 1400), 0),
            (TNodeImage{TNodeImage::ilSignal, 6})); // Wi-Fi
  // The picture goes to the first column, so cell 1 has none. A meter keeps the picture of its
  // kind even with the signal display on.
  EXPECT_EQ(s.category.vstListGetImageIndex(s.Node(QStringLiteral("Жилой дом №5")), 1), TNodeImage{});
  EXPECT_EQ(image(QStringLiteral("Теплосчетчик ТЭМ-104 [№318")).List, TNodeImage::ilKind);
}

TEST_F(TreeCategory, ClicksGoToTheEventOfTheNodeKind) {
  TLoaded<TSimpleTerminalCategory> s;
  QStringList calls;
  // The general event comes before the one for the node's kind, and null data would be written as
  // -1. Kinds 4 and 6 in the expected list are the terminal and the channel.
  s.category.NodeClickEvent = [&](TCategoryNodeData *data, TVTNodeHitInfo &) {
    calls << QStringLiteral("node %1").arg(data ? int(data->Kind) : -1);
  };
  s.category.OnTerminalClick = [&](const TTerminal &t, TVTNodeHitInfo &hit) {
    calls << QStringLiteral("terminal %1 %2").arg(t.Serial).arg(hit.Button == Qt::RightButton ? "right" : "left");
  };
  s.category.OnPulseChannelClick = [&](const TPulseChannel &c, TVTNodeHitInfo &hit) {
    calls << QStringLiteral("channel ") + c.ChannelName;
    hit.Handled = true;
  };
  const TNodeId t1 = s.Node(QStringLiteral("Жилой дом №5"));
  THitInfo hit;
  hit.HitNode = t1;
  s.category.vstListNodeClick(hit);
  EXPECT_EQ(s.tree.selected, t1);

  // A right click selects the node first; an unhandled request keeps the tree's menu.
  QObject menu;
  s.tree.popup = &menu;
  const TNodeId t2 = s.Node(QStringLiteral("Жилой дом №10"));
  hit.HitNode = t2;
  EXPECT_FALSE(s.category.vstListContextPopup(QPoint(5, 5), hit));
  EXPECT_EQ(s.tree.selected, t2);
  EXPECT_EQ(s.tree.popup, &menu);
  // A handler may suppress the menu; a keyboard request is not a click.
  hit.HitNode = s.Node(QStringLiteral("Подъезд 1"));
  EXPECT_TRUE(s.category.vstListContextPopup(QPoint(5, 5), hit));
  // The point (-1, -1) marks a request from the keyboard: no event is raised, so calls has one
  // channel entry, not two.
  EXPECT_FALSE(s.category.vstListContextPopup(QPoint(-1, -1), hit));

  // A terminal the server sent without an identifier is not clickable.
  s.net.T1->RID = 0;
  hit.HitNode = t1;
  // No event at all follows this click, not even the general one, so the list ends with the
  // channel.
  s.category.vstListNodeClick(hit);
  EXPECT_EQ(calls, (QStringList{QStringLiteral("node 4"), QStringLiteral("terminal 1204 left"),
                                QStringLiteral("node 4"), QStringLiteral("terminal 1100 right"),
                                QStringLiteral("node 6"), QStringLiteral("channel Канал 1")}));
}

TEST_F(TreeCategory, CheckBoxesAreTriState) {
  TLoaded<TSimpleTerminalCategory> s;
  QStringList info;
  s.category.UpdateCheckedInfoEvent = [&](const QString &text) { info << text; };
  // The fixture loaded the tree without check boxes, so it is loaded again with the option; the
  // nodes are looked up after this load and not before.
  ASSERT_TRUE(s.category.LoadvstList(&s.tree, {coShowCheckBox}));
  const TNodeStore &store = s.category.Store();
  const TNodeId t1 = s.Node(QStringLiteral("Жилой дом №5"));
  // One of the terminal's three meters is ticked, so the terminal and its provider become Mixed.
  s.category.vstListChecked(store.Children(t1)[0], TCheckState::Checked);
  EXPECT_EQ(store.Node(t1).Check, TCheckState::Mixed);
  EXPECT_EQ(store.Node(s.Node(QStringLiteral("УК Север"))).Check, TCheckState::Mixed);
  s.category.vstListChecked(t1, TCheckState::Checked);
  // Ticking the terminal ticks its meters as well: 1 + 3 = 4. The provider is not counted, as it
  // stays partly ticked.
  EXPECT_EQ(info.last(), QStringLiteral("Выделено: 4"));
}

// ---- the search box ----

TEST_F(TreeCategory, SearchBoxWaitsForThePauseAfterTheLastKey) {
  TLoaded<TSimpleTerminalCategory> s;
  TFakeBox box;
  s.category.SetSearchComponent(&box);
  EXPECT_EQ(box.placeholder, QStringLiteral("Поиск"));
  int searches = 0;
  // A search also sends an empty message, so the ones that begin with Найдено are counted.
  s.category.UpdateSearchInfoEvent = [&](const QString &info) { searches += info.startsWith(QStringLiteral("Найдено")); };

  QElapsedTimer clock;
  clock.start();
  box.Type(QStringLiteral("В"));
  Wait(300);
  box.Type(QStringLiteral("С"));
  Wait(300);
  box.Type(QStringLiteral("Х"));
  EXPECT_EQ(searches, 0);
  while (s.category.SearchPending())
    Wait(50);
  // The keys come at about 0, 300 and 600 ms, and each one restarts the pause. With 1500 ms as the
  // least total, about 900 ms or more must pass after the last key.
  EXPECT_GE(clock.elapsed(), 1500);
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(s.category.SearchString(), QStringLiteral("ВСХ"));

  // An edit that ends where it began changes nothing.
  box.Type(QStringLiteral("x"));
  // The box now holds ВСХ again, the text already searched, and the edit is reported by hand
  // because chop does not do it. The wait then gives a needless search time to show itself.
  box.text.chop(1);
  box.category->SearchComponentEdited();
  Wait(1200);
  EXPECT_EQ(searches, 1);

  // Enter searches at once.
  box.text = QStringLiteral("1204");
  s.category.SearchComponentReturn();
  EXPECT_EQ(searches, 2);
  EXPECT_EQ(ShownTree(s.category).size(), 2);

  // A text with a placeholder-like word is searched as typed.
  box.text = QStringLiteral("ул. Поисковая");
  s.category.SearchComponentReturn();
  EXPECT_EQ(s.category.SearchString(), QStringLiteral("ул. Поисковая"));

  // The first click after entering the box selects its text.
  s.category.SearchComponentClick();
  s.category.SearchComponentClick();
  EXPECT_EQ(box.selectAll, 1);
  // Leaving the box makes the next click a first one again; without it the second click above left
  // selectAll at 1.
  s.category.SearchComponentExit();
  s.category.SearchComponentClick();
  EXPECT_EQ(box.selectAll, 2);
  s.category.SetSearchComponent(nullptr);
  EXPECT_EQ(box.category, nullptr);
}

TEST_F(TreeCategory, AdminCommandInsteadOfSearch) {
  TLoaded<TSimpleTerminalCategory> s;
  TFakeBox box;
  s.category.SetSearchComponent(&box);
  QStringList commands;
  s.category.SpecialCommandEvent = [&](const QString &c) { commands << c; };
  box.text = QStringLiteral("-admin:reload");
  s.category.SearchComponentReturn();
  // The prefix is cut off and the rest is handed over. The text begins with a minus, so the
  // command has to be recognised before it is taken for a negated search.
  EXPECT_EQ(commands, QStringList{QStringLiteral("reload")});
  EXPECT_EQ(ShownTree(s.category, false).size(), 19); // not filtered
  box.text = QStringLiteral("-admin:  ");
  s.category.SearchComponentReturn();
  EXPECT_EQ(commands.size(), 1);
}

TEST_F(TreeCategory, RefillKeepsTheSearchApplied) {
  TLoaded<TSimpleTerminalCategory> s;
  TFakeBox box;
  s.category.SetSearchComponent(&box);
  QList<double> stamps;
  s.category.UpdateLastUpdateDateTime = [&](double when) { stamps << when; };
  box.text = QStringLiteral("всх");
  s.category.SearchComponentReturn();
  ASSERT_TRUE(s.category.UpdatevstList(&s.tree));
  // The same 8 rows as in a fresh search for всх: the text is applied again after the refill.
  EXPECT_EQ(ShownTree(s.category).size(), 8);
  EXPECT_EQ(stamps.size(), 1);
  // A full load clears it.
  ASSERT_TRUE(s.category.LoadvstList(&s.tree, {}));
  EXPECT_TRUE(s.category.SearchString().isEmpty());
  EXPECT_TRUE(box.text.isEmpty());
  EXPECT_EQ(ShownTree(s.category).size(), 2);
}

TEST_F(TreeCategory, PeriodicUpdateRefreshesUntilSwitchedOff) {
  TNetwork net;
  TSimpleTerminalCategory category;
  TFakeTree tree;
  net.Attach(category);
  int refreshes = 0;
  category.UpdateLastUpdateDateTime = [&](double) { ++refreshes; };
  EXPECT_EQ(category.UpdateTimeout(), 60000);
  // The period is cut from a minute to 100 ms before the load, so that the test does not have to
  // wait.
  category.SetUpdateTimeout(100);
  ASSERT_TRUE(category.LoadvstList(&tree, {coPeriodicUpdate}));
  EXPECT_TRUE(category.PeriodicUpdate());
  Wait(450);
  // About four periods fit into 450 ms; asking for two leaves room for a slow machine.
  EXPECT_GE(refreshes, 2);
  category.SetPeriodicUpdate(false);
  EXPECT_FALSE(category.PeriodicUpdate());
  // The counter goes on if the timer still runs, so its value is copied and compared after three
  // more periods.
  const int stopped = refreshes;
  Wait(300);
  EXPECT_EQ(refreshes, stopped);
  // Without the option the property cannot be switched on.
  ASSERT_TRUE(category.LoadvstList(&tree, {}));
  category.SetPeriodicUpdate(true);
  EXPECT_FALSE(category.PeriodicUpdate());
}

TEST_F(TreeCategory, ColumnsList) {
  TCategoryColumns columns;
  EXPECT_EQ(columns.AddColumn(QStringLiteral("Всего"), 0), 0);
  EXPECT_EQ(columns.AddColumn(QStringLiteral("№"), 80), 1);
  // A width of 0 makes a column automatic, while a given one such as 80 is fixed.
  EXPECT_TRUE(columns.Column(0)->Size.Auto);
  EXPECT_FALSE(columns.Column(1)->Size.Auto);
  EXPECT_EQ(columns.Column(1)->Size.FValue, 80);
  EXPECT_EQ(columns.IndexOf(QStringLiteral("всего")), 0);
  EXPECT_EQ(columns.IndexOf(QStringLiteral("В сети")), -1);
  EXPECT_EQ(columns.Column(2), nullptr);
  // Setting a column beyond the end is ignored and does not grow the list; SetCount does, with
  // unnamed columns.
  columns.SetColumn(5, TCategoryColumn{QStringLiteral("x"), {}});
  EXPECT_EQ(columns.Count(), 2);
  columns.SetCount(3);
  EXPECT_TRUE(columns.Column(2)->Name.isEmpty());
}
