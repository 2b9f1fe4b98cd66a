// The bounds and meter parameters presenters over a recording fake of the
// driver.
#include "controller/FormDriverBoundary.h"
#include "core/FormatSettings.h"
#include "core/Models.h"
#include "support/RecordFakes.h"

#include <gtest/gtest.h>

namespace {

// The report keeps a pointer to the caller's device, which must outlive it. Cells leave the date
// out, so cell 0 belongs to T1, the second column.
TReport MakeReport(TDevice &device) {
  TReport r;
  r.Device = &device;
  r._Type = rtDaily;
  for (const char *name : {"Дата", "T1", "T2", "HC", "P1"})
    r.Columns.push_back({QString::fromUtf8(name), {}, true});
  const auto row = [](int day, QStringList cells) {
    TReportItem item;
    item.DateTime = EncodeDateTime(2024, 3, day);
    item.Strings = std::move(cells);
    return item;
  };
  // T1, T2, HC, P1
  r.Items = {row(1, {"12.5", "50", "0", "5"}), row(2, {"10", "---", "0", "*"}), row(3, {"-1", "", "0", "9"})};
  return r;
}

// The server knows bounds for T1 and HC only; T2 and P1 keep the 0 and 0 the fake lays down for
// every column. HC is never shown in the grid, so its bounds test whether a save carries hidden
// columns.
TFakeBoundaryCommands ServerWithBounds() {
  TFakeBoundaryCommands fake;
  fake.Server = {{QStringLiteral("T1"), 0, 10, true}, {QStringLiteral("HC"), 0, 1, true}};
  return fake;
}

TEST(BoundaryPresenter, GridLeavesOutDateAndAbnormalSituationColumns) {
  TDevice device;
  TFakeBoundaryCommands fake = ServerWithBounds();
  TBoundaryPresenter p(fake, MakeReport(device));
  ASSERT_TRUE(p.UpdateBoundary());
  std::vector<QString> names;
  for (const TBoundaryRow &r : p.Rows())
    names.push_back(r.Name);
  // Five columns go in and three rows come out, in the report's order; tests below rely on it when
  // they take row 0 as T1 and row 2 as P1.
  EXPECT_EQ(names, (std::vector<QString>{"T1", "T2", "P1"}));
  // T1 was in the server's answer, while T2 has only the placeholder zeros; Known tells the two
  // apart.
  EXPECT_TRUE(p.Rows()[0].Known);
  EXPECT_FALSE(p.Rows()[1].Known);
}

// A failed exchange is never a loaded grid of zeros that could be saved.
TEST(BoundaryPresenter, FailedLoadShowsNothingAndSavesNothing) {
  TDevice device;
  TFakeBoundaryCommands fake = ServerWithBounds();
  // The fake fills the list with zeros before it reports the failure, so the presenter has to go
  // by the result and not by whether entries are there.
  fake.Fail = true;
  TBoundaryPresenter p(fake, MakeReport(device));
  EXPECT_FALSE(p.UpdateBoundary());
  EXPECT_FALSE(p.Loaded());
  EXPECT_TRUE(p.Rows().empty());
  EXPECT_FALSE(p.SaveBoundary());
  EXPECT_TRUE(fake.Sent.empty());
  EXPECT_TRUE(p.CheckBoundary().empty());
}

// The steps build on each other. T1 starts at 0 to 10; 12 as minimum is undone, 4.5 is taken, 3 as
// maximum is kept though invalid, and a blank minimum makes it 0 to 3. Changing the order changes
// the expected values.
TEST(BoundaryPresenter, ChangeOutcomes) {
  TDevice device;
  TFakeBoundaryCommands fake = ServerWithBounds();
  TBoundaryPresenter p(fake, MakeReport(device));
  ASSERT_TRUE(p.UpdateBoundary());
  const int t1 = p.Rows()[0].ID;
  QStringList asked;
  const auto answer = [&asked](bool ok) {
    return [&asked, ok](const QString &text) {
      asked << text;
      return ok;
    };
  };
  // Starts at a value no step expects, so the 0 checked after the first change must have been
  // written by the call.
  double shown = -1;
  // A minimum above the maximum, answered OK: the old minimum comes back.
  EXPECT_EQ(p.ChangeBoundary(t1, false, QStringLiteral("12"), answer(true), shown), bcRestored);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(asked.last(), TBoundaryPresenter::kMinAboveMax);
  // A maximum below the minimum, answered Cancel: kept, but not saved.
  ASSERT_EQ(p.ChangeBoundary(t1, false, QStringLiteral("4,5"), answer(true), shown), bcChanged);
  // A decimal comma is accepted: "4,5" becomes 4.5, which is under the maximum of 10.
  EXPECT_EQ(shown, 4.5);
  EXPECT_EQ(p.ChangeBoundary(t1, true, QStringLiteral("3"), answer(false), shown), bcInvalid);
  EXPECT_EQ(asked.last(), TBoundaryPresenter::kMaxBelowMin);
  // Cancel leaves the typed 3 in the row below the minimum of 4.5. The save then refuses, names
  // the column in its error and sends nothing.
  EXPECT_EQ(p.Rows()[0].Max, 3);
  EXPECT_FALSE(p.SaveBoundary());
  EXPECT_TRUE(p.LastError().contains(QStringLiteral("T1")));
  EXPECT_TRUE(fake.Sent.empty());
  // Blank is 0; not a number is refused and the old value shown.
  EXPECT_EQ(p.ChangeBoundary(t1, false, QStringLiteral(" "), answer(true), shown), bcChanged);
  // A minimum of 0 under the maximum of 3 makes the pair valid again, so no question is needed.
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(p.ChangeBoundary(t1, true, QStringLiteral("abc"), answer(true), shown), bcRefused);
  // The value shown is the 3 kept by the cancelled step, not the server's 10.
  EXPECT_EQ(shown, 3);
  // No row has this identifier, so the change is refused and no row is touched.
  EXPECT_EQ(p.ChangeBoundary(99, true, QStringLiteral("1"), answer(true), shown), bcRefused);
}

// The set sent is wider than the grid: the date column and HC go along although no row shows them,
// and T2 is left out although one does.
TEST(BoundaryPresenter, SaveSendsTheDateColumnAndTheColumnsThatHaveBounds) {
  TDevice device;
  TFakeBoundaryCommands fake = ServerWithBounds();
  TBoundaryPresenter p(fake, MakeReport(device));
  ASSERT_TRUE(p.UpdateBoundary());
  double shown = 0;
  const int p1 = p.Rows()[2].ID;
  // The callback can be empty because 8 is above the minimum of 0 and nothing is asked.
  ASSERT_EQ(p.ChangeBoundary(p1, true, QStringLiteral("8"), {}, shown), bcChanged);
  ASSERT_TRUE(p.SaveBoundary());
  ASSERT_EQ(fake.Sent.size(), 1u);
  std::vector<QString> names;
  for (const TColumnBoundary &e : fake.Sent[0])
    names.push_back(e.Name);
  // T2 has no bounds and gets none.
  EXPECT_EQ(names, (std::vector<QString>{"Дата", "T1", "HC", "P1"}));
  // Entry 3 is P1, the last of the four names above.
  EXPECT_EQ(fake.Sent[0][3].Max, 8);
}

// T1 is held to 0 to 10. The 12.5 is over by 2.5, the 10 lies on the bound and passes, and the -1
// is under by 1. T2 holds a 50 but yields nothing, so zeros from the placeholder are not taken as
// limits.
TEST(BoundaryPresenter, CheckListsValuesOutsideBoundsPerColumn) {
  TDevice device;
  TFakeBoundaryCommands fake = ServerWithBounds();
  TBoundaryPresenter p(fake, MakeReport(device));
  ASSERT_TRUE(p.UpdateBoundary());
  const std::vector<TDeviationGroup> groups = p.CheckBoundary();
  // T1 only: T2 has no bounds, HC is not a value column, P1 has none.
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].Header, QStringLiteral("По параметру \"T1\""));
  ASSERT_EQ(groups[0].Items.size(), 2u); // 10 is inside
  // Deviations come in the order of the report's rows. The value is the cell's own text, while the
  // difference carries a sign and three decimals.
  EXPECT_EQ(groups[0].Items[0].Date, DateTimeToStr(EncodeDateTime(2024, 3, 1)));
  EXPECT_EQ(groups[0].Items[0].Value, QStringLiteral("12.5"));
  EXPECT_EQ(groups[0].Items[0].Difference, QStringLiteral("+2.500"));
  EXPECT_TRUE(groups[0].Items[0].Above);
  EXPECT_EQ(groups[0].Items[1].Difference, QStringLiteral("-1.000"));
  EXPECT_FALSE(groups[0].Items[1].Above);

  // Blank and "*" cells are skipped, not errors.
  double shown = 0;
  ASSERT_EQ(p.ChangeBoundary(p.Rows()[2].ID, true, QStringLiteral("6"), {}, shown), bcChanged);
  const std::vector<TDeviationGroup> again = p.CheckBoundary();
  // With P1 at 0 to 6, its 5 is inside, the "*" is passed over and the 9 is above, so a second
  // group appears with one item.
  ASSERT_EQ(again.size(), 2u);
  ASSERT_EQ(again[1].Items.size(), 1u);
  EXPECT_EQ(again[1].Items[0].Value, QStringLiteral("9"));
}

// Just the model code varies between the tests; it decides which parameters are listed and whether
// they can be edited.
TDevice Meter(quint8 code) {
  TDevice d;
  d.RID = 100001;
  d._Type = code;
  d.Group = dvgHeatMeter;
  d.Systems.Items = {{QStringLiteral("Система 1"), {}, {}, 1}};
  return d;
}

// The two sets differ in every field both fill, so a value taken from the wrong set shows. The
// second leaves Config, _Type and Kv empty.
TReportParams TwoSets() {
  TReportParam a, b;
  a.DU = QStringLiteral("50");
  a.Gmin = QStringLiteral("0.4");
  a.Gmax = QStringLiteral("30");
  a.Config = QStringLiteral("CFG-7");
  a._Type = QStringLiteral("A");
  a.Kv = QStringLiteral("1.5");
  b.DU = QStringLiteral("40");
  b.Gmin = QStringLiteral("0.3");
  b.Gmax = QStringLiteral("20");
  return {a, b};
}

TEST(PropertiesPresenter, RowsFollowTheModel) {
  struct TCase {
    quint8 Code;
    size_t Rows;
    bool Editing;
  };
  // Models fall into four kinds here: ten rows to read, six to edit, three to read, and none. A
  // model without rows still loads successfully, so an empty list is not an error.
  for (const TCase &c : {TCase{1, 10, false}, TCase{2, 10, false}, TCase{25, 10, false}, TCase{6, 6, true},
                         TCase{16, 6, true}, TCase{9, 3, false}, TCase{5, 0, false}}) {
    TFakeBoundaryCommands fake;
    fake.Params = TwoSets();
    TPropertiesPresenter p(fake, Meter(c.Code), nullptr);
    ASSERT_TRUE(p.UpdateProperties()) << int(c.Code);
    EXPECT_EQ(p.Rows().size(), c.Rows) << int(c.Code);
    EXPECT_EQ(p.Editing(), c.Editing) << int(c.Code);
  }
  TFakeBoundaryCommands fake;
  fake.Params = TwoSets();
  TPropertiesPresenter tem(fake, Meter(2), nullptr);
  ASSERT_TRUE(tem.UpdateProperties());
  // The caption ends in a space, and the comparison is exact.
  EXPECT_EQ(tem.Rows()[5].Name, QStringLiteral("G max 1 "));
  EXPECT_EQ(tem.Rows()[1].Value, QStringLiteral("40")); // ДУ 2 from the second set
  // This model is for reading only, so even unchanged rows are refused and nothing reaches the
  // driver.
  EXPECT_FALSE(tem.SaveProperties(tem.Rows()));
  EXPECT_TRUE(fake.SentParams.empty());
}

// The save matches captions whatever their case and carries everything the
// window does not show as it was loaded.
TEST(PropertiesPresenter, AswegaSaveRoundTripKeepsUneditedFields) {
  TFakeBoundaryCommands fake;
  fake.Params = TwoSets();
  TPropertiesPresenter p(fake, Meter(14), nullptr);
  ASSERT_TRUE(p.UpdateProperties());
  std::vector<TPropertyRow> rows = p.Rows();
  // Lower case here must still find the parameter, Cyrillic letters included.
  rows[0].Name = rows[0].Name.toLower(); // "ду1"
  rows[0].Value = QStringLiteral("65");
  // In this model row 5 is the second set's maximum flow, unlike the ten-row model above, where it
  // is the first set's. The spaces around the number must be gone when it is sent.
  rows[5].Value = QStringLiteral(" 25 ");
  ASSERT_TRUE(p.SaveProperties(rows)) << p.LastError().toStdString();
  ASSERT_EQ(fake.SentParams.size(), 1u);
  const TReportParams &sent = fake.SentParams[0];
  // Both sets are sent although each had one edit. The first keeps its Config, _Type and Kv, which
  // no row gave back, and the second keeps its DU of 40.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].DU, QStringLiteral("65"));
  EXPECT_EQ(sent[0].Gmin, QStringLiteral("0.4"));
  EXPECT_EQ(sent[0].Config, QStringLiteral("CFG-7"));
  EXPECT_EQ(sent[0]._Type, QStringLiteral("A"));
  EXPECT_EQ(sent[0].Kv, QStringLiteral("1.5"));
  EXPECT_EQ(sent[1].Gmax, QStringLiteral("25"));
  EXPECT_EQ(sent[1].DU, QStringLiteral("40"));
}

// Code 6 can be edited after a good load, so the refusal comes from the failure alone. The fake
// hands over its parameters even when it fails, and they must not open the way to a save.
TEST(PropertiesPresenter, FailedLoadCannotSave) {
  TFakeBoundaryCommands fake;
  fake.Params = TwoSets();
  fake.Fail = true;
  TPropertiesPresenter p(fake, Meter(6), nullptr);
  EXPECT_FALSE(p.UpdateProperties());
  EXPECT_FALSE(p.Editing());
  EXPECT_FALSE(p.SaveProperties({{QStringLiteral("ДУ1"), QStringLiteral("1")}}));
  EXPECT_TRUE(fake.SentParams.empty());
}

} // namespace
