#pragma once
#include <QString>

namespace qm::text {

// |value| rounded to `decimals` places, half away from zero after taking it to
// 15 significant digits: the integer digits (no leading zeros, "" for zero)
// and exactly `decimals` fraction digits. The one rounding rule of money and
// number pictures.
void roundedDigits(double value, int decimals, QString& intPart, QString& fraction);

} // namespace qm::text
