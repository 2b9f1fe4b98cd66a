#pragma once
// The demo server's command line.
#include <QHash>
#include <QString>
#include <QStringList>

// What to do wrong when answering one command number (see README.md).
struct TCommandFaults {
  bool Refuse = false;
  bool Close = false;
  bool Truncate = false;
  bool BadCrc = false;
  bool Empty = false;
  int DelayMs = 0;
};

struct TServerOptions {
  QString Listen = QStringLiteral("127.0.0.1");
  quint16 Port = 1515;
  // The map's geocoder and tiles over HTTP; -1: not served.
  int HttpPort = -1;
  int Terminals = 300;
  quint64 Seed = 1;
  QString UsersFile;
  QString StateFile;
  // The workstation's own version, so that a demo login opens no update
  // notice; --version-text with a newer one shows it.
  QString VersionText = QStringLiteral(ORVENT_VERSION_TEXT);
  bool BlockStart = false;
  QHash<quint16, TCommandFaults> Faults; // by command number

  const TCommandFaults *FaultsFor(quint16 command) const {
    auto it = Faults.constFind(command);
    return it == Faults.constEnd() ? nullptr : &it.value();
  }
};

// The largest network the server agrees to generate.
constexpr int kMaxTerminals = 200000;

enum class TParseResult { Run, Help, Version, Error };

// `args` without the program name. On Error, `message` says in one line
// what is wrong; on Help and Version it holds the text to print.
TParseResult ParseServerOptions(const QStringList &args, TServerOptions &options, QString &message);
