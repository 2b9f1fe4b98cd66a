#pragma once
// Date and time fields as every window makes them: the operator types the
// digits (dd.MM.yyyy, HH:mm) or uses the arrows and the calendar.
class QDateTimeEdit;

// A click into the field selects the part under the pointer (day, month,
// year, hours, minutes), so typed digits replace it and run on into the next
// parts; without this the digits land beside the old ones and are refused.
void MakeTypable(QDateTimeEdit *field);
