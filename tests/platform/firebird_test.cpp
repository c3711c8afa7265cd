// The Firebird layer against real embedded databases: schema, two
// workstations and their row locks, the CONTROL lock, parameters.
#include "platform/db/control_lock.h"
#include "platform/db/schema.h"
#include "platform/security/password.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {

// The columns of every table, in order, as the schema must define them.
const std::vector<std::pair<QString, QString>> kExpectedColumns = {
    {"TFILE", "FILENUMBER FILEPREFIX MAINVCLIENT MAINVLASTNAME NOOFCLIENTS MAINPCLIENT MAINPLASTNAME NOOFPURCHASERS "
              "TRANCODE TRANDESCRIPTION FTYPE STAFF FILELOCATION DATE_OPENED DATE_CLOSED DATE_ARCHIVED OPENEDBY STATUS "
              "DATELASTMODIFIED FLOCATION IDENTITYNO REFERENCE FILETYPE CONTACTINITIALS"},
    {"VFXREF", "FILENO CLIENTNO NUMBER"},
    {"PFXREF", "FILENO CLIENTNO NUMBER"},
    {"LEDGER", "FILENUMBER SEQNO VORP LDATETIME LUSER REF PAYEE DETAILS DB_AMOUNT CR_AMOUNT LTYPE JNL"},
    {"TXREF", "TRUSTSEQ LREF"},
    {"RECEIPT", "RDATETIME RECEIPTNO FILENUMBER VORP PAIDBY DRAWER PARTICULARS BSB AMOUNT RTYPE CLEAR CLEAREDATBANK "
                "ACCEPT REXTERNAL BANKED EXTERNALORIGIN DEPOSITSLIPNO STATEMENTDATE BANKNAME BRANCHNAME"},
    {"TEMPRECEIPT", "AUTONUMBER RDATETIME FILENUMBER VORP PAIDBY DRAWER PARTICULARS BSB AMOUNT RTYPE CLEAR "
                    "CLEAREDATBANK ACCEPT REXTERNAL BANKED EXTERNALORIGIN DEPOSITSLIPNO STATEMENTDATE"},
    {"CHEQUE", "REF FILENUMBER DATETIME VORP CTYPE PAYEE DESCRIPTION STATEMENTDATE AMOUNT CLEAR CLEAREDATBANK CANCEL "
               "CANCELLED DATETIMECANCELLED CANCELLEDBYUSER ACCEPT CEXTERNAL DATEPRINTED EXTERNALORIGIN"},
    {"GENJNL", "FILENUMBER VORP JOURNALNO GDATETIME GUSER DESCRIPTION BFILENUMBER DB_AMOUNT CR_AMOUNT"},
    {"ESTATEMENT", "SDATETIME DESCRIPTION ACCEPT RECNO AMOUNT REF"},
    {"HLDACC", "ACCOUNTNUMBER SHORTNAME DESCRIPTION PAYMENTMETHOD PAYMENTINTERVAL NEXTPAYMENTDATE LASTPAYMENTDATE "
               "CONTACTTITLE CONTACTFIRSTNAME CONTACTSURNAME VOICE FAX EMAIL DATELASTMODIFIED"},
    {"LUSER", "USERCOUNT USERNAME UPASSWORD ACCESSLEVELS USERLINK DATETIMELASTLOGGEDON DATETIMELASTLOGGEDOFF "
              "DATETIMELASTSYNC DATETIMELASTPASSWORDCHG BRIEFCASESTATUS BRIEFCASEDIRECTORY MESSAGESUNREAD "
              "INTERNALEDITOR MSWORD LASTNAME FIRSTNAME PREFIX INITIALS BUSINESSTITLE EXTENSION MOBILE HOME FAX EMAIL "
              "DATELASTMODIFIED CONTACTINITIALS"},
    {"LETTER", "LETTERNUMBER LETTERGROUP LETTERNAME LETTERTEMPLATENAME NOVARS NOSKIPS DATELASTMODIFIED"},
    {"LGROUP", "GROUPDESCRIPTION TEMPLATESUBDIRECTORY DISPLAYTOUSER"},
    {"LVARS", "LETTERNUMBER LVARNUMBER FIELDDESCRIPTION TABLEDESC TABLENAME TBLVARNAME REFNO SUBREFNO"},
    {"LASSIGN", "FILENO CLIENTNO DATECREATED TIMECREATED LETTERNO LETTERGROUP LETTERNAME AUTHOR DATELASTMODIFY "
                "DATELASTPRINT DATELASTFAX DATELASTEMAIL LETTER"},
    {"FILENOTES", "FKEY FILENO NDATE SUBJECT AUTHOR UPDATEDBY PRIORITY STATUS ACTIONBY COMPLETED NOTES NTYPE "
                  "DATECOMPLETED PERCENTCOMPLETE DIARYTIME"},
    {"DOCTYPE", "DOCUMENT"},
    {"FILETYPE", "FILETYPE"},
    {"POSTCODE", "POSTCODE SUBURB STATE COUNTRY DATELASTMODIFIED"},
    {"INTEREST", "INTERESTNAME NARRATION MINBALANCE INTERESTRATE HOLDINGOFFSETT"},
    {"INTERESTPAYMENTS", "PAYMENTNAME INTERESTNAME NARRATION STARTDATE ENDDATE MINBALANCE TOTALINTEREST INTERESTRATE "
                         "HOLDINGOFFSETT DATESTAMP JOURNALNO APPLYTOFILETYPE REVERSED HOLDINGBALANCE INTERESTPOSTNO "
                         "RECSAFFECTED"},
    {"FEE", "FEENAME NARRATION FEEAMOUNT FEEOFFSETT APPLYAMT DIVIDEAMT TAX1HOLDING TAX1PERCENT TAX1NARRATION "
            "TAX2HOLDING TAX2PERCENT TAX2NARRATION TAX3HOLDING TAX3PERCENT TAX3NARRATION OVERDRAW"},
    {"FEERUN", "FEERUNNAME FEENAME NARRATION FEEOFFSET TOTALFEE FEETYPE FEEREFNO APPLYAMT DIVIDEAMT TAX1HOLDING "
               "TAX1TOTAL TAX1REFNO TAX2HOLDING TAX2TOTAL TAX2REFNO TAX3HOLDING TAX3TOTAL TAX3REFNO DATESTAMP "
               "APPLYTOFILETYPE REVERSED FEEPOSTNO RECSAFFECTED TOTALFEECOLLECTED"},
};

} // namespace

// Reads the catalogue of a fresh database and compares it with fixed expectations: the table
// names, the column order of each table, the generators and the SQL dialect. Any schema change
// must also update kExpectedColumns or the counts below.
TEST(Schema, TablesColumnsAndGeneratorsAreThoseOfTheOfficeDatabase)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadOnly);
    QStringList tables;
    // System tables (RDB$SYSTEM_FLAG not 0) and views (which carry RDB$VIEW_BLR) are left out.
    // TRIM removes the blank padding of Firebird's fixed-width name columns, and ORDER BY 1
    // returns the names sorted.
    for (const auto& r : queryRows(tx, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                       "WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"))
        tables << r[0].toString();
    QStringList expected = officeTables();
    expected << kMovePairTable; // the moves to the archive under way, not office data
    expected << kCancellationLinkTable; // added to older databases when the program connects
    // QStringList equality compares position by position, so the two appended names must be sorted
    // into place to match the ordered query.
    expected.sort();
    EXPECT_EQ(tables, expected);

    // Joining with single spaces puts each column list in the same form as the expected strings,
    // so both the names and their order are checked. The table name is printed on a mismatch.
    for (const auto& [table, cols] : kExpectedColumns)
        EXPECT_EQ(tableColumns(tx, table).join(' '), cols) << table.toStdString();
    // CONTROL and CLIENT are long: check their ends and lengths.
    const QStringList control = tableColumns(tx, "CONTROL");
    // For CONTROL only the two ends and the count of 94 are compared, not the names between them.
    EXPECT_EQ(control.first(), "COMPANYNAME");
    EXPECT_EQ(control.last(), "CLOSINGCASHBOOKBAL");
    EXPECT_EQ(control.size(), 94);
    const QStringList client = tableColumns(tx, "CLIENT");
    EXPECT_EQ(client.size(), 37);
    // For CLIENT the count of 37 is compared, and NOTES must sit at index 34, counting from zero.
    // The parameter test below stores binary bytes in that column.
    EXPECT_EQ(client.indexOf("NOTES"), 34);

    QStringList gens;
    // Uses the same filtering and trimming as for tables, here over the generators. Exactly the
    // two listed must exist.
    for (const auto& r : queryRows(tx, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                       "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"))
        gens << r[0].toString();
    EXPECT_EQ(gens, QStringList({"DOCUMENT_NO_GEN", "TEMPRECEIPT_NO_GEN"}));
    // MON$DATABASE reports the dialect of the attached database, and the office database must be
    // dialect 1.
    EXPECT_EQ(queryValue(tx, "SELECT MON$SQL_DIALECT FROM MON$DATABASE").toInt(), 1);
}

// All inserts run in one snapshot transaction that is never committed, so each duplicate is caught
// against a row this same transaction inserted. The transaction stays usable after each DbError,
// since the next insert succeeds.
TEST(Schema, UniqueNumbersAreEnforced)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::Snapshot);
    // The second LEDGER row differs only in FILENUMBER, so its failure shows that SEQNO alone must
    // be unique.
    exec(tx, "INSERT INTO LEDGER (SEQNO, FILENUMBER) VALUES (?, ?)", {1, "         1"});
    EXPECT_THROW(exec(tx, "INSERT INTO LEDGER (SEQNO, FILENUMBER) VALUES (?, ?)", {1, "         2"}), DbError);
    exec(tx, "INSERT INTO RECEIPT (RECEIPTNO) VALUES (?)", {"1"});
    EXPECT_THROW(exec(tx, "INSERT INTO RECEIPT (RECEIPTNO) VALUES (?)", {"1"}), DbError);
    exec(tx, "INSERT INTO CHEQUE (REF) VALUES (?)", {"000124"});
    EXPECT_THROW(exec(tx, "INSERT INTO CHEQUE (REF) VALUES (?)", {"000124"}), DbError);
    // Likewise for TRUSTSEQ alone: the second TXREF row changes only LREF.
    exec(tx, "INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (?, ?)", {1, "MR1"});
    EXPECT_THROW(exec(tx, "INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (?, ?)", {1, "MR2"}), DbError);
}

// Writes values of several types through bound parameters in one transaction and commits. It then
// reads them back through a second, read-committed transaction on the same connection.
TEST(Parameters, KeepBlanksQuotesAndEveryColumnType)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::Snapshot);
    // Holds quotes of both kinds and a semicolon followed by a statement. Bound as a parameter, it
    // must come back unchanged and match exactly in a WHERE clause.
    const QString quoted = "O'Brien \"Jim\"; DROP TABLE X";
    const QDateTime when(QDate(2026, 6, 30), QTime(23, 59, 59));
    // The literal holds a NUL byte. Building the QByteArray with an explicit length of sizeof
    // minus one keeps every byte after the NUL and drops only the terminator; the const char*
    // constructor alone would stop at the NUL.
    static constexpr char kRtf[] = "{\\rtf1 \x00\x01 binary}";
    const QByteArray blob(kRtf, sizeof kRtf - 1);
    ASSERT_TRUE(blob.endsWith(" binary}")); // the whole literal, nothing past its end
    // NOOFCLIENTS accepts 2.5 and returns 2.5, so the column keeps fractions. The file number is
    // padded to ten characters.
    exec(tx, "INSERT INTO TFILE (FILENUMBER, REFERENCE, NOOFCLIENTS, DATE_OPENED) VALUES (?, ?, ?, ?)",
         {"        12", quoted, 2.5, when});
    // A null QString is written as SQL NULL: reading LETTERNAME back gives an invalid QVariant,
    // not an empty string.
    exec(tx, "INSERT INTO LETTER (LETTERNUMBER, NOVARS, LETTERNAME) VALUES (?, ?, ?)", {7, 3, QString()});
    exec(tx, "INSERT INTO CLIENT (NUMBER, NOTES) VALUES (?, ?)", {"         1", blob});
    // Committed so that the separate read transaction sees the rows.
    tx.commit();

    Transaction rd(db.conn(), TxKind::ReadCommitted);
    const auto rows = queryRows(rd, "SELECT FILENUMBER, REFERENCE, NOOFCLIENTS, DATE_OPENED FROM TFILE WHERE FILENUMBER = ?",
                                {"        12"});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), "        12");
    EXPECT_EQ(rows[0][1].toString(), quoted);
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 2.5);
    EXPECT_EQ(rows[0][3].toDateTime(), when);
    EXPECT_EQ(queryValue(rd, "SELECT COUNT(*) FROM TFILE WHERE REFERENCE = ?", {quoted}).toInt(), 1);
    // "12" unpadded is another file number.
    EXPECT_EQ(queryValue(rd, "SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?", {"12"}).toInt(), 0);
    EXPECT_EQ(queryValue(rd, "SELECT NOVARS FROM LETTER WHERE LETTERNUMBER = ?", {7}).toInt(), 3);
    EXPECT_FALSE(queryValue(rd, "SELECT LETTERNAME FROM LETTER").isValid());
    // Equality with blob shows that the NUL and every byte after it reached the database and came
    // back.
    EXPECT_EQ(queryValue(rd, "SELECT NOTES FROM CLIENT").toByteArray(), blob);
}

// Two attachments to one database act as two workstations. One takes a row lock with SELECT ...
// WITH LOCK, and the other must get LockConflict, both for a locking select and for an update.
TEST(Locks, TwoWorkstationsAndOneRow)
{
    test::TempDatabase db;
    auto other = db.attachAnother();
    {
        Transaction tx(db.conn(), TxKind::Snapshot);
        exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, ?)", {"         1", "Open"});
        tx.commit();
    }
    Transaction holder(db.conn(), TxKind::ReadCommitted);
    // exec yields 1, for the one matching row that is now locked.
    EXPECT_EQ(exec(holder, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {"         1"}), 1);

    Transaction second(other, TxKind::ReadCommitted);
    EXPECT_THROW(exec(second, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {"         1"}),
                 LockConflict);
    // Each conflict is followed by a rollback, and the same Transaction object then serves the
    // next statement.
    second.rollback();
    EXPECT_THROW(exec(second, "UPDATE TFILE SET STATUS = ? WHERE FILENUMBER = ?", {"Closed", "         1"}),
                 LockConflict);
    second.rollback();
    // Reading a locked row does not fail.
    EXPECT_EQ(queryValue(second, "SELECT STATUS FROM TFILE WHERE FILENUMBER = ?", {"         1"}).toString(), "Open");
    second.rollback();

    // Once holder commits, its lock is released, and the same locking select from the other
    // attachment now succeeds.
    holder.commit();
    EXPECT_EQ(exec(second, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {"         1"}), 1);
}

// editControlRow is called as (transaction, attempts, wait in milliseconds, callback), and the
// callback runs between attempts with that wait. Both outcomes are driven through it: the lock
// stays held the whole time, and the lock is released part way through.
TEST(Locks, EditControlRowRetriesInFreshTransactions)
{
    test::TempDatabase db;
    auto other = db.attachAnother();
    Transaction mine(db.conn(), TxKind::Snapshot);

    // Held throughout: three attempts, two waits, then failure and nothing held.
    {
        Transaction holder(other, TxKind::Snapshot);
        // holder takes the CONTROL row with one attempt and no wait. This is an ASSERT because the
        // rest of the block depends on that lock.
        ASSERT_TRUE(editControlRow(holder, 1, 0));
        std::vector<int> waits;
        // Worked case: all 3 attempts fail, so the callback runs between them 3 - 1 = 2 times,
        // each time with 500.
        auto row = editControlRow(mine, 3, 500, [&](int ms) { waits.push_back(ms); });
        EXPECT_FALSE(row);
        EXPECT_EQ(waits, std::vector<int>({500, 500}));
        // After the final failure mine is no longer active, so the caller holds neither a lock nor
        // a snapshot.
        EXPECT_FALSE(mine.active());
        // Rolled back so the next block starts with CONTROL free and LASTTRUSTSEQNO still 0.
        holder.rollback();
    }
    // The holder raises a counter and commits during the attempts: a retry
    // inside the first snapshot would fail; a fresh transaction succeeds and
    // reads the committed counter.
    {
        Transaction holder(other, TxKind::Snapshot);
        ASSERT_TRUE(editControlRow(holder, 1, 0));
        // An uncommitted change from 0 to 1, made while holder still has the row, so the first
        // attempt by mine fails.
        exec(holder, "UPDATE CONTROL SET LASTTRUSTSEQNO = LASTTRUSTSEQNO + 1");
        int calls = 0;
        // The first wait commits holder. A count of 1 afterwards means the second attempt
        // succeeded.
        auto row = editControlRow(mine, 3, 500, [&](int) {
            if (++calls == 1)
                holder.commit();
        });
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value("LASTTRUSTSEQNO").toInt(), 1);
        EXPECT_EQ(calls, 1);
        // On success mine stays active and keeps the row until the rollback below.
        EXPECT_TRUE(mine.active());
        mine.rollback();
    }
}

// Checks the seed of a new database: one CONTROL row whose two version columns equal the build's
// QUILLMAR_VERSION and whose counters start at 0, and a single Administrator user.
TEST(CreateDatabase, SeedsControlAndAnAdministratorWithAHashedPassword)
{
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadOnly);
    EXPECT_EQ(queryValue(tx, "SELECT COUNT(*) FROM CONTROL").toInt(), 1);
    const auto control = readControlRow(tx);
    EXPECT_EQ(control["CURRENTEXEVERSION"].toString(), QUILLMAR_VERSION);
    EXPECT_EQ(control["CURRENTDBVERSION"].toString(), QUILLMAR_VERSION);
    EXPECT_EQ(control["LASTTRUSTSEQNO"].toInt(), 0);
    EXPECT_EQ(control["EASYSETUPCOMPLETE"].toInt(), 0);
    const auto users = queryRows(tx, "SELECT USERNAME, UPASSWORD, ACCESSLEVELS FROM LUSER");
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0][0].toString(), "Administrator");
    EXPECT_EQ(users[0][2].toString(), "11111");
    // The stored password must differ from the plain text and not contain it. It must verify only
    // for the right password.
    const QString stored = users[0][1].toString();
    EXPECT_NE(stored, test::kAdminPassword);
    EXPECT_FALSE(stored.contains(test::kAdminPassword));
    EXPECT_TRUE(security::verifyPassword(test::kAdminPassword, stored));
    EXPECT_FALSE(security::verifyPassword("wrong", stored));
}

// Runs quillmar-createdb as a child process, waiting up to 60000 ms per run. On the first run
// stderr is printed if the exit code is not 0.
TEST(CreateDatabase, ToolRefusesAnExistingPathAndLeavesNoHalfMadeFile)
{
    const QString tool = QStringLiteral(QUILLMAR_BINARY_DIR "/quillmar-createdb");
    QTemporaryDir dir;
    QFile pw(dir.filePath("pw"));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    // The file ends with a newline, yet the password that verifies is s3cret, so the line end is
    // not part of the password.
    pw.write("s3cret\n");
    pw.close();

    const QString path = dir.filePath("new.fdb");
    QProcess p;
    p.start(tool, {path, "--admin-password-file", pw.fileName()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    {
        // Only the path is set, and the other connection parameters keep their defaults. The block
        // ends the transaction and connection objects before the tool runs again.
        ConnectParams cp;
        cp.database = path;
        auto c = Connection::attach(cp);
        Transaction tx(c, TxKind::ReadOnly);
        const QString stored = queryValue(tx, "SELECT UPASSWORD FROM LUSER").toString();
        EXPECT_TRUE(security::verifyPassword("s3cret", stored));
    }
    // Again on the same path: refused, the file untouched.
    const auto size = QFileInfo(path).size();
    p.start(tool, {path, "--admin-password-file", pw.fileName()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("already exists"));
    EXPECT_EQ(QFileInfo(path).size(), size);
    // A folder that does not exist: refused, nothing made.
    const QString bad = dir.filePath("missing/folder/x.fdb");
    p.start(tool, {bad, "--admin-password-file", pw.fileName()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(bad));
}

// --archive takes no password file. The result is checked by attaching with dialect 3 and finding
// the five live tables and the RECEIPTNO key on RECEIPT.
TEST(CreateDatabase, ToolMakesAnArchiveDatabaseWithTheLiveKeys)
{
    const QString tool = QStringLiteral(QUILLMAR_BINARY_DIR "/quillmar-createdb");
    QTemporaryDir dir;
    const QString path = dir.filePath("archive.fdb");
    QProcess p;
    p.start(tool, {"--archive", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().contains("Created the archive database"));
    {
        ConnectParams cp;
        cp.database = path;
        cp.dialect = 3;
        auto c = Connection::attach(cp);
        Transaction tx(c, TxKind::ReadOnly);
        for (const char* table : {"TFILE", "LEDGER", "TXREF", "RECEIPT", "CHEQUE"})
            EXPECT_FALSE(tableColumns(tx, table).isEmpty()) << table;
        EXPECT_EQ(tableKey(tx, "RECEIPT"), QStringList{"RECEIPTNO"});
        // Commit and detach end the attachment before the tool runs on the same path again.
        tx.commit();
        c->detach();
    }
    // Never over an existing file; a stray argument is a usage error.
    const auto size = QFileInfo(path).size();
    p.start(tool, {"--archive", path});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_EQ(QFileInfo(path).size(), size);
    p.start(tool, {"--archive", path, "extra"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Exit code 2 is expected for the stray argument, unlike the other refusals, which check only
    // for a nonzero code.
    EXPECT_EQ(p.exitCode(), 2);
}

// Each case writes a different password file and creates a new database. It then checks which
// password verifies and which user owns CONTROL.
TEST(CreateDatabase, ToolKeepsThePasswordLineWholeAndTakesTheDatabaseUserFromTheSecretsFile)
{
    const QString tool = QStringLiteral(QUILLMAR_BINARY_DIR "/quillmar-createdb");
    QTemporaryDir dir;
    // The database credentials as the program reads them: the protected settings file only.
    QFile secrets(dir.filePath("quillmar-secrets.ini"));
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    // An INI file with Windows line ends that names the database user OFFICEOWNER. It is then made
    // readable and writable by its owner only.
    secrets.write("[Database]\r\nUser=OFFICEOWNER\r\nPassword=fromthefile\r\n");
    secrets.close();
    ASSERT_TRUE(secrets.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The child gets the test's environment with QUILLMAR_INI_DIR set to the secrets folder, a
    // QUILLMAR_DB_PASSWORD that differs from the file's, and no QUILLMAR_ADMIN_PASSWORD.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLMAR_INI_DIR", dir.path());
    env.insert("QUILLMAR_DB_PASSWORD", "fromtheenvironment");
    env.remove("QUILLMAR_ADMIN_PASSWORD");

    struct Case {
        const char* name;
        QByteArray file;
        QString password;
    };
    // Traced: the first file keeps both outer blanks and loses its newline. The second loses CR
    // and LF but keeps the leading tab and trailing blank. The third keeps its first line only.
    const std::vector<Case> cases = {
        {"blanks at both ends", "  s3 cret  \n", "  s3 cret  "},
        {"a Windows line end", "\ts3cret \r\n", "\ts3cret "},
        {"only the first line", "s3cret\nsecond line\n", "s3cret"},
    };
    int n = 0;
    for (const Case& c : cases) {
        QFile pw(dir.filePath("pw"));
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        pw.write(c.file);
        pw.close();
        // Each case gets a new name (new1.fdb, new2.fdb, new3.fdb), since the tool refuses a path
        // that exists.
        const QString path = dir.filePath(QStringLiteral("new%1.fdb").arg(++n));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, {path, "--admin-password-file", pw.fileName()});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << c.name << p.readAllStandardError().toStdString();
        ConnectParams cp;
        cp.database = path;
        auto conn = Connection::attach(cp);
        Transaction tx(conn, TxKind::ReadOnly);
        const QString stored = queryValue(tx, "SELECT UPASSWORD FROM LUSER").toString();
        EXPECT_TRUE(security::verifyPassword(c.password, stored)) << c.name;
        // Applies only where the password has outer blanks or tabs: the trimmed form must then
        // fail, which shows they are stored as part of the password. The third case equals its
        // trimmed form and is skipped.
        if (c.password != c.password.trimmed()) {
            EXPECT_FALSE(security::verifyPassword(c.password.trimmed(), stored)) << c.name;
        }
        // The embedded engine makes the attaching user the owner.
        EXPECT_EQ(queryValue(tx, "SELECT RDB$OWNER_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CONTROL'")
                      .toString()
                      .trimmed(),
                  "OFFICEOWNER")
            << c.name;
    }

    // A secrets file others can read is refused, as by the program, and nothing is made.
    ASSERT_TRUE(secrets.setPermissions(secrets.permissions() | QFileDevice::ReadOther));
    // pw still holds the third case's two lines, an input that worked above, so the refusal comes
    // from the secrets file's permissions alone.
    const QString refused = dir.filePath("refused.fdb");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool, {refused, "--admin-password-file", dir.filePath("pw")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("Nothing was created"));
    EXPECT_FALSE(QFileInfo::exists(refused));
}

// Traced, splitScript gives four statements. First comes CREATE TABLE, then the INSERT with 'a;b'
// whole and its block comment gone, then the procedure ending at ^ with its inner ; kept, and last
// the SELECT without a terminator. The line comment and the SET TERM lines yield no statement of
// their own.
TEST(Script, SplitsOnTerminatorsOutsideQuotesAndComments)
{
    const QString script = "-- comment; here\nCREATE TABLE A (X VARCHAR(5));\n/* block; */ INSERT INTO A VALUES ('a;b');\n"
                           "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\nSELECT 1 FROM RDB$DATABASE;";
    const QStringList parts = splitScript(script);
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[1], "INSERT INTO A VALUES ('a;b')");
    EXPECT_EQ(parts[2], "CREATE PROCEDURE P AS BEGIN EXIT; END");
}

// Both transactions share conn and its cache of prepared statements. The cache is observed through
// cachedStatementCount.
TEST(PreparedStatements, AreReusedAcrossTransactionsAndWhileInUse)
{
    test::TempDatabase db;
    auto conn = db.conn();
    Transaction a(conn, TxKind::ReadCommitted);
    Transaction b(conn, TxKind::Snapshot);
    const QString insert = "INSERT INTO TFILE (FILENUMBER, NOOFCLIENTS, STATUS) VALUES (?, ?, ?)";
    const int before = conn->cachedStatementCount();
    // The same text with values of other types, and NULLs, each time.
    exec(a, insert, {"         1", 2.5, "Open"});
    exec(a, insert, {"         2", QVariant(), QString()});
    exec(a, insert, {"         3", 4, "Closed"});
    // Three runs of one text, with integer, double, NULL and string values, add a single cached
    // statement: before + 1.
    EXPECT_EQ(conn->cachedStatementCount(), before + 1);
    a.commit();
    const QString select = "SELECT FILENUMBER, NOOFCLIENTS, STATUS FROM TFILE ORDER BY FILENUMBER";
    const QList<QVariantList> expected = {
        {"         1", 2.5, "Open"}, {"         2", QVariant(), QVariant()}, {"         3", 4.0, "Closed"}};
    EXPECT_EQ(queryRows(b, select), expected);

    // Run again in another transaction while its first use still has its cursor open.
    Statement outer(a, select);
    outer.execute();
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(queryRows(b, select), expected);
    EXPECT_EQ(queryRows(a, select), expected);
    QList<QVariantList> rest;
    while (outer.next())
        rest << outer.row();
    EXPECT_EQ(rest, expected.mid(1));

    // A cursor left open when its transaction ends spoils nothing for the next user.
    {
        Statement open(a, select);
        open.execute();
        ASSERT_TRUE(open.next());
        a.commit();
    }
    EXPECT_EQ(queryRows(a, select), expected);
    EXPECT_EQ(queryRows(b, select), expected);
}

// After SCRATCH is used through exec and queryValue, its statements stay cached past the commit,
// leaving the count above 0. DROP TABLE must still succeed through runScript.
TEST(PreparedStatements, AreDroppedBeforeDdlAndWhenTheAttachmentCloses)
{
    test::TempDatabase db;
    auto conn = db.conn();
    Transaction tx(conn, TxKind::ReadCommitted);
    runScript(tx, "CREATE TABLE SCRATCH (X INTEGER)");
    exec(tx, "INSERT INTO SCRATCH (X) VALUES (?)", {1});
    EXPECT_EQ(queryValue(tx, "SELECT X FROM SCRATCH").toInt(), 1);
    tx.commit();
    EXPECT_GT(conn->cachedStatementCount(), 0);
    // The prepared statements would keep the table in use.
    EXPECT_NO_THROW(runScript(tx, "DROP TABLE SCRATCH"));
    // The same SELECT text now fails with DbError because the table is gone. The rollback ends
    // that failed transaction before the object is used again.
    EXPECT_THROW(queryValue(tx, "SELECT X FROM SCRATCH"), DbError);
    tx.rollback();

    EXPECT_EQ(queryValue(tx, "SELECT COUNT(*) FROM CONTROL").toInt(), 1);
    tx.commit();
    EXPECT_GT(conn->cachedStatementCount(), 0);
    // Detaching empties the cache, taking the count from above 0 to 0.
    conn->detach();
    EXPECT_EQ(conn->cachedStatementCount(), 0);
}
