/*
 * Turns a fixture text file into a TFamilyFixture, and that into the binary answers a server would
 * give. LoadFamilyFixture takes the code from the file name and hands the lines to TParser, which
 * fills the fixture section by section and then checks that the sections fit together.
 * FixtureAnswer writes one answer from the parsed data and leans on those checks, so the fixture
 * has to be loaded successfully first. FixtureCaption and FixtureRowLabel put a decoded grid into
 * the notation of the expected one.
 */
#include "support/FamilyFixtures.h"

#include "core/FormatSettings.h"
#include "proto/AnswerWriter.h"
#include "proto/Commands.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Empty cells are kept: "a | | b" gives "a", "" and "b", and a closing '|' would add one more
// empty cell.
QStringList Cells(const QString &line) {
  QStringList out = line.split(QLatin1Char('|'));
  for (QString &c : out)
    c = c.trimmed();
  return out;
}

struct TParser {
  TFamilyFixture &F;
  QString &Error;
  // Counts from 1 while lines are read; 0 makes Fail name only the file.
  int Line = 0;

  // The result is always false, so callers can write "return Fail(...)" or "ok || Fail(...)".
  bool Fail(const QString &why) {
    Error = Line > 0 ? QStringLiteral("%1:%2: %3").arg(F.Path).arg(Line).arg(why)
                     : QStringLiteral("%1: %2").arg(F.Path, why);
    return false;
  }

  bool Date(const QString &text, double &days) {
    return TryStrToDateTime(text, days) || Fail(QStringLiteral("not a date: ") + text);
  }

  bool Request(const QString &key, const QString &value) {
    if (key == QLatin1String("type")) {
      // The position in this list is cast to TReportType, so the order has to follow the enum's
      // values: "day" becomes 1.
      static const QStringList types = {"hour", "day", "month", "any"};
      const qsizetype t = types.indexOf(value);
      if (t < 0)
        return Fail(QStringLiteral("type is hour, day, month or any"));
      F.Type = static_cast<TReportType>(t);
      return true;
    }
    if (key == QLatin1String("from"))
      return Date(value, F.From);
    if (key == QLatin1String("to"))
      return Date(value, F.To);
    if (key == QLatin1String("system")) {
      F.SystemName = value;
      return true;
    }
    if (key == QLatin1String("general")) {
      // A summary report: rows keyed by meter and caption, not by time.
      static const QStringList kinds = {"heat", "electricity", "water"};
      // Runs parallel to kinds: entry k of one belongs to entry k of the other.
      static const TReportGeneralType types[] = {rgtForHeatMeter, rgtForElectricMeter, rgtForWaterMeter};
      const qsizetype k = kinds.indexOf(value);
      if (k < 0)
        return Fail(QStringLiteral("general is heat, electricity or water"));
      F.General = types[k];
      return true;
    }
    if (key == QLatin1String("system type")) {
      F.SystemType = value;
      return true;
    }
    return Fail(QStringLiteral("unknown request key: ") + key);
  }

  bool Expect(const QString &key, const QString &value) {
    if (key == QLatin1String("number")) {
      bool ok = false;
      F.Number = value.toInt(&ok);
      return ok || Fail(QStringLiteral("number is an integer"));
    }
    return Fail(QStringLiteral("unknown expect key: ") + key);
  }

  // A line of a table section: the first one is its header.
  static void TableLine(TFixtureTable &t, bool &started, const QString &line) {
    if (!started) {
      t.Header = Cells(line);
      started = true;
    } else {
      t.Rows.push_back(Cells(line));
    }
  }

  bool Parse(const QStringList &lines) {
    QString section;
    bool started = false;
    // Where the lines of a table section go; null for sections that have their own line format.
    TFixtureTable *table = nullptr;
    // Collected here and copied into the fixture's optionals at the end, only if their section was
    // seen.
    TFixtureTable params, firstLast;
    QSet<QString> seen;
    for (const QString &raw : lines) {
      ++Line;
      const QString line = raw.trimmed();
      if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
        continue;
      // Tested before the section's own format, so a table row that begins with '[' and ends with
      // ']' would be taken for a section.
      if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
        section = line.mid(1, line.size() - 2).trimmed();
        static const QStringList known = {"request", "1302", "1301", "1402", "1304", "1305",
                                          "expect", "expect grid", "expect 1304", "expect 1305"};
        if (!known.contains(section))
          return Fail(QStringLiteral("unknown section [%1]").arg(section));
        if (seen.contains(section))
          return Fail(QStringLiteral("section [%1] twice").arg(section));
        seen.insert(section);
        started = false;
        table = section == QLatin1String("1302")          ? &F.Data
                : section == QLatin1String("expect grid") ? &F.Grid
                : section == QLatin1String("expect 1304") ? &params
                : section == QLatin1String("1305")        ? &firstLast
                                                          : nullptr;
        // The optional is created at the section's header, so that a section without lines differs
        // from one that is absent.
        if (section == QLatin1String("1402"))
          F.Columns.emplace();
        else if (section == QLatin1String("1304"))
          F.Params.emplace();
        else if (section == QLatin1String("expect 1305"))
          F.ExpectFirstLast.emplace();
        continue;
      }
      if (section.isEmpty())
        return Fail(QStringLiteral("text before the first section"));
      if (table) {
        TableLine(*table, started, line);
      } else if (section == QLatin1String("request") || section == QLatin1String("expect")) {
        // Split at the first '=', so the value may contain more of them: "system = a=b" gives
        // "a=b".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
          return Fail(QStringLiteral("expected key = value"));
        const QString key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        if (!(section == QLatin1String("request") ? Request(key, value) : Expect(key, value)))
          return false;
      } else if (section == QLatin1String("1301")) {
        const QStringList c = Cells(line);
        if (c.size() != 2)
          return Fail(QStringLiteral("a unit line is name | unit"));
        F.Units.emplace_back(c[0], c[1]);
      } else if (section == QLatin1String("1402")) {
        *F.Columns += Cells(line);
      } else if (section == QLatin1String("1304")) {
        F.Params->push_back(Cells(line));
      } else if (section == QLatin1String("expect 1305")) {
        if (line == QLatin1String("fails"))
          F.FirstLastFails = true;
        else
          F.ExpectFirstLast->push_back(Cells(line));
      }
    }
    // The checks from here on concern the whole file, so their messages carry no line number.
    Line = 0;
    for (const char *required : {"request", "1302", "1301", "expect grid"})
      if (!seen.contains(QString::fromLatin1(required)))
        return Fail(QStringLiteral("no [%1] section").arg(QString::fromLatin1(required)));
    if (seen.contains(QStringLiteral("1304")) != seen.contains(QStringLiteral("expect 1304")))
      return Fail(QStringLiteral("[1304] and [expect 1304] go together"));
    if (seen.contains(QStringLiteral("1305")) != seen.contains(QStringLiteral("expect 1305")))
      return Fail(QStringLiteral("[1305] and [expect 1305] go together"));
    if (seen.contains(QStringLiteral("expect 1304")))
      F.ExpectParams = params;
    if (seen.contains(QStringLiteral("1305")))
      F.FirstLast = firstLast;
    if (F.ExpectFirstLast && !F.FirstLastFails && !F.ExpectFirstLast->empty() && F.ExpectFirstLast->size() != 2)
      return Fail(QStringLiteral("[expect 1305] is \"fails\", nothing, or the first and the last row"));
    // A data table whose rows do not fit the header is not an answer the
    // server sends; malformed answers are tested by hand.
    for (const TFixtureTable *t : {&F.Data, F.FirstLast ? &*F.FirstLast : nullptr}) {
      if (!t)
        continue;
      // Cells gives at least one cell for any line, so an empty header means that the section had
      // no lines at all.
      if (t->Header.isEmpty())
        return Fail(QStringLiteral("a table answer needs its header line"));
      for (const QStringList &row : t->Rows)
        if (row.size() != t->Header.size())
          return Fail(QStringLiteral("a row of %1 cells under a header of %2").arg(row.size()).arg(t->Header.size()));
    }
    return true;
  }
};

// Column count, row count with the header included, then the texts row by row: 3 columns and 2
// rows write 3, 3 and 9 texts. Rows carry no length of their own, so each must be as long as the
// header, which Parse has checked.
void WriteTable(TAnswer &b, const TFixtureTable &t) {
  b.Integer(static_cast<qint32>(t.Header.size()));
  b.Integer(static_cast<qint32>(t.Rows.size() + 1));
  for (const QString &h : t.Header)
    b.Text(h);
  for (const QStringList &row : t.Rows)
    for (const QString &cell : row)
      b.Text(cell);
}

} // namespace

QStringList FamilyFixtureFiles(const QString &root) {
  QStringList files;
  QDirIterator it(root, {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext())
    files << it.next();
  // QDirIterator returns files in no fixed order, so without this the order could differ between
  // machines.
  files.sort();
  return files;
}

bool LoadFamilyFixture(const QString &path, TFamilyFixture &fixture, QString &error) {
  // Parse appends to the fixture's lists, so a reused fixture would otherwise keep its old rows.
  fixture = TFamilyFixture{};
  fixture.Path = path;
  // Up to three digits, a '-' and at least one more character: "031-day.txt" gives code 31. Values
  // above 255 are refused because Code is a quint8, so "300-day.txt" fails.
  static const QRegularExpression name(QStringLiteral("^(\\d{1,3})-[^/]+\\.txt$"));
  const auto m = name.match(QFileInfo(path).fileName());
  if (!m.hasMatch() || m.captured(1).toInt() > 255) {
    error = path + QStringLiteral(": the name is <code>-<case>.txt");
    return false;
  }
  fixture.Code = static_cast<quint8>(m.captured(1).toInt());
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    error = path + QStringLiteral(": ") + f.errorString();
    return false;
  }
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  return TParser{fixture, error}.Parse(lines);
}

// Every answer of a fixture is written here, in the layouts the server uses.
QByteArray FixtureAnswer(const TFamilyFixture &f, quint16 command) {
  TAnswer b;
  switch (command) {
  case cmdReportData:
    WriteTable(b, f.Data);
    break;
  case cmdReportUnits:
    // An unused count, then the pairs' count and the pairs.
    b.Integer(static_cast<qint32>(f.Units.size()));
    b.Integer(static_cast<qint32>(f.Units.size()));
    for (const auto &[n, unit] : f.Units)
      b.Text(n).Text(unit);
    break;
  case cmdColumns:
    if (!f.Columns)
      return {};
    // As with the units, the count goes out twice: two columns write 2, 2 and the two names.
    b.Integer(static_cast<qint32>(f.Columns->size()));
    b.Integer(static_cast<qint32>(f.Columns->size()));
    for (const QString &c : *f.Columns)
      b.Text(c);
    break;
  case cmdReportParams:
    if (!f.Params)
      return {};
    // Only the number of records is written, not the length of each, so the reader must know how
    // many texts a record has.
    b.Integer(static_cast<qint32>(f.Params->size()));
    for (const QStringList &record : *f.Params)
      for (const QString &text : record)
        b.Text(text);
    break;
  case cmdReportLastData:
    if (!f.FirstLast)
      return {};
    WriteTable(b, *f.FirstLast);
    break;
  default:
    return {};
  }
  return b.Take();
}

// Tests the same optionals as FixtureAnswer, so each command listed here has an answer there; a
// new command has to be added in both.
std::vector<quint16> FixtureCommands(const TFamilyFixture &f) {
  std::vector<quint16> out = {cmdReportData, cmdReportUnits};
  if (f.Columns)
    out.push_back(cmdColumns);
  if (f.Params)
    out.push_back(cmdReportParams);
  if (f.FirstLast)
    out.push_back(cmdReportLastData);
  return out;
}

QString FixtureCaption(const TReportColumn &column) {
  QString out = column.Name;
  if (!column.Value.isEmpty())
    out += QStringLiteral(" [%1]").arg(column.Value);
  if (!column.Show)
    out += QStringLiteral(" (hidden)");
  return out;
}

QString FixtureRowLabel(const TReportItem &item, bool general) {
  // Trimming drops the space left by an empty caption, so RID 7 alone gives "7".
  QString out = general ? (QString::number(item.RID) + QLatin1Char(' ') + item.Caption).trimmed()
                        : DateTimeToStr(item.DateTime);
  // The marks follow in this order: "7 Pump (channel) (no data)".
  if (general && item.IsPulseChannel)
    out += QStringLiteral(" (channel)");
  if (item.Status == rdsNoData)
    out += QStringLiteral(" (no data)");
  return out;
}
