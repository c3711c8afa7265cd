/*
 * Reads an office database's trust position in one read-committed transaction and formats it for a
 * failing test's message. LEDGER rows are summed, credit less debit, per file number and overall.
 * Cheques and receipts not cleared at the bank are totalled separately, and cancelled and external
 * cheques are left out.
 */
#include "support/office_balances.h"

#include "engine/money.h"

namespace qm::test {

namespace {

// Amounts go through Money and are kept as whole cents, so the sums add exactly.
qint64 cents(const QVariant& v) { return Money::fromVariant(v).inCents(); }

} // namespace

OfficeBalances balancesOf(const db::ConnectionPtr& conn)
{
    OfficeBalances b;
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    for (const QVariantList& row : db::queryRows(tx, QStringLiteral("SELECT FILENUMBER, CR_AMOUNT, DB_AMOUNT FROM LEDGER"))) {
        // Example: a row with CR_AMOUNT 12.50 and DB_AMOUNT 2.00 adds 1050 cents to its file's
        // ledger and to the total.
        const qint64 movement = cents(row[1]) - cents(row[2]);
        b.ledgers[row[0].toString()] += movement;
        b.total += movement;
    }
    // COALESCE treats a null flag as 'F', so rows whose flags were never set count as not
    // presented.
    for (const QVariantList& row :
         db::queryRows(tx, QStringLiteral("SELECT AMOUNT FROM CHEQUE WHERE COALESCE(CLEAREDATBANK, 'F') <> 'T' "
                                          "AND COALESCE(CANCELLED, 'F') <> 'T' AND COALESCE(CEXTERNAL, 'F') <> 'T'")))
        b.unpresentedCheques += cents(row[0]);
    for (const QVariantList& row : db::queryRows(
             tx, QStringLiteral("SELECT AMOUNT FROM RECEIPT WHERE COALESCE(CLEAREDATBANK, 'F') <> 'T'")))
        b.unpresentedReceipts += cents(row[0]);
    tx.commit();
    return b;
}

QString describe(const OfficeBalances& b)
{
    QStringList parts;
    for (auto it = b.ledgers.cbegin(); it != b.ledgers.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(it.key().trimmed()).arg(it.value());
    return QStringLiteral("ledgers {%1} total %2, un-presented cheques %3, receipts %4")
        .arg(parts.join(QStringLiteral(", ")))
        .arg(b.total)
        .arg(b.unpresentedCheques)
        .arg(b.unpresentedReceipts);
}

} // namespace qm::test
