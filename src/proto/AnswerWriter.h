#pragma once
// An answer's buffer (item 0), written field by field in the wire forms the
// workstation reads. The demo server answers with it and tests script their
// peers with it, so both speak the same forms.
#include <QByteArray>
#include <QString>

class TAnswer {
public:
  TAnswer &Integer(qint32 v);
  TAnswer &Byte(quint8 v);
  TAnswer &Double(double v);              // 8 bytes, little-endian
  TAnswer &Text(const QString &text);     // 4-byte length + Windows-1251
  TAnswer &WideText(const QString &text); // 4-byte length in chars + UTF-16LE
  TAnswer &Bytes(const QByteArray &bytes);
  // Fields that the workstation reads as texts.
  TAnswer &Number(qint64 v);
  TAnswer &Bool(bool v) { return Text(v ? QStringLiteral("True") : QStringLiteral("False")); }
  TAnswer &DateTime(double days);         // "dd.MM.yyyy HH:mm:ss"
  TAnswer &Date(double days);             // "dd.MM.yyyy"
  // Reserves room for a 4-byte count and gives its place, for SetCount.
  qsizetype CountPlace();
  void SetCount(qsizetype place, qint32 count);

  const QByteArray &Data() const { return FData; }
  QByteArray Take() { return std::move(FData); }

private:
  QByteArray FData;
};
