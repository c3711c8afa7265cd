#include "platform/ui/money_edit.h"

#include "platform/text/money.h"

#include <QRegularExpressionValidator>

namespace qm::ui {

namespace {

// Digits with an optional sign, dollar sign, thousands separators and decimals.
const QRegularExpression kMoneyText(QStringLiteral(R"(^\s*-?\s*\$?\s*[0-9,]*(\.[0-9]*)?\s*$)"));
// The same with at most two decimals: what may be typed or pasted.
const QRegularExpression kTypedMoneyText(QStringLiteral(R"(^\s*-?\s*\$?\s*[0-9,]*(\.[0-9]{0,2})?\s*$)"));

QString plainNumber(double v)
{
    // The value as the user would type it: no currency, no separators.
    QString s = QString::number(v, 'f', 10);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

} // namespace

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new QRegularExpressionValidator(kTypedMoneyText, this));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::optional<double> MoneyEdit::parse(const QString& text)
{
    if (!kMoneyText.match(text).hasMatch())
        return std::nullopt;
    QString s = text;
    s.remove(QLatin1Char('$')).remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    if (s.isEmpty() || s == QLatin1String("-"))
        return 0.0;
    if (s == QLatin1String(".") || s == QLatin1String("-."))
        return 0.0;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v == 0 ? 0.0 : v; // no negative zero
}

double MoneyEdit::value() const { return parse(text()).value_or(0.0); }

bool MoneyEdit::hasValidValue() const { return parse(text()).has_value(); }

void MoneyEdit::setValue(double amount) { setText(text::formatMoney(amount)); }

QString MoneyEdit::displayedAmount() const { return text::formatMoney(value()); }

void MoneyEdit::showFormatted()
{
    if (text().trimmed().isEmpty() || !hasValidValue())
        return;
    setValue(value());
}

void MoneyEdit::focusInEvent(QFocusEvent* event)
{
    if (!text().trimmed().isEmpty() && !isReadOnly() && hasValidValue())
        setText(plainNumber(value()));
    QLineEdit::focusInEvent(event);
}

void MoneyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    showFormatted();
}

} // namespace qm::ui
