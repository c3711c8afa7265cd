// The report engine against real databases: groups, subtotals and running
// balances in cents, the single-SELECT rule, parameters and prompts, error
// numbers, every shipped definition, and the PDF export.
#include "platform/report/report_definition.h"
#include "platform/report/report_error.h"
#include "platform/ui/report/report_output.h"
#include "platform/ui/report/report_renderer.h"
#include "platform/report/report_runner.h"
#include "platform/report/report_sql.h"
#include "platform/report/report_template.h"
#include "platform/report/value_format.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::report;

namespace {

const QDateTime kNow(QDate(2026, 7, 15), QTime(9, 30, 0));

// Builds a timestamp on the hour. The 10:00 default keeps each posting inside its day, so the date
// bounds `>= :fromDate` and `< :toDate.next` take in every row of the first and last day.
QDateTime at(int y, int m, int d, int h = 10) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// Inserts one LEDGER row. REF is the sequence number as text, PAYEE is "Payee <seq>" and LUSER is
// Admin. Amounts go in as doubles, so any rounding to cents is left to the engine.
void post(db::Transaction& tx, const QString& file, int seq, const QDateTime& when, double db, double cr,
          const QString& type = QStringLiteral("R"))
{
    db::exec(tx,
             "INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, LTYPE, REF, PAYEE, DB_AMOUNT, CR_AMOUNT, LUSER) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {file, seq, when, type, QString::number(seq), QStringLiteral("Payee %1").arg(seq), db, cr,
              QStringLiteral("Admin")});
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    // The QFile closes when it goes out of scope, which flushes the bytes before the runner opens
    // the path. The caller gets the path back either way.
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Two files' ledgers: file 1 opens before the period, file 2 has a row of
// 1.005 three times (cents: 101 each).
void seedLedgers(const test::TempDatabase& db)
{
    // The rows become visible to other transactions only at the commit at the end.
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    post(tx, "         1", 1, at(2026, 1, 10), 0, 500.00);   // before the period: opening 500.00
    post(tx, "         1", 2, at(2026, 2, 1), 120.10, 0);
    post(tx, "         1", 3, at(2026, 2, 2), 0, 0.20);
    post(tx, "         1", 4, at(2026, 2, 3), 79.90, 0);
    post(tx, "         2", 5, at(2026, 2, 1), 0, 1.005);
    post(tx, "         2", 6, at(2026, 2, 2), 0, 1.005);
    post(tx, "         2", 7, at(2026, 2, 3), 0, 1.005);
    post(tx, "         2", 8, at(2026, 3, 1), 0, 9.99);     // after the period
    tx.commit();
}

// Shared by three tests. OPENING is a correlated subquery: credits minus debits of the same file
// before :fromDate. It is null for file 2, which has nothing earlier. BALANCE is not a query
// column: it is built from OPENING, CR_AMOUNT and DB_AMOUNT and starts again at each FILENUMBER.
// Footers and totals count their rows through {#count}.
const QByteArray kGroupedLedger = R"({
  "format": 1,
  "title": "Grouped ledger",
  "parameters": [
    {"name": "fromDate", "type": "date", "prompt": "From"},
    {"name": "toDate", "type": "date", "prompt": "To"}
  ],
  "header": {"lines": ["{?fromDate} to {?toDate}"]},
  "sql": "SELECT L.FILENUMBER, L.SEQNO, L.DB_AMOUNT, L.CR_AMOUNT, (SELECT SUM(COALESCE(P.CR_AMOUNT, 0) - COALESCE(P.DB_AMOUNT, 0)) FROM LEDGER P WHERE P.FILENUMBER = L.FILENUMBER AND P.LDATETIME < :fromDate) AS OPENING FROM LEDGER L WHERE L.LDATETIME >= :fromDate AND L.LDATETIME < :toDate.next ORDER BY L.FILENUMBER, L.SEQNO",
  "groups": [{"field": "FILENUMBER", "header": "File {FILENUMBER}", "footer": "{#count} rows of {FILENUMBER}"}],
  "columns": [
    {"field": "SEQNO", "title": "Seq"},
    {"field": "DB_AMOUNT", "title": "Debit", "format": "$#####,0.00", "sum": true},
    {"field": "CR_AMOUNT", "title": "Credit", "format": "$#####,0.00", "sum": true},
    {"field": "BALANCE", "title": "Balance", "format": "$#####,0.00",
     "running": {"credit": "CR_AMOUNT", "debit": "DB_AMOUNT", "opening": "OPENING", "resetOn": "FILENUMBER"}}
  ],
  "totals": {"label": "{#count} rows"}
})";

ReportRunner runner(const test::TempDatabase& db)
{
    // Every runner gets kNow as its clock, so the printed time in footers is fixed at 15/07/2026
    // 09:30:00.
    RunOptions o;
    o.now = kNow;
    return ReportRunner(db.conn(), o);
}

// Returns the number of the ReportError that f throws, or 0 when f returns normally. Any other
// exception type passes through and fails the test.
int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ReportError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

TEST(ReportEngine, GroupsSubtotalsAndRunningBalanceInCents)
{
    test::TempDatabase db;
    seedLedgers(db);
    const ReportDefinition def = ReportDefinition::parse(kGroupedLedger, "Grouped.rpt");
    const ReportData data =
        runner(db).run(def, {ReportParam::set("2026,02,01"), ReportParam::set("03/02/2026")});

    ASSERT_EQ(data.headerLines, QStringList{"01/02/2026 to 03/02/2026"});
    // Kinds in order: header, 3 details, footer; header, 3 details, footer; total.
    QString kinds;
    // Indexes the string by the kind's numeric value, so the letters H, D, F and T follow
    // RowKind's declaration order.
    for (const auto& r : data.rows)
        kinds += "HDFT"[static_cast<int>(r.kind)];
    EXPECT_EQ(kinds, "HDDDFHDDDFT");

    // File 1: running balance starts from the 500.00 posted before the period.
    const auto details = data.rowsOf(RowKind::Detail);
    // Column 3 is BALANCE. File 1 starts at 500.00: minus 120.10 gives 37990, plus 0.20 gives
    // 38010, and minus 79.90 gives 30020. File 2 has no opening, and each 1.005 counts as 101
    // cents: 101, 202, 303.
    const std::vector<qint64> balances = {37990, 38010, 30020, 101, 202, 303};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(details[i].cents[3], balances[i]) << i;
    EXPECT_EQ(details[2].cells[3], "$300.20");

    const auto footers = data.rowsOf(RowKind::GroupFooter);
    ASSERT_EQ(footers.size(), 2);
    EXPECT_EQ(footers[0].label, "3 rows of 1");
    EXPECT_EQ(footers[0].count, 3);
    EXPECT_EQ(footers[0].cents[1], 20000); // 120.10 + 79.90
    // The single credit of 0.20 in file 1's period.
    EXPECT_EQ(footers[0].cents[2], 20);
    EXPECT_EQ(footers[0].cents[3], 30020); // closing balance of the group
    // Three rows shown as $1.01 add up to $3.03: each amount counts in cents.
    EXPECT_EQ(footers[1].cents[2], 303);
    EXPECT_EQ(footers[1].cells[2], "$3.03");

    const auto total = data.rowsOf(RowKind::Total);
    ASSERT_EQ(total.size(), 1);
    EXPECT_EQ(total[0].label, "6 rows");
    EXPECT_EQ(total[0].cents[1], 20000);
    // 20 cents from file 1 plus 303 from file 2 make 323. File 2's 9.99 lies after the period and
    // is left out.
    EXPECT_EQ(total[0].cents[2], 323);
    // A balance that starts again per file has no report-wide closing value.
    EXPECT_FALSE(total[0].cents[3].has_value());
    // Six rows: the 500.00 before the period and the 9.99 after it are outside the date range.
    EXPECT_EQ(data.detailCount, 6);
}

TEST(ReportEngine, FiltersTestAmountsInCents)
{
    test::TempDatabase db;
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        post(tx, "         1", 1, at(2026, 1, 1), 0, 0.10);
        post(tx, "         1", 2, at(2026, 1, 2), 0, 0.20);
        post(tx, "         1", 3, at(2026, 1, 3), 0.30, 0); // 0.1 + 0.2 - 0.3 is not 0 in doubles
        post(tx, "         2", 4, at(2026, 1, 1), 5.00, 0);
        post(tx, "         3", 5, at(2026, 1, 1), 0, 7.25);
        tx.commit();
    }
    // "TEST" is replaced by each filter name. With "key" set, the run returns the FILENUMBER of
    // each row that passes the filter.
    const QByteArray json = R"({"format": 1, "title": "Balances",
      "sql": "SELECT FILENUMBER, SUM(COALESCE(CR_AMOUNT, 0) - COALESCE(DB_AMOUNT, 0)) AS BALANCE FROM LEDGER GROUP BY FILENUMBER ORDER BY FILENUMBER",
      "filter": [{"field": "BALANCE", "test": "TEST"}],
      "key": "FILENUMBER",
      "columns": [{"field": "FILENUMBER"}, {"field": "BALANCE", "format": "$#####,0.00", "sum": true}]})";
    // Balances are file 1: 0.10 + 0.20 - 0.30 = 0 cents, file 2: -5.00 and file 3: +7.25. File 1
    // counts as zero only because its sum is compared in cents.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"zero", {"         1"}},
        {"nonzero", {"         2", "         3"}},
        {"positive", {"         3"}},
        {"negative", {"         2"}},
    };
    for (const auto& [test, keys] : cases) {
        // The replace is done on a fresh copy, because QByteArray::replace changes the array it is
        // called on.
        const auto def = ReportDefinition::parse(QByteArray(json).replace("TEST", test.toUtf8()), "B.rpt");
        EXPECT_EQ(runner(db).run(def, {}).keys, keys) << test.toStdString();
    }
}

TEST(ReportEngine, PromptedParametersAreAskedInOrderWithNoProposal)
{
    test::TempDatabase db;
    seedLedgers(db);
    const ReportDefinition def = ReportDefinition::parse(kGroupedLedger, "Grouped.rpt");
    ScriptedPrompter sp;
    // Installs the scripted prompter for this scope. Its answers are used in order, and each is
    // written in a different date spelling.
    ScopedPrompter scope(&sp);
    sp.input("1/2/2026").input("2026-02-02");
    // The first value is set, so only "To" would be asked; here both are prompted.
    const ReportData data = runner(db).run(def, {ReportParam::prompted()});
    EXPECT_TRUE(sp.unexpected.isEmpty());
    ASSERT_EQ(sp.prompts.size(), 2u);
    EXPECT_EQ(sp.prompts[0].text, "From");
    EXPECT_EQ(sp.prompts[1].text, "To");
    // The prompt's caption is the report's title.
    EXPECT_EQ(sp.prompts[0].caption, "Grouped ledger");
    // The range 1 to 2 February keeps file 1's rows 2 and 3 and file 2's rows 5 and 6.
    EXPECT_EQ(data.detailCount, 4); // 1 and 2 February
}

TEST(ReportEngine, SingleSelectRule)
{
    // Accepted: surrounding whitespace with one trailing semicolon, a semicolon inside a string
    // literal, comments before and between tokens, and a UNION of SELECTs.
    const QStringList accepted = {
        "SELECT 1 FROM RDB$DATABASE",
        "  select x from t ;  ",
        "-- the list\nSELECT ';' FROM T",
        "/* first */ SELECT/**/1 FROM T",
        "SELECT A FROM T UNION ALL SELECT B FROM U ORDER BY 1",
    };
    // Refused: statements other than SELECT, a second statement or an empty one after the
    // semicolon, a SELECT that only appears inside a comment, EXECUTE BLOCK, a keyword with extra
    // letters, an unterminated literal, and the empty string.
    const QStringList refused = {
        "DELETE FROM LEDGER",
        "UPDATE CONTROL SET DEPOSITSLIPNUMBER = 0",
        "SELECT 1 FROM RDB$DATABASE; DELETE FROM LEDGER",
        "SELECT 1 FROM RDB$DATABASE;;",
        "/* SELECT */ DELETE FROM LEDGER",
        "-- SELECT\nDROP TABLE LEDGER",
        "EXECUTE BLOCK AS BEGIN DELETE FROM LEDGER; END",
        "SELECTX FROM T",
        "SELECT 'unterminated FROM T",
        "",
    };
    for (const auto& s : accepted)
        EXPECT_TRUE(isSingleSelect(s)) << s.toStdString();
    for (const auto& s : refused)
        EXPECT_FALSE(isSingleSelect(s)) << s.toStdString();
}

TEST(ReportEngine, NamedParametersBecomeBoundValuesInOrder)
{
    // Text inside quotes, inside string literals and inside line comments is left alone, and so is
    // the :: cast. Each :name, with an optional .suffix, becomes ? and is recorded in order; a
    // repeated name is recorded again.
    const BoundSql b = bindNamedParameters(
        "SELECT ':notme', \":nor_me\" FROM T -- :comment\nWHERE A >= :from AND A < :to.next AND D = :from.ymd AND X::INT = 1");
    EXPECT_EQ(b.sql, "SELECT ':notme', \":nor_me\" FROM T -- :comment\nWHERE A >= ? AND A < ? AND D = ? AND X::INT = 1");
    const QVector<Placeholder> expected = {{"from", ""}, {"to", "next"}, {"from", "ymd"}};
    EXPECT_EQ(b.placeholders, expected);
    // A bare ? in the query is refused as malformed, since it has no parameter name to bind.
    EXPECT_EQ(errorOf([] { bindNamedParameters("SELECT * FROM T WHERE A = ?"); }), ErrMalformed);
}

TEST(ReportEngine, FailuresHaveTheirNumbers)
{
    test::TempDatabase db;
    seedLedgers(db);
    QTemporaryDir dir;
    const QByteArray good = R"({"format": 1, "title": "T", "parameters": [{"name": "d", "type": "date"}],
      "sql": "SELECT SEQNO FROM LEDGER WHERE LDATETIME < :d", "columns": [{"field": "SEQNO"}]})";
    // Each faulty definition is the good one with a single text replacement.
    auto variant = [&](const char* from, const char* to) { return QByteArray(good).replace(from, to); };

    struct Case {
        const char* name;
        QByteArray json; // empty: no file
        ReportParams params;
        int number;
    };
    const ReportParams ok = {ReportParam::set("2026,12,31")};
    // Each case's file is named after the case. A date of 31/02/2026 does not exist, and a second
    // value for the single parameter is too many.
    const std::vector<Case> cases = {
        {"missing file", {}, ok, ErrFileNotFound},
        {"not JSON", "{\"format\": 1, \"title\": ", ok, ErrMalformed},
        {"no query", variant("\"sql\"", "\"nosql\""), ok, ErrMalformed},
        {"no columns", variant("\"columns\"", "\"nocolumns\""), ok, ErrMalformed},
        {"unknown type", variant("\"date\"", "\"when\""), ok, ErrMalformed},
        {"unknown placeholder", variant(":d", ":e"), ok, ErrMalformed},
        {"plain question mark", variant(":d", "?"), ok, ErrMalformed},
        {"unknown parameter in a text", variant("\"columns\"", "\"notes\": [\"{?nobody}\"], \"columns\""), ok,
         ErrMalformed},
        {"delete", variant("SELECT SEQNO FROM LEDGER WHERE LDATETIME < :d", "DELETE FROM LEDGER WHERE LDATETIME < :d"),
         ok, ErrNotSelect},
        {"select then delete",
         variant("LDATETIME < :d\"", "LDATETIME < :d; DELETE FROM LEDGER\""), ok, ErrNotSelect},
        {"bad date", good, {ReportParam::set("31/02/2026")}, ErrBadParameterValue},
        {"empty date", good, {ReportParam::set("")}, ErrBadParameterValue},
        {"too many values", good, {ReportParam::set("2026,12,31"), ReportParam::set("x")}, ErrParameterCount},
        {"unknown table", variant("FROM LEDGER", "FROM NO_SUCH_TABLE"), ok, ErrQueryFailed},
        {"unknown field", variant("[{\"field\": \"SEQNO\"}]", "[{\"field\": \"SEQNO\"}, {\"field\": \"NOPE\"}]"), ok,
         ErrUnknownField},
        {"prompt cancelled", good, {}, ErrCancelled},
        {"passwords by name", variant("SELECT SEQNO FROM LEDGER", "SELECT u.UPassword AS SEQNO FROM LUSER u, LEDGER"),
         ok, ErrForbiddenField},
        {"passwords by star", variant("SELECT SEQNO FROM LEDGER", "SELECT * FROM LUSER, LEDGER"), ok,
         ErrForbiddenField},
    };
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    for (const auto& c : cases) {
        // Reset before each case. With every prompt cancelled, any case that leaves the date
        // unset, such as "prompt cancelled", ends in ErrCancelled.
        sp.clear();
        sp.cancelInput();
        // An empty json means the path is never written, which gives ErrFileNotFound.
        const QString path = c.json.isEmpty() ? dir.filePath("Missing.rpt")
                                              : writeFile(dir, QStringLiteral("%1.rpt").arg(c.name), c.json);
        // Running from a path reads and parses the file inside run, so parse errors come out as
        // ReportError numbers too.
        EXPECT_EQ(errorOf([&] { runner(db).run(path, c.params); }), c.number) << c.name;
    }
    // The refused statements changed nothing.
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    // seedLedgers wrote eight rows, and none of the refused DELETEs removed any.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LEDGER").toInt(), 8);

    const ReportError e(ErrFileNotFound, "Cannot open the report file X.rpt.");
    // message() puts "Error <number>: " before the text, and this assertion shows that
    // ErrFileNotFound is 501.
    EXPECT_EQ(e.message(), "Error 501: Cannot open the report file X.rpt.");
}

TEST(ReportEngine, NoQueryReadsUsersPasswordsInAnyDisguise)
{
    test::TempDatabase db;
    seedLedgers(db);
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        // The view renames UPASSWORD to PW, so a check on column names alone would not see it.
        db::exec(tx, "CREATE VIEW STAFF (NAME, PW) AS SELECT USERNAME, UPASSWORD FROM LUSER");
        tx.commit();
    }
    // LUSER's columns renamed in order, the password third, so no result column is called UPASSWORD.
    QStringList renamed = {"USERCOUNT", "USERNAME", "SECRET"};
    // 26 names in all: three, then C4 to C26. The password is renamed SECRET, and the report's
    // only column is SECRET.
    for (int i = 4; i <= 26; ++i)
        renamed << QStringLiteral("C%1").arg(i);
    const QString as = QStringLiteral(" T (%1)").arg(renamed.join(", "));
    // The same derived table in lower case, with a comment in place of a space, with a quoted
    // table name, and inside a join with a line comment. The last query reads the password through
    // the view.
    const QStringList refused = {
        "SELECT T.SECRET FROM (SELECT * FROM LUSER)" + as,
        "select t.secret from (select * from luser)" + as.toLower(),
        "SELECT T.SECRET FROM (SELECT * FROM/**/LUSER)" + as,
        "SELECT T.SECRET FROM (SELECT * FROM \"LUSER\")" + as,
        "SELECT T.SECRET FROM LEDGER L JOIN (SELECT * FROM\n-- the users\nLUSER)" + as + " ON 1 = 1",
        "SELECT PW AS SEQNO FROM STAFF",
    };
    for (const QString& sql : refused) {
        // Built with QJsonDocument so that the SQL's quotes and newlines are escaped in the JSON.
        const QByteArray json = QJsonDocument(QJsonObject{{"format", 1},
                                                          {"title", "Users"},
                                                          {"sql", sql},
                                                          {"columns", QJsonArray{QJsonObject{{"field", "SECRET"}}}}})
                                    .toJson();
        const auto def = ReportDefinition::parse(json, "Users.rpt");
        EXPECT_EQ(errorOf([&] { runner(db).run(def, {}); }), ErrForbiddenField) << sql.toStdString();
    }
    // The ledger's own user column stays readable.
    const auto ledger = ReportDefinition::parse(
        R"({"format": 1, "title": "L", "sql": "SELECT L.LUSER FROM LEDGER L", "columns": [{"field": "LUSER"}]})",
        "L.rpt");
    // The join of LUSER was refused, but LEDGER's own LUSER column reads all eight rows.
    EXPECT_EQ(runner(db).run(ledger, {}).detailCount, 8);
}

TEST(ReportEngine, QueriesRunReadOnly)
{
    test::TempDatabase db;
    // A selectable procedure that writes passes the SELECT rule but not the transaction.
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        // SET TERM changes the statement terminator, so the semicolons in the procedure body stay
        // inside one CREATE PROCEDURE.
        db::runScript(tx, "SET TERM ^ ;\nCREATE PROCEDURE WRITER RETURNS (N INTEGER) AS BEGIN "
                          "INSERT INTO FILETYPE (FILETYPE) VALUES ('written'); N = 1; SUSPEND; END^\nSET TERM ; ^\n");
        tx.commit();
    }
    const auto def = ReportDefinition::parse(
        R"({"format": 1, "title": "W", "sql": "SELECT N FROM WRITER", "columns": [{"field": "N"}]})", "W.rpt");
    // The query passes isSingleSelect. The procedure's INSERT then fails in the runner's
    // transaction, which surfaces as ErrQueryFailed.
    EXPECT_EQ(errorOf([&] { runner(db).run(def, {}); }), ErrQueryFailed);
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    // FILETYPE is still empty, so the procedure's INSERT left no row.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM FILETYPE").toInt(), 0);
}

TEST(ReportEngine, ValueFormats)
{
    struct Case {
        const char* code;
        QVariant value;
        const char* shown;
    };
    // The $#####,0.00 picture puts the minus sign before the $ and rounds 1.005 to $1.01; -0.004
    // shows as $0.00 with no sign. %W.Pm is money in width W, right-aligned unless W is negative,
    // and %10.10s cuts text to 10 characters. An empty code trims text, and a null value shows as
    // empty.
    const std::vector<Case> cases = {
        {"$#####,0.00", 1234.5, "$1,234.50"},
        {"$#####,0.00", -1234.5, "-$1,234.50"},
        {"$#####,0.00", 0.0, "$0.00"},
        {"$#####,0.00", 1.005, "$1.01"},
        {"$#####,0.00", -0.004, "$0.00"},
        {"$#####,0.00", 1234567.891, "$1,234,567.89"},
        {"#,##0", 1234.5, "1,235"},
        {"%15.2m", 1234.5, "      $1,234.50"},
        {"%-12.2m", -3.0, "-$3.00      "},
        {"%10.10s", "A long payee name", "A long pay"},
        {"shortdate", QDateTime(QDate(2026, 2, 3), QTime(14, 5)), "03/02/2026"},
        {"datetime", QDateTime(QDate(2026, 2, 3), QTime(14, 5)), "03/02/2026 14:05"},
        {"dd-MM-yyyy", QDateTime(QDate(2026, 2, 3), QTime(0, 0)), "03-02-2026"},
        {"", QStringLiteral("  padded  "), "padded"},
        {"$#####,0.00", QVariant(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueFormat(c.code, "dd/MM/yyyy").format(c.value), c.shown) << c.code;
}

TEST(ReportEngine, PdfExportIsPagedWithFooters)
{
    test::TempDatabase db;
    {
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        // 150 rows one minute apart on 1 January. A range from and to 1 January takes in all of
        // them through :toDate.next.
        for (int i = 1; i <= 150; ++i)
            post(tx, "         1", i, at(2026, 1, 1).addSecs(i * 60), 0, 1.0);
        tx.commit();
    }
    const auto def = ReportDefinition::parse(kGroupedLedger, "Grouped.rpt");
    const ReportData data = runner(db).run(def, {ReportParam::set("2026,01,01"), ReportParam::set("2026,01,01")});
    ASSERT_EQ(data.detailCount, 150);
    const ReportRenderer r(data);
    // 150 detail rows need more than one page.
    ASSERT_GT(r.pageCount(), 1);
    EXPECT_TRUE(r.footerText(0).endsWith(QStringLiteral("Page 1 of %1").arg(r.pageCount())));
    // The footer starts with the print time from kNow and ends with "Page n of m".
    EXPECT_TRUE(r.footerText(0).startsWith("Printed 15/07/2026 09:30:00"));

    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    exportPdf(r, path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    // A folder that does not exist makes the export fail with ErrExport.
    EXPECT_EQ(errorOf([&] { exportPdf(r, dir.filePath("no/such/folder/out.pdf")); }), ErrExport);
}

// A count followed by its word agrees in number: "1 file", "2 files".
TEST(ReportTemplate, CountedWordsAgreeInNumber)
{
    // {#count:word:words} picks the singular only for a count of 1, and {#count:word} adds "s" to
    // form the plural. {#count} on its own adds no word, so the template's text stays as written.
    const struct {
        const char* tpl;
        qint64 count;
        const char* text;
    } cases[] = {
        {"{#count:file:files} opened", 1, "1 file opened"},
        {"{#count:file:files} opened", 2, "2 files opened"},
        {"{#count:file:files} opened", 0, "0 files opened"},
        {"Total ({#count:item})", 1, "Total (1 item)"},
        {"Total ({#count:item})", 3, "Total (3 items)"},
        {"{#count:journal line:journal lines}", 2, "2 journal lines"},
        {"{#count} rows", 1, "1 rows"},
    };
    for (const auto& c : cases) {
        TemplateValues v;
        v.count = c.count;
        // Only the count is set, which is all that these templates read.
        EXPECT_EQ(expandTemplate(c.tpl, v).text, c.text) << c.tpl;
    }
}
