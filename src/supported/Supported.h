#pragma once
// The exchange object and the base of the meter decoders: sends one request,
// reads the answer into the same packet and recognises the server's refusal;
// its virtual operations turn model-dependent answers into report records.
// It shares its name with the device record; hence the namespace.
#include "core/Logs.h"
#include "core/Object.h"
#include "core/SelfRegister.h"
#include "core/Stream.h"
#include "core/Types.h"
#include "proto/ParseClient.h"

#include <QHash>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class TClient;

// A model class that does not provide an operation.
ORVENT_EXCEPTION(EAbstractError)

namespace supported {

using ::kMissingMarker;
using ::kMissingMarkerElectric;
inline const QString kNoValueText = QStringLiteral("---");

// The exchange's failures as the operator reads them: what failed, then why.
namespace ExchangeText {
inline QString SendFailed() { return QStringLiteral("Ошибка при отправке данных"); }
inline QString ReceiveFailed() { return QStringLiteral("Ошибка при получении данных"); }
inline QString Refused() { return QStringLiteral("Сервер не принял данные"); }
// `failure` with the connection's reason: "Ошибка при получении данных:
// сервер не ответил за 60 с". A cancel is told alone.
QString WithCause(const QString &failure, const TClient *client);
// Whether `error` is one of the exchange's own failures (the server was not
// reached, did not answer readably, or refused).
bool IsExchangeError(const QString &error);
} // namespace ExchangeText

class TDevice : public TObject {
  ORVENT_OBJECT(TDevice, "uCore.Supported")
  friend class TAnswerTable;

public:
  TDevice(TLogs *logs, TClient *client) : FLogs(logs), FClient(client) {}
  ~TDevice() override = default;

  TClient *Client() const { return FClient; }
  void SetClient(TClient *client) { FClient = client; }
  TLogs *Logs() const { return FLogs; }
  void SetLogs(TLogs *logs) { FLogs = logs; }
  const QString &LastError() const { return FError; }
  // The last SendCommand failed because the server refused the request.
  bool Refused() const { return FRefused; }

  // Sends `packet` with the session key and replaces it with the answer.
  bool SendCommand(TPacketClient *packet, qint32 clientID);
  // One text cell (4-byte count + Windows-1251 bytes) at the buffer's position.
  QString GetString(TMemoryStream *buff);

  // The model operations, in the order every model relies on. Each reads
  // item 0 of the answer (a buffer, rewound). Operations a model does not
  // provide throw EAbstractError; ReportReadData, ReportReadTemperature and
  // ReportPrepare let their exceptions reach the command layer, the others
  // log them and return false.
  virtual bool GetSystems(TPacketClient *packet, TDeviceSystems *systems);
  virtual quint8 GetSystemNumber(const TDeviceSystem *system, const QString &name);
  virtual bool ReportReadData(TPacketClient *packet, TReport *report);
  virtual bool ReportReadUnits(TPacketClient *packet, TReport *report);
  virtual bool ReportReadErrors(TPacketClient *packet, TReportErrors *errors);
  virtual bool ReportReadDataLast(TPacketClient *packet, TReport *report);
  virtual bool ReportReadParams(TPacketClient *packet, TReport *report);
  virtual bool ReportReadTemperature(TPacketClient *packet, TReport *report);
  virtual bool ReportReadColumnsDefault(TPacketClient *packet, TReport *report);
  virtual bool ReportReadColumnsSelected(TPacketClient *packet, TReport *report);
  virtual bool ReportWriteColumnsSelected(TPacketClient *packet, TReport *report);
  virtual bool ReportPrepare(TReport *report);
  virtual bool ReportConversion(TReport *report);

protected:
  void Log(const QString &text) const {
    if (FLogs)
      FLogs->Add(text);
  }
  // Runs a reader body: exceptions are logged as the decoder's and give false.
  template <class F> bool Guard(F &&body);
  // As Guard, without the log line.
  template <class F> bool Quiet(F &&body);
  [[noreturn]] void Abstract(const char *operation) const;

  // The text a refusal carries as its first item; empty when there is none.
  static QString RefusalReason(TPacketClient *packet);
  // Item 0 of the answer as a rewound buffer; throws when absent.
  static TMemoryStream &Block(TPacketClient *packet);
  // A count that must be 0..what the remaining bytes can hold, each entry
  // taking at least `minBytes`; throws otherwise.
  static qint32 ReadCount(TMemoryStream &b, qint64 minBytes);
  static void CheckCount(TMemoryStream &b, qint64 count, qint64 minBytes);
  // A date-time text cell in the regional format; throws EConvertError.
  static double DateTimeCell(TMemoryStream &b);

  // Shared readers that several models use.
  bool ReadTypedSystems(TPacketClient *packet, TDeviceSystems *systems);
  bool ReadPlainSystems(TPacketClient *packet, TDeviceSystems *systems);
  bool ReadErrorsFixedColumns(TPacketClient *packet, TReportErrors *errors);
  bool ReadErrorsServerColumns(TPacketClient *packet, TReportErrors *errors);
  bool ReadFirstAndLast(TPacketClient *packet, TReport *report);
  bool ReadColumnsList(TPacketClient *packet, TReport *report);
  // The unit list (a count, then name and unit per column) onto the report's
  // columns, every column shown; `adjust` may rename a column or its unit.
  bool ReadUnitList(TPacketClient *packet, TReport *report,
                    const std::function<void(QString &name, QString &unit)> &adjust);
  bool WriteColumnsList(TPacketClient *packet, TReport *report);
  // The rows of an abnormal-situation block after its count (base reader).
  void ReadErrorRows(TMemoryStream &b, qint32 rows, TReportErrors *errors);

  TLogs *FLogs = nullptr;
  TClient *FClient = nullptr;
  QString FError;
  bool FRefused = false;
};

// The server's answer table, as every decoder reads it: the column count,
// the row count (the header row included), the column names, then row by row
// a date-time cell and the other cells, each a text.
class TAnswerTable {
public:
  // Reads the counts. Fewer than `minColumns` columns or `minRows` rows throw
  // EReadError with `badSize` (%1 the columns, %2 the rows where it names
  // them); so do more cells than the answer's bytes can hold, counting
  // `checkedRows` rows (every row when -1).
  TAnswerTable(TMemoryStream &b, const QString &badSize, qint32 minColumns = 1, qint32 minRows = 1,
               qint64 checkedRows = -1);

  qint32 Columns() const { return FColumns; }
  // The rows after the header (0 when the answer counts none).
  qint32 Rows() const { return FRows > 1 ? FRows - 1 : 0; }

  // The column names into `columns`, one per column; or past them.
  void Header(std::vector<TReportColumn> &columns, bool shown = false);
  void SkipHeader();
  // The next row's date-time cell, then its other cells one by one.
  double Time() { return TDevice::DateTimeCell(FB); }
  QString Cell() { return FB.ReadText(); }
  // A cell with the heat meters' marker shown as "---".
  QString MarkedCell();
  // The Columns() - 1 cells after a row's date-time, into `into`.
  void Cells(QStringList &into);

private:
  TMemoryStream &FB;
  qint32 FColumns = 0;
  qint32 FRows = 0;
};

template <class F> bool TDevice::Guard(F &&body) {
  try {
    return body();
  } catch (const std::exception &e) {
    if (FLogs)
      FLogs->AddException(this, e);
  }
  return false;
}

template <class F> bool TDevice::Quiet(F &&body) {
  try {
    return body();
  } catch (const std::exception &) {
  }
  return false;
}

// The system number written after a prefix: leading blanks skipped, the
// rest decimal digits of a byte; throws EConvertError otherwise.
quint8 SystemNumberText(const QString &text);

// ------------------------------------------------------------ conversion

// Finds the first grid row of a report by a date-time, to the second.
class TGridIndex {
public:
  explicit TGridIndex(const TReportItems &items);
  // -1 when no grid row has that time.
  int Find(double dateTime) const;

private:
  QHash<qint64, int> FRows;
};

// The value of a cell as the row's CellValue reads it (plain decimal texts
// without a detour through the locale machinery).
double CellNumber(const TReportItem &row, int cell);
// A cell whose value's integer part is the marker (a text that is no number
// counts as the marker, as the row's CellValue reads it).
bool IsMissing(const TReportItem &row, int cell, qint64 marker = kMissingMarker);
// The last value of cell j before source row p that is not missing; 0 when
// none is.
double PreviousValue(const TReportItems &source, int p, int cell, qint64 marker = kMissingMarker);
// Fixed notation with `decimals` digits at a precision of 10 significant
// digits, rounded half away from zero, '.' as separator, never "-0".
// Values with more than 10 integer digits come out in exponent form.
QString FormatFixed(double value, int decimals);
// As FormatFixed, into `out` (kFixedTextMax chars at least); gives the length.
inline constexpr int kFixedTextMax = 48;
int FormatFixedTo(char *out, double value, int decimals);

// The figures of one grid row, gathered and then set at once: the row's
// texts share one block of storage instead of one allocation per cell.
class TRowTexts {
public:
  // Cell `cell` will read FormatFixed(value, decimals).
  void SetFixed(int cell, double value, int decimals);
  // Cell `cell` will read `text` (shared, not copied).
  void Set(int cell, const QString &text);
  // Sets every gathered cell of `cells` (those past its end are dropped) and
  // starts over.
  void Flush(QStringList &cells);

private:
  struct TCell {
    int Index;
    int At; // in FChars; -1 - i for FTexts[i]
    int Size;
  };
  std::vector<TCell> FCells;
  std::vector<char> FChars;
  std::vector<QString> FTexts;
};
// Lower-cased for the name rules.
inline QString NameKey(const QString &name) { return name.toLower(); }
inline bool BeginsWith(const QString &key, QChar c) { return !key.isEmpty() && key.at(0) == c; }

// ------------------------------------------------------------ registry

using TDecoderFactory = std::function<std::unique_ptr<TDevice>(TLogs *, TClient *)>;

struct TDecoderEntry {
  TDecoderFactory Create;
  QString Prefix; // the word the model's systems are named with
};

// Registers a model class for device type codes (a later registration of a
// code replaces the earlier one). Family sources call it through
// ORVENT_DECODER.
void RegisterDecoder(std::initializer_list<quint8> codes, const TDecoderEntry &entry);
// The entry of a code, or nullptr.
const TDecoderEntry *FindDecoder(quint8 code);
// Every registered code, ascending.
std::vector<quint8> RegisteredDecoders();
// Frees `decoder`, creates the model class of `code` and gives its prefix;
// false for a code without a class (then `decoder` is empty).
bool CreateDecoder(quint8 code, std::unique_ptr<TDevice> &decoder, QString &prefix, TLogs *logs,
                   TClient *client);

} // namespace supported

// Put in a family's source, once per system-name prefix:
//   ORVENT_DECODER(TVzljot, "W", 9, 10)
// registers the class for those device type codes.
#define ORVENT_DECODER(Class, Prefix, ...)                                     \
  ORVENT_AT_STARTUP(::supported::RegisterDecoder(                              \
      {__VA_ARGS__},                                                           \
      {[](TLogs *logs, TClient *client) -> std::unique_ptr<::supported::TDevice> { \
         return std::make_unique<Class>(logs, client);                         \
       },                                                                      \
       QString::fromUtf8(Prefix)}))
