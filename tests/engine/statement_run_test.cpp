// The statement run's rules: the checks in their order, which open files a
// choice of type and range selects on a real database, and the parameters
// of one file's statement (clients, a holding account, the opening balance
// at the end of the day before the period), run through Statement.rpt.
#include "engine/ext_trust_account_functions.h"
#include "engine/statement_run.h"
#include "platform/report/report_runner.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

StatementRequest goodRequest()
{
    StatementRequest r;
    r.from = QDate(2024, 7, 1);
    r.to = QDate(2024, 7, 31);
    r.heading = QStringLiteral("Trust Statement");
    r.printer = QStringLiteral("Laser");
    return r;
}

// Builds a request that passes every check: both dates, a heading and a printer, with the taxes
// left at their defaults. Each check case starts from it and changes only one thing.
TEST(StatementRunCheck, FirstFailingCheckInOrder)
{
    // The cases pin down the order of the checks, because statementRunCheck reports only the first
    // failure. "no From (and no To)" clears both dates but expects the From text, so From is
    // checked before To. Likewise a blank heading wins over a blank printer.
    const struct {
        const char* name;
        std::function<void(StatementRequest&)> change;
        const char* text; // nullptr: passes
    } cases[] = {
        {"all given", [](StatementRequest&) {}, nullptr},
        {"no From (and no To)", [](StatementRequest& r) { r.from = r.to = QDate(); }, "Please select a From Date!"},
        {"no To", [](StatementRequest& r) { r.to = QDate(); }, "Please select a To Date!"},
        {"blank heading and printer", [](StatementRequest& r) { r.heading = r.printer = "  "; },
         "Please enter a Statement Heading"},
        {"blank printer", [](StatementRequest& r) { r.printer = " "; },
         "Please select a Printer to print your Statements to!"},
        {"tax 2 without account", [](StatementRequest& r) { r.taxes[1] = {true, "", "", "GST"}; },
         "You have selected Tax 2 to show but not chosen a Holding Account, please rectify"},
        {"tax 3 with a blank narration", [](StatementRequest& r) { r.taxes[2] = {true, "H3", "Duty", "  "}; },
         "You have selected Tax 3 to show but not entered a Tax narration, please rectify"},
        {"tax 1 before tax 2",
         [](StatementRequest& r) {
             // Tax 1 lacks a narration and Tax 2 lacks a holding account, and Tax 1's message is
             // the one reported. So the taxes are checked in index order, with each tax checked in
             // full before the next.
             r.taxes[0] = {true, "H2", "GST", ""};
             r.taxes[1] = {true, "", "", ""};
         },
         "You have selected Tax 1 to show but not entered a Tax narration, please rectify"},
        {"unticked tax is not checked", [](StatementRequest& r) { r.taxes[0] = {false, "", "", ""}; }, nullptr},
    };
    // A fresh good request for each case, so one change never leaks into the next case.
    for (const auto& c : cases) {
        StatementRequest r = goodRequest();
        c.change(r);
        const auto got = statementRunCheck(r);
        // value_or("(passes)") turns an unexpected pass into readable text in the failure output.
        if (c.text)
            EXPECT_EQ(got.value_or("(passes)"), QString::fromUtf8(c.text)) << c.name;
        else
            EXPECT_FALSE(got.has_value()) << c.name << ": " << got.value_or("").toStdString();
    }
}

// The first argument that is not blank wins and comes back trimmed. Blank means empty or only
// spaces, and when all three are blank the result is an empty text.
TEST(StatementPrinter, FieldThenWorkstationThenOffice)
{
    EXPECT_EQ(statementPrinter(" Field ", "Station", "Office"), "Field");
    EXPECT_EQ(statementPrinter("  ", " Station ", "Office"), "Station");
    EXPECT_EQ(statementPrinter("", "", " Office "), "Office");
    EXPECT_EQ(statementPrinter("", "", ""), "");
}

// Each sql call runs in its own snapshot transaction and commits, so the rows are visible to any
// transaction a test opens afterward.
class StatementRunDb : public ::testing::Test {
protected:
    test::TempDatabase db;

    void sql(const QString& s, const QVariantList& p = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        db::exec(tx, s, p);
        tx.commit();
    }
    // File numbers are stored right-aligned in ten characters, so callers pass them padded as in
    // the calls below.
    void file(const QString& number, const QString& status, const QString& type)
    {
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES (?, ?, ?)", {number, status, type});
    }
};

TEST_F(StatementRunDb, SelectionByTypeAndRange)
{
    file("        20", "Open", "B");
    file("       100", "Open", "A");
    file("       150", "Closed", "A");
    file("       199", "Open", "B");
    file("       200", "Archived", "B");
    file("      1000", "Open", "A");
    // Each case gives a type, a From and a To, and lists the open files expected in ascending
    // numeric order.
    const struct {
        const char* type;
        const char* from;
        const char* to;
        QStringList files; // trimmed
    } cases[] = {
        {"", "", "", {"20", "100", "199", "1000"}},
        {"A", "", "", {"100", "1000"}},
        {"A", "", "200", {"100", "1000"}},          // a To alone is ignored
        {"", "100", "", {"100"}},                   // a From alone is that file
        {"B", " 100 ", "", {"100"}},                // and overrides the type
        {"", "150", "", {}},                        // closed
        {"B", "100", "200", {"100", "199"}},        // a range overrides the type; closed and archived left out
        {"", "20", "100", {"20", "100"}},           // right-aligned texts compare as numbers
        {"", "100'", "", {}},                       // a quote is only a character
        {"", "100' OR '1' = '1", "200", {}},
    };
    // One read-only transaction serves every case, because selecting files only reads.
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    for (const auto& c : cases) {
        QStringList got;
        // The returned numbers keep their padding and are trimmed only for the comparison. A From
        // of " 100 " still finds file 100, so the typed number is trimmed and padded before it is
        // compared. The quoted Froms select nothing, so the text is compared as a value.
        for (const QString& f : SelectStatementFiles(tx, c.type, c.from, c.to))
            got << f.trimmed();
        EXPECT_EQ(got, c.files) << c.type << "/" << c.from << "/" << c.to;
    }
}

TEST_F(StatementRunDb, ParametersOfFilesWithClientsWithoutAndOfAHoldingAccount)
{
    // The surrounding spaces in these CONTROL columns show in office10 which of the parts are
    // trimmed. The ABN comes out as "ABN: 12 345".
    sql("UPDATE CONTROL SET COMPANYNAME = 'Smith & Co', ADDRESS1 = ' Level 2 ', ADDRESS2 = '10 High St ', "
        "SUBURB = 'Newtown ', STATE = 'NSW', POSTCODE = '2042', ABN = '12 345', STATEMENTDESCRIPTION = 'Statement', "
        "REPORTPRINTER = 'Office'");
    file("       100", "Open", "A");
    file("       101", "Open", "A");
    // Client 1 gives the mailing name (trimmed) and the address lines: "1 Ann St " is ADDRESS1
    // with the empty ADDRESS2 after a space, and "Carlton VIC 3053" is built from the trimmed
    // suburb.
    sql("INSERT INTO CLIENT (NUMBER, MAILINGNAME, ADDRESS1, ADDRESS2, SUBURB, STATE, POSTCODE) VALUES "
        "('         1', ' Mr J Brown ', '1 Ann St', '', 'Carlton ', 'VIC', '3053')");
    sql("INSERT INTO CLIENT (NUMBER, MAILINGNAME, ADDRESS1, SUBURB) VALUES ('         2', 'Mrs K Brown', 'Elsewhere', "
        "'Far')");
    // The clients are linked out of order. The expected "Mr J Brown & Mrs K Brown" shows that the
    // names are joined with " & " in VFXREF.NUMBER order, and the address comes from the client
    // numbered 1.
    sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES ('       100', '         2', 2)");
    sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES ('       100', '         1', 1)");
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H2', 'GST')");
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        auto post = [&](const QString& f, const QDateTime& at, double amount) {
            PostLedgerEntry(tx, f, "Administrator", "", "R1", "", "", kReceiptType, Money::fromDouble(amount),
                            kCredit, at);
        };
        // The posting at 23:59:59 on 30 June falls before the period, so it forms the 1234.5
        // opening balance. The one at midnight on 1 July lies inside the period.
        post("       100", QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59)), 1234.5);
        post("       100", QDateTime(QDate(2024, 7, 1), QTime(0, 0)), 50);
        // Holding account H2 gets its own posting, so its opening balance is 7.
        post("H2", QDateTime(QDate(2024, 1, 1), QTime(9, 0)), 7);
        tx.commit();
    }

    StatementRequest r = goodRequest();
    r.message = "Thank you";
    // Tax 1 is unticked, so its texts appear nowhere in the parameters. Only the ticked Tax 2
    // fills its narration slot ("GST collected") and its short-name slot ("GST").
    r.taxes[0] = {false, "H9", "Ignored", "Not shown"};
    r.taxes[1] = {true, "H2", "GST", "GST collected"};
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    const StatementOffice office = ReadStatementOffice(tx);
    // A parameter without a value shows as "(prompted)". Index 11 of this list is the opening
    // balance, which has four decimals.
    auto values = [&](const QString& f) {
        QStringList out;
        for (const auto& p : StatementParams(tx, r, office, f))
            out << p.value.value_or("(prompted)");
        return out;
    };
    const QStringList office10 = {"Smith & Co", "Level 2 10 High St", "Newtown  NSW 2042", "ABN: 12 345",
                                  "Trust Statement"};
    EXPECT_EQ(values("       100"), QStringList({"2024,07,01", "2024,07,31", "100", "Mr J Brown & Mrs K Brown",
                                                  "1 Ann St ", "Carlton VIC 3053"}) +
                                       office10 +
                                       QStringList({"1234.5000", "Thank you", "", "GST collected", "", "", "GST", ""}));
    // File 101 has no linked clients, so the names and both address lines are empty. It also has
    // no postings, so its opening balance is 0.0000.
    EXPECT_EQ(values("       101").mid(3, 3), QStringList({"", "", ""}));
    EXPECT_EQ(values("       101")[11], "0.0000");
    // For a holding account, slots 2 to 5 hold the account number, its short name and two single
    // spaces in place of the address lines.
    EXPECT_EQ(values("H2").mid(2, 4), QStringList({"H2", "GST", " ", " "}));
    EXPECT_EQ(values("H2")[11], "7.0000");
    // Starting the period on 2 July moves the midnight posting of 1 July into the opening balance:
    // 1234.5 + 50 = 1284.5.
    r.from = QDate(2024, 7, 2);
    EXPECT_EQ(values("       100")[11], "1284.5000");

    // The shipped report takes them as they are.
    r.from = QDate(2024, 7, 1);
    // Statement.rpt runs on these parameters and prints the opening balance as $1,234.50. Its one
    // detail row is the 50 posted inside July.
    report::ReportRunner runner(db.conn());
    const report::ReportData data = runner.run(QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/Statement.rpt"),
                                               StatementParams(tx, r, office, "       100"));
    EXPECT_TRUE(data.headerLines.contains("Opening balance: $1,234.50")) << data.headerLines.join("|").toStdString();
    EXPECT_TRUE(data.headerLines.contains("Mr J Brown & Mrs K Brown"));
    EXPECT_EQ(data.detailCount, 1);
}

TEST(StatementFailures, NamesEachFileAndReason)
{
    // The text gives the count of failures, then one "file: reason" line for each. With true it
    // starts with "Statement Run Complete!" and a blank line.
    const std::vector<StatementFailure> f = {{"200", "Error 507: refused"}, {"300", "Error 508: no printer"}};
    EXPECT_EQ(statementFailuresText(f, false),
              "Statements not produced: 2\n200: Error 507: refused\n300: Error 508: no printer");
    EXPECT_TRUE(statementFailuresText(f, true).startsWith("Statement Run Complete!\n\n"));
}

} // namespace
