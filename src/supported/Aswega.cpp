/*
 * Reads the meters' parameters and turns archive rows into the displayed grid. ReportConversion
 * picks a starting row and a column rule from the meter code and report type; Convert then matches
 * source rows to grid rows by time and applies the rule cell by cell. ParamsToSave prepares edited
 * parameters for writing, restoring the texts the operator does not edit.
 */
#include "supported/Aswega.h"

namespace supported {

namespace {
// A report without a device yields 0, which ReportConversion refuses.
quint8 MeterCode(const TReport *report) { return report->Device ? report->Device->_Type : 0; }

struct TColumnRule {
  bool Difference = false;
  int Decimals = 2;
};

// Hourly archives of the 94/1, 94/2 and the first 94/2M: the hour's values.
TColumnRule RuleH(const QString &name) {
  const QString k = NameKey(name);
  if (BeginsWith(k, u'm') || BeginsWith(k, u'v') || BeginsWith(k, u'e'))
    return {false, 3};
  // The length is taken from the raw name: "T" gets 2 decimals, "T1" gets 1, and three or more
  // characters get 3.
  if (BeginsWith(k, u't'))
    return {false, name.size() == 2 ? 1 : name.size() > 2 ? 3 : 2};
  return {false, 2};
}

// Cumulative archives: counters as differences, temperatures as they are.
TColumnRule RuleD(const QString &name) {
  const QString k = NameKey(name);
  if (BeginsWith(k, u'm') || BeginsWith(k, u'v') || BeginsWith(k, u'e') || BeginsWith(k, u'g') ||
      BeginsWith(k, u'q'))
    return {true, 3};
  // Only names of one or two characters are shown as they are; longer ones are counters and become
  // differences.
  if (BeginsWith(k, u't'))
    return name.size() == 2 ? TColumnRule{false, 1} : name.size() > 2 ? TColumnRule{true, 3} : TColumnRule{false, 2};
  return {false, 2};
}

// Rows before `first` are not shown, but remain in the source as the base for differences. With
// first = 1, readings 120.5 and 123.75 show 3.25 in the second row.
void Convert(TReport *report, int first, TColumnRule (*rule)(const QString &)) {
  const TReportItems &src = report->Source;
  std::vector<TColumnRule> rules;
  // Column 0 has no cell in Strings, so rules[j] belongs to Columns[j + 1].
  for (size_t c = 1; c < report->Columns.size(); ++c)
    rules.push_back(rule(report->Columns[c].Name));
  TGridIndex grid(report->Items);
  for (int p = first; p < static_cast<int>(src.size()); ++p) {
    const TReportItem &row = src[static_cast<size_t>(p)];
    const int g = grid.Find(row.DateTime);
    if (g < 0)
      continue;
    TReportItem &out = report->Items[static_cast<size_t>(g)];
    out.Status = rdsNormal;
    const int cells = static_cast<int>(qMin(row.Strings.size(), out.Strings.size()));
    for (int j = 0; j < cells; ++j) {
      // A missing cell leaves the grid's text untouched, though its row is already marked normal.
      if (IsMissing(row, j))
        continue;
      // A cell beyond the known columns is shown undifferenced with 2 decimals.
      const TColumnRule r = j < static_cast<int>(rules.size()) ? rules[static_cast<size_t>(j)] : TColumnRule{};
      double v = CellNumber(row, j);
      if (r.Difference) {
        const double previous = PreviousValue(src, p, j);
        // A counter that dropped was reset or replaced: the new register's
        // own growth from zero, never a negative consumption.
        if (v >= previous)
          v -= previous;
      }
      out.Strings[j] = FormatFixed(v, r.Decimals);
    }
  }
}
} // namespace

bool TAswega::GetSystems(TPacketClient *packet, TDeviceSystems *systems) { return ReadTypedSystems(packet, systems); }

bool TAswega::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  return ReadErrorsFixedColumns(packet, errors);
}

bool TAswega::ReportReadParams(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    // Two shared texts, then three per row.
    const qint32 n = b.ReadInteger();
    // For n = 2 the count is 8 texts. The 64-bit product cannot overflow, and the check stands
    // before the vector is sized from n.
    CheckCount(b, qint64(n) * 3 + 2, 4);
    const QString type = b.ReadText(), config = b.ReadText();
    TReportParams params(static_cast<size_t>(n));
    for (TReportParam &p : params) {
      p._Type = type;
      p.Config = config;
      p.DU = b.ReadText();
      p.Gmin = b.ReadText();
      p.Gmax = b.ReadText();
    }
    // Replaced only after every row was read, so an exception midway keeps the previous
    // parameters.
    report->Params = std::move(params);
    return true;
  });
}

bool TAswega::ReportWriteColumnsSelected(TPacketClient *, TReport *) {
  // The server keeps no column choice for these meters.
  Abstract("ReportWriteColumnsSelected");
}

bool TAswega::ReportConversion(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    switch (MeterCode(report)) {
    case 6:
    case 14:
    case 15:
      // Hourly rows hold finished values, so row 0 is shown too; otherwise row 0 is only the base.
      if (report->_Type == rtHour)
        Convert(report, 0, RuleH);
      else
        Convert(report, 1, RuleD);
      return true;
    case 16:
      Convert(report, 1, RuleD);
      return true;
    default:
      return false;
    }
  });
}

bool TAswega::ParamsToSave(const TReportParams &read, const TReportParams &edited, TReportParams &out,
                           QString &error) {
  if (read.empty()) {
    error = QStringLiteral("Параметры прибора не прочитаны с сервера: сохранять нечего.");
    return false;
  }
  if (edited.empty()) {
    error = QStringLiteral("Нет параметров для сохранения.");
    return false;
  }
  // `out` changes only on success. The first read row can serve all edited rows because
  // ReportReadParams gives every row the same two texts.
  out = edited;
  for (TReportParam &p : out) {
    p._Type = read.front()._Type;
    p.Config = read.front().Config;
  }
  return true;
}

// Each code listed here needs a case in ReportConversion, which returns false for others.
ORVENT_DECODER(TAswega, "Система", 6, 14, 15, 16)

} // namespace supported
