/*
 * Gives the orders in which terminals, devices, pulse channels and addresses are sorted, mostly as
 * chains where a field counts only while the earlier ones tie. TAddressHelper and
 * TObjectNameHelper first cut addresses and names into parts, so that numbers compare as numbers.
 * The street-and-house, terminal and heat-first device orders exist a second time as keys: the
 * Make functions intern texts in a shared TTextRanks, Finish then ranks them, and only after that
 * may CompareKeys run. A change to one of these chains has to be made in both forms, or the two
 * orders drift apart.
 */
#include "core/SortKeys.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace {

// Keeps the sign of a 64-bit difference; a plain cast to int could flip it or turn a nonzero value
// into 0.
int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

const QCollator &Collator() {
  // QCollator is not safe to share between threads; one per thread.
  thread_local QCollator collator = [] {
    // The locale is fixed, so the order does not change with the system settings.
    QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
    c.setCaseSensitivity(Qt::CaseSensitive);
    // Digits compare as characters here, "10" before "9"; numeric order comes from TNumberKey and
    // the house parts.
    c.setNumericMode(false);
    return c;
  }();
  return collator;
}

// ASCII only: QChar::isDigit also accepts other Unicode digits, for which subtracting '0' gives no
// digit value.
bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Letters of the house number: Cyrillic А..я (Windows-1251 0xC0..0xFF, so
// not Ё/ё) and Latin.
bool IsHouseLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x0410 && u <= 0x044F) || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// Leading digits as a number, saturated far beyond any house number.
qint64 LeadingInt(const QString &text) {
  const QString t = text.trimmed();
  qint64 v = 0;
  for (QChar c : t) {
    if (!IsDigit(c))
      break;
    // Past the limit further digits are dropped, so the result, and the difference of two results,
    // fits in qint64.
    if (v < 100000000000000000LL)
      v = v * 10 + (c.unicode() - '0');
  }
  return v;
}

// Zero, however many digits it is written with, becomes the empty string. CompareNumbers relies on
// this single form.
QString StripZeros(QStringView digits) {
  qsizetype i = 0;
  while (i < digits.size() && digits[i] == QLatin1Char('0'))
    ++i;
  return digits.mid(i).toString();
}

} // namespace

// Empty text sorts before any other without asking the collator.
int CompareText(const QString &a, const QString &b) {
  if (a.isEmpty() || b.isEmpty())
    return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
  return Sign(Collator().compare(a, b));
}

// ---- numbers ----

TNumberKey TNumberKey::FromDigits(const QString &digits) {
  TNumberKey key;
  key.Digits = StripZeros(digits);
  return key;
}

// Strict reading: " -007 " gives negative "7", while "12a" gives 0, the same as no number.
TNumberKey TNumberKey::FromText(const QString &text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
    negative = t[i++] == QLatin1Char('-');
  if (i == t.size())
    return {};
  for (qsizetype j = i; j < t.size(); ++j)
    if (!IsDigit(t[j]))
      return {};
  TNumberKey key;
  key.Digits = StripZeros(QStringView(t).mid(i));
  // "-0" must not stay negative, or it would sort before 0.
  key.Negative = negative && !key.Digits.isEmpty();
  return key;
}

// Unlike FromText it stops at the first non-digit and keeps what it has: "12a" gives 12.
TNumberKey TNumberKey::FromLeadingDigits(const QString &text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
    negative = t[i++] == QLatin1Char('-');
  qsizetype j = i;
  while (j < t.size() && IsDigit(t[j]))
    ++j;
  TNumberKey key;
  key.Digits = StripZeros(QStringView(t).mid(i, j - i));
  key.Negative = negative && !key.Digits.isEmpty();
  return key;
}

int CompareNumbers(const TNumberKey &a, const TNumberKey &b) {
  if (a.Negative != b.Negative)
    return a.Negative ? -1 : 1;
  int r;
  // Without leading zeros the longer run is the larger number ("100" over "99"), and at equal
  // length character order is numeric order. No conversion is done, so length has no limit.
  if (a.Digits.size() != b.Digits.size())
    r = a.Digits.size() < b.Digits.size() ? -1 : 1;
  else
    r = Sign(QStringView(a.Digits).compare(QStringView(b.Digits)));
  // Among negatives the larger magnitude comes first: -12 before -5.
  return a.Negative ? -r : r;
}

int CompareNumberText(const QString &a, const QString &b) {
  return CompareNumbers(TNumberKey::FromText(a), TNumberKey::FromText(b));
}

// ---- street and house ----

TAddressHelper::TAddressHelper(const QString &value) {
  if (value.trimmed().isEmpty())
    return;
  const qsizetype comma = value.indexOf(QStringLiteral(", "));
  // Without the separator both parts stay empty, so such values tie with each other in
  // CompareStreetHome.
  if (comma < 0)
    return;
  FStreet = value.left(comma);
  FHouse = value.mid(comma + 2);
}

QString TAddressHelper::Number() const {
  QString house = FHouse.trimmed();
  // "д. 5", "д.5", "дом 5": the word for house is not part of the number.
  static const QString prefixes[] = {QStringLiteral("дом"), QStringLiteral("д.")};
  for (const QString &p : prefixes) {
    if (house.startsWith(p, Qt::CaseInsensitive)) {
      const QString rest = house.mid(p.size()).trimmed();
      // The prefix goes only when a digit follows: "дом 5а" becomes "5а", while "д.Б" stays whole.
      if (!rest.isEmpty() && IsDigit(rest[0]))
        return rest;
    }
  }
  return house;
}

// The position counts in Number(), not in FHouse: for "д. 5а" it is 2, the letter of "5а".
int TAddressHelper::HouseLetterPos() const {
  const QString house = Number();
  for (qsizetype i = 0; i < house.size(); ++i)
    if (IsHouseLetter(house[i]))
      return static_cast<int>(i) + 1;
  return -1;
}

// Only a slash or a letter makes a house non-integer, so "5-1" still counts as one and
// GetHouse2Trunc reads it as 5.
bool TAddressHelper::IsHouseInteger() const {
  if (Number().contains(QLatin1Char('/')))
    return false;
  return HouseLetterPos() < 0;
}

qint64 TAddressHelper::GetHouse2Trunc() const {
  const QString house = Number();
  if (IsHouseInteger())
    return LeadingInt(house);
  // The cut is at the slash, else at the first blank, else before the first letter: "12/3" gives
  // 12, "5 к1" gives 5, "5а" gives 5. A house that begins with a letter, such as "к5", gives 0.
  qsizetype end = house.indexOf(QLatin1Char('/'));
  if (end < 0)
    end = house.indexOf(QLatin1Char(' '));
  if (end < 0)
    end = HouseLetterPos() - 1;
  return LeadingInt(house.left(std::max<qsizetype>(end, 0)));
}

qint64 TAddressHelper::GetHouse2Frac() const {
  if (IsHouseInteger())
    return 0;
  const QString house = Number();
  const qsizetype slash = house.indexOf(QLatin1Char('/'));
  // LeadingInt stops at a letter, so "12/3а" gives 3 here and "а" in GetHouseChar.
  return slash < 0 ? 0 : LeadingInt(house.mid(slash + 1));
}

QString TAddressHelper::GetHouseChar() const {
  if (IsHouseInteger())
    return QString();
  const int pos = HouseLetterPos();
  // Everything from the first letter on, not one letter: "5 к1" gives "к1". "5/1" has a slash but
  // no letter and gives empty text.
  return pos < 0 ? QString() : Number().mid(pos - 1);
}

// ---- object names ----

TObjectNameHelper::TObjectNameHelper(const QString &name) {
  if (name.trimmed().isEmpty())
    return;
  const qsizetype slash = name.indexOf(QLatin1Char('/'));
  FNodeIsEmpty = slash < 0;
  if (slash >= 0)
    FNode = name.mid(slash + 1);
  const qsizetype no = name.indexOf(QChar(0x2116)); // №
  FNoIsEmpty = no < 0;
  if (no >= 0) {
    // Other characters are passed over and do not end the number: "№12а/3" gives FNo "12" and
    // FNode "3".
    for (qsizetype i = no + 1; i < name.size(); ++i) {
      const QChar c = name[i];
      if (c == QLatin1Char('/') || c == QLatin1Char(' '))
        break;
      if (IsDigit(c))
        FNo += c;
    }
  }
}

// ---- records ----

QString TerminalSettlement(const TTerminal *terminal) {
  if (!terminal || !terminal->Address)
    return QString();
  const TAddress *district = terminal->Address->FParent;
  const TAddress *settlement = district ? district->FParent : nullptr;
  return settlement ? settlement->Value : QString();
}

QString TerminalAddressValue(const TTerminal *terminal) {
  return terminal && terminal->Address ? terminal->Address->Value : QString();
}

int CompareTerminals(const TTerminal *a, const TTerminal *b) {
  if (!a || !b)
    return 0;
  // Widened first, as the difference of two 32-bit serials may not fit in 32 bits.
  return Sign(qint64(a->Serial) - qint64(b->Serial));
}

int CompareDevices(const TDevice *a, const TDevice *b) {
  if (!a || !b)
    return 0;
  int r = CompareText(a->GroupToStr(), b->GroupToStr());
  if (r == 0)
    r = CompareText(a->TypeToStr(), b->TypeToStr());
  // Serials compare as numbers, "99" before "100"; one with a letter in it counts as 0.
  if (r == 0)
    r = CompareNumberText(a->Serial, b->Serial);
  return r;
}

int CompareDevicesWithHeatPriority(const TDevice *a, const TDevice *b) {
  if (!a || !b)
    return 0;
  const bool heatA = a->Group == dvgHeatMeter;
  const bool heatB = b->Group == dvgHeatMeter;
  if (heatA != heatB)
    return heatA ? -1 : 1;
  return CompareDevices(a, b);
}

TNumberKey PulseChannelNumber(const TPulseChannel &channel) {
  // mid gives empty text for a name of six characters or fewer, so its number is 0.
  return TNumberKey::FromText(channel.ChannelName.mid(6));
}

int ComparePulseChannelsForChannels(const TPulseChannel *a, const TPulseChannel *b) {
  if (!a || !b)
    return 0;
  return CompareNumbers(PulseChannelNumber(*a), PulseChannelNumber(*b));
}

// Houses 10, 5/1, 5а and 5 of one street sort as 5, 5а, 5/1, 10: the part after the slash is
// compared before the letters.
int CompareStreetHome(const QString &a, const QString &b) {
  const TAddressHelper ha(a), hb(b);
  int r = CompareText(ha.FStreet, hb.FStreet);
  if (r == 0)
    r = Sign(ha.GetHouse2Trunc() - hb.GetHouse2Trunc());
  if (r == 0)
    r = Sign(ha.GetHouse2Frac() - hb.GetHouse2Frac());
  if (r == 0)
    r = CompareText(ha.GetHouseChar(), hb.GetHouseChar());
  return r;
}

int CompareTerminalObjectWithStreetHome(const TTerminal *a, const TTerminal *b) {
  if (!a || !b)
    return 0;
  const TObjectNameHelper na(a->_Object.Name), nb(b->_Object.Name);
  int r = CompareText(TerminalSettlement(a), TerminalSettlement(b));
  if (r == 0)
    r = CompareText(a->_Object._Type, b->_Object._Type);
  if (r == 0)
    r = CompareNumbers(TNumberKey::FromDigits(na.FNo), TNumberKey::FromDigits(nb.FNo));
  // The whole name decides only when neither has a slash. "№12/1" and "№12/2" go on to the address
  // first, and the node part is compared only within one address.
  if (r == 0 && !a->_Object.Name.contains(QLatin1Char('/')) && !b->_Object.Name.contains(QLatin1Char('/')))
    r = CompareText(a->_Object.Name, b->_Object.Name);
  if (r == 0)
    r = CompareStreetHome(TerminalAddressValue(a), TerminalAddressValue(b));
  if (r == 0)
    r = CompareText(na.FNode, nb.FNode);
  // The last resort, which gives terminals alike in all the rest a fixed order by serial.
  if (r == 0)
    r = CompareTerminals(a, b);
  return r;
}

// ---- keys ----

int TTextRanks::Intern(const QString &text) {
  // The id is the text's index in FTexts and stays valid until Clear; a repeated text gets its
  // first id back.
  auto it = FIds.constFind(text);
  if (it != FIds.constEnd())
    return it.value();
  const int id = static_cast<int>(FTexts.size());
  FIds.insert(text, id);
  FTexts.push_back(text);
  // The new text has no entry in FRanks yet, so Finish must run again before its id is ranked.
  FFinished = false;
  return id;
}

void TTextRanks::Finish() {
  std::vector<int> order(FTexts.size());
  // Ids are sorted, not the texts, so ids already stored in keys keep their meaning. With "б", "а"
  // and "" as ids 0, 1, 2 the order is 2, 1, 0 and the ranks are 2, 1, 0.
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [this](int a, int b) { return CompareText(FTexts[size_t(a)], FTexts[size_t(b)]) < 0; });
  FRanks.assign(FTexts.size(), 0);
  int rank = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    // Different texts that collate equal share a rank; otherwise keys would decide where
    // CompareText ties and passes to the next field.
    if (i > 0 && CompareText(FTexts[size_t(order[i - 1])], FTexts[size_t(order[i])]) != 0)
      ++rank;
    FRanks[size_t(order[i])] = rank;
  }
  FFinished = true;
}

// Needs a Finish after the last new text: Rank indexes FRanks without a check.
int TTextRanks::Compare(int idA, int idB) const { return Sign(qint64(Rank(idA)) - Rank(idB)); }

// Keys made earlier hold ids that mean nothing after this and must be made again.
void TTextRanks::Clear() {
  FIds.clear();
  FTexts.clear();
  FRanks.clear();
  FFinished = false;
}

TStreetHomeKey TStreetHomeKey::Make(TTextRanks &ranks, const QString &value) {
  const TAddressHelper h(value);
  TStreetHomeKey key;
  key.Street = ranks.Intern(h.FStreet);
  key.Trunc = h.GetHouse2Trunc();
  key.Frac = h.GetHouse2Frac();
  key.Char = ranks.Intern(h.GetHouseChar());
  return key;
}

TTerminalKey TTerminalKey::Make(TTextRanks &ranks, const TTerminal &terminal) {
  const TObjectNameHelper name(terminal._Object.Name);
  TTerminalKey key;
  key.Settlement = ranks.Intern(TerminalSettlement(&terminal));
  key.Type = ranks.Intern(terminal._Object._Type);
  key.No = TNumberKey::FromDigits(name.FNo);
  // Kept apart because Name holds just an id, from which the slash can no longer be seen.
  key.Slash = terminal._Object.Name.contains(QLatin1Char('/'));
  key.Name = ranks.Intern(terminal._Object.Name);
  key.Address = TStreetHomeKey::Make(ranks, TerminalAddressValue(&terminal));
  key.Node = ranks.Intern(name.FNode);
  key.Serial = terminal.Serial;
  return key;
}

TDeviceKey TDeviceKey::Make(TTextRanks &ranks, const TDevice &device) {
  TDeviceKey key;
  key.Heat = device.Group == dvgHeatMeter;
  key.Group = ranks.Intern(device.GroupToStr());
  key.Type = ranks.Intern(device.TypeToStr());
  key.Serial = TNumberKey::FromText(device.Serial);
  return key;
}

// The counterpart of CompareStreetHome, with ranks in place of collation.
int CompareKeys(const TTextRanks &ranks, const TStreetHomeKey &a, const TStreetHomeKey &b) {
  int r = ranks.Compare(a.Street, b.Street);
  if (r == 0)
    r = Sign(a.Trunc - b.Trunc);
  if (r == 0)
    r = Sign(a.Frac - b.Frac);
  if (r == 0)
    r = ranks.Compare(a.Char, b.Char);
  return r;
}

// Follows CompareTerminalObjectWithStreetHome step by step, including the slash condition on the
// name.
int CompareKeys(const TTextRanks &ranks, const TTerminalKey &a, const TTerminalKey &b) {
  int r = ranks.Compare(a.Settlement, b.Settlement);
  if (r == 0)
    r = ranks.Compare(a.Type, b.Type);
  if (r == 0)
    r = CompareNumbers(a.No, b.No);
  if (r == 0 && !a.Slash && !b.Slash)
    r = ranks.Compare(a.Name, b.Name);
  if (r == 0)
    r = CompareKeys(ranks, a.Address, b.Address);
  if (r == 0)
    r = ranks.Compare(a.Node, b.Node);
  if (r == 0)
    r = Sign(qint64(a.Serial) - qint64(b.Serial));
  return r;
}

int CompareKeys(const TTextRanks &ranks, const TDeviceKey &a, const TDeviceKey &b) {
  // Heat meters always lead here, so this matches CompareDevicesWithHeatPriority and not
  // CompareDevices.
  if (a.Heat != b.Heat)
    return a.Heat ? -1 : 1;
  int r = ranks.Compare(a.Group, b.Group);
  if (r == 0)
    r = ranks.Compare(a.Type, b.Type);
  if (r == 0)
    r = CompareNumbers(a.Serial, b.Serial);
  return r;
}
