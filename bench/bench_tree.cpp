// The terminal tree on networks of the demo server's make: building each
// display mode with its first sort, searching (broad, rare, negated,
// clearing) and applying pings, at three sizes. Goals are printed beside the
// figures; they are goals, not assertions.
#include "category/CategoryModel.h"
#include "category/UIARMfrmMain.h"
#include "core/FormatSettings.h"
#include "support/DemoServer.h"
#include "support/DriverSession.h"

#include "Goals.h"
#include "Quick.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>

namespace {

// ---- the demo server's network, loaded as the workstation loads it ----

struct TSize {
  // The index into the size table, not the terminal count, is what the benchmarks get as their
  // first argument: size 1 is the L row, 20000 terminals in the full table and 60 in the quick
  // one.
  const char *Name;
  int Terminals;
};
const TSize kFullSizes[] = {{"M", 3000}, {"L", 20000}, {"XL", 50000}};
const TSize kQuickSizes[] = {{"M", 30}, {"L", 60}, {"XL", 120}};
// Both tables need three rows in the same M, L, XL order, because the registration loops, the
// memory loop in main and the summary use the indexes 0 to 2 without a bounds check.
const TSize *const kSizes = FullOrQuick(kFullSizes, kQuickSizes);

// Starts a server for the given size and seed, loads the four lists through a driver session and
// hands them to the caller. Server and session last for this call alone. A failure ends the
// process, since no later figure would mean anything without the network.
std::unique_ptr<TDirectoryLists> Generate(const TSize &size, quint64 seed = 7) {
  TDemoServer server({QStringLiteral("--terminals"), QString::number(size.Terminals), QStringLiteral("--seed"),
                      QString::number(seed)});
  if (!server.Ok()) {
    std::fprintf(stderr, "demo server: %s\n", qPrintable(server.Error()));
    std::exit(1);
  }
  TDriverSession session(server.Address(), QStringLiteral("demo"), 5000, 120000);
  auto lists = std::make_unique<TDirectoryLists>();
  // The directory keeps a pointer to the session's driver, so it is declared after the session and
  // destroyed before it.
  TDriverDirectory directory(&session.driver);
  // The || chain stops at the first call that returns false, so no further load runs between the
  // failure and the printing of LastError.
  if (!session.Connect() || !directory.GetTerminalsList(&lists->Terminals) ||
      !directory.GetTerminalsAddress(&lists->Address) || !directory.GetTerminalsProviders(&lists->Providers) ||
      !directory.GetTerminalsGroupsObjects(&lists->ObjectsGroups)) {
    std::fprintf(stderr, "directory load: %s\n", qPrintable(session.driver.LastError()));
    std::exit(1);
  }
  return lists;
}

// Loads a size on its first request and then returns the same lists for the rest of the run, so
// the benchmarks of one size share one network. The reference stays valid while other sizes are
// added, because a std::map does not move its elements.
const TDirectoryLists &Lists(int size) {
  static std::map<int, std::unique_ptr<TDirectoryLists>> cache;
  auto &lists = cache[size];
  if (!lists)
    lists = Generate(kSizes[size]);
  return *lists;
}

// ---- a tree view and search box without a display ----

class TNullTree : public ITreeView {
public:
  // The empty overrides keep drawing and widget work out of the figures; what is timed is the work
  // of the category and the model.
  void SetModel(TCategoryModel *) override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void SetupHeader(const TCategoryColumns &, int, Qt::SortOrder, bool) override {}
  void SetSortIndicator(int, Qt::SortOrder) override {}
  void FitColumn(int) override {}
  void SetColumnWidth(int, int) override {}
  // A fixed non-zero width stands in for a real column, so code that asks for the width gets the
  // same answer on each call.
  int ColumnWidth(int) const override { return 50; }
  void SetExpandOnDoubleClick(bool) override {}
  // With no focused and no selected node, a rebuild has no position from the view to restore.
  TNodeId FocusedNode() const override { return kNoNode; }
  TNodeId SelectedNode() const override { return kNoNode; }
  void SelectNode(TNodeId) override {}
  void ScrollToNode(TNodeId) override {}
  void Repaint() override {}
  int FontSize() const override { return 9; }
  void SetFontSize(int) override {}
  QObject *PopupMenu() const override { return nullptr; }
  void SetPopupMenu(QObject *) override {}
  TNodeId NodeAt(const QPoint &) const override { return kNoNode; }
  QRect NodeScreenRect(TNodeId) const override { return QRect(); }
};

// Holds the search text in a plain field. Changing it notifies nobody and Attach ignores the
// category, so a search starts when the caller invokes SearchComponentReturn.
class TBox : public ISearchBox {
public:
  QString text;
  QString Text() const override { return text; }
  void SetText(const QString &t) override { text = t; }
  void SetPlaceholderText(const QString &) override {}
  void SetFocus() override {}
  void SelectAll() override {}
  void Attach(TCategory *) override {}
};

// The values travel as the second benchmark argument, come back through a cast in TState and also
// index kShapeNames, so the enum, the names and the loops from 0 to 2 must keep the same order.
enum TShape { shSimple, shAddress, shGroups };
const char *kShapeNames[] = {"simple", "address", "groups"};

// The lists as the presenter holds them, with one category over them.
struct TState {
  // Copy-constructed from the cached lists, so each benchmark has its own list objects. The
  // category receives pointers to them; being declared after this member, it is destroyed first
  // and does not outlive what it points to.
  TDirectoryLists lists;
  std::unique_ptr<TARMClientCategory> category;
  TNullTree tree;
  TBox box;

  TState(int size, TShape shape) : lists(Lists(size)) {
    // An argument outside the three shapes would leave the category null, and the calls below
    // would dereference it; a new shape needs a case here.
    switch (shape) {
    case shSimple: category = std::make_unique<TSimpleTerminalCategory>(); break;
    case shAddress: category = std::make_unique<TAddressTreeTerminalCategory>(); break;
    case shGroups: category = std::make_unique<TObjectsGroupsTerminalCategory>(); break;
    }
    category->SetTerminals(&lists.Terminals);
    category->SetAddress(&lists.Address);
    category->SetProviders(&lists.Providers);
    category->SetObjectsGroups(&lists.ObjectsGroups);
    category->SetSearchComponent(&box);
  }
  // Members are destroyed in reverse order, so the box goes before the category. Detaching it
  // here, while both are still alive, keeps the category from holding a pointer to a dead box.
  ~TState() { category->ForgetSearchComponent(&box); }
  bool Load() { return category->LoadvstList(&tree, {coClickEnabled, coChangeOnDblClickEnabled, coSaveBeforeUpdate}); }
  // Sets the text first and then calls the handler directly, as pressing Return would. An empty
  // text is how the benchmarks clear a search.
  void Search(const QString &text) {
    box.text = text;
    category->SearchComponentReturn();
  }
};

void SetNodes(benchmark::State &state, const TCategory &category) {
  // Read after the timing loop, so it adds nothing to the measured time. The figure is the store's
  // size less one.
  state.counters["nodes"] = double(category.Store().Size() - 1);
}

// The state is made once, outside the loop, and the same category is loaded again in each
// iteration. From the second iteration on, the time therefore covers replacing an existing tree,
// not filling a new category.
void BM_Build(benchmark::State &state) {
  TState s(int(state.range(0)), TShape(state.range(1)));
  for (auto _ : state)
    benchmark::DoNotOptimize(s.Load());
  SetNodes(state, *s.category);
}

// A search step as the operator meets it: search, sort when needed, refit.
void Searching(benchmark::State &state, const std::function<QString(const TDirectoryLists &)> &text) {
  TState s(int(state.range(0)), TShape(state.range(1)));
  s.Load();
  // The text is computed from this state's own lists, so a search for a serial uses one that the
  // loaded network contains.
  const QString value = text(s.lists);
  s.Search(value); // caches of the first search
  for (auto _ : state) {
    // Clearing happens with the clock stopped, so each timed search starts from the unfiltered
    // tree. Without it, the second iteration would repeat a search whose text is already in force.
    state.PauseTiming();
    s.Search(QString());
    state.ResumeTiming();
    s.Search(value);
  }
  SetNodes(state, *s.category);
}

void BM_SearchBroad(benchmark::State &state) {
  Searching(state, [](const TDirectoryLists &) { return QStringLiteral("1"); });
}

void BM_SearchRare(benchmark::State &state) {
  // Takes the serial of the terminal in the middle of the list: with 20000 terminals that is
  // Items(10000). The list must not be empty.
  Searching(state, [](const TDirectoryLists &l) {
    return QString::number(l.Terminals.Items(l.Terminals.Count() / 2)->Serial);
  });
}

void BM_SearchNegated(benchmark::State &state) {
  Searching(state, [](const TDirectoryLists &) { return QStringLiteral("-1"); });
}

// The first search after a load also builds the search texts.
void BM_SearchFirst(benchmark::State &state) {
  TState s(int(state.range(0)), TShape(state.range(1)));
  for (auto _ : state) {
    // The reload inside the pause is what sets this apart from Searching: there the search texts
    // are built once before the loop, here the timed search has to build them again.
    state.PauseTiming();
    s.Load();
    state.ResumeTiming();
    s.Search(QStringLiteral("1"));
  }
  SetNodes(state, *s.category);
}

void BM_SearchClear(benchmark::State &state) {
  TState s(int(state.range(0)), TShape(state.range(1)));
  s.Load();
  for (auto _ : state) {
    // The reverse of Searching: the filter is applied with the clock stopped, and the timed part
    // is the return to the full tree.
    state.PauseTiming();
    s.Search(QStringLiteral("1"));
    state.ResumeTiming();
    s.Search(QString());
  }
  SetNodes(state, *s.category);
}

// Pings as the driver applies them (by RID through a hash), then the
// presenter's link age, counters and repaint.
class TPingSource : public IDirectorySource {
public:
  // Prepares one record per terminal before any timing, in list order. The engine's fixed seed
  // repeats the same draws on each run with the same standard library, while the times move with
  // the current clock.
  explicit TPingSource(int size) : FSize(size) {
    std::mt19937_64 engine(11);
    const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); };
    const TDirectoryLists &lists = Lists(size);
    // Times are in days, so the drawn seconds are divided by 86400: a draw of 7200 puts the ping
    // two hours back, about 0.083 of a day.
    const double now = NowDays();
    for (const TTerminal &t : lists.Terminals)
      FRecords.push_back({t.RID, now - rnd(0, 7200) / 86400.0, quint8(rnd(0, 31)), rnd(0, 100000)});
  }
  // The comma expression assigns the cached list to the caller's and then yields true.
  bool GetTerminalsList(TTerminals *t) override { return (*t = Lists(FSize).Terminals, true); }
  bool GetTerminalsAddress(TAddress *a) override {
    *a = Lists(FSize).Address;
    // Runs on the caller's list after the assignment, not on the cached one.
    a->CheckParent();
    return true;
  }
  bool GetTerminalsProviders(TServiceProviders *p) override { return (*p = Lists(FSize).Providers, true); }
  bool GetTerminalsGroupsObjects(TGroupObjects *g) override { return (*g = Lists(FSize).ObjectsGroups, true); }
  // Indexes the caller's terminals by RID and then writes the records through that index. The
  // index is rebuilt on each call, so it cannot hold pointers from an earlier list, and its cost
  // is part of whatever time the caller measures.
  bool GetTerminalsPing(TTerminals *terminals) override {
    QHash<qint32, TTerminal *> byRid;
    byRid.reserve(terminals->Count());
    // Goes from last to first because insert replaces an earlier value: if items 2 and 5 shared a
    // RID, 5 would go in first and 2 would replace it, so the first in the list wins. An empty
    // list starts at -1 and skips the loop.
    for (int i = terminals->Count() - 1; i >= 0; --i)
      byRid.insert(terminals->Items(i)->RID, terminals->Items(i));
    for (const TRecord &r : FRecords) {
      // QHash::value gives a null pointer for an unknown RID, so a record without a terminal in
      // this list is passed over.
      if (TTerminal *t = byRid.value(r.Rid)) {
        t->Ping.DateTime = r.Last;
        t->Ping.Signal.FASU = r.Signal;
        t->Traffic.Sent = r.Bytes;
        t->Traffic.Received = r.Bytes;
      }
    }
    return true;
  }
  QString LastError() const override { return QString(); }

private:
  struct TRecord {
    qint32 Rid;
    double Last;
    quint8 Signal;
    qint32 Bytes;
  };
  int FSize;
  std::vector<TRecord> FRecords;
};

void BM_Pings(benchmark::State &state) {
  TUIARMfrmMain presenter;
  // The first use of a size loads its network inside this constructor, before the timing loop. The
  // directory has to be set before the category is selected and loaded.
  presenter.SetDirectory(std::make_unique<TPingSource>(int(state.range(0))));
  QString counters;
  // The handler just stores the text, so the presenter has a receiver for its counters without a
  // status bar to draw.
  presenter.UpdateCountersEvent = [&](const QString &text) { counters = text; };
  TNullTree tree;
  presenter.SelectCategory(tsfServiceProviders);
  presenter.LoadvstList(&tree);
  for (auto _ : state)
    benchmark::DoNotOptimize(presenter.UpdateTerminalsPing(&tree));
  SetNodes(state, *presenter.CurrentCategory());
}

// Registers nine runs; the arguments become part of the name, so size 1 with shape 2 is
// "BM_Build/1/2". PrintSummary puts the same names together to find the results.
void Sizes(benchmark::internal::Benchmark *b) {
  for (int size = 0; size < 3; ++size)
    for (int shape = 0; shape < 3; ++shape)
      b->Args({size, shape});
}

// The groups mode is left out of the searches, and PrintSummary skips it for the steps marked
// Searched; the two must change together.
void SearchSizes(benchmark::internal::Benchmark *b) {
  for (int size = 0; size < 3; ++size)
    for (int shape : {shSimple, shAddress})
      b->Args({size, shape});
}

// The unit must stay milliseconds in these registrations, because the collector stores the time in
// the run's own unit and the summary compares it with goals in milliseconds. MinTime adds a
// "/min_time" part to the name, which the collector cuts off.
BENCHMARK(BM_Build)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MinTime(FullOrQuick(0.3, 0.01));
BENCHMARK(BM_SearchBroad)->Apply(SearchSizes)->Unit(benchmark::kMillisecond)->MinTime(FullOrQuick(0.3, 0.01));
BENCHMARK(BM_SearchRare)->Apply(SearchSizes)->Unit(benchmark::kMillisecond)->MinTime(FullOrQuick(0.3, 0.01));
BENCHMARK(BM_SearchNegated)->Apply(SearchSizes)->Unit(benchmark::kMillisecond)->MinTime(FullOrQuick(0.3, 0.01));
BENCHMARK(BM_SearchFirst)->Apply(SearchSizes)->Unit(benchmark::kMillisecond)->MinTime(FullOrQuick(0.3, 0.01));
BENCHMARK(BM_SearchClear)->Apply(SearchSizes)->Unit(benchmark::kMillisecond)->MinTime(FullOrQuick(0.3, 0.01));
// Passes one argument, the size, so these names have no shape part: "BM_Pings/0" to "BM_Pings/2".
BENCHMARK(BM_Pings)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(FullOrQuick(0.3, 0.01));

// ---- memory ----

double RssMb(const char *field) {
  // Finds the line that starts with the field name, colon included, and converts kB to MB. For
  // "VmRSS:   51200 kB", stod skips the blanks, stops at the unit and gives 51200, which becomes
  // 50. Where the file or the field is absent, the result is 0.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0)
      return std::stod(line.substr(std::string(field).size())) / 1024.0;
  return 0;
}

// The presenter's lists with the default tree built and searched once.
double TreeMemoryMb(int size) {
  // The result is the growth of resident memory across the block, not a sum of allocations.
  const double before = RssMb("VmRSS:");
  double after = 0;
  {
    // Goes round the Lists cache: these lists must be allocated after the first reading to be
    // counted, and freed at the end of the block. The seed differs from the cached networks'
    // default of 7.
    auto lists = Generate(kSizes[size], 99);
    TSimpleTerminalCategory category;
    TNullTree tree;
    TBox box;
    category.SetTerminals(&lists->Terminals);
    category.SetAddress(&lists->Address);
    category.SetProviders(&lists->Providers);
    category.SetObjectsGroups(&lists->ObjectsGroups);
    category.SetSearchComponent(&box);
    category.LoadvstList(&tree, {coClickEnabled});
    box.text = QStringLiteral("1");
    category.SearchComponentReturn();
    // Must be read inside the block, while the lists, the tree and the search texts are still
    // alive.
    after = RssMb("VmRSS:");
    // The box is declared after the category and so destroyed before it; it has to be detached
    // first.
    category.ForgetSearchComponent(&box);
  }
  return after - before;
}

// ---- the summary with goals ----

class TCollector : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> Ms; // name -> real time in ms
  // Prints the normal console table first, then keeps the times for PrintSummary. Aggregates such
  // as mean and median are passed over, as are failed runs. With repetitions, a later one
  // overwrites an earlier one of the same name.
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
        std::string name = r.benchmark_name();
        // Turns "BM_Build/1/0/min_time:0.300" into "BM_Build/1/0". If the part is absent, find
        // returns npos and substr keeps the whole name.
        name = name.substr(0, name.find("/min_time"));
        Ms[name] = r.GetAdjustedRealTime();
      }
  }
};

void PrintSummary(const TCollector &c, const double memory[3]) {
  // Shaped tells whether the benchmark's name has a shape part, Searched whether the groups mode
  // was left out of its registration. The goals are in milliseconds.
  struct TStep {
    const char *Label, *Bench;
    bool Shaped;
    bool Searched;
    double GoalL, GoalXL;
  } steps[] = {
      {"build + first sort", "BM_Build", true, false, 500, 400},
      {"broad search \"1\"", "BM_SearchBroad", true, true, 50, 150},
      {"rare search (serial)", "BM_SearchRare", true, true, 50, 50},
      {"negated search \"-1\"", "BM_SearchNegated", true, true, 50, 150},
      {"first search after load", "BM_SearchFirst", true, true, 50, 150},
      {"clearing the search", "BM_SearchClear", true, true, 50, 150},
      {"pings, all terminals", "BM_Pings", false, false, 20, 150},
  };
  // Rebuilds the registered name and looks up its time; -1 marks a benchmark that did not run, for
  // instance because a filter on the command line excluded it.
  const auto get = [&](const char *bench, int size, int shape, bool shaped) {
    const std::string name = shaped ? std::string(bench) + "/" + std::to_string(size) + "/" + std::to_string(shape)
                                    : std::string(bench) + "/" + std::to_string(size);
    auto it = c.Ms.find(name);
    return it == c.Ms.end() ? -1.0 : it->second;
  };
  std::printf("\nTerminal tree: %d / %d / %d terminals (M / L / XL)\n", kSizes[0].Terminals, kSizes[1].Terminals,
              kSizes[2].Terminals);
  std::printf("%-24s %-8s %9s %9s %9s %7s   %s\n", "step", "mode", "M ms", "L ms", "XL ms", "L/M", "goals");
  for (const TStep &step : steps) {
    for (int shape = 0; shape < 3; ++shape) {
      // A step without shapes has one row, so the loop ends after shape 0 and the mode column
      // shows a dash.
      if (!step.Shaped && shape > 0)
        break;
      if (step.Searched && shape == shGroups)
        continue;
      const double m = get(step.Bench, 0, shape, step.Shaped), l = get(step.Bench, 1, shape, step.Shaped),
                   xl = get(step.Bench, 2, shape, step.Shaped);
      // Without an L result there is nothing to hold against the goals, so the row is dropped.
      if (l < 0)
        continue;
      const bool ok = l <= step.GoalL && xl <= step.GoalXL;
      std::printf("%-24s %-8s %9.2f %9.2f %9.2f %7.1f   L < %.0f ms, XL < %.0f ms: %s\n", step.Label,
                  step.Shaped ? kShapeNames[shape] : "-", m, l, xl, m > 0 ? l / m : 0.0, step.GoalL, step.GoalXL,
                  ok ? "met" : "MISSED");
      // Gives labels such as "tree build + first sort, simple"; the terminal count is added below,
      // so the L and XL goals get separate lines.
      const std::string label = std::string("tree ") + step.Label + (step.Shaped ? std::string(", ") + kShapeNames[shape] : "");
      PrintGoal(label + ", " + std::to_string(kSizes[1].Terminals), Fixed(l, 1, " ms"), "< " + Fixed(step.GoalL, 0, " ms"),
                l <= step.GoalL);
      PrintGoal(label + ", " + std::to_string(kSizes[2].Terminals), Fixed(xl, 1, " ms"), "< " + Fixed(step.GoalXL, 0, " ms"),
                xl <= step.GoalXL);
    }
  }
  std::printf("memory of lists + tree (simple mode, searched): M %.0f MB, L %.0f MB (goal < 200 MB: %s), XL %.0f MB\n",
              memory[0], memory[1], memory[1] < 200 ? "met" : "MISSED", memory[2]);
  PrintGoal("tree lists + tree memory, " + std::to_string(kSizes[1].Terminals), Fixed(memory[1], 0, " MB"), "< 200 MB",
            memory[1] < 200);
  std::printf("peak resident memory of this run: %.0f MB\n", RssMb("VmHWM:"));
}

} // namespace

int main(int argc, char **argv) {
  // Takes the library's own flags out of argv, so whatever is left over is reported as
  // unrecognized and ends the run before any server starts.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  QCoreApplication app(argc, argv);
  double memory[3];
  // Memory is measured before the benchmarks, while the Lists cache is still empty. Afterwards,
  // freed pages still counted as resident could be reused by the new lists and hide part of the
  // growth.
  for (int size = 0; size < 3; ++size)
    memory[size] = TreeMemoryMb(size);
  TCollector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintSummary(collector, memory);
  benchmark::Shutdown();
  return 0;
}
