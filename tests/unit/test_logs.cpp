/*
 * Runs the log writer against real files in temporary folders and reads them back to compare what
 * reached the disk. A replaceable clock makes folder names, file names and time stamps
 * predictable. A log is given its name and then its folder, after which entries can be added; once
 * the date changes, a day check comes before the next entry. Further cases cover the wording of
 * exception reports, a folder that cannot be created, and two threads sharing one log.
 */
#include "core/Logs.h"
#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <thread>

namespace {
// The function handed out captures this, so the clock must outlive the log and stay in place. The
// log sees a new value of now at its next call.
struct TFakeClock {
  QDateTime now{QDate(2024, 12, 7), QTime(13, 45, 7, 123)};
  TLogs::TClock Fn() {
    return [this] { return now; };
  }
};

// The macro supplies the class and unit names that ExceptionText prints, which is why the expected
// text says TOptions and not TSender.
class TSender : public TObject {
  ORVENT_OBJECT(TOptions, "uCore.Options")
};

// Text ending in CR LF leaves an empty last piece after the split; dropping it makes the size
// equal the number of lines. "a", CR LF, "b", CR LF gives 2, and an empty file gives 0.
QStringList Lines(const QString &path) {
  QString text = QString::fromUtf8(ReadAll(path));
  QStringList lines = text.split(QStringLiteral("\r\n"));
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}
} // namespace

TEST(Logs, FolderFileHeaderAndEntry) {
  TTempDir dir;
  TFakeClock clock;
  TLogs logs(clock.Fn());
  // With no folder set there is no file, so the entry is refused. It is not kept for later either:
  // the file below holds three header lines and the two later entries, 5 in all.
  EXPECT_FALSE(logs.Add(QStringLiteral("до открытия")));
  logs.SetName(QStringLiteral("client"));
  logs.SetLogFilePath(dir.Path() + QStringLiteral("logs/"));
  const QString file = dir.Path() + QStringLiteral("logs/12.2024/07_client.txt");
  EXPECT_EQ(logs.FileName(), file);
  EXPECT_TRUE(logs.Add(QStringLiteral("Ошибка обработки: TOptions.Save, указан неверный путь")));
  EXPECT_TRUE(logs.Add(QString()));

  QByteArray raw = ReadAll(file);
  EXPECT_TRUE(raw.contains("\r\n")) << "CR LF line ends";
  QStringList lines = Lines(file);
  ASSERT_EQ(lines.size(), 5);
  const QString rule = QStringLiteral("#") + QString(56, QLatin1Char('-'));
  EXPECT_EQ(lines[0], rule);
  EXPECT_EQ(lines[1], QStringLiteral("# Старт ведения журнала работы: 13:45:07"));
  EXPECT_EQ(lines[2], rule);
  EXPECT_EQ(lines[3], QStringLiteral("13:45:07.123 Ошибка обработки: TOptions.Save, указан неверный путь;"));
  EXPECT_EQ(lines[4], QStringLiteral("13:45:07.123 ;"));
}

TEST(Logs, SecondStartAppendsHeaderToSameFile) {
  TTempDir dir;
  TFakeClock clock;
  for (int run = 0; run < 2; ++run) {
    TLogs logs(clock.Fn());
    logs.SetName(QStringLiteral("client"));
    logs.SetLogFilePath(dir.Path());
    logs.Add(QStringLiteral("запуск %1").arg(run));
  }
  // Each run adds three header lines and one entry, so two runs make 8. Index 4 opens the second
  // header and index 7 is the second entry.
  QStringList lines = Lines(dir.Path() + QStringLiteral("12.2024/07_client.txt"));
  ASSERT_EQ(lines.size(), 8);
  EXPECT_TRUE(lines[4].startsWith(QStringLiteral("#---")));
  EXPECT_TRUE(lines[7].endsWith(QStringLiteral("запуск 1;")));
}

TEST(Logs, ChangeOfDayAndMonth) {
  TTempDir dir;
  TFakeClock clock;
  clock.now = QDateTime(QDate(2024, 11, 30), QTime(23, 59, 59, 500));
  TLogs logs(clock.Fn());
  logs.SetName(QStringLiteral("client"));
  logs.SetLogFilePath(dir.Path());
  logs.Add(QStringLiteral("вечер"));
  clock.now = QDateTime(QDate(2024, 12, 1), QTime(0, 0, 0, 400));
  // The day check comes before the entry, so the text lands in 12.2024/01_client.txt under a
  // header of its own, and the old month's file stays at four lines.
  logs.CheckDay();
  logs.Add(QStringLiteral("утро"));
  QStringList old = Lines(dir.Path() + QStringLiteral("11.2024/30_client.txt"));
  QStringList fresh = Lines(dir.Path() + QStringLiteral("12.2024/01_client.txt"));
  ASSERT_EQ(old.size(), 4);
  EXPECT_TRUE(old[3].endsWith(QStringLiteral("вечер;")));
  ASSERT_EQ(fresh.size(), 4);
  EXPECT_EQ(fresh[1], QStringLiteral("# Старт ведения журнала работы: 00:00:00"));
  EXPECT_EQ(fresh[3], QStringLiteral("00:00:00.400 утро;"));
}

TEST(Logs, ExceptionText) {
  TSender sender;
  // The address is printed as hexadecimal padded to eight digits, so 0x4A3F10 becomes $004A3F10.
  QString text = TLogs::ExceptionText(&sender, Exception(QStringLiteral("Ошибка")), 0x4A3F10);
  EXPECT_EQ(text, QStringLiteral("В классе TOptions, расположенном в модуле uCore.Options по адресу $004A3F10 "
                                 "произошла ошибка. Тип ошибки: Exception, сообщение: Ошибка"));
  QString foreign = TLogs::ExceptionText(&sender, std::runtime_error("boom"), 0);
  EXPECT_TRUE(foreign.endsWith(QStringLiteral("Тип ошибки: std::runtime_error, сообщение: boom")));
  EXPECT_TRUE(TLogs::ExceptionText(&sender, EConvertError(QStringLiteral("x")), 0)
                  .contains(QStringLiteral("Тип ошибки: EConvertError,")));
}

TEST(Logs, UnwritableFolderFailsWithTheSystemText) {
  TTempDir dir;
  // A plain file where a parent folder is needed makes the creation fail whatever rights the user
  // has.
  QFile blocker(dir.File(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  TLogs logs;
  try {
    logs.SetLogFilePath(dir.File(QStringLiteral("file")) + QStringLiteral("/logs/"));
    FAIL() << "no error";
  } catch (const Exception &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Невозможно открыть/создать файл с журналом работы"));
  }
  EXPECT_FALSE(logs.Add(QStringLiteral("x")));
}

TEST(Logs, ConcurrentWritersNeverInterleaveLines) {
  TTempDir dir;
  TLogs logs;
  logs.SetLogFilePath(dir.Path());
  auto work = [&logs](int id) {
    for (int i = 0; i < 2000; ++i)
      logs.Add(QStringLiteral("поток %1 строка %2").arg(id).arg(i));
  };
  std::thread a(work, 1), b(work, 2);
  a.join();
  b.join();
  QStringList lines = Lines(logs.FileName());
  ASSERT_GT(lines.size(), 3);
  for (qsizetype i = 3; i < lines.size(); ++i)
    ASSERT_TRUE(lines[i].contains(QStringLiteral(" поток ")) && lines[i].endsWith(QLatin1Char(';'))) << lines[i].toStdString();
  // An entry broken into two lines would push the total past 3 + 2 × 2000 = 4003.
  EXPECT_LE(lines.size(), 3 + 4000);
}
