/*
 * Holds what heat input devices share. System lists, errors and column choices go to common
 * readers, while the parameter row and the grid conversion are done here. Convert walks the source
 * rows and asks the given rule how to show each cell, so a device differs only by the rule it
 * passes.
 */
#include "supported/HeatInputs.h"

#include "core/FormatSettings.h"

#include <cmath>

namespace supported {

QString THeatInputDevice::Prefix() { return QStringLiteral("Тепловой ввод"); }

// The match is exact: case matters, and the letters are Latin, so lookalike Cyrillic ones do not
// match.
bool IsCountColumn(const QString &name) { return name == QLatin1String("BOC") || name == QLatin1String("BHP"); }

bool THeatInputDevice::GetSystems(TPacketClient *packet, TDeviceSystems *systems) {
  return ReadPlainSystems(packet, systems);
}

bool THeatInputDevice::ReportReadErrors(TPacketClient *packet, TReportErrors *errors) {
  return ReadErrorsServerColumns(packet, errors);
}

bool THeatInputDevice::ReportReadColumnsSelected(TPacketClient *packet, TReport *report) {
  return ReadColumnsList(packet, report);
}

bool THeatInputDevice::ReportWriteColumnsSelected(TPacketClient *packet, TReport *report) {
  return WriteColumnsList(packet, report);
}

bool THeatInputDevice::ReadTenValueParams(TPacketClient *packet, TReport *report) {
  if (!packet || !report)
    return false;
  return Guard([&] {
    TMemoryStream &b = Block(packet);
    // The value is dropped, but the read must stay: it moves the stream on to the first field.
    b.ReadInteger(); // a count the row does not need
    // The old row is discarded before reading, so after a failure the fields not yet reached are
    // blank.
    report->Params.assign(1, TReportParam{});
    TReportParam &p = report->Params.front();
    // Fields are filled as they are read: a bad number keeps the ones before it.
    auto number = [&b](QString &field) {
      const QString text = b.ReadText();
      double v = 0;
      // The finite test is needed because "nan" or "inf" may parse as numbers.
      if (!TryStrToFloat(text.trimmed(), v) || !std::isfinite(v))
        throw EConvertError(QStringLiteral("'%1' - недопустимое число в параметрах прибора").arg(text));
      field = FormatFixed(v, 2);
    };
    // These calls follow the order of the answer and cannot be rearranged: six numbers, a text, a
    // number, two texts.
    number(p.GpodMax);
    number(p.GpodMin);
    number(p.GobrMax);
    number(p.GobrMin);
    number(p.G3Max);
    number(p.G3Min);
    p.Ft = b.ReadText();
    number(p.Txb);
    p.T3 = b.ReadText();
    p.ShcemeConnection = b.ReadText();
    return true;
  });
}

namespace {
// The cell's text is a number whose integer part is the missing marker.
bool IsMarkerText(const QString &text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // Truncation makes the marker count even when a fraction follows it.
  return ok && std::trunc(v) == static_cast<double>(kMissingMarker);
}
} // namespace

bool THeatInputDevice::Convert(TReport *report, TCellRule rule) {
  if (!report)
    return false;
  return Guard([&] {
    TGridIndex grid(report->Items);
    for (const TReportItem &row : report->Source) {
      const int g = grid.Find(row.DateTime);
      if (g < 0)
        continue;
      TReportItem &out = report->Items[static_cast<size_t>(g)];
      out.Status = rdsNormal;
      const int cells = static_cast<int>(qMin(row.Strings.size(), out.Strings.size()));
      for (int j = 0; j < cells; ++j) {
        // Cell 0 belongs to Columns[1], as column 0 has no cell in Strings. Past the last column
        // the rule gets an empty name.
        const size_t column = static_cast<size_t>(j) + 1;
        const QString &name = column < report->Columns.size() ? report->Columns[column].Name : QString();
        // The rule is asked about missing cells too. An action other than Raw or Fixed leaves the
        // grid text as it was.
        const TCellPlan plan = rule(name, CellNumber(row, j), IsMissing(row, j));
        if (plan.Action == TCellPlan::Raw) {
          // The marker stays "---" here too, never a huge number in the grid.
          if (!IsMarkerText(row.Strings[j]) && !row.Strings[j].trimmed().isEmpty())
            out.Strings[j] = row.Strings[j];
        } else if (plan.Action == TCellPlan::Fixed) {
          // Unlike Raw, this branch does not look for the marker, so a rule must check its third
          // argument before choosing Fixed.
          out.Strings[j] = FormatFixed(CellNumber(row, j), plan.Decimals);
        }
      }
    }
    return true;
  });
}

} // namespace supported
