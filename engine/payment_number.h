#pragma once
// The number of a payment, asked before it is posted: a cheque's number is
// proposed as the next cheque number; any other payment's starts empty. An
// answer is refused until it is a number no payment of any file has.
//
// A number is compared with the payments already in the database in the form
// it would be stored in: a cheque number as "%6.6d" ("124" finds "000124"),
// any other number trimmed. A cheque number must be a whole number above zero.
#include "engine/decision.h"
#include "platform/db/firebird.h"

#include <QString>

namespace qm::trust {

enum class PaymentNumberKind { Cheque, Other };

// The longest number accepted.
inline constexpr int kMaxPaymentNumberLength = 10;

// The proposal of a cheque's number: CONTROL.LASTCHEQUENUMBER + 1 (NULL
// counts 0) as "%6.6d", read in `tx`.
QString nextChequeNumberProposal(db::Transaction& tx);

// The REF a payment gets: a cheque's number as "%6.6d", any other trimmed.
QString storedPaymentRef(PaymentNumberKind kind, const QString& accepted);

// Whether a payment of any file has this REF, as `tx` sees the database.
bool paymentRefExists(db::Transaction& tx, const QString& storedRef);

// The answer to the number box: Refused with the first text that applies
// (empty, more than ten characters, a cheque number that is not a whole
// number above zero, a REF already stored), else Done.
Decision checkPaymentNumber(db::Transaction& tx, PaymentNumberKind kind, const QString& answer);

} // namespace qm::trust
