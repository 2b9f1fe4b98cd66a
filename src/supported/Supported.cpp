/*
 * Carries a command to the server and back, decodes the answer's binary block into report
 * structures and formats figures as report texts. SendCommand leaves the answer in the packet, and
 * a reader then takes buffer 0 strictly in stream order. For a report, ReportReadData fills
 * Source, ReportPrepare lays out Items for the period with "no value" cells, and a model's
 * ReportConversion fills them, finding rows through TGridIndex. FError and FRefused are reset at
 * the start of each exchange. Decoders are looked up by device code in a registry that
 * RegisterDecoder fills.
 */
#include "supported/Supported.h"
#include "supported/Coverage.h"

#include "core/FormatSettings.h"
#include "core/Guarded.h"
#include "core/Models.h"
#include "core/TextCodec.h"
#include "proto/Commands.h"
#include "proto/Proto.h"

#include <QSet>
#include <charconv>
#include <limits>
#include <cstring>
#include <cmath>
#include <map>
#include <string>

namespace supported {

namespace {
// The cell text of the marker the base readers turn into "---".
const QString kMissingText = MissingMarkerText();
} // namespace

// Joins the client's last error to the failure text, except that a cancellation is returned alone,
// without the failure in front.
QString ExchangeText::WithCause(const QString &failure, const TClient *client) {
  const QString cause = client ? client->LastError() : QString();
  if (cause == TransportText::Cancelled())
    return cause;
  if (cause.isEmpty())
    return failure;
  QString why = cause;
  if (cause == TransportText::AnswerTimeout()) {
    // Rounds milliseconds up to whole seconds: 1500 gives 2, while 1000 stays 1.
    const int seconds = (client->ReadTimeout() + 999) / 1000;
    why = QStringLiteral("сервер не ответил за %1 с").arg(seconds);
  } else if (why.size() > 1 && !why.at(1).isUpper()) {
    // A cause whose second letter is a capital does not get here, so an abbreviation such as TCP
    // keeps its case.
    why[0] = why.at(0).toLower();
  }
  return failure + QStringLiteral(": ") + why;
}

// The send and receive failures are matched by their beginning because WithCause may append a
// cause after them; a cancellation comes alone and is compared whole. An empty text counts as an
// exchange error too.
bool ExchangeText::IsExchangeError(const QString &error) {
  static const QStringList kOwn = {QStringLiteral("Не создан TClient"), QStringLiteral("Не создан TPacket")};
  return error.isEmpty() || kOwn.contains(error) || error == Refused() || error == TransportText::Cancelled() ||
         error.startsWith(SendFailed()) || error.startsWith(ReceiveFailed());
}

// Sends the request and reads the answer into the same packet, so after success the packet holds
// the answer only. Each failing branch leaves its reason in FError; FRefused is set only when the
// server did answer, with a refusal, which tells that case from a broken exchange.
bool TDevice::SendCommand(TPacketClient *packet, qint32 clientID) {
  FError.clear();
  FRefused = false;
  return guarded(this, FLogs, [&] {
    if (!FClient) {
      FError = QStringLiteral("Не создан TClient");
      return false;
    }
    if (!packet) {
      FError = QStringLiteral("Не создан TPacket");
      return false;
    }
    packet->Header.Version = 2;
    packet->Header.ID = clientID;
    if (!FClient->SendPacket(packet)) {
      FError = ExchangeText::WithCause(ExchangeText::SendFailed(), FClient);
      Log(QStringLiteral("Ошибка отправки: TDevice.SendCommand, ") + FClient->LastError());
      return false;
    }
    // The packet is reused for the answer, so the request's contents are dropped first.
    packet->Clear();
    if (!FClient->ReadPacket(packet)) {
      FError = ExchangeText::WithCause(ExchangeText::ReceiveFailed(), FClient);
      Log(QStringLiteral("Ошибка получения: TDevice.SendCommand, ") + FClient->LastError());
      return false;
    }
    if (packet->Command.SubCommand == scRefused) {
      FError = ExchangeText::Refused();
      FRefused = true;
      // The refused command and the server's own words, when it sent any.
      const QString reason = RefusalReason(packet);
      Log(QStringLiteral("Ошибка отправки — сервер не принял данные: TDevice.SendCommand, команда %1: %2")
              .arg(packet->Command.Command)
              .arg(reason.isEmpty() ? QStringLiteral("сервер не сообщил причину") : reason));
      return false;
    }
    return true;
  });
}

QString TDevice::RefusalReason(TPacketClient *packet) {
  TMemoryStream *b = packet ? packet->Buffer(0) : nullptr;
  if (!b || b->Size() == 0)
    return {};
  // A refusal that carries something else than a text gives no reason.
  return guardedOr<QString>(QString(), nullptr, nullptr, [&] {
    // The rewind makes the result independent of where the stream stood.
    b->Seek(0);
    return b->ReadText().simplified();
  });
}

QString TDevice::GetString(TMemoryStream *buff) {
  if (!buff) {
    FError = QStringLiteral("Не создан TStream");
    return {};
  }
  return guardedOr<QString>(QString(), this, FLogs, [&] { return buff->ReadText(); });
}

// ------------------------------------------------------------ helpers

void TDevice::Abstract(const char *operation) const {
  throw EAbstractError(QStringLiteral("Абстрактная ошибка: %1.%2 не поддерживается")
                           .arg(QString::fromLatin1(ClassName()), QString::fromLatin1(operation)));
}

// Gives the readers a reference they need not test: a missing packet or buffer becomes an
// EReadError. The stream is not rewound, so reading goes on from its current position.
TMemoryStream &TDevice::Block(TPacketClient *packet) {
  TMemoryStream *b = packet ? packet->Buffer(0) : nullptr;
  if (!b)
    throw EReadError(QStringLiteral("в ответе нет данных"));
  return *b;
}

// Rejects a count the rest of the answer cannot hold, so that callers may size their vectors by
// it. Dividing instead of multiplying keeps a huge count from overflowing: with 100 bytes left and
// 8 per record, 12 passes and 13 throws.
void TDevice::CheckCount(TMemoryStream &b, qint64 count, qint64 minBytes) {
  if (count < 0 || count > b.Remaining() / qMax<qint64>(minBytes, 1))
    throw EReadError(QStringLiteral("число записей %1 не соответствует размеру ответа").arg(count));
}

qint32 TDevice::ReadCount(TMemoryStream &b, qint64 minBytes) {
  qint32 n = b.ReadInteger();
  CheckCount(b, n, minBytes);
  return n;
}

double TDevice::DateTimeCell(TMemoryStream &b) {
  // The server's own form "dd.MM.yyyy HH:mm:ss" straight from the answer's
  // bytes; anything else through the general reader.
  constexpr qint32 kLength = 19;
  // Only remembered here: if the quick form does not match, the stream has not moved and ReadText
  // below starts again at the length field.
  const qsizetype at = b.Position();
  qint32 n = 0;
  if (b.Remaining() >= qsizetype(sizeof n) + kLength) {
    const char *p = b.Data().constData() + at;
    // Copied by bytes because the length may lie at an unaligned address inside the block.
    std::memcpy(&n, p, sizeof n);
    const char *t = p + sizeof n;
    if (n == kLength && t[2] == '.' && t[5] == '.' && t[10] == ' ' && t[13] == ':' && t[16] == ':') {
      // Gives -1 at the first character that is no digit, which the range test below then turns
      // down.
      auto num = [t](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
          if (t[i] < '0' || t[i] > '9')
            return -1;
          v = v * 10 + (t[i] - '0');
        }
        return v;
      };
      int d = num(0, 2), mo = num(3, 2), y = num(6, 4), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
      // A date such as 31.02.2024 has the right shape but fails isValid, so it goes to the general
      // reader.
      if (d >= 0 && mo >= 0 && y >= 0 && h >= 0 && h < 24 && mi >= 0 && mi < 60 && se >= 0 && se < 60 &&
          QDate::isValid(y, mo, d)) {
        b.Seek(at + qsizetype(sizeof n) + kLength);
        return EncodeDateTime(y, mo, d, h, mi, se);
      }
    }
  }
  return StrToDateTime(b.ReadText());
}

// Reads the two counts and checks them before any cell is touched: 5 columns by 24 rows need at
// least 480 bytes. A negative checkedRows means all the rows counted; another value limits the
// size check to that many. The product is taken in 64 bits, and badSize gets the counts only if it
// has places for them.
TAnswerTable::TAnswerTable(TMemoryStream &b, const QString &badSize, qint32 minColumns, qint32 minRows,
                           qint64 checkedRows)
    : FB(b) {
  FColumns = b.ReadInteger();
  FRows = b.ReadInteger();
  if (FColumns < minColumns || FRows < minRows)
    throw EReadError(badSize.contains(QLatin1String("%1")) ? badSize.arg(FColumns).arg(FRows) : badSize);
  // Every cell is at least its 4-byte length.
  TDevice::CheckCount(b, qint64(FColumns) * (checkedRows < 0 ? FRows : checkedRows), 4);
}

void TAnswerTable::Header(std::vector<TReportColumn> &columns, bool shown) {
  columns.assign(static_cast<size_t>(FColumns), TReportColumn{});
  for (TReportColumn &col : columns) {
    col.Name = FB.ReadText();
    col.Show = shown || col.Show;
  }
}

// The names have to be read even when unwanted: each has its own length, so there is no fixed
// offset to jump by.
void TAnswerTable::SkipHeader() {
  for (qint32 j = 0; j < FColumns; ++j)
    FB.ReadText();
}

QString TAnswerTable::MarkedCell() {
  QString text = FB.ReadText();
  return text == kMissingText ? kNoValueText : text;
}

// The first column is the row's time, taken by Time() beforehand. FColumns - 1 texts remain, and
// Strings[j] therefore belongs to Columns[j + 1].
void TAnswerTable::Cells(QStringList &into) { FB.ReadTexts(FColumns - 1, into); }

// Turns "  12" into 12 and throws EConvertError for "", "12a" and "256".
quint8 SystemNumberText(const QString &text) {
  // Leading blanks are skipped, nothing may follow the digits; a number that
  // does not fit a byte is refused rather than wrapped to another system.
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace())
    ++i;
  QString digits = text.mid(i);
  bool ok = !digits.isEmpty();
  // isDigit also accepts digits of other scripts; the bound of 128 leaves only 0 to 9.
  for (QChar ch : digits)
    ok = ok && ch.isDigit() && ch.unicode() < 128;
  int v = ok ? digits.toInt(&ok) : 0;
  if (!ok || v > 255)
    throw EConvertError(QStringLiteral("'%1' - недопустимый номер системы").arg(text));
  return static_cast<quint8>(v);
}

// ------------------------------------------------------------ base operations

bool TDevice::GetSystems(TPacketClient *, TDeviceSystems *) { Abstract("GetSystems"); }
// Abstract throws, so these bodies do not reach their end without a result; a model has to
// override an operation before it is called.
bool TDevice::ReportReadParams(TPacketClient *, TReport *) { Abstract("ReportReadParams"); }
bool TDevice::ReportWriteColumnsSelected(TPacketClient *, TReport *) { Abstract("ReportWriteColumnsSelected"); }
bool TDevice::ReportConversion(TReport *) { Abstract("ReportConversion"); }

// Takes the number from the system's name: for "Система 3" and the prefix "Система" the prefix is
// 7 characters at 0, so the text from 8 on, "3", is parsed. A null system gives 0, which is also
// the fallback passed to guardedOr.
quint8 TDevice::GetSystemNumber(const TDeviceSystem *system, const QString &name) {
  if (!system)
    return 0;
  return guardedOr<quint8>(0, this, FLogs, [&]() -> quint8 {
    // indexOf finds an empty prefix at 0, hence the separate test for it below.
    qsizetype at = system->Name.indexOf(name);
    if (at < 0 || name.isEmpty())
      throw EConvertError(QStringLiteral("'%1' - нет номера системы").arg(system->Name));
    // The number follows the prefix and one separator.
    return SystemNumberText(system->Name.mid(at + name.size() + 1));
  });
}

// Unlike the readers wrapped in Guard, this one lets an EReadError pass to its caller. It has to
// run before ReportPrepare, which takes row times and the cell count from Source.
bool TDevice::ReportReadData(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  TAnswerTable table(Block(packet), QStringLiteral("недопустимый размер таблицы отчета: %1 x %2"));
  table.Header(report->Columns);
  report->Source.clear();
  report->Source.resize(static_cast<size_t>(table.Rows()));
  for (TReportItem &row : report->Source) {
    row.DateTime = table.Time();
    // Cells are kept as received, missing marker included, because the conversion recognises the
    // marker by its value in IsMissing.
    table.Cells(row.Strings);
  }
  return true;
}

bool TDevice::ReportReadUnits(TPacketClient *packet, TReport *report) { return ReadUnitList(packet, report, {}); }

// Collects name and unit pairs, then gives them to the columns of the same name. The optional
// adjust may rewrite both texts before they are stored. Of two pairs with one name the later wins,
// and a column without a pair keeps its Value.
bool TDevice::ReadUnitList(TPacketClient *packet, TReport *report,
                           const std::function<void(QString &name, QString &unit)> &adjust) {
  if (!packet || !report)
    return false;
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    // Read only to reach the count that follows it.
    b.ReadInteger();
    // A pair takes at least two 4-byte lengths, hence 8.
    qint32 n = ReadCount(b, 8);
    QHash<QString, QString> units;
    for (qint32 i = 0; i < n; ++i) {
      QString name = b.ReadText();
      QString unit = b.ReadText();
      if (adjust)
        adjust(name, unit);
      units.insert(name, unit);
    }
    for (TReportColumn &col : report->Columns) {
      col.Show = true;
      auto it = units.constFind(col.Name);
      if (it != units.cend())
        col.Value = *it;
    }
    return true;
  });
}

// Reads rows whose width comes from errors->Columns, so the columns must be set beforehand. A row
// is compared only with the latest day group: times 1 March 10:00, 1 March 12:00 and 2 March 01:00
// give two groups, and a day that returned later would open a group of its own.
void TDevice::ReadErrorRows(TMemoryStream &b, qint32 rows, TReportErrors *errors) {
  const qsizetype cells = qMax<qsizetype>(static_cast<qsizetype>(errors->Columns.size()) - 1, 0);
  // The time and each cell take at least a 4-byte length: three columns mean 12 bytes a row. Zero
  // rows pass.
  CheckCount(b, rows, 4 * (1 + qint64(cells)));
  for (qint32 i = 0; i < rows; ++i) {
    TReportItem item;
    item.DateTime = DateTimeCell(b);
    item.Strings.reserve(cells);
    for (qsizetype j = 0; j < cells; ++j) {
      QString text = b.ReadText();
      item.Strings.append(text == kMissingText ? kNoValueText : text);
    }
    if (errors->Items.empty() || DateOf(errors->Items.back().Day) != DateOf(item.DateTime)) {
      TReportDayErrors day;
      day.Day = item.DateTime;
      errors->Items.push_back(std::move(day));
    }
    errors->Items.back().Items.push_back(std::move(item));
  }
}

bool TDevice::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  if (!packet || !errors)
    return false;
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    b.ReadInteger();
    qint32 n = b.ReadInteger();
    errors->Items.clear();
    // No rows: a period without abnormal situations, not a failure.
    ReadErrorRows(b, n, errors);
    return true;
  });
}

// Keeps the last row of the table: each row overwrites the same item. With no rows the cells stay
// at the "no value" text. LastData is assigned only after the whole table is read, so a broken
// answer leaves the former values there.
bool TDevice::ReportReadDataLast(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Quiet([&] {
    TAnswerTable table(Block(packet), QStringLiteral("недопустимый размер таблицы"));
    TReportItem last;
    table.SkipHeader();
    for (qint32 j = 1; j < table.Columns(); ++j)
      last.Strings.append(kNoValueText);
    for (qint32 i = 0; i < table.Rows(); ++i) {
      last.DateTime = table.Time();
      for (qint32 j = 1; j < table.Columns(); ++j)
        last.Strings[j - 1] = table.MarkedCell();
    }
    report->LastData.DateTime = last.DateTime;
    report->LastData.Strings = last.Strings;
    return true;
  });
}

bool TDevice::ReportReadTemperature(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  TMemoryStream &b = Block(packet);
  // Each item is four texts, a time and three figures, so it takes at least 16 bytes.
  qint32 n = ReadCount(b, 16);
  // A text that is no number becomes 0 instead of ending the read. It is consumed either way, so
  // the fields after it keep their places.
  auto number = [&b] {
    double v = 0;
    return TryStrToFloat(b.ReadText(), v) ? v : 0.0;
  };
  TReportTemperature items(static_cast<size_t>(n));
  for (TReportTemperatureItem &t : items) {
    t.DateTime = DateTimeCell(b);
    t.TDayFromForecast = number();
    t.T72h = number();
    t.TFlowFromSchedule = number();
  }
  report->Temperature = std::move(items);
  report->TemperatureDeflex = number();
  report->TemperatureMin = number();
  report->TemperatureMax = number();
  report->TemperatureDeflexDay = number();
  report->TemperatureDeflexNight = number();
  report->SystemHWName = b.ReadText();
  return true;
}

bool TDevice::ReportReadColumnsDefault(TPacketClient *, TReport *report) {
  if (!report)
    return false;
  for (TReportColumn &col : report->Columns)
    col.Show = true;
  return true;
}

bool TDevice::ReportReadColumnsSelected(TPacketClient *packet, TReport *report) {
  return ReportReadColumnsDefault(packet, report);
}

namespace {
// Cuts a date-time to its whole hour.
double WholeHour(double days) {
  qint64 s = DaysToSeconds(days);
  // The double remainder is not negative even for times before the zero day, so these are cut
  // downwards too: s = -10 gives a remainder of 3590 and h = -3600.
  qint64 h = s - ((s % 3600) + 3600) % 3600;
  return static_cast<double>(h) / kSecondsPerDay;
}

int DaysInMonth(double days) { return DaysToDate(days).daysInMonth(); }
} // namespace

// Builds the empty grid that the conversion fills. The report type decides where the times come
// from: hours and months follow the rows of Source, while days and free periods follow the
// calendar, so days the server did not send still get a row marked rdsNoData.
bool TDevice::ReportPrepare(TReport *report) {
  if (!report)
    return false;
  const TReportItems &src = report->Source;
  std::vector<double> times;
  switch (report->_Type) {
  case rtHour:
    // Source row 0 gets no grid row, but PreviousValue can still reach it as the value before row
    // 1.
    for (size_t i = 1; i < src.size(); ++i)
      times.push_back(WholeHour(src[i].DateTime));
    break;
  case rtDaily: {
    QDate first = DaysToDate(report->Up);
    // The grid starts on the first of the month whatever day Up holds: 15.02.2024 gives 29 rows.
    first = QDate(first.year(), first.month(), 1);
    for (int d = 0; d < DaysInMonth(report->Up); ++d)
      times.push_back(DateToDays(first.addDays(d)));
    break;
  }
  case rtMonthly:
    // The month before the year is asked only as the base of the first
    // differences; it is no row of the year's report.
    for (const TReportItem &row : src)
      if (DateOf(row.DateTime) >= DateOf(report->Up))
        times.push_back(row.DateTime);
    break;
  case rtAny: {
    double up = DateOf(report->Up), down = DateOf(report->Down);
    if (down < up)
      throw EConvertError(QStringLiteral("Конец периода (%1) раньше его начала (%2)")
                              .arg(DateToStr(down), DateToStr(up)));
    // A free period longer than a century is not a report anybody asked for.
    qint64 count = std::llround(down - (up - 1));
    if (count > 36600)
      throw EConvertError(QStringLiteral("Слишком длинный период отчета"));
    for (qint64 d = 0; d < count; ++d)
      times.push_back(up + static_cast<double>(d));
    break;
  }
  case rtErrors:
  case rtNone:
    // These types have no grid, and Items is left as it was.
    return true;
  }
  // The first source row sets the width of the whole grid; with an empty Source the rows get times
  // but no cells.
  const qsizetype cells = src.empty() ? 0 : src.front().Strings.size();
  QStringList empty;
  empty.reserve(cells);
  for (qsizetype j = 0; j < cells; ++j)
    empty.append(kNoValueText);
  report->Items.clear();
  report->Items.resize(times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    report->Items[i].DateTime = times[i];
    report->Items[i].Status = rdsNoData;
    // QStringList shares its data, so the rows use one list until a cell is changed.
    report->Items[i].Strings = empty;
  }
  return true;
}

// ------------------------------------------------------------ shared readers

bool TDevice::ReadTypedSystems(TPacketClient *packet, TDeviceSystems *systems) {
  if (!packet || !systems)
    return false;
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    qint32 n = ReadCount(b, 8);
    std::vector<TDeviceSystem> items(static_cast<size_t>(n));
    for (TDeviceSystem &s : items) {
      s.Name = b.ReadText();
      s._Type = b.ReadText();
    }
    // Read without ReadCount because zero or a negative number here means that no user types
    // follow, not an error.
    qint32 m = b.ReadInteger();
    if (m > 0) {
      CheckCount(b, m, 8);
      for (qint32 i = 0; i < m; ++i) {
        QString name = b.ReadText(), userType = b.ReadText();
        for (TDeviceSystem &s : items)
          if (s.Name == name)
            s.UserType = userType;
      }
    }
    systems->Items = std::move(items);
    systems->Count = n;
    return true;
  });
}

bool TDevice::ReadPlainSystems(TPacketClient *packet, TDeviceSystems *systems) {
  if (!packet || !systems)
    return false;
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    qint32 n = ReadCount(b, 4);
    std::vector<TDeviceSystem> items(static_cast<size_t>(n));
    for (TDeviceSystem &s : items)
      s.Name = b.ReadText();
    systems->Items = std::move(items);
    systems->Count = n;
    return true;
  });
}

// The columns are set before the rows are read because ReadErrorRows takes its width from them: a
// time and two texts.
bool TDevice::ReadErrorsFixedColumns(TPacketClient *packet, TReportErrors *errors) {
  if (!packet || !errors)
    return false;
  errors->Columns.assign(3, TReportColumn{});
  errors->Columns[0].Name = QStringLiteral("Дата");
  errors->Columns[1].Name = QStringLiteral("Код");
  errors->Columns[2].Name = QStringLiteral("Текст ошибки");
  return TDevice::ReportReadErrors(packet, errors);
}

bool TDevice::ReadErrorsServerColumns(TPacketClient *packet, TReportErrors *errors) {
  if (!packet || !errors)
    return false;
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    TAnswerTable table(b, QStringLiteral("недопустимый размер таблицы"));
    table.Header(errors->Columns);
    errors->Items.clear();
    ReadErrorRows(b, table.Rows(), errors);
    return true;
  });
}

bool TDevice::ReadFirstAndLast(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Quiet([&] {
    // Only the header is checked against the size: the answer may count
    // fewer than two rows, and what is absent stays empty.
    TAnswerTable table(Block(packet), QStringLiteral("недопустимый размер таблицы"), 1,
                       std::numeric_limits<qint32>::min(), 1);
    QStringList blank;
    for (qint32 j = 1; j < table.Columns(); ++j)
      blank.append(QString());
    TReportItem first, last;
    first.Strings = last.Strings = blank;
    table.SkipHeader();
    // A zero or negative count reads nothing, a single row fills only FirstData, and rows after
    // the second are left unread.
    const qint32 rows = qMin(table.Rows(), 2);
    for (qint32 i = 0; i < rows; ++i) {
      TReportItem &row = i == 0 ? first : last;
      row.DateTime = table.Time();
      for (qint32 j = 1; j < table.Columns(); ++j)
        row.Strings[j - 1] = table.MarkedCell();
    }
    report->FirstData.DateTime = first.DateTime;
    report->FirstData.Strings = first.Strings;
    report->LastData.DateTime = last.DateTime;
    report->LastData.Strings = last.Strings;
    return true;
  });
}

bool TDevice::ReadColumnsList(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  // Nothing is hidden before the whole answer is read: a broken answer keeps
  // every column shown, and so does a list without names (no saved choice).
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    b.ReadInteger();
    qint32 n = ReadCount(b, 4);
    QSet<QString> names;
    for (qint32 i = 0; i < n; ++i)
      names.insert(b.ReadText());
    // Starts at 1, so the time column keeps its Show whatever the list says.
    for (size_t j = 1; j < report->Columns.size(); ++j)
      report->Columns[j].Show = names.isEmpty() || names.contains(report->Columns[j].Name);
    return true;
  });
}

// Fills the request with the names of the shown columns, so it has to run before the packet is
// sent. The caller must already have put a buffer into the third data item; its old contents are
// replaced, and it is left at its start. The time column is not listed.
bool TDevice::WriteColumnsList(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Quiet([&] {
    if (packet->Data.size() < 3 || packet->Data[2].DataType != dtBuff || !packet->Data[2].IsBuff)
      throw EReadError(QStringLiteral("в запросе нет буфера для столбцов"));
    QStringList shown;
    for (size_t j = 1; j < report->Columns.size(); ++j)
      if (report->Columns[j].Show)
        shown << report->Columns[j].Name;
    // The count travels in one byte: a longer list would be misread.
    if (shown.size() > 255) {
      FError = QStringLiteral("Выбрано слишком много столбцов отчета: %1 (не более 255)").arg(shown.size());
      return false;
    }
    FError.clear();
    TMemoryStream &b = *packet->Data[2].IsBuff;
    b.Clear();
    b.WriteByte(static_cast<quint8>(shown.size()));
    for (const QString &name : shown)
      b.WriteText(name);
    b.Seek(0);
    return true;
  });
}

// ------------------------------------------------------------ conversion

TGridIndex::TGridIndex(const TReportItems &items) {
  FRows.reserve(static_cast<qsizetype>(items.size()));
  // insert replaces: walk backwards so that the first row of a time wins.
  for (size_t i = items.size(); i-- > 0;)
    FRows.insert(DaysToSeconds(items[i].DateTime), static_cast<int>(i));
}

// Times are matched as whole seconds, so a tiny difference between two doubles does not matter
// within a second. -1 means the grid has no row for that time, and the caller has to test for it.
int TGridIndex::Find(double dateTime) const { return FRows.value(DaysToSeconds(dateTime), -1); }

// Gives the cell as a number, or kReportNoValue for an index outside the row. The quick path
// spares plain texts of up to 39 characters the general reading and does not depend on the locale.
double CellNumber(const TReportItem &row, int cell) {
  if (cell < 0 || cell >= row.Strings.size())
    return kReportNoValue;
  const QString &text = row.Strings.at(cell);
  // Plain decimal texts are read here; anything else as the row reads it.
  char buf[40];
  const qsizetype n = text.size();
  if (n > 0 && n < qsizetype(sizeof buf)) {
    bool plain = true;
    for (qsizetype i = 0; i < n && plain; ++i) {
      char16_t c = text[i].unicode();
      plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E';
      buf[i] = static_cast<char>(c);
    }
    double v = 0;
    if (plain) {
      auto r = std::from_chars(buf, buf + n, v);
      // The whole text must be used up: "1-2" passes the character test, but from_chars stops
      // after the 1, so the text goes to CellValue.
      if (r.ec == std::errc() && r.ptr == buf + n && std::isfinite(v))
        return v;
    }
  }
  return row.CellValue(cell);
}

// The fraction is ignored: with a marker of 100, both 100 and 100.7 are missing. So is a cell
// index beyond the row.
bool IsMissing(const TReportItem &row, int cell, qint64 marker) {
  double v = CellNumber(row, cell);
  if (v == kReportNoValue)
    return true;
  // Compared as doubles: a huge value from the server must not overflow a cast.
  return std::trunc(v) == static_cast<double>(marker);
}

// Steps back over missing cells to the nearest figure before row p: for 5, missing, 9 and p = 2 it
// gives 5. Without any earlier figure it gives 0. p must not exceed the number of rows.
double PreviousValue(const TReportItems &source, int p, int cell, qint64 marker) {
  for (int q = p - 1; q >= 0; --q)
    if (!IsMissing(source[static_cast<size_t>(q)], cell, marker))
      return CellNumber(source[static_cast<size_t>(q)], cell);
  return 0;
}

QString FormatFixed(double value, int decimals) {
  char out[kFixedTextMax];
  return QString::fromLatin1(out, FormatFixedTo(out, value, decimals));
}

// Writes the figure into out, which must have room for kFixedTextMax characters, and returns the
// length; no '\0' is added. Rounding is done on decimal digits, half away from zero: 2.675 with 2
// decimals gives 2.68, though the stored double lies slightly below 2.675. A value that is not
// finite becomes "0".
int FormatFixedTo(char *out, double value, int decimals) {
  if (!std::isfinite(value)) {
    out[0] = '0';
    return 1;
  }
  decimals = qBound(0, decimals, 18);
  // The shortest decimal digits that read back as the value: ties are then
  // decided on what the operator would write, not on binary noise.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  // "d[.ddd]e[+-]xx": at most 17 digits, and room for a carry in front.
  char digits[24];
  int count = 0;
  const char *p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.')
      digits[count++] = *p;
  int exponent = 0;
  bool negative = false;
  if (p < res.ptr) {
    ++p;
    negative = p < res.ptr && *p == '-';
    if (p < res.ptr && (*p == '-' || *p == '+'))
      ++p;
    for (; p < res.ptr; ++p)
      exponent = exponent * 10 + (*p - '0');
  }
  // 123.45 is 1.2345e+02, so point is 3; 0.05 is 5e-02, so point is -1, meaning one zero between
  // the decimal point and the first digit.
  int point = (negative ? -exponent : exponent) + 1; // digits before the decimal point
  if (value == 0) {
    digits[0] = '0';
    count = 1;
    point = 1;
  }
  // At most 10 significant digits are kept, even if more decimals are asked: 123456789.126 with 2
  // decimals has point 9 and keep 10, and comes out as 123456789.10.
  const int keep = std::min(10, point + decimals);
  if (keep < count) {
    // A negative keep means the value is less than a tenth of the last place, so it cannot round
    // up. With keep 0 the first digit decides: 0.05 with 1 decimal becomes 0.1.
    const bool up = keep >= 0 && digits[keep] >= '5';
    count = std::max(keep, 0);
    if (up) {
      int i = count - 1;
      while (i >= 0 && digits[i] == '9')
        digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // All kept digits were nines, or none were kept, so the carry needs a new leading digit:
        // 9.996 with 2 decimals turns 999 into 1000, point goes from 1 to 2, and the text is
        // 10.00.
        std::memmove(digits + 1, digits, size_t(count));
        digits[0] = '1';
        ++count;
        ++point;
      }
    }
  }
  bool zero = true;
  for (int i = 0; i < count && zero; ++i)
    zero = digits[i] == '0';
  // The sign is chosen after rounding, so -0.001 with 2 decimals is 0.00 without a minus.
  const bool minus = value < 0 && !zero;
  const auto digitAt = [&](int i) { return i >= 0 && i < count ? digits[i] : '0'; };
  int n = 0;
  // Tested after rounding because a carry can lengthen the whole part: 9999999999.9 becomes
  // 1.000000000E+10. The decimals argument has no effect on this form.
  if (point > 10) {
    // Exponent form: d.ddddddddd E+xx
    if (minus)
      out[n++] = '-';
    out[n++] = digitAt(0);
    out[n++] = '.';
    for (int i = 1; i < 10; ++i)
      out[n++] = digitAt(i);
    out[n++] = 'E';
    out[n++] = '+';
    const auto r = std::to_chars(out + n, out + kFixedTextMax, point - 1);
    return static_cast<int>(r.ptr - out);
  }
  // Sign, "0" or up to 10 whole digits, point and up to 18 decimals.
  if (minus)
    out[n++] = '-';
  if (point <= 0)
    out[n++] = '0';
  for (int i = 0; i < point; ++i)
    out[n++] = digitAt(i);
  if (decimals > 0) {
    out[n++] = '.';
    for (int i = 0; i < decimals; ++i)
      out[n++] = digitAt(point + i);
  }
  return n;
}

// Makes room for the longest text, then cuts back to what was written. The cell remembers an
// offset and not a pointer, since FChars may move when it grows.
void TRowTexts::SetFixed(int cell, double value, int decimals) {
  const size_t at = FChars.size();
  FChars.resize(at + kFixedTextMax);
  const int n = FormatFixedTo(FChars.data() + at, value, decimals);
  FChars.resize(at + size_t(n));
  FCells.push_back({cell, static_cast<int>(at), n});
}

void TRowTexts::Set(int cell, const QString &text) {
  // A negative At marks a ready text: -1 stands for FTexts[0], -2 for FTexts[1]. Flush turns it
  // back with -1 - At.
  FCells.push_back({cell, -1 - static_cast<int>(FTexts.size()), 0});
  FTexts.push_back(text);
}

// Puts the collected texts into the row and empties the collection for the next one. Cells that
// were not set keep their text, and indexes outside the row are dropped.
void TRowTexts::Flush(QStringList &cells) {
  if (FCells.empty())
    return;
  // The figures' characters, each followed by its '\0', in one block.
  qsizetype formatted = 0;
  bool ascending = true;
  for (size_t k = 0; k < FCells.size(); ++k) {
    formatted += FCells[k].At >= 0 ? 1 : 0;
    ascending = ascending && (k == 0 || FCells[k].Index > FCells[k - 1].Index);
  }
  // The size is exact: "1.50" and "12.00" need 4 + 5 characters and two terminators, 11 in all.
  // The block starts uninitialised, so the characters and terminators are written by the text
  // lambda before each slice is taken.
  QString block(qsizetype(FChars.size()) + formatted, Qt::Uninitialized);
  char16_t *dst = reinterpret_cast<char16_t *>(block.data());
  TTextSlicer slicer(block, formatted);
  qsizetype offset = 0;
  // Each call for a figure moves offset on, so it must be called once per cell.
  const auto text = [&](const TCell &c) {
    if (c.At < 0)
      return FTexts[size_t(-1 - c.At)];
    for (int i = 0; i < c.Size; ++i)
      dst[offset + i] = static_cast<unsigned char>(FChars[size_t(c.At + i)]);
    dst[offset + c.Size] = 0;
    QString out = slicer.Slice(offset, c.Size);
    offset += c.Size + 1;
    return out;
  };
  if (ascending) {
    // The usual row, cells in order: a new list, so the row's old (often
    // shared) one is not copied first only to be overwritten.
    QStringList fresh;
    fresh.reserve(cells.size());
    size_t k = 0;
    // Cells with a negative index have no place in the row; without stepping over them k would
    // stay there and the later cells would be lost.
    for (; k < FCells.size() && FCells[k].Index < 0; ++k)
      text(FCells[k]);
    for (qsizetype j = 0; j < cells.size(); ++j)
      if (k < FCells.size() && FCells[k].Index == j)
        fresh.append(text(FCells[k++]));
      else
        fresh.append(cells.at(j));
    cells = std::move(fresh);
  } else {
    for (const TCell &c : FCells) {
      // Made before the index is tested; for a repeated index the later text replaces the earlier.
      QString t = text(c);
      if (c.Index >= 0 && c.Index < cells.size())
        cells[c.Index] = std::move(t);
    }
  }
  FCells.clear();
  FChars.clear();
  FTexts.clear();
}

// ------------------------------------------------------------ registry

namespace {
// The map is created on first use, so a decoder registered during static initialisation of another
// source finds it ready, whatever the order.
std::map<quint8, TDecoderEntry> &Registry() {
  static std::map<quint8, TDecoderEntry> registry;
  return registry;
}
} // namespace

// An entry for a code that is already present replaces the former one.
void RegisterDecoder(std::initializer_list<quint8> codes, const TDecoderEntry &entry) {
  for (quint8 code : codes)
    Registry()[code] = entry;
}

// Gives null for an unknown code. Map entries do not move, so the pointer stays good when other
// codes are added.
const TDecoderEntry *FindDecoder(quint8 code) {
  auto it = Registry().find(code);
  return it == Registry().end() ? nullptr : &it->second;
}

// The codes come in ascending order, as the map keeps them.
std::vector<quint8> RegisteredDecoders() {
  std::vector<quint8> codes;
  for (const auto &entry : Registry())
    codes.push_back(entry.first);
  return codes;
}

// An empty text means the model can be decoded, which takes both a registered decoder and a model
// marked Decoded. The code is compared with the model found because the two may differ; then the
// message gives the number without a name.
QString NotDecodedText(quint8 code) {
  const TModel &model = ModelOf(code);
  if (FindDecoder(code) && model.Decoded && model.Code == code)
    return {};
  if (model.Code != code || code == 0)
    return QStringLiteral("Эта версия программы не расшифровывает отчеты приборов с кодом типа %1.").arg(code);
  return QStringLiteral("Эта версия программы не расшифровывает отчеты приборов \"%1\" (код типа %2).")
      .arg(model.Name)
      .arg(code);
}

// The former decoder is destroyed first, so an unknown code leaves decoder null and prefix
// unchanged.
bool CreateDecoder(quint8 code, std::unique_ptr<TDevice> &decoder, QString &prefix, TLogs *logs, TClient *client) {
  decoder.reset();
  const TDecoderEntry *entry = FindDecoder(code);
  if (!entry)
    return false;
  decoder = entry->Create(logs, client);
  prefix = entry->Prefix;
  return decoder != nullptr;
}

} // namespace supported
