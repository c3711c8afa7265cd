/*
 * Reads the starting point of a bank reconciliation from CONTROL and accepts a finished one.
 * AcceptReconciliation commits what tx held, takes the CONTROL lock and rechecks everything under
 * it. It checks that no other acceptance happened meanwhile, the statement date, cancelled cheques
 * still ticked, the balance, and that the figures equal the final report. Only then does it mark
 * ticked cheques and receipts as cleared at bank, move CONTROL's statement date and balances
 * forward, and commit with a lost-commit check. Every refusal after the lock rolls back.
 */
#include "engine/reconciliation_acceptance.h"
#include "platform/db/lost_commits.h"

#include "platform/db/control_lock.h"
#include "platform/text/dates.h"

namespace qm::trust {

namespace {

std::optional<QDate> dateOf(const QVariant& v)
{
    // A null or invalid value means none; a stored date-time keeps only its date.
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toDateTime().date();
}

std::optional<Money> moneyOf(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return Money::fromVariant(v);
}

} // namespace

ReconciliationStart reconciliationStartOf(const QVariantMap& control)
{
    ReconciliationStart s;
    s.lastStatementDate = dateOf(control.value(QStringLiteral("LASTSTATEMENTDATE")));
    s.openingBank = moneyOf(control.value(QStringLiteral("LASTSTATEMENTBALANCE")));
    // The cash book opening is read only when a statement balance exists, so with no earlier
    // statement both openings stay unset.
    if (s.openingBank)
        s.openingCashBook = Money::fromVariant(control.value(QStringLiteral("CLOSINGCASHBOOKBAL")));
    return s;
}

ReconciliationStart ReadReconciliationStart(db::Transaction& tx)
{
    return reconciliationStartOf(db::readControlRow(tx));
}

Decision AcceptReconciliation(db::Transaction& tx, const AcceptRequest& request, int attempts, int waitMs,
                              const std::function<void(int)>& wait)
{
    try {
        // Ends what tx held before the CONTROL lock is requested.
        tx.commit();
        const auto control = db::editControlRow(tx, attempts, waitMs, wait);
        // A lock still held after every attempt is a refusal, not a failure, and nothing has been
        // written.
        if (!control)
            return Decision::refused(kAcceptLocked);
        // Rolling back on each refusal ends the transaction and, with it, the lock just taken.
        const auto refuse = [&](const QString& text) {
            tx.rollback();
            return Decision::refused(text);
        };
        const ReconciliationStart start = reconciliationStartOf(*control);
        // The request carries the last statement date the screen was built on. Any difference from
        // CONTROL's value, including one side having none, means another acceptance happened.
        if (start.lastStatementDate != request.lastStatementDateSeen)
            return refuse(kAcceptedElsewhere);
        const QDate statementDate = request.input.statementDate;
        // A first reconciliation has no last date, so any statement date up to today passes.
        if (start.lastStatementDate && statementDate <= *start.lastStatementDate)
            return refuse(kAcceptDateNotAfterLast);
        if (statementDate > request.today)
            return refuse(kAcceptDateInFuture);

        // The list shows a cheque cancelled after the statement date; its
        // tick would clear a payment the ledger has given back.
        const QDateTime end = endOfDayBound(statementDate);
        // end is bound twice: once for DATETIME and once for the placeholder inside the
        // not-cancelled-by condition. The refs come out by date, then reference.
        const QList<QVariantList> ticked = db::queryRows(
            tx,
            QStringLiteral("SELECT REF FROM CHEQUE WHERE CLEAR = 'T' AND CANCELLED = 'T' AND DATETIME < ? "
                           "AND (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T') "
                           "AND (CEXTERNAL IS NULL OR CEXTERNAL <> 'T') AND (CTYPE IS NULL OR CTYPE <> ?) AND ") +
                chequeNotCancelledBySql(QStringLiteral("CHEQUE")) + QStringLiteral(" ORDER BY DATETIME, REF"),
            {end, kPrintedChequeType, end});
        if (!ticked.isEmpty()) {
            QStringList refs;
            for (const QVariantList& row : ticked)
                refs << QLatin1Char('[') + row.value(0).toString().trimmed() + QLatin1Char(']');
            return refuse(kAcceptCancelledTicked + refs.join(QStringLiteral(", ")));
        }

        ReconciliationInput in = request.input;
        in.lastStatementDate = start.lastStatementDate;
        // For a later reconciliation the openings come from CONTROL under the lock, not from the
        // request.
        if (!start.isFirst()) {
            in.openingBank = *start.openingBank;
            in.openingCashBook = *start.openingCashBook;
        }
        // Reconcile runs again under the lock. Its figures must equal those the request says the
        // final report showed, so nothing posted since is accepted unseen.
        const Reconciliation r = Reconcile(tx, in);
        if (!r.balanced())
            return refuse(kAcceptNotBalanced);
        if (request.finalReportFigures != r.figures)
            return refuse(kAcceptFinalReportFirst);

        // The same rows Reconcile counts as presented, and no others: never
        // a cancelled cheque.
        const QDateTime stamp = text::startOfDay(statementDate);
        // Both updates stamp the start of the statement day, while rows are chosen by being before
        // end, the end-of-day bound.
        db::exec(tx,
                 QStringLiteral("UPDATE CHEQUE SET CLEAREDATBANK = 'T', STATEMENTDATE = ? "
                                "WHERE CLEAR = 'T' AND DATETIME < ? "
                                "AND (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T') "
                                "AND (CEXTERNAL IS NULL OR CEXTERNAL <> 'T') "
                                "AND (CTYPE IS NULL OR CTYPE <> ?) AND (CANCELLED IS NULL OR CANCELLED <> 'T')"),
                 {stamp, end, kPrintedChequeType});
        // Receipts have no cancelled, external or type test, unlike cheques.
        db::exec(tx,
                 QStringLiteral("UPDATE RECEIPT SET CLEAREDATBANK = 'T', STATEMENTDATE = ? "
                                "WHERE CLEAR = 'T' AND RDATETIME < ? "
                                "AND (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T')"),
                 {stamp, end});
        // The cash book closes on what the ledger holds, so a difference in
        // one period is not carried into every later one.
        db::exec(tx,
                 QStringLiteral("UPDATE CONTROL SET LASTSTATEMENTDATE = ?, LASTSTATEMENTBALANCE = ?, "
                                "CLOSINGCASHBOOKBAL = ?"),
                 {stamp, request.input.actualClosing.toVariant(), r.figures.ledgerBalance.toVariant()});
        // Should the answer be lost: the statement date CONTROL holds once
        // connected again tells whether it went in.
        const QString name = QStringLiteral("the reconciliation to ") + text::formatShortDate(statementDate);
        db::LostCommit lost = db::lostCommitTold(name, QStringLiteral("accepted"));
        lost.committed = [stamp](db::Transaction& read, const db::TransactionIdentity&) {
            return db::readControlRow(read).value(QStringLiteral("LASTSTATEMENTDATE")).toDateTime() == stamp;
        };
        // When commitTracked cannot learn the outcome, the user is told it is not known yet rather
        // than that it failed.
        if (!db::commitTracked(tx, std::move(lost)))
            return Decision::refused(db::notKnownYetText(name, QStringLiteral("accepted")));
        return Decision::done(kAccepted);
    } catch (const db::DbError&) {
        tx.rollbackQuietly();
        return Decision::failed(kAcceptFailed);
    }
}

} // namespace qm::trust
