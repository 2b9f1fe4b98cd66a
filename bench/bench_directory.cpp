// Full directory load from the demo server over loopback: login, the seven
// directory commands and linking, for a large network.
#include "core/Options.h"
#include "driver/DriverClient.h"
#include "proto/ParseClient.h"
#include "proto/Proto.h"
#include "support/DemoServer.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "Goals.h"
#include "Quick.h"

namespace {
// Runs the demo server as a child process for as long as the object lives. Port 0 lets the system
// choose a free port, which the server reports in its first line: "LISTENING 40123" gives 40123.
// If no such line comes within 30 s, `port` stays 0, and the caller has to check for that.
struct TServer {
  QProcess process;
  quint16 port = 0;
  explicit TServer(int terminals) {
    process.start(TDemoServer::Executable(),
                  {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--terminals"), QString::number(terminals)});
    process.waitForReadyRead(30000);
    QByteArray line = process.readLine().trimmed();
    if (line.startsWith("LISTENING "))
      port = static_cast<quint16>(line.mid(10).toUInt());
  }
  ~TServer() {
    process.terminate();
    process.waitForFinished(5000);
  }
};

// Must equal one of the sizes registered below, or no goal figures are recorded.
const int kGoalTerminals = FullOrQuick(20000, 60);
double gLoadMs = -1, gPeakMb = -1;

// Indexes the address tree by RID, depth first. Inner nodes with a non-zero RID go in as well as
// leaves, and for a repeated RID the node visited last wins.
void CollectLeaves(TAddress *node, QHash<qint32, TAddress *> &leaves) {
  if (node->RID != 0)
    leaves.insert(node->RID, node);
  for (int i = 0; i < node->ChildCount(); ++i)
    CollectLeaves(node->Child(i), leaves);
}

// Linux gives ru_maxrss in KiB, hence the division. It is a high-water mark that never falls, and
// RUSAGE_SELF leaves the server process out.
double PeakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

void DirectoryLoad(benchmark::State &state) {
  const int terminals = static_cast<int>(state.range(0));
  TServer server(terminals);
  if (!server.port) {
    state.SkipWithError("demo server did not start");
    return;
  }
  double baseline = PeakMB();
  size_t devices = 0;
  // Taken after the server is up, so its start is not counted.
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    TOptions options;
    options.User().Login = QStringLiteral("demo");
    options.Connection().Hosts = {TOptionsHost{QStringLiteral("127.0.0.1"), QString::number(server.port)}};
    TClient client;
    client.SetPacketClass([] { return std::make_unique<TPacketClient>(); });
    TDriverClient driver;
    driver.SetClient(&client);
    TTerminals list;
    TAddress root;
    TServiceProviders providers;
    TGroupObjects groups;
    // Login has to come first; the chain stops at the first failure, which LastError() then
    // describes.
    bool ok = driver.ConnectToServer(&options, PasswordDigest(QStringLiteral("demo"))) &&
              driver.GetTerminalsAddress(&root) && driver.GetTerminalsProviders(&providers) &&
              driver.GetTerminalsList(&list) && driver.GetTerminalsGroupsObjects(&groups);
    if (!ok) {
      state.SkipWithError(driver.LastError().toStdString().c_str());
      return;
    }
    QHash<qint32, TAddress *> leaves;
    CollectLeaves(&root, leaves);
    // Holds pointers to the elements of `providers`, so that container must not change until the
    // links are made. The two hashes spare a search through all addresses and providers for each
    // terminal.
    QHash<qint32, TServiceProvider *> byRID;
    for (TServiceProvider &p : providers)
      byRID.insert(p.RID, &p);
    devices = 0;
    for (TTerminal &t : list) {
      // An unknown RID gives a null pointer here, and likewise for the provider.
      t.Address = leaves.value(t._Object.AddressRID);
      t.Provider = byRID.value(t.ServiceProviderRID);
      devices += t.Devices.size();
    }
    benchmark::DoNotOptimize(devices);
  }
  state.counters["devices"] = static_cast<double>(devices);
  state.counters["peak_MB"] = PeakMB();
  // Shows 0 when an earlier, larger load in the same process already set the peak.
  state.counters["peak_growth_MB"] = PeakMB() - baseline;
  state.SetLabel("goal: < 300 ms and < 120 MB at 20000 terminals");
  if (terminals == kGoalTerminals) {
    // The average wall time of a pass, including the release of its objects: 840 ms over 3 passes
    // gives 280 ms.
    gLoadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count() /
              double(state.iterations());
    gPeakMb = PeakMB();
  }
}
} // namespace

// The smaller size runs first because the peak only grows; the other way round, its figure would
// be that of the larger one. Real time is used since much of a load is spent waiting for the
// server.
BENCHMARK(DirectoryLoad)
    ->Arg(FullOrQuick(3000, 30))
    ->Arg(FullOrQuick(20000, 60))
    ->Iterations(FullOrQuick(3, 1))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  QCoreApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gLoadMs >= 0) {
    const std::string label = "directory load, " + std::to_string(kGoalTerminals) + " terminals";
    PrintGoal(label, Fixed(gLoadMs, 0, " ms"), "< 300 ms", gLoadMs < 300);
    PrintGoal(label + ", peak memory", Fixed(gPeakMb, 0, " MB"), "< 120 MB", gPeakMb < 120);
  }
  return 0;
}
