// Логика СПТ941 (7), СПТ941.10 (8) and СПТ943 (18): consumption schemes
// "Схема потребления N" whose kind is the scheme's number ("5", "6", ...).
// The workstation asks every scheme as number 0, so all of a meter's schemes
// share one archive. The archives hold each period's own figures, written
// with the meter's own digits (four for heat); abnormal situations come with
// their own header.
#include "Commands.h"
#include "Families.h"

#include "core/FormatSettings.h"
#include "core/TypesReport.h"

#include <QDate>

namespace {
using C = TReportChannel;

TReportChannel Counter(const char *name, const QString &unit, double base, double rate, int decimals) {
  const QString n = QString::fromUtf8(name);
  return {n, n, unit, C::Counter, base, rate, decimals};
}
TReportChannel Instant(const char *name, double mid, double swing) {
  const QString n = QString::fromUtf8(name);
  return {n, n, QStringLiteral("°C"), C::Instant, mid, swing, 2};
}

class TLogikaFamily : public TMeterFamily {
public:
  QString Name() const override { return QStringLiteral("Логика"); }
  std::vector<TModelInfo> Models() const override {
    return {{7, QStringLiteral("СПТ941"), mgrHeat, 4},
            {8, QStringLiteral("СПТ941.10"), mgrHeat, 5},
            {18, QStringLiteral("СПТ943"), mgrHeat, 4}};
  }
  TSystemsInfo Systems(quint8 code) const override {
    TSystemsInfo s;
    s.Prefix = QStringLiteral("Схема потребления");
    s.MinCount = 1;
    s.MaxCount = code == 18 ? 2 : 1;
    s.Kinds = {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1")};
    return s;
  }
  QString MakeSerial(quint8, TRandom &rnd) const override {
    return QString::number(rnd.Range(10000, 99999));
  }
  // The scheme of each source is the meter's own setting.
  std::vector<TNetSystem> MakeSystems(quint8 code, TRandom &rnd) const override {
    const TSystemsInfo info = Systems(code);
    std::vector<TNetSystem> out(size_t(rnd.Int(info.MinCount, info.MaxCount)));
    for (size_t i = 0; i < out.size(); ++i) {
      out[i].Name = info.Prefix + info.Separator + QString::number(i + 1);
      out[i].Kind = rnd.Pick(info.Kinds);
    }
    return out;
  }

  // Up to three pipelines: supply, return and hot water.
  std::vector<TReportChannel> ReportChannels(quint8, int) const override {
    return {Counter("Q", QStringLiteral("Гкал"), 3800, 0.05, 4),
            Counter("M1", QStringLiteral("т"), 98000, 1.6, 3),
            Counter("M2", QStringLiteral("т"), 96500, 1.55, 3),
            Counter("M3", QStringLiteral("т"), 21000, 0.4, 3),
            Counter("V1", QStringLiteral("м3"), 99500, 1.62, 3),
            Counter("V2", QStringLiteral("м3"), 98000, 1.57, 3),
            Counter("V3", QStringLiteral("м3"), 21300, 0.41, 3),
            Instant("t1", 74, 7),
            Instant("t2", 50, 4),
            Instant("t3", 58, 2),
            {QStringLiteral("HC"), QStringLiteral("HC"), QString(), C::Flag, 0, 0, 0}};
  }

  QString ReportReading(const TReadingSource &source, size_t channel, double hour) const override {
    const QString now = source.Generated(channel, hour);
    const TReportChannel &ch = source.Channels()[channel];
    // The latest readings are the registers.
    if (ch.Kind != C::Counter || now == MissingMarkerText() || source.Word().isEmpty())
      return now;
    // The period that ends at the row: an hour, a day, or the month before.
    double step = 24;
    if (source.Word() == QStringLiteral("Часовой"))
      step = 1;
    else if (source.Word() == QStringLiteral("Месячный"))
      step = 24.0 * DaysToDate(EncodeDateTime(2000, 1, 1) + (hour - 1) / 24.0).daysInMonth();
    const QString before = source.Generated(channel, hour - step);
    if (before == MissingMarkerText())
      return MissingMarkerText();
    return QString::number(qMax(0.0, now.toDouble() - before.toDouble()), 'f', ch.Decimals);
  }

  bool CountersOnlyGrow(quint8) const override { return false; }

  bool SituationsWithHeader(quint8) const override { return true; }
};
} // namespace

ORVENT_SERVER_FAMILY(TLogikaFamily)
