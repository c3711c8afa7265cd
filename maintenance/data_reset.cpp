#include "maintenance/data_reset.h"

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

void resetAllData(const db::ConnectionPtr& conn, const QStringList& statements)
{
    // A database older than the cancellations' links gets their table first,
    // so that the list above serves every database.
    db::addCancellationLinkTable(conn);
    db::Transaction tx(conn, db::TxKind::Snapshot);
    try {
        for (const QString& sql : statements)
            db::exec(tx, sql);
        tx.commit();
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
