#include "trust/payment_number_dialog.h"

#include "platform/text/format.h"
#include "platform/seams/prompter.h"

namespace qm::trust {

namespace {
// A cheque number: digits only, read as a whole number above zero.
std::optional<int> chequeNumberOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}
} // namespace

PaymentNumberDialog::PaymentNumberDialog(Kind kind, std::function<bool(const QString&)> refExists)
    : m_kind(kind), m_exists(std::move(refExists))
{
}

QString PaymentNumberDialog::caption() const
{
    return m_kind == Kind::Cheque ? QStringLiteral("Confirm Cheque Number")
                                  : QStringLiteral("Enter Unique Payment Number");
}

QString PaymentNumberDialog::prompt() const
{
    return m_kind == Kind::Cheque
               ? QStringLiteral("Must not conflict with existing cheque numbers")
               : QStringLiteral("Must not conflict with cheque numbers, if unsure use prefix i.e. EFT, CSH etc");
}

QString PaymentNumberDialog::invalidText() const
{
    return m_kind == Kind::Cheque ? QStringLiteral("Cheque Number entered is invalid")
                                  : QStringLiteral("Payment Number entered is invalid");
}

QString PaymentNumberDialog::tooLongText() const
{
    return m_kind == Kind::Cheque ? QStringLiteral("Cheque Number must not exceed 10 characters")
                                  : QStringLiteral("Payment Number must not exceed 10 characters");
}

QString PaymentNumberDialog::notAWholeNumberText()
{
    return QStringLiteral("Cheque Number must be a whole number greater than zero");
}

QString PaymentNumberDialog::existsText() const
{
    return m_kind == Kind::Cheque ? QStringLiteral("This Cheque Number already exists, please enter another!")
                                  : QStringLiteral("This Payment Number already exists, please enter another!");
}

QString PaymentNumberDialog::storedRef(Kind kind, const QString& accepted)
{
    if (kind == Kind::Cheque) {
        if (const std::optional<int> n = chequeNumberOf(accepted))
            return text::Format(QStringLiteral("%6.6d"), {*n});
    }
    return accepted.trimmed();
}

QString PaymentNumberDialog::chequeProposal(const QVariant& lastChequeNumber)
{
    const int last = lastChequeNumber.isNull() ? 0 : lastChequeNumber.toInt();
    return text::Format(QStringLiteral("%6.6d"), {last + 1});
}

QString PaymentNumberDialog::refusal(const QString& answer) const
{
    const QString t = answer.trimmed();
    if (t.isEmpty())
        return invalidText();
    if (t.size() > kMaxLength)
        return tooLongText();
    if (m_kind == Kind::Cheque && !chequeNumberOf(t))
        return notAWholeNumberText();
    if (m_exists && m_exists(storedRef(m_kind, t)))
        return existsText();
    return {};
}

std::optional<QString> PaymentNumberDialog::ask(const QString& proposal)
{
    Prompter& p = Prompter::instance();
    QString value = proposal;
    for (;;) {
        if (!p.inputQuery(caption(), prompt(), value))
            return std::nullopt;
        const QString why = refusal(value);
        if (why.isEmpty())
            return value.trimmed();
        p.error(why); // the box comes back with the text as typed
    }
}

} // namespace qm::trust
