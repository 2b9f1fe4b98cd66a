/*
 * Seals and opens short texts with libsodium's secretbox under a key kept in a file of the work
 * folder. Both directions get the key through LoadKey, which checks the file's type, owner, mode
 * and size before reading it; only ProtectSecret lets it create a missing key, through CreateKey.
 * The key sits in a TKey for the length of one call and is not cached, so the file is read again
 * for the next value. Failures travel up as false plus a text, and the two public functions turn
 * them into an empty result.
 */
#include "core/Secrets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Part of the stored format: with another prefix, values already sealed would pass through
// UnprotectSecret unopened, as plain text.
const QString kPrefix = QStringLiteral("sodium1:");
const QString kKeyFileName = QStringLiteral("secret.key");
constexpr size_t kKeySize = crypto_secretbox_KEYBYTES;

static_assert(crypto_secretbox_KEYBYTES == 32);

// sodium_init returns 0 on success, 1 when already initialised and -1 on failure. A failure stays
// in the static and is not retried.
bool SodiumReady() {
  static const int result = sodium_init(); // thread-safe, once
  return result >= 0;
}

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The key, wiped when it goes out of scope.
struct TKey {
  unsigned char Bytes[kKeySize];
  TKey() { sodium_memzero(Bytes, sizeof Bytes); }
  ~TKey() { sodium_memzero(Bytes, sizeof Bytes); }
  // Not copyable: the key bytes stay in one place, and functions fill the caller's object by
  // reference.
  TKey(const TKey &) = delete;
  TKey &operator=(const TKey &) = delete;
};

// One read may deliver fewer bytes than asked, hence the loop. End of file before `size` bytes
// counts as failure.
bool ReadAllBytes(int fd, unsigned char *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, data + done, size - done);
    // A signal came before any byte moved, so the same range is tried again.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAllBytes(int fd, const unsigned char *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A new key file: exclusive create, owner-only from the first byte.
// `exists` tells that another writer made the file first.
bool CreateKey(const QString &path, TKey &key, QString &error, bool &exists) {
  const QByteArray native = QFile::encodeName(path);
  int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  // errno is tested at once, before other calls can change it. Only EEXIST lets LoadKey go on to
  // open the file that is already there.
  exists = fd < 0 && errno == EEXIST;
  if (fd < 0) {
    error = QStringLiteral("невозможно создать файл ключа %1: %2").arg(path, ErrnoText());
    return false;
  }
  randombytes_buf(key.Bytes, kKeySize);
  // The umask may only narrow 0600, but make sure the owner can read it back.
  bool ok = ::fchmod(fd, 0600) == 0 && WriteAllBytes(fd, key.Bytes, kKeySize) && ::fsync(fd) == 0;
  // The text is built before close and unlink, which may overwrite errno.
  if (!ok)
    error = QStringLiteral("невозможно записать файл ключа %1: %2").arg(path, ErrnoText());
  ::close(fd);
  // A half-written file would fail LoadKey's size check on later runs and, since it exists, would
  // never be replaced by a new key.
  if (!ok)
    ::unlink(native.constData());
  return ok;
}

// Opens the key of `workDir`; with `create`, makes one when none exists.
bool LoadKey(const QString &workDir, bool create, TKey &key, QString &error) {
  // QDir takes an empty path as the current directory, so the key would land wherever the program
  // was started.
  if (workDir.isEmpty()) {
    error = QStringLiteral("не задана рабочая папка");
    return false;
  }
  if (!SodiumReady()) {
    error = QStringLiteral("библиотека шифрования не инициализирована");
    return false;
  }
  const QString path = SecretKeyPath(workDir);
  const QByteArray native = QFile::encodeName(path);
  // O_NONBLOCK: a planted FIFO must not hang the program before fstat sees it.
  int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // Only a missing file leads to creation; a refused permission or a symbolic link (O_NOFOLLOW)
  // goes to the error below.
  if (fd < 0 && errno == ENOENT) {
    // A new key could not open a value sealed with the lost one, so the opening side reports the
    // loss instead.
    if (!create) {
      error = QStringLiteral("файл ключа %1 не найден").arg(path);
      return false;
    }
    if (!QDir().mkpath(workDir)) {
      error = QStringLiteral("невозможно создать папку %1").arg(workDir);
      return false;
    }
    bool exists = false;
    if (CreateKey(path, key, error, exists))
      return true;
    if (!exists)
      return false;
    // Another writer was first: its key is used, after the same checks as any existing file.
    fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) {
    error = QStringLiteral("невозможно открыть файл ключа %1: %2").arg(path, ErrnoText());
    return false;
  }
  // The checks look at the open descriptor, not the path, so the file checked is the file read
  // even if the name is replaced meanwhile.
  struct stat st {};
  // The chain stops at the first failed check, and the key is read only after the others pass.
  // Mode 0640 & 077 gives 040 and is refused; 0600 and 0400 give 0 and pass.
  bool ok = false;
  if (::fstat(fd, &st) != 0)
    error = QStringLiteral("невозможно проверить файл ключа %1: %2").arg(path, ErrnoText());
  else if (!S_ISREG(st.st_mode))
    error = QStringLiteral("%1 не является обычным файлом").arg(path);
  else if (st.st_uid != ::geteuid())
    error = QStringLiteral("файл ключа %1 принадлежит другому пользователю").arg(path);
  else if ((st.st_mode & 077) != 0)
    error = QStringLiteral("файл ключа %1 доступен другим пользователям (права %2, нужны 600)")
                .arg(path)
                .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
  else if (st.st_size != static_cast<off_t>(kKeySize) || !ReadAllBytes(fd, key.Bytes, kKeySize))
    error = QStringLiteral("файл ключа %1 повреждён").arg(path);
  else
    ok = true;
  ::close(fd);
  return ok;
}

} // namespace

QString SecretKeyPath(const QString &workDir) { return QDir(workDir).filePath(kKeyFileName); }

bool IsProtectedSecret(const QString &stored) { return stored.startsWith(kPrefix); }

QString ProtectSecret(const QString &plain, const QString &workDir, QString *error) {
  if (plain.isEmpty())
    return QString();
  TKey key;
  QString why;
  if (!LoadKey(workDir, true, key, why)) {
    if (error)
      *error = why;
    return QString();
  }
  QByteArray message = plain.toUtf8();
  // Nonce (24 bytes), then tag (16), then as many bytes as the UTF-8 text has: a 10-byte text
  // gives 50 bytes, or 68 characters of base64.
  QByteArray sealed(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) +
                        message.size(),
                    Qt::Uninitialized);
  auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
  // A fresh nonce for each sealing: repeating one under the same key would break secretbox's
  // secrecy. It is stored in front because opening needs it.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char *>(message.constData()),
                        static_cast<unsigned long long>(message.size()), nonce, key.Bytes);
  sodium_memzero(message.data(), static_cast<size_t>(message.size()));
  return kPrefix + QString::fromLatin1(sealed.toBase64());
}

QString UnprotectSecret(const QString &stored, const QString &workDir, QString *error) {
  if (!IsProtectedSecret(stored))
    return stored;
  auto fail = [&](const QString &why) {
    if (error)
      *error = why;
    return QString();
  };
  // Stray characters make decoding fail instead of being skipped, so a damaged value is reported
  // before the key file is touched.
  auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
  constexpr qsizetype kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // Below 40 bytes there is no room for nonce and tag, and the sizes computed further down would
  // go negative.
  if (!decoded || decoded.decoded.size() < kOverhead)
    return fail(QStringLiteral("защищённое значение повреждено"));
  TKey key;
  QString why;
  if (!LoadKey(workDir, false, key, why))
    return fail(why);
  const QByteArray &sealed = decoded.decoded;
  const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
  QByteArray message(sealed.size() - kOverhead, Qt::Uninitialized);
  // The tag is verified before anything is decrypted. A wrong key and altered bytes fail alike, so
  // the message names both causes.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                 nonce + crypto_secretbox_NONCEBYTES,
                                 static_cast<unsigned long long>(sealed.size() - crypto_secretbox_NONCEBYTES),
                                 nonce, key.Bytes) != 0)
    return fail(QStringLiteral("защищённое значение не открывается ключом %1 (ключ заменён или "
                               "значение повреждено)")
                    .arg(SecretKeyPath(workDir)));
  QString plain = QString::fromUtf8(message);
  sodium_memzero(message.data(), static_cast<size_t>(message.size()));
  return plain;
}
