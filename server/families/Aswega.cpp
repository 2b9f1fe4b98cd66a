// Aswega 94/1 (6), 94/2 (14) and 94/2M (15 by mass, 16 by volume). Systems
// "Система N" of kind "Отопление"/"ГВС". The archives the workstation reads:
// cumulative readings, except the hourly archive of codes 6, 14 and 15,
// which holds each hour's own values. Some meters have a heat register that
// was reset, others a flow meter replaced by a new one, once a year in
// February (after the yearly check), so counters drop mid-period there.
#include "Commands.h"
#include "Families.h"

#include "core/FormatSettings.h"
#include "core/TypesReport.h"

#include <QDate>
#include <QJsonArray>

#include <cmath>

namespace {
using C = TReportChannel;

TReportChannel Counter(const char *name, const QString &unit, double base, double rate, int decimals = 3) {
  const QString n = QString::fromUtf8(name);
  return {n, n, unit, C::Counter, base, rate, decimals};
}
TReportChannel Instant(const char *name, double mid, double swing) {
  const QString n = QString::fromUtf8(name);
  return {n, n, QStringLiteral("°C"), C::Instant, mid, swing, 2};
}

// What happened to a meter's counters, by its seed.
enum TEvent { evNone, evHeatReset, evFlowReplaced };
TEvent EventOf(const TNetDevice &d) {
  switch ((d.DataSeed >> 8) % 3) {
  case 0: return evHeatReset;
  case 1: return evFlowReplaced;
  default: return evNone;
  }
}

// The event happens at ten in the morning of its day.
double HourOf(const QDate &day) { return std::round((DateToDays(day) - EncodeDateTime(2000, 1, 1)) * 24.0) + 10; }

// The hour of the latest event at or before `hour`; -1 when none was yet.
double LastEvent(const TNetDevice &d, double hour) {
  const int day = 5 + int((d.DataSeed >> 16) % 20);
  const QDate at = DaysToDate(EncodeDateTime(2000, 1, 1) + hour / 24.0);
  for (int year = at.year(); year >= 2000 && year >= at.year() - 1; --year) {
    const double e = HourOf(QDate(year, 2, day));
    if (e <= hour)
      return e;
  }
  return -1;
}

bool Affected(const TNetDevice &d, const QString &channel) {
  switch (EventOf(d)) {
  case evHeatReset: return channel == QLatin1String("Q");
  case evFlowReplaced: return channel == QLatin1String("M1") || channel == QLatin1String("V1");
  default: return false;
  }
}

class TAswegaFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Aswega"); }
  std::vector<TModelInfo> Models() const override {
    return {{6, QStringLiteral("Aswega 94/1"), mgrHeat, 2},
            {14, QStringLiteral("Aswega 94/2"), mgrHeat, 2},
            {15, QStringLiteral("Aswega 94/2M"), mgrHeat, 2},
            {16, QStringLiteral("Aswega 94/2M"), mgrHeat, 1}};
  }
  TSystemsInfo Systems(quint8 code) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Система");
    s.MinCount = 1;
    s.MaxCount = code == 6 ? 1 : 2;
    s.Kinds = {QStringLiteral("Отопление"), QStringLiteral("ГВС")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QString::number(rnd.Range(10000, 99999));
  }

  // The 94/2M of code 16 measures volumes, the others masses too; the
  // second system (hot water) is smaller.
  std::vector<TReportChannel> ReportChannels(quint8 code, int system) const override {
    const double k = system == 2 ? 0.3 : 1.0;
    std::vector<TReportChannel> out{Counter("Q", QStringLiteral("Гкал"), 4500 * k, 0.06 * k)};
    if (code != 16) {
      out.push_back(Counter("M1", QStringLiteral("т"), 120000 * k, 1.9 * k));
      out.push_back(Counter("M2", QStringLiteral("т"), 118500 * k, 1.85 * k));
    }
    out.push_back(Counter("V1", QStringLiteral("м3"), 121000 * k, 1.92 * k));
    out.push_back(Counter("V2", QStringLiteral("м3"), 119700 * k, 1.88 * k));
    out.push_back(Instant("t1", system == 2 ? 62 : 76, system == 2 ? 3 : 8));
    out.push_back(Instant("t2", system == 2 ? 45 : 51, 5));
    out.push_back(Counter("Tnar", QStringLiteral("ч"), 30000, 1.0, 2));
    return out;
  }

  QString ReportReading(const TReadingSource &source, size_t channel, double hour) const override {
    const TReportChannel &ch = source.Channels()[channel];
    if (ch.Kind != C::Counter)
      return source.Generated(channel, hour);
    const bool hourly = source.Word() == QStringLiteral("Часовой") && source.Device().Code != 16;
    const QString now = Register(source, channel, hour);
    if (!hourly || now == MissingMarkerText())
      return now;
    // The hour's own value; after a drop, the new register's growth.
    const QString before = Register(source, channel, hour - 1);
    const double v = now.toDouble(), b = before.toDouble();
    return QString::number(before == MissingMarkerText() || v < b ? v : v - b, 'f', ch.Decimals);
  }

  bool CountersOnlyGrow(quint8) const override { return false; }

  QByteArray ReportParams(const TNetDevice &device, int system) const override {
    TRandom rnd = TRandom::Derived(device.DataSeed, 0xA5 + quint64(system));
    const int channels = device.Code == 6 ? 1 : 2;
    static const QStringList du = {QStringLiteral("32"), QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("65")};
    TAnswer a;
    a.Integer(channels);
    a.Text(TypeText(device.Code));
    a.Text(system == 2 ? QStringLiteral("ГВС, открытая система") : QStringLiteral("Отопление, закрытая система"));
    for (int i = 0; i < channels; ++i) {
      const int d = rnd.Int(0, int(du.size()) - 1);
      a.Text(du[d]);
      a.Text(QString::number(0.2 + 0.2 * d, 'f', 1));
      a.Text(QString::number(12.0 * (d + 1), 'f', 1));
    }
    return a.Take();
  }

  // The saved configuration and rows, under the model's own type.
  QByteArray StoredReportParams(const TNetDevice &device, int, const QJsonObject &stored) const override {
    const QJsonArray rows = stored.value(QStringLiteral("Rows")).toArray();
    TAnswer a;
    a.Integer(static_cast<qint32>(rows.size()));
    a.Text(TypeText(device.Code)).Text(stored.value(QStringLiteral("Config")).toString());
    for (const QJsonValue &row : rows)
      for (const char *field : {"DU", "Gmin", "Gmax"})
        a.Text(row.toObject().value(QLatin1String(field)).toString());
    return a.Take();
  }

private:
  static QString TypeText(quint8 code) {
    return code == 6 ? QStringLiteral("94/1") : code == 14 ? QStringLiteral("94/2") : QStringLiteral("94/2M");
  }

  // The counter as the meter's register shows it, after its resets.
  static QString Register(const TReadingSource &source, size_t channel, double hour) {
    const QString generated = source.Generated(channel, hour);
    const TReportChannel &ch = source.Channels()[channel];
    if (!Affected(source.Device(), ch.Header) || generated == MissingMarkerText())
      return generated;
    const double event = LastEvent(source.Device(), hour);
    if (event < 0)
      return generated;
    QString start = source.Generated(channel, event);
    for (double h = event - 1; start == MissingMarkerText() && h > event - 48; --h)
      start = source.Generated(channel, h);
    if (start == MissingMarkerText())
      return generated;
    // A reset register starts at zero, a new flow meter at its factory reading.
    const double from = EventOf(source.Device()) == evFlowReplaced ? 0.5 : 0.0;
    return QString::number(from + qMax(0.0, generated.toDouble() - start.toDouble()), 'f', ch.Decimals);
  }
};
} // namespace

ORVENT_SERVER_FAMILY(TAswegaFamily)
