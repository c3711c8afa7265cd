#pragma once
// The number of a payment, asked before it is posted: "Confirm Cheque
// Number" for a cheque (proposed as the next cheque number), "Enter Unique
// Payment Number" for any other type (starting empty). The input box comes
// back, with the text as typed, after each refusal until a number is
// accepted or the user cancels.
//
// A number is compared with the payments already in the database in the form
// it would be stored in: a cheque number as "%6.6d" ("124" finds "000124"),
// any other number trimmed. A cheque number must be a whole number above zero.
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace qm::trust {

class PaymentNumberDialog {
public:
    enum class Kind { Cheque, Other };

    // `refExists` tells whether a payment (of any file) has this REF.
    PaymentNumberDialog(Kind kind, std::function<bool(const QString& storedRef)> refExists);

    QString caption() const;
    QString prompt() const;
    // The refusals, in the order they are tested.
    QString invalidText() const;
    QString tooLongText() const;
    static QString notAWholeNumberText(); // cheques only
    QString existsText() const;

    // Asks through the Prompter until a number is accepted: the number as
    // typed and trimmed, or nothing when the user cancelled.
    std::optional<QString> ask(const QString& proposal);

    // Why an answer is refused; empty when it is accepted.
    QString refusal(const QString& answer) const;

    // The REF a payment gets: a cheque's number as "%6.6d", any other trimmed.
    static QString storedRef(Kind kind, const QString& accepted);
    // The proposal of the cheque dialog: CONTROL.LASTCHEQUENUMBER + 1 (NULL counts 0) as "%6.6d".
    static QString chequeProposal(const QVariant& lastChequeNumber);
    // The longest number accepted.
    static constexpr int kMaxLength = 10;

private:
    Kind m_kind;
    std::function<bool(const QString&)> m_exists;
};

} // namespace qm::trust
