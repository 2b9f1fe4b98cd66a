#include "supported/Tem.h"

namespace supported {

bool TTem::GetSystems(TPacketClient *packet, TDeviceSystems *systems) {
  return ReadTypedSystems(packet, systems);
}

bool TTem::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  return ReadErrorsFixedColumns(packet, errors);
}

bool TTem::ReportReadParams(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    const qint32 n = b.ReadInteger();
    const qint32 c = b.ReadInteger();
    // A table of a few pipes; anything else is not a parameter answer.
    if (n < 0 || n > 255 || c < 1 || c > 255)
      throw EReadError(QStringLiteral("недопустимый размер таблицы параметров: %1 x %2").arg(n).arg(c));
    // A short answer leaves the values it lacks empty rather than reading
    // past its end.
    auto text = [&b]() { return b.Remaining() >= 4 ? b.ReadText() : QString(); };
    for (qint32 j = 1; j < c; ++j)
      text();
    TReportParams params(static_cast<size_t>(n));
    for (TReportParam &p : params)
      for (QString *field : {&p.DU, &p.Fmax, &p.Gmax, &p.Gmin, &p.Kv})
        *field = text();
    report->Params = std::move(params);
    return true;
  });
}

bool TTem::IsCounter(const QString &name, int &decimals) {
  const QString k = NameKey(name);
  if (BeginsWith(k, u'm') || BeginsWith(k, u'v') || BeginsWith(k, u'q')) {
    decimals = 3;
    return true;
  }
  // Operating hours ("Tнар") are differenced; the two-letter temperatures
  // ("T1") are not. A longer temperature name would be differenced too.
  decimals = 2;
  return BeginsWith(k, u't') && name.size() > 2;
}

bool TTem::ReportConversion(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    const TReportItems &src = report->Source;
    std::vector<std::pair<bool, int>> plans; // counter, decimals; by cell
    for (size_t c = 1; c < report->Columns.size(); ++c) {
      int decimals = 2;
      const bool counter = IsCounter(report->Columns[c].Name, decimals);
      plans.emplace_back(counter, decimals);
    }
    const TGridIndex grid(report->Items);
    for (int p = 1; p < static_cast<int>(src.size()); ++p) {
      const TReportItem &row = src[static_cast<size_t>(p)];
      const int g = grid.Find(row.DateTime);
      if (g < 0)
        continue;
      TReportItem &out = report->Items[static_cast<size_t>(g)];
      out.Status = rdsNormal;
      const int cells = static_cast<int>(qMin(row.Strings.size(), out.Strings.size()));
      for (int j = 0; j < cells; ++j) {
        if (IsMissing(row, j))
          continue;
        const auto [counter, decimals] =
            j < static_cast<int>(plans.size()) ? plans[static_cast<size_t>(j)] : std::pair<bool, int>{false, 2};
        const double v = CellNumber(row, j);
        out.Strings[j] = FormatFixed(counter ? v - PreviousValue(src, p, j) : v, decimals);
      }
    }
    return true;
  });
}

ORVENT_DECODER(TTem, "Система", 2, 3, 24)

} // namespace supported
