// The queries and CONTROL reads that windows use, on a real database: the
// file's ledger and journals, the file search's two lists, the moment's file
// lock, the file window's CONTROL captions, the setup offer's mark and the
// client notes taken under the row lock.
#include "engine/client_notes.h"
#include "engine/file_queries.h"
#include "engine/office_control.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Runs one statement in its own snapshot transaction and commits it, so every row exists before
// the queries under test open.
void sql(const test::TempDatabase& db, const QString& text, const QVariantList& params = {})
{
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    db::exec(tx, text, params);
    tx.commit();
}

// Collects one field of every record as trimmed text. Trimming strips the padding of the
// right-justified ten-character numbers, so "         1" compares as "1".
QStringList column(db::DataSet& ds, const QString& name)
{
    QStringList out;
    const int field = ds.fieldIndex(name);
    for (int i = 0; i < ds.recordCount(); ++i)
        out << ds.valueAt(i, field).toString().trimmed();
    return out;
}

} // namespace

TEST(WindowQueries, FileListsAndTheFilesOwnRows)
{
    test::TempDatabase db;
    // Four files, one per status, with numbers padded to ten characters as the TFILE rows are
    // keyed.
    for (const auto& [no, status] : std::vector<std::pair<QString, QString>>{
             {"1", "Open"}, {"2", "Closed"}, {"3", "On Hold"}, {"4", "Archived"}})
        sql(db, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, ?)", {no.rightJustified(10), status});
    // Three ledger rows: two for file 1, with SEQNO 2 dated earlier than SEQNO 1, and one for file
    // 3, which file 1's ledger must not show.
    sql(db, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME) VALUES (1, ?, '2026-03-02 10:00:00')",
        {QString("1").rightJustified(10)});
    sql(db, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME) VALUES (2, ?, '2026-03-01 10:00:00')",
        {QString("1").rightJustified(10)});
    sql(db, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME) VALUES (3, ?, '2026-03-01 09:00:00')",
        {QString("3").rightJustified(10)});

    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    // fileSearchQuery(true) lists the Open and On Hold files, and false lists the Closed and
    // Archived ones. Both list the higher number first, and both are read-only. File 1's ledger
    // lists SEQNO 2, the earlier entry, before SEQNO 1 and stays editable. So does the journals
    // list, which is empty here.
    const struct {
        TableQuery query;
        QString column;
        QStringList expected;
        bool readOnly;
    } cases[] = {
        {fileSearchQuery(true), "FILENUMBER", {"3", "1"}, true},
        {fileSearchQuery(false), "FILENUMBER", {"4", "2"}, true},
        {fileLedgerQuery(QString("1").rightJustified(10)), "SEQNO", {"2", "1"}, false},
        {fileJournalsQuery(QString("1").rightJustified(10)), "FILENUMBER", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.sql.toStdString());
        db::DataSet ds(tx);
        openTableQuery(ds, c.query);
        EXPECT_EQ(column(ds, c.column), c.expected);
        EXPECT_EQ(ds.isReadOnly(), c.readOnly);
    }
}

TEST(WindowQueries, FileLockFailsWhileAnotherWorkstationHoldsTheFile)
{
    test::TempDatabase db;
    const QString no = QString("7").rightJustified(10);
    sql(db, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Open')", {no});
    // With no other holder, testFileLock takes the file's row without throwing.
    EXPECT_NO_THROW(testFileLock(db.conn(), no));

    db::ConnectionPtr other = db.attachAnother();
    db::Transaction held(other, db::TxKind::ReadCommitted);
    // The second attachment holds the file's row with WITH LOCK until its rollback, so
    // testFileLock must throw LockConflict meanwhile.
    db::queryRows(held, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {no});
    EXPECT_THROW(testFileLock(db.conn(), no), db::LockConflict);
    held.rollback();
    other->detach();
}

TEST(WindowQueries, ControlReadsAndTheSetupOffer)
{
    test::TempDatabase db;
    // Sets each CONTROL column the reads return and clears EASYSETUPCOMPLETE, so the mark can be
    // seen changing to 1.
    sql(db, "UPDATE CONTROL SET IDENTITYNONAME = 'Matter ID', PREFIXLABEL = 'Branch', BILLINGFLAG = 'T', "
            "ADDR1NAME = 'Street', BSBNAME = 'Sort Code', EASYSETUPCOMPLETE = 0");
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        EXPECT_EQ(readIdentityNoName(tx), "Matter ID");
        const FileWindowControl c = readFileWindowControl(tx);
        EXPECT_EQ(c.prefixLabel, "Branch");
        EXPECT_EQ(c.billingFlag, "T");
        EXPECT_EQ(c.addr1Name, "Street");
        EXPECT_EQ(c.bsbName, "Sort Code");
    }
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    // The mark is committed by markEasySetupAccepted itself: tx is never committed here, yet a
    // separate read-committed transaction reads 1.
    EXPECT_TRUE(markEasySetupAccepted(tx));
    db::Transaction check(db.conn(), db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(check, "SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), 1);
}

TEST(WindowQueries, ClientNotesAreTakenUnderTheRowLockAndWrittenBack)
{
    test::TempDatabase db;
    const QString no = QString("5").rightJustified(10);
    // Notes are stored as raw RTF bytes in the CLIENT row.
    sql(db, "INSERT INTO CLIENT (NUMBER, NOTES) VALUES (?, ?)", {no, QByteArray("{\\rtf1 old}")});

    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    // A number with no CLIENT row gives nullopt, not an empty array. An existing row gives its
    // notes, and tx keeps that row locked.
    EXPECT_EQ(lockClientNotes(tx, QString("6").rightJustified(10)), std::nullopt);
    EXPECT_EQ(lockClientNotes(tx, no), QByteArray("{\\rtf1 old}"));

    db::ConnectionPtr other = db.attachAnother();
    {
        db::Transaction second(other, db::TxKind::ReadCommitted);
        // While tx holds the row, a lock attempt from the second attachment throws LockConflict.
        EXPECT_THROW(lockClientNotes(second, no), db::LockConflict);
        second.rollback();
    }
    // The notes are written in the transaction that took the lock. Once it commits, the other
    // attachment reads the new bytes.
    storeClientNotes(tx, no, QByteArray("{\\rtf1 new}"));
    tx.commit();
    db::Transaction check(other, db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(check, "SELECT NOTES FROM CLIENT WHERE NUMBER = ?", {no}).toByteArray(),
              QByteArray("{\\rtf1 new}"));
    check.rollback();
    other->detach();
}
