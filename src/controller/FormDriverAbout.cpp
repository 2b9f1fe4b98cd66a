/*
 * Parses the tab-separated licence list all or nothing and words the server's version for display;
 * neither function keeps any state.
 */
#include "controller/FormDriverAbout.h"

#include <QStringList>

bool ParseLicenseComponents(const QString &text, std::vector<TLicenseComponent> &components, QString &error) {
  std::vector<TLicenseComponent> read;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
      continue;
    // Splits the untrimmed line: trimming first would drop a trailing tab, so
    // "name<TAB>licence<TAB>" would be reported as two fields instead of an empty third one.
    const QStringList fields = lines[i].split(QLatin1Char('\t'));
    // A licence file is a plain name: the list never points outside its folder.
    const auto bad = [&](const QString &why) {
      error = QStringLiteral("Список лицензий, строка %1: %2").arg(i + 1).arg(why);
      return false;
    };
    if (fields.size() != 3)
      return bad(QStringLiteral("ожидаются три поля через табуляцию"));
    TLicenseComponent c{fields[0].trimmed(), fields[1].trimmed(), fields[2].trimmed()};
    if (c.Name.isEmpty() || c.License.isEmpty() || c.File.isEmpty())
      return bad(QStringLiteral("пустое поле"));
    if (c.File.contains(QLatin1Char('/')) || c.File.contains(QLatin1Char('\\')) || c.File.startsWith(QLatin1Char('.')))
      return bad(QStringLiteral("недопустимое имя файла \"%1\"").arg(c.File));
    read.push_back(std::move(c));
  }
  // Reached only when no line was refused, so a failed parse leaves the caller's list as it was; a
  // text without entries gives an empty list and true.
  components = std::move(read);
  error.clear();
  return true;
}

QString AboutServerVersionText(const QString &serverVersion) {
  const QString v = serverVersion.trimmed();
  return v.isEmpty() ? QStringLiteral("Нет данных") : v;
}
