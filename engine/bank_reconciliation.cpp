/*
 * Computes a trust bank reconciliation. Reconcile reads the uncleared cheques and receipts dated
 * before the statement bound, plus the ledger totals, in one transaction. reconcile then derives
 * the bank, trust and cash-book figures and three agreement checks from them, and outcome reports
 * the first check that fails. The SQL helpers build the expression for a cheque's cancellation
 * time, which the cheque query reuses.
 */
#include "engine/bank_reconciliation.h"

#include "engine/ext_trust_account_functions.h"

namespace qm::trust {

bool flagSet(const QVariant& flag)
{
    // Only the exact text "T" counts as set; null or any other value is false.
    return !flag.isNull() && flag.toString() == QLatin1String("T");
}

bool cancelledBy(const ReconChequeRow& c, const QDateTime& periodEnd)
{
    // A cancellation with no known time counts as made before any period end.
    return c.cancelled && (!c.cancelledAt.isValid() || c.cancelledAt < periodEnd);
}

QString chequeCancelledAtSql(const QString& cheque)
{
    // Alias prefix, e.g. "CHEQUE" gives "CHEQUE.CANCELLED".
    const QString c = cheque + QLatin1Char('.');
    // Looked up only for a cancelled cheque: first the credit its
    // cancellation was tied to; for a cheque cancelled before the ties were
    // written, the earliest credit of its reference at or after it that is
    // tied to no other (LEDGER_TYPE_REF serves it).
    return QStringLiteral("CASE WHEN %1CANCELLED = 'T' THEN COALESCE("
                          "(SELECT MIN(CXT.LDATETIME) FROM CANCELLATIONLINK CXK JOIN LEDGER CXT "
                          "ON CXT.SEQNO = CXK.SEQNO WHERE CXK.REF = %1REF AND CXT.FILENUMBER = %1FILENUMBER), "
                          "(SELECT MIN(CXL.LDATETIME) FROM LEDGER CXL "
                          "WHERE CXL.LTYPE = 'CX' AND CXL.FILENUMBER = %1FILENUMBER "
                          "AND CXL.REF = SUBSTRING(%1REF FROM POSITION('C' IN %1REF) + 1) "
                          "AND CXL.LDATETIME >= %1DATETIME "
                          "AND NOT EXISTS (SELECT 1 FROM CANCELLATIONLINK CXO WHERE CXO.SEQNO = CXL.SEQNO)), "
                          "%1DATETIMECANCELLED) END")
        .arg(c);
}

QString chequeNotCancelledBySql(const QString& cheque)
{
    const QString c = cheque + QLatin1Char('.');
    // Needs one bound parameter. A cancelled cheque with no time found gives NULL >= ?, which is
    // not true, so it is treated as cancelled, as in cancelledBy.
    return QStringLiteral("(%1CANCELLED IS NULL OR %1CANCELLED <> 'T' OR %2 >= ?)").arg(c, chequeCancelledAtSql(cheque));
}

Decision Reconciliation::outcome() const
{
    // Checked in this order, so a statement mismatch hides any other mismatch.
    if (!statementAgrees)
        return Decision::refused(kStatementBalanceMismatch);
    if (!cashBookAgrees)
        return Decision::refused(kCashBookMismatch);
    if (!ledgerAgrees)
        return Decision::refused(kLedgerMismatch);
    return Decision::done(kReconciledInBalance);
}

Reconciliation reconcile(const ReconciliationInput& in, const std::vector<ReconChequeRow>& cheques,
                         const std::vector<ReconReceiptRow>& receipts, Money ledgerBalance,
                         Money cancellationCredits)
{
    const QDateTime end = endOfDayBound(in.statementDate);
    const std::optional<QDateTime> start =
        in.lastStatementDate ? std::optional(endOfDayBound(*in.lastStatementDate)) : std::nullopt;
    // With no earlier statement, every row counts as in the period.
    const auto inPeriod = [&](const QDateTime& at) { return !start || at >= *start; };

    ReconciliationFigures f;
    for (const ReconChequeRow& c : cheques) {
        // Rows at or after the bound, or already cleared at the bank, take no part.
        if (!c.at.isValid() || c.at >= end || c.clearedAtBank)
            continue;
        // The cash book takes every in-period cheque, including external, cancelled and
        // printed-type ones.
        if (inPeriod(c.at))
            f.drawnCheques += c.amount;
        // These never count as presented or unpresented with the bank.
        if (c.external || cancelledBy(c, end) || c.ctype == kPrintedChequeType)
            continue;
        // Still out at the statement date: the ledger holds its debit until
        // the credit, so it waits with the bank even when ticked.
        (c.clear && !c.cancelled ? f.presentedCheques : f.unpresentedCheques) += c.amount;
    }
    // Every uncleared receipt before the bound is presented or unpresented, but only in-period
    // receipts add to the cash book's receipts.
    for (const ReconReceiptRow& r : receipts) {
        if (!r.at.isValid() || r.at >= end || r.clearedAtBank)
            continue;
        if (inPeriod(r.at))
            f.receipts += r.amount;
        (r.clear ? f.presentedReceipts : f.unpresentedReceipts) += r.amount;
    }
    // Cancellation credits count as cash-book receipts only, not with the bank.
    f.receipts += cancellationCredits;
    // Example: opening bank 1000, presented cheques 200 and presented receipts 50 give a closing
    // balance of 850; unpresented cheques 100 and unpresented receipts 30 then give a trust
    // balance of 780.
    f.closingBalance = in.openingBank - f.presentedCheques + f.presentedReceipts;
    f.trustBalance = f.closingBalance - f.unpresentedCheques + f.unpresentedReceipts;
    // Example: opening cash book 1000, drawn cheques 300 and receipts 80 give 780, which must
    // equal the ledger balance.
    f.cashBookBalance = in.openingCashBook - f.drawnCheques + f.receipts;
    f.ledgerBalance = ledgerBalance;

    Reconciliation r;
    r.figures = f;
    r.statementAgrees = in.actualClosing == f.closingBalance;
    r.cashBookAgrees = f.ledgerBalance == f.cashBookBalance;
    r.ledgerAgrees = f.ledgerBalance == f.trustBalance;
    return r;
}

Reconciliation Reconcile(db::Transaction& tx, const ReconciliationInput& in)
{
    const QDateTime end = endOfDayBound(in.statementDate);

    std::vector<ReconChequeRow> cheques;
    {
        // Column 7 is the cancellation time from chequeCancelledAtSql, whose CASE yields NULL for
        // a cheque that is not cancelled.
        db::Statement st(tx, QStringLiteral("SELECT DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, CEXTERNAL, ") +
                                 chequeCancelledAtSql(QStringLiteral("CHEQUE")) +
                                 QStringLiteral(" FROM CHEQUE WHERE DATETIME < ? "
                                                "AND (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T')"));
        st.execute({end});
        while (st.next())
            cheques.push_back({st.value(0).toDateTime(), Money::fromVariant(st.value(1)), st.value(2).toString(),
                               flagSet(st.value(3)), flagSet(st.value(4)), flagSet(st.value(5)),
                               flagSet(st.value(6)), st.value(7).toDateTime()});
    }
    std::vector<ReconReceiptRow> receipts;
    {
        db::Statement st(tx, QStringLiteral("SELECT RDATETIME, AMOUNT, CLEAR, CLEAREDATBANK FROM RECEIPT "
                                            "WHERE RDATETIME < ? AND (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T')"));
        st.execute({end});
        while (st.next())
            receipts.push_back({st.value(0).toDateTime(), Money::fromVariant(st.value(1)), flagSet(st.value(2)),
                                flagSet(st.value(3))});
    }
    // With the ledger's balance, the period's cancellations as the ledger
    // credits them back, in the same pass.
    QString inPeriod = QStringLiteral("LTYPE = 'CX'");
    QVariantList params;
    // The earlier-statement bound goes first because its ? sits in the SELECT list, ahead of the
    // WHERE clause's ?.
    if (in.lastStatementDate) {
        inPeriod += QStringLiteral(" AND LDATETIME >= ?");
        params << endOfDayBound(*in.lastStatementDate);
    }
    params << end;
    // Each row is rounded to whole cents before summing; SUM of a CASE with no ELSE is NULL when
    // no row matches.
    db::Statement st(tx, QStringLiteral("SELECT SUM(ROUND(CR_AMOUNT * 100, 0)), SUM(ROUND(DB_AMOUNT * 100, 0)), "
                                        "SUM(CASE WHEN %1 THEN ROUND(CR_AMOUNT * 100, 0) END) "
                                        "FROM LEDGER WHERE LDATETIME < ?")
                             .arg(inPeriod));
    st.execute(params);
    Money ledger;
    Money credits;
    // An aggregate query gives one row even when the ledger has no rows, and its sums are then
    // NULL.
    if (st.next()) {
        ledger = wholeCents(st.value(0)) - wholeCents(st.value(1));
        credits = wholeCents(st.value(2));
    }
    st.close();
    return reconcile(in, cheques, receipts, ledger, credits);
}

} // namespace qm::trust
