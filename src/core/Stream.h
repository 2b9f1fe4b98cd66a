#pragma once
// A growable byte buffer with a read/write position: the packet's stream and
// the buffers of data items, read field by field by the commands.
#include "core/Object.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>

class TMemoryStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(QByteArray bytes) : FData(std::move(bytes)) {}

  const QByteArray &Data() const { return FData; }
  QByteArray &Data() { return FData; }
  qsizetype Size() const { return FData.size(); }
  qsizetype Position() const { return FPosition; }
  qsizetype Remaining() const { return FData.size() - FPosition; }
  // Position outside 0..Size is clamped.
  void Seek(qsizetype position);
  void Clear() { FData.clear(); FPosition = 0; }
  void SetData(QByteArray bytes) { FData = std::move(bytes); FPosition = 0; }

  // Writes at the position, growing the buffer as needed.
  void Write(const void *data, qsizetype size);
  void Write(const QByteArray &bytes) { Write(bytes.constData(), bytes.size()); }
  // Reads exactly `size` bytes; throws EReadError when fewer remain.
  void ReadExact(void *data, qsizetype size);
  QByteArray ReadBytes(qsizetype size);
  // Throws EReadError unless `size` bytes remain (before allocating for them).
  void Require(qsizetype size) const;

  template <class T> T ReadValue() {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    ReadExact(&v, sizeof(T));
    return v; // the wire and this machine are little-endian
  }
  template <class T> void WriteValue(T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Write(&v, sizeof(T));
  }

  // Field forms of the answers' buffers.
  qint32 ReadInteger() { return ReadValue<qint32>(); }
  quint8 ReadByte() { return ReadValue<quint8>(); }
  double ReadDouble() { return ReadValue<double>(); }
  // 4-byte length, then that many Windows-1251 bytes.
  QString ReadText();
  // `count` texts as ReadText reads them, appended to `into`; they share one
  // block of storage. Throws EReadError, appending nothing, when the buffer
  // does not hold them all.
  void ReadTexts(qint32 count, QStringList &into);
  // 4-byte length in characters, then UTF-16LE.
  QString ReadWideText();
  void WriteInteger(qint32 v) { WriteValue(v); }
  void WriteByte(quint8 v) { WriteValue(v); }
  void WriteDouble(double v) { WriteValue(v); }
  void WriteText(const QString &text);
  void WriteWideText(const QString &text);

private:
  QByteArray FData;
  qsizetype FPosition = 0;
};
