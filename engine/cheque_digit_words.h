#pragma once
// The words of a cheque's figure boxes: millions down to units, and cents.
#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

namespace qm::trust {

// Boxes: millions, hundred thousands, ten thousands, thousands, hundreds, tens, units, cents.
using ChequeDigits = std::array<QString, 8>;

// "*****" before the first figure, "ONE".."NINE" and "ZERO" from it on; the
// cents box is "00" or the cents right-aligned in two characters (" 5").
// Nothing for amounts the boxes cannot hold: negative, or 10,000,000 and more.
std::optional<ChequeDigits> ChequeDigitWords(qint64 dollars, int cents);

} // namespace qm::trust
