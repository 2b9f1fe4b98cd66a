#pragma once
// Meter families of the demo server. Each family lives in its own source in
// families/ and registers itself; the generator asks the registry which models
// exist and lets the family of a model fill in what is particular to it
// (serials, firmware, systems, pulse inputs). The report commands ask the
// family of a meter for its data in the same way, so adding a family or its
// report data touches no other family.
#include "Catalogue.h"
#include "Network.h"
#include "Random.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

struct TModelInfo {
  quint8 Code = 0;
  QString Name;    // as the workstation shows it
  int Group = mgrNone;
  int Weight = 1;  // how common the model is among meters of its group
};

struct TSystemsInfo {
  QString Prefix;                     // names are Prefix + Separator + number
  QString Separator = QStringLiteral(" ");
  int MinCount = 1;
  int MaxCount = 1;
  QStringList Kinds;                  // kind of the system by its position
  QStringList UserTypes;              // sometimes given by the operator
  double UserTypeChance = 0;
  // The single-meter answer (1,1202) names each system's kind and the
  // operator's names after the list; false: the names alone.
  bool Typed = true;
};

// How a model's meters report abnormal situations: with a header row of their
// own columns ("Дата", a code and a text first), or the fixed three columns
// without one when Columns is empty. Catalogue null: the heat meters' list.
struct TSituationsInfo {
  QStringList Columns;
  const std::vector<TCatalogueSituation> *Catalogue = nullptr;
};

// One channel of a model's report: its column in the data answer, its entry
// in the unit list and how its readings behave (see README, "Report data").
struct TReportChannel {
  enum TKind { Counter, Instant, Flag };
  QString Header;   // column name in the data answer
  QString UnitName; // name in the unit list; empty: not listed
  QString Unit;
  TKind Kind = Instant;
  double Base = 0;  // Counter: typical reading; Instant: the middle value
  double Rate = 0;  // Counter: mean growth per hour; Instant: the swing
  int Decimals = 2;
};

// What a family sees of a reading being generated: the meter, its system,
// the report word of the request and the generic readings of its channels.
class TReadingSource {
public:
  virtual ~TReadingSource() = default;
  virtual const TNetDevice &Device() const = 0;
  virtual int System() const = 0;
  // The data request's word ("Часовой", "Суточный", "Месячный"); empty for
  // the latest readings, which are the registers themselves.
  virtual const QString &Word() const = 0;
  virtual const std::vector<TReportChannel> &Channels() const = 0;
  // The generic reading of a channel at a whole hour (hours since
  // 01.01.2000), the missing marker included.
  virtual QString Generated(size_t channel, double hour) const = 0;
};

class TMeterFamily {
public:
  virtual ~TMeterFamily() = default;

  virtual QString Name() const = 0;
  virtual std::vector<TModelInfo> Models() const = 0;
  virtual TSystemsInfo Systems(quint8 code) const = 0;

  // Serial number and firmware text of a new meter.
  virtual QString MakeSerial(quint8 code, TRandom &rnd) const;
  virtual QString MakeSWVersion(quint8 code, TRandom &rnd) const;
  // The systems of a new meter, by default from Systems(code).
  virtual std::vector<TNetSystem> MakeSystems(quint8 code, TRandom &rnd) const;
  // How many pulse inputs a new meter has in use (0 for most meters).
  virtual int MakePulseInputs(quint8 code, TRandom &rnd) const { return 0; }

  // The report channels of a model's system (1-based), by default a generic
  // set for the model's group.
  virtual std::vector<TReportChannel> ReportChannels(quint8 code, int system) const;
  // The reading of a channel at a whole hour as the server sends it; by
  // default the generic one. Families override it for archives that hold
  // the period's own values, counter resets and replaced meters.
  virtual QString ReportReading(const TReadingSource &source, size_t channel, double hour) const {
    return source.Generated(channel, hour);
  }
  // Whether every counter of a data answer only grows from row to row;
  // false where an archive holds each period's own values or a register
  // may restart.
  virtual bool CountersOnlyGrow(quint8 code) const { return true; }
  // Whether the latest readings over a period of whole days are stamped by
  // the day they close (read at its end), as the model's print labels them.
  virtual bool LatestByDay(quint8 code) const { return false; }
  // Whether the abnormal-situation answer (1,1303) carries its own header
  // (C, R, header, rows) instead of the three fixed columns.
  virtual bool SituationsWithHeader(quint8 code) const { return false; }
  // The channels of one meter's system; by default ReportChannels(code, system).
  virtual std::vector<TReportChannel> MeterChannels(const TNetDevice &device, int system) const {
    return ReportChannels(device.Code, system);
  }
  // The text of one data cell at a whole hour (hours since 01.01.2000).
  // `generated` gives the common generator's reading of that channel at any
  // hour; a family may change it (its own missing marker, a register that
  // was reset, a meter replaced). By default the generated reading.
  virtual QString ReportCell(const TNetDevice &device, const TReportChannel &channel, double hour,
                             const std::function<QString(double hour)> &generated) const {
    return generated(hour);
  }
  // How the meters of a model report abnormal situations; by default the
  // fixed columns and the heat meters' catalogue.
  virtual TSituationsInfo Situations(quint8 code) const { return {}; }
  // The parameter answer (1,1304) of a meter's system, as a buffer; by
  // default an empty list.
  virtual QByteArray ReportParams(const TNetDevice &device, int system) const;
  // The parameter answer once the workstation saved parameters of the meter
  // (`stored`: "Config" and "Rows" of DU, Gmin, Gmax); by default as if
  // nothing was saved.
  virtual QByteArray StoredReportParams(const TNetDevice &device, int system, const QJsonObject &stored) const {
    (void)stored;
    return ReportParams(device, system);
  }
};

class TFamilyRegistry {
public:
  static TFamilyRegistry &Instance();

  void Add(std::unique_ptr<TMeterFamily> family);
  // Every model of every family, ordered by code (independent of the order
  // in which the families registered).
  const std::vector<TModelInfo> &Models() const;
  const TMeterFamily *FamilyOf(quint8 code) const;
  const TModelInfo *Model(quint8 code) const;

private:
  std::vector<std::unique_ptr<TMeterFamily>> FFamilies;
  mutable std::vector<TModelInfo> FModels;
  mutable std::array<const TMeterFamily *, 256> FByCode{};
  mutable bool FSorted = false;
};

// Put once in a family's source: ORVENT_SERVER_FAMILY(TMyFamily);
#define ORVENT_SERVER_FAMILY(Class)                                            \
  namespace {                                                                  \
  const bool registered_##Class = [] {                                         \
    TFamilyRegistry::Instance().Add(std::make_unique<Class>());                \
    return true;                                                               \
  }();                                                                         \
  }
