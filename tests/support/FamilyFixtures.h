#pragma once
// Golden fixtures of the meter families (tests/data/families/<family>/
// <code>-<case>.txt, format in the README there): the answers a decoder
// reads for one report request and the grid they decode to. Used by the
// fixture test and to seed the decoder fuzzer, so nothing here needs gtest.
#include "core/TypesReport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// A table section: its first line and the lines below it, split at '|'.
struct TFixtureTable {
  QStringList Header;
  std::vector<QStringList> Rows;
};

struct TFamilyFixture {
  QString Path; // the file, for messages
  quint8 Code = 0;

  // [request]
  TReportType Type = rtHour;
  double From = 0;
  double To = 0;
  QString SystemName;
  QString SystemType;
  TReportGeneralType General = rgtNone; // summaries: the row layout

  // The answers; the optional ones are absent when the file has no section.
  TFixtureTable Data;                                   // 1302
  std::vector<std::pair<QString, QString>> Units;       // 1301
  std::optional<QStringList> Columns;                   // 1402
  std::optional<std::vector<QStringList>> Params;       // 1304
  std::optional<TFixtureTable> FirstLast;               // 1305

  // [expect], [expect grid], [expect 1304], [expect 1305]
  std::optional<int> Number;
  TFixtureTable Grid;
  std::optional<TFixtureTable> ExpectParams;
  std::optional<std::vector<QStringList>> ExpectFirstLast; // two rows, or none
  bool FirstLastFails = false;
};

// Every *.txt below `root`, sorted.
QStringList FamilyFixtureFiles(const QString &root);
// False with a reason naming the file and line when the file does not parse.
bool LoadFamilyFixture(const QString &path, TFamilyFixture &fixture, QString &error);

// The buffer (item 0) of the answer to `command` as the server writes it;
// empty for a command the fixture has no answer to.
QByteArray FixtureAnswer(const TFamilyFixture &fixture, quint16 command);
// The commands the fixture answers, the data answer first.
std::vector<quint16> FixtureCommands(const TFamilyFixture &fixture);

// How the grid is written in a fixture: a column as "name [unit]" with
// " (hidden)" when not shown, a row label as its date-time with " (no data)"
// when the row has none.
QString FixtureCaption(const TReportColumn &column);
// A summary row is labelled "RID Caption", with " (channel)" for a pulse
// channel's row.
QString FixtureRowLabel(const TReportItem &item, bool general = false);
