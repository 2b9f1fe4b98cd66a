/*
 * Reads the directory of the metering network from the server and builds it into the caller's
 * lists and trees. A getter sends its command through DirectoryRequest, which returns the answer
 * stream with a checked record count, and then pulls the fields through TFields strictly in wire
 * order. GetTerminalsList sits on top: it calls GetDevicesList, which first calls
 * GetDevicesSystems and GetPulseChannels, and the levels are joined by RID. The field readers keep
 * views into the answer bytes, so TFields must not outlive its packet. GetTerminalsPing changes
 * existing terminals, while the other getters refill the caller's container.
 */
#include "driver/DriverClient.h"

#include "core/FormatSettings.h"
#include "core/AddressTreeBuilder.h"
#include "core/Models.h"
#include "core/PlainDateTime.h"
#include "proto/Commands.h"
#include "proto/ParseClient.h"
#include "core/TextCodec.h"

#include <string_view>
#include <unordered_map>
#include <utility>

#include <QHash>

QString DeviceChooserLabel(quint8 t) { return ModelOf(t).ChooserLabel; }

namespace {
// The bytes of the next text field, not converted; valid while the answer is.
std::string_view TextBytes(TMemoryStream &b) {
  const qint32 n = b.ReadInteger();
  b.Require(n);
  // The const access keeps an implicitly shared buffer from detaching. A detach would move the
  // bytes and leave earlier views dangling, among them the keys of the pool in TFields.
  const std::string_view s(std::as_const(b).Data().constData() + b.Position(), static_cast<size_t>(n));
  b.Seek(b.Position() + n);
  return s;
}

// A plain decimal ("-12", "345") read from the bytes; false for anything
// else, which then goes through the general text rules.
bool PlainInt(std::string_view s, qint32 &v) {
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  const size_t digits = s.size() - i;
  // Nine digits are the most that surely fit: 999999999 is below the qint32 limit of 2147483647,
  // so the sum below cannot overflow. An empty text and a lone "-" have no digits and are refused
  // here too.
  if (digits == 0 || digits > 9)
    return false;
  qint32 r = 0;
  for (; i < s.size(); ++i) {
    // The subtraction is unsigned, so a character below '0' wraps to a huge value and the single
    // test against 9 rejects both sides of the digit range.
    const unsigned d = static_cast<unsigned char>(s[i]) - unsigned('0');
    if (d > 9)
      return false;
    r = r * 10 + qint32(d);
  }
  // s[0] exists because at least one digit was required. "-12" gives r = 12 and v = -12. On a
  // false result v is left as the caller set it.
  v = s[0] == '-' ? -r : r;
  return true;
}

// Field forms of the directory answers: every field is a text. Numbers,
// flags and dates in the server's usual forms are read from the bytes
// without making a text first.
struct TFields {
  TDriver &driver;
  TMemoryStream &b;

  QString Text() { return b.ReadText(); }
  // A text that repeats across records (model names, kinds, units): one
  // shared copy per distinct text of the answer.
  QString Shared() {
    const std::string_view s = TextBytes(b);
    // Empty fields skip the pool and come back as an empty, but not null, QString.
    if (s.empty())
      return QString(QStringLiteral(""));
    auto it = pool.find(s);
    if (it != pool.end())
      return it->second;
    QString text = FromAnsi(s.data(), qsizetype(s.size()));
    // The keys are views into the answer, so an entry costs no second copy of the bytes. At 65536
    // distinct texts the pool stops growing: known texts are still shared, and new ones are simply
    // converted each time.
    if (pool.size() < kPoolLimit)
      pool.emplace(s, text);
    return text;
  }
  qint32 Int() {
    const std::string_view s = TextBytes(b);
    qint32 v = 0;
    // "345" takes the short path; "+5" or a ten-digit number goes to answer::IntOrZero.
    return PlainInt(s, v) ? v : answer::IntOrZero(FromAnsi(s.data(), qsizetype(s.size())));
  }
  bool Bool() {
    const std::string_view s = TextBytes(b);
    // The exact forms are compared as bytes first. Other spellings are trimmed and compared
    // without case, and what remains must be a whole number, where nonzero means true: "2" and
    // "-1" are true, while an empty text throws.
    if (s == "1" || s == "true")
      return true;
    if (s == "0" || s == "false")
      return false;
    QString t = FromAnsi(s.data(), qsizetype(s.size())).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
      return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
      return false;
    bool ok = false;
    qint64 v = t.toLongLong(&ok, 10);
    if (!ok)
      throw EConvertError(QStringLiteral("'%1' - недопустимое логическое значение").arg(t));
    return v != 0;
  }
  // 0 when the text is not a date-time.
  double DateTimeOrZero() {
    double d = 0;
    return Date(true, d) ? d : 0;
  }
  double StrictDateTime() {
    double d = 0;
    // The third argument makes Date remember the raw bytes, which FLastText needs for the message.
    if (!Date(true, d, true))
      throw EConvertError(QStringLiteral("'%1' - недопустимая дата и время").arg(FLastText()));
    return d;
  }
  double StrictDate() {
    double d = 0;
    if (!Date(false, d, true))
      throw EConvertError(QStringLiteral("'%1' - недопустимая дата").arg(FLastText()));
    return d;
  }

  // The last date read strictly, for the message when it was not one.
  std::string_view last = {};
  // The distinct texts read by Shared(), by their bytes in the answer.
  static constexpr size_t kPoolLimit = 1 << 16;
  // Valid for one answer only, since the keys point into its buffer. A TFields is therefore made
  // anew for each answer.
  std::unordered_map<std::string_view, QString> pool = {};
  QString FLastText() const { return FromAnsi(last.data(), qsizetype(last.size())); }
  bool Date(bool withTime, double &d, bool keep = false) {
    const std::string_view s = TextBytes(b);
    if (keep)
      last = s;
    // A result of 0 or more is final, with 1 meaning that d was read. A negative result means the
    // bytes are not in a form this reader decides on, and the general text rules take over.
    const int plain = ReadPlainDateTime(s.data(), qsizetype(s.size()), d, withTime);
    if (plain >= 0)
      return plain == 1;
    const QString text = FromAnsi(s.data(), qsizetype(s.size()));
    return withTime ? TryStrToDateTime(text, d) : TryStrToDate(text, d);
  }
};
} // namespace

TMemoryStream *TDriverClient::DirectoryRequest(TPacketClient &packet, quint16 command, int fieldsPerRecord,
                                               qint32 &count) {
  // Set before the request, so a null result comes with a count of 0.
  count = 0;
  if (!Request(packet, ctRead, command))
    return nullptr;
  TMemoryStream &b = AnswerBuffer(packet);
  // The check that follows bounds the callers' reserve calls. With 14 fields a record needs at
  // least 56 bytes, so 560 remaining bytes allow 10 records and refuse 11. qMax keeps the divisor
  // above zero.
  count = b.ReadInteger();
  // Each field is at least its 4-byte length: refuse counts the answer cannot hold.
  if (count < 0 || count > b.Remaining() / (4 * qMax(fieldsPerRecord, 1)))
    throw EReadError(QStringLiteral("число записей %1 не соответствует размеру ответа").arg(count));
  return &b;
}

// The list is emptied before the request and filled record by record, so a failure midway leaves
// the records read so far.
bool TDriverClient::GetDevicesSystems(TDevicesSystems *systems) {
  FError.clear();
  if (!systems)
    return false;
  systems->clear();
  return Run([&] {
    TPacketClient packet;
    qint32 n = 0;
    // The 3 covers the fixed fields of a record: RID, type and count. The nested items vary in
    // number and are checked on their own below.
    TMemoryStream *b = DirectoryRequest(packet, cmdSystems, 3, n);
    if (!b)
      return false;
    TFields f{*this, *b};
    systems->reserve(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i) {
      TDeviceSystems s;
      s.DeviceRID = f.Int();
      s._Type = static_cast<quint8>(f.Int());
      // The name does not come from the server; it follows from the type code.
      s.Name = DeviceChooserLabel(s._Type);
      // An item is three texts of at least 4 bytes each, hence the division by 12. The test must
      // precede the resize, which would otherwise allocate whatever the answer claims.
      s.Count = f.Int();
      if (s.Count < 0 || s.Count > b->Remaining() / 12)
        throw EReadError(QStringLiteral("число систем %1 не соответствует размеру ответа").arg(s.Count));
      s.Items.resize(static_cast<size_t>(s.Count));
      for (TDeviceSystem &item : s.Items) {
        item.Name = f.Shared();
        item._Type = f.Shared();
        item.UserType = f.Shared();
      }
      systems->push_back(std::move(s));
    }
    return true;
  });
}

// The list must not be null; GetDevicesList passes its own local one.
bool TDriverClient::GetPulseChannels(TPulseChannels *channels) {
  channels->clear();
  return Run([&] {
    TPacketClient packet;
    qint32 n = 0;
    TMemoryStream *b = DirectoryRequest(packet, cmdPulseChannels, 14, n);
    if (!b)
      return false;
    TFields f{*this, *b};
    channels->reserve(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i) {
      TPulseChannel c;
      c.DeviceRID = f.Int();
      c.ChannelRID = f.Int();
      c.ChannelName = f.Shared();
      c.ChannelAssociatedRID = f.Int();
      c.Name = f.Shared();
      c.Comments = f.Shared();
      TPulseDevice &d = c.PulseDevice;
      d.RID = f.Int();
      qint32 type = f.Int();
      // The range is tested before the cast, so an unknown code becomes pdtNone and not an enum
      // value without a name.
      d.Type = type >= pdtNone && type <= pdtGasMeter ? static_cast<TPulseDeviceType>(type) : pdtNone;
      d._Type = f.Shared();
      d.Name = f.Shared();
      d.Serial = f.Text();
      d.PulseWeight = f.Shared();
      // Unlike the dates of meters in GetDevicesList, which fall back to 0, a text that is no date
      // throws here and ends the reading of the list.
      d.Verification = f.StrictDate();
      d.Units = f.Shared();
      channels->push_back(std::move(c));
    }
    return true;
  });
}

bool TDriverClient::GetDevicesList(TDevices *devices) {
  devices->clear();
  // TOwn below keeps pointers into these two lists, so they must be complete before it is built
  // and must not grow afterwards.
  TDevicesSystems systems;
  TPulseChannels channels;
  if (!GetDevicesSystems(&systems) || !GetPulseChannels(&channels))
    return false;
  return Run([&] {
    TPacketClient packet;
    qint32 n = 0;
    TMemoryStream *b = DirectoryRequest(packet, cmdDevices, 12, n);
    if (!b)
      return false;
    // The last systems entry of a device wins; channels keep their order.
    // The first meter with a RID takes its entries over; another meter with
    // the same RID copies them from that one.
    struct TOwn {
      TDeviceSystems *Systems = nullptr;
      std::vector<TPulseChannel *> Channels;
      qsizetype Taker = -1; // index of the meter that took them
    };
    QHash<qint32, TOwn> own;
    own.reserve(static_cast<qsizetype>(systems.size()));
    for (TDeviceSystems &s : systems)
      own[s.DeviceRID].Systems = &s;
    for (TPulseChannel &c : channels)
      own[c.DeviceRID].Channels.push_back(&c);

    TFields f{*this, *b};
    devices->reserve(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i) {
      TDevice d;
      d.RID = f.Int();
      d.TerminalRID = f.Int();
      d.TerminalSerial = f.Int();
      d.Serial = f.Text();
      d._Type = static_cast<quint8>(f.Int());
      qint32 group = f.Int();
      d.Group = group >= dvgNone && group <= dvgPulseMeter ? static_cast<TDeviceGroup>(group) : dvgNone;
      d.NetworkNumber = f.Int();
      d.DateRegistration = f.DateTimeOrZero();
      d.Error = f.Bool();
      d.ErrorText = f.Shared();
      d.SWVersion = f.Shared();
      d.Verification = f.DateTimeOrZero();
      auto it = own.find(d.RID);
      if (it != own.end()) {
        // The first meter moves its entries out, so a later one cannot take them from the source.
        // If the meter at index 3 took the entries of RID 7, Taker is 3 and the next meter with
        // RID 7 copies from (*devices)[3].
        if (it->Taker >= 0) {
          const TDevice &first = (*devices)[size_t(it->Taker)];
          d.Systems = first.Systems;
          d.PulseChannels = first.PulseChannels;
        } else {
          if (it->Systems)
            d.Systems = std::move(*it->Systems);
          d.PulseChannels.reserve(it->Channels.size());
          for (TPulseChannel *c : it->Channels)
            d.PulseChannels.push_back(std::move(*c));
          // Taken before push_back, the size is the index this meter is about to get.
          it->Taker = qsizetype(devices->size());
        }
      }
      devices->push_back(std::move(d));
    }
    return true;
  });
}

bool TDriverClient::GetTerminalsList(TTerminals *terminals) {
  FError.clear();
  if (!terminals)
    return false;
  terminals->Clear();
  TDevices devices;
  if (!GetDevicesList(&devices))
    return false;
  return Run([&] {
    TPacketClient packet;
    qint32 n = 0;
    TMemoryStream *b = DirectoryRequest(packet, cmdTerminals, 18, n);
    if (!b)
      return false;
    // Holds pointers into the local devices list, which must stay unchanged until the loop below
    // has moved the meters out. Meters of one terminal keep the order of the answer.
    QHash<qint32, std::vector<TDevice *>> devicesByTerminal;
    devicesByTerminal.reserve(n);
    for (TDevice &d : devices)
      devicesByTerminal[d.TerminalRID].push_back(&d);

    TFields f{*this, *b};
    for (qint32 i = 0; i < n; ++i) {
      TTerminal t;
      t.RID = f.Int();
      t.ServiceProviderRID = f.Int();
      t.Serial = f.Int();
      t.Model._Type = f.Shared();
      t.Model.Num = f.Shared();
      t.Firmware = f.Shared();
      qint32 op = f.Int();
      t._Operator.FSelf = op >= toNone && op <= toWiFi ? static_cast<TTerminalOperatorType>(op) : toNone;
      qint32 announced = f.Int();
      t.Status = f.Bool();
      t.ServiceFlag = f.Bool();
      t.Errors = f.Bool();
      t.ErrorText = f.Shared();
      t._Object.RID = f.Int();
      t._Object._Type = f.Shared();
      t._Object.Name = f.Text();
      t._Object.AddressRID = f.Int();
      t._ObjectGroup.RID = f.Int();
      t._ObjectGroup.Name = f.Shared();

      // From here on the work goes on with the returned pointer: t ends with this pass of the
      // loop, while the meters need a parent that stays.
      TTerminal *added = terminals->Add(&t);
      // The announced entries, then every matching device (a terminal that
      // has more than it announced keeps them all); left-over entries stay empty.
      const std::vector<TDevice *> *own = nullptr;
      auto it = devicesByTerminal.constFind(added->RID);
      if (it != devicesByTerminal.cend())
        own = &*it;
      size_t matched = own ? own->size() : 0;
      // With 3 announced and 2 matched there are 3 entries, the last one empty; with 1 announced
      // and 2 matched there are 2. A negative announcement counts as 0.
      added->Devices.resize(std::max<size_t>(static_cast<size_t>(qMax(announced, 0)), matched));
      for (size_t k = 0; k < matched; ++k)
        added->Devices[k] = std::move(*(*own)[k]);
      // The links are set only after the resize and the moves, because they are addresses of
      // elements in this vector. Growing added->Devices later would break every ParentDevice set
      // here. A matched meter is linked even when its RID is 0.
      for (TDevice &d : added->Devices) {
        if (d.RID == 0 && &d >= added->Devices.data() + matched)
          continue;
        d.Terminal = added;
        for (TPulseChannel &c : d.PulseChannels)
          c.PulseDevice.ParentDevice = &d;
      }
    }
    return true;
  });
}

bool TDriverClient::GetTerminalsAddress(TAddress *address) {
  FError.clear();
  if (!address)
    return false;
  address->Clear();
  return Run([&] {
    TPacketClient packet;
    qint32 n = 0;
    TMemoryStream *b = DirectoryRequest(packet, cmdAddresses, 6, n);
    if (!b)
      return false;
    TFields f{*this, *b};
    TAddressTreeBuilder tree(address);
    for (qint32 i = 0; i < n; ++i) {
      // The initializers of one declaration run from left to right, so the reads follow the wire.
      // Moved into the argument list of AddToTree, they could run in any order.
      QString region = f.Shared(), place = f.Shared(), area = f.Shared(), street = f.Shared(), home = f.Text();
      qint32 rid = f.Int();
      tree.AddToTree(rid, region, place, area, street, home);
    }
    // Runs once, after the last address was added; a failed read never gets here.
    address->CheckParent();
    return true;
  });
}

bool TDriverClient::GetTerminalsProviders(TServiceProviders *providers) {
  FError.clear();
  if (!providers)
    return false;
  for (TServiceProvider &p : *providers)
    p.Terminals.clear();
  providers->clear();
  return Run([&] {
    TPacketClient packet;
    qint32 n = 0;
    TMemoryStream *b = DirectoryRequest(packet, cmdProviders, 4, n);
    if (!b)
      return false;
    TFields f{*this, *b};
    providers->reserve(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i) {
      TServiceProvider p;
      p.RID = f.Int();
      p.Name = f.Text();
      p.Phone = f.Text();
      qint32 count = f.Int();
      // Each link is one text of at least 4 bytes. The resize relies on this bound.
      if (count < 0 || count > b->Remaining() / 4)
        throw EReadError(QStringLiteral("число терминалов %1 не соответствует размеру ответа").arg(count));
      p.Terminals.resize(static_cast<size_t>(count));
      for (TTerminalLink &link : p.Terminals)
        link.RID = f.Int();
      providers->push_back(std::move(p));
    }
    return true;
  });
}

bool TDriverClient::GetTerminalsGroupsObjects(TGroupObjects *groups) {
  FError.clear();
  if (!groups)
    return false;
  for (TGroupObject &g : *groups)
    g.Terminals.clear();
  groups->clear();
  // Failures of this command are not written to the work log.
  TLogs *logs = FLogs;
  FLogs = nullptr;
  bool ok = Run([&] {
    TPacketClient packet;
    qint32 n = 0;
    TMemoryStream *b = DirectoryRequest(packet, cmdObjectGroups, 3, n);
    if (!b)
      return false;
    TFields f{*this, *b};
    groups->reserve(static_cast<size_t>(n));
    for (qint32 i = 0; i < n; ++i) {
      TGroupObject g;
      g.RID = f.Int();
      g.Name = f.Text();
      // No bytes follow for the terminals, so this number cannot be checked against the answer. It
      // is clamped instead, to the range from 0 to 1048576.
      qint32 count = f.Int();
      // The answer names no terminals: the entries are filled by the tree.
      g.SetTerminalsCount(qBound(0, count, 1 << 20));
      groups->push_back(std::move(g));
    }
    return true;
  });
  // Put back after success and failure alike, since later commands pass FLogs on to their
  // decoders.
  FLogs = logs;
  return ok;
}

bool TDriverClient::GetTerminalsPing(TTerminals *terminals) {
  FError.clear();
  if (!terminals)
    return false;
  return Run([&] {
    TPacketClient packet;
    qint32 n = 0;
    TMemoryStream *b = DirectoryRequest(packet, cmdTerminalsPing, 5, n);
    if (!b)
      return false;
    QHash<qint32, TTerminal *> byRID;
    byRID.reserve(terminals->Count());
    // insert replaces the value of a key it already has, so walking from the end leaves the
    // earliest terminal of a repeated RID in the hash.
    for (int i = terminals->Count() - 1; i >= 0; --i)
      byRID.insert(terminals->Items(i)->RID, terminals->Items(i)); // the first one wins
    TFields f{*this, *b};
    for (qint32 i = 0; i < n; ++i) {
      qint32 rid = f.Int();
      double last = f.StrictDateTime();
      QString signalText = f.Text().trimmed();
      bool ok = false;
      // toUInt refuses an empty text and "-1", and the second test refuses 300, which would be cut
      // to 44 by the cast to one byte. Terminals of earlier records keep their new values when
      // this throws.
      uint signal = signalText.toUInt(&ok, 10);
      if (!ok || signal > 255)
        throw EConvertError(QStringLiteral("'%1' - недопустимый уровень сигнала").arg(signalText));
      qint32 sent = f.Int();
      qint32 received = f.Int();
      // All fields of the record are read before the lookup, so a terminal missing from the list
      // is passed over with the stream already at the next record.
      if (TTerminal *t = byRID.value(rid)) {
        t->Ping.DateTime = last;
        t->Ping.Signal.FASU = static_cast<quint8>(signal);
        t->Traffic.Sent = sent;
        t->Traffic.Received = received;
      }
    }
    return true;
  });
}
