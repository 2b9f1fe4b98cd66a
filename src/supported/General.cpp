/*
 * Decodes summary reports in three steps that must run in order. ReportReadData parses the answer
 * into Source, ReportPrepare builds a grid of the same rows filled with "no value" texts, and
 * ReportConversion writes the numbers over them. Rows are paired by identifier and caption, since
 * summaries have no time to match by.
 */
#include "supported/General.h"

#include "core/FormatSettings.h"
#include "core/Models.h"

#include <QHash>

namespace supported {

namespace {
// "true"/"false" in any letter case, or a number with 0 as false.
bool BooleanText(const QString &text) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    return false;
  bool ok = false;
  const qlonglong n = t.toLongLong(&ok);
  // Empty text ends here as well, while "2" or "-1" count as true. The exception leaves
  // ReportReadData before Source is replaced.
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' не является логическим значением").arg(text));
  return n != 0;
}

// The key a summary row is matched by: the identifier and the caption.
QString RowKey(const TReportItem &row) { return QString::number(row.RID) + QChar(0x1F) + row.Caption; }
} // namespace

// The layouts build on each other: identifier, then caption, then pulse flag. That is why
// ReportReadData can test k >= 2 and k >= 3.
int TGeneral::LeadingTexts(TReportGeneralType type) {
  switch (type) {
  case rgtForHeatMeter: return 1;
  case rgtForElectricMeter: return 3;
  case rgtForWaterMeter: return 2;
  default: return 0;
  }
}

bool TGeneral::GetSystems(TPacketClient *packet, TDeviceSystems *systems) { return ReadTypedSystems(packet, systems); }

bool TGeneral::ReportReadData(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  const int k = LeadingTexts(report->GeneralType);
  // Refused before the packet is touched, with the reason left in FError.
  if (k == 0) {
    FError = QStringLiteral("Сводный отчет вида \"%1\" не поддерживается").arg(report->GeneralTypeToStr());
    return false;
  }
  TAnswerTable table(Block(packet), QStringLiteral("недопустимый размер сводного отчета: %1 x %2"), k);
  table.Header(report->Columns, true);
  TReportItems rows(static_cast<size_t>(table.Rows()));
  for (TReportItem &row : rows) {
    bool ok = false;
    row.RID = table.Cell().trimmed().toInt(&ok);
    // Rows without a numeric identifier all share 0; the caption and their order still tell them
    // apart in ReportConversion.
    if (!ok)
      row.RID = 0;
    if (k >= 2)
      row.Caption = table.Cell();
    if (k >= 3)
      row.IsPulseChannel = BooleanText(table.Cell());
    // Cells are consumed strictly in sequence, so the leading texts must be read first. With 6
    // columns and k = 3, three values remain for Strings.
    row.Strings.reserve(table.Columns() - k);
    for (qint32 j = k; j < table.Columns(); ++j)
      row.Strings.append(table.Cell());
  }
  report->Source = std::move(rows);
  return true;
}

bool TGeneral::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  return ReadErrorsFixedColumns(packet, errors);
}

bool TGeneral::ReportReadParams(TPacketClient *, TReport *) { return false; }

bool TGeneral::ReportWriteColumnsSelected(TPacketClient *, TReport *) {
  // The server keeps no column choice for summaries.
  Abstract("ReportWriteColumnsSelected");
}

bool TGeneral::ReportPrepare(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    const TReportItems &src = report->Source;
    // The first row's width serves for all, because ReportReadData gives each row the same number
    // of cells. An empty source gives an empty grid.
    const int cells = src.empty() ? 0 : src.front().Count();
    TReportItems items(src.size());
    for (size_t i = 0; i < src.size(); ++i) {
      items[i].RID = src[i].RID;
      items[i].Caption = src[i].Caption;
      items[i].IsPulseChannel = src[i].IsPulseChannel;
      for (int j = 0; j < cells; ++j)
        items[i].Strings.append(kNoValueText);
    }
    report->Items = std::move(items);
    return true;
  });
}

bool TGeneral::ReportConversion(TReport *report) {
  if (!report)
    return false;
  return Guard([&] {
    // The n-th source row with a given identifier and caption fills the n-th
    // grid row with the same pair: two channels of one meter, or two rows
    // whose identifier is not a number, never overwrite each other.
    QHash<QString, std::vector<size_t>> grid;
    for (size_t g = 0; g < report->Items.size(); ++g)
      grid[RowKey(report->Items[g])].push_back(g);
    QHash<QString, size_t> used;
    for (const TReportItem &row : report->Source) {
      // The separator inside the key keeps identifier 1 with caption "2x" apart from identifier 12
      // with caption "x".
      const QString key = RowKey(row);
      const auto it = grid.constFind(key);
      // Counts the grid rows already taken for this key. If the key owns grid rows 0 and 3, the
      // first source row fills 0, the second fills 3, and a third is skipped.
      size_t &n = used[key];
      if (it == grid.cend() || n >= it->size())
        continue;
      TReportItem &out = report->Items[(*it)[n++]];
      out.Status = rdsNormal;
      // Both markers are tested because a summary may cover electricity meters or other kinds. A
      // missing cell keeps the text from ReportPrepare.
      for (int j = 0; j < row.Count() && j < out.Count(); ++j)
        if (!IsMissing(row, j) && !IsMissing(row, j, kMissingMarkerElectric))
          out.Strings[j] = FormatFixed(CellNumber(row, j), 2);
    }
    return true;
  });
}

ORVENT_DECODER(TGeneral, "Группа параметров", kSummaryModel)

} // namespace supported
