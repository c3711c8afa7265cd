#include "engine/deposit_slip_acceptance.h"

#include "platform/db/control_lock.h"
#include "platform/db/lock_retry.h"
#include "platform/seams/seams.h"

#include <QFileInfo>

#include <algorithm>

namespace qm::trust {

bool isDepositSlipReport(const QString& reportPath)
{
    return QFileInfo(reportPath).fileName().contains(QLatin1String("DepositSlip.rpt"), Qt::CaseInsensitive);
}

namespace {

// Raises the slip number under the CONTROL lock; returns the new number, 0
// when it could not, or -1 when the number is no longer the one shown.
int raiseSlipNumber(const db::ConnectionPtr& conn, int attempts, int waitMs, std::optional<int> shownNumber)
{
    db::Transaction tx(conn, db::TxKind::Snapshot);
    try {
        const auto row = db::editControlRow(tx, attempts, waitMs);
        if (!row)
            return 0;
        const int current = row->value(QStringLiteral("DEPOSITSLIPNUMBER")).toInt();
        if (shownNumber && current != *shownNumber) {
            tx.rollback();
            return -1;
        }
        const int next = current + 1;
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET DEPOSITSLIPNUMBER = ?"), {next});
        tx.commit();
        return next;
    } catch (const db::DbError&) {
        tx.rollback();
        return 0;
    }
}

bool markBanked(const db::ConnectionPtr& conn, const QString& receiptNo, int attempts, int waitMs)
{
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    bool isBanked = false;
    try {
        const bool done = db::retryOnLockConflict(attempts, waitMs, [&] {
            tx.rollback();
            tx.start();
            db::exec(tx,
                     QStringLiteral("UPDATE RECEIPT SET BANKED = 'T' WHERE RECEIPTNO = ? "
                                    "AND (BANKED IS NULL OR BANKED <> 'T')"),
                     {receiptNo});
            // A receipt deleted since the slip was shown is not banked, however
            // quietly the update went through.
            isBanked =
                db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM RECEIPT WHERE RECEIPTNO = ? AND BANKED = 'T'"),
                               {receiptNo})
                    .toInt() > 0;
            tx.commit();
        });
        if (!done)
            tx.rollback();
        return done && isBanked;
    } catch (const db::DbError&) {
        tx.rollback();
        return false;
    }
}

} // namespace

DepositSlipAcceptance AcceptDepositSlip(const db::ConnectionPtr& conn, const std::optional<QStringList>& slipReceipts,
                                        int attempts, int waitMs, std::optional<int> shownNumber)
{
    DepositSlipAcceptance r;
    r.accepted = true;
    // Raising the number for a slip nobody saw would skip a slip number at
    // the bank and leave its receipts waiting for a later slip anyway.
    if (!slipReceipts)
        return r;
    r.slipShown = true;

    const int raised = raiseSlipNumber(conn, attempts, waitMs, shownNumber);
    r.acceptedElsewhere = raised < 0;
    r.newSlipNumber = std::max(raised, 0);
    r.numberRaised = r.newSlipNumber > 0;
    if (r.numberRaised) {
        for (const auto& no : *slipReceipts) {
            if (markBanked(conn, no, attempts, waitMs))
                r.marked << no;
            else
                r.failed << no;
        }
    }
    return r;
}

QString DepositSlipAcceptance::message() const
{
    if (!slipShown)
        return kNoSlipNothingAccepted;
    if (acceptedElsewhere)
        return kSlipAcceptedElsewhere;
    return succeeded() ? kDepositsAccepted : kDepositsFailed;
}

} // namespace qm::trust
