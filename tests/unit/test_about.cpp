// The "О программе" window's logic: the licence list it reads and what it
// says of an unknown server version; and the list shipped with the program.
#include "controller/FormDriverAbout.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A readable list comes first, then texts with one bad line each. A refusal must give a reason
// with its line number and leave the caller's list as it was.
TEST(AboutLicenses, ReadsThePartsAndRefusesABadLineWhole) {
  std::vector<TLicenseComponent> parts;
  QString error;
  ASSERT_TRUE(ParseLicenseComponents(QStringLiteral("# part\tlicence\tfile\n\n"
                                                    "Qt 6\tGNU LGPL 3.0\tLGPL-3.0.txt\r\n"
                                                    "  libcurl \t curl \t curl.txt\n"),
                                     parts, error))
      << error.toStdString();
  // The comment line and the blank line yield no part. The checks below also show that the
  // carriage return is cut from the first file name and that the padding around the second line's
  // fields is trimmed.
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].Name, QStringLiteral("Qt 6"));
  EXPECT_EQ(parts[0].File, QStringLiteral("LGPL-3.0.txt"));
  EXPECT_EQ(parts[1].Name, QStringLiteral("libcurl"));
  EXPECT_EQ(parts[1].License, QStringLiteral("curl"));
  EXPECT_TRUE(error.isEmpty());

  // Each text breaks one rule: two or four fields in place of three, an empty field, or a file
  // name that holds a path or starts with a dot. The relative path case has a good line before the
  // bad one, so a parser that stored parts as it went would change the list's size.
  struct TCase {
    const char *text;
    const char *why;
  } cases[] = {
      {"Qt 6\tLGPL\n", "ожидаются три поля"},
      {"Qt 6\tLGPL\tLGPL.txt\textra\n", "ожидаются три поля"},
      {"Qt 6\t\tLGPL.txt\n", "пустое поле"},
      {"ok\tok\tok.txt\nQt 6\tLGPL\t../../etc/passwd\n", "недопустимое имя файла"},
      {"Qt 6\tLGPL\t/etc/passwd\n", "недопустимое имя файла"},
      {"Qt 6\tLGPL\t.hidden\n", "недопустимое имя файла"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh copy of the two good parts for each case, so that one case cannot disturb the next.
    std::vector<TLicenseComponent> kept = parts;
    EXPECT_FALSE(ParseLicenseComponents(QString::fromUtf8(c.text), kept, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Список лицензий, строка "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.why))) << error.toStdString();
    EXPECT_EQ(kept.size(), parts.size()) << "nothing half-read";
  }
  // The line number is the file's own.
  ParseLicenseComponents(QStringLiteral("# c\n\nQt 6\tLGPL\n"), parts, error);
  // The line with two fields stands third, after a comment and a blank line, so skipped lines
  // count too.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Список лицензий, строка 3:"))) << error.toStdString();
}

// A null text and one of spaces alone both count as unknown; a real version passes through
// unchanged.
TEST(AboutLicenses, ServerVersionUnknownIsSaid) {
  EXPECT_EQ(AboutServerVersionText(QString()), QStringLiteral("Нет данных"));
  EXPECT_EQ(AboutServerVersionText(QStringLiteral("  ")), QStringLiteral("Нет данных"));
  EXPECT_EQ(AboutServerVersionText(QStringLiteral("2.1.0.14")), QStringLiteral("2.1.0.14"));
}

// Every part of the shipped list has its text in the folder and in the
// program's resources, and the parts the program is built from are named.
TEST(AboutLicenses, TheShippedListPointsAtShippedTexts) {
  // The macro is a string literal joined to the path at compile time, so the test reads the source
  // tree and not an installed copy.
  const QDir folder(QStringLiteral(ORVENT_SOURCE_DIR "/data/licenses"));
  QFile list(folder.filePath(QStringLiteral("components.tsv")));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  std::vector<TLicenseComponent> parts;
  QString error;
  ASSERT_TRUE(ParseLicenseComponents(QString::fromUtf8(list.readAll()), parts, error)) << error.toStdString();
  QFile qrc(QStringLiteral(ORVENT_SOURCE_DIR "/src/ui/about.qrc"));
  ASSERT_TRUE(qrc.open(QIODevice::ReadOnly));
  const QString resources = QString::fromUtf8(qrc.readAll());
  QStringList names;
  for (const TLicenseComponent &c : parts) {
    SCOPED_TRACE(c.Name.toStdString());
    names << c.Name;
    QFile text(folder.filePath(c.File));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << c.File.toStdString();
    EXPECT_GT(text.size(), 300) << "a licence text, not a stub";
    // This is a plain text match in the resource list: the alias must be spelled exactly as the
    // file name in the components list.
    EXPECT_TRUE(resources.contains(QStringLiteral("alias=\"%1\"").arg(c.File))) << c.File.toStdString();
  }
  // The names are joined so that each part may be found inside a longer name, for instance one
  // with a version after it.
  const QString all = names.join(QLatin1Char('\n'));
  for (const char *part : {"Qt 6", "Qt Charts", "LibreOffice", "libcurl", "Chromium", "Leaflet", "libsodium", "CUPS",
                           "OpenStreetMap"})
    EXPECT_TRUE(all.contains(QLatin1String(part))) << part;
}

} // namespace
