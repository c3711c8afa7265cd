/*
 * Formats a number through a display picture. The picture is split into positive, negative and
 * zero sections, and the chosen section is scanned once for its digit counts. The value is rounded
 * by roundedDigits to that section's maximum decimals, and the section is walked again to place
 * digits, separators and literal text. A value that rounds to zero is rounded again with the zero
 * section's layout, so its decimals follow that section.
 */
#include "platform/text/format_float.h"

#include "platform/text/decimal_round.h"

#include <QStringList>

#include <cmath>
#include <cstdio>

namespace qm::text {

namespace {

// Splits a picture into its sections at ";" outside quoted text.
QStringList sections(const QString& picture)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : picture) {
        // Inside quotes a ';' is literal. The quote characters stay in the section, because
        // layoutOf and render read them again.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last piece is always appended. A picture without ';' gives one section, and a trailing
    // ';' gives an empty one.
    out << cur;
    return out;
}

struct Layout {
    int intPlaces = 0;      // digit placeholders before the decimal point
    int minIntDigits = 0;   // from the first "0" before the decimal point
    int maxDecimals = 0;    // placeholders after the decimal point
    int minDecimals = 0;    // up to the last "0" after the decimal point
    // Set by any ',' before the point, wherever it stands among the placeholders.
    bool thousands = false;
};

Layout layoutOf(const QString& section)
{
    Layout l;
    bool afterPoint = false;
    int firstZero = -1;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            // Quoted text adds no placeholders.
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                ++l.maxDecimals;
                if (c == QLatin1Char('0'))
                    l.minDecimals = l.maxDecimals;
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = l.intPlaces;
                ++l.intPlaces;
            }
        } else if (c == QLatin1Char(',') && !afterPoint) {
            l.thousands = true;
        }
    }
    // For "##0.00", the first zero is at place 2 of 3, so minIntDigits is 1 and 0.5 shows as
    // "0.50".
    l.minIntDigits = firstZero < 0 ? 0 : l.intPlaces - firstZero;
    return l;
}


QString render(const QString& section, const Layout& l, QString intPart, QString fraction)
{
    // Zeros past the last '0' placeholder are dropped. With "0.##", 1.50 keeps "5", and 2.00 keeps
    // nothing, so no point is printed.
    while (fraction.size() > l.minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (intPart.size() < l.minIntDigits)
        intPart.prepend(QLatin1Char('0'));

    QString out;
    const int n = static_cast<int>(intPart.size());
    int placeholder = 0; // index among the integer placeholders
    int next = 0;        // next integer digit to emit
    auto emitDigit = [&](int idx) {
        out += intPart[idx];
        // fromRight counts the digits still to come. A comma follows each digit that has a
        // positive multiple of three after it, so 1234567 reads "1,234,567".
        const int fromRight = n - 1 - idx;
        if (l.thousands && fromRight > 0 && fromRight % 3 == 0)
            out += QLatin1Char(',');
    };
    auto emitRemainingIntegers = [&]() {
        while (next < n)
            emitDigit(next++);
    };
    bool afterPoint = false;
    int decimalIndex = 0;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('.') && !afterPoint) {
            emitRemainingIntegers();
            afterPoint = true;
            // A point is printed only when decimals remain after trimming.
            if (!fraction.isEmpty())
                out += QLatin1Char('.');
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (afterPoint) {
                // Placeholders beyond the kept fraction print nothing.
                if (decimalIndex < fraction.size())
                    out += fraction[decimalIndex];
                ++decimalIndex;
                continue;
            }
            // Digits are right-aligned on the placeholders; the first one
            // also takes every digit the picture has no place for.
            const int own = n - (l.intPlaces - placeholder);
            while (next <= own)
                emitDigit(next++);
            ++placeholder;
        } else if (c == QLatin1Char(',') && !afterPoint) {
            // A flag, not a character of the output.
        } else {
            out += c;
        }
    }
    // Without a point, digits are still owed only when the section has no digit placeholder; in
    // that case they are written at its end.
    if (!afterPoint)
        emitRemainingIntegers();
    return out;
}

} // namespace

QString formatFloat(const QString& picture, double value)
{
    // An empty picture gives 15 significant digits in QString's 'g' form.
    if (picture.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList secs = sections(picture);
    const bool negative = value < 0;
    int chosen = 0;
    // The negative section is used only when it exists and is not empty. It gets no '-' added, so
    // it shows whatever sign text it holds.
    if (negative && secs.size() > 1 && !secs[1].isEmpty())
        chosen = 1;

    Layout l = layoutOf(secs[chosen]);
    QString intPart, fraction;
    roundedDigits(value, l.maxDecimals, intPart, fraction);
    // Zero is judged after rounding. -0.004 with two decimals counts as zero and shows no sign.
    bool zero = intPart.isEmpty();
    for (const QChar c : fraction)
        if (c != QLatin1Char('0'))
            zero = false;
    if (zero) {
        // An empty or missing zero section falls back to the first section, not to the negative
        // one.
        const int zeroSection = secs.size() > 2 && !secs[2].isEmpty() ? 2 : 0;
        const Layout z = layoutOf(secs[zeroSection]);
        roundedDigits(0.0, z.maxDecimals, intPart, fraction);
        return render(secs[zeroSection], z, intPart, fraction);
    }
    const QString text = render(secs[chosen], l, intPart, fraction);
    return negative && chosen == 0 ? QStringLiteral("-") + text : text;
}

} // namespace qm::text
