#pragma once
// Accepting a reconciliation closes its period: from then on no posting may
// be dated on or before the statement date, the next reconciliation opens
// with this one's balances, and the cheques and receipts it counted as
// presented leave the lists for good.
#include "engine/bank_reconciliation.h"
#include "engine/decision.h"

#include <functional>
#include <optional>

namespace qm::trust {

inline const QString kAcceptLocked = QStringLiteral(
    "The reconciliation could not be accepted because another workstation is posting. Please try again.");
inline const QString kAcceptedElsewhere = QStringLiteral(
    "Another workstation has accepted a reconciliation since this one was started. Please reconcile again.");
inline const QString kAcceptDateNotAfterLast =
    QStringLiteral("The statement date must be after the date of the last accepted reconciliation.");
inline const QString kAcceptDateInFuture = QStringLiteral("The statement date cannot be after today.");
inline const QString kAcceptNotBalanced = QStringLiteral(
    "The bank statement and the trust ledger no longer balance, so the reconciliation has not been accepted. "
    "Please reconcile again.");
inline const QString kAcceptFinalReportFirst = QStringLiteral(
    "The figures have changed since the final report was printed. Please print the final report again before "
    "accepting.");
// Followed by the cancelled cheques still ticked, as "[1C000100], [2CEFT17]".
inline const QString kAcceptCancelledTicked = QStringLiteral(
    "The reconciliation has not been accepted: a cancelled cheque never counts as presented, but these cancelled "
    "cheques are ticked as cleared. Untick them on the Uncleared Cheques page (if the bank has paid one, the payment "
    "must be posted again): ");
inline const QString kAcceptFailed =
    QStringLiteral("The reconciliation could not be accepted; nothing has been changed.");
inline const QString kAccepted = QStringLiteral("The reconciliation has been accepted.");

struct AcceptRequest {
    // The statement date, actual closing balance and, on a first
    // reconciliation, the typed opening balances (otherwise CONTROL's are used).
    ReconciliationInput input;
    // CONTROL.LASTSTATEMENTDATE as the window read it when it started.
    std::optional<QDate> lastStatementDateSeen;
    // The figures of the final report printed in this window; none when
    // no final report has been printed.
    std::optional<ReconciliationFigures> finalReportFigures;
    QDate today;
};

// The opening of a reconciliation from CONTROL: LASTSTATEMENTDATE, and the
// opening bank and cash-book balances (none on a first reconciliation, when
// LASTSTATEMENTBALANCE is NULL and the user types both).
struct ReconciliationStart {
    std::optional<QDate> lastStatementDate;
    std::optional<Money> openingBank;
    std::optional<Money> openingCashBook;
    bool isFirst() const { return !openingBank.has_value(); }
};
ReconciliationStart reconciliationStartOf(const QVariantMap& control);
ReconciliationStart ReadReconciliationStart(db::Transaction& tx);

// In one snapshot transaction under the CONTROL lock (up to `attempts`
// tries, `waitMs` apart): refuses a statement date on or before the last
// one or after today and a reconciliation that another workstation accepted
// meanwhile, and one where a cancelled cheque of the list is ticked;
// recomputes the figures, requires the bank and trust-ledger
// tests and a final report printed for exactly these figures; then sets
// CLEAREDATBANK "T" and STATEMENTDATE on exactly the rows the figures count
// as presented and stores the statement date, the actual closing balance
// and the cash-book balance the ledger gives (CLOSINGCASHBOOKBAL) in
// CONTROL. Any failure rolls everything back.
Decision AcceptReconciliation(db::Transaction& tx, const AcceptRequest& request, int attempts = 3, int waitMs = 500,
                              const std::function<void(int)>& wait = {});

} // namespace qm::trust
