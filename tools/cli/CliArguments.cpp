// A command's arguments checked against its usage line before anything is
// asked of the server: the usage shown by --help is the one list of what a
// command accepts, so a new option is declared by writing it there.
#include "CliCommands.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

// One word of a usage line without the brackets that only group it:
// "[--to" is "--to", "YYYY-MM-DD]" is "YYYY-MM-DD", "RID[,RID...]" stays.
QString Unbracket(QString word) {
  while (word.startsWith(QLatin1Char('[')) || word.startsWith(QLatin1Char('(')))
    word.remove(0, 1);
  const auto unbalanced = [&word] {
    return word.count(QLatin1Char(']')) > word.count(QLatin1Char('[')) ||
           word.count(QLatin1Char(')')) > word.count(QLatin1Char('('));
  };
  while (!word.isEmpty() && (word.endsWith(QLatin1Char(']')) || word.endsWith(QLatin1Char(')'))) && unbalanced())
    word.chop(1);
  return word;
}

// Identifiers of the server's records are positive.
bool IsInteger(const QString &text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok && v > 0;
}

// The years the system's records can hold: earlier or later dates are typing
// errors, not periods to ask the server about.
bool InYears(const QDate &date) { return date.isValid() && date.year() >= kCliFirstYear && date.year() <= kCliLastYear; }

bool IsDate(const QString &text) { return text.size() == 10 && InYears(QDate::fromString(text, Qt::ISODate)); }

bool IsDateTime(const QString &text) {
  static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}(T\\d{2}:\\d{2}(:\\d{2})?)?$"));
  if (!form.match(text).hasMatch())
    return false;
  if (text.size() == 10)
    return IsDate(text);
  const QDateTime t = QDateTime::fromString(text, Qt::ISODate);
  return t.isValid() && InYears(t.date());
}

// Whether `value` has the form the usage's placeholder names. Placeholders
// of free text (NAME, FILE, DIR...) take any value.
bool Fits(const QString &placeholder, const QString &value) {
  static const QRegularExpression range(QStringLiteral("^(\\d+)\\.\\.(\\d+)$"));
  static const QRegularExpression choice(QStringLiteral("^[a-z0-9-]+(\\|[a-z0-9-]+)+$"));
  if (placeholder == QLatin1String("RID"))
    return IsInteger(value);
  if (placeholder == QLatin1String("YYYY-MM-DD"))
    return IsDate(value);
  if (placeholder == QLatin1String("DATE"))
    return IsDateTime(value);
  if (const auto m = range.match(placeholder); m.hasMatch()) {
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok && n >= m.captured(1).toInt() && n <= m.captured(2).toInt();
  }
  if (choice.match(placeholder).hasMatch())
    return placeholder.split(QLatin1Char('|')).contains(value);
  const QStringList items = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (placeholder.startsWith(QLatin1String("RID:"))) // RID:NAME,...
    return !items.isEmpty() && std::all_of(items.begin(), items.end(), [](const QString &item) {
      const qsizetype colon = item.indexOf(QLatin1Char(':'));
      return colon > 0 && IsInteger(item.left(colon));
    });
  if (placeholder.startsWith(QLatin1String("RID,")) || placeholder.startsWith(QLatin1String("RID[,"))) // RID,...
    return !items.isEmpty() && std::all_of(items.begin(), items.end(), IsInteger);
  return true;
}

// What a placeholder asks for, as the operator reads it.
QString Expected(const QStringList &placeholders) {
  QStringList out;
  for (const QString &p : placeholders) {
    if (p == QLatin1String("RID"))
      out << QStringLiteral("RID, целое число больше 0");
    else if (p == QLatin1String("YYYY-MM-DD") || p == QLatin1String("DATE"))
      out << QStringLiteral("%1 с %2 по %3 год").arg(p).arg(kCliFirstYear).arg(kCliLastYear);
    else
      out << p;
  }
  return out.join(QStringLiteral(" или "));
}

// "2024-03-05", "2024-03-05T10:00" and "2024-03-05 10:00" in one order.
QString PeriodKey(QString text) {
  text = text.trimmed();
  text.replace(QLatin1Char('T'), QLatin1Char(' '));
  return text;
}

} // namespace

QList<TCliOptionSpec> CliUsageOptions(const QString &usage) {
  QList<TCliOptionSpec> options;
  const auto add = [&options](const QString &name, const QString &placeholder) {
    for (TCliOptionSpec &o : options)
      if (o.Name == name) {
        if (!placeholder.isEmpty() && !o.Placeholders.contains(placeholder))
          o.Placeholders << placeholder;
        return;
      }
    options << TCliOptionSpec{name, placeholder.isEmpty() ? QStringList() : QStringList{placeholder}};
  };
  // "(the options of summary)" takes over another command's options.
  static const QRegularExpression other(QStringLiteral("\\(the options of ([a-z-]+)\\)"));
  QString own = usage;
  for (auto it = other.globalMatch(usage); it.hasNext();) {
    const QString name = it.next().captured(1);
    for (const TCliCommand &command : CliCommands())
      if (name == QLatin1String(command.name) && QString::fromUtf8(command.usage) != usage)
        for (const TCliOptionSpec &o : CliUsageOptions(QString::fromUtf8(command.usage)))
          for (const QString &p : o.Placeholders.isEmpty() ? QStringList{QString()} : o.Placeholders)
            add(o.Name, p);
  }
  own.remove(other);
  // "--name PLACEHOLDER" takes a value, "--name" alone is a switch;
  // "a|b" inside a word separates alternatives.
  const QStringList words = own.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (qsizetype w = 0; w < words.size(); ++w) {
    const QStringList parts = Unbracket(words[w]).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (qsizetype p = 0; p < parts.size(); ++p) {
      if (!parts[p].startsWith(QLatin1String("--")))
        continue;
      QString placeholder;
      if (p + 1 == parts.size() && w + 1 < words.size()) {
        // The next word up to its first option is this one's placeholder.
        QStringList value;
        for (const QString &part : Unbracket(words[w + 1]).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
          if (part.startsWith(QLatin1String("--")))
            break;
          value << part;
        }
        placeholder = value.join(QLatin1Char('|'));
      }
      add(parts[p], placeholder);
    }
  }
  return options;
}

QStringList SplitCliAssignments(const QStringList &args) {
  QStringList out;
  for (const QString &arg : args) {
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (arg.startsWith(QLatin1String("--")) && eq > 2)
      out << arg.left(eq) << arg.mid(eq + 1);
    else
      out << arg;
  }
  return out;
}

QString CheckCliArguments(const TCliCommand &command, const QStringList &args) {
  const QList<TCliOptionSpec> options = CliUsageOptions(QString::fromUtf8(command.usage));
  QStringList seen;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    const auto spec = std::find_if(options.begin(), options.end(), [&arg](const TCliOptionSpec &o) { return o.Name == arg; });
    if (spec == options.end())
      return arg.startsWith(QLatin1Char('-'))
                 ? QStringLiteral("неизвестный параметр команды %1: %2").arg(QLatin1String(command.name), arg)
                 : QStringLiteral("лишний аргумент команды %1: %2").arg(QLatin1String(command.name), arg);
    if (seen.contains(arg))
      return QStringLiteral("параметр %1 указан дважды").arg(arg);
    seen << arg;
    if (spec->Placeholders.isEmpty())
      continue;
    if (++i >= args.size())
      return QStringLiteral("не указано значение параметра %1 %2").arg(arg, spec->Placeholders.first());
    const QString &value = args[i];
    if (std::none_of(spec->Placeholders.begin(), spec->Placeholders.end(),
                     [&value](const QString &p) { return Fits(p, value); }))
      return QStringLiteral("неверное значение параметра %1: \"%2\" (ожидается %3)")
          .arg(arg, value, Expected(spec->Placeholders));
  }
  // A period ends after it starts (the forms above are comparable as texts).
  const QString from = CliOption(args, QStringLiteral("--from")), to = CliOption(args, QStringLiteral("--to"));
  if (!from.isEmpty() && !to.isEmpty() && seen.contains(QStringLiteral("--from")) && seen.contains(QStringLiteral("--to")) &&
      PeriodKey(from) > PeriodKey(to))
    return QStringLiteral("начало периода --from %1 позже его конца --to %2").arg(from, to);
  return QString();
}
