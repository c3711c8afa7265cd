// The document tracking register driven through its controls: adding,
// cancelling, ticks by mouse and keyboard, the header-bound search, the
// filters, deleting and the reports.
#include "core/data_module.h"
#include "core/globals.h"
#include "engine/document_register.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/search_edit.h"
#include "support/fake_office_print_services.h"
#include "support/key_input.h"
#include "support/memory_print_sink.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"
#include "office/document_register_edit.h"
#include "office/document_register_window.h"
#include "printing/print_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// The receipt test expects this moment back as "01/07/2024 10:30".
const QDateTime kNow(QDate(2024, 7, 1), QTime(10, 30));

// Owns the test database, the data module, the scripted prompter with its scope, the fixed clock,
// the reports shown and the window.
struct DocumentRegisterWindow : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    FixedClock clock{kNow};
    QList<Tfrm_Report*> reports;
    std::unique_ptr<Tfrm_DocumentRegister> window;

    // Clears the globals first, then sets the current user and the reports folder. It also points
    // the global dm at this module and adds one document type, "Deed", and one file, 12, whose
    // client is "Citizen".
    DocumentRegisterWindow()
    {
        globals::resetGlobals();
        globals::CurrentUser = QStringLiteral("Anne");
        globals::ReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");
        Clock::install(&clock);
        module.connectTo(db.conn());
        dm = &module;
        sql("INSERT INTO DOCTYPE (DOCUMENT) VALUES ('Deed')");
        sql("INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME) VALUES ('        12', 'Citizen')");
    }
    // The window and the collected reports go before dm and the clock are cleared and the globals
    // reset.
    ~DocumentRegisterWindow() override
    {
        window.reset();
        qDeleteAll(reports);
        dm = nullptr;
        Clock::install(nullptr);
        globals::resetGlobals();
    }
    // Replaces the context's present with one that keeps each report in the list, where the
    // destructor deletes it, instead of showing it.
    void open()
    {
        ReportContext ctx = programReportContext(nullptr);
        ctx.present = [this](Tfrm_Report* r) { reports << r; };
        window = std::make_unique<Tfrm_DocumentRegister>(ctx);
    }
    // Commits each statement in its own read-committed transaction, so it is visible to the
    // module's later reads.
    void sql(const QString& statement)
    {
        db::Transaction t(db.conn(), db::TxKind::ReadCommitted);
        db::exec(t, statement);
        t.commit();
    }
    // Reads in a fresh read-committed transaction, so only committed data is seen; the tests use
    // this to tell a committed change from a pending one.
    QVariant value(const QString& query)
    {
        db::Transaction t(db.conn(), db::TxKind::ReadCommitted);
        return db::queryValue(t, query);
    }
    // Adds a row through the dialog, which `fill` fills before `result`.
    void addThroughDialog(std::function<void(Tfrm_DocRegEdit&)> fill, int result)
    {
        // The scripted dialog runs fill on the edit dialog and then ends it with result.
        prompter.dialog([fill, result](QDialog& d) {
            auto& dialog = dynamic_cast<Tfrm_DocRegEdit&>(d);
            fill(dialog);
            return result;
        });
        window->btn_Add->click();
    }
};

} // namespace

TEST_F(DocumentRegisterWindow, AddThenCancelLeavesNoRowAndSaveTakesTheNextNumber)
{
    open();
    // The cancelled add must leave no DOCUMENT row and no grid row behind.
    addThroughDialog([](Tfrm_DocRegEdit& d) { test::typeText(d.dbed_DocRef, "Abandoned"); }, ui::mrCancel);
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCUMENT").toInt(), 0);
    EXPECT_EQ(window->gridModel->rowCount(), 0);

    addThroughDialog(
        [](Tfrm_DocRegEdit& d) {
            d.dblcbo_Type->setCurrentIndex(0);
            test::typeText(d.dbed_DocRef, "Kept");
        },
        ui::mrOk);
    // The kept row gets number 1, so the cancelled add did not use up a number.
    EXPECT_EQ(value("SELECT AUTONUMBER FROM DOCUMENT WHERE DOCUMENTREF = 'Kept'").toInt(), 1);
    EXPECT_EQ(value("SELECT TTYPE FROM DOCUMENT").toString(), "Deed");
    EXPECT_EQ(window->gridModel->rowCount(), 1);
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("|").toStdString();
}

TEST_F(DocumentRegisterWindow, TicksByMouseOrKeyboardStampAndUntickClears)
{
    open();
    addThroughDialog(
        [](Tfrm_DocRegEdit& d) {
            test::typeText(d.dbed_DocRef, "Ticked");
            // Space ticks Received and fills "Received by" with the current user at once, before
            // the dialog is saved.
            test::pressKey(d.dbchk_Received, Qt::Key_Space, " "); // by keyboard
            EXPECT_EQ(d.dbed_ReceivedBy->text(), "Anne");
            d.dbchk_Sent->click();
            // Ticked and unticked again, Sent is saved as 'F' with its date and user left null.
            d.dbchk_Sent->click(); // ticked and unticked again
        },
        ui::mrOk);
    db::Transaction t(db.conn(), db::TxKind::ReadCommitted);
    const auto row = db::queryRows(t, "SELECT RECEIVED, DATERECEIVED, RECEIVEDBY, SENT, DATESENT, SENTBY FROM DOCUMENT");
    ASSERT_EQ(row.size(), 1);
    // DATERECEIVED comes from the fixed clock, so it equals kNow.
    EXPECT_EQ(row[0], (QVariantList{"T", kNow, "Anne", "F", QVariant(), QVariant()}));
}

TEST_F(DocumentRegisterWindow, FileSearchAndClientNameInTheDialog)
{
    sql("INSERT INTO DOCUMENT (AUTONUMBER, FILENUMBER, DOCUMENTREF, RECEIVED, SENT) VALUES (1, '        12', 'A', 'F', 'F')");
    open();
    prompter.dialog([](QDialog& d) {
        auto& dialog = dynamic_cast<Tfrm_DocRegEdit&>(d);
        // The client name is looked up through the row's file number in TFILE, and the file number
        // can't be typed over.
        EXPECT_EQ(dialog.lbl_ClientName->text(), "Citizen");
        EXPECT_TRUE(dialog.dbed_FileNumber->isReadOnly());
        return int(ui::mrCancel);
    });
    window->btn_Edit->click();
    // done confirms that the scripted dialog was actually shown.
    EXPECT_TRUE(prompter.done());
}

TEST_F(DocumentRegisterWindow, HeaderClickBindsTheSearchAndFiltersShowTheirRows)
{
    sql("INSERT INTO DOCUMENT (AUTONUMBER, FILENUMBER, DOCUMENTREF, RECEIVED, SENT) VALUES (1, '       123', 'Title', 'T', 'F')");
    sql("INSERT INTO DOCUMENT (AUTONUMBER, FILENUMBER, DOCUMENTREF, RECEIVED, SENT) VALUES (2, '        12', 'Deed', 'F', 'T')");
    sql("INSERT INTO DOCUMENT (AUTONUMBER, FILENUMBER, DOCUMENTREF, RECEIVED, SENT) VALUES (3, '         9', 'Will', 'T', 'T')");
    open();
    // Clicking the FILENUMBER header makes the search box search that column, as its title shows.
    window->dbg_Documents->headerClick(window->dbg_Documents->columnOf("FILENUMBER"));
    EXPECT_EQ(window->gb_Search->title(), "Enter File Number to search by");
    test::typeText(window->srch_Document, "12");
    // Typing "12" lands on the row stored as "        12", not on "       123".
    EXPECT_EQ(dm->qry_DocReg->asString("FILENUMBER"), "        12");

    // Row 1 is received only, row 2 is sent only and row 3 is both: received gives rows 1 and 3,
    // sent gives 2 and 3, and all gives 3.
    const std::pair<QPushButton*, int> filters[] = {
        {window->btn_ShowReceived, 2}, {window->btn_ShowSent, 2}, {window->btn_ShowAll, 3}};
    for (const auto& [button, rows] : filters) {
        button->click();
        EXPECT_EQ(window->gridModel->rowCount(), rows) << button->text().toStdString();
    }
}

TEST_F(DocumentRegisterWindow, DeleteAsksOnlyWhenThereIsARowAndCommits)
{
    open();
    window->btn_Delete->click();
    // With no row the delete button asks nothing.
    EXPECT_TRUE(prompter.prompts.empty());

    sql("INSERT INTO DOCUMENT (AUTONUMBER, DOCUMENTREF, RECEIVED, SENT) VALUES (1, 'Gone', 'F', 'F')");
    // Rebuilds the list so the row inserted behind the window's back appears.
    window->btn_ShowAll->click();
    // The first delete is refused with No and the second is confirmed with Yes, and both ask the
    // same question.
    prompter.answer(BtnNo).answer(BtnYes);
    window->btn_Delete->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCUMENT").toInt(), 1);
    window->btn_Delete->click();
    EXPECT_EQ(prompter.texts(), (QStringList{kDeleteDocument, kDeleteDocument}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCUMENT").toInt(), 0);
}

TEST_F(DocumentRegisterWindow, PrintButtonsRunTheRegistersReports)
{
    open();
    const std::pair<QPushButton*, QString> buttons[] = {{window->btn_PrintReceived, "DocsReceived.rpt"},
                                                        {window->btn_PrintSent, "DocsSent.rpt"}};
    for (const auto& [button, file] : buttons) {
        // Both dates are queued before the click, since each report asks for them while it runs.
        prompter.input("01/07/2024").input("31/07/2024"); // the two dates the reports ask for
        button->click();
        ASSERT_FALSE(reports.isEmpty()) << file.toStdString();
        EXPECT_TRUE(reports.back()->reportPath().endsWith(file)) << reports.back()->reportPath().toStdString();
        EXPECT_TRUE(reports.back()->lastError().isEmpty()) << reports.back()->lastError().toStdString();
    }
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("|").toStdString();
}

TEST_F(DocumentRegisterWindow, PrintDocumentReceiptSavesTheRowAndPrintsItsReceipt)
{
    // The receipt's heading comes from COMPANYNAME and its printer from REPORTPRINTER.
    sql("UPDATE CONTROL SET COMPANYNAME = 'Smith & Co', REPORTPRINTER = 'Front Desk'");
    print::MemoryPrintSink sink;
    test::FakeOfficePrintServices services(sink);
    installProgramPrintServices(&services.services);
    open();
    addThroughDialog(
        [](Tfrm_DocRegEdit& d) {
            test::typeText(d.dbed_DocRef, "Title 7");
            d.dbchk_Received->click();
            d.btn_PrintReceipt->click();
        },
        ui::mrOk);
    // Removed before the assertions, so an early return from a failed ASSERT cannot leave the
    // services pointing at these locals.
    installProgramPrintServices(nullptr);
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCUMENT WHERE DOCUMENTREF = 'Title 7'").toInt(), 1);
    ASSERT_EQ(sink.finishedCount(), 1);
    EXPECT_EQ(sink.lastJob()->printer, "Front Desk");
    EXPECT_EQ(sink.lastJob()->format, print::JobFormat::Pdf);
    EXPECT_TRUE(sink.lastJob()->data.startsWith("%PDF"));
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("|").toStdString();

    // The receipt text is traced from one row. The file number "        12" prints as "12", and
    // the date uses the given format plus the time. With SENT 'F' no line about sending appears,
    // so "Nobody" is left out.
    EXPECT_EQ(documentReceiptLines({{"AUTONUMBER", 7}, {"DOCUMENTREF", "Title 7"}, {"FILENUMBER", "        12"},
                                    {"RECEIVED", "T"}, {"RECEIVEDFROM", "Bank"}, {"DATERECEIVED", kNow},
                                    {"RECEIVEDBY", "Anne"}, {"SENT", "F"}, {"SENTTO", "Nobody"}},
                                   "Smith & Co", "dd/MM/yyyy"),
              (QStringList{"Smith & Co", "Document Receipt", "", "Register No: 7", "Document Ref: Title 7",
                           "File Number: 12", "Received from: Bank", "Date received: 01/07/2024 10:30",
                           "Received by: Anne"}));
}
