#pragma once
// Single-byte texts on the wire are Windows-1251, converted through a fixed
// table so that the host locale never matters.
#include <QByteArray>
#include <QString>

// Characters outside the code page become '?'.
QByteArray ToAnsi(const QString &text);
QString FromAnsi(const char *data, qsizetype size);
inline QString FromAnsi(const QByteArray &bytes) { return FromAnsi(bytes.constData(), bytes.size()); }
// As FromAnsi, into `size` code units at `out`.
void FromAnsiInto(const char *data, qsizetype size, char16_t *out);

// Texts cut from one block of storage: many short texts cost one
// allocation. Each slice holds a reference to the block, so the block lives
// while any of them does, and a slice written to is first copied as any
// shared text is. The caller leaves a '\0' after each slice, so that a slice
// is terminated as any QString's own data is.
class TTextSlicer {
public:
  // Takes the references of up to `slices` slices at once.
  TTextSlicer(QString &block, qsizetype slices);
  ~TTextSlicer(); // gives back those not used
  TTextSlicer(const TTextSlicer &) = delete;
  TTextSlicer &operator=(const TTextSlicer &) = delete;

  // `size` code units from `offset`.
  QString Slice(qsizetype offset, qsizetype size);

private:
  QString::DataPointer &FWhole;
  qsizetype FLeft;
};

// UTF-16 code unit of one Windows-1251 byte.
char16_t AnsiToUnicode(unsigned char byte);
