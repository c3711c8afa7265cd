// Archiving closed files into the archive database and bringing them back.
#include "engine/file_archive.h"
#include "platform/db/schema.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qm;
using namespace qm::trust;

namespace {
// Written to CONTROL.LASTSTATEMENTDATE in SetUp; a ledger row dated on or after it keeps a file
// out of the archive.
const QDate kStatement(2024, 6, 30);
// The run's time, expected back in TFILE.DATE_ARCHIVED of each moved file.
const QDateTime kNow(QDate(2024, 7, 15), QTime(9, 30));

struct FileArchiveTest : ::testing::Test {
    test::TempDatabase office;
    db::ConnectionPtr archive;
    // Shared by every ledger row of a test, so SEQNO and TXREF.TRUSTSEQ stay unique across all its
    // files.
    int seq = 0;

    void SetUp() override
    {
        db::ConnectParams p;
        p.database = office.dir() + "/archive.fdb";
        // The archive is a separate database file beside the office one and is reached through its
        // own connection.
        archive = db::createArchiveDatabase(p);
        sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kStatement, QTime(0, 0))});
    }
    void TearDown() override { archive->detach(); }
    // Each statement commits in its own transaction, so the archive functions, which are given
    // connections rather than this transaction, work on committed rows.
    void sql(const QString& s, const QVariantList& p = {})
    {
        db::Transaction t(office.conn(), db::TxKind::Snapshot);
        db::exec(t, s, p);
        t.commit();
    }
    // Pads to ten characters, so 2 becomes nine spaces followed by "2". CLIENT.NUMBER gets the
    // trimmed form instead.
    static QString number(int n) { return QString::number(n).rightJustified(10); }
    // A closed file whose money came in and went out again by cleared cheque.
    void closedFile(const QString& f, const QDateTime& lastRow, double lastAmount = 50)
    {
        // 100.00 comes in 60 days before the statement and leaves as 50.00 plus lastAmount. The
        // default of 50 leaves zero, while 49.99 leaves 0.01. The receipt and the cheque are both
        // marked cleared at the bank.
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, DATE_CLOSED, MAINVLASTNAME) VALUES (?, 'Closed', ?, 'Smith')",
            {f, QDateTime(kStatement.addDays(-40), QTime(0, 0))});
        sql("INSERT INTO CLIENT (NUMBER, LASTNAME) VALUES (?, 'Smith')", {f.trimmed()});
        sql("INSERT INTO VFXREF (FILENO, CLIENTNO) VALUES (?, ?)", {f, f.trimmed()});
        ledger(f, QDateTime(kStatement.addDays(-60), QTime(10, 0)), 0, 100, "MR");
        sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT, RDATETIME, CLEAREDATBANK) VALUES (?, ?, 100, ?, 'T')",
            {"R" + f.trimmed(), f, QDateTime(kStatement.addDays(-60), QTime(10, 0))});
        ledger(f, QDateTime(kStatement.addDays(-50), QTime(10, 0)), 50, 0, "PC");
        ledger(f, lastRow, lastAmount, 0, "PC");
        sql("INSERT INTO CHEQUE (REF, FILENUMBER, AMOUNT, DATETIME, CLEAREDATBANK) VALUES (?, ?, 100, ?, 'T')",
            {"C" + f.trimmed(), f, QDateTime(kStatement.addDays(-50), QTime(10, 0))});
    }
    void ledger(const QString& f, const QDateTime& at, double db, double cr, const QString& type)
    {
        ++seq;
        sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE, DETAILS) "
            "VALUES (?, ?, ?, ?, ?, ?, 'row')",
            {f, seq, at, db, cr, type});
        // Each ledger row gets a TXREF row keyed by its SEQNO, whose LREF is its type and number,
        // such as "MR1".
        sql("INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (?, ?)", {seq, type + QString::number(seq)});
    }
    // Every row of the file in each moving table, sorted, with its TFILE status.
    static QList<QVariantList> rowsOf(const db::ConnectionPtr& conn, const QString& f)
    {
        db::Transaction t(conn, db::TxKind::ReadCommitted);
        QList<QVariantList> all;
        const char* queries[] = {
            "SELECT * FROM LEDGER WHERE FILENUMBER = ? ORDER BY SEQNO",
            "SELECT * FROM TXREF WHERE TRUSTSEQ IN (SELECT SEQNO FROM LEDGER WHERE FILENUMBER = ?) ORDER BY TRUSTSEQ",
            "SELECT * FROM RECEIPT WHERE FILENUMBER = ?",
            "SELECT * FROM CHEQUE WHERE FILENUMBER = ?",
        };
        for (const char* q : queries) {
            // Each query's text goes before its rows, so a row under the wrong table shows as a
            // difference. SELECT * compares every column, which needs the archive's columns in the
            // live order.
            all << QVariantList{QString::fromLatin1(q)};
            all << db::queryRows(t, QString::fromLatin1(q), {f});
        }
        return all;
    }
    QString status(const QString& f)
    {
        db::Transaction t(office.conn(), db::TxKind::ReadCommitted);
        return db::queryValue(t, "SELECT STATUS FROM TFILE WHERE FILENUMBER = ?", {f}).toString().trimmed();
    }
    int count(const db::ConnectionPtr& conn, const QString& sqlText, const QVariantList& p = {})
    {
        db::Transaction t(conn, db::TxKind::ReadCommitted);
        return db::queryValue(t, sqlText, p).toInt();
    }
};
} // namespace

TEST_F(FileArchiveTest, TheRuleDecidesWhichClosedFilesMoveAndDeArchiveBringsThemBackWhole)
{
    // onTheDay has a row at midnight on the statement date, and dayBefore's last row is one second
    // earlier. cent keeps 0.01. cheque gets an unpresented cheque, open is reopened, and locked is
    // held by another connection.
    const QString onTheDay = number(1), dayBefore = number(2), cent = number(3), cheque = number(4),
                  open = number(5), locked = number(6);
    closedFile(onTheDay, QDateTime(kStatement, QTime(0, 0)));          // a row on the statement date stays
    closedFile(dayBefore, QDateTime(kStatement.addDays(-1), QTime(23, 59, 59))); // a day earlier moves
    closedFile(cent, QDateTime(kStatement.addDays(-5), QTime(9, 0)), 49.99);    // 0.01 left stays
    closedFile(cheque, QDateTime(kStatement.addDays(-5), QTime(9, 0)));
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, AMOUNT, DATETIME) VALUES ('C999', ?, 1, ?)",
        {cheque, QDateTime(kStatement.addDays(-5), QTime(9, 0))}); // not yet presented
    closedFile(open, QDateTime(kStatement.addDays(-5), QTime(9, 0)));
    sql("UPDATE TFILE SET STATUS = 'Open' WHERE FILENUMBER = ?", {open});
    closedFile(locked, QDateTime(kStatement.addDays(-5), QTime(9, 0)));

    const QList<QVariantList> before = rowsOf(office.conn(), dayBefore);
    const QList<QVariantList> lockedBefore = rowsOf(office.conn(), locked);
    // Another workstation has the file open: it holds the row lock.
    db::ConnectionPtr other = office.attachAnother();
    db::Transaction holder(other, db::TxKind::ReadCommitted);
    db::queryRows(holder, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {locked});

    QList<std::pair<int, int>> ticks;
    // Called once per candidate with the counts so far and the candidate total; returning true
    // lets the run go on. There are five calls with a total of 5, because the open file is never a
    // candidate.
    const ArchiveRun run = archiveClosedFiles(office.conn(), archive, kNow, [&](int checked, int moved, int total) {
        EXPECT_EQ(total, 5);
        ticks << std::pair{checked, moved};
        return true;
    });
    holder.rollback();
    other->detach();

    EXPECT_EQ(run.checked, 5); // the open file is no candidate
    EXPECT_EQ(run.moved, 1);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(ticks.size(), 5);
    EXPECT_EQ(ticks.last(), (std::pair{5, 1}));
    const QString log = run.log.join('\n');
    // Log lines use the trimmed file number and show the statement date as 30/06/2024.
    EXPECT_TRUE(log.contains("File 1 has transactions on or after 30/06/2024")) << log.toStdString();
    EXPECT_TRUE(log.contains("File 3 has a balance of")) << log.toStdString();
    EXPECT_TRUE(log.contains("File 4 has un-presented cheques")) << log.toStdString();
    EXPECT_TRUE(log.contains("File 6 is in use by another user, skipped")) << log.toStdString();

    for (const QString& f : {onTheDay, cent, cheque, open})
        EXPECT_EQ(status(f) == "Archived", false) << f.toStdString();
    // The locked file was skipped without any of its rows being touched.
    EXPECT_EQ(rowsOf(office.conn(), locked), lockedBefore);

    // The archived file: its rows are in the archive, its TFILE row stays live.
    EXPECT_EQ(status(dayBefore), "Archived");
    // The run's time goes into DATE_ARCHIVED. The CLIENT and VFXREF rows stay in the office, and
    // the archive gets a TFILE row of its own marked Archived.
    EXPECT_EQ(count(office.conn(), "SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ? AND DATE_ARCHIVED = ?",
                    {dayBefore, kNow}),
              1);
    EXPECT_EQ(rowsOf(archive, dayBefore), before);
    EXPECT_EQ(count(office.conn(), "SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = ?", {dayBefore}), 0);
    EXPECT_EQ(count(office.conn(), "SELECT COUNT(*) FROM CLIENT WHERE NUMBER = '2'"), 1);
    EXPECT_EQ(count(office.conn(), "SELECT COUNT(*) FROM VFXREF WHERE FILENO = ?", {dayBefore}), 1);
    EXPECT_EQ(count(archive, "SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ? AND STATUS = 'Archived'", {dayBefore}),
              1);

    // Back again: identical rows, the status "Closed", nothing left in the archive.
    const FileMove back = dearchiveFile(office.conn(), archive, dayBefore);
    EXPECT_EQ(back.outcome, FileMove::Outcome::Moved) << back.text.toStdString();
    EXPECT_EQ(rowsOf(office.conn(), dayBefore), before);
    EXPECT_EQ(status(dayBefore), "Closed");
    EXPECT_EQ(count(archive, "SELECT COUNT(*) FROM LEDGER"), 0);
    EXPECT_EQ(count(archive, "SELECT COUNT(*) FROM TFILE"), 0);
    // The archive no longer holds the file, so a second de-archive is refused.
    EXPECT_EQ(dearchiveFile(office.conn(), archive, dayBefore).outcome, FileMove::Outcome::Refused);
}

TEST_F(FileArchiveTest, AFailureInsideAFileMovesNothingOfIt)
{
    const QString f = number(7);
    closedFile(f, QDateTime(kStatement.addDays(-3), QTime(9, 0)));
    const QList<QVariantList> before = rowsOf(office.conn(), f);
    {
        // The archive refuses the last table of the move.
        db::Transaction t(archive, db::TxKind::Snapshot);
        // The exception is committed before the trigger that raises it is created.
        db::exec(t, "CREATE EXCEPTION NO_CHEQUES 'no cheques here'");
        t.commit();
        db::exec(t, "CREATE TRIGGER REFUSE_CHEQUE FOR CHEQUE BEFORE INSERT AS BEGIN EXCEPTION NO_CHEQUES; END");
        t.commit();
    }
    const ArchiveRun run = archiveClosedFiles(office.conn(), archive, kNow);
    EXPECT_EQ(run.moved, 0);
    EXPECT_TRUE(run.log.first().startsWith("File 7 was not moved:")) << run.log.first().toStdString();
    EXPECT_EQ(rowsOf(office.conn(), f), before);
    EXPECT_EQ(status(f), "Closed");
    // The archive rows written before the trigger fired are gone as well, so the file moves whole
    // or not at all.
    EXPECT_EQ(count(archive, "SELECT COUNT(*) FROM LEDGER"), 0);
    EXPECT_EQ(count(archive, "SELECT COUNT(*) FROM TXREF"), 0);
    EXPECT_EQ(count(archive, "SELECT COUNT(*) FROM TFILE"), 0);
}

TEST_F(FileArchiveTest, StopEndsTheRunBetweenFilesAndRestoreAllBringsEveryFileBack)
{
    for (int n = 11; n <= 13; ++n)
        closedFile(number(n), QDateTime(kStatement.addDays(-3), QTime(9, 0)));
    const ArchiveRun stopped =
        archiveClosedFiles(office.conn(), archive, kNow, [](int checked, int, int) { return checked < 2; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.moved, 2);
    EXPECT_EQ(status(number(13)), "Closed");

    // The check of that day's archive finds the file left behind and moves it.
    const ArchiveRun check = checkPreviousArchive(office.conn(), archive, kNow.date(), kNow);
    EXPECT_EQ(check.moved, 1);
    EXPECT_EQ(status(number(13)), "Archived");

    const ArchiveRun all = restoreAllArchivedFiles(office.conn(), archive, kNow);
    EXPECT_EQ(all.moved, 3);
    for (int n = 11; n <= 13; ++n)
        EXPECT_EQ(status(number(n)), "Closed");
    // Three files of three ledger rows each are back in the office.
    EXPECT_EQ(count(office.conn(), "SELECT COUNT(*) FROM LEDGER"), 9);
}

TEST(ArchiveDatabaseUpgrade, AnOldArchiveGainsTheFileTablesColumnForColumn)
{
    test::TempDatabase office;
    QTemporaryDir dir;
    db::ConnectParams p;
    p.database = dir.path() + "/old.fdb";
    p.dialect = 3;
    db::ConnectionPtr old = db::Connection::create(p);
    {
        db::Transaction t(old, db::TxKind::Snapshot);
        // The archive as older programs made it: the first two tables only.
        const QString script = db::archiveSchemaSql();
        // Cuts the current archive script at its marker comment, so only the tables before that
        // point are created.
        db::runScript(t, script.left(script.indexOf("/* Rows of archived files")));
    }
    db::upgradeArchiveDatabase(old);
    // A second upgrade on an archive already brought up to date must not fail.
    db::upgradeArchiveDatabase(old); // a second time finds nothing to add
    db::Transaction t(old, db::TxKind::ReadCommitted);
    for (const char* table : {"TFILE", "LEDGER", "TXREF", "RECEIPT", "CHEQUE"})
        EXPECT_FALSE(db::tableColumns(t, table).isEmpty()) << table;
    db::Transaction live(office.conn(), db::TxKind::ReadCommitted);
    // TFILE is only checked for existence. The four moving tables must match the live ones column
    // for column, as the rowsOf comparisons between the two databases require.
    for (const char* table : {"LEDGER", "TXREF", "RECEIPT", "CHEQUE"})
        EXPECT_EQ(db::tableColumns(t, table), db::tableColumns(live, table)) << table;
    t.commit();
    old->detach();
}
