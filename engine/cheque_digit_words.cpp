/*
 * Splits whole dollars into seven figure-box words by dividing by a place value that falls from a
 * million to one, and formats the cents box.
 */
#include "engine/cheque_digit_words.h"

namespace qm::trust {

std::optional<ChequeDigits> ChequeDigitWords(qint64 dollars, int cents)
{
    if (dollars < 0 || dollars >= 10000000 || cents < 0 || cents > 99)
        return std::nullopt;
    static const char* const words[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};
    ChequeDigits boxes;
    bool written = false;
    qint64 place = 1000000;
    for (size_t i = 0; i < 7; ++i, place /= 10) {
        const qint64 d = dollars / place;
        if (d >= 1) {
            boxes[i] = QLatin1String(words[d]);
            written = true;
            dollars %= place;
        } else {
            // Example: 1,050 gives *****, *****, *****, ONE, ZERO, FIVE, ZERO; stars stand only
            // before the first figure, and every zero after it is ZERO.
            boxes[i] = written ? QStringLiteral("ZERO") : QStringLiteral("*****");
        }
    }
    boxes[7] = cents == 0 ? QStringLiteral("00") : QString::number(cents).rightJustified(2, QLatin1Char(' '));
    return boxes;
}

} // namespace qm::trust
