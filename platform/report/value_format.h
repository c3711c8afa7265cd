#pragma once
// How a report shows one value, from the format code of its column:
//   ""  or "text"          text, trimmed
//   "%15.2m", "%-30.30s"   the old Format() codes (platform/text/format.h)
//   "$#####,0.00"          an old number pattern: prefix, digits ("#", "0"),
//                          "," for thousands, ".00" for decimals, suffix
//   "shortdate"            the short date format ("dd/MM/yyyy")
//   "datetime"             the short date and "hh:mm"
//   "dd/MM/yyyy hh:mm:ss"  any other date pattern (letters d M y h m s)
// Amounts are rounded with the money helpers; NULL shows as nothing.
#include <QString>
#include <QVariant>

namespace qm::report {

class ValueFormat {
public:
    ValueFormat() = default;
    ValueFormat(const QString& code, const QString& shortDateFormat);

    bool isAmount() const { return m_kind == Kind::Pattern || m_kind == Kind::OldAmount; }
    bool isDate() const { return m_kind == Kind::Date; }
    QString format(const QVariant& v) const;
    QString formatCents(qint64 cents) const;

private:
    enum class Kind { Text, OldText, OldAmount, Pattern, Date };
    QString number(qint64 cents) const;
    Kind m_kind = Kind::Text;
    QString m_code;
    QString m_shortDate = QStringLiteral("dd/MM/yyyy");
    // number pattern
    QString m_prefix, m_suffix;
    bool m_thousands = false;
    int m_decimals = 0;
    int m_minInt = 0;
};

// A value shown without a column: trimmed text, a date in the short date
// format (with "hh:mm" when it has a time), a number as plain decimals.
QString plainText(const QVariant& v, const QString& shortDateFormat);

} // namespace qm::report
