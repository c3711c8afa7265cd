// The file window against a real database: the build of an existing and of
// a new file, the file's lock in the window's own transaction (seen from a
// second attachment, another workstation), pages, read-only modes and close.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "core/window_registry.h"
#include "engine/file_archive.h"
#include "platform/db/dataset.h"
#include "platform/db/schema.h"
#include "platform/ui/help/help_viewer.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/text/format.h"
#include "support/scripted_prompter.h"
#include "support/test_clock.h"
#include "support/temp_database.h"
#include "files/client_reference_dialog.h"
#include "files/file_window.h"
#include "files/file_window_host.h"
#include "trust/register_trust_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;
using namespace qm::trust;

namespace {

// Drives Tfrm_Transaction through its build (FormCreate), page changes, relocks and close, and
// checks each step against the window's widgets, the transaction globals and the rows other
// attachments can see. The FileWindowTest fixture points the global data module at a temporary
// database, resets globals and seeds lookup rows. It also registers a RecordingPart factory for
// each of the four pages and swaps the FileWindowHost callbacks for lambdas, so every part hook
// and every main-window call becomes a string in `log` or `host`. A ScriptedPrompter answers and
// records the message boxes, input prompts and dialogs. Lock checks go through a second attachment
// whose WITH LOCK probe reports a LockConflict as false. The destructor deletes any surviving
// window and restores the singletons, the clock and dm, so no test leaks state into the next.
const QString kFile1 = text::fileNumber("1");
const QString kFile2 = text::fileNumber("2");
const QString kClientA = text::fileNumber("11");
const QString kClientB = text::fileNumber("12");
const QString kClientC = text::fileNumber("13");

// Sends one KeyPress per character, with key code 0 and the character as the event text; a line
// edit inserts that text at its cursor, so typing "X" into a field that holds "Ref" gives "RefX".
// No KeyRelease is sent.
void typeInto(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// Runs pending deleteLater deletions at once. Without it, a window closed or failed during the
// test would still exist, the QPointer `win` would not yet be null, and checks such as
// EXPECT_FALSE(win) would fail.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A page part that writes down every hook the window calls.
class RecordingPart : public FileWindowPart {
public:
    // Holds the fixture's log by reference, so all parts append to one shared list in call order;
    // the fixture outlives the window and therefore its parts.
    RecordingPart(Tfrm_Transaction& w, QWidget* area, QStringList& log, QString name)
        : FileWindowPart(w, area), m_log(log), m_name(std::move(name))
    {
    }
    void fileOpened() override
    {
        // Records which client row is current when the hook runs ("-" if tblVClient is closed) and
        // whether FileWindowBusy is still set. The first test expects "12" here: the main client,
        // not the first linked one.
        const QString client =
            dm->tblVClient->isOpen() ? dm->tblVClient->asString("NUMBER").trimmed() : QStringLiteral("-");
        m_log << m_name + ":opened:" + client + ":busy=" + (transaction::FileWindowBusy ? "1" : "0");
    }
    // Records FileWindowReady as seen inside the hook; the tests expect "1", so ready runs after
    // the flag is set, while opened runs with busy still 1.
    void ready() override { m_log << m_name + ":ready:" + (transaction::FileWindowReady ? "1" : "0"); }
    void load() override { m_log << m_name + ":load"; }
    void shown() override { m_log << m_name + ":shown"; }
    // The mode is logged as its integer value, so expected strings are built with
    // int(FileReadOnly::...) rather than fixed digits, except "client:readonly:3" in the relock
    // test.
    void setReadOnly(FileReadOnly mode) override { m_log << m_name + ":readonly:" + QString::number(int(mode)); }
    void closing() override { m_log << m_name + ":closing"; }
    void closed() override { m_log << m_name + ":closed"; }

private:
    QStringList& m_log;
    QString m_name;
};

struct FileWindowTest : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    // Installs the prompter for the fixture's lifetime. It is declared after `prompter`, so it is
    // destroyed first and never points at a destroyed prompter.
    ScopedPrompter scope{&prompter};
    QStringList log;  // hooks of the parts
    QStringList host; // calls into the main window
    // Becomes null when the window is deleted, either after close or after a failed build, which
    // is how tests check that no window remains.
    QPointer<Tfrm_Transaction> win;
    // Created lazily by otherCanLock or explicitly by a test; detached in the destructor.
    ConnectionPtr other; // another workstation

    FileWindowTest()
    {
        // Resets flags such as PrefixCompulsory, ExtRefCompulsory and CurrentUser that an earlier
        // test may have changed. Then dm, the global pointer the window reads, is aimed at this
        // fixture's module.
        globals::resetGlobals();
        module.connectTo(db.conn());
        dm = &module;
        globals::CurrentUser = "Administrator";
        // These values reappear later: "Admin" becomes a file's STAFF, and "JS" is prefilled as
        // the contact initials in the client reference dialog.
        sql("UPDATE LUSER SET LASTNAME = ?, CONTACTINITIALS = ? WHERE USERNAME = ?", {"Admin", "JS", "Administrator"});
        // Read by the window into addressCaptions; the first test checks "Street" and "BSB".
        sql("UPDATE CONTROL SET ADDR1NAME = ?, SUBURBNAME = ?, POSTCODENAME = ?, BSBNAME = ?",
            {"Street", "Town", "Postcode", "BSB"});
        // Supplies the description "Trust Account" and side "Client" that end up in the
        // transaction globals and in the caption.
        sql("INSERT INTO FILETRAN (TRANCODE, TRANDESCRIPTION, SIDEA) VALUES (?, ?, ?)", {"TR", "Trust Account", "Client"});
        // Two file types, so the ApplyToFile combo must list exactly two entries.
        sql("INSERT INTO FILETYPE (FILETYPE) VALUES (?)", {"Conveyancing"});
        sql("INSERT INTO FILETYPE (FILETYPE) VALUES (?)", {"Litigation"});

        FileWindowPages& pages = FileWindowPages::instance();
        // Registration order sets both the tab order and the order of hook entries in the log:
        // client, notes, letters, trust.
        pages.clear();
        const std::pair<FilePage, QString> names[] = {{FilePage::Client, "client"},
                                                      {FilePage::Notes, "notes"},
                                                      {FilePage::Letters, "letters"},
                                                      {FilePage::Trust, "trust"}};
        for (const auto& [page, name] : names)
            pages.add(page, name, [this, name = name](Tfrm_Transaction& w, QWidget* area) {
                return new RecordingPart(w, area, log, name);
            });

        FileWindowHost& h = FileWindowHost::instance();
        // Replaces any callbacks left from an earlier test, which captured a destroyed fixture's
        // `this`, before the new ones are assigned.
        h = FileWindowHost{};
        h.ShowFileInStatusBar = [this](const QString& p, const QString& n, const QString& d) {
            host << "status:" + p + "|" + n + "|" + d;
        };
        h.ClearFileStatus = [this] { host << "clear"; };
        // The bool is formatted as 1 or 0, as the expected strings "close:1" and "close:0" show.
        h.setCloseEnabled = [this](bool on) { host << QString("close:%1").arg(on); };
        h.setFileSaveEnabled = [this](bool on) { host << QString("save:%1").arg(on); };
        h.setFilePanelEnabled = [this](bool on) { host << QString("panel:%1").arg(on); };
        h.setCaption = [this](const QString& c) { host << "caption:" + c; };
    }

    ~FileWindowTest() override
    {
        // Deletes a window a test left open; the flush then runs any deletions queued by close.
        if (win)
            delete win.data();
        flushDeletes();
        FileWindowPages::instance().clear();
        FileWindowHost::instance() = FileWindowHost{};
        // Uninstalls a FixedClock a test may have installed; that clock lived in the test body and
        // is already gone.
        Clock::install(nullptr);
        // Cleared before `module` is destroyed, so dm never points at a dead module.
        dm = nullptr;
        if (other)
            other->detach();
    }

    // Each call runs in its own committed transaction, so seeded rows are visible to the window's
    // transactions and to the second attachment before any build starts.
    void sql(const QString& text, const QVariantList& params = {})
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        exec(tx, text, params);
        tx.commit();
    }
    // What other workstations see: committed rows only.
    QVariantList committedFile(const QString& number, const QString& columns)
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        const auto rows = queryRows(tx, "SELECT " + columns + " FROM TFILE WHERE FILENUMBER = ?", {number});
        tx.commit();
        return rows.value(0);
    }
    int fileRows(const QString& number)
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        const int n = queryValue(tx, "SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?", {number}).toInt();
        tx.commit();
        return n;
    }
    // Tries a row lock from the second attachment; a LockConflict means the window's transaction
    // holds the row. The probe always rolls back, so it never keeps a lock itself. A missing row
    // also yields true.
    bool otherCanLock(const QString& number)
    {
        if (!other)
            other = db.attachAnother();
        Transaction tx(other, TxKind::ReadCommitted);
        try {
            queryRows(tx, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {number});
        } catch (const LockConflict&) {
            tx.rollback();
            return false;
        }
        tx.rollback();
        return true;
    }

    // An empty mainClient is stored as NULL rather than as an empty string. REFERENCE is always
    // "Ref", which the reference field and the "RefX" check build on.
    void addFile(const QString& number, const QString& status = "Open", const QString& mainClient = {})
    {
        sql("INSERT INTO TFILE (FILENUMBER, TRANCODE, TRANDESCRIPTION, STATUS, MAINVCLIENT, REFERENCE) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {number, "TR", "Trust Account", status, mainClient.isEmpty() ? QVariant() : QVariant(mainClient), "Ref"});
    }
    void addClient(const QString& number, const QString& lastName)
    {
        sql("INSERT INTO CLIENT (NUMBER, LASTNAME, CTYPE) VALUES (?, ?, 0)", {number, lastName});
    }
    // `place` fills the NUMBER column; the window's client tabs show these numbers, so places 1,
    // 2, 3 give tabs "1", "2", "3".
    void link(const QString& file, const QString& client, int place)
    {
        sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)", {file, client, place});
    }

    // Builds the window for a file number as the main window would.
    bool open(const QString& number)
    {
        // Sets the inputs the build reads, the way the main window does. On a failed build
        // FormCreate returns false and the window is deleted later, so callers flush deletes
        // before checking `win`.
        globals::SelectedNumber = number;
        transaction::FileWindowReady = false;
        transaction::FileWindowLoading = true;
        win = new Tfrm_Transaction;
        return win->FormCreate();
    }
    void closeWindow()
    {
        ASSERT_TRUE(win);
        // Closes, then flushes, so the window is destroyed and its lock released before the test
        // checks anything.
        win->close();
        flushDeletes();
    }
    // Every way out of a build leaves these as they were.
    void expectBuildFinished()
    {
        // Both must hold after success and after every failure path: the busy flag is cleared and
        // no override cursor is left on the stack.
        EXPECT_FALSE(transaction::FileWindowBusy);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
};

} // namespace

TEST_F(FileWindowTest, ExistingFileWithThreeClientsShowsTheirTabsAndTheMainClient)
{
    addClient(kClientA, "Adams");
    addClient(kClientB, "Brown");
    addClient(kClientC, "Clark");
    addFile(kFile1, "Open", kClientB);
    link(kFile1, kClientA, 1);
    link(kFile1, kClientB, 2);
    link(kFile1, kClientC, 3);
    // Worked balance for file 1: 200.10 credit minus 50.05 debit gives $150.05. File 2's 999 must
    // not be counted.
    sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, CR_AMOUNT, DB_AMOUNT) VALUES (?, 1, 200.10, 0)", {kFile1});
    sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, CR_AMOUNT, DB_AMOUNT) VALUES (?, 2, 0, 50.05)", {kFile1});
    sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, CR_AMOUNT, DB_AMOUNT) VALUES (?, 3, 999, 0)", {kFile2});

    ASSERT_TRUE(open(kFile1));
    expectBuildFinished();
    EXPECT_TRUE(prompter.prompts.empty());
    // Tabs come from the link NUMBER column, and client numbers come out in that order.
    EXPECT_EQ(win->clientTabs(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(win->clientNumbers(), QStringList({kClientA, kClientB, kClientC}));
    EXPECT_TRUE(win->mainClientFound());
    // The current client row is Brown, the main client, even though Brown is the second tab.
    EXPECT_EQ(dm->tblVClient->asString("LASTNAME"), "Brown");
    EXPECT_EQ(dm->tblVClient->recordCount(), 3); // the file's clients, not the whole table
    EXPECT_EQ(transaction::MainClientNo, kClientB);
    EXPECT_EQ(transaction::CurrentClientNo, kClientB);
    EXPECT_EQ(transaction::CurrentFileNo, kFile1);
    EXPECT_EQ(transaction::CurrentTranDescription, "Trust Account");
    EXPECT_EQ(transaction::CurrentTranCode, "TR");
    EXPECT_EQ(transaction::CurrentSideA, "Client");
    EXPECT_TRUE(transaction::FileWindowReady);
    EXPECT_FALSE(transaction::FileWindowLoading);
    EXPECT_EQ(Tfrm_Transaction::current(), win.data());

    // The file's own fields, the balance and the office's words.
    EXPECT_EQ(win->dbeVFileNo->text(), kFile1);
    EXPECT_EQ(win->dbed_VReference->text(), "Ref");
    EXPECT_EQ(win->dbcbo_Status->currentText(), "Open");
    EXPECT_EQ(win->dbcbo_ApplyToFile->count(), 2);
    // The file has no FILETYPE, so nothing is selected and the placeholder shows.
    EXPECT_EQ(win->dbcbo_ApplyToFile->currentIndex(), -1);
    EXPECT_EQ(win->dbcbo_ApplyToFile->placeholderText(), "(Select File Type)");
    EXPECT_EQ(win->ced_LedgerBalance->text(), "$150.05");
    EXPECT_EQ(win->addressCaptions().address1, "Street");
    EXPECT_EQ(win->addressCaptions().bsb, "BSB");
    EXPECT_EQ(win->fileData()->asString("STAFF"), "Admin");
    EXPECT_EQ(dm->dsFile.DataSet, win->fileData());
    EXPECT_TRUE(win->isFileLocked());

    // Pages, their captions and the parts' view of the build.
    QStringList captions;
    for (int i = 0; i < win->PageControl1->count(); ++i)
        captions << win->PageControl1->tabText(i);
    // "&&" in tab text shows a single literal ampersand rather than a keyboard mnemonic.
    EXPECT_EQ(captions, QStringList({"Client", "Notes - Agenda", "Forms && Letters", "Trust Accounting"}));
    EXPECT_EQ(win->currentPage(), FilePage::Client);
    // All four opened hooks run first, in page order, while busy is 1 and tblVClient sits on the
    // main client; the four ready hooks follow.
    EXPECT_EQ(log.mid(0, 4), QStringList({"client:opened:12:busy=1", "notes:opened:12:busy=1",
                                          "letters:opened:12:busy=1", "trust:opened:12:busy=1"}));
    EXPECT_EQ(log.mid(4, 4),
              QStringList({"client:ready:1", "notes:ready:1", "letters:ready:1", "trust:ready:1"}));
    // Main-window calls made during the build, in order; the caption is built from the file number
    // and the transaction description.
    EXPECT_EQ(host, QStringList({"close:1", "panel:0", "save:1",
                                 "caption:Quillmar for Windows [File: 1 - Trust Account ]"}));

    // Cleared so that only activation's calls are compared: a status line with the file number
    // between two empty fields.
    host.clear();
    win->FormActivate();
    EXPECT_EQ(host, QStringList({"status:|" + kFile1 + "|"}));
}

TEST_F(FileWindowTest, MissingMainClientIsReportedAndTheWindowStillOpens)
{
    addClient(kClientA, "Adams");
    // MAINVCLIENT names a client with no CLIENT row. The build reports this with an Information
    // prompt, yet still finishes ready and holds the lock.
    addFile(kFile1, "Open", kClientC); // no such client
    link(kFile1, kClientA, 1);

    ASSERT_TRUE(open(kFile1));
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, "Data Corruption on CLIENT VendorId:" + kClientC);
    EXPECT_EQ(prompter.prompts[0].type, MsgType::Information);
    EXPECT_FALSE(win->mainClientFound());
    EXPECT_EQ(win->clientTabs(), QStringList({"1"}));
    EXPECT_TRUE(win->isReady());
    EXPECT_FALSE(otherCanLock(kFile1));
}

TEST_F(FileWindowTest, NewFileAsksForTheCompulsoryPrefixUntilOneIsTyped)
{
    globals::PrefixCompulsory = true; // CONTROL.PREFIXLABEL is blank
    // Scripted answers: an empty answer, then a cancel, then "ABC". The first two both re-ask,
    // which gives three identical prompts.
    prompter.input("").cancelInput().input("ABC");

    ASSERT_TRUE(open(kFile2));
    expectBuildFinished();
    ASSERT_EQ(prompter.prompts.size(), 3u);
    for (const auto& p : prompter.prompts) {
        EXPECT_EQ(p.caption, "Enter Compulsory Prefix");
        EXPECT_EQ(p.text, "Compulsory Prefix");
    }
    EXPECT_TRUE(prompter.unexpected.isEmpty());
    // The new row is committed and locked.
    const QVariantList row = committedFile(kFile2, "FILEPREFIX, TRANCODE, TRANDESCRIPTION, STATUS, OPENEDBY, STAFF, "
                                                   "DATE_OPENED");
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row[0].toString(), "ABC");
    EXPECT_EQ(row[1].toString(), "TR");
    EXPECT_EQ(row[2].toString(), "Trust Account");
    EXPECT_EQ(row[3].toString(), "Open");
    EXPECT_EQ(row[4].toString(), "Administrator");
    EXPECT_EQ(row[5].toString(), "Admin");
    // DATE_OPENED carries today's date with no time part.
    EXPECT_EQ(row[6].toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(win->dbedVPrefix->text(), "ABC");
    // A new file has no linked clients, so it has no tabs.
    EXPECT_TRUE(win->clientTabs().isEmpty());
    EXPECT_FALSE(otherCanLock(kFile2));
}

TEST_F(FileWindowTest, PrefixLabelComesFromControl)
{
    sql("UPDATE CONTROL SET PREFIXLABEL = ?", {"Matter Code"});
    globals::PrefixCompulsory = true;
    prompter.input("MC1");
    ASSERT_TRUE(open(kFile2));
    ASSERT_EQ(prompter.prompts.size(), 1u);
    // Both caption and text come from CONTROL.PREFIXLABEL, with "Enter " added to the caption.
    EXPECT_EQ(prompter.prompts[0].caption, "Enter Matter Code");
    EXPECT_EQ(prompter.prompts[0].text, "Matter Code");
}

TEST_F(FileWindowTest, ClientReferenceDialogKeepsItsChecksAndWritesTheNewRow)
{
    // The dialog is shown when the option is set, and for the billing flag "C".
    for (const bool byBillingFlag : {false, true}) {
        SCOPED_TRACE(byBillingFlag ? "CONTROL.BILLINGFLAG C" : "ExtRefCompulsory");
        globals::ExtRefCompulsory = !byBillingFlag;
        sql("UPDATE CONTROL SET BILLINGFLAG = ?", {byBillingFlag ? QVariant("C") : QVariant()});
        // Neither number was added with addFile, so both iterations build a new file, and the
        // dialog runs during that build.
        const QString number = byBillingFlag ? kFile2 : kFile1;
        prompter.clear();
        QStringList seen;
        // Script: "A" alone fails the two-character check; "AB" with the initials cleared fails
        // the initials check. Each failure shows a message and leaves result() at 0, so the dialog
        // stays open, and "KW" is finally accepted.
        prompter.dialog([&](QDialog& d) {
            auto& dlg = dynamic_cast<TDlg_ClientReference&>(d);
            // The initials field starts with the user's CONTACTINITIALS, "JS".
            seen << dlg.windowTitle() << dlg.dbed_ContactInitials->text();
            typeInto(dlg.dbed_ClientRef, "A");
            dlg.Button1->click(); // one character: stays open
            seen << prompter.lastText() << QString::number(dlg.result());
            typeInto(dlg.dbed_ClientRef, "B");
            dlg.dbed_ContactInitials->clear();
            dlg.Button1->click(); // initials empty: stays open
            seen << prompter.lastText() << QString::number(dlg.result());
            typeInto(dlg.dbed_ContactInitials, "KW");
            dlg.Button1->click();
            return dlg.result();
        });
        ASSERT_TRUE(open(number));
        EXPECT_EQ(seen, QStringList({"Enter Client Reference", "JS",
                                     "Client reference must be at least two characters in length!", "0",
                                     "Contact Initials must be at least one character in length!", "0"}));
        const QVariantList row = committedFile(number, "REFERENCE, CONTACTINITIALS");
        ASSERT_FALSE(row.isEmpty());
        EXPECT_EQ(row[0].toString(), "AB");
        EXPECT_EQ(row[1].toString(), "KW");
        // Closed before the next iteration, which reassigns `win` and builds again.
        closeWindow();
    }
}

TEST_F(FileWindowTest, CancelledClientReferenceLeavesNoRowNoLockAndNoWindow)
{
    globals::ExtRefCompulsory = true;
    prompter.dialog([](QDialog& d) {
        typeInto(dynamic_cast<TDlg_ClientReference&>(d).dbed_ClientRef, "Smith");
        return int(QDialog::Rejected);
    });
    // Rejecting the dialog ends the build: FormCreate returns false and the window deletes itself.
    EXPECT_FALSE(open(kFile2));
    flushDeletes();
    EXPECT_FALSE(win);
    expectBuildFinished();
    EXPECT_EQ(prompter.prompts.size(), 1u); // the dialog, no message
    EXPECT_EQ(fileRows(kFile2), 0);
    EXPECT_TRUE(transaction::CurrentFileNo.isEmpty());
    EXPECT_EQ(Tfrm_Transaction::current(), nullptr);
    // The window restored the data module's file source to its own table.
    EXPECT_EQ(dm->dsFile.DataSet, dm->tblFile);
    // Another workstation can create the file at once: nothing holds the number.
    if (!other)
        other = db.attachAnother();
    Transaction tx(other, TxKind::ReadCommitted);
    // This insert from the other attachment succeeds only if nothing the window did is still
    // holding or occupying that file number.
    EXPECT_NO_THROW(exec(tx, "INSERT INTO TFILE (FILENUMBER) VALUES (?)", {kFile2}));
    tx.commit();
}

TEST_F(FileWindowTest, MissingUserClosesTheWindowAndLeavesTheFileUnlocked)
{
    addFile(kFile1);
    // The trailing space does not reach the message, which names "Ghost". LUSER only holds
    // Administrator, so the lookup fails.
    globals::CurrentUser = "Ghost ";
    EXPECT_FALSE(open(kFile1));
    flushDeletes();
    EXPECT_FALSE(win);
    expectBuildFinished();
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts[0].text, "User: Ghost, the logged on user not found on database, contact your System "
                                        "Administrator!");
    EXPECT_EQ(prompter.prompts[0].type, MsgType::Warning);
    EXPECT_TRUE(otherCanLock(kFile1));
    // The build stopped before enabling save.
    EXPECT_FALSE(host.contains("save:1"));
    EXPECT_TRUE(transaction::CurrentFileNo.isEmpty());
}

TEST_F(FileWindowTest, FileHeldByAnotherWorkstationFailsTheBuildAndClosesTheWindow)
{
    addFile(kFile1);
    other = db.attachAnother();
    // The holder takes the row lock before the build starts, so the window's own lock attempt
    // conflicts.
    Transaction holder(other, TxKind::ReadCommitted);
    queryRows(holder, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {kFile1});

    EXPECT_FALSE(open(kFile1));
    flushDeletes();
    EXPECT_FALSE(win);
    expectBuildFinished();
    ASSERT_EQ(prompter.prompts.size(), 2u);
    EXPECT_EQ(prompter.prompts[0].text, "Error occurred while trying to open File:" + kFile1);
    EXPECT_EQ(prompter.prompts[0].type, MsgType::Information);
    // Only the type of the second prompt is checked, not its text.
    EXPECT_EQ(prompter.prompts[1].type, MsgType::Error);
    EXPECT_TRUE(host.contains("panel:0"));
    EXPECT_TRUE(transaction::CurrentFileNo.isEmpty());
    // Releases the holder's lock before the fixture detaches the attachment.
    holder.rollback();
}

TEST_F(FileWindowTest, SecondBuildWhileOneRunsDoesNothing)
{
    addFile(kFile1);
    // Simulates a build already running. FormCreate then returns false without reading the file,
    // prompting or locking.
    transaction::FileWindowBusy = true;
    EXPECT_FALSE(open(kFile1));
    EXPECT_TRUE(transaction::FileWindowBusy); // the running build's flag is left alone
    EXPECT_TRUE(transaction::CurrentFileNo.isEmpty());
    EXPECT_TRUE(otherCanLock(kFile1));
    EXPECT_TRUE(prompter.prompts.empty());
    // Restores the flag that was set by hand above.
    transaction::FileWindowBusy = false;
}

TEST_F(FileWindowTest, TheLockLastsThroughPageChangesAndOtherWindowsCommitsUntilClose)
{
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    EXPECT_FALSE(otherCanLock(kFile1));

    // A page change saves the file's own fields and keeps the lock.
    typeInto(win->dbed_VReference, "X");
    // Typing "X" turned "Ref" into "RefX". The page change commits the file's fields, as the
    // committed read shows, and keeps the lock.
    win->showPage(FilePage::Notes);
    EXPECT_EQ(committedFile(kFile1, "REFERENCE").value(0).toString(), "RefX");
    EXPECT_TRUE(win->isFileLocked());
    EXPECT_FALSE(otherCanLock(kFile1));

    // Commits of the data module's transactions (other windows) do not touch it.
    dm->dbtr_QuillMar->commit();
    dm->defaultTx->commit();
    dm->refreshDefault();
    EXPECT_FALSE(otherCanLock(kFile1));
    EXPECT_TRUE(win->RelockFile());
    EXPECT_FALSE(otherCanLock(kFile1));

    closeWindow();
    EXPECT_FALSE(win);
    EXPECT_TRUE(otherCanLock(kFile1));
    EXPECT_TRUE(transaction::CurrentFileNo.isEmpty());
    EXPECT_EQ(Tfrm_Transaction::current(), nullptr);
    EXPECT_EQ(dm->dsFile.DataSet, dm->tblFile);
    // The last three main-window calls made by close, in this order.
    EXPECT_EQ(host.mid(host.size() - 3), QStringList({"close:0", "save:0", "clear"}));
}

TEST_F(FileWindowTest, RelockLostToAnotherWorkstationMakesTheWindowReadOnly)
{
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    other = db.attachAnother();
    Transaction thief(other, TxKind::ReadCommitted);
    // The hook runs in the gap where RelockFile has let the lock go. Here the other attachment
    // takes the row lock in that gap, so the window cannot get it back.
    win->setRelockGapHook(
        [&] { queryRows(thief, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {kFile1}); });

    EXPECT_FALSE(win->RelockFile());
    ASSERT_FALSE(prompter.prompts.empty());
    EXPECT_EQ(prompter.lastText(), "File: 1 has been locked by another user and is now read-only; close it and open "
                                   "it again to make changes.");
    EXPECT_EQ(win->readOnlyMode(), FileReadOnly::Unlocked);
    EXPECT_FALSE(win->isFileLocked());
    EXPECT_TRUE(win->fileData()->isReadOnly());
    EXPECT_FALSE(win->dbed_VReference->isEnabled());
    EXPECT_FALSE(win->dbcbo_Status->isEnabled());
    // The client part gets setReadOnly with Unlocked, whose value here is 3.
    EXPECT_TRUE(log.contains("client:readonly:3"));
    // Nothing typed reaches the row; the window still closes.
    typeInto(win->dbedVPrefix, "Z");
    win->showPage(FilePage::Notes);
    closeWindow();
    EXPECT_FALSE(win);
    thief.commit();
    EXPECT_EQ(committedFile(kFile1, "FILEPREFIX").value(0), QVariant());
}

TEST_F(FileWindowTest, CloseRecomputesTheMainClientColumns)
{
    addClient(kClientA, "Adams");
    addClient(kClientB, "Brown");

    struct Case {
        const char* name;
        QStringList linkedAtOpen;  // VFXREF rows when the window opens
        // VFXREF rows are replaced in the module's default transaction without a commit, mimicking
        // the client page. Close must recompute MAINVCLIENT from the link at place 1,
        // MAINVLASTNAME from that client's CLIENT row, and NOOFCLIENTS from the link count.
        // Example: with A and B linked at open and only B at close, the result is B, "Brown", 1.
        QStringList linkedAtClose; // ... when it closes (the client page's work, uncommitted)
        QVariant mainClient, mainLastName;
        int count;
    };
    const Case cases[] = {
        {"clients added", {}, {kClientB, kClientA}, kClientB, "Brown", 2},
        {"clients removed", {kClientA}, {}, QVariant(), QVariant(), 0},
        {"first client changed", {kClientA, kClientB}, {kClientB}, kClientB, "Brown", 1},
        // The link still names the file's client and counts; no other client's
        // name stays behind.
        {"first client's row missing", {kClientA}, {kClientC, kClientA}, kClientC, QVariant(), 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case its own file, numbered "1" to "4".
        const QString number = text::fileNumber(QString::number(++n));
        // value(0) gives an empty string when no link exists, which addFile stores as a NULL main
        // client.
        addFile(number, "Open", c.linkedAtOpen.value(0));
        // Every case starts from a stale last name, so a result of NULL or "Brown" proves that
        // close rewrote it.
        sql("UPDATE TFILE SET MAINVLASTNAME = ? WHERE FILENUMBER = ?", {"Stale", number});
        for (int i = 0; i < c.linkedAtOpen.size(); ++i)
            link(number, c.linkedAtOpen[i], i + 1);
        ASSERT_TRUE(open(number));
        exec(*dm->defaultTx, "DELETE FROM VFXREF WHERE FILENO = ?", {number});
        for (int i = 0; i < c.linkedAtClose.size(); ++i)
            exec(*dm->defaultTx, "INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)",
                 {number, c.linkedAtClose[i], i + 1});
        closeWindow();
        const QVariantList row = committedFile(number, "MAINVCLIENT, MAINVLASTNAME, NOOFCLIENTS");
        EXPECT_EQ(row.value(0), c.mainClient);
        EXPECT_EQ(row.value(1), c.mainLastName);
        EXPECT_EQ(row.value(2).toInt(), c.count);
        EXPECT_TRUE(otherCanLock(number));
    }
}

TEST_F(FileWindowTest, ClosedAndArchivedFilesOpenReadOnly)
{
    struct Case {
        const char* status;
        FileReadOnly mode;
        bool statusEnabled;
    };
    // Closed: the fields are read-only, but the status combo stays enabled so the file can be set
    // back to Open. Archived: the status is disabled too. Open: everything stays editable.
    const Case cases[] = {{"Closed", FileReadOnly::Closed, true},
                          {"Archived", FileReadOnly::Archived, false},
                          {"Open", FileReadOnly::None, true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        log.clear();
        const QString number = text::fileNumber(QString::number(++n));
        addFile(number, c.status);
        ASSERT_TRUE(open(number));
        EXPECT_EQ(win->readOnlyMode(), c.mode);
        const bool readOnly = c.mode != FileReadOnly::None;
        EXPECT_EQ(win->dbed_VReference->isEnabled(), !readOnly);
        EXPECT_EQ(win->dbcbo_ApplyToFile->isEnabled(), !readOnly);
        EXPECT_EQ(win->dbcbo_Status->isEnabled(), c.statusEnabled);
        EXPECT_EQ(win->dbcbo_Status->currentText(), c.status);
        // The prefix field stays enabled in every mode.
        EXPECT_TRUE(win->dbedVPrefix->isEnabled());
        EXPECT_EQ(log.count("trust:readonly:" + QString::number(int(c.mode))), readOnly ? 1 : 0);
        // The row lock is taken even for read-only files.
        EXPECT_FALSE(otherCanLock(number)); // read-only, but still the file's lock
        closeWindow();
    }
}

// The user closes the file; while the window lets its lock go to save it,
// another workstation archives it. The window, locking it again, finds it
// archived and takes nothing more.
TEST_F(FileWindowTest, AFileArchivedElsewhereWhileItsLockIsLetGoTurnsReadOnly)
{
    addFile(kFile1);
    // A past statement date, stored in CONTROL before the archive run.
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(QDate(2020, 1, 1), QTime(0, 0))});
    ConnectParams p;
    p.database = db.dir() + "/archive.fdb";
    ConnectionPtr archive = createArchiveDatabase(p);
    ASSERT_TRUE(open(kFile1));
    other = db.attachAnother();
    // While the relock gap is open, the other attachment archives the file; archiveFile must
    // report Moved. Because the status was changed to Closed first, the window has a change to
    // save.
    win->setRelockGapHook([&] {
        const trust::FileMove moved = trust::archiveFile(other, archive, kFile1, QDateTime::currentDateTime());
        EXPECT_EQ(moved.outcome, trust::FileMove::Outcome::Moved) << moved.text.toStdString();
    });
    win->dbcbo_Status->setCurrentText("Closed");
    log.clear();
    prompter.clear();
    EXPECT_TRUE(win->RelockFile());
    // Cleared so that later relocks, including any during close, run without archiving.
    win->setRelockGapHook({});
    EXPECT_EQ(prompter.texts(),
              QStringList{"File: 1 has been archived by another workstation and is now read-only."});
    EXPECT_EQ(win->readOnlyMode(), FileReadOnly::Archived);
    EXPECT_EQ(log.count("trust:readonly:" + QString::number(int(FileReadOnly::Archived))), 1);
    EXPECT_FALSE(win->dbcbo_Status->isEnabled());
    closeWindow();
    // The window's Closed choice did not overwrite the status set by the archive.
    EXPECT_EQ(committedFile(kFile1, "STATUS").value(0).toString(), "Archived");
    archive->detach();
}

TEST_F(FileWindowTest, ClosedFileCanBeSetBackToOpen)
{
    addFile(kFile1, "Closed");
    ASSERT_TRUE(open(kFile1));
    // The status combo of a Closed file is enabled, so this change is committed on close.
    win->dbcbo_Status->setCurrentText("Open");
    closeWindow();
    EXPECT_EQ(committedFile(kFile1, "STATUS").value(0).toString(), "Open");
}

TEST_F(FileWindowTest, PagesLoadOnFirstShowingAndRestrictTheirDataSetsToTheFile)
{
    addFile(kFile1);
    addFile(kFile2);
    // Each file gets one row in every page table, so a count of 1 after opening file 1 proves the
    // data sets are restricted to it. LEDGER SEQNO is 1 or 2, keeping the two files' rows
    // distinct.
    for (const QString& f : {kFile1, kFile2}) {
        sql("INSERT INTO FILENOTES (FKEY, FILENO, SUBJECT) VALUES (?, ?, ?)", {"k" + f.trimmed(), f, "Note"});
        sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT) VALUES (?, ?, 1)", {"R" + f.trimmed(), f});
        sql("INSERT INTO CHEQUE (REF, FILENUMBER, AMOUNT) VALUES (?, ?, 1)", {"C" + f.trimmed(), f});
        sql("INSERT INTO GENJNL (FILENUMBER, JOURNALNO) VALUES (?, ?)", {f, "J" + f.trimmed()});
        sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, CR_AMOUNT) VALUES (?, ?, 1)", {f, f.trimmed().toInt()});
    }
    ASSERT_TRUE(open(kFile1));
    log.clear();

    // Show, leave and show again: the part loads once and is shown twice.
    win->showPage(FilePage::Notes);
    win->showPage(FilePage::Client);
    win->showPage(FilePage::Notes);
    EXPECT_EQ(log.count("notes:load"), 1);
    EXPECT_EQ(log.count("notes:shown"), 2);
    EXPECT_EQ(dm->tbl_FileNote->recordCount(), 1);
    EXPECT_EQ(dm->tbl_FileNote->asString("FILENO"), kFile1);

    win->showPage(FilePage::Trust);
    win->showPage(FilePage::Client);
    win->showPage(FilePage::Trust);
    EXPECT_EQ(log.count("trust:load"), 1);
    EXPECT_EQ(log.count("trust:shown"), 2);
    // Each of the four trust data sets holds only file 1's row.
    for (DataSet* ds : {dm->tbl_Trust, dm->tbl_Receipt, dm->tbl_Cheque, dm->qry_Journal}) {
        EXPECT_EQ(ds->recordCount(), 1) << ds->objectName().toStdString();
        EXPECT_EQ(ds->asString("FILENUMBER"), kFile1);
    }
    EXPECT_FALSE(dm->qry_Journal->isReadOnly());
    // Another window closing a trust table makes the next showing load again.
    dm->tbl_Cheque->close();
    win->showPage(FilePage::Client);
    win->showPage(FilePage::Trust);
    EXPECT_EQ(log.count("trust:load"), 2);

    win->showPage(FilePage::Letters);
    EXPECT_EQ(log.count("letters:load"), 1); // tblLAssign is closed: the letters part loads
    EXPECT_TRUE(win->isFileLocked());

    closeWindow();
    // Close closes every page data set, and the parts get both closing and closed hooks.
    for (DataSet* ds : {dm->tbl_FileNote, dm->tbl_Trust, dm->tbl_Receipt, dm->tbl_Cheque, dm->qry_Journal})
        EXPECT_FALSE(ds->isOpen()) << ds->objectName().toStdString();
    EXPECT_TRUE(log.contains("notes:closing"));
    EXPECT_TRUE(log.contains("notes:closed"));
}

TEST_F(FileWindowTest, CaptionShowsTheOpenTimeWhenAsked)
{
    addFile(kFile1);
    globals::ShowFileOpenTime = true;
    const QDateTime start(QDate(2024, 3, 1), QTime(9, 0));
    // The fixed clock reads 1250 ms after the start time, so the caption shows hours, minutes,
    // seconds and milliseconds as "00:00:01:250". FileOpenElapsed stores 1250 ms, and the end time
    // is the clock's reading.
    FixedClock clock(start.addMSecs(1250));
    Clock::install(&clock);
    globals::FileOpenStartTime = start;
    ASSERT_TRUE(open(kFile1));
    EXPECT_EQ(win->mainCaption(),
              "Quillmar for Windows [File: 1 - Trust Account ] Time taken to open this file: 00:00:01:250");
    EXPECT_EQ(globals::FileOpenElapsed, 1250);
    EXPECT_EQ(globals::FileOpenEndTime, start.addMSecs(1250));
    EXPECT_TRUE(host.contains("caption:" + win->mainCaption()));
}

TEST_F(FileWindowTest, KeysMoveBetweenBoxesAndAltEscapeShowsTheClientPage)
{
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    // The window must be shown and active for focus changes to register.
    win->show();
    QApplication::setActiveWindow(win);
    win->dbedVPrefix->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), win->dbedVPrefix);

    // Return moves focus to the next box; Shift+Return moves it back.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(win->dbedVPrefix, &enter);
    EXPECT_EQ(QApplication::focusWidget(), win->dbed_VReference);
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(win->dbed_VReference, &back);
    EXPECT_EQ(QApplication::focusWidget(), win->dbedVPrefix);

    win->showPage(FilePage::Trust);
    // Alt+Escape sent to the window returns it from the Trust page to the Client page.
    QKeyEvent altEsc(QEvent::KeyPress, Qt::Key_Escape, Qt::AltModifier);
    QApplication::sendEvent(win, &altEsc);
    EXPECT_EQ(win->currentPage(), FilePage::Client);
}

TEST_F(FileWindowTest, HelpButtonsShowTheirTopics)
{
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    // Each button opens the help viewer at its own page; the file name is compared
    // case-insensitively against the end of the path.
    const std::pair<QPushButton*, QString> buttons[] = {{win->BitBtn4, "chap04_2_5.htm"},
                                                        {win->btn_FormsHelp, "chap04_2_6.htm"}};
    for (const auto& [button, page] : buttons) {
        button->click();
        ASSERT_NE(CurrentHelpViewer(), nullptr);
        EXPECT_TRUE(CurrentHelpViewer()->currentFile().endsWith(page, Qt::CaseInsensitive))
            << CurrentHelpViewer()->currentFile().toStdString();
    }
    EXPECT_EQ(Tfrm_Transaction::helpTopic("btn_HelpJournals"), "Quillmar.chm::/chap04_2_9_5.htm");
    // Closes the viewer so it does not outlive the test.
    CurrentHelpViewer()->close();
}

TEST_F(FileWindowTest, RegisteredOpenerPutsTheWindowInTheMdiArea)
{
    addFile(kFile1);
    // Fills the registry's openFileWindow callback. The opener reads SelectedNumber and builds the
    // window inside an MDI subwindow of the given area.
    registerTrustWindows();
    ASSERT_TRUE(WindowRegistry::instance().openFileWindow);
    QMdiArea area;
    globals::SelectedNumber = kFile1;
    QWidget* w = WindowRegistry::instance().openFileWindow(&area, false);
    ASSERT_NE(w, nullptr);
    win = qobject_cast<Tfrm_Transaction*>(w);
    ASSERT_TRUE(win);
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_FALSE(otherCanLock(kFile1));
    // Closing the frame deletes the window and releases the file's lock.
    area.subWindowList().first()->close();
    flushDeletes();
    EXPECT_FALSE(win);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(otherCanLock(kFile1));

    // A failed build leaves no frame behind.
    globals::CurrentUser = "Nobody";
    EXPECT_EQ(WindowRegistry::instance().openFileWindow(&area, false), nullptr);
    flushDeletes();
    EXPECT_TRUE(area.subWindowList().isEmpty());
    // Cleared by hand, because the fixture does not reset the registry.
    WindowRegistry::instance().openFileWindow = nullptr;
}
