// The terminal-list presenter over a fake directory: loading (fresh lists
// swapped in only after a complete load), counters, pings and the link age,
// lookups, selection, check boxes, hints and the general report tables.
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/FormatSettings.h"
#include "test_tree_fixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace treefixture;

namespace {

// Serves copies of a fixture network; any load can be made to fail.
class TFakeDirectory : public IDirectorySource {
public:
  // Tests edit this network to decide what the next load delivers. The getters assign from it, so
  // the presenter's lists change only when a load is made.
  TNetwork net;
  // The default matches no step, so the whole load succeeds. A failing step still fills its output
  // before returning false, which lets a test catch a presenter that uses data from an incomplete
  // load.
  int failAt = -1; // 0 terminals, 1 addresses, 2 providers, 3 groups
  bool failPing = false;
  int loads = 0;
  // When this is empty, a ping request leaves the list as it was and still succeeds. Otherwise the
  // function edits the terminals it is handed in place.
  std::function<void(TTerminals *)> ping;

  bool GetTerminalsList(TTerminals *t) override {
    ++loads;
    *t = net.lists.Terminals;
    return failAt != 0;
  }
  bool GetTerminalsAddress(TAddress *a) override {
    *a = net.lists.Address;
    a->CheckParent();
    return failAt != 1;
  }
  bool GetTerminalsProviders(TServiceProviders *p) override {
    *p = net.lists.Providers;
    return failAt != 2;
  }
  bool GetTerminalsGroupsObjects(TGroupObjects *g) override {
    *g = net.lists.ObjectsGroups;
    return failAt != 3;
  }
  // The callback runs even when failPing is set, so failure is reported through the return value
  // alone.
  bool GetTerminalsPing(TTerminals *t) override {
    if (ping)
      ping(t);
    return !failPing;
  }
  // The presenter puts its own sentence and a line break before this text, as the failed load test
  // checks in full.
  QString LastError() const override { return QStringLiteral("Сервер не ответил"); }
};

// One class stands in for both windows, so a single Hide overrides the function of both
// interfaces. The fixture creates two separate objects, which keeps the calls of the terminal hint
// apart from those of the meter hint.
class TFakeHint : public ITerminalHintWindow, public IDeviceHintWindow {
public:
  // Calls are kept in order. For an activation only the top of the rectangle is recorded, which is
  // enough to tell which node it was for, since the fake tree places node n at y = 20 * n.
  QStringList calls;
  // Not owned: it points at the record last handed over, and null means that the hint has been
  // told to forget it.
  const TTerminal *terminal = nullptr;
  const TDevice *device = nullptr;
  void ActivateHint(const QRect &r) override { calls << QStringLiteral("activate %1").arg(r.y()); }
  void Hide() override { calls << QStringLiteral("hide"); }
  void SetTerminal(const TTerminal *t) override { terminal = t; }
  void SetDevice(const TDevice *d) override { device = d; }
};

// GoogleTest builds a new fixture object for each test, so the presenter, the fake tree and the
// collected counters start fresh every time.
class TreePresenter : public ::testing::Test {
protected:
  // The application object is made once and only if there is none yet, because Qt allows a single
  // instance in a process.
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) {
      // QCoreApplication keeps a reference to argc and the pointer to argv, so both must outlive
      // this function; hence the static storage.
      static int argc = 1;
      static char name[] = "test_tree_presenter";
      static char *argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);
    }
  }

  void SetUp() override {
    auto directory = std::make_unique<TFakeDirectory>();
    // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
    // presenter owns the object from then on, and the tests use the pointer to steer it.
    dir = directory.get();
    presenter.SetDirectory(std::move(directory));
    presenter.UpdateCountersEvent = [this](const QString &text) { counters << text; };
    auto terminalHint = std::make_unique<TFakeHint>();
    auto deviceHint = std::make_unique<TFakeHint>();
    terminalHintWindow = terminalHint.get();
    deviceHintWindow = deviceHint.get();
    presenter.SetHintWindows(std::move(terminalHint), std::move(deviceHint));
    // The clock reads the member at each call, so link ages are measured from a fixed noon and do
    // not depend on when the tests run.
    presenter.SetClock([this] { return now; });
  }

  // A valid mode must have been selected first: the current category is null after an unknown
  // mode, and this dereferences it.
  TCategory &Category() { return *presenter.CurrentCategory(); }
  TNodeId Node(const QString &prefix) { return FindNode(Category(), prefix); }

  TUIARMfrmMain presenter;
  TFakeDirectory *dir = nullptr;
  TFakeHint *terminalHintWindow = nullptr;
  TFakeHint *deviceHintWindow = nullptr;
  TFakeTree tree;
  QStringList counters;
  // Time is counted in days, so an hour is 1.0 / 24 and a second 1.0 / 86400.
  double now = EncodeDateTime(2024, 3, 1, 12, 0, 0);
};

} // namespace

// SelectCategory returns true only when it has put a new category in place. False therefore covers
// two outcomes: the same mode again, which keeps the category, and an unknown mode, which leaves
// none.
TEST_F(TreePresenter, SelectCategoryByDisplayMode) {
  EXPECT_TRUE(presenter.SelectCategory(tsfServiceProviders));
  TARMClientCategory *simple = presenter.CurrentCategory();
  EXPECT_STREQ(simple->ClassName(), "TSimpleTerminalCategory");
  EXPECT_EQ(simple->Terminals(), presenter.Terminals());
  // The same mode keeps the category (and the events attached to it).
  EXPECT_FALSE(presenter.SelectCategory(tsfServiceProviders));
  EXPECT_EQ(presenter.CurrentCategory(), simple);
  EXPECT_TRUE(presenter.SelectCategory(tsfGroupObjects));
  EXPECT_STREQ(presenter.CurrentCategory()->ClassName(), "TObjectsGroupsTerminalCategory");
  EXPECT_TRUE(presenter.SelectCategory(tsfDefault));
  EXPECT_STREQ(presenter.CurrentCategory()->ClassName(), "TAddressTreeTerminalCategory");
  // 7 is none of the known modes. The category is dropped instead of the last one being kept, and
  // a load without a category must fail.
  EXPECT_FALSE(presenter.SelectCategory(static_cast<TTreeShowDisplayFilter>(7)));
  EXPECT_EQ(presenter.CurrentCategory(), nullptr);
  EXPECT_FALSE(presenter.LoadvstList(&tree));
}

TEST_F(TreePresenter, LoadBuildsTheTreeAndCounts) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  // Only the two top nodes are visible, because a freshly loaded tree is collapsed; fully expanded
  // it has 19 rows.
  EXPECT_EQ(ShownTree(Category()).size(), 2);
  EXPECT_EQ(tree.model, Category().Model());
  // One load sends exactly one counters text, so nothing is announced for the separate lists.
  ASSERT_EQ(counters.size(), 1);
  EXPECT_EQ(counters[0], QStringLiteral("Общее количество ТСД: 5; ТСД, передающие данные: 4; ТСД с ошибками: 1; "
                                        "Приборы учета с ошибками: 1"));
  // The category's options: clicks, change on double click, selection kept on refill.
  EXPECT_TRUE(Category().Options().Contains(coClickEnabled));
  EXPECT_TRUE(Category().Options().Contains(coSaveBeforeUpdate));
  // Check boxes are off unless SetShowCheckBox has asked for them.
  EXPECT_FALSE(Category().Options().Contains(coShowCheckBox));
}

// The total is 10 + 1 = 11. Seven of the ten are on line, and with the extra terminal that makes
// 8. Terminals 4 and 5 give the two with errors.
TEST_F(TreePresenter, CountersOfTenTerminals) {
  TDirectoryLists &lists = dir->net.lists;
  lists.Terminals.Clear();
  for (int i = 0; i < 10; ++i) {
    TTerminal t;
    t.RID = 100 + i;
    t.Status = i >= 3; // three offline
    t.Devices.push_back(Meter(1000 + i, 2, dvgHeatMeter, QString::number(i)));
    if (i == 4) {
      t.Devices[0].Error = true;
      t.Devices[0].ErrorText = QStringLiteral("Возникла нештатная ситуация");
    }
    if (i == 5) {
      t.Devices[0].Error = true;
      // This differs from the other text only in the case of its first letter. Two meters have
      // Error set, yet the meter count is 1, so the comparison must be exact and case-sensitive.
      t.Devices[0].ErrorText = QStringLiteral("возникла нештатная ситуация"); // not exactly the text
    }
    lists.Terminals.Add(&t);
  }
  TTerminal lonely; // errors, but no meters: not counted as faulty
  lonely.Status = true;
  lonely.Errors = true;
  lists.Terminals.Add(&lonely);
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  EXPECT_EQ(counters.last(), QStringLiteral("Общее количество ТСД: 11; ТСД, передающие данные: 8; ТСД с ошибками: 2; "
                                            "Приборы учета с ошибками: 1"));
}

TEST_F(TreePresenter, FailedLoadKeepsThePreviousTree) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  // A search is active before the reload, to show that the filter survives both a failed load and
  // a complete one.
  TFakeBox box;
  Category().SetSearchComponent(&box);
  box.text = QStringLiteral("всх");
  Category().SearchComponentReturn();
  // The address itself is the evidence: if it is unchanged, the presenter still holds the same
  // list and has not replaced it.
  const TTerminal *before = presenter.Terminals()->Items(0);
  const QStringList shown = ShownTree(Category());
  // The generation shows whether the node store was refilled, which equal visible rows alone would
  // not reveal.
  const quint64 generation = Category().Store().Generation();

  // The failure comes at the third step, when the new terminals and addresses have already been
  // delivered. They must be thrown away, not shown in part.
  dir->failAt = 2;
  dir->net.T1->Serial = 9999; // what a new load would bring
  EXPECT_FALSE(presenter.UpdatevstList(&tree));
  EXPECT_EQ(presenter.LastError(), QStringLiteral("Не удалось загрузить список узлов учета.\r\nСервер не ответил"));
  EXPECT_EQ(presenter.Terminals()->Items(0), before);
  // Reading through the old pointer is valid here only because the lists were not swapped.
  EXPECT_EQ(before->Serial, 1204);
  EXPECT_EQ(Category().Store().Generation(), generation);
  EXPECT_EQ(ShownTree(Category()), shown);
  // Still the one text from the first load: a failed load does not announce counters.
  EXPECT_EQ(counters.size(), 1);

  // A complete load swaps the lists in, refills and applies the search again.
  dir->failAt = -1;
  // The hint is given a record of the old list, so that finding null after the swap proves it was
  // cleared. A pointer left there would refer to a list that has been replaced.
  terminalHintWindow->terminal = before;
  ASSERT_TRUE(presenter.UpdatevstList(&tree));
  // The old pointer is now compared as an address only; its record must not be read after the
  // swap.
  EXPECT_NE(presenter.Terminals()->Items(0), before);
  EXPECT_EQ(presenter.Terminals()->Items(0)->Serial, 9999);
  EXPECT_EQ(ShownTree(Category()), shown);
  EXPECT_EQ(terminalHintWindow->terminal, nullptr); // hints forget their records
  EXPECT_EQ(counters.size(), 2);
}

TEST_F(TreePresenter, NewModeAfterAFailedLoadShowsTheLastLists) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  // The very first step fails, so anything the new category shows must come from the lists loaded
  // before.
  dir->failAt = 0;
  presenter.SelectCategory(tsfDefault);
  // False reports the failed load, yet the tree is filled in the new mode from the last good
  // lists: 3 + 1 + 1 = 5 terminals, now grouped by address.
  EXPECT_FALSE(presenter.LoadvstList(&tree));
  EXPECT_EQ(ShownTree(Category()), (QStringList{QStringLiteral("г. Уфа |  | 3"), QStringLiteral("пос. Чишмы |  | 1"),
                                                QStringLiteral("Адрес не указан |  | 1")}));
}

TEST_F(TreePresenter, PingsRefreshTheLinkState) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  // The limit is tested from both sides: exactly two hours counts as silent, two hours less one
  // second does not.
  dir->ping = [this](TTerminals *terminals) {
    const double hour = 1.0 / 24;
    terminals->Find(1)->Ping.DateTime = now - 2 * hour;        // silent for two hours
    terminals->Find(2)->Ping.DateTime = now - 5.0 / 24 / 60;   // was offline, heard now
    terminals->Find(3)->Ping.DateTime = now - 2 * hour + 1.0 / 86400;
  };
  // The repaint count is compared with its value before the ping, since loading may already have
  // repainted the tree.
  const int repaints = tree.repaints;
  ASSERT_TRUE(presenter.UpdateTerminalsPing(&tree));
  EXPECT_FALSE(presenter.Terminals()->Find(1)->Status);
  EXPECT_TRUE(presenter.Terminals()->Find(2)->Status);
  EXPECT_TRUE(presenter.Terminals()->Find(3)->Status);
  EXPECT_TRUE(presenter.Terminals()->Find(4)->Status); // never heard of: as the list said
  EXPECT_EQ(tree.repaints, repaints + 1);
  // The number equals the one after loading only because two changes cancel out: terminal 1 went
  // off line and terminal 2 came back, so 4 - 1 + 1 = 4.
  EXPECT_TRUE(counters.last().contains(QStringLiteral("ТСД, передающие данные: 4;")));
  EXPECT_EQ(Category().vstListGetText(Node(QStringLiteral("УК Север")), 2), QStringLiteral("2"));
  // This is terminal 1, which the ping has just put off line, so the paint style must follow the
  // new state without a reload.
  EXPECT_EQ(Category().vstListPaintText(Node(QStringLiteral("Жилой дом №5")), 0, false, false).Color,
            TTextStyle::tcRed);

  dir->failPing = true;
  EXPECT_FALSE(presenter.UpdateTerminalsPing(&tree));
  EXPECT_TRUE(presenter.LastError().contains(QStringLiteral("Сервер не ответил")));
}

// The tree and the events list judge a terminal by one rule (silent for two
// whole hours) at one moment, the server's time when the workstation's
// clock is off by more than an hour.
TEST_F(TreePresenter, TreeAndEventsAgreeOnTheLinkStateWhateverTheClock) {
  const double hour = 1.0 / 24, minute = hour / 60;
  // With the clock 3 hours ahead, terminal 1 would seem silent for 3 hours 3 minutes if its age
  // were taken from the workstation's time. With it 5 hours behind, terminal 3 would seem to have
  // been heard almost 3 hours in the future and stay on line.
  struct {
    const char *what;
    double clockOff; // the workstation's clock minus the server's
  } const clocks[] = {{"clock right", 0}, {"clock 3 h ahead", 3 * hour}, {"clock 5 h behind", -5 * hour}};
  for (const auto &c : clocks) {
    SCOPED_TRACE(c.what);
    // From the second pass on this returns false and keeps the category. The load that follows
    // brings back the states of the fixture, so the result for one clock does not leak into the
    // next.
    presenter.SelectCategory(tsfServiceProviders);
    ASSERT_TRUE(presenter.LoadvstList(&tree));
    // The injected clock stays at noon and the server's time moves instead: 3 hours ahead means
    // 09:00 on the server, 5 hours behind means 17:00.
    const double server = now - c.clockOff;
    // The function captures the server time by reference, and that variable lives for one pass, so
    // each pass has to install its own before asking for pings.
    dir->ping = [&](TTerminals *terminals) {
      terminals->Find(1)->Ping.DateTime = server - 3 * minute;            // on line
      terminals->Find(2)->Ping.DateTime = server - 1.5 * hour;            // late, not yet off line
      terminals->Find(3)->Ping.DateTime = server - 2 * hour - 10 * minute; // silent for two hours
      terminals->Find(5)->Ping.DateTime = server - 30 * hour;             // silent for a day
    };
    ASSERT_TRUE(presenter.UpdateTerminalsPing(&tree));
    const TTerminals &list = *presenter.Terminals();
    QStringList offline;
    for (const TTerminal &t : list)
      if (!t.Status)
        offline << QString::number(t.Serial);
    // 1400 was never heard of: the list's state (on line) stands.
    const QStringList expected{QStringLiteral("1300"), QStringLiteral("1500")};
    EXPECT_EQ(offline, expected);

    TFormDriverClient events;
    // The events side gets the same uncorrected workstation time as the presenter, so both must
    // arrive at the server's moment by themselves.
    events.SetEventsClock([this] { return now; });
    ASSERT_TRUE(events.UpdateMessages(nullptr, presenter.Terminals()));
    QStringList silent;
    for (int i = 0; i < events.Messages()->TerminalsDisabled->Count(); ++i)
      silent << QString::number(events.Messages()->TerminalsDisabled->Items(i)->Serial);
    // Comparing string lists also compares order: the silent terminals must come in the order of
    // the terminal list.
    EXPECT_EQ(silent, expected);
  }
}

TEST_F(TreePresenter, LookupsOfNodes) {
  presenter.SelectCategory(tsfDefault);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  const TNodeId channel = Node(QStringLiteral("Подъезд 1"));
  const TNodeId meter = Node(QStringLiteral("Счетчик импульсов"));
  // With true, a channel node is accepted and leads to the meter it belongs to, and the channel is
  // remembered in SelectedPulseChannel. With false, the same node gives null.
  TDevice *device = presenter.GetDevice(&tree, channel, true);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->RID, 31);
  ASSERT_NE(device->SelectedPulseChannel, nullptr);
  EXPECT_EQ(device->SelectedPulseChannel->ChannelName, QStringLiteral("Канал 1"));
  // Asking for the meter's own node returns the same record but clears the remembered channel, so
  // the selection has to be read before the next lookup.
  EXPECT_EQ(presenter.GetDevice(&tree, meter, true), device);
  EXPECT_EQ(device->SelectedPulseChannel, nullptr);
  EXPECT_EQ(presenter.GetDevice(&tree, channel, false), nullptr);
  // The result points into the meter's own vector, not at a copy. Position and name are separate
  // things: the channel named 1 is the element at index 1 here.
  EXPECT_EQ(presenter.GetPulseChannel(&tree, channel), device->PulseChannels.data() + 1);
  // Unlike GetDevice, this does not climb from a meter to its terminal; the caller has to pass the
  // terminal's node, as the next line does.
  EXPECT_EQ(presenter.GetTerminal(&tree, meter), nullptr);
  EXPECT_EQ(presenter.GetTerminal(&tree, Category().Store().Parent(meter))->Serial, 1300);
  EXPECT_EQ(presenter.GetTerminal(&tree, kNoNode), nullptr);
}

// The Set methods find a node by the RID of the record they are given, which is why records with
// nothing else filled in are enough.
TEST_F(TreePresenter, SetTerminalSelectsTheFirstOccurrence) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  Category().Search(&tree, QStringLiteral("1500")); // the school is hidden now
  TTerminal school;
  school.RID = 3;
  ASSERT_TRUE(presenter.SetTerminal(&tree, kRootNode, &school));
  const TNodeStore &store = Category().Store();
  EXPECT_EQ(store.Data(tree.selected).Terminal()->RID, 3);
  // The first match in tree order wins, and for this terminal it lies under this provider.
  EXPECT_EQ(Category().vstListGetText(store.Parent(tree.selected), 0).left(8), QStringLiteral("УК Север"));
  // Selecting a node that the search had hidden must show it again, and its parent must be
  // expanded, or the selection would not be visible.
  EXPECT_TRUE(store.IsShown(tree.selected)); // revealed
  EXPECT_TRUE(store.Node(store.Parent(tree.selected)).Expanded);

  TDevice meter;
  meter.RID = 21;
  ASSERT_TRUE(presenter.SetDevice(&tree, kRootNode, &meter));
  EXPECT_EQ(store.Data(tree.selected).Device()->Serial, QStringLiteral("123456"));
  TPulseDevice gas;
  gas.RID = 902;
  ASSERT_TRUE(presenter.SetPulseDevice(&tree, kRootNode, &gas));
  // A pulse device has no node of its own here; the node selected is that of the channel it is
  // connected to.
  EXPECT_EQ(store.Data(tree.selected).PulseChannel()->ChannelName, QStringLiteral("Канал 2"));

  TTerminal unknown;
  unknown.RID = 77;
  EXPECT_FALSE(presenter.SetTerminal(&tree, kRootNode, &unknown));
  EXPECT_FALSE(presenter.SetTerminal(&tree, kRootNode, nullptr));
  EXPECT_FALSE(presenter.SetTerminal(nullptr, kRootNode, &school));
  // The search covers what lies below the start node. A meter without channels has nothing below
  // it, so even a known RID is not found.
  EXPECT_FALSE(presenter.SetDevice(&tree, Node(QStringLiteral("Теплосчетчик ВКТ-7")), &meter)); // no children
}

TEST_F(TreePresenter, CheckAllThenNone) {
  // Set before the category exists, to show that the choice is passed on to a category created
  // later.
  presenter.SetShowCheckBox(true);
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  EXPECT_TRUE(Category().Options().Contains(coShowCheckBox));
  // One checked node makes the state mixed. From there the first call checks everything, and only
  // a call on a fully checked tree clears it.
  Category().vstListChecked(Node(QStringLiteral("Теплосчетчик ВКТ-7")), TCheckState::Checked);
  presenter.SetCheckStateForvstList(&tree);
  EXPECT_TRUE(Category().Store().AllChecked());
  // The count covers all 19 nodes of the tree, including those inside collapsed parents, and not
  // just terminals.
  EXPECT_EQ(Category().GetCheckedInfo(&tree), QStringLiteral("Выделено: 19"));
  presenter.SetCheckStateForvstList(&tree);
  EXPECT_EQ(Category().Store().CheckedCount(), 0);
}

TEST_F(TreePresenter, ExpandAndCollapseAll) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  presenter.FullExpandvstList(&tree);
  EXPECT_EQ(ShownTree(Category()).size(), 19);
  presenter.FullCollapsevstList(&tree);
  EXPECT_EQ(ShownTree(Category()).size(), 2);
}

TEST_F(TreePresenter, HintsFollowTheMouse) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  const TNodeId terminal = Node(QStringLiteral("Жилой дом №5"));
  const TNodeId meter = Node(QStringLiteral("Теплосчетчик ТЭМ-104 [№318"));
  tree.nodeAt = terminal;
  // Hint calls made while loading are dropped, so that the list holds only what the mouse causes.
  terminalHintWindow->calls.clear();
  presenter.OnMouseMoveTerminals(&tree, QPoint(3, 3));
  EXPECT_EQ(terminalHintWindow->terminal->Serial, 1204);
  EXPECT_EQ(terminalHintWindow->calls, (QStringList{QStringLiteral("hide"), QStringLiteral("activate %1").arg(20 * terminal)}));
  // Without the check for an unchanged node, each mouse move would hide and reopen the hint and
  // make it flicker.
  presenter.OnMouseMoveTerminals(&tree, QPoint(4, 3)); // same node: nothing
  EXPECT_EQ(terminalHintWindow->calls.size(), 2);

  tree.nodeAt = meter;
  presenter.OnMouseMoveTerminals(&tree, QPoint(3, 30));
  EXPECT_EQ(deviceHintWindow->device->Serial, QStringLiteral("318"));
  EXPECT_EQ(deviceHintWindow->calls.last(), QStringLiteral("activate %1").arg(20 * meter));
  // Moving from a terminal to a meter must close the terminal's hint, or both windows would be
  // open at once.
  EXPECT_EQ(terminalHintWindow->calls.last(), QStringLiteral("hide"));

  tree.nodeAt = Node(QStringLiteral("УК Юг"));
  terminalHintWindow->calls.clear();
  presenter.OnMouseMoveTerminals(&tree, QPoint(3, 50));
  EXPECT_EQ(terminalHintWindow->calls, QStringList{QStringLiteral("hide")});
  // A provider has no hint, yet the node is remembered, so later moves over it count as the same
  // node.
  EXPECT_EQ(presenter.HintingNode(), tree.nodeAt);

  presenter.OnMouseLeaveTerminals();
  EXPECT_EQ(presenter.HintingNode(), kNoNode);
  EXPECT_FALSE(presenter.ApplicationShowHint(true));
  EXPECT_TRUE(presenter.ApplicationShowHint(false));

  // A reload makes both hints forget their records.
  ASSERT_TRUE(presenter.UpdatevstList(&tree));
  EXPECT_EQ(terminalHintWindow->terminal, nullptr);
  EXPECT_EQ(deviceHintWindow->device, nullptr);
}

// ---- general report tables ----

namespace {
// The cells hold values only, without one for DevID. In rows for pulse channels the caption
// carries the channel's name, by which the channel is looked up.
TReportItem Row(qint32 rid, const QString &caption, QStringList cells, bool channel = false) {
  TReportItem item;
  item.RID = rid;
  item.Caption = caption;
  item.Strings = std::move(cells);
  item.IsPulseChannel = channel;
  return item;
}
} // namespace

TEST_F(TreePresenter, HeatReportTable) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  TReport report;
  report.GeneralType = rgtForHeatMeter;
  report._Type = rtDaily;
  report.Up = EncodeDateTime(2024, 2, 1);
  report.Columns = {{QStringLiteral("DevID"), QString(), true}, {QStringLiteral("Q"), QStringLiteral("Гкал"), true},
                    {QStringLiteral("M1"), QStringLiteral("т"), true}};
  // The first row has a decimal comma and the missing-value marker. The others add a zero, a meter
  // that is not in the list, a negative number and a text that is no number.
  report.Items = {Row(13, QString(), {QStringLiteral("1,5"), QStringLiteral("2147483647")}),
                  Row(21, QString(), {QStringLiteral("0"), QStringLiteral("3.25")}),
                  Row(555, QStringLiteral("чужой"), {QStringLiteral("-2"), QStringLiteral("x")})};
  TReportListView list;
  ASSERT_TRUE(presenter.AddGeneralReportForHeatMeter(&list, &report));
  // The unit is added in brackets only if there is one, so the first column keeps its bare name.
  EXPECT_EQ(list.Columns, (QStringList{QStringLiteral("DevID"), QStringLiteral("Q (Гкал)"), QStringLiteral("M1 (т)")}));
  EXPECT_TRUE(list.GroupView);
  EXPECT_EQ(list.GroupHeader, QStringLiteral("Сводный отчет по группе приборов учета \"Теплосчетчик\". "
                                             "Отчетные данные за 02.2024"));
  // Three data rows, then a separator and the total, which are ordinary items at the end of the
  // list.
  ASSERT_EQ(list.Items.size(), 5u);
  EXPECT_EQ(list.Items[0].Caption, QStringLiteral("Жилой дом №5 (г. Уфа, ул. Ленина, 5), ТЭМ-104 [№318, 1]"));
  EXPECT_EQ(list.Items[0].Data, presenter.Terminals()->Find(1));
  // Building the table also writes to the report: a matched row gets its terminal and a caption
  // made from the terminal's name and address. The caption in the list adds the meter to that.
  EXPECT_EQ(report.Items[0].Terminal, presenter.Terminals()->Find(1));
  EXPECT_EQ(report.Items[0].Caption, QStringLiteral("Жилой дом №5 (г. Уфа, ул. Ленина, 5)"));
  EXPECT_EQ(list.Items[1].SubItems, (QStringList{QStringLiteral("0"), QStringLiteral("3.25")}));
  EXPECT_EQ(list.Items[2].Caption, QStringLiteral("чужой")); // a meter not in the list
  EXPECT_EQ(list.Items[2].Data, nullptr);
  EXPECT_EQ(list.Items[3].Caption, QString(50, QLatin1Char('-')));
  EXPECT_EQ(list.Items[3].SubItems, (QStringList{QStringLiteral("-------"), QStringLiteral("-------")}));
  EXPECT_EQ(list.Items[4].Caption, QStringLiteral("Итого за период"));
  // Only values above 0 count; the missing-value marker is not a value.
  EXPECT_EQ(list.Items[4].SubItems, (QStringList{QStringLiteral("1.5"), QStringLiteral("3.25")}));

  // The report type decides how the period is written: the daily one above gives month and year,
  // the monthly one the year, rtAny both dates. The errors report has none, so its header ends
  // right after the introductory words.
  const struct {
    TReportType type;
    QString period;
  } periods[] = {{rtMonthly, QStringLiteral("2024")},
                 {rtAny, QStringLiteral("период с 01.02.2024 по 05.02.2024")},
                 {rtErrors, QString()}};
  report.Down = EncodeDateTime(2024, 2, 5);
  for (const auto &p : periods) {
    report._Type = p.type;
    ASSERT_TRUE(presenter.AddGeneralReportForHeatMeter(&list, &report));
    EXPECT_TRUE(list.GroupHeader.endsWith(QStringLiteral("Отчетные данные за ") + p.period)) << list.GroupHeader.toStdString();
  }
  // A missing report or list is refused with false.
  EXPECT_FALSE(presenter.AddGeneralReportForHeatMeter(&list, nullptr));
  EXPECT_FALSE(presenter.AddGeneralReportForHeatMeter(nullptr, &report));
}

TEST_F(TreePresenter, ElectricityAndWaterReportTables) {
  presenter.SelectCategory(tsfServiceProviders);
  ASSERT_TRUE(presenter.LoadvstList(&tree));
  TReport report;
  report.GeneralType = rgtForElectricMeter;
  report.Up = EncodeDateTime(2024, 2, 1, 8, 30);
  report.Down = EncodeDateTime(2024, 2, 29);
  // The three service columns collapse into one object column. The readings column has no unit of
  // its own, so the unit comes from the kind of report: kWh here, cubic metres for water below.
  report.Columns = {{QStringLiteral("DevID"), {}, true}, {QStringLiteral("Channel"), {}, true},
                    {QStringLiteral("IsPulseChannel"), {}, true}, {QStringLiteral("Показания"), {}, true}};
  // The first row is a meter, so its placeholder caption is replaced. The second is a channel: its
  // caption finds the channel in meter 31, and the text shown is built from the channel's place
  // and device.
  report.Items = {Row(11, QStringLiteral("x"), {QStringLiteral("10")}),
                  Row(31, QStringLiteral("Канал 1"), {QStringLiteral("2.5")}, true)};
  TReportListView list;
  ASSERT_TRUE(presenter.AddGeneralReportForElectricMeter(&list, &report));
  EXPECT_EQ(list.Columns, (QStringList{QStringLiteral("Объект"), QStringLiteral("Показания (кВт*ч)")}));
  EXPECT_TRUE(list.GroupHeader.endsWith(QStringLiteral("Отчетные данные за период с 01.02.2024 по 29.02.2024")));
  EXPECT_EQ(list.Items[0].Caption,
            QStringLiteral("Жилой дом №5 (г. Уфа, ул. Ленина, 5), Электросчетчик Меркурий [№20, 1]"));
  EXPECT_EQ(list.Items[1].Caption,
            QStringLiteral("Школа №2 (г. Уфа, ул. Ленина, 5/1), Подъезд 1, Счетчик ХВС ВСХ-15 [№W-11]"));
  EXPECT_NE(report.Items[1].PulseChannel, nullptr);
  EXPECT_EQ(report.Items[0].PulseChannel, nullptr);
  // The total is the last item: 10 + 2.5 = 12.5.
  EXPECT_EQ(list.Items.back().SubItems, QStringList{QStringLiteral("12.5")});

  report.GeneralType = rgtForWaterMeter;
  report.Columns = {{QStringLiteral("DevID"), {}, true}, {QStringLiteral("Channel"), {}, true},
                    {QStringLiteral("Показания"), {}, true}};
  // Neither row is marked as a pulse channel, and the water report has no column for that mark;
  // the caption is still matched against the meter's channels.
  report.Items = {Row(31, QStringLiteral("Канал 1"), {QStringLiteral("7")}),
                  Row(31, QStringLiteral("Канал 9"), {QStringLiteral("1")})};
  ASSERT_TRUE(presenter.AddGeneralReportForWaterMeter(&list, &report));
  EXPECT_EQ(list.Columns, (QStringList{QStringLiteral("Объект"), QStringLiteral("Показания (м3)")}));
  EXPECT_EQ(list.Items[0].Data, presenter.Terminals()->Find(3));
  EXPECT_EQ(report.Items[0].Device->RID, 31);
  EXPECT_EQ(list.Items[1].Caption, QStringLiteral("Канал 9")); // no such channel
  // The meter itself exists, but without a matching channel the row is not linked to its terminal.
  EXPECT_EQ(list.Items[1].Data, nullptr);

  report.Items.clear(); // no rows: the separator and the total, without value cells
  ASSERT_TRUE(presenter.AddGeneralReportForWaterMeter(&list, &report));
  ASSERT_EQ(list.Items.size(), 2u);
  EXPECT_TRUE(list.Items[1].SubItems.isEmpty());
}
