// orvent-demo-server: an emulator of the system's server for demos and tests.
#include "Commands.h"
#include "HttpStandIn.h"
#include "Server.h"

#include "core/FormatSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes to end 1 and the notifier in main reads end 0; a handler gets no
// context argument, so the pair has to be global.
int gSignalPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions, so it just writes one byte; the
// notifier's slot then does the Qt work inside the event loop.
void OnSignal(int) {
  char c = 1;
  [[maybe_unused]] auto n = ::write(gSignalPipe[1], &c, 1);
}

void LogLine(const QString &text) {
  QByteArray line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toUtf8() +
                    text.toUtf8() + '\n';
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
}

} // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("orvent-demo-server"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVENT_VERSION_TEXT));

  TServerContext ctx;
  QString message;
  // Help and version text goes to stdout with code 0; a bad option goes to stderr with code 2.
  switch (ParseServerOptions(QCoreApplication::arguments().mid(1), ctx.Options, message)) {
  case TParseResult::Help:
  case TParseResult::Version:
    std::fputs(message.toLocal8Bit().constData(), stdout);
    return 0;
  case TParseResult::Error:
    std::fprintf(stderr, "orvent-demo-server: %s (see --help)\n", message.toLocal8Bit().constData());
    return 2;
  case TParseResult::Run:
    break;
  }
  ctx.Log = LogLine;

  QString error;
  // Without a users file the built-in users serve; a file that fails to load ends the program
  // before a socket is opened.
  if (ctx.Options.UsersFile.isEmpty()) {
    ctx.Users = TUsers::BuiltIn();
  } else if (!ctx.Users.Load(ctx.Options.UsersFile, error)) {
    std::fprintf(stderr, "orvent-demo-server: %s\n", error.toLocal8Bit().constData());
    return 2;
  }
  ctx.State = TServerState(ctx.Options.StateFile);
  if (!ctx.State.Load(error)) {
    std::fprintf(stderr, "orvent-demo-server: %s\n", error.toLocal8Bit().constData());
    return 2;
  }

  QElapsedTimer timer;
  timer.start();
  // Wall time and CPU time both start here, so the figures logged below cover generating the
  // network, registering the commands and loading their state.
  const std::clock_t cpuStart = std::clock();
  ctx.StartedMs = QDateTime::currentMSecsSinceEpoch();
  ctx.StartedDays = NowDays();
  TNetworkOptions netOptions;
  netOptions.Seed = ctx.Options.Seed;
  netOptions.Terminals = ctx.Options.Terminals;
  ctx.Network = TNetwork::Generate(netOptions);

  TCommandTable table;
  RegisterAllCommands(table);
  // Comes after ctx.State is loaded and ctx.Network generated, because the commands receive the
  // context that holds both.
  table.LoadState(ctx);

  size_t channels = 0;
  for (const TNetDevice &d : ctx.Network.Devices)
    channels += d.Channels.size();
  LogLine(QStringLiteral("network of seed %1: %2 terminals, %3 meters, %4 pulse channels, %5 addresses, "
                         "%6 providers (%7 ms, cpu %8 ms)")
              .arg(ctx.Options.Seed)
              .arg(ctx.Network.Terminals.size())
              .arg(ctx.Network.Devices.size())
              .arg(channels)
              .arg(ctx.Network.Addresses.size())
              .arg(ctx.Network.Providers.size())
              .arg(timer.elapsed())
              .arg(static_cast<qint64>((std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC)));

  TProtocolServer server(ctx, table);
  // Failing to listen returns 1, which a script can tell from the 2 of bad options, users or
  // state.
  if (!server.Listen(error)) {
    std::fprintf(stderr, "orvent-demo-server: %s\n", error.toLocal8Bit().constData());
    return 1;
  }

  THttpStandIn http;
  // A negative HttpPort leaves the HTTP side switched off.
  if (ctx.Options.HttpPort >= 0 &&
      !http.Listen(QHostAddress(ctx.Options.Listen), static_cast<quint16>(ctx.Options.HttpPort), error)) {
    std::fprintf(stderr, "orvent-demo-server: %s\n", error.toLocal8Bit().constData());
    return 1;
  }

  // SIGTERM and SIGINT end the event loop from inside it.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalPipe) != 0) {
    std::perror("orvent-demo-server: socketpair");
    return 1;
  }
  QSocketNotifier notifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] {
    char c;
    // Takes the byte out of the socket; left there, it would make the notifier fire again.
    [[maybe_unused]] auto n = ::read(gSignalPipe[0], &c, 1);
    QCoreApplication::quit();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // System calls interrupted by the signal are restarted instead of failing with EINTR.
  sa.sa_flags = SA_RESTART;
  // Installed only after the socket pair exists, so the handler has a valid descriptor to write
  // to.
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Writing to a connection the client has closed then fails with EPIPE instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  if (ctx.Options.HttpPort >= 0) {
    std::printf("HTTP-LISTENING %u\n", static_cast<unsigned>(http.Port()));
    LogLine(QStringLiteral("map geocoder and tiles on http://%1:%2/").arg(ctx.Options.Listen).arg(http.Port()));
  }
  std::printf("LISTENING %u\n", static_cast<unsigned>(server.Port()));
  // Stdout is buffered when it goes to a pipe; without the flush a waiting script would not see
  // the port while the loop runs.
  std::fflush(stdout);
  LogLine(QStringLiteral("listening on %1:%2").arg(ctx.Options.Listen).arg(server.Port()));

  int rc = app.exec();
  // Reached once the event loop has ended, which is where SIGTERM and SIGINT lead.
  ctx.SaveState();
  LogLine(QStringLiteral("stopped"));
  return rc;
}
