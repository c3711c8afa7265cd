#include "platform/text/money.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm::text {

qint64 toCents(double amount)
{
    if (!std::isfinite(amount) || amount == 0.0)
        return 0;
    // 15 significant digits as d.dddddddddddddde+XX
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(amount));
    char digits[16];
    int nd = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && nd < 15)
            digits[nd++] = *p;
    const int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    // Digits of amount*100 before the decimal point.
    const int k = exp10 + 3;
    qint64 cents = 0;
    if (k <= 0) {
        cents = (k == 0 && digits[0] >= '5') ? 1 : 0;
    } else if (k >= nd) {
        for (int i = 0; i < nd; ++i)
            cents = cents * 10 + (digits[i] - '0');
        for (int i = nd; i < k; ++i)
            cents *= 10;
    } else {
        for (int i = 0; i < k; ++i)
            cents = cents * 10 + (digits[i] - '0');
        if (digits[k] >= '5')
            ++cents;
    }
    return amount < 0 ? -cents : cents;
}

double fromCents(qint64 cents) { return static_cast<double>(cents) / 100.0; }

double RoundCents(double amount) { return fromCents(toCents(amount)); }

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
    return whole + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString formatFixed2(double amount, int width)
{
    const qint64 c = toCents(amount);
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
