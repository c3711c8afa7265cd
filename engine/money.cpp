/*
 * Parses typed amounts into Money with one regular expression that allows a sign before or after
 * the "$".
 */
#include "engine/money.h"

#include <QRegularExpression>

namespace qm {

std::optional<Money> Money::parse(const QString& typed)
{
    // "-$1,234.56", "1234.5", "(blank)$ 12" ... the separators must group
    // by three when present; a third decimal is refused, never rounded away.
    static const QRegularExpression form(QStringLiteral(
        "^\\s*([-+]?)\\s*\\$?\\s*([-+]?)\\s*(\\d{1,3}(?:,\\d{3})+|\\d+)?(?:\\.(\\d{0,2}))?\\s*$"));
    const auto m = form.match(typed);
    // A sign on both sides of the "$", as in "-$-5", is refused.
    if (!m.hasMatch() || (m.captured(1).size() && m.captured(2).size()))
        return std::nullopt;
    QString whole = m.captured(3);
    const QString decimals = m.captured(4);
    // Decimals alone are accepted, so ".5" is 50 cents, but a bare "$" or "." is no amount.
    if (whole.isEmpty() && decimals.isEmpty())
        return std::nullopt;
    whole.remove(QLatin1Char(','));
    bool ok = true;
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!ok || units > 9'000'000'000'000LL)
        return std::nullopt;
    // For example, "1,234.5" gives whole 1234 and decimals "50", so 123450 cents.
    const qint64 cents = units * 100 + (decimals.isEmpty() ? 0 : decimals.leftJustified(2, QLatin1Char('0')).toInt());
    const bool negative = m.captured(1) == QLatin1String("-") || m.captured(2) == QLatin1String("-");
    return Money::cents(negative ? -cents : cents);
}

} // namespace qm
