// The main window stays responsive while it waits for the server: offscreen,
// against a demo server of 20,000 terminals, a 10 ms heartbeat timer records
// the longest gap of the event loop during (a) F5, (b) a daily report and
// (c) a report whose answer the server holds back 5 s, cancelled after 2 s,
// and (d) the loaded report printed to a PDF file through the office.
// Goals: every gap under 100 ms (F5: under 50 ms, and F5 under 0.8 s in
// all); the cancel ends the wait within 1 s.
#include "category/UIARMfrmMain.h"
#include "controller/FormDriver.h"
#include "core/OptionsClient.h"
#include "driver/DriverClient.h"
#include "print/Print.h"
#include "proto/ParseClient.h"
#include "startup/Main.h"
#include "support/DemoServer.h"
#include "support/TestSupport.h"
#include "support/Workstation.h"
#include "ui/Main.h"
#include "ui/ReportPage.h"
#include "ui/ServerCalls.h"

#include "Goals.h"
#include "Quick.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAction>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QMenu>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

const int kTerminals = FullOrQuick(20000, 60);
constexpr double kGoalGapMs = 100;
constexpr double kGoalCancelMs = 1000;
constexpr double kGoalF5Ms = 800;
constexpr double kGoalF5GapMs = 50;

// The figures of the summary lines: name -> (wall ms per run, longest gap ms).
std::map<std::string, std::pair<double, double>> gFigures;

// The longest time between two turns of the event loop while it runs.
class THeartbeat {
public:
  THeartbeat() {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Beat(); });
  }
  void Start() {
    FWorst = 0;
    FClock.start();
    FLast = 0;
    FTimer.start();
  }
  // Lets a last beat in, so that a block at the very end counts too.
  double Stop() {
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 30)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    FTimer.stop();
    return double(FWorst);
  }

private:
  void Beat() {
    const qint64 now = FClock.elapsed();
    FWorst = std::max(FWorst, now - FLast);
    FLast = now;
  }
  QTimer FTimer;
  QElapsedTimer FClock;
  qint64 FLast = 0;
  qint64 FWorst = 0;
};

// A logged-in main window over its own demo server.
struct TSession {
  TTempDir dir;
  std::unique_ptr<TDemoServer> server;
  TCoreOptions coreOptions;
  std::unique_ptr<TCore> core;
  std::unique_ptr<TfrmMain> window;

  explicit TSession(const QStringList &extra) {
    qputenv("ORVENT_WORK_DIR", (dir.Path() + QStringLiteral("work")).toUtf8());
    qputenv("ORVENT_LOCK_DIR", dir.Path().toUtf8());
    server = std::make_unique<TDemoServer>(QStringList{QStringLiteral("--terminals"), QString::number(kTerminals)} +
                                           extra);
    if (!server->Ok())
      Fail("demo server: " + server->Error());
    static int sessions = 0;
    coreOptions = WorkstationCore(QStringLiteral("ClientZORMMutexBench%1").arg(++sessions)); // two live at once
    core = std::make_unique<TCore>(&coreOptions);
    core->SetAuthWindowFactory([] { return std::make_unique<TDirectLogin>(); });
    auto *options = static_cast<TClientOptions *>(core->Options());
    options->Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server->Port())}};
    options->Connection().HostsIndex = 0;
    options->User().Login = QStringLiteral("admin");
    if (!core->Authorization())
      Fail(QStringLiteral("login failed"));
    window = std::make_unique<TfrmMain>(core.get());
    window->SetMessageBoxShow([](QMessageBox::Icon, const QString &) {});
    window->FormDriver()->SetUpdateNotice([](pfrmUpdatesParams) {});
    bool loaded = false;
    // Only for the first load: `loaded` goes with this constructor.
    const auto first = QObject::connect(window.get(), &TfrmMain::TerminalsRefreshed, [&loaded](bool) { loaded = true; });
    window->resize(1200, 800);
    window->show();
    QElapsedTimer clock;
    clock.start();
    while (!loaded && clock.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(first);
    if (!loaded)
      Fail(QStringLiteral("the first load did not finish"));
    SelectMeter();
  }
  ~TSession() {
    window.reset();
    core.reset();
  }

  [[noreturn]] static void Fail(const QString &why) {
    std::fprintf(stderr, "bench_responsiveness: %s\n", qPrintable(why));
    std::exit(1);
  }

  // The first meter with systems, daily report of last month.
  void SelectMeter() {
    for (const TTerminal &t : *window->UI()->Terminals())
      for (const TDevice &d : t.Devices)
        if (!d.Systems.Items.empty() && window->FormDriver()->SetDeviceInTree()(&d) &&
            window->ActivePage() != nullptr) {
          window->SetReportTypeIndex(rtDaily);
          window->RGTypeReportsClick();
          const QDate month = QDate::currentDate().addMonths(-1);
          if (auto *up = window->findChild<QDateTimeEdit *>(QStringLiteral("DTPUp")))
            up->setDateTime(QDateTime(QDate(month.year(), month.month(), 1), QTime(0, 0)));
          return;
        }
    Fail(QStringLiteral("no meter with systems"));
  }
};

std::unique_ptr<TSession> gPlain; // goes before the application does

TSession &Plain() {
  if (!gPlain)
    gPlain = std::make_unique<TSession>(QStringList{});
  return *gPlain;
}

void Report(benchmark::State &state, double worstGap, bool ok) {
  state.counters["longest_gap_ms"] = worstGap;
  state.counters["goal_gap_ms"] = kGoalGapMs;
  if (!ok)
    state.SkipWithError("the operation failed");
}

// Runs `action` under the heartbeat once per iteration; `done` is the
// window's signal that carries the action's result.
template <class Signal, class Action>
void Measure(benchmark::State &state, const char *name, Signal done, Action action) {
  TSession &s = Plain();
  THeartbeat beat;
  double worst = 0;
  bool ok = true;
  QElapsedTimer wall;
  wall.start();
  for (auto _ : state) {
    bool result = false;
    auto c = QObject::connect(s.window.get(), done, [&result](bool r) { result = r; });
    beat.Start();
    action(*s.window);
    worst = std::max(worst, beat.Stop());
    QObject::disconnect(c);
    ok = ok && result;
  }
  if (ok && state.iterations() > 0)
    gFigures[name] = {double(wall.elapsed()) / double(state.iterations()), worst};
  Report(state, worst, ok);
}

void BM_F5(benchmark::State &state) {
  Measure(state, "F5", &TfrmMain::TerminalsRefreshed, [](TfrmMain &window) { window.RequestRefresh(); });
}
BENCHMARK(BM_F5)->Unit(benchmark::kMillisecond)->Iterations(FullOrQuick(3, 1))->UseRealTime();

void BM_DailyReport(benchmark::State &state) {
  Measure(state, "daily report", &TfrmMain::ReportLoaded, [](TfrmMain &window) { window.IBShowReportClick(); });
}
BENCHMARK(BM_DailyReport)->Unit(benchmark::kMillisecond)->Iterations(FullOrQuick(5, 1))->UseRealTime();

// Cancelled after 2 s of a 5 s hold-back: the gap while waiting and the time
// from "Отмена" to the end of the wait.
void BM_StalledReportCancelled(benchmark::State &state) {
  TSession s({QStringLiteral("--delay"), QStringLiteral("1302:5000")});
  THeartbeat beat;
  double worst = 0, cancelToEnd = 0;
  for (auto _ : state) {
    QElapsedTimer clock;
    qint64 cancelledAt = -1;
    QTimer::singleShot(2000, s.window.get(), [&] {
      cancelledAt = clock.elapsed();
      s.window->ServerCalls()->Cancel();
    });
    clock.start();
    beat.Start();
    s.window->IBShowReportClick();
    const qint64 ended = clock.elapsed();
    worst = std::max(worst, beat.Stop());
    cancelToEnd = std::max(cancelToEnd, cancelledAt < 0 ? double(ended) : double(ended - cancelledAt));
  }
  Report(state, worst, true);
  state.counters["cancel_to_end_ms"] = cancelToEnd;
  state.counters["goal_cancel_ms"] = kGoalCancelMs;
}
BENCHMARK(BM_StalledReportCancelled)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The operator's file choice without a dialog.
class TFileChoice : public IPrintOutput {
public:
  explicit TFileChoice(QString path) : FPath(std::move(path)) {}
  bool ChooseFile(const QString &, QString &path) override {
    path = FPath;
    return true;
  }
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}

private:
  QString FPath;
};

// The first iteration starts the office too.
void BM_PrintToFile(benchmark::State &state) {
  TSession &s = Plain();
  bool loaded = false;
  auto c = QObject::connect(s.window.get(), &TfrmMain::ReportLoaded, [&loaded](bool r) { loaded = r; });
  s.window->IBShowReportClick();
  QObject::disconnect(c);
  if (!loaded) {
    state.SkipWithError("the report did not load");
    return;
  }
  QAction *toFile = nullptr;
  for (QMenu *menu : s.window->findChildren<QMenu *>(QStringLiteral("pmPrintPreview")))
    for (QAction *a : menu->actions())
      if (a->objectName() == QLatin1String("mniPrintToFile"))
        toFile = a;
  if (!toFile) {
    state.SkipWithError("no print to file");
    return;
  }
  const QString pdf = s.dir.Path() + QStringLiteral("print.pdf");
  TFileChoice choice(pdf);
  s.window->FormDriver()->SetPrintOutput(&choice);
  THeartbeat beat;
  double worst = 0;
  bool ok = true;
  for (auto _ : state) {
    QFile::remove(pdf);
    beat.Start();
    toFile->trigger();
    worst = std::max(worst, beat.Stop());
    ok = ok && QFileInfo(pdf).size() > 0;
  }
  s.window->FormDriver()->SetPrintOutput(nullptr);
  Report(state, worst, ok);
}
BENCHMARK(BM_PrintToFile)->Unit(benchmark::kMillisecond)->Iterations(FullOrQuick(3, 1))->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gPlain.reset();
  const std::string at = ", " + std::to_string(kTerminals) + " terminals";
  if (auto it = gFigures.find("F5"); it != gFigures.end()) {
    PrintGoal("F5" + at, Fixed(it->second.first, 0, " ms"), "< " + Fixed(kGoalF5Ms, 0, " ms"),
              it->second.first < kGoalF5Ms);
    PrintGoal("F5" + at + ", longest gap", Fixed(it->second.second, 0, " ms"), "< " + Fixed(kGoalF5GapMs, 0, " ms"),
              it->second.second < kGoalF5GapMs);
  }
  if (auto it = gFigures.find("daily report"); it != gFigures.end())
    PrintGoal("daily report" + at + ", longest gap", Fixed(it->second.second, 0, " ms"),
              "< " + Fixed(kGoalGapMs, 0, " ms"), it->second.second < kGoalGapMs);
  return 0;
}
