/*
 * Decodes several meter types with one class, choosing the behaviour at run time from the type
 * code of the report's device. Reading the units renames the received columns per code, and
 * conversion later derives decimals and counter treatment from the renamed columns, so units come
 * before conversion and a rename table must change together with its planner. Conversion matches
 * source rows to grid rows by date-time and writes the formatted texts there.
 */
#include "supported/Vzljot.h"

#include "core/FormatSettings.h"
#include "core/Guarded.h"

#include <QHash>
#include <cmath>

namespace supported {

namespace {
// Gives 0 without a report or device; no case handles 0, so such a report takes the default
// branches.
quint8 MeterCode(const TReport *report) { return report && report->Device ? report->Device->_Type : 0; }

// How a conversion treats a column.
enum TColumnRule { crValue, crCounter, crRaw };

struct TColumnPlan {
  TColumnRule Rule = crValue;
  int Decimals = 2;
};

using TPlanner = TColumnPlan (*)(const QString &name);

// Works on renamed columns: W4 arrives as W and becomes a counter with four decimals, while HC1 is
// not exactly hc and stays a value with two. A name in V counts only up to two characters, so V1
// is differenced and a longer one is not.
TColumnPlan Plan9(const QString &name) {
  const QString k = NameKey(name);
  if (k == QLatin1String("powerflagpr1") || k == QLatin1String("powerflagpr2") ||
      k == QLatin1String("powerflagpr3") || k == QLatin1String("stateword"))
    return {crRaw, 0};
  if (BeginsWith(k, u'm') || (BeginsWith(k, u'v') && name.size() < 3) || k == QLatin1String("hc") ||
      k == QLatin1String("n") || k == QLatin1String("w"))
    return {crCounter, k == QLatin1String("w") ? 4 : 3};
  return {crValue, 2};
}

// No column is a counter here, so readings are shown undifferenced and conversion can begin at
// source row 0.
TColumnPlan Plan17(const QString &name) {
  const QString k = NameKey(name);
  if (BeginsWith(k, u'm') || (BeginsWith(k, u'v') && name.size() < 3) || BeginsWith(k, u'w') ||
      k == QLatin1String("hc") || k == QLatin1String("n"))
    return {crValue, 6};
  return {crValue, 2};
}

TColumnPlan Plan22(const QString &name) {
  const QString k = NameKey(name);
  // Has to precede the counter test: workstatusts contains work and would otherwise be
  // differenced.
  if (k == QLatin1String("workstatusts") || k == QLatin1String("sensorfailureflags") ||
      k == QLatin1String("hsflags") || k == QLatin1String("controldata"))
    return {crRaw, 0};
  // Excluding mean keeps MeanT1 a plain value although it begins with m.
  if ((BeginsWith(k, u'm') && !k.contains(QLatin1String("mean"))) || k.contains(QLatin1String("work")) ||
      BeginsWith(k, u'v') || BeginsWith(k, u'q'))
    return {crCounter, 3};
  return {crValue, 2};
}

// One pass over the source rows from `first`, filling the grid by the plan.
// Each cell is read as a number once; the previous reading of a counter is
// the last value before the row that was not missing.
void Convert(TReport *report, int first, TPlanner planner) {
  const TReportItems &src = report->Source;
  std::vector<TColumnPlan> plans;
  // Column 0 is the date-time, which is not among a row's cells, so plans[j] belongs to Columns[j
  // + 1].
  for (size_t c = 1; c < report->Columns.size(); ++c)
    plans.push_back(planner(report->Columns[c].Name));
  TGridIndex grid(report->Items);
  std::vector<double> previous;
  TRowTexts texts;
  for (int p = 0; p < static_cast<int>(src.size()); ++p) {
    const TReportItem &row = src[static_cast<size_t>(p)];
    const int cells = static_cast<int>(row.Strings.size());
    // Rows may differ in length; a cell not seen before starts from 0, so its first counter
    // reading is shown whole.
    if (previous.size() < size_t(cells))
      previous.resize(size_t(cells), 0.0);
    // Rows before first still run through the loop: they fill no grid row but leave the base for
    // the next difference. With first 1, counter readings 100, 105, missing, 112 give no output,
    // 5, an untouched cell and 7.
    int g = p >= first ? grid.Find(row.DateTime) : -1;
    TReportItem *out = g >= 0 ? &report->Items[static_cast<size_t>(g)] : nullptr;
    if (out)
      out->Status = rdsNormal;
    for (int j = 0; j < cells; ++j) {
      const double v = CellNumber(row, j);
      // As IsMissing(row, j) reads it, from the one reading.
      const bool missing = v == kReportNoValue || std::trunc(v) == static_cast<double>(kMissingMarker);
      if (out && j < out->Strings.size()) {
        TColumnPlan plan = j < static_cast<int>(plans.size()) ? plans[static_cast<size_t>(j)] : TColumnPlan{};
        // Raw cells are copied even when their text is no number, which the missing test would
        // leave out.
        if (plan.Rule == crRaw)
          texts.Set(j, row.Strings[j]);
        else if (!missing)
          texts.SetFixed(j, plan.Rule == crCounter ? v - previous[size_t(j)] : v, plan.Decimals);
      }
      // Updated after the cell is written, because the difference needs the earlier reading, and
      // also for rows that have no grid row.
      if (!missing)
        previous[size_t(j)] = v;
    }
    if (out)
      texts.Flush(out->Strings);
  }
}

const QHash<QString, QString> &Renames9() {
  static const QHash<QString, QString> map = {
      {QStringLiteral("TotalOperatingTime"), QStringLiteral("n")},
      {QStringLiteral("CompleteDownTime"), QStringLiteral("HC")},
      {QStringLiteral("W4"), QStringLiteral("W")},
      {QStringLiteral("W5"), QStringLiteral("W")},
      {QStringLiteral("W6"), QStringLiteral("W")},
      {QStringLiteral("HC1Time"), QStringLiteral("HC1")},
      {QStringLiteral("HC2Time"), QStringLiteral("HC2")},
      {QStringLiteral("HC3Time"), QStringLiteral("HC3")},
      {QStringLiteral("HC4Time"), QStringLiteral("HC4")},
      {QStringLiteral("HC5Time"), QStringLiteral("HC5")}};
  return map;
}

const QHash<QString, QString> &Renames17() {
  static const QHash<QString, QString> map = {{QStringLiteral("Wo"), QStringLiteral("Wтс")},
                                              {QStringLiteral("Wwp"), QStringLiteral("Wгв")},
                                              {QStringLiteral("Mo"), QStringLiteral("Mтс")},
                                              {QStringLiteral("T4"), QStringLiteral("t4")},
                                              {QStringLiteral("tx"), QStringLiteral("tхв")},
                                              {QStringLiteral("WorkTime"), QStringLiteral("n")}};
  return map;
}

const QHash<QString, QString> &Renames22() {
  // Built once, on first use. MeanTSensor2 becomes T2 and MeanWeighteTSensor2 becomes MeanT2, so
  // the two stay distinct.
  static const QHash<QString, QString> map = [] {
    QHash<QString, QString> m;
    for (int i = 1; i <= 4; ++i) {
      QString n = QString::number(i);
      m.insert(QStringLiteral("MSensor") + n, QStringLiteral("M") + n);
      m.insert(QStringLiteral("VSensor") + n, QStringLiteral("V") + n);
      m.insert(QStringLiteral("QSensor") + n, QStringLiteral("Q") + n);
      m.insert(QStringLiteral("MeanWeighteTSensor") + n, QStringLiteral("MeanT") + n);
      m.insert(QStringLiteral("MeanTSensor") + n, QStringLiteral("T") + n);
      m.insert(QStringLiteral("MeanPSensor") + n, QStringLiteral("P") + n);
    }
    return m;
  }();
  return map;
}
} // namespace

// A name without an entry, or one from a code without a table, comes back unchanged.
QString TVzljot::UnitName(quint8 code, const QString &received) {
  const QHash<QString, QString> *map = code == 9 ? &Renames9() : code == 17 ? &Renames17()
                                       : code == 22                          ? &Renames22()
                                                                             : nullptr;
  return map ? map->value(received, received) : received;
}

bool TVzljot::GetSystems(TPacketClient *packet, TDeviceSystems *systems) { return ReadTypedSystems(packet, systems); }

quint8 TVzljot::GetSystemNumber(const TDeviceSystem *system, const QString &name) {
  if (!system)
    return 0;
  return guardedOr<quint8>(0, this, FLogs, [&]() -> quint8 {
    qsizetype at = system->Name.indexOf(name);
    // An empty name would be found at position 0 and pass the whole system name on as the number,
    // hence the second test.
    if (at < 0 || name.isEmpty())
      throw EConvertError(QStringLiteral("'%1' - нет номера системы").arg(system->Name));
    // No separator: "W2", or "Система 2" read from the blank on.
    return SystemNumberText(system->Name.mid(at + name.size()));
  });
}

bool TVzljot::ReportReadUnits(TPacketClient *packet, TReport *report) {
  const quint8 code = MeterCode(report);
  return ReadUnitList(packet, report, [code](QString &name, QString &unit) {
    name = UnitName(code, name);
    // Compared after renaming: TotalOperatingTime is n by now, and its received unit is
    // overwritten.
    if (code == 9 && (name == QLatin1String("n") || name == QLatin1String("HC")))
      unit = QStringLiteral("ч");
  });
}

bool TVzljot::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  return ReadErrorsFixedColumns(packet, errors);
}

bool TVzljot::ReportReadDataLast(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  switch (MeterCode(report)) {
  // Nothing is read for this code, yet the step counts as done; codes without a case give false.
  case 9:
    return true;
  case 17:
    return ReadFirstAndLast(packet, report);
  default:
    return false;
  }
}

bool TVzljot::ReportReadParams(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Guard([&] {
    switch (MeterCode(report)) {
    case 9: {
      TMemoryStream &b = Block(packet);
      // Each entry is three texts with a 4-byte count apiece, hence 12 bytes; 30 bytes left admit
      // a count of 2 at most.
      qint32 n = ReadCount(b, 12);
      TReportParams params(static_cast<size_t>(n));
      for (TReportParam &p : params) {
        p.WorkMode = b.ReadText();
        p.CalculationFormula = b.ReadText();
        p.ColdWaterTemp = b.ReadText();
      }
      // Replaced only once every entry has been read, so a failed read keeps the earlier
      // parameters.
      report->Params = std::move(params);
      return true;
    }
    case 17:
    case 22: {
      if (!report->System)
        throw EReadError(QStringLiteral("не выбрана система прибора"));
      // The single row comes from the chosen system, not from the answer.
      TReportParam p;
      p.System = QString::number(report->System->Number);
      if (MeterCode(report) == 22)
        p.Scheme = report->System->_Type;
      report->Params = {p};
      return true;
    }
    default:
      return true;
    }
  });
}

bool TVzljot::ReportReadColumnsDefault(TPacketClient *packet, TReport *report) {
  return TDevice::ReportReadColumnsDefault(packet, report);
}

bool TVzljot::ReportReadColumnsSelected(TPacketClient *packet, TReport *report) {
  return TDevice::ReportReadColumnsSelected(packet, report);
}

bool TVzljot::ReportWriteColumnsSelected(TPacketClient *, TReport *) {
  // The server keeps no column choice for these meters.
  Abstract("ReportWriteColumnsSelected");
}

bool TVzljot::ReportPrepare(TReport *report) { return TDevice::ReportPrepare(report); }

bool TVzljot::ReportConversion(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    switch (MeterCode(report)) {
    case 9:
      // Row 0 serves only as the base of the first difference and is not shown itself.
      Convert(report, 1, Plan9);
      break;
    case 17:
      Convert(report, 0, Plan17);
      break;
    case 22:
      Convert(report, 1, Plan22);
      break;
    default:
      break; // ТСРВ-026: registered, not decoded
    }
    return true;
  });
}

ORVENT_DECODER(TVzljot, "W", 9, 10)
ORVENT_DECODER(TVzljot, "Система", 17, 22)

} // namespace supported
