#include "ServerOptions.h"

#include <QHostAddress>

namespace {

const char kUsage[] =
    "Usage: orvent-demo-server [options]\n"
    "  --listen ADDR        address to listen on (default 127.0.0.1)\n"
    "  --port N             port (default 1515; 0 picks a free one)\n"
    "  --http-port N        also serve the map's geocoder and tiles over HTTP on N (0 picks a\n"
    "                       free one; announced as HTTP-LISTENING N)\n"
    "  --terminals N        terminals in the generated network (default 300)\n"
    "  --seed S             seed of the generated network (default 1)\n"
    "  --users FILE         users file (default: demo/demo and admin/admin)\n"
    "  --state FILE         JSON file keeping what workstations write\n"
    "  --version-text TEXT  server version announced to workstations (default " ORVENT_VERSION_TEXT ",\n"
    "                       the workstation's own; a newer one opens its update notice)\n"
    "  --block-start        announce the version as mandatory\n"
    "Fault switches, C is a command number (e.g. 2, 1101); each may be repeated:\n"
    "  --refuse C           answer C with a refusal\n"
    "  --close C            close the connection instead of answering C\n"
    "  --truncate C         announce the whole answer to C, send half of it, close\n"
    "  --bad-crc C          corrupt the checksum of the answer to C\n"
    "  --delay C:MS         answer C after MS milliseconds\n"
    "  --empty C            answer C with no data items\n"
    "  --help               this text\n";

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
  auto fail = [&](const QString &text) {
    message = text + QStringLiteral("\n\n") + QString::fromLatin1(kUsage);
    return TParseResult::Error;
  };
  for (qsizetype i = 0; i < args.size(); ++i) {
    QString name = args[i];
    QString value;
    bool inlineValue = false;
    if (name.startsWith(QLatin1String("--")) && name.contains(QLatin1Char('='))) {
      value = name.section(QLatin1Char('='), 1);
      name = name.section(QLatin1Char('='), 0, 0);
      inlineValue = true;
    }
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
      message = QString::fromLatin1(kUsage);
      return TParseResult::Help;
    }
    if (name == QLatin1String("--block-start")) {
      o.BlockStart = true;
      continue;
    }
    static const QStringList withValue = {
        QStringLiteral("--listen"),  QStringLiteral("--port"),     QStringLiteral("--http-port"),
        QStringLiteral("--terminals"),
        QStringLiteral("--seed"),    QStringLiteral("--users"),    QStringLiteral("--state"),
        QStringLiteral("--version-text"), QStringLiteral("--refuse"), QStringLiteral("--close"),
        QStringLiteral("--truncate"), QStringLiteral("--bad-crc"), QStringLiteral("--delay"),
        QStringLiteral("--empty")};
    if (!withValue.contains(name))
      return fail(QStringLiteral("unknown option: %1").arg(args[i]));
    if (!inlineValue) {
      if (i + 1 >= args.size())
        return fail(QStringLiteral("option %1 needs a value").arg(name));
      value = args[++i];
    }

    qint64 n = 0;
    if (name == QLatin1String("--listen")) {
      if (QHostAddress(value).isNull())
        return fail(QStringLiteral("--listen: not an IP address: %1").arg(value));
      o.Listen = value;
    } else if (name == QLatin1String("--port")) {
      if (!ParseNumber(value, 0, 65535, n))
        return fail(QStringLiteral("--port: expected 0..65535, got %1").arg(value));
      o.Port = static_cast<quint16>(n);
    } else if (name == QLatin1String("--http-port")) {
      if (!ParseNumber(value, 0, 65535, n))
        return fail(QStringLiteral("--http-port: expected 0..65535, got %1").arg(value));
      o.HttpPort = static_cast<int>(n);
    } else if (name == QLatin1String("--terminals")) {
      if (!ParseNumber(value, 0, kMaxTerminals, n))
        return fail(QStringLiteral("--terminals: expected 0..%1, got %2").arg(kMaxTerminals).arg(value));
      o.Terminals = static_cast<int>(n);
    } else if (name == QLatin1String("--seed")) {
      bool ok = false;
      quint64 s = value.trimmed().toULongLong(&ok);
      if (!ok)
        return fail(QStringLiteral("--seed: not a number: %1").arg(value));
      o.Seed = s;
    } else if (name == QLatin1String("--users")) {
      o.UsersFile = value;
    } else if (name == QLatin1String("--state")) {
      o.StateFile = value;
    } else if (name == QLatin1String("--version-text")) {
      o.VersionText = value;
    } else {
      QString commandText = value;
      qint64 delay = 0;
      if (name == QLatin1String("--delay")) {
        if (!value.contains(QLatin1Char(':')) ||
            !ParseNumber(value.section(QLatin1Char(':'), 1), 0, 600000, delay))
          return fail(QStringLiteral("--delay: expected C:MS with MS 0..600000, got %1").arg(value));
        commandText = value.section(QLatin1Char(':'), 0, 0);
      }
      if (!ParseNumber(commandText, 0, 65535, n))
        return fail(QStringLiteral("%1: expected a command number 0..65535, got %2").arg(name, value));
      TCommandFaults &f = o.Faults[static_cast<quint16>(n)];
      if (name == QLatin1String("--refuse"))
        f.Refuse = true;
      else if (name == QLatin1String("--close"))
        f.Close = true;
      else if (name == QLatin1String("--truncate"))
        f.Truncate = true;
      else if (name == QLatin1String("--bad-crc"))
        f.BadCrc = true;
      else if (name == QLatin1String("--empty"))
        f.Empty = true;
      else
        f.DelayMs = static_cast<int>(delay);
    }
  }
  return TParseResult::Run;
}
