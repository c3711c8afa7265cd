/*
 * Splits an amount into sign, dollars and cents, then writes those parts as lower-case English
 * words. dollarWords walks the billion, million, thousand and unit groups, and appendGroup writes
 * up to three digits of each. wordsOf joins the dollar and cent words, and splitWordsAt breaks the
 * result into two parts at a blank.
 */
#include "engine/amount_in_words.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qm::trust {

namespace {

// Each word carries its trailing blank, so words join without separators; index 0 is empty.
const std::array<const char*, 20> kUnits = {"",         "one ",      "two ",       "three ",    "four ",
                                            "five ",    "six ",      "seven ",     "eight ",    "nine ",
                                            "ten ",     "eleven ",   "twelve ",    "thirteen ", "fourteen ",
                                            "fifteen ", "sixteen ",  "seventeen ", "eighteen ", "nineteen "};
const std::array<const char*, 10> kTens = {"",       "",       "twenty ",  "thirty ", "forty ",
                                           "fifty ", "sixty ", "seventy ", "eighty ", "ninety "};

// One group of up to three digits. "and " stands only before a tens word
// that follows other words of the dollars.
void appendGroup(QString& words, qint64 g, bool withAnd)
{
    const qint64 h = g / 100;
    g %= 100;
    if (h > 0)
        words += QLatin1String(kUnits[static_cast<size_t>(h)]) + QLatin1String("hundred ");
    if (g >= 20) {
        const qint64 t = g / 10;
        g %= 10;
        if (withAnd && !words.isEmpty())
            words += QLatin1String("and ");
        words += QLatin1String(kTens[static_cast<size_t>(t)]);
    }
    if (g > 0)
        words += QLatin1String(kUnits[static_cast<size_t>(g)]);
}

// Example 2005030: "two million ", then "five thousand ", then the unit group 30 adds "and thirty
// " because words is not empty. Zero gives an empty string.
QString dollarWords(qint64 dollars)
{
    static const std::array<std::pair<qint64, const char*>, 4> groups = {
        {{1000000000LL, "billion "}, {1000000LL, "million "}, {1000LL, "thousand "}, {1LL, ""}}};
    QString words;
    qint64 rest = dollars;
    for (const auto& [value, name] : groups) {
        if (rest < value)
            continue;
        const qint64 g = rest / value;
        rest %= value;
        // Only the billion group can reach 1000, and it is written by recursion, e.g. 2000 billion
        // as "two thousand billion ".
        if (g >= 1000)
            words += dollarWords(g);  // a thousand billion and more
        else
            appendGroup(words, g, true);
        words += QLatin1String(name);
    }
    return words;
}

} // namespace

AmountParts splitAmount(double amount)
{
    AmountParts p;
    if (!std::isfinite(amount) || amount == 0.0)
        return p;
    // 15 significant digits as d.dddddddddddddde+XX, then written out in full.
    char buf[64];
    // %.14e gives 15 significant digits. Example 1234.5 gives "1.23450000000000e+03", so digits
    // are "123450000000000" and the exponent is 3.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(amount));
    QString digits;
    const char* c = buf;
    for (; *c && *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9')
            digits += QLatin1Char(*c);
    const int exp10 = *c == 'e' ? std::atoi(c + 1) : 0;
    // Trailing zeros are trimmed while keeping at least one digit: "123450000000000" becomes
    // "12345".
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString whole, fraction;
    if (exp10 >= 0) {
        // Padded with zeros when the exponent passes the digits: 2e5 has digits "2" and exponent
        // 5, giving "200000". With 1234.5, whole is "1234" and fraction is "5".
        whole = digits.left(exp10 + 1).leftJustified(exp10 + 1, QLatin1Char('0'));
        fraction = digits.mid(exp10 + 1);
    } else {
        whole = QStringLiteral("0");
        // Example 0.05: digits "5" and exponent -2 give fraction "05", so cents are 5.
        fraction = QString(-exp10 - 1, QLatin1Char('0')) + digits;
    }
    if (whole.size() > 18)
        whole = whole.left(18);  // beyond any amount of money; keeps the integer in range
    p.dollars = whole.toLongLong();
    QString cents = fraction.left(2);
    // A single digit such as "5" means 50 cents.
    if (cents.size() == 1)
        cents += QLatin1Char('0');
    p.cents = cents.isEmpty() ? 0 : cents.toInt();
    // An amount that cuts to nothing is not negative: -0.001 gives fraction "001", so cents are 0
    // and there is no minus.
    p.negative = amount < 0 && (p.dollars > 0 || p.cents > 0);
    return p;
}

AmountParts splitAmount(Money amount)
{
    // Example -12345 cents gives negative true, 123 dollars and 45 cents.
    const qint64 cents = amount.inCents();
    const qint64 whole = cents < 0 ? -cents : cents;
    return {cents < 0, whole / 100, static_cast<int>(whole % 100)};
}

namespace {

QString wordsOf(const AmountParts& p)
{
    const QString dollars = dollarWords(p.dollars);
    QString cents;
    // Cents are written without "and", e.g. 25 gives "twenty five ".
    appendGroup(cents, p.cents, false);
    QString words;
    // Zero cents gives "dollars only" even when the dollar words are empty, as for zero.
    if (p.cents <= 0)
        words = dollars + QLatin1String("dollars only");
    else if (!dollars.isEmpty())
        words = dollars + QLatin1String("dollars and ") + cents + QLatin1String("cents");
    else
        words = cents + QLatin1String("cents");
    return p.negative ? QLatin1String("minus ") + words : words;
}

} // namespace

QString AmountInWords(Money amount) { return wordsOf(splitAmount(amount)); }

QString AmountInWords(double amount) { return wordsOf(splitAmount(amount)); }

std::pair<QString, QString> splitWordsAt(const QString& words, int width)
{
    // A negative width never splits.
    if (width < 0 || words.size() <= width)
        return {words, QString()};
    // The search runs backward from index `width`, so a blank at `width` itself is allowed: the
    // first part then has exactly `width` characters.
    qsizetype cut = words.lastIndexOf(QLatin1Char(' '), width);
    // With no blank, or only a leading one, the text is cut hard at `width`.
    if (cut <= 0)
        return {words.left(width), words.mid(width).trimmed()};
    return {words.left(cut).trimmed(), words.mid(cut + 1).trimmed()};
}

} // namespace qm::trust
