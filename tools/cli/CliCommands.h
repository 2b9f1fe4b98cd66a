#pragma once
// The commands of orvent-cli: one function each, registered in a table.
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <vector>

class TDriverClient;

struct TCliContext {
  TDriverClient &driver;
  QStringList args;    // after the command name
  QJsonValue output;   // printed as JSON on success
  QString text;        // printed as it is instead, when set
  QString error;       // printed on failure instead of the driver's LastError
};

struct TCliCommand {
  const char *name;
  const char *usage;
  bool (*run)(TCliContext &);
};

const std::vector<TCliCommand> &CliCommands();

// "--name value" among the command's arguments; empty when absent.
QString CliOption(const QStringList &args, const QString &name);
// Date-times as "dd.MM.yyyy HH:mm:ss".
QJsonValue JsonDateTime(double days);
