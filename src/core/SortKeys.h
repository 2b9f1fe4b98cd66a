#pragma once
// Sort orders of terminals, meters, pulse channels and address values, with
// the street/house and object-name parsing they rest on. Depends on the
// records only, so any list or tree of the program can use it.
//
// Two forms of every order: the plain comparisons on records, and keys
// computed once per record (TTextRanks turns texts into collation ranks), for
// sorting large trees. Both give the same order.
#include "core/Types.h"

#include <QHash>
#include <QString>

#include <vector>

// Locale-aware, case-sensitive text order (Russian collation).
int CompareText(const QString &a, const QString &b);

// A decimal integer of any length (serials run to 15 digits and more).
struct TNumberKey {
  bool Negative = false;
  QString Digits; // without leading zeros; empty for 0

  // The whole text (trimmed) as an integer; 0 when it is not one.
  static TNumberKey FromText(const QString &text);
  // The digits at the start of the text (trimmed), optionally signed; 0 when none.
  static TNumberKey FromLeadingDigits(const QString &text);
  // A run of digits (other characters are not expected).
  static TNumberKey FromDigits(const QString &digits);
};
int CompareNumbers(const TNumberKey &a, const TNumberKey &b);
// Both texts read as integers of any length (0 when not a number).
int CompareNumberText(const QString &a, const QString &b);

// An address value "street, house" split at the first ", ".
struct TAddressHelper {
  QString FHouse;
  QString FStreet;

  TAddressHelper() = default;
  explicit TAddressHelper(const QString &value);

  // 1-based position of the first letter (Cyrillic А–я without Ё/ё, or
  // Latin) of the house number; -1 when there is none.
  int HouseLetterPos() const;
  bool IsHouseInteger() const;
  // The whole part ("5" of "5/1", "5а", "5 к1").
  qint64 GetHouse2Trunc() const;
  // The part after "/"; 0 without one.
  qint64 GetHouse2Frac() const;
  // The letter part ("а" of "5а"); empty for a plain number.
  QString GetHouseChar() const;

private:
  // The house without a leading "д." ("д. 5" is house 5).
  QString Number() const;
};

// An object name such as "№12/3": the object number and the node part.
struct TObjectNameHelper {
  QString FNo;   // the digits after "№", up to "/" or a blank
  QString FNode; // the text after the first "/"
  bool FNoIsEmpty = false;
  bool FNodeIsEmpty = false;

  TObjectNameHelper() = default;
  explicit TObjectNameHelper(const QString &name);
};

// The settlement of a terminal: the address entry two levels above its
// address leaf; empty without an address or when a level is missing.
QString TerminalSettlement(const TTerminal *terminal);
// The street-and-house value of the terminal's address; empty without one.
QString TerminalAddressValue(const TTerminal *terminal);

// The orders (negative: the first comes first; a missing record compares equal).
int CompareTerminals(const TTerminal *a, const TTerminal *b);
int CompareDevices(const TDevice *a, const TDevice *b);
int CompareDevicesWithHeatPriority(const TDevice *a, const TDevice *b);
int ComparePulseChannelsForChannels(const TPulseChannel *a, const TPulseChannel *b);
int CompareStreetHome(const QString &a, const QString &b);
int CompareTerminalObjectWithStreetHome(const TTerminal *a, const TTerminal *b);

// ---- keys for sorting many records ----

// Texts interned once; after Finish each has its collation rank (texts that
// collate equal share a rank).
class TTextRanks {
public:
  int Intern(const QString &text);
  void Finish();
  bool Finished() const { return FFinished; }
  int Rank(int id) const { return FRanks[static_cast<size_t>(id)]; }
  int Compare(int idA, int idB) const;
  void Clear();

private:
  QHash<QString, int> FIds;
  std::vector<QString> FTexts;
  std::vector<int> FRanks;
  bool FFinished = false;
};

struct TStreetHomeKey {
  int Street = 0; // text ids of TTextRanks
  qint64 Trunc = 0;
  qint64 Frac = 0;
  int Char = 0;
  static TStreetHomeKey Make(TTextRanks &ranks, const QString &value);
};

struct TTerminalKey {
  int Settlement = 0;
  int Type = 0;
  TNumberKey No;
  bool Slash = false;
  int Name = 0;
  TStreetHomeKey Address;
  int Node = 0;
  qint32 Serial = 0;
  static TTerminalKey Make(TTextRanks &ranks, const TTerminal &terminal);
};

struct TDeviceKey {
  bool Heat = false;
  int Group = 0;
  int Type = 0;
  TNumberKey Serial;
  static TDeviceKey Make(TTextRanks &ranks, const TDevice &device);
};

// The channel number: ChannelName from its 7th character on.
TNumberKey PulseChannelNumber(const TPulseChannel &channel);

int CompareKeys(const TTextRanks &ranks, const TStreetHomeKey &a, const TStreetHomeKey &b);
int CompareKeys(const TTextRanks &ranks, const TTerminalKey &a, const TTerminalKey &b);
int CompareKeys(const TTextRanks &ranks, const TDeviceKey &a, const TDeviceKey &b);
