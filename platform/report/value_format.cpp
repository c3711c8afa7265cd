/*
 * Turns one report value, or an amount in cents, into display text according to a column's format
 * code. The constructor reads the code once and sorts it into a kind; for number patterns it also
 * takes the prefix, suffix, digit counts and thousands flag. format, formatCents and number then
 * only read those fields. plainText serves values that have no column and is also the output of
 * the Text kind.
 */
#include "platform/report/value_format.h"

#include "platform/text/format.h"
#include "platform/text/money.h"

#include <QDateTime>
#include <QRegularExpression>

namespace qm::report {

namespace {

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QDateTime dateTimeOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

} // namespace

ValueFormat::ValueFormat(const QString& code, const QString& shortDateFormat)
    : m_code(code), m_shortDate(shortDateFormat)
{
    const QString c = code.trimmed();
    if (c.isEmpty() || c == QLatin1String("text")) {
        m_kind = Kind::Text;
    } else if (c == QLatin1String("shortdate")) {
        m_kind = Kind::Date;
        m_code = shortDateFormat;
    } else if (c == QLatin1String("datetime")) {
        m_kind = Kind::Date;
        m_code = shortDateFormat + QStringLiteral(" hh:mm");
    } else if (c.startsWith(QLatin1Char('%'))) {
        const QChar type = c.back().toLower();
        m_kind = (type == QLatin1Char('m') || type == QLatin1Char('f') || type == QLatin1Char('n')) ? Kind::OldAmount
                                                                                                  : Kind::OldText;
    } else if (c.contains(QRegularExpression(QStringLiteral("[dMyhms]")))) {
        m_kind = Kind::Date;
    } else if (c.contains(QLatin1Char('0')) || c.contains(QLatin1Char('#'))) {
        m_kind = Kind::Pattern;
        // Only the section before the first ';' is read. For "$#####,0.00" the digits run from
        // index 1 to 10, giving prefix "$", no suffix, thousands on, one minimum integer digit
        // (the '0' before the dot) and two decimals.
        const QString section = c.section(QLatin1Char(';'), 0, 0);
        const int first = static_cast<int>(section.indexOf(QRegularExpression(QStringLiteral("[#0]"))));
        const int last = static_cast<int>(section.lastIndexOf(QRegularExpression(QStringLiteral("[#0]"))));
        m_prefix = section.left(first);
        m_suffix = section.mid(last + 1);
        const QString body = section.mid(first, last - first + 1);
        m_thousands = body.contains(QLatin1Char(','));
        const int dot = static_cast<int>(body.indexOf(QLatin1Char('.')));
        const QString intPart = dot < 0 ? body : body.left(dot);
        m_minInt = static_cast<int>(intPart.count(QLatin1Char('0')));
        m_decimals = dot < 0 ? 0 : static_cast<int>(body.mid(dot + 1).count(QRegularExpression(QStringLiteral("[#0]"))));
        if (m_decimals > 2)
            m_decimals = 2; // amounts are cents
    } else {
        m_kind = Kind::Text;
    }
}

QString ValueFormat::number(qint64 cents) const
{
    const bool negative = cents < 0;
    qint64 a = negative ? -cents : cents;
    QString whole;
    QString frac;
    // Two decimals show the cents as they are; one decimal rounds half up on the magnitude, so
    // 1235 cents become 124 tenths, "12.4"; no decimals round to whole units, 150 cents to 2.
    if (m_decimals == 2) {
        whole = QString::number(a / 100);
        frac = QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    } else if (m_decimals == 1) {
        a = (a + 5) / 10; // half away from zero
        whole = QString::number(a / 10);
        frac = QString::number(a % 10);
    } else {
        a = (a + 50) / 100;
        whole = QString::number(a);
    }
    // With no '0' before the dot a zero whole part is dropped, so "#.00" shows 5 cents as ".05".
    if (whole == QLatin1String("0") && m_minInt == 0)
        whole.clear();
    while (whole.size() < m_minInt)
        whole.prepend(QLatin1Char('0'));
    // Commas go in from the right every three digits, so "1234567" becomes "1,234,567".
    if (m_thousands)
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString s = m_prefix + whole + (frac.isEmpty() ? QString() : QLatin1Char('.') + frac) + m_suffix;
    // The sign goes before the prefix and only when the rounded value is not zero: -40 cents under
    // "#,##0" show as "0", not "-0".
    return (negative && a != 0) ? QLatin1Char('-') + s : s;
}

QString ValueFormat::formatCents(qint64 cents) const
{
    switch (m_kind) {
    case Kind::Pattern:
        return number(cents);
    case Kind::OldAmount:
        return text::Format(m_code, {text::fromCents(cents)});
    default:
        return text::formatMoney(text::fromCents(cents));
    }
}

QString ValueFormat::format(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (m_kind) {
    case Kind::Text:
        return plainText(v, m_shortDate);
    case Kind::OldText:
        return text::Format(m_code, {v});
    case Kind::OldAmount:
        return text::Format(m_code, {v.toDouble()});
    case Kind::Pattern:
        return number(text::toCents(v.toDouble()));
    case Kind::Date: {
        const QDateTime dt = dateTimeOf(v);
        // A value that cannot become a valid date and time is shown as its trimmed text instead.
        return dt.isValid() ? dt.toString(m_code) : v.toString().trimmed();
    }
    }
    return {};
}

QString plainText(const QVariant& v, const QString& shortDateFormat)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
        const QDateTime dt = dateTimeOf(v);
        if (!dt.isValid())
            return {};
        // Midnight counts as no time, so a value at 00:00 shows the date alone; other times add
        // hours and minutes, and seconds are dropped.
        return dt.time() == QTime(0, 0) ? dt.date().toString(shortDateFormat)
                                        : dt.toString(shortDateFormat + QStringLiteral(" hh:mm"));
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
        return QString::number(d, 'g', 15);
    }
    if (isNumeric(v))
        return v.toString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray()).trimmed();
    return v.toString().trimmed();
}

} // namespace qm::report
