/*
 * Carries the shared plumbing of the command handlers: saving state, caching built answers,
 * reading request items and looking up commands by type and number. RegisterAllCommands fills the
 * table group by group. The item readers throw EReadError when an item is absent or of another
 * type.
 */
#include "Commands.h"

#include "core/Object.h"
#include "core/TextCodec.h"

bool TServerContext::SaveState() {
  QString error;
  if (State.Save(error))
    return true;
  if (Log)
    Log(QStringLiteral("state not saved: %1").arg(error));
  return false;
}

// The key is the command number without its type, and build runs on the first request after a
// clear.
QByteArray TServerContext::CachedAnswer(quint16 command, const std::function<QByteArray()> &build) {
  auto it = FAnswers.find(command);
  if (it == FAnswers.end())
    it = FAnswers.emplace(command, build()).first;
  return it->second;
}

QString TRequest::Text(size_t index) const {
  if (index >= Packet.Data.size() || Packet.Data[index].DataType != dtString)
    throw EReadError(QStringLiteral("item %1 is not a text").arg(index));
  return FromAnsi(Packet.Data[index].IsString);
}

TMemoryStream &TRequest::Buffer(size_t index) const {
  if (index >= Packet.Data.size() || Packet.Data[index].DataType != dtBuff || !Packet.Data[index].IsBuff)
    throw EReadError(QStringLiteral("item %1 is not a buffer").arg(index));
  TMemoryStream &s = *Packet.Data[index].IsBuff;
  s.Seek(0);
  return s;
}

// The key is copied out before spec is moved from. Adding the same pair again replaces the earlier
// entry.
void TCommandTable::Add(TCommandSpec spec) {
  auto key = std::make_pair(spec.Type, spec.Command);
  FSpecs[key] = std::move(spec);
}

const TCommandSpec *TCommandTable::Find(quint8 type, quint16 command) const {
  auto it = FSpecs.find({type, command});
  return it == FSpecs.end() ? nullptr : &it->second;
}

void RegisterReportCommands(TCommandTable &table); // ReportCommands.cpp

void RegisterAllCommands(TCommandTable &table) {
  RegisterSessionCommands(table);
  RegisterDirectoryCommands(table);
  RegisterVerificationCommands(table);
  RegisterContractCommands(table);
  RegisterReportCommands(table);
}
