/*
 * Tdm owns the main database connection, its two transactions, a separate archive connection and
 * every data set the windows use. connect attaches and hands the connection to connectTo, which
 * opens a snapshot transaction and a read-committed default transaction and then builds all data
 * sets on one or the other. disconnect reverses this order: data sets first, then the
 * transactions, then the detach. The archive is attached only on request and rebinds tbl_Archive,
 * so connectArchive needs createDataSets to have run. Money and rate display formats are chosen
 * per table name as each data set is made.
 */
#include "core/data_module.h"

#include "platform/db/set_mark.h"

#include "engine/file_archive.h"

#include "platform/db/schema.h"
#include "platform/ini/path_mapping.h"

namespace qm {

// Global instance pointer; it starts null and nothing here sets it.
Tdm* dm = nullptr;

// Applied through displayFormats to each money column listed there; kRateFormat goes only to
// INTERESTPAYMENTS.INTERESTRATE.
const QString Tdm::kMoneyFormat = QStringLiteral("$#####,0.00");
const QString Tdm::kRateFormat = QStringLiteral("#####,0.0000");

Tdm::Tdm() = default;

// Every exception is swallowed so destruction never throws; the main connection is closed before
// the archive.
Tdm::~Tdm()
{
    try {
        disconnect();
        disconnectArchive();
    } catch (...) {
    }
}

// Built from protocol, server and path; connect treats an empty result as a protocol not available
// for this profile.
QString Tdm::databaseName() const { return connectionString(protocol, server, path); }

void Tdm::connect()
{
    // Releases any earlier connection's data sets and transactions before a new attach.
    disconnect();
    const QString name = databaseName();
    if (name.isEmpty())
        throw db::DbError(QStringLiteral("The network protocol of this server profile is not available"));
    db::ConnectParams p;
    p.database = name;
    p.user = user;
    p.password = password;
    // The main database is opened in dialect 1, while archiveParams asks for dialect 3.
    p.dialect = 1;
    db::ConnectionPtr conn = db::Connection::attach(p);
    // A database made or restored from before the cancellations' links gets
    // their table before anything reads it; one that cannot take it now is
    // said where a cancellation or reconciliation meets its absence.
    try {
        // A failure here is ignored so the connection still opens.
        db::addCancellationLinkTable(conn);
    } catch (const db::DbError&) {
    }
    connectTo(std::move(conn));
}

// Takes ownership of an already attached connection; the second disconnect is harmless after
// connect's own.
void Tdm::connectTo(db::ConnectionPtr conn)
{
    disconnect();
    dbQuillMar = std::move(conn);
    // The snapshot transaction serves data sets made with explicitTx true; all others use
    // defaultTx.
    dbtr_QuillMar = std::make_shared<db::Transaction>(dbQuillMar, db::TxKind::Snapshot);
    defaultTx = std::make_shared<db::Transaction>(dbQuillMar, db::TxKind::ReadCommitted);
    // Runs last because makeTable and makeQuery hand out these two transactions.
    createDataSets();
}

void Tdm::disconnect()
{
    // Data sets go first, since they hold the transactions that are ended next.
    destroyDataSets();
    if (dbtr_QuillMar) {
        // Uncommitted work in the snapshot transaction is discarded, while the default transaction
        // is committed and rolled back only if the commit throws.
        dbtr_QuillMar->rollbackQuietly();
    }
    if (defaultTx) {
        try {
            defaultTx->commit();
        } catch (...) {
            defaultTx->rollbackQuietly();
        }
    }
    dbtr_QuillMar.reset();
    defaultTx.reset();
    if (dbQuillMar)
        dbQuillMar->detach();
    dbQuillMar.reset();
}

// A local profile uses the mapped local path, or archivePath unchanged when mapping gives nothing;
// any other protocol gives "server:path", e.g. server " srv " and path "D:\a.fdb" become
// "srv:D:\a.fdb".
db::ConnectParams Tdm::archiveParams() const
{
    db::ConnectParams p;
    const QString local = localPath(archivePath);
    p.database = protocol == ServerProtocolKind::Local ? (local.isEmpty() ? archivePath : local)
                                                       : server.trimmed() + QLatin1Char(':') + archivePath;
    p.user = user;
    p.password = password;
    p.dialect = 3;
    return p;
}

QStringList Tdm::recoverArchiveMoves()
{
    if (!connected())
        return {};
    // The lambda lets the recovery attach the archive only when it needs it; an unconnected module
    // returns an empty list.
    return trust::recoverArchiveMovesAtStart(dbQuillMar, [this] { return db::Connection::attach(archiveParams()); });
}

QString Tdm::databasesOutOfStep()
{
    if (!connected())
        return {};
    // Same deferred archive attach as recoverArchiveMoves; empty text when not connected.
    return db::databasesOutOfStepText(dbQuillMar, [this] { return db::Connection::attach(archiveParams()); });
}

void Tdm::connectArchive()
{
    // An open archive is kept, so repeated calls reuse the same transaction.
    if (dbArchive && dbArchive->connected())
        return;
    // If attach throws, the assignment is skipped and the members keep their earlier values.
    dbArchive = db::Connection::attach(archiveParams());
    archiveTx = std::make_shared<db::Transaction>(dbArchive, db::TxKind::ReadCommitted);
    // tbl_Archive is created by createDataSets, which must have run before this call.
    tbl_Archive->setTransaction(archiveTx);
}

void Tdm::disconnectArchive()
{
    // The table is closed before its transaction ends.
    if (tbl_Archive)
        tbl_Archive->close();
    if (archiveTx) {
        // Archive work is never committed here; it is rolled back.
        archiveTx->rollbackQuietly();
    }
    archiveTx.reset();
    if (dbArchive)
        dbArchive->detach();
    dbArchive.reset();
}

// Only the read-committed transaction is refreshed; the snapshot keeps its view.
void Tdm::refreshDefault()
{
    if (defaultTx)
        defaultTx->refresh();
}

// The set is parented to this object and recorded in m_sets so destroyDataSets can close and
// delete it; an empty order keeps the data set's own ordering.
db::DataSet* Tdm::makeTable(const QString& table, const QString& order, bool explicitTx, bool lock)
{
    auto* ds = new db::DataSet(explicitTx ? dbtr_QuillMar : defaultTx, this);
    ds->setObjectName(table);
    ds->setTable(table);
    if (!order.isEmpty())
        ds->setOrder(order);
    ds->setLockOnEdit(lock);
    applyDisplayFormats(ds, table);
    m_sets << ds;
    return ds;
}

// Without an update table the set is read only, and since displayFormats of an empty name is empty
// it gets no formats.
db::DataSet* Tdm::makeQuery(const QString& sql, bool explicitTx, bool lock, const QString& updateTable)
{
    auto* ds = new db::DataSet(explicitTx ? dbtr_QuillMar : defaultTx, this);
    if (!sql.isEmpty())
        ds->setSql(sql);
    if (!updateTable.isEmpty())
        ds->setUpdateTable(updateTable);
    else
        ds->setReadOnly(true);
    ds->setLockOnEdit(lock);
    applyDisplayFormats(ds, updateTable);
    m_sets << ds;
    return ds;
}

void Tdm::createDataSets()
{
    destroyDataSets();
    // Named flags so each call reads Tx/!Tx and Lock/!Lock rather than bare booleans.
    const bool Tx = true, Lock = true;
    tblControl = makeTable(QStringLiteral("CONTROL"), {}, Tx, Lock);
    tblFile = makeTable(QStringLiteral("TFILE"), QStringLiteral("FILENUMBER"), !Tx, Lock);
    // Starts on the main database's default transaction until connectArchive gives it the
    // archive's.
    tbl_Archive = makeTable(QStringLiteral("TFILE"), {}, !Tx, Lock); // bound to the archive when it connects
    tblVClient = makeTable(QStringLiteral("CLIENT"), QStringLiteral("NUMBER"), !Tx, Lock);
    tblPClient = makeTable(QStringLiteral("CLIENT"), QStringLiteral("NUMBER"), !Tx, Lock);
    tblNewClient = makeTable(QStringLiteral("CLIENT"), QStringLiteral("NUMBER"), !Tx, Lock);
    tblVFXref = makeTable(QStringLiteral("VFXREF"), QStringLiteral("FILENO;NUMBER"), !Tx, !Lock);
    tblPFXref = makeTable(QStringLiteral("PFXREF"), QStringLiteral("FILENO;NUMBER"), !Tx, !Lock);
    tblLetter = makeTable(QStringLiteral("LETTER"), QStringLiteral("LETTERTEMPLATENAME"), !Tx, Lock);
    tblLGroup = makeTable(QStringLiteral("LGROUP"), QStringLiteral("GROUPDESCRIPTION"), !Tx, Lock);
    tblLetterVars = makeTable(QStringLiteral("LVARS"), QStringLiteral("LETTERNUMBER;LVARNUMBER"), !Tx, Lock);
    qry_LetterVars = makeQuery(QStringLiteral("SELECT * FROM LVARS"), !Tx, Lock, QStringLiteral("LVARS"));
    tblLAssign = makeTable(QStringLiteral("LASSIGN"), QStringLiteral("FILENO"), !Tx, !Lock);
    tblUsers = makeTable(QStringLiteral("LUSER"), QStringLiteral("USERNAME"), Tx, Lock);
    tbl_HoldingAcc = makeTable(QStringLiteral("HLDACC"), QStringLiteral("ACCOUNTNUMBER"), !Tx, Lock);
    tbl_FileTran = makeTable(QStringLiteral("FILETRAN"), QStringLiteral("TRANDESCRIPTION"), !Tx, Lock);
    tbl_Trust = makeTable(QStringLiteral("LEDGER"), QStringLiteral("FILENUMBER"), Tx, Lock);
    qry_Ledger = makeQuery(QStringLiteral("SELECT * FROM LEDGER"), Tx, Lock, QStringLiteral("LEDGER"));
    tbl_TXref = makeTable(QStringLiteral("TXREF"), {}, Tx, Lock);
    tbl_Cheque = makeTable(QStringLiteral("CHEQUE"), QStringLiteral("FILENUMBER"), Tx, Lock);
    qry_Cheque = makeQuery(QStringLiteral("SELECT * FROM CHEQUE"), Tx, Lock, QStringLiteral("CHEQUE"));
    tbl_Receipt = makeTable(QStringLiteral("RECEIPT"), QStringLiteral("FILENUMBER"), Tx, Lock);
    qry_Receipt = makeQuery(QStringLiteral("SELECT * FROM RECEIPT"), Tx, Lock, QStringLiteral("RECEIPT"));
    tbl_TempReceipt = makeTable(QStringLiteral("TEMPRECEIPT"), QStringLiteral("FILENUMBER"), !Tx, Lock);
    // AUTONUMBER is filled from the TEMPRECEIPT_NO_GEN generator.
    tbl_TempReceipt->addGeneratorLink(QStringLiteral("TEMPRECEIPT.AUTONUMBER=TEMPRECEIPT_NO_GEN"));
    // The column list names TFILE.FILENUMBER: both tables have one.
    qry_TempFile = makeQuery(QStringLiteral("SELECT TFILE.MAINVLASTNAME, TFILE.FILENUMBER, TEMPRECEIPT.RDATETIME, "
                                            "TEMPRECEIPT.AMOUNT FROM TFILE, TEMPRECEIPT "
                                            "WHERE TFILE.FILENUMBER = TEMPRECEIPT.FILENUMBER"),
                             !Tx, Lock);
    // This join has no update table, so makeQuery applied nothing; TEMPRECEIPT's formats give
    // AMOUNT its money format.
    applyDisplayFormats(qry_TempFile, QStringLiteral("TEMPRECEIPT"));
    qry_Journal = makeQuery(QStringLiteral("SELECT * FROM GENJNL"), Tx, Lock, QStringLiteral("GENJNL"));
    tbl_EStatement = makeTable(QStringLiteral("ESTATEMENT"), {}, Tx, Lock);
    tbl_FileNote = makeTable(QStringLiteral("FILENOTES"), QStringLiteral("FILENO"), !Tx, !Lock);
    qry_AgendaFileNote =
        makeQuery(QStringLiteral("SELECT * FROM FILENOTES"), !Tx, Lock, QStringLiteral("FILENOTES"));
    qry_DocReg = makeQuery(QStringLiteral("SELECT * FROM DOCUMENT"), !Tx, !Lock, QStringLiteral("DOCUMENT"));
    qry_DocReg->addGeneratorLink(QStringLiteral("DOCUMENT.AUTONUMBER=DOCUMENT_NO_GEN"));
    tbl_DocType = makeTable(QStringLiteral("DOCTYPE"), QStringLiteral("DOCUMENT"), !Tx, Lock);
    qry_File = makeQuery(QStringLiteral("SELECT TFILE.FILEPREFIX, TFILE.FILENUMBER, TFILE.REFERENCE, CLIENT.LASTNAME, "
                                        "TFILE.DATE_OPENED, TFILE.OPENEDBY, TFILE.STATUS, TFILE.IDENTITYNO "
                                        "FROM TFILE LEFT JOIN CLIENT ON TFILE.MAINVCLIENT = CLIENT.NUMBER"),
                         !Tx, !Lock); // read committed: lists what others committed without a commit here
    qry_Postcode = makeQuery(QStringLiteral("SELECT * FROM POSTCODE"), !Tx, Lock, QStringLiteral("POSTCODE"));
    qry_FileType = makeQuery(QStringLiteral("SELECT * FROM FILETYPE"), !Tx, !Lock, QStringLiteral("FILETYPE"));
    qry_Interest = makeQuery(QStringLiteral("SELECT * FROM INTEREST"), !Tx, Lock, QStringLiteral("INTEREST"));
    qry_InterestPayments = makeQuery(QStringLiteral("SELECT * FROM INTERESTPAYMENTS"), !Tx, Lock,
                                     QStringLiteral("INTERESTPAYMENTS"));
    qry_Fee = makeQuery(QStringLiteral("SELECT * FROM FEE"), !Tx, Lock, QStringLiteral("FEE"));
    qry_FeeRun = makeQuery(QStringLiteral("SELECT * FROM FEERUN"), !Tx, Lock, QStringLiteral("FEERUN"));
    // Both start without SQL and, lacking an update table, are read only.
    qry_TempQry = makeQuery({}, Tx, !Lock);
    qry_FileSelect = makeQuery({}, Tx, !Lock);

    // After a post of CONTROL every window shows the stored row, counters included.
    tblControl->addAfterPost([](db::DataSet& ds) { ds.refresh(); });
    // After a post of a client row, the row is fetched again from the server.
    tblVClient->addAfterPost([](db::DataSet& ds) { ds.refreshRecord(); });
    tblPClient->addAfterPost([](db::DataSet& ds) { ds.refreshRecord(); });

    // Binds the file and new-client data sources to their tables.
    dsFile.DataSet = tblFile;
    dsNewClient.DataSet = tblNewClient;
}

void Tdm::destroyDataSets()
{
    // A failing close is swallowed so every set is still deleted.
    for (db::DataSet* ds : std::as_const(m_sets)) {
        try {
            ds->close();
        } catch (...) {
        }
        delete ds;
    }
    m_sets.clear();
    // Every member pointer is cleared so none points at a deleted set.
    tblControl = tblFile = tbl_Archive = tblVClient = tblPClient = tblNewClient = tblVFXref = tblPFXref = nullptr;
    tblLetter = tblLGroup = tblLetterVars = qry_LetterVars = tblLAssign = tblUsers = tbl_HoldingAcc = nullptr;
    tbl_FileTran = tbl_Trust = qry_Ledger = tbl_TXref = tbl_Cheque = qry_Cheque = tbl_Receipt = nullptr;
    qry_Receipt = tbl_TempReceipt = qry_TempFile = qry_Journal = tbl_EStatement = tbl_FileNote = nullptr;
    qry_AgendaFileNote = qry_DocReg = tbl_DocType = qry_File = qry_Postcode = qry_FileType = nullptr;
    qry_Interest = qry_InterestPayments = qry_Fee = qry_FeeRun = qry_TempQry = qry_FileSelect = nullptr;
}

// Returns the list by value, so later creation or destruction does not change it.
QList<db::DataSet*> Tdm::dataSets() const { return m_sets; }

// The name is trimmed and upper-cased, and an unlisted table gets no formats; " interestPayments "
// gives MINBALANCE and TOTALINTEREST the money format plus INTERESTRATE the rate format.
QHash<QString, QString> Tdm::displayFormats(const QString& table)
{
    static const QHash<QString, QStringList> moneyColumns = {
        {QStringLiteral("LEDGER"), {QStringLiteral("DB_AMOUNT"), QStringLiteral("CR_AMOUNT")}},
        {QStringLiteral("RECEIPT"), {QStringLiteral("AMOUNT")}},
        {QStringLiteral("CHEQUE"), {QStringLiteral("AMOUNT")}},
        {QStringLiteral("TEMPRECEIPT"), {QStringLiteral("AMOUNT")}},
        {QStringLiteral("GENJNL"), {QStringLiteral("DB_AMOUNT"), QStringLiteral("CR_AMOUNT")}},
        {QStringLiteral("ESTATEMENT"), {QStringLiteral("AMOUNT")}},
        {QStringLiteral("INTEREST"), {QStringLiteral("MINBALANCE")}},
        {QStringLiteral("INTERESTPAYMENTS"), {QStringLiteral("MINBALANCE"), QStringLiteral("TOTALINTEREST")}},
        {QStringLiteral("FEE"), {QStringLiteral("FEEAMOUNT")}},
        {QStringLiteral("FEERUN"),
         {QStringLiteral("TOTALFEE"), QStringLiteral("TAX1TOTAL"), QStringLiteral("TAX2TOTAL"),
          QStringLiteral("TAX3TOTAL"), QStringLiteral("TOTALFEECOLLECTED")}},
    };
    const QString t = table.trimmed().toUpper();
    QHash<QString, QString> formats;
    for (const QString& column : moneyColumns.value(t))
        formats.insert(column, kMoneyFormat);
    if (t == QLatin1String("INTERESTPAYMENTS"))
        formats.insert(QStringLiteral("INTERESTRATE"), kRateFormat);
    return formats;
}

// Sets each column's format on the data set, one call per entry.
void Tdm::applyDisplayFormats(db::DataSet* ds, const QString& table)
{
    const QHash<QString, QString> formats = displayFormats(table);
    for (auto it = formats.cbegin(); it != formats.cend(); ++it)
        ds->setDisplayFormat(it.key(), it.value());
}

} // namespace qm
