/*
 * Asks for a payment's number through the Prompter and checks each answer against the stored
 * payments with the engine's checkPaymentNumber, in the caller's transaction. It repeats until a
 * check passes or the user cancels. The caption and prompt depend only on whether the kind is a
 * cheque.
 */
#include "trust/payment_number_dialog.h"

#include "platform/seams/prompter.h"

namespace qm::trust {

PaymentNumberDialog::PaymentNumberDialog(Kind kind, db::Transaction& tx) : m_kind(kind), m_tx(tx) {}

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

std::optional<QString> PaymentNumberDialog::ask(const QString& proposal)
{
    Prompter& p = Prompter::instance();
    QString value = proposal;
    // A refused answer shows its text as an error and loops; `value` still holds what was typed,
    // so the next box opens with it rather than with the proposal.
    for (;;) {
        if (!p.inputQuery(caption(), prompt(), value))
            return std::nullopt;
        const Decision checked = checkPaymentNumber(m_tx, m_kind, value);
        if (checked.isDone())
            return value.trimmed();
        p.error(checked.text); // the box comes back with the text as typed
    }
}

} // namespace qm::trust
