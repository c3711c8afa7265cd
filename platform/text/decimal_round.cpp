/*
 * Turns a double into its decimal digits, split at the point and rounded to a given number of
 * places. It first takes the value to 15 significant digits through printf's exponent form. Any
 * carry is then done by hand on the digit string, so no binary rounding touches the value again.
 */
#include "platform/text/decimal_round.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qm::text {

void roundedDigits(double value, int decimals, QString& intPart, QString& fraction)
{
    intPart.clear();
    // Zero, infinity and NaN leave an empty integer part and an all-zero fraction, so both outputs
    // are set before the early return.
    fraction = QString(decimals, QLatin1Char('0'));
    const double a = std::fabs(value);
    if (a == 0.0 || !std::isfinite(a))
        return;
    // 15 significant digits: "d.ddddddddddddddde+XX".
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", a);
    QString digits;
    int i = 0;
    for (; buf[i] && buf[i] != 'e'; ++i)
        if (buf[i] >= '0' && buf[i] <= '9')
            digits += QLatin1Char(buf[i]);
    // The exponent follows the 'e'. For example, 1234.5 prints as "1.23450000000000e+03", which
    // gives the digits "123450000000000" and exponent 3.
    const int exponent = std::atoi(buf + i + 1);
    // The number is 0.<digits> x 10^(exponent + 1); keep `keep` digits.
    const int intDigits = exponent + 1;
    // For 1234.5 with 2 decimals, intDigits is 4 and keep is 6. For 0.004 with 1 decimal, the
    // exponent is -3 and keep is -1, so the result is zero.
    const int keep = intDigits + decimals;
    if (keep < 0)
        return;
    QString kept = digits.left(keep);
    while (kept.size() < keep)
        kept += QLatin1Char('0');
    // Only the first dropped digit decides. 1.005 prints as "1.00500000000000e+00"; with 2
    // decimals keep is 3 and digits[3] is '5', so "100" becomes "101", that is "1.01". For 0.006
    // with 2 decimals keep is 0, and the carry alone makes "1".
    if (keep < digits.size() && digits[keep] >= QLatin1Char('5')) {
        // Half away from zero: carry into the kept digits.
        int k = static_cast<int>(kept.size()) - 1;
        // Trailing nines turn to zeros until a digit can take the carry. "999" becomes "000" and
        // then "1000", which gains one integer digit.
        while (k >= 0 && kept[k] == QLatin1Char('9')) {
            kept[k] = QLatin1Char('0');
            --k;
        }
        if (k >= 0)
            kept[k] = QChar(kept[k].unicode() + 1);
        else
            kept.prepend(QLatin1Char('1'));
    }
    // Leading zeros for numbers below one.
    const int fracStart = static_cast<int>(kept.size()) - decimals;
    // When there are fewer kept digits than decimals, zeros are put in front. The 0.006 case goes
    // from "1" to "01", giving integer part "" and fraction "01".
    if (fracStart < 0)
        kept.prepend(QString(-fracStart, QLatin1Char('0')));
    const int split = static_cast<int>(kept.size()) - decimals;
    intPart = kept.left(split);
    fraction = kept.mid(split);
    // A value below one ends with an empty integer part.
    while (intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
}

} // namespace qm::text
