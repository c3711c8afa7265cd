#include "maintenance/data_reset.h"
#include "platform/db/lost_commits.h"

#include "platform/db/schema.h"

namespace qm::maint {

QStringList dataResetStatements()
{
    QStringList s;
    // PFXREF links files to clients: emptied with them, or its rows would
    // point at file and client numbers that will be given out again.
    for (const char* table : {"TFILE", "FILENOTES", "LASSIGN", "CLIENT", "VFXREF", "PFXREF", "CHEQUE", "RECEIPT",
                              "GENJNL", "LEDGER", "TEMPRECEIPT", "TXREF", "FEE", "FEERUN", "INTEREST",
                              "INTERESTPAYMENTS", "DOCUMENT", "CANCELLATIONLINK"})
        s << QStringLiteral("DELETE FROM %1").arg(QLatin1String(table));
    s << QStringLiteral("UPDATE CONTROL SET EASYSETUPCOMPLETE=0, LASTRECEIPTNO=0, LASTJOURNALNO=0, LASTTRUSTSEQNO=0, "
                        "LASTCLIENTNO=0, LASTFILENO=0, LASTCHEQUENUMBER=0, INTERESTPOST=0, FEEPOST=0");
    // The statement date and balance empty, as in a new database: the first
    // reconciliation then takes the opening balance the user types.
    s << QStringLiteral("UPDATE CONTROL SET LASTSTATEMENTBALANCE=NULL, CLOSINGCASHBOOKBAL=0, LASTSTATEMENTDATE=NULL");
    return s;
}

namespace {

// The reset went in when the ledger and the files are empty; the counters
// of the generators start again only on a reset that completes, so the
// user runs it again, which finds nothing more to delete.
db::LostCommit lostReset()
{
    db::LostCommit c;
    c.whether = QStringLiteral("whether the Reset of your database was made");
    c.wentIn = QStringLiteral("The Reset of your database was made before the connection to the database server "
                              "was lost; run it again to complete it");
    c.didNot = QStringLiteral("The Reset of your database was not made, nothing was deleted: the connection to the "
                              "database server was lost before it was saved");
    c.untold = QStringLiteral("The connection to the database server was lost before it answered whether the Reset "
                              "of your database was made; look at the files before going on");
    c.committed = [](db::Transaction& read, const db::TransactionIdentity&) {
        return db::queryValue(read, QStringLiteral("SELECT (SELECT COUNT(*) FROM LEDGER) + (SELECT COUNT(*) FROM "
                                                   "TFILE) FROM RDB$DATABASE"))
                   .toInt() == 0;
    };
    return c;
}

} // namespace

QStringList resetOutcomeTexts(const db::ConnectionPtr& conn) { return db::settleLostCommitsAgain(conn); }

void resetAllData(const db::ConnectionPtr& conn, const QStringList& statements)
{
    // A database older than the cancellations' links gets their table first,
    // so that the list above serves every database.
    db::addCancellationLinkTable(conn);
    db::Transaction tx(conn, db::TxKind::Snapshot);
    try {
        for (const QString& sql : statements)
            db::exec(tx, sql);
        if (!db::commitTracked(tx, lostReset()))
            throw db::CommitOutcomeUnknown(db::DbError(QStringLiteral("The reset's commit got no answer")));
    } catch (...) {
        tx.rollbackQuietly();
        throw;
    }
    db::Transaction gen(conn, db::TxKind::ReadCommitted);
    for (const char* generator : {"TEMPRECEIPT_NO_GEN", "DOCUMENT_NO_GEN"})
        db::exec(gen, QStringLiteral("SET GENERATOR %1 TO 0").arg(QLatin1String(generator)));
    gen.commit();
}

} // namespace qm::maint
