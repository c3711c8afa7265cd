#pragma once
// The number box of a payment, asked before it is posted: "Confirm Cheque
// Number" for a cheque (proposed as the next cheque number), "Enter Unique
// Payment Number" for any other type (starting empty). The input box comes
// back, with the text as typed, after each refusal until a number is
// accepted or the user cancels. The rules of the number are the engine's.
#include "engine/payment_number.h"

#include <optional>

namespace qm::trust {

class PaymentNumberDialog {
public:
    using Kind = PaymentNumberKind;

    // `tx` is where the answers are compared with the stored payments.
    PaymentNumberDialog(Kind kind, db::Transaction& tx);

    QString caption() const;
    QString prompt() const;

    // Asks through the Prompter until a number is accepted: the number as
    // typed and trimmed, or nothing when the user cancelled.
    std::optional<QString> ask(const QString& proposal);

private:
    Kind m_kind;
    db::Transaction& m_tx;
};

} // namespace qm::trust
