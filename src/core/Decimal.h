#pragma once
// Decimal texts of numbers that travel to the server or stand in a form.
#include <QString>

// The shortest plain decimal that reads back as the value, at most 15
// significant digits (the nearest such one when none reads back exactly),
// '.' as separator, never an exponent: "0.3", "0.0001", "1500".
QString PlainDecimal(double value);
