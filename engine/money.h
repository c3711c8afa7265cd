#pragma once
// An amount of money in whole cents. Engine functions take and return it;
// doubles appear only where an amount meets a DOUBLE PRECISION column or a
// widget, through fromDouble/toDouble and the one rounding rule of
// text::toCents.
#include "platform/text/money.h"

#include <QString>
#include <QVariant>
#include <cmath>
#include <compare>
#include <optional>

namespace qm {

class Money {
public:
    constexpr Money() = default;
    static constexpr Money cents(qint64 c) { return Money(c); }
    // A stored or computed double, rounded half away from zero to cents.
    static Money fromDouble(double amount) { return Money(text::toCents(amount)); }
    // A database value; NULL counts as nothing.
    static Money fromVariant(const QVariant& v) { return v.isNull() ? Money() : fromDouble(v.toDouble()); }
    // A number of cents held in a database double (a SUM(ROUND(amount * 100, 0))
    // column is whole cents, exact far beyond any trust account); NULL is 0.
    static Money fromCentsVariant(const QVariant& v)
    {
        return v.isNull() ? Money() : Money(static_cast<qint64>(std::llround(v.toDouble())));
    }
    // Text as typed: digits with an optional sign, "$", thousands separators
    // and at most two decimals. Anything else is no amount.
    static std::optional<Money> parse(const QString& typed);

    constexpr qint64 inCents() const { return m_cents; }
    double toDouble() const { return text::fromCents(m_cents); }
    QVariant toVariant() const { return toDouble(); }

    // The office's pictures: "%W.2m" (currency) and "%W.2f" (plain).
    QString format(int width = 0, bool leftAlign = false) const
    {
        return text::formatMoney(toDouble(), width, leftAlign);
    }
    QString formatFixed(int width = 0) const { return text::formatFixed2(toDouble(), width); }

    constexpr bool isZero() const { return m_cents == 0; }
    constexpr bool isNegative() const { return m_cents < 0; }

    constexpr Money operator-() const { return Money(-m_cents); }
    constexpr Money operator+(Money o) const { return Money(m_cents + o.m_cents); }
    constexpr Money operator-(Money o) const { return Money(m_cents - o.m_cents); }
    constexpr Money& operator+=(Money o) { m_cents += o.m_cents; return *this; }
    constexpr Money& operator-=(Money o) { m_cents -= o.m_cents; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 c) : m_cents(c) {}
    qint64 m_cents = 0;
};

} // namespace qm
