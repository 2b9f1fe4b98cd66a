// Writes the answers of the family fixtures as seeds of fuzz_decoder, in its
// input layout: reader and report type, the meter's code, the answer's buffer.
// Usage: fuzz_decoder_seeds <fixtures folder> <corpus folder>
#include "proto/Commands.h"
#include "support/FamilyFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <map>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <fixtures folder> <corpus folder>\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  const QDir out(QString::fromLocal8Bit(argv[2]));
  // The reader fuzz_decoder runs for each answer.
  const std::map<quint16, quint8> readers = {
      {cmdReportData, 0}, {cmdReportUnits, 1}, {cmdReportLastData, 3}, {cmdReportParams, 4}, {cmdColumns, 6}};
  int written = 0;
  for (const QString &path : FamilyFixtureFiles(root)) {
    TFamilyFixture f;
    QString error;
    if (!LoadFamilyFixture(path, f, error)) {
      std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
      return 1;
    }
    const QString stem = QFileInfo(path).dir().dirName() + QLatin1Char('-') + QFileInfo(path).completeBaseName();
    for (quint16 command : FixtureCommands(f)) {
      QByteArray seed;
      seed.append(char(readers.at(command) << 2 | f.Type << 6));
      seed.append(char(f.Code));
      seed.append(FixtureAnswer(f, command));
      QFile file(out.filePath(QStringLiteral("%1-%2").arg(stem).arg(command)));
      if (!file.open(QIODevice::WriteOnly) || file.write(seed) != seed.size()) {
        std::fprintf(stderr, "%s: %s\n", file.fileName().toLocal8Bit().constData(),
                     file.errorString().toLocal8Bit().constData());
        return 1;
      }
      ++written;
    }
  }
  std::printf("%d seeds from %s\n", written, argv[1]);
  return written > 0 ? 0 : 1;
}
