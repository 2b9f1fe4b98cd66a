// ТЭМ-104, ТЭМ-106 and ТЭМ-104М. Between them their systems have every kind
// the workstation prints; the operator sometimes names a system himself.
#include "Tem.h"

#include "Commands.h"

namespace {
using C = TReportChannel;

C Counter(const QString &name, const QString &unit, double base, double rate) {
  return {name, name, unit, C::Counter, base, rate, 3};
}
C Instant(const QString &name, const QString &unit, double mid, double swing) {
  return {name, name, unit, C::Instant, mid, swing, 2};
}
// Operating hours: the only counter that begins with "T". Temperatures keep
// two-letter names ("T1"): the workstation differences longer "t" names.
C Hours() { return {QStringLiteral("Tнар"), QStringLiteral("Tнар"), QStringLiteral("ч"), C::Counter, 15000, 1.0, 2}; }

const QString kGcal = QStringLiteral("Гкал"), kTon = QStringLiteral("т"), kM3 = QStringLiteral("м3"),
              kDeg = QStringLiteral("°C"), kKgf = QStringLiteral("кгс/см2");

C Q(int k, double base = 12000, double rate = 0.08) { return Counter(QStringLiteral("Q%1").arg(k), kGcal, base, rate); }
C M(int k, double base, double rate) { return Counter(QStringLiteral("M%1").arg(k), kTon, base, rate); }
C V(int k, double base, double rate) { return Counter(QStringLiteral("V%1").arg(k), kM3, base, rate); }
C T(int k, double mid, double swing) { return Instant(QStringLiteral("T%1").arg(k), kDeg, mid, swing); }
C P(int k, double mid) { return Instant(QStringLiteral("P%1").arg(k), kKgf, mid, 0.25); }
} // namespace

std::vector<TModelInfo> TTemFamily::Models() const {
  return {{2, QStringLiteral("ТЭМ-104"), mgrHeat, 10},
          {3, QStringLiteral("ТЭМ-106"), mgrHeat, 5},
          {24, QStringLiteral("ТЭМ-104М"), mgrHeat, 4}};
}

QStringList TTemFamily::Kinds(quint8 code) const {
  switch (code) {
  case 3:
    return {QStringLiteral("Расходомер"), QStringLiteral("Расходомер V"), QStringLiteral("Подача+расходомер")};
  case 24:
    return {QStringLiteral("Открытая"), QStringLiteral("Подпитка НСО")};
  default:
    return {QStringLiteral("Подача"), QStringLiteral("ГВС с циркуляцией"), QStringLiteral("Тупиковая ГВС"),
            QStringLiteral("Обратка")};
  }
}

TSystemsInfo TTemFamily::Systems(quint8 code) const {
  TSystemsInfo s;
  s.Prefix = QStringLiteral("Система");
  s.Kinds = Kinds(code);
  // Every meter has all its systems, so that a small network has every kind.
  s.MinCount = s.MaxCount = int(s.Kinds.size());
  s.UserTypes = {QStringLiteral("Отопление, корпус А"), QStringLiteral("ГВС"), QStringLiteral("Калориферы"),
                 QStringLiteral("Вентиляция")};
  s.UserTypeChance = 0.2;
  return s;
}

QString TTemFamily::MakeSerial(quint8, TRandom &rnd) const {
  return QStringLiteral("%1").arg(rnd.Range(1, 9999999), 8, 10, QLatin1Char('0'));
}

QString TTemFamily::MakeSWVersion(quint8, TRandom &rnd) const {
  return QStringLiteral("%1.%2").arg(rnd.Int(2, 3)).arg(rnd.Int(0, 15), 2, 10, QLatin1Char('0'));
}

std::vector<TReportChannel> TTemFamily::KindChannels(const QString &kind) {
  // Hot water: supply at 60-65 °C; heating: 70-90 °C supply, 45-60 °C return.
  if (kind == QStringLiteral("Тупиковая ГВС"))
    return {Q(1, 3500, 0.03), M(1, 52000, 0.55), V(1, 53000, 0.56), T(1, 62, 3), T(3, 9, 2), P(1, 5.8), Hours()};
  if (kind == QStringLiteral("ГВС с циркуляцией"))
    return {Q(1, 4200, 0.035), M(1, 96000, 1.2), M(2, 88000, 1.05), V(1, 98000, 1.23), V(2, 90000, 1.08),
            T(1, 63, 3),       T(2, 52, 3),       P(1, 5.8),         P(2, 5.2),         Hours()};
  if (kind == QStringLiteral("Расходомер V"))
    return {V(1, 41000, 0.9), V(2, 39500, 0.86), Hours()};
  if (kind == QStringLiteral("Расходомер"))
    return {M(1, 44000, 0.95), V(1, 45000, 0.97), T(1, 9, 2), Hours()};
  if (kind == QStringLiteral("Подпитка НСО"))
    return {M(1, 2100, 0.04), V(1, 2150, 0.041), T(1, 11, 2), P(1, 4.5), Hours()};
  if (kind == QStringLiteral("Открытая"))
    return {Q(1, 18000, 0.12), M(1, 260000, 2.3),  M(2, 236000, 2.05), V(1, 266000, 2.36), V(2, 241000, 2.1),
            T(1, 80, 10),      T(2, 52, 6),        T(3, 9, 2),         P(1, 6.2),          P(2, 4.0),
            Hours()};
  // Supply and return of a closed heating system ("Подача", "Обратка",
  // "Подача+расходомер", "Подача + P").
  return {Q(1, 12000, 0.08), M(1, 230000, 2.1), M(2, 228000, 2.07), V(1, 235000, 2.15), V(2, 233000, 2.12),
          T(1, 80, 10),      T(2, 52, 6),       P(1, 6.2),          P(2, 4.0),          Hours()};
}

std::vector<TReportChannel> TTemFamily::ReportChannels(quint8 code, int system) const {
  const QStringList kinds = Kinds(code);
  const int i = qBound(1, system, int(kinds.size())) - 1;
  return KindChannels(kinds.at(i));
}

QByteArray TTemFamily::ReportParams(const TNetDevice &device, int system) const {
  // The flow sensors of the system: N rows, then C = 6 (the server counts
  // its row-number column) and the five names, then N × (DU, Fmax, Gmax,
  // Gmin, Kv).
  const QStringList kinds = Kinds(device.Code);
  const QString kind = kinds.at(qBound(1, system, int(kinds.size())) - 1);
  const int pipes = kind == QStringLiteral("Открытая") ? 3 : 2;
  struct TSize {
    int DU;
    double Gmax;
  };
  static const TSize sizes[] = {{25, 12}, {32, 20}, {40, 30}, {50, 48}, {65, 80}, {80, 120}, {100, 190}};
  TRandom rnd = TRandom::Derived(device.DataSeed, 0x7E3 + quint64(system));
  TAnswer a;
  a.Integer(pipes).Integer(6);
  for (const char *name : {"DU", "Fmax", "Gmax", "Gmin", "Kv"})
    a.Text(QString::fromLatin1(name));
  const TSize size = sizes[rnd.Int(0, int(std::size(sizes)) - 1)];
  for (int k = 0; k < pipes; ++k) {
    // Make-up and cold-water pipes are smaller than the main ones.
    const TSize s = k < 2 ? size : sizes[0];
    a.Text(QString::number(s.DU))
        .Text(QStringLiteral("1000"))
        .Text(QString::number(s.Gmax, 'f', 2))
        .Text(QString::number(s.Gmax / 250, 'f', 3))
        .Text(QStringLiteral("1.0"));
  }
  return a.Take();
}

ORVENT_SERVER_FAMILY(TTemFamily)
