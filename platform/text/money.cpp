/*
 * Converts amounts to whole cents through roundedDigits and builds the fixed, currency and grouped
 * texts from those cents. Every format here therefore rounds the same way before any digit is
 * written.
 */
#include "platform/text/money.h"

#include "platform/text/decimal_round.h"

#include <cmath>

namespace qm::text {

qint64 toCents(double amount)
{
    if (!std::isfinite(amount))
        return 0;
    QString whole, fraction;
    roundedDigits(amount, 2, whole, fraction);
    // The joined digit strings are the cents: 1234.567 gives "1234" and "57", that is 123457. An
    // empty integer part still parses, since "05" gives 5.
    const qint64 cents = (whole + fraction).toLongLong();
    // roundedDigits works on the magnitude, so the sign is put back here.
    return amount < 0 ? -cents : cents;
}

double fromCents(qint64 cents) { return static_cast<double>(cents) / 100.0; }

double RoundCents(double amount) { return fromCents(toCents(amount)); }

bool isWholeCents(double amount)
{
    if (!std::isfinite(amount))
        return false;
    // Zero returns early; otherwise -0 would go through text that could show a sign.
    if (amount == 0)
        return true; // -0 too
    // The comparison is on 15-significant-digit text, so 0.1 + 0.2 prints as "0.3" on both sides
    // and counts as whole cents.
    return QString::number(amount, 'g', 15) == QString::number(RoundCents(amount), 'g', 15);
}

namespace {

QString pad(const QString& s, int width, bool left)
{
    if (width <= 0 || s.size() >= width)
        return s;
    return left ? s.leftJustified(width) : s.rightJustified(width);
}

QString digitsOf(qint64 cents, bool thousands)
{
    const qint64 a = cents < 0 ? -cents : cents;
    QString whole = QString::number(a / 100);
    if (thousands)
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    // The cents are zero-filled to two digits, so 5 cents reads ".05".
    return whole + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatFixed2(double amount, int width)
{
    const qint64 c = toCents(amount);
    // The sign comes from the rounded cents, so -0.004 prints "0.00" without a minus.
    return pad((c < 0 ? QStringLiteral("-") : QString()) + digitsOf(c, false), width, false);
}

QString formatMoney(double amount, int width, bool leftAlign)
{
    const qint64 c = toCents(amount);
    return pad((c < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + digitsOf(c, true), width, leftAlign);
}

QString formatNumber(double amount, int width, bool leftAlign)
{
    const qint64 c = toCents(amount);
    return pad((c < 0 ? QStringLiteral("-") : QString()) + digitsOf(c, true), width, leftAlign);
}

} // namespace qm::text
