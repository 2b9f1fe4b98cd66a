#pragma once
// The command table of the demo server: one handler per {TypeCommand, Command},
// with the request items it expects. The connection checks the frame, the
// version, the session key and the item types before a handler runs; a
// handler only reads its items and writes the answer buffer (item 0).
#include "Network.h"
#include "ServerOptions.h"
#include "State.h"
#include "Users.h"

#include "core/Stream.h"
#include "proto/AnswerWriter.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <vector>

// The login state of one connection.
struct TSession {
  QString Peer;
  QString Challenge;       // issued by (1,1), used once by (1,2)
  qint32 Key = 0;          // 0 until a login succeeded
  const TUser *User = nullptr;
};

// What every handler may use: the options, users, network and state.
struct TServerContext {
  TServerOptions Options;
  TUsers Users;
  TNetwork Network;
  TServerState State;
  qint64 StartedMs = 0;    // wall clock at start, ms since 1970
  double StartedDays = 0;  // the same as a day count
  std::function<void(const QString &)> Log;

  // Writes the state file; a failure is logged (the change stays in memory).
  bool SaveState();

  // Answers that depend only on the network are built once and reused until
  // the network changes; whoever changes it calls NetworkChanged().
  void NetworkChanged() { FAnswers.clear(); }
  QByteArray CachedAnswer(quint16 command, const std::function<QByteArray()> &build);

private:
  std::map<quint16, QByteArray> FAnswers;
};

struct TReply {
  bool Refused = false;
  QString Reason;     // for the log
  QByteArray Buffer;  // item 0 of the answer

  static TReply Answer(QByteArray buffer) { return {false, {}, std::move(buffer)}; }
  static TReply Answer(TAnswer &answer) { return {false, {}, answer.Take()}; }
  static TReply Refuse(QString reason) { return {true, std::move(reason), {}}; }
};

struct TRequest {
  const TPacketClient &Packet;
  TSession &Session;
  TServerContext &Ctx;

  // A dtString item as text (Windows-1251).
  QString Text(size_t index) const;
  // A dtBuff item, rewound (the item types were checked before).
  TMemoryStream &Buffer(size_t index) const;
};

using THandler = std::function<TReply(TRequest &)>;

struct TCommandSpec {
  quint8 Type = ctRead;
  quint16 Command = 0;
  QString Name;                  // for the log
  std::vector<TDataType> Items;  // the request items, exactly
  bool NeedsSession = true;      // false only for the two login steps
  THandler Handler;
};

class TCommandTable {
public:
  void Add(TCommandSpec spec);
  const TCommandSpec *Find(quint8 type, quint16 command) const;
  size_t Count() const { return FSpecs.size(); }

  // A group of commands that keeps data in the state file lays it over the
  // generated network at start-up through a loader.
  using TStateLoader = std::function<void(TServerContext &)>;
  void AddStateLoader(TStateLoader loader) { FLoaders.push_back(std::move(loader)); }
  void LoadState(TServerContext &ctx) const {
    for (const auto &l : FLoaders)
      l(ctx);
  }

private:
  std::map<std::pair<quint8, quint16>, TCommandSpec> FSpecs;
  std::vector<TStateLoader> FLoaders;
};

// Each group of commands registers its handlers here.
void RegisterSessionCommands(TCommandTable &table);
void RegisterDirectoryCommands(TCommandTable &table);
void RegisterVerificationCommands(TCommandTable &table);
void RegisterContractCommands(TCommandTable &table);
void RegisterAllCommands(TCommandTable &table);
