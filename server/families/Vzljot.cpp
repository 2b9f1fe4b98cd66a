// Взлет ТСРВ-024, -026, -034 and -042. The 026/034 name systems "W1", "W2";
// the others "Система 1", ... The report channels below are what the
// workstation's decoder and print layouts expect: the data header carries the
// short names, the unit list the meter's own channel names (renamed by the
// decoder).
#include "Commands.h"
#include "Families.h"

namespace {
using C = TReportChannel;

// Keeps two names per channel: header goes into the data header and unitName into the unit list,
// so swapping the two arguments would still compile but break the decoder's renaming. Decimals
// default to 3; energy on the 034 asks for 4 and the 024 for up to 6.
TReportChannel Counter(const QString &header, const QString &unitName, const QString &unit, double base, double rate,
                       int decimals = 3) {
  return {header, unitName, unit, C::Counter, base, rate, decimals};
}
TReportChannel Instant(const QString &header, const QString &unitName, const QString &unit, double mid, double swing) {
  return {header, unitName, unit, C::Instant, mid, swing, 2};
}
// A flag has no unit name or unit and no generator figures, so only its header name carries
// information.
TReportChannel Flag(const QString &header) { return {header, {}, {}, C::Flag, 0, 0, 0}; }

// ТСРВ-034 (and the 026, which the workstation reads but does not decode).
std::vector<TReportChannel> Channels034(int system) {
  const QString deg = QStringLiteral("°C");
  // Only the unit-list name of the heat channel depends on the system: W5 for system 2, W4 for any
  // other number. The data header says W in both cases, and all the other channels are the same
  // for both systems.
  return {Counter(QStringLiteral("W"), system == 2 ? QStringLiteral("W5") : QStringLiteral("W4"), QStringLiteral("Гкал"),
                  8000, 0.08, 4),
          Counter(QStringLiteral("m1"), QStringLiteral("m1"), QStringLiteral("т"), 150000, 2.0),
          Counter(QStringLiteral("m2"), QStringLiteral("m2"), QStringLiteral("т"), 148000, 1.95),
          Counter(QStringLiteral("V1"), QStringLiteral("V1"), QStringLiteral("м3"), 153000, 2.05),
          Counter(QStringLiteral("V2"), QStringLiteral("V2"), QStringLiteral("м3"), 151000, 2.0),
          Instant(QStringLiteral("t1"), QStringLiteral("t1"), deg, 80, 8),
          Instant(QStringLiteral("t2"), QStringLiteral("t2"), deg, 55, 5),
          Instant(QStringLiteral("t3"), QStringLiteral("t3"), deg, 8, 1),
          Instant(QStringLiteral("P1"), QStringLiteral("P1"), QStringLiteral("МПа"), 0.62, 0.03),
          Instant(QStringLiteral("P2"), QStringLiteral("P2"), QStringLiteral("МПа"), 0.40, 0.03),
          // Operating and down time: the meter names them in minutes, the
          // workstation shows hours whatever the unit list says.
          Counter(QStringLiteral("n"), QStringLiteral("TotalOperatingTime"), QStringLiteral("мин"), 35000, 1.0),
          Counter(QStringLiteral("HC"), QStringLiteral("CompleteDownTime"), QStringLiteral("мин"), 12, 0.002),
          Counter(QStringLiteral("HC1"), QStringLiteral("HC1Time"), QStringLiteral("ч"), 4, 0.001),
          Counter(QStringLiteral("HC2"), QStringLiteral("HC2Time"), QStringLiteral("ч"), 2, 0.001),
          Flag(QStringLiteral("PowerFlagPR1")),
          Flag(QStringLiteral("StateWord"))};
}

// Takes no system number, so both systems of a meter get the same ten channels. There are no
// pressures or flags here, and several unit-list names differ from the header, such as T4 for t4
// and tx for tхв.
std::vector<TReportChannel> Channels024() {
  const QString deg = QStringLiteral("°C");
  return {Counter(QStringLiteral("Wтс"), QStringLiteral("Wo"), QStringLiteral("Гкал"), 5400, 0.06, 6),
          Counter(QStringLiteral("Wгв"), QStringLiteral("Wwp"), QStringLiteral("Гкал"), 2100, 0.03, 6),
          Counter(QStringLiteral("Mтс"), QStringLiteral("Mo"), QStringLiteral("т"), 98000, 1.5, 6),
          Counter(QStringLiteral("V1"), QStringLiteral("V1"), QStringLiteral("м3"), 101000, 1.6, 6),
          Counter(QStringLiteral("V2"), QStringLiteral("V2"), QStringLiteral("м3"), 99000, 1.55, 6),
          Instant(QStringLiteral("t1"), QStringLiteral("t1"), deg, 78, 6),
          Instant(QStringLiteral("t2"), QStringLiteral("t2"), deg, 52, 4),
          Instant(QStringLiteral("t4"), QStringLiteral("T4"), deg, 60, 3),
          Instant(QStringLiteral("tхв"), QStringLiteral("tx"), deg, 8, 1),
          Counter(QStringLiteral("n"), QStringLiteral("WorkTime"), QStringLiteral("ч"), 30000, 1.0, 2)};
}

// ТСРВ-042: system 1 measures on channels 1 and 2, system 2 on 3 and 4.
std::vector<TReportChannel> Channels042(int system) {
  // Any number other than 2 falls back to channels 1 and 2. For system 2, a is 3 and b is 4, which
  // gives M3, M4, V3, V4 and so on.
  const int a = system == 2 ? 3 : 1, b = a + 1;
  const QString deg = QStringLiteral("°C");
  std::vector<TReportChannel> out;
  // One loop per quantity keeps the pair side by side: M1, M2, V1, V2, Q1, Q2. Merging the loops
  // would change the column order to M1, V1, Q1. In each loop k == a picks the figures of the
  // first channel of the pair, whichever system it is.
  for (int k : {a, b})
    out.push_back(Counter(QStringLiteral("M%1").arg(k), QStringLiteral("MSensor%1").arg(k), QStringLiteral("т"),
                          k == a ? 120000 : 118000, k == a ? 1.8 : 1.75));
  for (int k : {a, b})
    out.push_back(Counter(QStringLiteral("V%1").arg(k), QStringLiteral("VSensor%1").arg(k), QStringLiteral("м3"),
                          k == a ? 122000 : 120000, k == a ? 1.85 : 1.8));
  for (int k : {a, b})
    out.push_back(Counter(QStringLiteral("Q%1").arg(k), QStringLiteral("QSensor%1").arg(k), QStringLiteral("Гкал"),
                          k == a ? 7000 : 300, k == a ? 0.07 : 0.004));
  // MeanT and T are separate columns for the same channel, told apart in the unit list by
  // MeanWeighteTSensor and MeanTSensor. These strings are what the decoder renames, so they must
  // be kept letter for letter.
  for (int k : {a, b})
    out.push_back(Instant(QStringLiteral("MeanT%1").arg(k), QStringLiteral("MeanWeighteTSensor%1").arg(k), deg,
                          k == a ? 79 : 54, k == a ? 6 : 4));
  for (int k : {a, b})
    out.push_back(Instant(QStringLiteral("T%1").arg(k), QStringLiteral("MeanTSensor%1").arg(k), deg, k == a ? 80 : 55,
                          k == a ? 7 : 5));
  for (int k : {a, b})
    out.push_back(Instant(QStringLiteral("P%1").arg(k), QStringLiteral("MeanPSensor%1").arg(k), QStringLiteral("МПа"),
                          k == a ? 0.6 : 0.4, 0.03));
  // Unlike the measured channels, the two work-time counters and the flags below carry no channel
  // number, so their names are the same for both systems.
  out.push_back(Counter(QStringLiteral("WorkTimeOT"), QStringLiteral("WorkTimeOT"), QStringLiteral("ч"), 28000, 1.0));
  out.push_back(Counter(QStringLiteral("WorkTimeGV"), QStringLiteral("WorkTimeGV"), QStringLiteral("ч"), 27000, 1.0));
  for (const char *f : {"WorkStatusTS", "SensorFailureFlags", "HSFlags", "ControlData"})
    out.push_back(Flag(QString::fromLatin1(f)));
  return out;
}

// Covers four models that differ in system names, channels, parameter row and how the latest
// readings are taken. The device code selects the variant separately in each of these methods, so
// a new model has to be considered in all of them; otherwise it gets the "Система" prefix, the 034
// channels and an empty parameter row.
class TVzljotFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Взлет"); }
  std::vector<TModelInfo> Models() const override {
    return {{9, QStringLiteral("Взлет ТСРВ-034"), mgrHeat, 5},
            {10, QStringLiteral("Взлет ТСРВ-026"), mgrHeat, 4},
            {17, QStringLiteral("Взлет ТСРВ-024"), mgrHeat, 3},
            {22, QStringLiteral("Взлет ТСРВ-042"), mgrHeat, 3}};
  }
  TSystemsInfo Systems(quint8 code) const override {
    TSystemsInfo s;
    if (code == 9 || code == 10) {
      s.Prefix = QStringLiteral("W");
      // The separator stands between prefix and number; without clearing it the name would not
      // come out as "W1".
      s.Separator.clear();
    } else {
      s.Prefix = QStringLiteral("Система");
    }
    s.MinCount = 1;
    s.MaxCount = 2;
    // The ТСРВ-042's kind is its scheme, which picks the print template
    // (Latin letters).
    if (code == 22)
      s.Kinds = {QStringLiteral("A1"), QStringLiteral("A2")};
    else
      s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    // The lower bound of 100000 guarantees six digits, so no zero padding is needed.
    return QString::number(rnd.Range(100000, 999999));
  }

  std::vector<TReportChannel> ReportChannels(quint8 code, int system) const override {
    switch (code) {
    case 17: return Channels024();
    case 22: return Channels042(system);
    // Serves codes 9 and 10, and would also catch any code not listed above.
    default: return Channels034(system);
    }
  }

  // The ТСРВ-024's readings at the start and end of a period are its
  // end-of-day records.
  bool LatestByDay(quint8 code) const override { return code == 17; }

  QByteArray ReportParams(const TNetDevice &device, int) const override {
    TAnswer a;
    // Only code 9 sends a filled row; for the others a count of zero is the whole answer.
    if (device.Code != 9) {
      a.Integer(0); // the workstation builds the row itself
      return a.Take();
    }
    static const QStringList modes = {QStringLiteral("Аналог А-0"), QStringLiteral("Аналог Б-0"),
                                      QStringLiteral("Аналог В-0"), QStringLiteral("Аналог А-2"),
                                      QStringLiteral("Аналог Б-1")};
    // Paired with modes by index, so both lists must keep the same length and order. Index 2, for
    // example, joins "Аналог В-0" with the formula that adds (m1 - m2)*(h2 - h3).
    static const QStringList formulas = {QStringLiteral("W = m1*(h1 - h2)"), QStringLiteral("W = m1*(h1 - h3)"),
                                         QStringLiteral("W = m1*(h1 - h2) + (m1 - m2)*(h2 - h3)"),
                                         QStringLiteral("W = m2*(h1 - h2)"), QStringLiteral("W = m1*h1 - m2*h2")};
    // Seeding from the device makes the row repeatable: the same meter gives the same mode and
    // value on every request, and for both systems, because the system number is not used.
    // Changing the constant or the order of the draws would change the rows of existing meters.
    TRandom rnd(device.DataSeed ^ 0x5A5A);
    int mode = rnd.Int(0, int(modes.size()) - 1);
    // The leading 1 is the row count, followed by the row's three texts: mode, formula and a value
    // of 5.0 or 8.0.
    a.Integer(1).Text(modes[mode]).Text(formulas[mode]).Text(rnd.Chance(0.5) ? QStringLiteral("5.0") : QStringLiteral("8.0"));
    return a.Take();
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TVzljotFamily)
