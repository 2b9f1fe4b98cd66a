/*
 * Chooses a template by system kind, report type and the operator's answer, then fills it from one
 * report. GetTemplate asks about volume or mass and leaves the name to TemplateFor, an empty name
 * meaning no template. AddInfo writes the meter, the period and the flow parameters, calling
 * AddDevInfo first. AddReport matches the template's key row with the report's columns and copies
 * the rows under the keys; AddErrors puts situation codes in a column beyond the keys searched.
 */
#include "print/PrintTem.h"

#include "core/FormatSettings.h"
#include "supported/Supported.h"

#include <QDate>

namespace {
QString Cell(const TReportItem &item, int i) { return i >= 0 && i < item.Strings.size() ? item.Strings.at(i) : QString(); }

// True from 23:00:00 to 23:00:59, as seconds are not compared; RowLabel asks this of the preceding
// row to spot the end of a day.
bool AtHour23(double days) {
  const QTime t = DaysToDateTime(days).time();
  return t.hour() == 23 && t.minute() == 0;
}

// Callers test the result for emptiness: it is the kind itself for the two hot-water kinds and an
// empty string otherwise.
QString HotWater(const QString &kind) {
  return kind == QStringLiteral("Тупиковая ГВС") || kind == QStringLiteral("ГВС с циркуляцией") ? kind : QString();
}

// The number after "Система" in a system's name, blanks trimmed.
QString SystemNumber(const QString &name) {
  const QString prefix = QStringLiteral("Система");
  const qsizetype at = name.indexOf(prefix);
  return at < 0 ? QString() : name.mid(at + prefix.size()).trimmed();
}
} // namespace

QString TTemPrint::VolumeQuestion() {
  return QStringLiteral("Вы хотите распечатать отчет с показателем объема \"V\" вместо массы \"M\"?");
}

QString TTemPrint::TemplateFor(const QString &kind, TReportType type, bool volume) {
  const bool hour = type == rtHour;
  if (!hour && type != rtDaily && type != rtAny)
    return {};
  struct TRow {
    const char *Kind;
    const char *Name;
    bool Hourly;
  };
  // Both variants of the hot-water kinds; the mass one without "_v".
  static const TRow rows[] = {
      {"Подача+расходомер", "tem_p+pod", true},        {"Подача + P", "tem_p+pod", true},
      {"Подача", "tem104_pod+obr", true},              {"Обратка", "tem104_pod+obr", true},
      {"Тупиковая ГВС", "tem104_tup_gvs", true},       {"ГВС с циркуляцией", "tem104_gvs_rec", true},
      {"Расходомер V", "tem104_rash+v", true},         {"Расходомер", "tem106_rash", true},
      {"Открытая", "tem104_open", false},              {"Подпитка НСО", "tem_p+podpitka_nso", false},
  };
  // Kinds are compared whole, so "Подача" does not catch "Подача + P". A hot-water kind printed
  // hourly with volume collects both suffixes: "Тупиковая ГВС" gives tem104_tup_gvs_v_h.xls.
  for (const TRow &r : rows) {
    if (kind != QString::fromUtf8(r.Kind))
      continue;
    // The kind is known but has no hourly template, so the search ends with no name.
    if (hour && !r.Hourly)
      return {};
    QString name = QString::fromUtf8(r.Name);
    if (volume && !HotWater(kind).isEmpty())
      name += QStringLiteral("_v");
    if (hour)
      name += QStringLiteral("_h");
    return name + QStringLiteral(".xls");
  }
  return {};
}

QString TTemPrint::GetTemplate(const TReport &report) {
  const QString kind = report.System ? report.System->_Type : QString();
  // The question comes first, whatever the report type.
  const bool volume = !HotWater(kind).isEmpty() && AskYesNo(VolumeQuestion());
  const QString name = TemplateFor(kind, report._Type, volume);
  return name.isEmpty() ? name : ModelTemplate(report, 2, name);
}

bool TTemPrint::AddErrors(const TReportDayErrors &errors, TSheet &sheet) {
  return Step([&] {
    for (const TReportItem &row : errors.Items) {
      if (row.Strings.isEmpty())
        continue;
      int h = DaysToDateTime(row.DateTime).time().hour();
      // Midnight closes the day, so it goes to the last of 24 rows: 00:00 lands in row 15 + 24 =
      // 39, and 01:00 in row 16.
      if (h == 0)
        h = 24;
      // A later situation of the same hour replaces an earlier one.
      sheet.SetText(kKeyRow + h, kErrorColumn, row.Strings.at(0));
    }
    return true;
  });
}

bool TTemPrint::AddDevInfo(const TReport &report, TSheet &sheet) {
  return Step([&] {
    if (!report.Device)
      throw Exception(QStringLiteral("Не указан прибор учета."));
    const TDevice &d = *report.Device;
    sheet.SetText(1, 2, d.TypeToStr());
    sheet.SetText(2, 2, d.Serial);
    sheet.SetText(3, 2, QString());
    sheet.SetText(4, 2, GetTerminalAddress(d.Terminal));
    // The whole number, so that "Система 12" does not print as 1.
    sheet.SetText(5, 2, report.System ? SystemNumber(report.System->Name) : QString());
    sheet.SetText(6, 2, report.System ? report.System->_Type : QString());
    return true;
  });
}

bool TTemPrint::AddInfo(const TReport &report, TSheet &sheet) {
  if (!AddDevInfo(report, sheet))
    return false;
  return Step([&] {
    const TReportItems &src = report.Source;
    auto period = [&](const QString &from, const QString &fromTime, const QString &to, const QString &toTime) {
      sheet.SetText(8, 5, from);
      sheet.SetText(8, 6, fromTime);
      sheet.SetText(9, 5, to);
      sheet.SetText(9, 6, toTime);
    };
    const QString oneAm = QStringLiteral("01:00:00"), midnight = QStringLiteral("00:00:00");
    if (report._Type == rtDaily) {
      const QDate up = DaysToDate(report.Up);
      const QString month = up.toString(QStringLiteral("MM.yyyy"));
      // The period runs from one in the morning on the first to midnight on the last day of Up's
      // month; April 2024 gives 01.04.2024 and 30.04.2024.
      period(QStringLiteral("01.") + month, oneAm, QStringLiteral("%1.").arg(up.daysInMonth(), 2, 10, QLatin1Char('0')) + month,
             midnight);
    } else if (report._Type == rtAny) {
      period(DateToStr(report.Up), oneAm, DateToStr(report.Down), midnight);
    } else if (report._Type == rtHour && !src.empty()) {
      period(DateToStr(src.front().DateTime), TimeToStr(src.front().DateTime), DateToStr(src.back().DateTime),
             TimeToStr(src.back().DateTime));
    }
    // More rows would run into the period cells below them.
    const size_t params = qMin(report.Params.size(), size_t(kMaxParams));
    for (size_t i = 0; i < params; ++i) {
      const TReportParam &p = report.Params[i];
      // Parameters count from 0 and their rows from 3, so the five that fit take rows 3 to 7.
      const int r = 3 + int(i);
      sheet.SetText(r, 5, p.DU);
      sheet.SetText(r, 6, p.Gmin);
      sheet.SetText(r, 7, p.Gmax);
      sheet.SetText(r, 8, p.Kv);
      sheet.SetText(r, 9, p.Fmax);
    }
    if (!src.empty()) {
      const QString format = QStringLiteral("dd.MM.yyyy");
      sheet.SetText(9, 2, DaysToDate(src.front().DateTime).toString(format));
      sheet.SetText(10, 2, DaysToDate(src.back().DateTime).toString(format));
    }
    return true;
  });
}

QString TTemPrint::RowLabel(const TReportItems &rows, size_t k, TReportType type) {
  const double at = rows[k].DateTime;
  // The label depends on the preceding row, not on this row's own time. After a row at 23:00 on 4
  // March, the next one at 00:00 on 5 March is labelled "24:00" in an hourly report and "04.03
  // 24:00:00" otherwise. The first row has no predecessor and keeps its own date or time.
  const bool after23 = k > 0 && AtHour23(rows[k - 1].DateTime);
  if (type == rtHour)
    return after23 ? QStringLiteral("24:00") : DaysToDateTime(at).time().toString(QStringLiteral("HH:mm"));
  if (after23)
    return DaysToDate(at).addDays(-1).toString(QStringLiteral("dd.MM")) + QStringLiteral(" 24:00:00");
  return DaysToDate(at).toString(QStringLiteral("dd.MM"));
}

bool TTemPrint::AddReport(const TReport &report, TSheet &sheet) {
  return Step([&] {
    const TReportItems &rows = report.Items;
    // The grid has room from row 16 to row 46; a longer report is refused before anything is
    // written.
    if (rows.size() > size_t(kMaxRows))
      throw Exception(QStringLiteral("В шаблоне места не более чем для %1 строк отчета.").arg(kMaxRows));
    // The date column is keyed "Date" in the templates.
    int dateColumn = 0;
    // If neither name is found, dateColumn stays 0 and the first column is taken for the date.
    for (size_t j = 0; j < report.Columns.size(); ++j) {
      const QString &name = report.Columns[j].Name;
      if (name == QStringLiteral("Дата") || name == QStringLiteral("Date")) {
        dateColumn = int(j);
        break;
      }
    }
    const TReportItem *last = report.Source.empty() ? nullptr : &report.Source.back();
    const bool lastData = !report.LastData.Strings.isEmpty();
    for (int c = 1; c <= kKeyColumns; ++c) {
      const QString key = sheet.Text(kKeyRow, c);
      if (key.isEmpty())
        continue;
      for (size_t jj = 0; jj < report.Columns.size(); ++jj) {
        const int j = int(jj);
        const bool isDate = j == dateColumn;
        // The date column answers to the key "Date" even when the report calls it "Дата".
        const QString name = isDate ? QStringLiteral("Date") : report.Columns[jj].Name;
        if (name != key)
          continue;
        sheet.SetText(kUnitRow, c, report.Columns[jj].Value);
        // Strings holds no cell for the date, so column j reads cell j - 1: column 3 takes cell 2.
        // Cell returns an empty string when the row is shorter.
        for (size_t k = 0; k < rows.size(); ++k)
          sheet.SetText(kFirstDataRow + int(k), c, isDate ? RowLabel(rows, k, report._Type) : Cell(rows[k], j - 1));
        // This row comes from the end of Source and not from Items, so it does not depend on the
        // grid having rows.
        if (isDate)
          sheet.SetText(kLastRowRow, c, last ? DateToStr(last->DateTime) : QString());
        else
          sheet.SetText(kLastRowRow, c,
                        !last || supported::IsMissing(*last, j - 1) ? QStringLiteral("---") : Cell(*last, j - 1));
        if (!lastData)
          continue;
        if (isDate) {
          const double at = report.LastData.DateTime;
          sheet.SetText(kLastReadingRow, c, DateToStr(at));
          // Rows 8 and 11 of column 2 complete the block in which AddInfo fills rows 9 and 10.
          sheet.SetText(8, 2, TimeToStr(at));
          sheet.SetText(11, 2, DateToStr(at));
        } else {
          // The latest readings come in their own answer and may have fewer cells.
          const QString value = Cell(report.LastData, j - 1);
          sheet.SetText(kLastReadingRow, c, value.isEmpty() ? QStringLiteral("---") : value);
        }
      }
    }
    return true;
  });
}

ORVENT_PRINT_LAYOUT(TTemPrint, 2, 3, 24)
