#pragma once
// Cancelling a payment that will not reach the bank: a "CX" credit gives the
// amount back to the account, dated as the user says, and the payment takes
// a new reference that reads as cancelled ("1C" + its reference, "2C" + it
// when that is taken by an earlier cancellation of a reused reference, ...).
// A cheque that was recorded without a ledger row ("PCheque") is deleted
// instead.
//
// The window takes the payment that is current in its grid and asks, in
// this order: the refusals (cancellationRefusal), "selected for
// cancellation", the reason, for a "PCheque" its own final question and the
// deletion, else the date, the locked period, the final question and the
// posting. Everything written is written under the CONTROL lock in one
// transaction, after the payment has been checked again there.
#include "engine/decision.h"
#include "engine/money.h"
#include "engine/posting_transaction.h"
#include "engine/session.h"

#include <QDateTime>
#include <QVariantMap>

#include <optional>

namespace qm::trust {

// A CHEQUE row as the grid shows it.
struct PaymentToCancel {
    QString ref;
    QString fileNumber;
    QString vorp;
    QString ctype;
    QString clear;
    QString clearedAtBank;
    QString cancel;
    QString cancelled;
    Money amount;

    // From a row read by column name; an empty row is a payment without a file.
    static PaymentToCancel fromRow(const QVariantMap& row);
    bool isUnposted() const { return ctype == QLatin1String("PCheque"); }
};

// A reference a cancellation wrote: decimal digits, "C" and the old reference.
bool isCancellationRef(const QString& ref);
// The reference a payment had before its cancellation: what follows the
// first "C" of a cancellation reference; any other reference as it stands.
QString refBeforeCancellation(const QString& ref);

// The refusal of a payment that cannot be cancelled, or nothing. A payment
// cleared at the bank also loses its Cancel tick (`untick`).
struct CancellationRefusal {
    QString text;
    bool untick = false;
};
CancellationRefusal cancellationRefusal(db::Transaction& tx, const PaymentToCancel& p);

// The Cancel tick of one payment, written and committed at once in a
// transaction of its own (the grid's only editable column).
void setCancelTick(const db::ConnectionPtr& conn, const QString& ref, bool on);

// The reference a cancellation gives `ref`: the first of "1C" + ref,
// "2C" + ref, ... that no payment has.
QString cancelledRef(db::Transaction& tx, const QString& ref);

// The questions and the reason box, in the order the window asks them.
QString cancellationQuestion(const PaymentToCancel& p);
QString cancellationReasonCaption();
QString cancellationReasonPrompt();
QString cancellationDefaultReason();
QString cancellationReasonMissingText();
QString unpostedChequeQuestion(const PaymentToCancel& p);
QString cancellationDateCaption();
QString cancellationFinalQuestion(const PaymentToCancel& p);

// The refusal of a cancellation dated `at` before the payment `ref` was made
// (its DATETIME), or nothing: for the days between, the file would hold a
// credit for money that had not gone out yet. The same moment is allowed.
std::optional<QString> cancellationDateRefusal(db::Transaction& tx, const QString& ref, const QDateTime& at);
QString cancellationBeforePaymentText(const QString& ref, const QDateTime& paidAt, const QDateTime& at);

// Deletes a "PCheque" payment in `tx` (committed first, committed after):
// Done with the information text, or Failed (rolled back).
Decision deleteUnpostedCheque(db::Transaction& tx, const PaymentToCancel& p);

// The cancellation's posting in `tx`: refused when `at` comes before the
// payment; then under the CONTROL lock (one attempt: a lock held elsewhere
// fails the cancellation), the locked period on `at` again, the payment
// found again by its reference and still as the window showed it (same
// account and amount, not cleared, not cancelled), the "CX" credit dated
// `at` and its TXREF row, then the new reference, CANCELLED "T", the moment
// the cancellation is entered (DATETIMECANCELLED, the session's clock: when
// it was done, which the typed date does not tell) and the user. Done with
// the information text, Refused (before the payment, locked period) or
// Failed (rolled back).
Decision postCancellation(db::Transaction& tx, const Session& session, const PaymentToCancel& p,
                          const QDateTime& at, const QString& reason);

} // namespace qm::trust
