#pragma once
// Numbers shown through the old display pictures, for example "$#####,0.00"
// (money in grids and footers) and "#####,0.0000" (interest rates).
#include <QString>

namespace qm::text {

// Formats `value` with a picture of up to three sections "positive;negative;zero":
//   0      a digit, always shown (leading or trailing zeros included)
//   #      a digit, shown only when significant
//   .      the decimal point (the first one); shown only when decimals follow
//   ,      anywhere before the decimal point: group the thousands
//   'x' "x" literal text; any other character is copied as it stands.
// The value is rounded half away from zero to the picture's decimals after
// rounding to 15 significant digits (as money is rounded), so 1.005 with two
// decimals shows 1.01. A negative value formatted by the first section gets a
// leading "-" ("-$1,234.50"); a value that rounds to zero never shows a sign
// and takes the zero section when there is one. An empty picture gives the
// shortest general form of the number.
QString formatFloat(const QString& picture, double value);

} // namespace qm::text
