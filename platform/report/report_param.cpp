/*
 * Turns the text a launcher passes or a user types into the value a report binds and the text its
 * header shows. resolveParam first applies the parameter's rule for an empty value, then converts
 * by type and refuses unfitting input with error 504 through refuse. Dates go through parseDate,
 * which tries the comma form, the short date format, a loose version of it without leading zeros,
 * and ISO, in that order.
 */
#include "platform/report/report_param.h"

#include "platform/report/report_error.h"
#include "platform/text/format.h"
#include "platform/text/money.h"

#include <QRegularExpression>

namespace qm::report {

QDate parseDate(const QString& text, const QString& shortDateFormat)
{
    const QString t = text.trimmed();
    // The comma form allows spaces around each comma; a match returns at once, so an impossible
    // day or month gives an invalid date rather than trying the other forms.
    static const QRegularExpression old(QStringLiteral("^(\\d{4})\\s*,\\s*(\\d{1,2})\\s*,\\s*(\\d{1,2})$"));
    const auto m = old.match(t);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QDate d = QDate::fromString(t, shortDateFormat);
    if (!d.isValid()) {
        // Day and month typed without their leading zeros.
        QString loose = shortDateFormat;
        // For example a short format "dd/MM/yyyy" becomes "d/M/yyyy", which also accepts
        // single-digit days and months.
        loose.replace(QLatin1String("dd"), QLatin1String("d")).replace(QLatin1String("MM"), QLatin1String("M"));
        d = QDate::fromString(t, loose);
    }
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

QString reportDate(const QDate& d) { return d.toString(QStringLiteral("yyyy,MM,dd")); }

namespace {

// Names the parameter by its prompt when it has one, so the message matches what the user was
// asked.
[[noreturn]] void refuse(const ParamDef& def, const QString& text)
{
    throw ReportError(ErrBadParameterValue, QStringLiteral("The value \"%1\" is not valid for the parameter \"%2\".")
                                                .arg(text, def.prompt.isEmpty() ? def.name : def.prompt));
}

} // namespace

ResolvedParam resolveParam(const ParamDef& def, const QString& text, const QDate& today,
                           const QString& shortDateFormat)
{
    ResolvedParam r;
    r.name = def.name;
    r.type = def.type;
    r.given = text;
    const QString t = text.trimmed();

    // Only an empty or all-blank value reaches the WhenEmpty rules; anything else goes straight to
    // the conversion by type.
    if (t.isEmpty()) {
        switch (def.whenEmpty) {
        // refuse never returns, so this case does not fall into Null.
        case WhenEmpty::Required:
            refuse(def, text);
        case WhenEmpty::Null:
            r.value = QVariant();
            return r;
        case WhenEmpty::Today:
        case WhenEmpty::Earliest:
        case WhenEmpty::Latest:
            // Today, Earliest and Latest only apply to dates; for other types the break leads to
            // the same handling as Default.
            if (def.type == ParamType::Date) {
                const QDate d = def.whenEmpty == WhenEmpty::Today      ? today
                                : def.whenEmpty == WhenEmpty::Earliest ? QDate(1900, 1, 1)
                                                                       : QDate(9999, 12, 31);
                r.value = d;
                // The fixed bounds show nothing in the header; only Today shows the day it stands
                // for.
                r.display = def.whenEmpty == WhenEmpty::Today ? d.toString(shortDateFormat) : QString();
                return r;
            }
            break;
        case WhenEmpty::Default:
            break;
        }
    }

    switch (def.type) {
    case ParamType::Text:
        // An empty text is bound as '' (a null QString would bind NULL).
        r.value = text.isEmpty() ? QStringLiteral("") : text;
        r.display = t;
        break;
    case ParamType::Account:
        // A blank account binds as empty text; otherwise the trimmed text goes through
        // text::accountNumber.
        r.value = t.isEmpty() ? QStringLiteral("") : text::accountNumber(t);
        r.display = t;
        break;
    // Reached for an empty date with Default too, where parseDate fails and the value is refused,
    // as the definition's rules state.
    case ParamType::Date: {
        const QDate d = parseDate(t, shortDateFormat);
        if (!d.isValid())
            refuse(def, text);
        r.value = d;
        r.display = d.toString(shortDateFormat);
        break;
    }
    case ParamType::Money: {
        QString s = t;
        // Strips currency sign, thousands separators and spaces, so "$1,234.50" is read as 1234.5.
        s.remove(QLatin1Char('$')).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
        bool ok = true;
        const double v = s.isEmpty() ? 0.0 : s.toDouble(&ok);
        if (!ok)
            refuse(def, text);
        // The bound value is the rounded amount, while the header text is formatted from the
        // unrounded input.
        r.value = text::RoundCents(v);
        r.display = text::formatMoney(v);
        break;
    }
    case ParamType::Integer: {
        bool ok = true;
        // Same rule as money: empty is 0, unreadable text is refused.
        const int v = t.isEmpty() ? 0 : t.toInt(&ok);
        if (!ok)
            refuse(def, text);
        r.value = v;
        r.display = QString::number(v);
        break;
    }
    }
    return r;
}

} // namespace qm::report
