// Reading statement files with the office's statement layout: good
// files, the first bad line by its number, the layout's own JSON, and
// the lines stored in ESTATEMENT in one transaction.
#include "engine/statement_import.h"
#include "support/money_printer.h"
#include "support/temp_database.h"
#include "support/test_clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace qm;
using namespace qm::trust;

namespace {

// Midnight on the given day, the time a date-only statement line is stored with.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }

StatementLayout withHeading()
{
    StatementLayout s;
    // One heading line is skipped. The first cases show the remaining defaults: comma-separated,
    // five columns in the order No, Date, Description, Ref, Amount, dates as dd/MM/yyyy, and
    // debits negative.
    s.headerLines = 1;
    return s;
}

} // namespace

TEST(StatementImport, GoodFiles)
{
    StatementLayout positive;
    positive.delimiter = QLatin1Char(';');
    positive.columns = 4;
    // Field 0 means the field is not in the file. Without recNo, lines are numbered 1, 2 in file
    // order. Without description, each line's description is empty.
    positive.recNo = 0;
    positive.date = 4;
    positive.description = 0;
    positive.reference = 1;
    positive.amount = 2;
    positive.dateFormat = QStringLiteral("yyyy-MM-dd");
    // Amounts change sign, so the debit 45.10 is stored as -4510 cents and the credit -20 as 2000.
    positive.debitsPositive = true;

    struct Case {
        const char* name;
        StatementLayout layout;
        QString text;
        std::vector<ImportedStatementLine> want;
    };
    // The first case shows a CRLF file with a skipped blank line, a quoted comma kept in the
    // description, a doubled quote read as one quote, and "-$1,250.50" read as -125050 cents. The
    // empty reference becomes "".
    const Case cases[] = {
        {"heading, quotes, CRLF, blank line",
         withHeading(),
         "No,Date,Description,Ref,Amount\r\n"
         "7,02/03/2026,\"Cheque, J Smith\",100123,\"-$1,250.50\"\r\n"
         "\r\n"
         "8,03/03/2026,\"Deposit \"\"B\"\"\",,300\r\n",
         {{7, day(2026, 3, 2), "Cheque, J Smith", "100123", Money::cents(-125050)},
          {8, day(2026, 3, 3), "Deposit \"B\"", "", Money::cents(30000)}}},
        {"debits positive, no line numbers, other order",
         positive,
         "100124;45.10;x;2026-03-09\n200;-20;y;2026-03-10",
         {{1, day(2026, 3, 9), "", "100124", Money::cents(-4510)},
          {2, day(2026, 3, 10), "", "200", Money::cents(2000)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatementParse p = parseStatement(c.text, c.layout);
        EXPECT_TRUE(p.ok()) << p.error.toStdString();
        EXPECT_EQ(p.lines, c.want);
    }
}

TEST(StatementImport, FirstBadLineByNumber)
{
    const QString good = QStringLiteral("1,02/03/2026,a,100,-1.00\n");
    struct Case {
        const char* name;
        QString text;
        int badLine;
        QString error;
    };
    const Case cases[] = {
        {"bad date", "heading\n" + good + "2,31/02/2026,b,101,-2.00\n3,xx,c,102,-3.00\n", 3,
         "Line 3: \"31/02/2026\" is not a date in the form dd/MM/yyyy."},
        {"negative year", "heading\n" + good + "2,01/02/-2024,b,101,-2.00\n", 3,
         "Line 3: \"01/02/-2024\" is not a date between the years 1 and 9999."},
        {"too few columns", "heading\n" + good + good + "3,02/03/2026,c,-3.00\n", 4,
         "Line 4: 4 columns where the layout has 5."},
        {"too many columns", "heading\n" + good + "2,02/03/2026,b,101,-2.00,x\n", 3,
         "Line 3: 6 columns where the layout has 5."},
        {"bad amount", "heading\n" + good + "2,02/03/2026,b,101,-2.001\n", 3, "Line 3: \"-2.001\" is not an amount."},
        {"bad line number", "heading\nA,02/03/2026,b,101,-2.00\n", 2, "Line 2: \"A\" is not a line number."},
        {"open quote", "heading\n" + good + "2,02/03/2026,\"b,101,-2.00\n", 3, "Line 3: a double quote is not closed."},
        {"reference too long", "heading\n2,02/03/2026,b,123456789012345678901,-2.00\n", 2,
         "Line 2: the reference \"123456789012345678901\" is longer than 20 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatementParse p = parseStatement(c.text, withHeading());
        EXPECT_FALSE(p.ok());
        EXPECT_EQ(p.badLine, c.badLine);
        EXPECT_EQ(p.error, c.error);
        // A refused file yields no lines at all.
        EXPECT_TRUE(p.lines.empty());
    }
}

TEST(StatementImport, LayoutRoundTripAndRefusals)
{
    StatementLayout s = withHeading();
    s.delimiter = QLatin1Char('\t');
    s.debitsPositive = true;
    EXPECT_EQ(StatementLayout::fromJson(s.toJson()), s);

    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {"not json", "This is not a statement layout."},
        {R"({"amount": 0})", "The date and the amount must be in the file."},
        {R"({"columns": 3})", "Every field number must lie between 0 and the number of columns."},
        {R"({"delimiter": ";;"})", "The delimiter must be one character other than a double quote."},
        {R"({"debits": "minus"})", "\"debits\" must be \"negative\" or \"positive\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        QString error;
        EXPECT_FALSE(StatementLayout::fromJson(c.json, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(StatementImport, FileLinesStoredInEStatement)
{
    test::TempDatabase db;
    const QString path = db.dir() + "/statement.csv";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("No,Date,Description,Ref,Amount\n1,31/03/2026,Cheque,100,-12.34\n2,31/03/2026,Deposit,,56.78\n");
    f.close();

    const StatementParse p = readStatementFile(path, withHeading());
    ASSERT_TRUE(p.ok()) << p.error.toStdString();
    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    // The lines are stored with ACCEPT 'F'. The empty reference is stored as NULL, and amounts
    // read back as numbers such as -12.34.
    ImportStatementLines(tx, p.lines);
    tx.commit();
    EXPECT_EQ(db::queryRows(tx, "SELECT RECNO, SDATETIME, DESCRIPTION, REF, AMOUNT, ACCEPT FROM ESTATEMENT ORDER BY RECNO"),
              (QList<QVariantList>{{1, day(2026, 3, 31), "Cheque", "100", -12.34, "F"},
                                   {2, day(2026, 3, 31), "Deposit", QVariant(), 56.78, "F"}}));

    // A missing file is refused by the read, the same as a bad line.
    EXPECT_FALSE(readStatementFile(db.dir() + "/missing.csv", withHeading()).ok());
}

// A second statement read without "Clear Statement" goes after the first:
// its lines are numbered on from the last line there, unless the bank's
// own numbers already follow it.
TEST(StatementImport, ASecondStatementIsNumberedAfterTheLinesAlreadyThere)
{
    test::TempDatabase db;
    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    const auto line = [](int recNo, const char* ref, double amount) {
        return ImportedStatementLine{recNo, day(2026, 3, 31), QStringLiteral("Cheque"), QString::fromLatin1(ref),
                                     Money::fromDouble(amount)};
    };
    // Commits before reading back, so each check sees the import just made.
    const auto stored = [&] {
        tx.commit();
        return db::queryRows(tx, "SELECT RECNO, REF FROM ESTATEMENT ORDER BY RECNO, REF");
    };
    ImportStatementLines(tx, {line(1, "100", -10), line(2, "101", -20)});
    EXPECT_EQ(stored(), (QList<QVariantList>{{1, "100"}, {2, "101"}}));

    // The next statement numbers its lines from 1 again.
    ImportStatementLines(tx, {line(1, "102", -30), line(2, "103", -40), line(3, "104", -50)});
    EXPECT_EQ(stored(), (QList<QVariantList>{{1, "100"}, {2, "101"}, {3, "102"}, {4, "103"}, {5, "104"}}));

    // A bank that numbers on across statements keeps its numbers.
    ImportStatementLines(tx, {line(9, "105", -60), line(10, "106", -70)});
    EXPECT_EQ(stored(), (QList<QVariantList>{{1, "100"}, {2, "101"}, {3, "102"}, {4, "103"}, {5, "104"}, {9, "105"},
                                           {10, "106"}}));

    // After Clear Statement the file's own numbers are used again.
    ClearStatement(tx);
    ImportStatementLines(tx, {line(1, "107", -80)});
    EXPECT_EQ(stored(), (QList<QVariantList>{{1, "107"}}));
}

namespace {

ImportedStatementLine lineNo(int recNo, const char* ref)
{
    return ImportedStatementLine{recNo, day(2026, 3, 31), QStringLiteral("Cheque"), QString::fromLatin1(ref),
                                 Money::fromDouble(-10)};
}

} // namespace

// Numbers a file repeats, or that would pass the largest number the column
// holds: the file is numbered on, or refused whole.
TEST(StatementImport, RepeatedNumbersAreNumberedOnAndTheLastNumberIsNeverPassed)
{
    // The table's number column reaches std::numeric_limits<int>::max(). A table ending at kMax -
    // 1 takes one more line at kMax. One already at kMax refuses the next file with
    // kStatementNumbersFull.
    constexpr int kMax = std::numeric_limits<int>::max();
    const struct {
        const char* name;
        std::vector<ImportedStatementLine> there, file;
        QList<QVariantList> stored; // RECNO, REF; empty: refused with kStatementNumbersFull
    } cases[] = {
        {"a file repeats its own numbers", {}, {lineNo(5, "a"), lineNo(5, "b"), lineNo(6, "c")},
         {{1, "a"}, {2, "b"}, {3, "c"}}},
        {"a repeat after lines already there", {lineNo(1, "x")}, {lineNo(7, "a"), lineNo(7, "b")},
         {{1, "x"}, {2, "a"}, {3, "b"}}},
        {"the file's own last number", {}, {lineNo(kMax - 1, "a"), lineNo(kMax, "b")},
         {{kMax - 1, "a"}, {kMax, "b"}}},
        {"numbered on up to the last number", {lineNo(kMax - 1, "x")}, {lineNo(1, "a")},
         {{kMax - 1, "x"}, {kMax, "a"}}},
        {"numbered on past it", {lineNo(kMax, "x")}, {lineNo(1, "a")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database for each case, so stored rows never carry over between cases.
        test::TempDatabase db;
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        if (!c.there.empty())
            ImportStatementLines(tx, c.there);
        tx.commit();
        const auto before = db::queryRows(tx, "SELECT RECNO, REF FROM ESTATEMENT ORDER BY RECNO");
        tx.commit();
        // A case that expects rows must import without throwing. A refusal must roll back and
        // leave exactly the rows found before.
        try {
            ImportStatementLines(tx, c.file);
            tx.commit();
            EXPECT_FALSE(c.stored.isEmpty());
        } catch (const db::DbError& e) {
            tx.rollback();
            EXPECT_TRUE(c.stored.isEmpty()) << e.text().toStdString();
            EXPECT_EQ(e.text(), kStatementNumbersFull);
        }
        EXPECT_EQ(db::queryRows(tx, "SELECT RECNO, REF FROM ESTATEMENT ORDER BY RECNO"),
                  c.stored.isEmpty() ? before : c.stored);
        tx.commit();
    }
}

// Two workstations read statements at once: the second meets the first's
// lock while the first's lines are not yet committed, says so, and reading
// again afterwards numbers its lines after the first's.
TEST(StatementImport, TwoWorkstationsReadingAtOnceNeverShareANumber)
{
    test::TempDatabase db;
    db::ConnectionPtr other = db.attachAnother();
    db::Transaction first(db.conn(), db::TxKind::ReadCommitted);
    db::Transaction second(other, db::TxKind::ReadCommitted);
    // Records the waits rather than sleeping, so the lock's retry delays can be checked without
    // slowing the test.
    RecordingSleeper sleeper;
    Sleeper::install(&sleeper);
    ImportStatementLines(first, {lineNo(1, "a"), lineNo(2, "b")});
    try {
        // The first import's lines are still uncommitted. The second import records two waits of
        // 500 and then fails with kStatementImportLocked.
        ImportStatementLines(second, {lineNo(1, "c"), lineNo(2, "d")});
        second.commit();
        ADD_FAILURE() << "the second statement was read while the first was being read";
    } catch (const db::DbError& e) {
        second.rollback();
        EXPECT_EQ(e.text(), kStatementImportLocked);
    }
    EXPECT_EQ(sleeper.waits, (std::vector<int>{500, 500}));
    first.commit();
    ImportStatementLines(second, {lineNo(1, "c"), lineNo(2, "d")});
    second.commit();
    // Removes the recording sleeper before the test ends.
    Sleeper::install(nullptr);
    EXPECT_EQ(db::queryRows(first, "SELECT RECNO, REF FROM ESTATEMENT ORDER BY RECNO, REF"),
              (QList<QVariantList>{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}));
    first.commit();
    other->detach();
}
