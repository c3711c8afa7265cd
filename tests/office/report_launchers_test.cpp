// The report launchers: their parameter vectors, the printer rule, the
// ledger's period and clients, saved reports, and every shipped definition
// running against a fixture database.
#include "engine/file_queries.h"
#include "platform/db/control_lock.h"
#include "platform/report/report_definition.h"
#include "platform/ui/report/report_renderer.h"
#include "platform/report/report_runner.h"
#include "support/scripted_prompter.h"
#include "platform/seams/seams.h"
#include "support/temp_database.h"
#include "office/report_launchers.h"
#include "office/report_window.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;
using report::ReportParam;
using report::ReportParams;

namespace {

// Builds a report context from a connection, a reports folder and the workstation printer; the
// launchers read their other settings from the database.
ReportContext contextOf(db::ConnectionPtr conn, const QString& reportsDir, const QString& printer)
{
    ReportContext c;
    c.conn = std::move(conn);
    c.reportsDir = reportsDir;
    c.reportPrinter = printer;
    return c;
}

const QString kReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");
// P marks a parameter the user is prompted for; S(v) marks one the launcher sets to v.
const ReportParam P = ReportParam::prompted();
ReportParam S(const QString& v) { return ReportParam::set(v); }

// Every fixture timestamp falls on the hour, at 10:00 unless another hour is given.
QDateTime at(int y, int m, int d, int h = 10) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// One small office: two files with clients, a holding account, postings,
// receipts, cheques, journals, notes, letters, documents, staged balances.
void seedOffice(const test::TempDatabase& db)
{
    // All seeding happens in one snapshot transaction, committed at the end, so a failed insert
    // leaves no part of the office behind.
    db::Transaction tx(db.conn(), db::TxKind::Snapshot);
    // REPORTPRINTER "OfficeLaser" is the office printer used when the workstation's name is blank,
    // and these eleven values are what the deposit slip reads back.
    db::exec(tx, "UPDATE CONTROL SET COMPANYNAME = ?, ADDRESS1 = ?, ADDRESS2 = ?, SUBURB = ?, STATE = ?, "
                 "POSTCODE = ?, VOICE = ?, DEPOSITSLIPNUMBER = ?, TRUSTBANK1TITLE = ?, TRUSTBANK1BSB = ?, "
                 "TRUSTBANK1ACCOUNTNO = ?, REPORTPRINTER = ?",
             {"Smith & Co Lawyers", "Level 2", "10 High St", "Newtown", "NSW", "2042", "02 9999 0000", 41,
              "Smith & Co Trust Account", "062-000", "1234 5678", "OfficeLaser"});
    // File numbers are right-aligned in ten characters. File 3 has no postings, so it exercises
    // the ledger's empty-period fallback.
    for (const auto& [no, name, type, opened] :
         std::vector<std::tuple<QString, QString, QString, QDateTime>>{
             {"         1", "Brown", "Conveyancing", at(2026, 1, 5)},
             {"         2", "Green", "Estates", at(2026, 2, 5)},
             {"         3", "Empty", "Conveyancing", at(2026, 3, 5)}})
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME, FILETYPE, STATUS, DATE_OPENED, TRANDESCRIPTION) "
                     "VALUES (?, ?, ?, 'Open', ?, 'Sale')",
                 {no, name, type, opened});
    // Client 1's address fields carry leading and trailing spaces, so the ledger's trimmed "Unit 1
    // 5 Low St" checks trimming.
    const QList<QVariantList> clients = {
        {"C1", "Mr J Brown", "  Unit 1 ", " 5 Low St ", " Newtown ", " NSW ", " 2042 "},
        {"C2", " Mrs K Brown ", "9 Other Rd", "", "Elsewhere", "VIC", "3000"},
        {"C3", "Ms L Green", "1 Green Way", "", "Greenfield", "QLD", "4000"},
    };
    for (const auto& c : clients)
        db::exec(tx, "INSERT INTO CLIENT (NUMBER, MAILINGNAME, ADDRESS1, ADDRESS2, SUBURB, STATE, POSTCODE) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 c);
    // C2 is inserted before C1 but with the higher NUMBER, so the ledger's client order must come
    // from NUMBER and not from insertion order.
    db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES ('         1', 'C2', 2)");
    db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES ('         1', 'C1', 1)");
    db::exec(tx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES ('         2', 'C3', 1)");
    db::exec(tx, "INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H1', 'GST Collected')");

    int seq = 0;
    // seq rises with every posting and gives each one a unique SEQNO and REF.
    auto post = [&](const QString& file, const QDateTime& when, double dbAmt, double cr) {
        ++seq;
        db::exec(tx, "INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, LTYPE, REF, PAYEE, DETAILS, DB_AMOUNT, "
                     "CR_AMOUNT, LUSER) VALUES (?, ?, ?, 'R', ?, 'Payee', 'Details', ?, ?, 'Admin')",
                 {file, seq, when, QString::number(seq), dbAmt, cr});
    };
    post("         2", at(2025, 12, 1), 0, 50.00); // another file's earlier posting
    // File 1 holds 1000.00 credit less 250.00 debit plus 10.00 credit, a balance of 760.00.
    post("         1", at(2026, 3, 5), 0, 1000.00);
    post("         1", at(2026, 5, 20), 250.00, 0);
    post("         1", at(2026, 7, 1), 0, 10.00);
    post("         2", at(2026, 4, 1), 80.00, 0); // file 2 overdrawn by 30.00
    post("H1", at(2026, 4, 1), 0, 8.00);

    auto receipt = [&](const QString& no, const QString& file, const QString& type, double amount,
                       const QVariant& banked) {
        db::exec(tx, "INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, RDATETIME, RTYPE, PAIDBY, DRAWER, AMOUNT, BANKED) "
                     "VALUES (?, ?, ?, ?, 'Payer', 'Drawer', ?, ?)",
                 {no, file, at(2026, 3, 5), type, amount, banked});
    };
    // BANKED is set to "F", null and "T" across the three receipts, so reports see every banked
    // state.
    receipt("100", "         1", "Cheque", 600.00, "F");
    receipt("101", "         1", "Cash", 400.00, QVariant());
    receipt("102", "         2", "Cheque", 50.00, "T");
    db::exec(tx, "INSERT INTO CHEQUE (REF, FILENUMBER, DATETIME, CTYPE, PAYEE, DESCRIPTION, AMOUNT, CANCELLED) "
                 "VALUES ('000124', '         1', ?, 'Cheque', 'Agent', 'Deposit', 250.00, 'F')",
             {at(2026, 5, 20)});
    // The second cheque is cancelled, while DrawnCheques.rpt still expects both cheques among its
    // rows.
    db::exec(tx, "INSERT INTO CHEQUE (REF, FILENUMBER, DATETIME, CTYPE, PAYEE, DESCRIPTION, AMOUNT, CANCELLED) "
                 "VALUES ('000125', '         2', ?, 'Cheque', 'Council', 'Rates', 80.00, 'T')",
             {at(2026, 4, 1)});
    // The two journal lines mirror each other: 8.00 debit on file 2 against 8.00 credit on holding
    // account H1, under one journal number.
    db::exec(tx, "INSERT INTO GENJNL (FILENUMBER, JOURNALNO, GDATETIME, GUSER, DESCRIPTION, BFILENUMBER, DB_AMOUNT, "
                 "CR_AMOUNT) VALUES ('         2', '7', ?, 'Admin', 'GST', 'H1', 8.00, 0)",
             {at(2026, 4, 1)});
    db::exec(tx, "INSERT INTO GENJNL (FILENUMBER, JOURNALNO, GDATETIME, GUSER, DESCRIPTION, BFILENUMBER, DB_AMOUNT, "
                 "CR_AMOUNT) VALUES ('H1', '7', ?, 'Admin', 'GST', '         2', 0, 8.00)",
             {at(2026, 4, 1)});
    db::exec(tx, "INSERT INTO FILENOTES (FKEY, FILENO, NDATE, SUBJECT, AUTHOR, STATUS, COMPLETED) "
                 "VALUES ('K1', '         1', ?, 'Called the agent', 'Admin', 'Done', 'T')",
             {at(2026, 3, 6)});
    db::exec(tx, "INSERT INTO LASSIGN (FILENO, DATECREATED, TIMECREATED, LETTERNAME, LETTERGROUP, AUTHOR) "
                 "VALUES ('         1', '06/03/2026', '09:15:00', 'Welcome letter', 'General', 'Admin')");
    // This letter is dated in 2027, outside the 2026 range the definitions are run with, so
    // LettersCreatedByDate.rpt counts only the first letter.
    db::exec(tx, "INSERT INTO LASSIGN (FILENO, DATECREATED, TIMECREATED, LETTERNAME, LETTERGROUP, AUTHOR) "
                 "VALUES ('         1', '06/03/2027', '09:15:00', 'Too late', 'General', 'Admin')");
    db::exec(tx, "INSERT INTO DOCUMENT (AUTONUMBER, FILENUMBER, TTYPE, DOCUMENTREF, RECEIVED, DATERECEIVED, SENT, "
                 "DATESENT) VALUES (1, '         1', 'Deed', 'D-1', 'T', ?, 'T', ?)",
             {at(2026, 3, 7), at(2026, 3, 9)});
    // The staged balance for file 1 is the single row OpeningBalance.rpt expects.
    db::exec(tx, "INSERT INTO TEMPRECEIPT (AUTONUMBER, FILENUMBER, PARTICULARS, AMOUNT, RDATETIME) "
                 "VALUES (1, '         1', 'Opening balance', 750.00, ?)",
             {at(2026, 1, 1)});
    tx.commit();
}

} // namespace

TEST(ReportLaunchers, StandardReportsPromptTheirParametersAndSetTheCompany)
{
    const QString co = "Smith & Co";
    // Each case pairs a report with its definition file and the order of its prompted and set
    // parameters. The company name sits last in most reports but first in FilesOpenedByDate and
    // LettersCreatedByDate.
    const std::vector<std::tuple<StandardReport, QString, ReportParams>> cases = {
        {StandardReport::OutstandingBalances, "OutsBal.rpt", {P, S(co)}},
        {StandardReport::OverdrawnAccounts, "OverDrawn.rpt", {P, S(co)}},
        {StandardReport::LedgerActivity, "Activity.rpt", {P, P, S(co)}},
        {StandardReport::ChequeRegister, "DrawnCheques.rpt", {P, P, S(co)}},
        {StandardReport::ReceiptSummary, "Receipts.rpt", {P, P, S(co)}},
        {StandardReport::JournalReport, "Journals.rpt", {P, P, S(co)}},
        {StandardReport::ZeroBalances, "ZeroBal.rpt", {P, S(co)}},
        {StandardReport::FilesOpenedByDate, "FilesOpenedByDate.rpt", {S(co), P, P, P}},
        {StandardReport::LettersCreatedByDate, "LettersCreatedByDate.rpt", {S(co), P, P}},
        {StandardReport::DocumentsReceived, "DocsReceived.rpt", {P, P, S(co)}},
        {StandardReport::DocumentsSent, "DocsSent.rpt", {P, P, S(co)}},
    };
    for (const auto& [r, file, params] : cases) {
        EXPECT_EQ(standardReportFile(r), file);
        EXPECT_EQ(standardReportParams(r, co), params) << file.toStdString();
        // The definition has exactly as many parameters as the launcher reaches.
        EXPECT_EQ(report::ReportDefinition::load(kReportsDir + file).parameters.size(), params.size())
            << file.toStdString();
    }
}

TEST(ReportLaunchers, PrinterIsTheWorkstationsElseTheOffices)
{
    // The workstation printer is trimmed and wins when non-blank. Otherwise the trimmed office
    // printer is used, and both blank gives an empty name.
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {"DeskJet", "OfficeLaser", "DeskJet"},
        {"   ", "OfficeLaser", "OfficeLaser"},
        {"", " OfficeLaser ", "OfficeLaser"},
        {" DeskJet ", "", "DeskJet"},
        {"", "", ""},
    };
    for (const auto& [ws, control, expected] : cases)
        EXPECT_EQ(resolvePrinter(ws, control), expected) << ws.toStdString();
}

TEST(ReportLaunchers, DepositSlipTakesElevenControlValues)
{
    test::TempDatabase db;
    seedOffice(db);
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    // The eleven values come from the control row in the order the slip expects, with the slip
    // number 41 turned into the text "41".
    const ReportParams params = depositSlipParams(db::readControlRow(tx));
    const ReportParams expected = {S("Smith & Co Lawyers"), S("Level 2"), S("10 High St"), S("Newtown"), S("NSW"),
                                   S("2042"), S("02 9999 0000"), S("41"), S("Smith & Co Trust Account"),
                                   S("062-000"), S("1234 5678")};
    EXPECT_EQ(params, expected);
    // A fresh office: blank texts, slip number "0".
    const ReportParams blank = depositSlipParams({});
    ASSERT_EQ(blank.size(), 11);
    EXPECT_EQ(blank[7], S("0"));
    EXPECT_EQ(blank[0], S(""));
}

TEST(ReportLaunchers, LedgerJoinsTheClientsAndRunsFromTheFilesFirstToLastPosting)
{
    test::TempDatabase db;
    seedOffice(db);
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    // The unpadded number "1" still finds the two clients linked to the padded file "         1".
    const QList<LedgerClient> clients = readFileClients(tx, "1");
    ASSERT_EQ(clients.size(), 2);
    EXPECT_EQ(clients[0].mailingName, "Mr J Brown"); // VFXREF order, not insertion order

    // The period runs from the file's first posting to its last. The date given (15 July) is used
    // for both ends when the file has no postings, as file 3 shows below.
    const auto [first, last] = filePostingPeriod(tx, "         1", QDate(2026, 7, 15));
    EXPECT_EQ(first, QDate(2026, 3, 5)); // not file 2's earlier posting
    EXPECT_EQ(last, QDate(2026, 7, 1));
    const auto none = filePostingPeriod(tx, "         3", QDate(2026, 7, 15));
    EXPECT_EQ(none.first, QDate(2026, 7, 15));
    EXPECT_EQ(none.second, QDate(2026, 7, 15));

    // Dates are written as "yyyy,MM,dd" and the file number is trimmed to "1". The client names
    // are joined with " & ", the first client's trimmed address lines are joined with spaces, and
    // the last three parameters are blank.
    const ReportParams params = ledgerParams(first, last, "         1", "Vendor", clients, "Smith & Co Lawyers");
    const ReportParams expected = {S("2026,03,05"), S("2026,07,01"), S("1"), S("Vendor"),
                                   S("Mr J Brown & Mrs K Brown"), S("Unit 1 5 Low St"), S("Newtown NSW 2042"),
                                   S("Smith & Co Lawyers"), S(""), S(""), S("")};
    EXPECT_EQ(params, expected);
    // With no clients, the names and address parameters are empty strings rather than missing.
    const ReportParams alone = ledgerParams(first, last, "3", "Vendor", {}, "Co");
    EXPECT_EQ(alone[4], S(""));
    EXPECT_EQ(alone[5], S(""));
    // The file-notes report takes the padded file number as its only parameter, unchanged.
    EXPECT_EQ(fileNotesParams("        12"), ReportParams{S("        12")});
}

TEST(ReportLaunchers, ClientLedgerOpensWithTheOfficePrinterAndTheFilesRows)
{
    test::TempDatabase db;
    seedOffice(db);
    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    // A whitespace-only workstation printer makes the launcher fall back to the control row's
    // "OfficeLaser".
    ReportContext ctx = contextOf(db.conn(), kReportsDir, "   ");
    QPointer<Tfrm_Report> w = launchClientLedger(ctx, "         1");
    ASSERT_TRUE(w);
    // Every ledger parameter is set by the launcher, so no prompt may appear.
    EXPECT_TRUE(sp.prompts.empty()) << sp.texts().join('|').toStdString();
    EXPECT_EQ(w->windowTitle(), "Quillmar Report");
    EXPECT_EQ(w->printerName(), "OfficeLaser");
    const auto* data = w->reportData();
    ASSERT_TRUE(data);
    // The three detail rows are file 1's three postings; file 2's earlier posting is excluded.
    EXPECT_EQ(data->detailCount, 3);
    EXPECT_TRUE(data->headerLines.contains("Mr J Brown & Mrs K Brown"));
    EXPECT_TRUE(data->headerLines.contains("Period: 05/03/2026 to 01/07/2026"));
    const auto total = data->rowsOf(report::RowKind::Total);
    ASSERT_EQ(total.size(), 1);
    // The total's last column holds 760.00 in cents.
    EXPECT_EQ(total[0].cents.back(), 76000); // 1000 - 250 + 10
    w->close();
}

TEST(ReportLaunchers, SavedReportAsksForAFileAndPromptsEveryParameter)
{
    test::TempDatabase db;
    seedOffice(db);
    QTemporaryDir home;
    QDir(home.path()).mkdir("SavedReports");
    const QString saved = QDir(home.path()).filePath("SavedReports/MyReceipts.RPT");
    QFile::copy(kReportsDir + "Receipts.rpt", saved);

    ScriptedPrompter sp;
    ScopedPrompter scope(&sp);
    ReportContext ctx = contextOf(db.conn(), kReportsDir, "DeskJet");
    // Answering the file prompt with an empty name cancels the launch, which then returns null.
    // The home path here ends with a backslash separator.
    sp.file("");
    EXPECT_EQ(launchSavedReport(ctx, home.path() + "\\"), nullptr);
    ASSERT_FALSE(sp.prompts.empty());
    EXPECT_EQ(sp.prompts[0].caption, "Select a saved report");

    sp.clear();
    // The scripted answers are the chosen file followed by the three prompted values Receipts.rpt
    // declares: from-date, to-date and company.
    sp.file(saved).input("01/01/2026").input("31/12/2026").input("My Office");
    QPointer<Tfrm_Report> w = launchSavedReport(ctx, home.path());
    ASSERT_TRUE(w);
    EXPECT_TRUE(sp.unexpected.isEmpty()) << sp.unexpected.join('|').toStdString();
    ASSERT_TRUE(w->reportData());
    EXPECT_EQ(w->reportData()->company, "My Office");
    // All three fixture receipts fall within 2026, so every one is a detail row.
    EXPECT_EQ(w->reportData()->detailCount, 3);
    EXPECT_EQ(w->printerName(), "DeskJet");
    w->close();

    // A saved report may run only a single SELECT.
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The saved definition is overwritten with a DELETE statement, which the runner must refuse
    // without changing the table.
    f.write(R"({"format": 1, "title": "Sly", "sql": "DELETE FROM RECEIPT", "columns": [{"field": "X"}]})");
    f.close();
    sp.clear();
    sp.file(saved);
    w = launchSavedReport(ctx, home.path());
    ASSERT_TRUE(w);
    // A refused definition still opens a window, but with no report data, and the same error text
    // is shown to the user.
    EXPECT_EQ(w->reportData(), nullptr);
    EXPECT_TRUE(w->lastError().startsWith("Error 503: "));
    EXPECT_EQ(sp.lastText(), w->lastError());
    db::Transaction tx(db.conn(), db::TxKind::ReadOnly);
    // RECEIPT still holds its three rows, so the DELETE never ran.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM RECEIPT").toInt(), 3);
    w->close();
}

// Every definition shipped in reports/ runs against the fixture office and
// shows rows: dates span the fixture (starts 1 Jan 2026, other dates
// 31 Dec 2026), accounts name file 1, money 100.00.
TEST(ReportLaunchers, EveryShippedDefinitionRuns)
{
    test::TempDatabase db;
    seedOffice(db);
    // Only .rpt files are collected, sorted by name, so failures are reported in a stable order.
    const QStringList files = QDir(kReportsDir).entryList({"*.rpt"}, QDir::Files, QDir::Name);
    report::RunOptions o;
    // A fixed "now" keeps date-relative reports such as the agendas deterministic.
    o.now = QDateTime(QDate(2026, 7, 15), QTime(9, 0));
    report::ReportRunner runner(db.conn(), o);
    // Rows each report shows from the fixture.
    const QMap<QString, int> expectedRows = {
        {"Activity.rpt", 5}, {"DepositSlip.rpt", 2}, {"DocsReceived.rpt", 1}, {"DocsSent.rpt", 1},
        {"DailyAgenda.rpt", 0}, {"DrawnCheques.rpt", 2}, {"FileNotesAgenda.rpt", 1}, {"FilesOpenedByDate.rpt", 3},
        {"FinalReconciliation.rpt", 4}, {"Journals.rpt", 2}, {"Ledger.rpt", 3}, {"LettersCreatedByDate.rpt", 1},
        {"OpeningBalance.rpt", 1}, {"OutsBal.rpt", 3}, {"OverDrawn.rpt", 1}, {"Receipts.rpt", 3},
        {"Reconciliation.rpt", 4}, {"Statement.rpt", 3}, {"ZeroBal.rpt", 1},
    };
    // Comparing the two sets fails both when a new definition has no expected count and when an
    // expected definition is gone.
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()),
              QSet<QString>(expectedRows.keyBegin(), expectedRows.keyEnd()));
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const auto def = report::ReportDefinition::load(kReportsDir + file);
        ReportParams params;
        for (const auto& p : def.parameters) {
            switch (p.type) {
            case report::ParamType::Date:
                // Dates whose names mention "from" or "start" open the range on 1 Jan 2026, and
                // all others close it on 31 Dec 2026, spanning every 2026 fixture row.
                params << S(p.name.contains("from", Qt::CaseInsensitive) || p.name.contains("start", Qt::CaseInsensitive)
                                ? "2026,01,01"
                                : "2026,12,31");
                break;
            case report::ParamType::Account:
                params << S("1");
                break;
            case report::ParamType::Money:
                params << S("100.00");
                break;
            case report::ParamType::Integer:
                params << S("7");
                break;
            case report::ParamType::Text:
                // A blank fileType leaves the file-type filter empty. Names starting with "tax1"
                // get the holding account's SHORTNAME, "GST Collected", from the fixture.
                params << S(p.name == "fileType" ? "" : (p.name.startsWith("tax1") ? "GST Collected" : "Text"));
                break;
            }
        }
        // Exceptions are caught per file so one broken definition is reported and the rest still
        // run.
        try {
            const report::ReportData data = runner.run(def, params, kReportsDir + file);
            if (expectedRows.contains(file))
                EXPECT_EQ(data.detailCount, expectedRows[file]);
            else
                ADD_FAILURE() << "no expected row count";
            const report::ReportRenderer r(data);
            // Rendering must give at least one page even for a report with zero rows, such as
            // DailyAgenda.rpt.
            EXPECT_GE(r.pageCount(), 1);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}
