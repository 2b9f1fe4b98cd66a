// The local events the controller finds in the terminal list.
#include "controller/FormDriver.h"
#include "test_events_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace eventsfixture;

namespace {

// One row as AddItem received it. The message pointer is kept as given, so a test can compare it
// with the address of the item in the store.
struct TRow {
  QString caption, text;
  int image;
  const TORVENTMessage *message;
};

// Stands in for the window's list and records what the driver does to it. BeginUpdate and
// EndUpdate must pair up, which leaves open at 0, and Clear drops the old rows, so a second run
// shows 7 rows and not 14.
struct TNewsView : INewsList {
  std::vector<TRow> rows;
  int updates = 0, open = 0;
  void BeginUpdate() override { ++open; }
  void Clear() override { rows.clear(); }
  void AddItem(const QString &caption, const QString &text, int imageIndex, const TORVENTMessage *m) override {
    EXPECT_GT(open, 0) << "rows are added within an update";
    rows.push_back({caption, text, imageIndex, m});
  }
  void FitColumns() override {}
  void EndUpdate() override {
    --open;
    ++updates;
  }
};

// The network, a driver with a fixed clock and the list it fills. The driver's lists keep pointers
// to the terminals and meters in net, so net is declared first and destroyed last.
struct TEvents {
  TNetwork net;
  TFormDriverClient driver;
  TNewsView view;

  TEvents() {
    // The clock has to be set before the first run, since silence and verification are judged
    // against it and the network's dates are laid out around kNow.
    driver.SetEventsClock([] { return kNow; });
    // What UpdateNews leaves behind: two news lines.
    for (const char *text : {"Плановые работы", "Новая версия"}) {
      TORVENTMessage news;
      news.Text = QString::fromUtf8(text);
      news.DateStart = kNow - 1;
      driver.Messages()->Add(news);
    }
  }
  TMessages &Store() { return *driver.Messages(); }
  bool Run() { return driver.UpdateMessages(&view, &net.terminals); }
};

// Keeps the order of the list, so comparing the result checks the order as well as the contents.
std::vector<QString> Serials(const TDevices *list) {
  std::vector<QString> out;
  for (const TDevice &d : *list)
    out.push_back(d.Serial);
  return out;
}

std::vector<QString> Serials(const TPulseDevices *list) {
  std::vector<QString> out;
  for (const TPulseDevice &d : *list)
    out.push_back(d.Serial);
  return out;
}

using S = std::vector<QString>;

} // namespace

// Runs the whole network once and follows the findings through three stages: the lists per kind,
// the summary events in the store and the rows in the view.
TEST(Events, FindsEachKindAndListsOneSummaryEventPerKindAfterTheNews) {
  TEvents t;
  ASSERT_TRUE(t.Run());
  TMessages &store = t.Store();

  ASSERT_EQ(store.TerminalsDisabled->Count(), 1);
  EXPECT_EQ(store.TerminalsDisabled->Items(0)->Serial, 1100) << "2 h silent; 1 h 59 min is still on line";
  EXPECT_EQ(Serials(store.DevicesDisabled), S{"20"});
  // The order is that of the network, not of the dates: 15 ran out nine days before 7. Meter 9 has
  // no date and is left out.
  EXPECT_EQ(Serials(store.DevicesVerificationFailed), (S{"7", "15"}));
  EXPECT_EQ(Serials(store.DevicesVerificationExperied), S{"318"}) << "29 days near, 30 days not";
  EXPECT_EQ(Serials(store.DevicesHasHC), S{"318"});
  EXPECT_EQ(Serials(store.PulseDevicesVerificationExperied), S{"501"});
  EXPECT_TRUE(store.PulseDevicesVerificationFailed->empty()) << "the pulse meter's own date does not count";
  // The copies still lead to their terminal, a pulse device to its meter.
  EXPECT_EQ(store.DevicesDisabled->front().Terminal, t.net.T1);
  EXPECT_EQ(store.PulseDevicesVerificationExperied->front().ParentDevice, &t.net.T3->Devices[0]);

  // The number in brackets counts the records behind an event. The approaching verifications give
  // 2 because meter 318 and pulse device 501 share one event, although they are kept in separate
  // lists.
  struct {
    TMessageGroup group;
    TMessageStatus status;
    const char *text;
  } const expected[] = {
      {mgTerminalsDisabled, mtCritical, "Обнаружены ТСД не на связи (1)"},
      {mgTerminalsHasDisabledDevices, mtImportant, "Обнаружены приборы учета, у которых пропало соединение с ТСД (1)"},
      {mgDevicesVerificationFailed, mtCritical, "Обнаружены приборы учета с прошедшим сроком поверки (2)"},
      {mgDevicesVerificationExperied, mtImportant,
       "Обнаружены приборы учета, у которых подходит к концу срок поверки (2)"},
      {mgDevicesHasHC, mtImportant, "Обнаружены приборы учета с нештатными ситуациями (1)"},
  };
  ASSERT_EQ(store.Count(), 7);
  for (int i = 0; i < 5; ++i) {
    // The two news lines take the first two places. IDs are positions counted from one, so the
    // first event, at index 2, has ID 3.
    const TORVENTMessage &m = store.Items[size_t(i + 2)];
    SCOPED_TRACE(i);
    EXPECT_EQ(m._Type, mtLocalEvent);
    EXPECT_EQ(m.Group, expected[i].group);
    EXPECT_EQ(m.Status, expected[i].status);
    EXPECT_EQ(m.Text, QString::fromUtf8(expected[i].text));
    EXPECT_EQ(m.ID, i + 3);
    EXPECT_EQ(m.DateStart, kNow);
  }

  ASSERT_EQ(t.view.rows.size(), 7u);
  EXPECT_EQ(t.view.rows[0].text, QStringLiteral("Плановые работы"));
  EXPECT_EQ(t.view.rows[1].text, QStringLiteral("Новая версия"));
  // Addresses are compared, not texts, so a row made from a copy of the message would fail here.
  for (size_t i = 0; i < 7; ++i)
    EXPECT_EQ(t.view.rows[i].message, &store.Items[i]) << "every row points at its message in the store";
  EXPECT_EQ(t.view.rows[2].caption, QStringLiteral("15.12.2026 12:00:00"));
  EXPECT_EQ(t.view.rows[2].image, int(mtCritical));
  EXPECT_EQ(t.view.open, 0);
}

// Each case gets its own driver and a terminal with one heat meter, so nothing carries over from
// the case before.
TEST(Events, EdgesOfSilenceAndVerification) {
  struct {
    const char *what;
    double ping;         // relative to now
    double verification; // relative to now; 0 = not set
    int network;
    // The days are whole parts: now is 46371.5, day 46371. 29.4 ahead gives 46400.9, day 46400, 29
    // days on and near; 29.5 gives 46401.0, 30 days on and no longer near. This morning is still
    // day 46371, so it has not passed.
    bool silent, nearDate, passed, cutOff;
  } const cases[] = {
      {"pinged 1 h 59 min ago", -kHour - 59 * kMinute, 0, 1, false, false, false, false},
      {"pinged 2 h ago", -2 * kHour, 0, 1, true, false, false, false},
      {"pinged days ago", -3, 0, 1, true, false, false, false},
      // Verification dates count as calendar days; now is noon.
      {"29 days ahead, late that day", 0, 29.4, 1, false, true, false, false},
      {"29.5 days ahead is the 30th day", 0, 29.5, 1, false, false, false, false},
      {"30 days ahead", 0, 30, 1, false, false, false, false},
      {"tomorrow at midnight", 0, 0.5, 1, false, true, false, false},
      {"yesterday", 0, -1, 1, false, false, true, false},
      {"yesterday, last second", 0, -0.5 - 1.0 / 86400, 1, false, false, true, false},
      {"today, this morning", 0, -0.5, 1, false, false, false, false},
      {"exactly now", 0, 1e-9, 1, false, false, false, false},
      {"network 256", 0, 0, 256, false, false, false, true},
      {"network 256 and near", 0, 5, 256, false, true, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TFormDriverClient driver;
    driver.SetEventsClock([] { return kNow; });
    TTerminals list;
    TTerminal t;
    t.RID = 1;
    t.Ping.DateTime = kNow + c.ping;
    // An offset of 0 stands for no date and must reach the meter as a plain 0. That is why the
    // case "exactly now" uses 1e-9, which is small but still changes the sum.
    t.Devices.push_back(Meter(5, 2, dvgHeatMeter, QStringLiteral("1"), c.network,
                              c.verification == 0 ? 0 : kNow + c.verification));
    list.Add(&t);
    ASSERT_TRUE(driver.UpdateMessages(nullptr, &list));
    const TMessages &s = *driver.Messages();
    EXPECT_EQ(s.TerminalsDisabled->Count(), c.silent ? 1 : 0);
    EXPECT_EQ(s.DevicesVerificationExperied->size(), c.nearDate ? 1u : 0u);
    EXPECT_EQ(s.DevicesVerificationFailed->size(), c.passed ? 1u : 0u);
    EXPECT_EQ(s.DevicesDisabled->size(), c.cutOff ? 1u : 0u);
    EXPECT_TRUE(s.DevicesHasHC->empty());
    // Each flag set adds one event, so the single meter that is both cut off and near its date
    // gives two.
    EXPECT_EQ(s.Count(), int(c.silent) + int(c.nearDate) + int(c.passed) + int(c.cutOff));
  }
}

// Events appear only for kinds with findings. The terminal has just been pinged and its meter's
// date is 400 days away, so the store keeps its two news lines.
TEST(Events, NoFindingsLeavesOnlyTheNews) {
  TEvents t;
  TTerminals quiet;
  TTerminal fine;
  fine.Ping.DateTime = kNow;
  fine.Devices.push_back(Meter(1, 2, dvgHeatMeter, QStringLiteral("1"), 1, kNow + 400));
  quiet.Add(&fine);
  ASSERT_TRUE(t.driver.UpdateMessages(&t.view, &quiet));
  EXPECT_EQ(t.Store().Count(), 2);
  ASSERT_EQ(t.view.rows.size(), 2u);
  EXPECT_EQ(t.view.rows[1].text, QStringLiteral("Новая версия"));
  // A null list still counts as a successful run and leaves the news in place.
  EXPECT_TRUE(t.driver.UpdateMessages(&t.view, nullptr)) << "no list: nothing found";
  EXPECT_EQ(t.Store().Count(), 2);
}

TEST(Events, RunningAgainReplacesTheEventsInsteadOfAddingCopies) {
  TEvents t;
  ASSERT_TRUE(t.Run());
  ASSERT_TRUE(t.Run());
  EXPECT_EQ(t.Store().Count(), 7);
  EXPECT_EQ(t.view.rows.size(), 7u);
  // The lists per kind are rebuilt too; if they were only added to, this one would hold four
  // entries.
  EXPECT_EQ(t.Store().DevicesVerificationFailed->size(), 2u);

  // The silent terminal answers again: its event goes, the IDs stay positions.
  t.net.T2->Ping.DateTime = kNow;
  // T2 was the only silent terminal, so its kind has no finding left and four events follow the
  // two news lines. Its two overdue meters are still reported.
  ASSERT_TRUE(t.Run());
  ASSERT_EQ(t.Store().Count(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(t.Store().Items[size_t(i)].ID, i + 1);
  // The next kind moves up into index 2, and so takes ID 3.
  EXPECT_EQ(t.Store().Items[2].Group, mgTerminalsHasDisabledDevices);
  EXPECT_EQ(t.view.rows.size(), 6u);
  EXPECT_EQ(t.view.rows.back().message, &t.Store().Items.back());
}
