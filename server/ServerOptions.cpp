/*
 * Turns the command line into TServerOptions and checks values on the way. Help and version
 * requests are answered before any value is checked, then plain settings are read, then paths with
 * their service defaults, and last the fault switches, which gather in one TCommandFaults per
 * command number. Fields are written as they are parsed, so after an Error the options may be
 * partly changed. A setting that is not given mostly keeps the value the caller passed in.
 */
#include "ServerOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

namespace {

// Both bounds are inclusive and blanks around the number are allowed. `value` changes only on
// success.
bool ParseNumber(const QString &text, qint64 lo, qint64 hi, qint64 &value) {
  bool ok = false;
  qint64 v = text.trimmed().toLongLong(&ok);
  if (!ok || v < lo || v > hi)
    return false;
  value = v;
  return true;
}

} // namespace

TParseResult ParseServerOptions(const QStringList &args, TServerOptions &o, QString &message) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "An emulator of the metering system's server, for demos and tests.\n"
      "Fault switches take a command number C (e.g. 2, 1101); each may be repeated."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  // Registers an option and returns it for later lookups. Without a value name Qt treats it as a
  // plain flag that takes no argument.
  const auto add = [&](const char *name, const char *description, const char *value = nullptr) {
    QCommandLineOption option(QString::fromLatin1(name), QString::fromLatin1(description));
    if (value)
      option.setValueName(QString::fromLatin1(value));
    parser.addOption(option);
    return option;
  };
  const auto listen = add("listen", "Address to listen on (default 127.0.0.1).", "ADDR");
  const auto port = add("port", "Port (default 1515; 0 picks a free one).", "N");
  const auto httpPort = add("http-port",
                            "Also serve the map's geocoder and tiles over HTTP on N (0 picks a free one; "
                            "announced as HTTP-LISTENING N).",
                            "N");
  const auto terminals = add("terminals", "Terminals in the generated network (default 300).", "N");
  const auto seed = add("seed", "Seed of the generated network (default 1).", "S");
  const auto users = add("users",
                         "Users file (default: demo/demo and admin/admin; as a service, users.json in "
                         "$STATE_DIRECTORY when it exists).",
                         "FILE");
  const auto state = add("state",
                         "JSON file keeping what workstations write (as a service, state.json in "
                         "$STATE_DIRECTORY).",
                         "FILE");
  const auto versionText = add("version-text",
                               "Server version announced to workstations (default " ORVENT_VERSION_TEXT
                               ", the workstation's own; a newer one opens its update notice).",
                               "TEXT");
  const auto blockStart = add("block-start", "Announce the version as mandatory.");
  const auto refuse = add("refuse", "Answer C with a refusal.", "C");
  const auto close = add("close", "Close the connection instead of answering C.", "C");
  const auto truncate = add("truncate", "Announce the whole answer to C, send half of it, close.", "C");
  const auto badCrc = add("bad-crc", "Corrupt the checksum of the answer to C.", "C");
  const auto delay = add("delay", "Answer C after MS milliseconds.", "C:MS");
  const auto empty = add("empty", "Answer C with no data items.", "C");

  const auto fail = [&](const QString &text) {
    message = text;
    return TParseResult::Error;
  };
  // parse() reports errors instead of printing and exiting as process() would, so the caller
  // decides what to do. It skips the first entry as the program name, which `args` lacks, hence
  // the one put in front.
  if (!parser.parse(QStringList{QStringLiteral("orvent-demo-server")} + args))
    return fail(parser.errorText());
  if (parser.isSet(help)) {
    message = parser.helpText();
    // helpText() shows the path the program was started by. The word after the first colon is
    // replaced, so "Usage: ./bin/x [options]" reads "Usage: orvent-demo-server [options]".
    message.replace(QRegularExpression(QStringLiteral("^(\\S+: )\\S+")), QStringLiteral("\\1orvent-demo-server"));
    return TParseResult::Help;
  }
  if (parser.isSet(version)) {
    message = QStringLiteral("orvent-demo-server " ORVENT_VERSION_TEXT "\n");
    return TParseResult::Version;
  }
  if (!parser.positionalArguments().isEmpty())
    return fail(QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first()));

  qint64 n = 0;
  if (parser.isSet(listen)) {
    const QString value = parser.value(listen);
    // Only literal addresses pass; a host name is not looked up, so "localhost" is an error.
    if (QHostAddress(value).isNull())
      return fail(QStringLiteral("--listen: not an IP address: %1").arg(value));
    o.Listen = value;
  }
  if (parser.isSet(port)) {
    if (!ParseNumber(parser.value(port), 0, 65535, n))
      return fail(QStringLiteral("--port: expected 0..65535, got %1").arg(parser.value(port)));
    o.Port = static_cast<quint16>(n);
  }
  if (parser.isSet(httpPort)) {
    // The lower bound is 0 because -1 in HttpPort means not served; that state is reached only by
    // leaving the option out.
    if (!ParseNumber(parser.value(httpPort), 0, 65535, n))
      return fail(QStringLiteral("--http-port: expected 0..65535, got %1").arg(parser.value(httpPort)));
    o.HttpPort = static_cast<int>(n);
  }
  if (parser.isSet(terminals)) {
    if (!ParseNumber(parser.value(terminals), 0, kMaxTerminals, n))
      return fail(
          QStringLiteral("--terminals: expected 0..%1, got %2").arg(kMaxTerminals).arg(parser.value(terminals)));
    o.Terminals = static_cast<int>(n);
  }
  if (parser.isSet(seed)) {
    bool ok = false;
    // Not ParseNumber, which is signed: a seed may use the full unsigned 64 bits.
    quint64 s = parser.value(seed).trimmed().toULongLong(&ok);
    if (!ok)
      return fail(QStringLiteral("--seed: not a number: %1").arg(parser.value(seed)));
    o.Seed = s;
  }
  // Under systemd (StateDirectory=) the state and the users live in the
  // service's own folder unless the command line says otherwise.
  const QString serviceDir = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
  // The service's users file is used only if it exists, so that the built-in users remain
  // otherwise. The state path below needs no such test, since TServerState::Load accepts a missing
  // file and Save creates it.
  if (parser.isSet(users))
    o.UsersFile = parser.value(users);
  else if (!serviceDir.isEmpty() && QFileInfo::exists(QDir(serviceDir).filePath(QStringLiteral("users.json"))))
    o.UsersFile = QDir(serviceDir).filePath(QStringLiteral("users.json"));
  if (parser.isSet(state))
    o.StateFile = parser.value(state);
  else if (!serviceDir.isEmpty())
    o.StateFile = QDir(serviceDir).filePath(QStringLiteral("state.json"));
  if (parser.isSet(versionText))
    o.VersionText = parser.value(versionText);
  // Set in either case, so unlike the settings above it does not keep the caller's value when the
  // flag is absent.
  o.BlockStart = parser.isSet(blockStart);

  // Uses the outer `n` as scratch space, so `n` holds nothing worth keeping after a call.
  const auto command = [&](const QString &text, quint16 &number) {
    if (!ParseNumber(text, 0, 65535, n))
      return false;
    number = static_cast<quint16>(n);
    return true;
  };
  // Walks the option objects by address, which lets the branches below tell the switches apart by
  // comparing pointers. A new switch needs an entry here and its own branch, or it falls into the
  // last one and sets Empty.
  for (const QCommandLineOption *fault : {&refuse, &close, &truncate, &badCrc, &empty}) {
    const QString name = fault->names().first();
    for (const QString &value : parser.values(*fault)) {
      quint16 c = 0;
      if (!command(value, c))
        return fail(QStringLiteral("--%1: expected a command number 0..65535, got %2").arg(name, value));
      // Creates the entry on first use and finds it again later, so switches for one command add
      // up: "--bad-crc 2 --delay 2:500" leaves a single entry for 2 with BadCrc set and DelayMs
      // 500.
      TCommandFaults &f = o.Faults[c];
      if (fault == &refuse)
        f.Refuse = true;
      else if (fault == &close)
        f.Close = true;
      else if (fault == &truncate)
        f.Truncate = true;
      else if (fault == &badCrc)
        f.BadCrc = true;
      else
        f.Empty = true;
    }
  }
  for (const QString &value : parser.values(delay)) {
    qint64 ms = 0;
    quint16 c = 0;
    // "1101:2500" gives command 1101 and 2500 ms. Everything after the first colon must be one
    // number, so "2:3:4" fails on "3:4". If a command is repeated, the last delay wins.
    if (!value.contains(QLatin1Char(':')) || !ParseNumber(value.section(QLatin1Char(':'), 1), 0, 600000, ms) ||
        !command(value.section(QLatin1Char(':'), 0, 0), c))
      return fail(QStringLiteral("--delay: expected C:MS with C 0..65535 and MS 0..600000, got %1").arg(value));
    o.Faults[c].DelayMs = static_cast<int>(ms);
  }
  return TParseResult::Run;
}
