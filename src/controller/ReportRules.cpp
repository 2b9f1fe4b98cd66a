/*
 * Answers questions about report rows, systems and search flags from plain values, keeping no
 * state between calls. Row texts become day counts through the FormatSettings parsers. The search
 * menu is one static table, read both for the menu order and for finding a flag by item name.
 */
#include "controller/ReportRules.h"

#include "core/FormatSettings.h"

#include <QDate>

std::optional<TReportType> DrillDownType(int type) {
  switch (type) {
  case rtAny:
  case rtDaily: return rtHour;
  case rtMonthly: return rtDaily;
  default: return std::nullopt;
  }
}

// Writes days only on success.
bool RowMoment(const QString &text, double &days) {
  const QString t = text.trimmed();
  if (TryStrToDateTime(t, days) || TryStrToDate(t, days))
    return true;
  // The parsers above need two dots, so "03.2024" gets this far; the absent day defaults to 1,
  // giving 01.03.2024, day 45352.
  const QDate month = QDate::fromString(t, QStringLiteral("MM.yyyy"));
  if (month.isValid()) {
    days = DateToDays(month);
    return true;
  }
  return false;
}

// The reserved test comes first, so a reserved system yields the warning even with index -1; only
// after it does a missing choice or an empty text yield the error.
std::optional<TSystemRefusal> CheckReportSystem(const QString &system, int index, const QString &label) {
  // A reserved system is kept on the meter but reports nothing.
  if (system.contains(QStringLiteral("РЕЗЕРВ")))
    return TSystemRefusal{true, QStringLiteral("Данная система неактивна!\r\nПожалуйста, выберите другую систему.")};
  if (index < 0 || system.isEmpty())
    return TSystemRefusal{false, QStringLiteral("Отсутствует список в поле \"") + label +
                                     QStringLiteral("\"!\r\nОбратитесь в обслуживающую организацию.")};
  return std::nullopt;
}

std::span<const TSearchFlagItem> SearchFlagItems() {
  // Static, because the returned span only points at these entries.
  static const TSearchFlagItem kItems[] = {
      {"mniBySerial", "По серийному номеру терминалов", false, &TOptionsTerminalFilter::BySerial},
      {"mniByAddress", "По адресу установки терминалов", false, &TOptionsTerminalFilter::ByAddress},
      {"mniByObjectName", "По названию объекта установки терминалов", false, &TOptionsTerminalFilter::ByObjectName},
      {"mniByObjectType", "По типу объекта установки терминалов", false, &TOptionsTerminalFilter::ByObjectType},
      {"mniByTerminalOperator", "По оператору связи терминалов", false, &TOptionsTerminalFilter::ByOperatorName},
      {"mniByDeviceSerial", "По серийному номеру подключенных к терминалам приборов", true,
       &TOptionsTerminalFilter::ByDeviceSerial},
      {"mniByDeviceType", "По названию подключенных к терминалам приборов", false,
       &TOptionsTerminalFilter::ByDeviceType},
      {"mniByDeviceGroup", "По типу подключенных к терминалам приборов", false, &TOptionsTerminalFilter::ByDeviceGroup},
      {"mniByObjectServiceProvider", "По обслуживающей организации", true,
       &TOptionsTerminalFilter::ByObjectServiceProvider},
  };
  return kItems;
}

// The result points into the caller's filter and must not outlive it. Names match exactly, case
// included.
bool *SearchFlag(TOptionsTerminalFilter &filter, const QString &itemName) {
  for (const TSearchFlagItem &item : SearchFlagItems())
    if (itemName == QLatin1String(item.Name))
      return &(filter.*item.Flag);
  return nullptr;
}
