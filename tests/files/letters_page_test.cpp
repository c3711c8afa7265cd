// The "Forms && Letters" page inside a real file window on a real database,
// with a scripted user, LibreOffice faked and print jobs kept in memory:
// a letter made from a template, audited, stored and listed, and the stored
// letters opened, edited, printed, faxed and deleted.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "engine/letter_merge.h"
#include "platform/db/firebird.h"
#include "platform/office/word_document.h"
#include "platform/text/format.h"
#include "support/docx_fixture.h"
#include "support/fake_office_print_services.h"
#include "support/memory_print_sink.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"
#include "files/file_window.h"
#include "letters/letter_audit_dialog.h"
#include "files/letters_page.h"
#include "printing/print_services.h"
#include "trust/register_trust_windows.h"
#include "letters/template_audit_dialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

// gtest picks up this overload for QString arguments, so a failed EXPECT_EQ on strings shows both
// sides as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;
using namespace qm::trust;

namespace {

// Every row the fixture inserts uses this value, which has already passed through
// text::fileNumber. Tests must compare against kFile and not against the literal "123".
const QString kFile = text::fileNumber("123");
// The FixedClock reports this instant. The expected "10/07/2024" and "09:30:15" strings come from
// it: day/month/year gives 10/07/2024.
const QDateTime kAt(QDate(2024, 7, 10), QTime(9, 30, 15));
const QString kToday = "10/07/2024";
// The page's text is compared exactly, odd punctuation included, so this string must match it
// character for character.
const QString kWhoOpen = "It appears that you already have a document open!, close the document from Word and re-try";

// Sending the posted DeferredDelete events runs pending deleteLater calls now. A closed window is
// then really destroyed, and the QPointer that watches it becomes null.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Builds a one-paragraph, one-run docx that stands for what a user saved from the word processor.
QByteArray docxWith(const QString& text) { return test::makeDocx(test::paragraph(test::textRun(text))); }

// Bytes that do not parse give a marker string instead of a null dereference, so a failed
// comparison still reads clearly.
QString plainTextOf(const QByteArray& docx)
{
    auto doc = office::WordDocument::fromDocx(docx);
    return doc ? doc->plainText() : QStringLiteral("<not a document>");
}

// Each test gets its own database, ini directory, scripted prompter, frozen clock, and in-memory
// print sink. Members are built in declaration order and destroyed in reverse. That is why sink
// comes before services, which holds a reference to it, and why prompter comes before scope.
struct LettersPageTest : ::testing::Test {
    QTemporaryDir iniDir;
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    FixedClock clock{kAt};
    print::MemoryPrintSink sink;
    test::FakeOfficePrintServices services{sink};
    // A QPointer, so the fixture can tell whether the window has already deleted itself when the
    // test ends.
    QPointer<Tfrm_Transaction> win;
    // Points into win's pages and is valid only after open().
    LettersPage* page = nullptr;

    LettersPageTest()
    {
        // The environment variable is set before globals are reset and any window exists, so each
        // test uses its own temporary ini directory.
        qputenv("QUILLMAR_INI_DIR", iniDir.path().toUtf8());
        globals::resetGlobals();
        module.connectTo(db.conn());
        // Points the global data module at this fixture's module; the destructor clears it before
        // the module goes away.
        dm = &module;
        Clock::install(&clock);
        installProgramPrintServices(&services.services);
        globals::CurrentUser = "Administrator";
        // The template directory ends in "/" because names are appended directly, for example
        // TemplateDir + "Clients".
        globals::TemplateDir = services.dir.filePath("templates") + "/";
        QDir().mkpath(globals::TemplateDir + "Clients");
        // A file with two clients. Client numbers are stored right-aligned in ten characters, so
        // MAINVCLIENT, CLIENT.NUMBER and VFXREF.CLIENTNO must carry the same padding to join.
        sql("INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, STAFF, NOOFCLIENTS, MAINVCLIENT, MAINVLASTNAME) "
            "VALUES (?, 'P', 'Open', 'MJ', 2, '         1', 'Smith')",
            {kFile});
        sql("INSERT INTO CLIENT (NUMBER, FIRSTNAME, LASTNAME, ADDRESS1, ADDRESS2, POSTCODE) "
            "VALUES ('         1', 'Ann', 'Smith', '12 Harbour Street', 'Unit 4', '2000')");
        sql("INSERT INTO CLIENT (NUMBER, FIRSTNAME, LASTNAME) VALUES ('         2', 'Bob', 'Smith')");
        sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, '         1', 1)", {kFile});
        sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, '         2', 2)", {kFile});
        sql("INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY) VALUES ('Client', 'Clients')");
        // DISPLAYTOUSER 'T' marks this group, which the first test expects the tree to leave out.
        sql("INSERT INTO LGROUP (GROUPDESCRIPTION, TEMPLATESUBDIRECTORY, DISPLAYTOUSER) VALUES ('Hidden', 'H', 'T')");
        // Letter 5 declares three variables and gets three LVARS rows. Letter 7 declares one,
        // pointing at a column no table has. Letter 8 sits in the hidden group.
        sql("INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME, NOVARS) "
            "VALUES (5, 'Client', 'Welcome', 'welcome', 3)");
        sql("INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME, NOVARS) "
            "VALUES (7, 'Client', 'Broken', 'welcome', 1)");
        sql("INSERT INTO LETTER (LETTERNUMBER, LETTERGROUP, LETTERNAME, LETTERTEMPLATENAME) "
            "VALUES (8, 'Hidden', 'Secret', 'secret')");
        // Arguments are: letter, variable number, field, table, and REFNO, the client position on
        // the file. REFNO 4 on a two-client file yields "Missing Info". The DocReg row with REFNO
        // 0 adds an audit row but no text.
        lvar(5, 1, "FIRSTNAME", "Client", 1);
        lvar(5, 2, "LASTNAME", "Client", 4); // no fourth client: "Missing Info"
        lvar(5, 3, "SKIP1", "DocReg", 0);
        lvar(7, 1, "NOSUCHCOLUMN", "Client", 1);
        // "Dear [first] [last] [(I/We)]" in a template the merge reads as it is.
        QFile t(globals::TemplateDir + "Clients/welcome.dot");
        // The template is a docx with three complex fields carrying placeholder results. In the
        // first test the merge replaces them, giving "Dear Ann We".
        EXPECT_TRUE(t.open(QIODevice::WriteOnly));
        t.write(test::makeDocx(test::paragraph(test::textRun("Dear ") + test::complexField(" A ", "(First)") +
                                               test::complexField(" B ", "(Last)") + test::textRun(" ") +
                                               test::complexField(" C ", "(I/We)")),
                               true));
        // Clears the page registry before registering the trust windows, so each test's window is
        // built with a fresh set of pages.
        FileWindowPages::instance().clear();
        registerTrustWindows();
    }

    ~LettersPageTest() override
    {
        // Any prompt the script did not expect fails the test, and all of them are listed, joined
        // by " | ".
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        // Closes the window first and flushes deferred deletes. A window that is still alive
        // afterwards is deleted directly, then a final flush clears what its deletion posted.
        if (win) {
            win->close();
            flushDeletes();
        }
        if (win)
            delete win.data();
        flushDeletes();
        FileWindowPages::instance().clear();
        // Uninstalls the services and clock before resetting globals, the reverse of the order
        // used in the constructor.
        installProgramPrintServices(nullptr);
        Clock::install(nullptr);
        dm = nullptr;
        globals::resetGlobals();
        qunsetenv("QUILLMAR_INI_DIR");
    }

    // Each statement gets its own committed read-committed transaction. The page then sees the
    // fixture's changes at once, and the queries below see the page's commits.
    void sql(const QString& text, const QVariantList& params = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        db::exec(tx, text, params);
        tx.commit();
    }
    QList<QVariantList> rows(const QString& text, const QVariantList& params = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        const auto r = db::queryRows(tx, text, params);
        tx.commit();
        return r;
    }
    // QList::value returns a default on an empty result, so a query with no rows yields an invalid
    // QVariant instead of crashing.
    QVariant value(const QString& text) { return rows(text).value(0).value(0); }
    int letterRows() { return value("SELECT COUNT(*) FROM LASSIGN").toInt(); }
    void lvar(int letter, int number, const char* field, const char* table, int refNo)
    {
        // TABLENAME is TABLEDESC upper-cased: "Client" becomes "CLIENT".
        sql("INSERT INTO LVARS (LETTERNUMBER, LVARNUMBER, FIELDDESCRIPTION, TABLEDESC, TABLENAME, REFNO) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {letter, number, field, table, QString(table).toUpper(), refNo});
    }

    // Sets the selected file number and the window-loading flags before the window is built.
    // prompter.clear() drops whatever loading recorded, so lastText() reflects the test's own
    // actions.
    void open()
    {
        globals::SelectedNumber = kFile;
        transaction::FileWindowReady = false;
        transaction::FileWindowLoading = true;
        win = new Tfrm_Transaction;
        ASSERT_TRUE(win->FormCreate());
        page = LettersPage::of(*win);
        ASSERT_NE(page, nullptr);
        win->showPage(FilePage::Letters);
        prompter.clear();
    }
    void selectPrecedent(const QString& name)
    {
        // The search is exact and recursive, which reaches precedents under their groups. Exactly
        // one match is required, so a duplicate name fails here.
        const auto found = page->TV->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        page->TV->setCurrentItem(found.first());
    }
    // Makes the letter "Welcome" and answers its audit with Save (or Cancel).
    void createWelcome(bool save = true)
    {
        selectPrecedent("Welcome");
        // The handler stands in for the audit dialog's exec: it clicks a button and hands the
        // dialog's result back to the prompter.
        prompter.dialog([save](QDialog& d) {
            auto& audit = dynamic_cast<TDlg_LetterAudit&>(d);
            (save ? audit.btn_Save : audit.btn_Cancel)->click();
            return d.result();
        });
        page->btn_CreateLetter->click();
    }
    // Top-level item 0 of TV2 is the "File No:" node, and each stored letter is one of its
    // children, in list order.
    QTreeWidgetItem* letterNode(int i) { return page->TV2->topLevelItem(0)->child(i); }
    QVariant letterColumn(const char* column, const QString& time)
    {
        // Letters on one file differ only by TIMECREATED, so FILENO plus TIMECREATED picks out a
        // single LASSIGN row.
        return rows(QString("SELECT %1 FROM LASSIGN WHERE FILENO = ? AND TIMECREATED = ?").arg(column), {kFile, time})
            .value(0)
            .value(0);
    }
    QStringList workFiles() const
    {
        // Lists every entry in the fake services' work directory, hidden ones included, so
        // leftover copies or lock files are noticed.
        return QDir(services.work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

} // namespace

TEST_F(LettersPageTest, ALetterIsMergedAuditedStoredAndListed)
{
    open();
    EXPECT_EQ(page->TV->topLevelItemCount(), 1); // "Hidden" is not shown, nor its letters
    EXPECT_EQ(page->TV->topLevelItem(0)->text(0), "Client");
    EXPECT_EQ(page->TV2->topLevelItem(0)->text(0), "File No: " + kFile);

    selectPrecedent("Welcome");
    prompter.dialog([](QDialog& d) {
        auto& audit = dynamic_cast<TDlg_LetterAudit&>(d);
        EXPECT_EQ(audit.windowTitle(), "Letter Generation Audit");
        // One audit row for each LVARS row of letter 5, in LVARNUMBER order.
        EXPECT_EQ(audit.sg_Audit->rowCount(), 3);
        EXPECT_EQ(audit.sg_Audit->item(0, 2)->text(), "Ann");
        // The trailing spaces belong to the cell text and are compared exactly.
        EXPECT_EQ(audit.sg_Audit->item(1, 3)->text(), "Missing Info   ");
        EXPECT_EQ(audit.sg_Audit->item(2, 2)->text(), "We"); // a "Client" letter on a file of two clients
        EXPECT_EQ(audit.mem_Errors->toPlainText(),
                  "(1) Error/s detected,1 letter field/s are missing information. Discard this letter and enter the "
                  "correct information into the database and try creating the letter again.\n"
                  "Where to enter what is missing:\n"
                  "CLIENT LASTNAME: the \"Surname\" box on the file window's \"Client\" page");
        EXPECT_EQ(audit.lbl_DocumentName->text(), "Document Name:  Welcome");
        EXPECT_EQ(audit.lbl_TemplateName->text(), "Template Name:    welcome.dot");
        EXPECT_EQ(audit.lbl_FieldsInDatabase->text(), "No. of letter fields in database:  3");
        EXPECT_EQ(audit.lbl_FieldsFound->text(), "No. of letter fields found:  3");
        audit.btn_Save->click();
        return d.result();
    });
    page->btn_CreateLetter->click();

    const auto stored = rows("SELECT FILENO, CLIENTNO, LETTERNAME, LETTERNO, AUTHOR, DATECREATED, TIMECREATED, LETTER "
                             "FROM LASSIGN");
    ASSERT_EQ(stored.size(), 1);
    // LETTERNO comes back as the string "5". DATECREATED and TIMECREATED are text taken from the
    // fixed clock.
    EXPECT_EQ(stored[0].mid(0, 7), (QVariantList{kFile, "         1", "Welcome", "5", "Administrator", kToday, "09:30:15"}));
    // The B field's last name was missing, so it contributes nothing: "Dear " + "Ann" + "" + " " +
    // "We".
    EXPECT_EQ(plainTextOf(stored[0][7].toByteArray()), "Dear Ann We\n");
    // One status for each audit row, in the same order as the grid.
    EXPECT_EQ(globals::AuditStatus, (QStringList{"OK", "Missing Info", "OK"}));

    // The file node alone counts 1, and each letter adds 8 nodes (the letter plus its detail
    // lines). One letter gives 1 + 8 = 9.
    EXPECT_EQ(LettersPage::nodeCount(page->TV2), 9);
    EXPECT_EQ(page->LetterNodeIndex, 9);
    // After creation, the selection moves to the new letter's node.
    EXPECT_EQ(page->TV2->currentItem(), LettersPage::nodeAt(page->TV2, 1));
    EXPECT_EQ(letterNode(0)->text(0), "Welcome " + kToday);
    EXPECT_EQ(letterNode(0)->child(2)->text(0), "Time Created  : \"09:30:15\"");
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(LettersPageTest, StopsLeaveNothingStored)
{
    // The check constraint rejects every row that carries a file number, which forces the
    // storage-failure path.
    sql("ALTER TABLE LASSIGN ADD CONSTRAINT LASSIGN_REFUSED CHECK (FILENO IS NULL)");
    open();
    createWelcome(false); // discarded in the audit
    EXPECT_EQ(letterRows(), 0);
    EXPECT_EQ(LettersPage::nodeCount(page->TV2), 1);
    EXPECT_TRUE(workFiles().isEmpty());

    createWelcome(); // the database refuses the row: reported, and no node
    EXPECT_TRUE(prompter.lastText().startsWith("ERROR - The letter Welcome could not be stored.\n"))
        << prompter.lastText().toStdString();
    EXPECT_EQ(LettersPage::nodeCount(page->TV2), 1);
    // A failed store adds no nodes, and LetterNodeIndex stays in step with the count.
    EXPECT_EQ(page->LetterNodeIndex, 1);

    selectPrecedent("Broken"); // a column no table has
    page->btn_CreateLetter->click();
    EXPECT_EQ(prompter.lastText(), letters::kLetterWizardText);

    // Selecting a group is not selecting a precedent.
    page->TV->setCurrentItem(page->TV->topLevelItem(0)); // a group
    page->btn_CreateLetter->click();
    EXPECT_EQ(prompter.lastText(), letters::kSelectLetterText);

    // Deleting the group after the tree was filled checks that creation looks the group up again.
    // The runner-call count taken next shows no program was launched.
    sql("DELETE FROM LGROUP WHERE GROUPDESCRIPTION = 'Client'"); // gone since the tree was filled
    const auto calls = services.runner.calls.size();
    selectPrecedent("Welcome");
    page->btn_CreateLetter->click();
    EXPECT_EQ(prompter.lastText(), "Letter Group: Client for the letter Welcome has not been setup!");
    EXPECT_EQ(services.runner.calls.size(), calls);
    EXPECT_EQ(letterRows(), 0);
    EXPECT_EQ(LettersPage::nodeCount(page->TV2), 1);
}

TEST_F(LettersPageTest, TwoLettersInOneSecondAreToldApartAndDeletedOneByOne)
{
    open();
    createWelcome();
    // Both letters are created within the same clock second. The second is stored as 09:30:16, and
    // the nodes grow to 1 + 8 × 2 = 17.
    createWelcome(); // the same second: the next free one is taken
    EXPECT_EQ(LettersPage::nodeCount(page->TV2), 17);
    EXPECT_EQ(page->LetterNodeIndex, 17);
    EXPECT_EQ(letterNode(1)->child(2)->text(0), "Time Created  : \"09:30:16\"");

    // Printing from the second letter's detail line prints that letter only.
    sink.defaultName = "DefaultQueue"; // no letter printer on the workstation or in CONTROL
    // child(5) is one of the second letter's detail lines, and printing from it acts on that
    // letter.
    page->TV2->setCurrentItem(letterNode(1)->child(5));
    page->btnLetterPrint->click();
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].printer, "DefaultQueue");
    EXPECT_TRUE(letterColumn("DATELASTPRINT", "09:30:15").isNull());
    EXPECT_EQ(letterColumn("DATELASTPRINT", "09:30:16").toDate(), kAt.date());
    // A freshly updated detail line shows the date bare. The reloaded tree checked at the end
    // shows it in quotes, and both forms are expected.
    EXPECT_EQ(letterNode(1)->child(4)->text(0), "Last Printed  : " + kToday);

    page->TV2->setCurrentItem(letterNode(0));
    // Answering No to the confirmation leaves both rows in place.
    prompter.answer(BtnNo);
    page->btnLetterDelete->click();
    EXPECT_EQ(letterRows(), 2);
    prompter.answer(BtnYes);
    page->btnLetterDelete->click();
    // Removing one letter takes its 8 nodes: 17 − 8 = 9.
    EXPECT_EQ(LettersPage::nodeCount(page->TV2), 9);
    EXPECT_EQ(page->LetterNodeIndex, 9);
    EXPECT_EQ(rows("SELECT TIMECREATED FROM LASSIGN"), (QList<QVariantList>{{"09:30:16"}}));

    // The file node is not a letter, so Delete only prompts.
    page->TV2->setCurrentItem(page->TV2->topLevelItem(0));
    page->btnLetterDelete->click();
    EXPECT_EQ(prompter.lastText(), "You must select a letter from the \"Letters Created For This File\" list!");

    // Reopening the page lists what is stored.
    page->LoadLetterTrees();
    EXPECT_EQ(LettersPage::nodeCount(page->TV2), 9);
    EXPECT_EQ(letterNode(0)->child(4)->text(0), "Last Printed  : \"" + kToday + "\"");
}

TEST_F(LettersPageTest, ModifyWritesTheEditedLetterBackToTheLetterOpened)
{
    open();
    createWelcome();
    page->TV2->setCurrentItem(letterNode(0)->child(3));
    // Modify hands a work copy to the runner. The process stays pending, and its last argument is
    // the path of the copy.
    page->btnLetterView->click();
    ASSERT_FALSE(services.runner.pending.empty());
    const QString workFile = services.runner.calls.back().args.last();

    // While it is open: a second Modify and a Delete are refused.
    page->btnLetterView->click();
    EXPECT_EQ(prompter.lastText(), kWhoOpen);
    page->TV2->setCurrentItem(letterNode(0));
    page->btnLetterDelete->click();
    EXPECT_EQ(prompter.lastText(), "This letter is open for editing: close it in the word processor first, then try again.");

    // Overwriting the work copy stands in for the user saving in the word processor.
    QFile f(workFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(docxWith("Dear Ann, edited"));
    f.close();
    // Both the selection and the clock change before the process ends. The write-back must still
    // go to the 09:30:15 letter, dated one day later, 11/07/2024.
    page->TV2->setCurrentItem(page->TV2->topLevelItem(0)); // the selection moves meanwhile
    clock.set(kAt.addDays(1));
    // Ending the pending processes is what triggers reading the work copy back into LASSIGN.
    services.runner.finishAll();
    EXPECT_EQ(plainTextOf(letterColumn("LETTER", "09:30:15").toByteArray()), "Dear Ann, edited\n");
    EXPECT_EQ(letterColumn("DATELASTMODIFY", "09:30:15").toDate(), kAt.date().addDays(1));
    EXPECT_EQ(letterNode(0)->child(3)->text(0), "Last Modified : 11/07/2024");

    // Bytes that are no document store nothing.
    page->TV2->setCurrentItem(letterNode(0));
    page->btnLetterView->click();
    QFile g(services.runner.calls.back().args.last());
    ASSERT_TRUE(g.open(QIODevice::WriteOnly | QIODevice::Truncate));
    g.write("not a document");
    g.close();
    services.runner.finishAll();
    EXPECT_EQ(prompter.lastText(), "The edited letter could not be read back: the stored letter has not been changed.");
    EXPECT_EQ(plainTextOf(letterColumn("LETTER", "09:30:15").toByteArray()), "Dear Ann, edited\n");

    // The file window closes while the letter is open: the edit still reaches it.
    page->btnLetterView->click();
    QFile h(services.runner.calls.back().args.last());
    // Closing the window and flushing destroys it while the letter's process is still pending.
    win->close();
    flushDeletes();
    EXPECT_TRUE(win.isNull());
    ASSERT_TRUE(h.open(QIODevice::WriteOnly | QIODevice::Truncate));
    h.write(docxWith("Edited after closing"));
    h.close();
    services.runner.finishAll();
    EXPECT_EQ(plainTextOf(letterColumn("LETTER", "09:30:15").toByteArray()), "Edited after closing\n");
}

TEST_F(LettersPageTest, DatesAreRecordedOnlyWhenTheDocumentWasHandedOff)
{
    open();
    createWelcome();
    page->TV2->setCurrentItem(letterNode(0));

    // CONTROL names a printer that the sink does not offer, so nothing is printed and no date is
    // set.
    sql("UPDATE CONTROL SET LETTERPRINTER = 'Gone'");
    sink.printers = {"Other"};
    page->btnLetterPrint->click();
    EXPECT_EQ(prompter.lastText(), "The printer \"Gone\" is not available.");
    EXPECT_TRUE(letterColumn("DATELASTPRINT", "09:30:15").isNull());

    // No fax printer is set yet, so the fax is refused and DATELASTFAX stays null.
    page->btnLetterFax->click();
    EXPECT_EQ(prompter.lastText(),
              "No fax printer has been set up for this workstation or for the office: the letter was not faxed.");
    EXPECT_TRUE(letterColumn("DATELASTFAX", "09:30:15").isNull());

    globals::FaxPrinter = "Other";
    page->btnLetterFax->click();
    ASSERT_EQ(sink.jobs.size(), 1u);
    // The subject names the sale's property: the first client's address.
    EXPECT_EQ(sink.jobs[0].title, "Re: Sale of 12 Harbour Street, Unit 4, 2000");
    EXPECT_EQ(letterColumn("DATELASTFAX", "09:30:15").toDate(), kAt.date());
    EXPECT_EQ(letterNode(0)->child(6)->text(0), "Last Faxed      : " + kToday);

    page->btnLetterEmail->click();
    // E-mail is handed to xdg-email through the runner, and that hand-off is enough to record
    // DATELASTEMAIL.
    EXPECT_EQ(services.runner.calls.back().program, "xdg-email");
    EXPECT_EQ(letterColumn("DATELASTEMAIL", "09:30:15").toDate(), kAt.date());

    // A preview records nothing.
    page->btnLetterPrev->click();
    EXPECT_TRUE(letterColumn("DATELASTPRINT", "09:30:15").isNull());
    EXPECT_TRUE(letterColumn("DATELASTMODIFY", "09:30:15").isNull());
}

TEST_F(LettersPageTest, AClosedFileHasEveryLetterCommandDisabled)
{
    sql("UPDATE TFILE SET STATUS = 'Closed'");
    open();
    // All eight letter buttons are checked.
    for (QPushButton* b : {page->btn_CreateLetter, page->btn_LetterAuto, page->btnLetterFax, page->btnLetterEmail,
                           page->btnLetterPrint, page->btnLetterPrev, page->btnLetterDelete, page->btnLetterView})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // With no precedent selected, every menu action except separators and "Exit Menu" must be
    // disabled on a closed file.
    page->TV->setCurrentItem(nullptr);
    for (QAction* a : page->precedentMenu()->actions())
        if (!a->isSeparator() && a->text() != "Exit Menu") {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
}

TEST_F(LettersPageTest, TheLibraryMenuAddsGroupsAndBlankPrecedents)
{
    open();
    // Triggers the menu action whose text matches exactly. It must be enabled, and a missing
    // action fails the test.
    auto trigger = [&](const QString& text) {
        for (QAction* a : page->precedentMenu()->actions())
            if (a->text() == text) {
                EXPECT_TRUE(a->isEnabled()) << text.toStdString();
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no menu item " << text.toStdString();
    };
    page->TV->setCurrentItem(nullptr);
    // The checks of Template Maintenance: nothing written, no folder made.
    for (const QString& refused : {QStringLiteral("../Wills"), QStringLiteral("client"), QStringLiteral("HIDDEN"),
                                   QStringLiteral("   "), QString(45, 'n')}) {
        SCOPED_TRACE(refused.toStdString());
        prompter.clear();
        prompter.input(refused);
        trigger("Create a New Letter Group");
        EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
        EXPECT_EQ(value("SELECT COUNT(*) FROM LGROUP").toInt(), 2);
        // The blank name is left out of the folder check, because TemplateDir plus an empty name
        // is the template directory itself, which exists.
        EXPECT_FALSE(QFileInfo::exists(globals::TemplateDir + refused.trimmed()) && !refused.trimmed().isEmpty());
    }

    prompter.input("Wills");
    trigger("Create a New Letter Group");
    EXPECT_TRUE(QDir(globals::TemplateDir + "Wills").exists());
    EXPECT_EQ(rows("SELECT TEMPLATESUBDIRECTORY, DISPLAYTOUSER FROM LGROUP WHERE GROUPDESCRIPTION = 'Wills'"),
              (QList<QVariantList>{{"Wills", QVariant()}}));
    ASSERT_EQ(page->TV->currentItem()->text(0), "Wills");

    prompter.input("Simple Will");
    // A new precedent gets a .dot file in its group's folder and is opened at once, so its process
    // stays pending.
    trigger("Create a New Letter within the selected Group");
    EXPECT_TRUE(QFile::exists(globals::TemplateDir + "Wills/Simple Will.dot"));
    EXPECT_EQ(page->TV->currentItem()->text(0), "Simple Will");
    EXPECT_TRUE(services.runner.calls.back().started); // opened in Writer
    selectPrecedent("Welcome");
    trigger("Modify the selected Precedent");
    // While the new template is open, Modify on another precedent is refused.
    EXPECT_EQ(prompter.lastText(), kWhoOpen); // the new one is still open
    // Closing the new template reads its fields in, and Save makes it a precedent.
    prompter.dialog([](QDialog& d) {
        auto& audit = dynamic_cast<TDlg_TemplateAudit&>(d);
        EXPECT_EQ(audit.edt_LetterName->text(), "Simple Will");
        EXPECT_EQ(audit.mem_Errors->toPlainText(), "No errors detected");
        audit.btn_AcceptSave->click();
        return d.result();
    });
    services.runner.finishAll();
    EXPECT_EQ(rows("SELECT LETTERGROUP, LETTERTEMPLATENAME, NOVARS FROM LETTER WHERE LETTERNAME = 'Simple Will'"),
              (QList<QVariantList>{{"Wills", "Simple Will", 0}}));
    selectPrecedent("Welcome"); // the library was read again
    trigger("Modify the selected Precedent");
    EXPECT_EQ(services.runner.calls.back().args.last(), globals::TemplateDir + "Clients/welcome.dot");

    // The field check reads the template again; saving under the same name
    // asks first and keeps the precedent's number.
    selectPrecedent("Broken");
    prompter.dialog([](QDialog& d) {
        auto& audit = dynamic_cast<TDlg_TemplateAudit&>(d);
        EXPECT_EQ(audit.edt_LetterName->text(), "Broken");
        EXPECT_EQ(audit.sg_Audit->rowCount(), 3);
        audit.btn_AcceptSave->click();
        return d.result();
    });
    prompter.answer(BtnYes);
    trigger("Check Precedent for field errors");
    EXPECT_EQ(rows("SELECT LETTERNUMBER, NOVARS, NOSKIPS FROM LETTER WHERE LETTERNAME = 'Broken'"),
              (QList<QVariantList>{{7, 3, 3}}));
    selectPrecedent("Broken");
    prompter.input("Mended");
    trigger("Rename the selected Precedent");
    EXPECT_EQ(value("SELECT LETTERNAME FROM LETTER WHERE LETTERNUMBER = 7").toString(), "Mended");
    prompter.answer(BtnYes);
    // Deleting a precedent removes its LETTER row and its LVARS rows.
    trigger("Delete the selected Precedent");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LETTER WHERE LETTERNUMBER = 7").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM LVARS WHERE LETTERNUMBER = 7").toInt(), 0);
}
