#pragma once
// The two forms the server writes, "dd.MM.yyyy HH:mm:ss" and "dd.MM.yyyy",
// read straight from ASCII bytes: 1 read into `days`, 0 in that form but not
// a valid date-time (or a time where allowTime is false), -1 in neither form
// (the caller then reads the text with TryStrToDateTime / TryStrToDate).
#include <QtGlobal>

int ReadPlainDateTime(const char *text, qsizetype size, double &days, bool allowTime);
