#pragma once
// The number of a payment, asked before it is posted: a cheque's number is
// proposed as the next cheque number; any other payment's starts empty. An
// answer is refused until it is a number no payment of any file has.
//
// A cheque number is compared by value with every payment whose reference is
// a number, whatever its leading zeros: the file window stores cheques as
// "%6.6d" and the bulk payments window as confirmed, and "7" and "000007" are
// the same cheque. Any other number is compared trimmed. A cheque number must
// be a whole number above zero.
#include "engine/decision.h"
#include "platform/db/firebird.h"

#include <QString>

#include <optional>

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

// A cheque number as typed, read as a whole number above zero; nothing when
// it is not one.
std::optional<int> chequeNumberOf(const QString& text);

// Whether a payment of any file has the cheque number `n` as its reference,
// with or without leading zeros; the row `exceptRef` (one being edited) aside.
bool chequeNumberExists(db::Transaction& tx, int n, const QString& exceptRef = {});

// The answer to the number box: Refused with the first text that applies
// (empty, more than ten characters, a cheque number that is not a whole
// number above zero, a REF already stored), else Done.
Decision checkPaymentNumber(db::Transaction& tx, PaymentNumberKind kind, const QString& answer);

} // namespace qm::trust
