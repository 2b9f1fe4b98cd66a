/*
 * Writes timed lines to a file per day and moves on to a new file when the date changes. Nothing
 * is written until SetLogFilePath has opened a file; from then on Add appends lines and CheckDay,
 * run by the timer, swaps the file. FCreateLog is the quick test for an open log, FWriteToFile
 * marks a writer at work, and FCriticalSection guards the file pointer that Add, CheckDay and
 * SetLogFilePath share.
 */
#include "core/Logs.h"

#include "core/FormatSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

namespace {
const QString kRule = QStringLiteral("#--------------------------------------------------------");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
} // namespace

TLogs::TLogs(TClock clock) : FClock(std::move(clock)) {
  FDate = DateText();
  // The timer needs an event loop; without an application (tools, tests)
  // the day watcher is run by hand.
  if (QCoreApplication::instance()) {
    FTimer = new QTimer();
    FTimer->setInterval(1000);
    QObject::connect(FTimer, &QTimer::timeout, [this] { CheckDay(); });
  }
}

TLogs::~TLogs() {
  // The timer goes first, because its callback holds `this` and would use the log's members.
  delete FTimer;
  std::lock_guard lock(FCriticalSection);
  FLogFile.reset();
  FCreateLog = false;
}

// An empty TClock tests false, which selects the system clock.
QDateTime TLogs::Now() const { return FClock ? FClock() : QDateTime::currentDateTime(); }

QString TLogs::DateText() const { return Now().date().toString(FormatSettings().ShortDateFormat); }

std::unique_ptr<QFile> TLogs::OpenFile() {
  QDate today = Now().date();
  QString folder = FLogFilePath + today.toString(QStringLiteral("MM.yyyy"));
  auto fail = [] {
    throw EInOutError(QStringLiteral("Невозможно открыть/создать файл с журналом работы"));
  };
  if (!QDir().mkpath(folder))
    fail();
  // With the default name, the file of the 5th is 05_system.txt inside the month's folder.
  auto file = std::make_unique<QFile>(folder + QLatin1Char('/') +
                                      today.toString(QStringLiteral("dd")) + QLatin1Char('_') +
                                      FLogsName + QStringLiteral(".txt"));
  // Append keeps the earlier entries when the program starts again on the same day; a new header
  // then marks the restart.
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
    fail();
  QByteArray header = kRule.toUtf8() + kLineEnd;
  header += (QStringLiteral("# Старт ведения журнала работы: ") +
             Now().time().toString(FormatSettings().LongTimeFormat))
                .toUtf8() +
            kLineEnd;
  header += kRule.toUtf8() + kLineEnd;
  if (file->write(header) != header.size() || !file->flush())
    fail();
  return file;
}

void TLogs::SetLogFilePath(const QString &path) {
  // OpenFile puts the month folder straight after this text, hence the closing slash. An empty
  // path stays empty, and CheckDay then opens nothing.
  FLogFilePath = path;
  if (!FLogFilePath.isEmpty() && !FLogFilePath.endsWith(QLatin1Char('/')))
    FLogFilePath += QLatin1Char('/');
  // If OpenFile throws, the flag is still false and Add refuses lines.
  FCreateLog = false;
  std::unique_ptr<QFile> old;
  {
    std::lock_guard lock(FCriticalSection);
    old = std::move(FLogFile);
    FLogFile = OpenFile();
    FCreateLog = true;
  }
  old.reset();
  FDate = DateText();
  if (FTimer)
    FTimer->start();
}

void TLogs::CheckDay() {
  QString today = DateText();
  if (today == FDate)
    return;
  FCurrentDate = FDate;
  // FDate moves on before the file is opened, so a failed opening is tried once and not again
  // every second.
  FDate = today;
  if (FLogFilePath.isEmpty())
    return;
  std::unique_ptr<QFile> old;
  try {
    std::lock_guard lock(FCriticalSection);
    old = std::move(FLogFile);
    FCreateLog = false;
    FLogFile = OpenFile();
    FCreateLog = true;
  } catch (const Exception &) {
    // Nothing to log to: the entries of the new day are dropped.
  }
  old.reset(); // closed outside the lock
}

QString TLogs::FileName() const {
  std::lock_guard lock(FCriticalSection);
  return FLogFile ? FLogFile->fileName() : QString();
}

bool TLogs::Add(const QString &text) {
  // A writer that finds another one at work drops its line instead of waiting.
  if (!FCreateLog || FWriteToFile.exchange(true))
    return false;
  std::lock_guard lock(FCriticalSection);
  // CheckDay may have taken the file away after FCreateLog was read. The flag must be given back
  // here, or later lines would be refused too.
  if (!FLogFile) {
    FWriteToFile = false;
    return false;
  }
  QByteArray line = (Now().time().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') +
                     text + QLatin1Char(';'))
                        .toUtf8() +
                    kLineEnd;
  if (FLogFile->write(line) != line.size() || !FLogFile->flush())
    return false; // FWriteToFile stays set: logging stops for this run
  FWriteToFile = false;
  return true;
}

QString TLogs::ExceptionText(const TObject *sender, const std::exception &e, quintptr address) {
  QString cls = sender ? QString::fromLatin1(sender->ClassName()) : QStringLiteral("TObject");
  QString unit = sender ? QString::fromLatin1(sender->UnitName()) : QString();
  // The address keeps its low 32 bits, padded to eight digits: 0x401a2b is written as 00401A2B.
  return QStringLiteral("В классе ") + cls + QStringLiteral(", расположенном в модуле ") + unit +
         QStringLiteral(" по адресу $") +
         QStringLiteral("%1").arg(static_cast<quint32>(address), 8, 16, QLatin1Char('0')).toUpper() +
         QStringLiteral(" произошла ошибка. ") + QStringLiteral("Тип ошибки: ") +
         ExceptionClassName(e) + QStringLiteral(", сообщение: ") + ExceptionMessage(e);
}

bool TLogs::AddException(const TObject *sender, const std::exception &e) {
  // The best address at hand: where the handler that caught it was called from.
  auto address = reinterpret_cast<quintptr>(__builtin_return_address(0));
  return Add(ExceptionText(sender, e, address));
}
