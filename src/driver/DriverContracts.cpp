// The contract of a metered object with its reference lists, and the dates
// of the next verification of meters. Numbers with a fraction travel as texts
// with a point; dates as the short date.
#include "driver/DriverClient.h"

#include "core/Decimal.h"
#include "core/FormatSettings.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"

namespace {
// The smallest wire form of a list entry (RID and name, both empty texts)
// and of a monthly load (four empty texts).
constexpr qint32 kPairBytes = 8;
constexpr qint32 kLoadBytes = 16;

void Add(TPacketClient &p, const QString &text) { p.Data.push_back(TData::String(text)); }

// A text that is no number gives 0, which the caller cannot tell from a real zero. The limits of a
// contract are read this way.
double NumberOrZero(const QString &text) {
  double v = 0;
  return TryStrToFloat(text, v) ? v : 0;
}

double DateOrZero(const QString &text) {
  double v = 0;
  return TryStrToDateTime(text, v) ? v : 0;
}

// minBytes is the least one entry can take, so the result is small enough for a reserve: with 80
// bytes left and 8 per entry, 10 passes and 11 throws.
qint32 CheckedCount(TMemoryStream &b, qint32 minBytes) {
  qint32 n = b.ReadInteger();
  if (n < 0 || n > b.Remaining() / minBytes)
    throw EReadError(QStringLiteral("число записей %1 не соответствует размеру ответа").arg(n));
  return n;
}

bool ObjectMissing(const TTerminal *terminal) { return !terminal; }
// Reads through the pointer, so callers test ObjectMissing first.
QString ObjectRid(const TTerminal *terminal) { return QString::number(terminal->_Object.RID); }
} // namespace

// The body lives in this source file, so its users must be here as well, after it. L has to be a
// vector-like list whose value_type has RID and Name.
template <class L> bool TDriverClient::ReadNamedList(quint16 command, L *list) {
  if (NoArguments(!list))
    return false;
  return Run([&] {
    TPacketClient packet;
    if (!Request(packet, ctRead, command))
      return false;
    TMemoryStream &b = AnswerBuffer(packet);
    qint32 n = CheckedCount(b, kPairBytes);
    // Filled apart from the caller's list, which is replaced only when every entry was read. A
    // failure leaves the old content in place.
    L read;
    read.reserve(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i) {
      typename L::value_type item;
      // The RID is read leniently: a text that is no number becomes 0 and the entry is still kept.
      item.RID = answer::IntOrZero(b.ReadText());
      item.Name = b.ReadText();
      read.push_back(std::move(item));
    }
    *list = std::move(read);
    return true;
  });
}

bool TDriverClient::GetTemperatureSchedule(TTemperatureSchedule *schedule) {
  return ReadNamedList(cmdTemperatureSchedule, schedule);
}

bool TDriverClient::GetMounthList(TContractQMounths *mounths) { return ReadNamedList(cmdMonthList, mounths); }

bool TDriverClient::GetHWTypes(THWTypes *types) { return ReadNamedList(cmdHWTypes, types); }

bool TDriverClient::GetContractData(TTerminal *terminal, TContractData *contract) {
  // Reset before the argument check, so that a refusal of an earlier call cannot be taken for the
  // result of this one.
  FContractRefused = false;
  if (NoArguments(!contract || ObjectMissing(terminal)))
    return false;
  // Set before the exchange, so the record names its terminal even when the request fails. The
  // other fields change only with the assignment at the end.
  contract->Terminal = terminal;
  return Run([&] {
    TPacketClient packet;
    Add(packet, ObjectRid(terminal));
    if (!Request(packet, ctRead, cmdContractData)) {
      // The packet still holds the answer's subcommand after the failed request, and only
      // scRefused counts as a refusal.
      FContractRefused = packet.Command.SubCommand == scRefused;
      return false;
    }
    TMemoryStream &b = AnswerBuffer(packet);
    // Read into a copy: a short answer leaves the caller's record as it was.
    TContractData c;
    c.Terminal = terminal;
    c.User = b.ReadText();
    c.Self.Name = b.ReadText();
    c.Self.Date = DateOrZero(b.ReadText());
    c.TempScheduleRID = answer::IntOrZero(b.ReadText());
    // The order of this list is the wire order. It must match the list in SetContractData, or the
    // limits would change places on the next save.
    for (double *limit : {&c.TempDeflex, &c.FlowPmin, &c.FlowPmax, &c.Tmin, &c.Tmax, &c.TDeflexDay, &c.TDeflexNight})
      *limit = NumberOrZero(b.ReadText());
    c.HWTypeRID = answer::IntOrZero(b.ReadText());
    qint32 m = CheckedCount(b, kLoadBytes);
    for (qint32 i = 0; i < m; ++i) {
      TContractQItem q;
      // These go back to the server with the next save: a wrong number
      // would store the load under another item.
      q.RID = answer::StrictInt(b.ReadText());
      q.Mounth.RID = answer::StrictInt(b.ReadText());
      // The loads stay texts, so a save sends them back exactly as they were read.
      q.CH = b.ReadText();
      q.HW = b.ReadText();
      c.Q.push_back(std::move(q));
    }
    *contract = std::move(c);
    return true;
  });
}

bool TDriverClient::SetContractData(const TContractData *contract) {
  // The null test of the contract comes first; only then may its Terminal be looked at.
  if (NoArguments(!contract || ObjectMissing(contract->Terminal)))
    return false;
  return Run([&] {
    TPacketClient packet;
    Add(packet, ObjectRid(contract->Terminal));
    // The packet and this function share the buffer, so what is written after it was added still
    // goes out with the packet.
    auto buffer = std::make_shared<TMemoryStream>();
    packet.Data.push_back(TData::Buff(buffer));
    TMemoryStream &b = *buffer;
    // From here the fields go out in the order in which GetContractData reads them.
    b.WriteText(contract->User);
    b.WriteText(contract->Self.Name);
    b.WriteText(DateToStr(contract->Self.Date));
    b.WriteText(QString::number(contract->TempScheduleRID));
    for (double limit : {contract->TempDeflex, contract->FlowPmin, contract->FlowPmax, contract->Tmin, contract->Tmax,
                         contract->TDeflexDay, contract->TDeflexNight})
      b.WriteText(PlainDecimal(limit));
    b.WriteText(QString::number(contract->HWTypeRID));
    // An integer, not a text like the numbers around it: the reading side takes it with
    // ReadInteger in CheckedCount.
    b.WriteInteger(static_cast<qint32>(contract->Q.size()));
    for (const TContractQItem &q : contract->Q) {
      b.WriteText(QString::number(q.RID));
      b.WriteText(QString::number(q.Mounth.RID));
      b.WriteText(q.CH);
      b.WriteText(q.HW);
    }
    return Write(packet, cmdSetContractData);
  });
}

bool TDriverClient::SetDeviceDateVerification(const TDevice *device) {
  // Only the pointer is checked. No decoder is opened, so the type code of the meter plays no part
  // here.
  if (NoArguments(!device))
    return false;
  return Run([&] {
    TPacketClient packet;
    Add(packet, QString::number(device->RID));
    Add(packet, DateToStr(device->Verification));
    return Write(packet, cmdSetDeviceVerification);
  });
}

bool TDriverClient::SetPulseDeviceDateVerification(const TPulseDevice *pulseDevice) {
  if (NoArguments(!pulseDevice))
    return false;
  return Run([&] {
    TPacketClient packet;
    // This is the RID of the pulse device itself, not that of the meter it is connected to.
    Add(packet, QString::number(pulseDevice->RID));
    Add(packet, DateToStr(pulseDevice->Verification));
    return Write(packet, cmdSetPulseDeviceVerification);
  });
}
