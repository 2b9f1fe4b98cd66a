#pragma once
// In-memory answers for the decoder tests: a packet whose item 0 is the
// buffer a server would send.
#include "core/FormatSettings.h"
#include "core/Types.h"
#include "proto/AnswerWriter.h"
#include "proto/ParseClient.h"
#include "supported/Supported.h"

#include <functional>
#include <memory>
#include <vector>

using TAnswerPacket = std::unique_ptr<TPacketClient>;

inline TAnswerPacket AnswerPacket(const std::function<void(TAnswer &)> &fill) {
  auto p = std::make_unique<TPacketClient>();
  TAnswer answer;
  fill(answer);
  p->Data.push_back(TData::Buff(std::make_shared<TMemoryStream>(answer.Take())));
  return p;
}

// The report table layout: C, R (header included), header texts, rows.
inline TAnswerPacket TableAnswer(const QStringList &header, const std::vector<QStringList> &rows) {
  return AnswerPacket([&](TAnswer &b) {
    b.Integer(static_cast<qint32>(header.size()));
    b.Integer(static_cast<qint32>(rows.size() + 1));
    for (const QString &h : header)
      b.Text(h);
    for (const QStringList &r : rows)
      for (const QString &cell : r)
        b.Text(cell);
  });
}

// The units layout: an ignored count, N, N pairs.
inline TAnswerPacket UnitsAnswer(const std::vector<std::pair<QString, QString>> &pairs) {
  return AnswerPacket([&](TAnswer &b) {
    b.Integer(static_cast<qint32>(pairs.size()));
    b.Integer(static_cast<qint32>(pairs.size()));
    for (const auto &[name, unit] : pairs) {
      b.Text(name);
      b.Text(unit);
    }
  });
}

// Report columns by name, none shown.
inline TReportColumns Cols(const QStringList &names) {
  TReportColumns c;
  for (const QString &n : names)
    c.push_back(TReportColumn{n, QString(), false});
  return c;
}

inline QString At(int day, int month, int year, int hour = 0, int minute = 0) {
  return DateTimeToStr(EncodeDateTime(year, month, day, hour, minute));
}

// The decoder registered for a code, as the driver creates it.
inline std::unique_ptr<supported::TDevice> Decoder(quint8 code, QString *prefix = nullptr) {
  std::unique_ptr<supported::TDevice> d;
  QString p;
  supported::CreateDecoder(code, d, p, nullptr, nullptr);
  if (prefix)
    *prefix = p;
  return d;
}
