#pragma once
// The commands of orvent-cli: one function each. A command's source
// registers it with ORVENT_CLI_COMMAND, so a new command is a new file.
#include "core/SelfRegister.h"
#include "print/Print.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <any>
#include <vector>

class TDriverClient;

struct TCliContext {
  TDriverClient &driver;
  QStringList args;    // after the command name
  QJsonValue output;   // printed as JSON on success
  QString text;        // printed as it is instead, when set
  QString error;       // printed on failure instead of the driver's LastError
  std::any prepared;   // what the command's check made of its input for run
};

struct TCliCommand {
  const char *name;
  const char *usage;
  bool (*run)(TCliContext &);
  // Runs before the connection is made: a false result (with `error`) is a
  // usage error, exit 2, and nothing is asked of the server.
  bool (*check)(TCliContext &) = nullptr;
};

// Every registered command, in the order the program started them.
const std::vector<TCliCommand> &CliCommands();
void RegisterCliCommand(const TCliCommand &command);
// Put once per command, at namespace scope in its source:
// ORVENT_CLI_COMMAND("report", "report --device RID ...", Report)
// The usage is also the list of what the command accepts (CliArguments.cpp):
// "--name PLACEHOLDER" takes a value of the placeholder's form (RID, a
// number; YYYY-MM-DD, a date; DATE, a date with an optional THH:MM[:SS];
// a|b|c, one of the words; 1..8, a number in range; RID,... and RID:NAME,...,
// lists; anything else, any text), "--name" alone is a switch, and
// "(the options of NAME)" accepts the options of command NAME too.
#define ORVENT_CLI_COMMAND(name, usage, run) ORVENT_AT_STARTUP(RegisterCliCommand(TCliCommand{name, usage, run}))
// The same with a check of the command's own input made before connecting.
#define ORVENT_CLI_COMMAND_CHECKED(name, usage, run, check)                                                      \
  ORVENT_AT_STARTUP(RegisterCliCommand(TCliCommand{name, usage, run, check}))

// An option of a command as its usage declares it; no placeholders for a switch.
struct TCliOptionSpec {
  QString Name;
  QStringList Placeholders;
};
QList<TCliOptionSpec> CliUsageOptions(const QString &usage);
// "--name=value" as "--name value".
QStringList SplitCliAssignments(const QStringList &args);
// The first fault of a command's arguments (an option it does not accept, a
// value missing or of the wrong form, a stray word, an option twice) as one
// line; empty when there is none.
QString CheckCliArguments(const TCliCommand &command, const QStringList &args);
// The years a date of the command line may name.
constexpr int kCliFirstYear = 1990, kCliLastYear = 2100;

// "--name value" among the command's arguments; empty when absent.
QString CliOption(const QStringList &args, const QString &name);
// Date-times as "dd.MM.yyyy HH:mm:ss".
QJsonValue JsonDateTime(double days);

// Every leaf of the address tree by its identifier.
void CollectLeaves(TAddress *node, QHash<qint32, TAddress *> &leaves);
// Points each terminal at its address leaf (the printed page shows it).
void LinkAddresses(TAddress &root, TTerminals &terminals);
// The meter of --device RID and its system (--system NAME, else the first),
// from the terminal list. The terminals must outlive the pointers.
// `reports`: the meter's reports are asked for, so a model whose reports
// this version does not decode is refused before its system is looked at.
bool FindMeter(TCliContext &c, TTerminals &terminals, TDevice *&device, TDeviceSystem *&system,
               bool reports = false);
// --option YYYY-MM-DD as a day count; absent and not required leaves `days`.
bool CliDate(TCliContext &c, const QString &option, bool required, double &days);
// --type hour|day|month|any.
bool ReportType(TCliContext &c, TReportType &type);
// Columns as {Name, Value, Show}; items as {DateTime, Status, Strings}.
QJsonArray ColumnsJson(const TReportColumns &columns);
QJsonObject ItemJson(const TReportItem &item);
// Whether the command line answers a layout's question "Yes"
// (--yes, or the layouts' own words --volume and --extended).
bool CliYes(const QStringList &args);

// print --summary: the summary report of `summary`'s selection to --pdf
// FILE (CliSummary.cpp).
bool PrintSummary(TCliContext &c);

// Print to file without a dialog: the file is the one on the command line;
// a layout's question gets the command line's answer.
class TCliPrintOutput : public IPrintOutput {
public:
  TCliPrintOutput(const QString &path, bool yes) : FPath(path), FYes(yes) {}
  bool ChooseFile(const QString &defaultName, QString &path) override;
  void ShowPreview(const QString &, const QString &, const TOptionsPrint &) override {}
  bool AskYesNo(const QString &) override { return FYes; }

private:
  QString FPath;
  bool FYes = false;
};
