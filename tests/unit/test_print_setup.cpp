// The print setup presenter: which group the window opens on, what a
// group's fields show, what Save stores and what it refuses.
#include "controller/FormDriverPrintSetup.h"
#include "print/Print.h"

#include <gtest/gtest.h>

namespace {

// Owns the options that each presenter from Make points to, so it has to outlive them. Rows
// changed through Row are what the next presenter loads.
struct TSetup {
  TClientOptions options;
  TSetup() { options.SetDefault(); }
  // The default printer is second in the list, which lets a test tell the system default, hall,
  // from the first queue, office.
  TFormDriverPrintSetup Make(quint8 code, QStringList printers = {"office", "hall"}, QString def = "hall") {
    return TFormDriverPrintSetup(&options, code, printers, def);
  }
  // Finds the row by the group's ID and not by position, since a row can be missing from the
  // options. The reference leads into the options, so assigning through it changes what Load shows
  // next. The line has to be a valid group index, never the -1 of LineOf; a missing row throws and
  // fails the test.
  TOptionsPrint &Row(int line) {
    const quint8 id = DevicesGroups()[static_cast<size_t>(line)].ID;
    for (TOprtionsPrintForDevice &r : options.Print())
      if (r.DeviceType == id)
        return r.OptionsPrint;
    throw std::runtime_error("no row");
  }
};

// Index of the first group that holds the meter code, or -1 when none does, the same convention
// InitialGroup follows.
int LineOf(quint8 code) {
  const auto &groups = DevicesGroups();
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].Contains(code))
      return static_cast<int>(i);
  return -1;
}

TEST(PrintSetup, OpensOnTheGroupOfTheMeterAndNoneForAModelOutsideEveryGroup) {
  TSetup s;
  EXPECT_EQ(s.Make(22).GroupNames().size(), 12);
  EXPECT_EQ(s.Make(22).InitialGroup(), LineOf(22));
  EXPECT_GE(s.Make(22).InitialGroup(), 0);
  EXPECT_EQ(s.Make(10).InitialGroup(), -1);
  EXPECT_EQ(s.Make(0).InitialGroup(), -1);
}

TEST(PrintSetup, LoadShowsTheStoredRowAndFallsBackForAGonePrinter) {
  TSetup s;
  const int line = LineOf(22);
  // The row counts the orientation from 1 and the form from 0, so the 2 stored here is expected as
  // index 1 below.
  s.Row(line) = TOptionsPrint{"office", 3, 80, 2, {2, 1, 0, 3}};
  QString note;
  TPrintSetupFields f = s.Make(22).Load(line, note);
  EXPECT_EQ(f, (TPrintSetupFields{"3", "80", 1, "2", "1", "0", "3", "office"}));
  EXPECT_TRUE(note.isEmpty());

  s.Row(line).PrinterName = "gone";
  f = s.Make(22).Load(line, note);
  EXPECT_EQ(f.Printer, "hall") << "the system default";
  EXPECT_TRUE(note.contains("gone")) << note.toStdString();
  f = s.Make(22, {"office"}, "").Load(line, note);
  EXPECT_EQ(f.Printer, "office") << "no default: the first queue";
  f = s.Make(22, {}, "").Load(line, note);
  EXPECT_EQ(f.Printer, "");
  EXPECT_TRUE(note.contains("нет принтеров"));

  // A row never set holds zeros: the defaults are shown, never zero sizes.
  s.Row(line) = TOptionsPrint{};
  f = s.Make(22).Load(line, note);
  EXPECT_EQ(f, (TPrintSetupFields{"1", "95", 0, "1", "1", "1", "1", "hall"}));
}

TEST(PrintSetup, SaveStoresIntoEverySelectedGroupAndReadsEmptyFieldsAsDefaults) {
  TSetup s;
  TFormDriverPrintSetup p = s.Make(22);
  TPrintSetupErrors bad;
  QString error;
  // Three kinds of input at once: the empty zoom is stored as 100 and the empty first margin as 1,
  // while the margin "0" is a real value and stays 0. Orientation index 1 goes back to 2. An empty
  // zoom gives 100, not the 95 shown for a row of zeros.
  const TPrintSetupFields f{"2", "", 1, "", "3", "0", "10", "office"};
  ASSERT_TRUE(p.Store({0, 4, 7}, f, bad, error)) << error.toStdString();
  for (int line : {0, 4, 7})
    EXPECT_EQ(s.Row(line), (TOptionsPrint{"office", 2, 100, 2, {1, 3, 0, 10}})) << line;
  EXPECT_EQ(s.Row(1), DefaultPrintOptions()) << "an unselected group keeps its options";
}

TEST(PrintSetup, SaveRefusesValuesOutOfRangeAndStoresNothing) {
  struct TCase {
    TPrintSetupFields fields;
    QStringList bad;
  };
  const TPrintSetupFields good{"1", "100", 0, "1", "1", "1", "1", "office"};
  // Each case starts from a valid set and spoils only the fields it names, so a refusal can have
  // no other cause.
  auto with = [&](auto change) {
    TPrintSetupFields f = good;
    change(f);
    return f;
  };
  const TCase cases[] = {
      {with([](auto &f) { f.Copies = "0"; }), {"Copies"}},
      {with([](auto &f) { f.Copies = "1000"; }), {"Copies"}},
      {with([](auto &f) { f.Zoom = "9"; }), {"Zoom"}},
      {with([](auto &f) { f.Zoom = "401"; }), {"Zoom"}},
      {with([](auto &f) { f.Top = "11"; f.Right = "-1"; }), {"Top", "Right"}},
      {with([](auto &f) { f.Left = "abc"; }), {"Left"}},
      {with([](auto &f) { f.Orientation = -1; }), {"Orientation"}},
  };
  for (const TCase &c : cases) {
    // A new setup for each case, so that a value stored by one could not affect the check of the
    // next.
    TSetup s;
    TPrintSetupErrors bad;
    QString error;
    EXPECT_FALSE(s.Make(22).Store({0}, c.fields, bad, error));
    EXPECT_EQ(bad, c.bad);
    EXPECT_TRUE(error.startsWith("Настройки не сохранены")) << error.toStdString();
    EXPECT_EQ(s.Row(0), DefaultPrintOptions());
  }
  // The limits themselves are fine.
  TSetup s;
  TPrintSetupErrors bad;
  QString error;
  // Together with the refusals above this pins the ranges: copies 1 to 999, zoom 10 to 400,
  // margins 0 to 10. The empty printer name does not stop the save.
  EXPECT_TRUE(s.Make(22).Store({0}, {"999", "400", 0, "0", "10", "0", "10", ""}, bad, error));
  EXPECT_TRUE(s.Make(22).Store({0}, {"1", "10", 0, "0", "0", "0", "0", ""}, bad, error));
}

TEST(PrintSetup, SaveAddsTheRowOfAGroupMissingFromAShortenedOptionsFile) {
  TSetup s;
  const quint8 id = DevicesGroups()[3].ID;
  // From here Row(3) would throw, so the checks below pass only if Store adds the row itself.
  s.options.Print().removeIf([&](const TOprtionsPrintForDevice &r) { return r.DeviceType == id; });
  TPrintSetupErrors bad;
  QString error;
  ASSERT_TRUE(s.Make(22).Store({3}, {"4", "90", 0, "1", "1", "1", "1", "office"}, bad, error));
  EXPECT_EQ(s.Row(3).CountOfCopy, 4);
  // Reads the new row by a meter code of the group, the way a print asks for it, so the row must
  // carry the right ID.
  EXPECT_EQ(PrintOptionsForDevice(&s.options, DevicesGroups()[3].DeviceTypes.front()).CountOfCopy, 4);
}

TEST(PrintSetup, SpinButtonsStepWithinTheirLimits) {
  struct TCase {
    QString (*step)(const QString &, int);
    QString from;
    int delta;
    QString to;
  };
  // A step that would cross a limit stops on it: 398 + 5 gives 400, not 403. An empty field counts
  // as zero, so one step up gives 1. A typed 500 is already past the limit: a step up leaves it
  // alone and a step down gives 495, without a jump to 400.
  const TCase cases[] = {
      {TFormDriverPrintSetup::CopiesStep, "1", -1, "1"},     {TFormDriverPrintSetup::CopiesStep, "2", -1, "1"},
      {TFormDriverPrintSetup::CopiesStep, "1", 1, "2"},      {TFormDriverPrintSetup::CopiesStep, "", 1, "1"},
      {TFormDriverPrintSetup::ZoomStep, "400", 5, "400"},    {TFormDriverPrintSetup::ZoomStep, "398", 5, "400"},
      {TFormDriverPrintSetup::ZoomStep, "10", -5, "10"},     {TFormDriverPrintSetup::ZoomStep, "100", -5, "95"},
      {TFormDriverPrintSetup::ZoomStep, "500", 5, "500"},    {TFormDriverPrintSetup::ZoomStep, "500", -5, "495"},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(c.step(c.from, c.delta), c.to) << c.from.toStdString() << " " << c.delta;
}

TEST(PrintSetup, PrintsNeverUseOptionsAPrintCannotTake) {
  EXPECT_EQ(UsablePrintOptions(TOptionsPrint{"p", 0, 0, 0, {0, 0, 0, 0}}),
            (TOptionsPrint{"p", 1, 95, 1, {1, 1, 1, 1}}));
  // Each field is judged by itself: the margins 0 and 2 are kept while 40 and -3 become 1. A zero
  // margin is replaced only when all four are zero, as in the case above.
  EXPECT_EQ(UsablePrintOptions(TOptionsPrint{"p", 5000, 5, 7, {0, 2, 40, -3}}),
            (TOptionsPrint{"p", 1, 95, 1, {0, 2, 1, 1}}));
  const TOptionsPrint fine{"p", 3, 120, 2, {0, 10, 2, 2}};
  EXPECT_EQ(UsablePrintOptions(fine), fine);
}

} // namespace
