// The "Client" page of the file window against a real database, driven
// through its controls: creating, linking and removing clients (links, tabs
// and the file's row as other workstations see them), the mailing name,
// the lookups, clients held by another workstation (a second attachment),
// the e-mail link and the notes editor opened from the page.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/search_client_dialog.h"
#include "core/site_options.h"
#include "core/transaction_state.h"
#include "files/edit_form.h"
#include "files/notes_protocol.h"
#include "platform/db/dataset.h"
#include "platform/ui/rtf/rtf_reader.h"
#include "platform/text/format.h"
#include "support/scripted_prompter.h"
#include "support/test_clock.h"
#include "support/recording_shell_opener.h"
#include "support/key_input.h"
#include "support/temp_database.h"
#include "engine/client_links.h"
#include "files/client_page.h"
#include "files/file_window.h"
#include "files/file_window_host.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;
using namespace qm::trust;

namespace {

// Client and file numbers in the padded stored form from text::fileNumber. The page shows them
// trimmed, for example "11" and "13".
const QString kFile1 = text::fileNumber("1");
const QString kAdams = text::fileNumber("11");
const QString kBrown = text::fileNumber("12");
const QString kClark = text::fileNumber("13");
const QString kAcme = text::fileNumber("14");
// Messages the page must show word for word. Linking or editing a client held elsewhere gives
// kBeingModified, and opening that client's notes gives kNotesLocked.
const QString kBeingModified = "This Vendor is being modified by another user, try again later!";
const QString kNotesLocked = "This Client record is locked by another user, please try again later";
// Rich text as an older program wrote it: a rewrite would change the bytes.
const QByteArray kOldNotes = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Old notes\\par\r\n}";

// Runs pending deleteLater calls, so closed windows and editors are destroyed before any QPointer
// to them is checked.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Leaving a box for the next one.
void leave(QWidget* w)
{
    // The focus-out is sent straight to the box. It starts the page's leave handling, such as
    // lookups and the mailing name, without a real change of focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

void doubleClick(QTextEdit* box)
{
    // The double-click goes to the viewport at a point inside it, because that is where a
    // QTextEdit receives mouse events.
    const QPointF at(5, 5);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, box->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box->viewport(), &dbl);
}

// Chooses a client in the client search by typing its last name.
std::function<int(QDialog&)> pickClient(const QString& lastName)
{
    // Handles the search dialog when the page shows it: types the last name, presses OK and
    // returns the dialog's result, so the page links the client found.
    return [lastName](QDialog& d) {
        auto& search = dynamic_cast<Tfrm_SearchClient&>(d);
        test::typeText(search.srch_FileSearch, lastName);
        search.btnSearchOk->click();
        return search.result();
    };
}

using Links = QList<QPair<QString, int>>;

// Each test gets a fresh database, a data module installed as dm, a scripted prompter for every
// message box, and fakes that record shell opens and sleeps instead of performing them.
struct ClientPageTest : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    RecordingShellOpener shell;
    RecordingSleeper sleeper;
    // A QPointer, so the destructor can tell whether closeWindow already destroyed the window.
    QPointer<Tfrm_Transaction> win;
    ClientPage* page = nullptr;
    // Created on first use by otherConn and detached in the destructor.
    ConnectionPtr other; // another workstation

    // LASTCLIENTNO starts at 100, so the first client created here is 101. SUBURBSEARCH starts at
    // "F", so lookups stay off unless a test turns them on. The captions and defaults set here are
    // what the page later shows.
    ClientPageTest()
    {
        globals::resetGlobals();
        module.connectTo(db.conn());
        dm = &module;
        ShellOpener::install(&shell);
        Sleeper::install(&sleeper);
        globals::CurrentUser = "Administrator";
        sql("UPDATE LUSER SET LASTNAME = ? WHERE USERNAME = ?", {"Admin", "Administrator"});
        sql("UPDATE CONTROL SET ADDR1NAME = ?, SUBURBNAME = ?, POSTCODENAME = ?, STATENAME = ?, "
            "COUNTRYDEFAULT = ?, STATEDEFAULT = ?, LASTCLIENTNO = 100, SUBURBSEARCH = ?",
            {"Street", "Town", "Postcode", "State", "Australia", "QLD", "F"});
        // Registers the TR code that addFile gives every file.
        sql("INSERT INTO FILETRAN (TRANCODE, TRANDESCRIPTION, SIDEA) VALUES (?, ?, ?)",
            {"TR", "Trust Account", "Client"});
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        // Every update of a client row is counted.
        runScript(tx, "CREATE TABLE CLIENT_UPDATES (NUMBER VARCHAR(10));\n"
                      "SET TERM ^ ;\n"
                      "CREATE TRIGGER CLIENT_UPDATED FOR CLIENT AFTER UPDATE AS\n"
                      "BEGIN INSERT INTO CLIENT_UPDATES VALUES (OLD.NUMBER); END ^\n"
                      "SET TERM ; ^\n");
        tx.commit();
        // Only the client page is registered and the host is reset, so each window is built the
        // same way in every test.
        FileWindowPages::instance().clear();
        registerClientPage();
        FileWindowHost::instance() = FileWindowHost{};
    }

    // Open notes editors are closed first, then the window is deleted and deferred deletes are
    // run. The fakes and dm go after that, and the second attachment is detached last.
    ~ClientPageTest() override
    {
        notes::closeAllClientNotes();
        if (win)
            delete win.data();
        flushDeletes();
        FileWindowPages::instance().clear();
        ShellOpener::install(nullptr);
        Sleeper::install(nullptr);
        dm = nullptr;
        if (other)
            other->detach();
    }

    void TearDown() override
    {
        // Any prompt the script did not expect fails the test, even when every check passed.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("; ").toStdString();
    }

    void sql(const QString& text, const QVariantList& params = {})
    {
        // Each statement commits at once, so the page and the second attachment both see it.
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        exec(tx, text, params);
        tx.commit();
    }
    ConnectionPtr otherConn()
    {
        if (!other)
            other = db.attachAnother();
        return other;
    }
    // What other workstations see: committed rows only.
    QList<QVariantList> committed(const QString& text, const QVariantList& params = {})
    {
        // Reads through the second attachment, so rows the page has written but not committed stay
        // invisible.
        Transaction tx(otherConn(), TxKind::ReadCommitted);
        const auto rows = queryRows(tx, text, params);
        tx.commit();
        return rows;
    }
    Links committedLinks(const QString& file)
    {
        // Returns each link of the file as client number and link NUMBER, in NUMBER order.
        Links links;
        for (const QVariantList& r :
             committed("SELECT CLIENTNO, NUMBER FROM VFXREF WHERE FILENO = ? ORDER BY NUMBER", {file}))
            links << qMakePair(r.value(0).toString(), r.value(1).toInt());
        return links;
    }
    QVariantList fileRow(const QString& file)
    {
        // Gives MAINVCLIENT, MAINVLASTNAME and NOOFCLIENTS of the file. A missing row gives an
        // empty list, whose values read as empty.
        return committed("SELECT MAINVCLIENT, MAINVLASTNAME, NOOFCLIENTS FROM TFILE WHERE FILENUMBER = ?", {file})
            .value(0);
    }
    QVariant clientValue(const QString& client, const QString& column)
    {
        return committed("SELECT " + column + " FROM CLIENT WHERE NUMBER = ?", {client}).value(0).value(0);
    }
    int clientUpdates(const QString& client)
    {
        return committed("SELECT COUNT(*) FROM CLIENT_UPDATES WHERE NUMBER = ?", {client}).value(0).value(0).toInt();
    }
    // A LockConflict means this workstation holds the client's row. The probe rolls back in either
    // case, so it never keeps the row itself.
    bool otherCanLockClient(const QString& client)
    {
        Transaction tx(otherConn(), TxKind::ReadCommitted);
        try {
            queryRows(tx, "SELECT NUMBER FROM CLIENT WHERE NUMBER = ? WITH LOCK", {client});
        } catch (const LockConflict&) {
            tx.rollback();
            return false;
        }
        tx.rollback();
        return true;
    }

    void addFile(const QString& number, const QString& mainClient = {}, const QString& status = "Open")
    {
        // An empty mainClient is stored as NULL rather than an empty string.
        sql("INSERT INTO TFILE (FILENUMBER, TRANCODE, TRANDESCRIPTION, STATUS, MAINVCLIENT) VALUES (?, ?, ?, ?, ?)",
            {number, "TR", "Trust Account", status, mainClient.isEmpty() ? QVariant() : QVariant(mainClient)});
    }
    void addClient(const QString& number, const QString& lastName, int type = 0, const QByteArray& notes = {})
    {
        // A null QByteArray stores NULL notes. kOldNotes is stored as its exact bytes.
        sql("INSERT INTO CLIENT (NUMBER, LASTNAME, CTYPE, NOTES) VALUES (?, ?, ?, ?)",
            {number, lastName, type, notes.isNull() ? QVariant() : QVariant(notes)});
    }
    void link(const QString& file, const QString& client, int place)
    {
        sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)", {file, client, place});
    }
    // Reloads the site options after changing SUBURBSEARCH, so an open page follows the new flag
    // without being reopened.
    void setSuburbSearch(const QString& flag)
    {
        sql("UPDATE CONTROL SET SUBURBSEARCH = ?", {flag});
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        LoadSiteOptions(tx);
        tx.commit();
    }

    // The file window as the main window builds it.
    bool open(const QString& number)
    {
        // Sets the globals the main window sets before building the file window, then runs
        // FormCreate. Returns false when the window has no client page or creation fails.
        globals::SelectedNumber = number;
        transaction::FileWindowReady = false;
        transaction::FileWindowLoading = true;
        win = new Tfrm_Transaction;
        page = ClientPage::of(*win);
        return page && win->FormCreate();
    }
    void closeWindow()
    {
        // The page dies with the window, so its pointer is cleared after the deferred deletes have
        // run.
        win->close();
        flushDeletes();
        page = nullptr;
    }
    void createClient()
    {
        // Queues Yes for the question "Do you wish to create a new Client?" before clicking New.
        prompter.answer(BtnYes);
        page->btn_VendorNew->click();
    }
    // The shown state: not editing, lock image 0, and every client box disabled.
    void expectShownState()
    {
        EXPECT_FALSE(page->isEditing());
        EXPECT_EQ(page->lockImageIndex(), 0);
        for (QWidget* box : page->clientBoxes())
            EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
    }
};

} // namespace

TEST_F(ClientPageTest, CreateLinkAndRemoveKeepLinksTabsAndTheFileRowInStep)
{
    addClient(kClark, "Clark");
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    expectShownState();
    EXPECT_TRUE(page->tabCaptions().isEmpty());
    EXPECT_FALSE(page->btn_VendorRemove->isEnabled());
    EXPECT_EQ(page->tabVClient->toolTip(), "Client/s associated with this file");

    const QString n101 = text::fileNumber("101");
    const QString n102 = text::fileNumber("102");
    // After each step's action, the committed links, the tab captions, the file's NOOFCLIENTS, its
    // main client and surname, the shown number and the first question asked are all compared.
    struct Step {
        const char* what;
        std::function<void()> act;
        Links links;
        QStringList tabs;
        int count;
        QString main;
        QString mainLastName;
        QString shown;     // edtVClientNumber
        QString confirmed; // the question asked, when one is
    };
    // The steps run in order on one file. Creating twice gives 101 and 102, and Clark is linked in
    // place 3. Each removal renumbers the remaining links from 1 without a gap. Removing the main
    // client makes the next one main and copies its surname, here Clark. 101 was never named,
    // which is why its question reads "Client: ,".
    const Step steps[] = {
        {"create", [&] { createClient(); }, {{n101, 1}}, {"1"}, 1, n101, "", "101",
         "Do you wish to create a new Client? "},
        {"create again and name it",
         [&] {
             createClient();
             test::typeText(page->dbed_VSurname, "Brown");
         },
         {{n101, 1}, {n102, 2}}, {"1", "2"}, 2, n101, "", "102", "Do you wish to create a new Client? "},
        {"link",
         [&] {
             prompter.dialog(pickClient("Clark"));
             page->btn_VendorLink->click();
         },
         {{n101, 1}, {n102, 2}, {kClark, 3}}, {"1", "2", "3"}, 3, n101, "", "13", ""},
        {"remove the second",
         [&] {
             page->tabVClient->setCurrentIndex(1);
             prompter.answer(BtnYes);
             page->btn_VendorRemove->click();
         },
         {{n101, 1}, {kClark, 2}}, {"1", "2"}, 2, n101, "", "101",
         "About to remove Client: Brown,  from this file! Okay to continue"},
        {"remove the first",
         [&] {
             page->tabVClient->setCurrentIndex(0);
             prompter.answer(BtnYes);
             page->btn_VendorRemove->click();
         },
         {{kClark, 1}}, {"1"}, 1, kClark, "Clark", "13", "About to remove Client: ,  from this file! Okay to continue"},
        {"remove the last",
         [&] {
             prompter.answer(BtnYes);
             page->btn_VendorRemove->click();
         },
         {}, {}, 0, "", "", "", "About to remove Client: Clark,  from this file! Okay to continue"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        prompter.prompts.clear();
        s.act();
        EXPECT_TRUE(prompter.done());
        // A step that asks no question leaves confirmed empty, and its prompts are not compared.
        if (!QString(s.confirmed).isEmpty()) {
            ASSERT_FALSE(prompter.prompts.empty());
            EXPECT_EQ(prompter.prompts.front().text, s.confirmed);
        }
        // Read through the second attachment, so each step must have committed its links.
        EXPECT_EQ(committedLinks(kFile1), s.links);
        EXPECT_EQ(page->tabCaptions(), s.tabs);
        const QVariantList file = fileRow(kFile1);
        EXPECT_EQ(file.value(2).toInt(), s.count);
        EXPECT_EQ(file.value(0).toString(), s.main);
        EXPECT_EQ(file.value(1).toString(), s.mainLastName);
        EXPECT_EQ(page->edtVClientNumber->text(), s.shown);
        // Remove stays enabled exactly while the file has a client left.
        EXPECT_EQ(page->btn_VendorRemove->isEnabled(), s.count > 0);
    }
    EXPECT_EQ(clientValue(n102, "LASTNAME").toString(), "Brown"); // posted when another tab was chosen
    // After the last removal the client table is closed.
    EXPECT_FALSE(dm->tblVClient->isOpen());
    // The clients themselves stay.
    EXPECT_EQ(committed("SELECT COUNT(*) FROM CLIENT").value(0).value(0).toInt(), 3);
    // The counter advanced once for each created client, from 100 to 102. Linking Clark did not
    // use it, and removing links deletes no client.
    EXPECT_EQ(committed("SELECT LASTCLIENTNO FROM CONTROL").value(0).value(0).toInt(), 102);
}

TEST_F(ClientPageTest, ANewClientIsEditedWithTheOfficesCountryAndState)
{
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    createClient();
    const QString n101 = text::fileNumber("101");
    // The new number is published in both globals, which later tests read as the shown client.
    EXPECT_EQ(globals::NewClientNumber, n101);
    EXPECT_EQ(transaction::CurrentClientNo, n101);
    EXPECT_TRUE(page->isEditing());
    // Lock image 1 marks the edit; it goes back to 0 in the shown state.
    EXPECT_EQ(page->lockImageIndex(), 1);
    for (QWidget* box : page->clientBoxes())
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    EXPECT_TRUE(page->rbt_VIndividual->isChecked());
    EXPECT_EQ(page->lbl_VSurname->text(), "Surname");
    // Country and state come from CONTROL's defaults and appear on both address tabs, postal and
    // forwarding.
    EXPECT_EQ(page->dbed_VCountry->text(), "Australia");
    EXPECT_EQ(page->dbed_VState->text(), "QLD");
    page->tabCtl_VAddress->setCurrentIndex(1);
    EXPECT_EQ(page->dbed_VCountry->text(), "Australia");
    EXPECT_EQ(page->dbed_VState->text(), "QLD");
    // These columns are filled and committed when the client is created, before any edit is
    // posted.
    for (const char* column : {"COUNTRY", "FWDCOUNTRY", "STATE", "FWDSTATE", "CTYPE"})
        EXPECT_FALSE(clientValue(n101, column).isNull()) << column;
    // The new row stays locked for as long as the page edits it.
    EXPECT_FALSE(otherCanLockClient(n101)); // being edited here
    EXPECT_EQ(page->lbl_Address1->text(), "Street"); // the office's words
    EXPECT_EQ(page->lbl_Suburb->text(), "Town");

    // The edit button ends the edit and gives the row back; the file's row
    // follows its first client's surname.
    test::typeText(page->dbed_VSurname, "Zed");
    // Posts the surname and gives the lock back. 101 is the file's main client, so MAINVLASTNAME
    // follows it.
    page->btn_EditVendor->click();
    expectShownState();
    EXPECT_TRUE(otherCanLockClient(n101));
    EXPECT_EQ(clientValue(n101, "LASTNAME").toString(), "Zed");
    EXPECT_EQ(fileRow(kFile1).value(1).toString(), "Zed");
}

TEST_F(ClientPageTest, NothingIsCreatedWhenTheCounterIsHeldElsewhere)
{
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    // The second attachment holds the CONTROL row, so the page cannot advance LASTCLIENTNO.
    Transaction held(otherConn(), TxKind::ReadCommitted);
    queryRows(held, "SELECT LASTCLIENTNO FROM CONTROL WITH LOCK");
    createClient();
    EXPECT_EQ(prompter.lastText(), "Failed to create a new client, try again in a few seconds!");
    // The page waits 500 ms twice through the sleeper before giving up with the message. No
    // client, link or tab is created.
    EXPECT_EQ(sleeper.waits, (std::vector<int>{500, 500}));
    held.rollback();
    EXPECT_TRUE(committedLinks(kFile1).isEmpty());
    EXPECT_TRUE(page->tabCaptions().isEmpty());
    EXPECT_EQ(committed("SELECT COUNT(*) FROM CLIENT").value(0).value(0).toInt(), 0);
    expectShownState();
}

// The letters greet the client by the salutation alone, so leaving the title
// proposes one as the setup assistant does ("Dear " title surname).
TEST_F(ClientPageTest, LeavingTheTitleProposesTheMailingNameAndSalutation)
{
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    // Leaving the title proposes a mailing name of title, first initial and surname, and a
    // salutation of "Dear", title and surname. A company gets only its name and no salutation.
    // Text already in either box is kept. Without a title nothing is proposed. Without given names
    // there is no mailing name, but the salutation is still proposed. Blanks are trimmed and the
    // initial keeps its case. The mailing name is cut to 40 characters; the salutation is not cut.
    const struct {
        const char* what;
        bool company;
        QString title, given, surname, mailing, expected, salutation, expectedSalutation;
    } cases[] = {
        {"individual", false, "Mr", "John Paul", "Smith", "", "Mr J Smith", "", "Dear Mr Smith"},
        {"company (its title box holds the ABN)", true, "Mr", "John Paul", "Smith", "", "Smith", "", ""},
        {"a mailing name is kept", false, "Mr", "John", "Smith", "The Smiths", "The Smiths", "", "Dear Mr Smith"},
        {"a salutation is kept", false, "Mrs", "Jane", "Smith", "", "Mrs J Smith", "Dear Jane", "Dear Jane"},
        {"no title", false, "", "John", "Smith", "", "", "", ""},
        {"no given names", false, "Mr", "", "Smith", "", "", "", "Dear Mr Smith"},
        {"no surname", true, "123", "Jo", "", "", "", "", ""},
        {"blanks around the parts", false, " Dr ", "  anne", "Lee  ", "", "Dr a Lee", "", "Dear Dr Lee"},
        {"longer than the box", false, "Mr", "J", QString(38, 'x'), "", ("Mr J " + QString(38, 'x')).left(40), "",
         "Dear Mr " + QString(38, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        createClient();
        ASSERT_TRUE(page->isEditing());
        (c.company ? page->rbt_VCompany : page->rbt_VIndividual)->click();
        EXPECT_EQ(page->lbl_VSurname->text(), c.company ? "Company" : "Surname");
        EXPECT_EQ(page->lbl_VGNames->text(), c.company ? "Contact" : "Given Names");
        EXPECT_EQ(page->lbl_VTitle->text(), c.company ? "ABN" : "Title");
        test::typeText(page->dbed_VSurname, c.surname);
        test::typeText(page->dbed_VGNames, c.given);
        test::typeText(page->dbed_Vendor, c.mailing);
        test::typeText(page->dbed_VSalutation, c.salutation);
        test::typeText(page->dbed_VTitle, c.title);
        leave(page->dbed_VTitle);
        EXPECT_EQ(page->dbed_Vendor->text(), c.expected);
        EXPECT_EQ(page->dbed_VSalutation->text(), c.expectedSalutation);
        // Each case creates a fresh client. Posting through the edit button and reading the
        // committed row shows that the proposed text was stored, not only shown.
        page->btn_EditVendor->click(); // posts and commits
        const QString shown = transaction::CurrentClientNo;
        EXPECT_EQ(clientValue(shown, "MAILINGNAME").toString(), c.expected);
        EXPECT_EQ(clientValue(shown, "SALUTATION").toString(), c.expectedSalutation);
        EXPECT_EQ(clientValue(shown, "CTYPE").toInt(), c.company ? 1 : 0);
    }
}

TEST_F(ClientPageTest, LookupsRunOnlyWhenTheOfficeSearchesSuburbs)
{
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES (?, ?, ?)", {"2000", "Sydney", "NSW"});
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES (?, ?, ?)", {"4000", "Brisbane", "QLD"});
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    const struct {
        QString flag;
        bool runs;
    } cases[] = {{"T", true}, {"F", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag.toStdString());
        setSuburbSearch(c.flag);
        createClient();
        prompter.prompts.clear();
        const QString client = transaction::CurrentClientNo;

        // A postcode completes the suburb and the state.
        page->tabCtl_VAddress->setCurrentIndex(0);
        // Typing sets the page's postcode-edited mark.
        test::typeText(page->dbed_VPCode, "2000");
        EXPECT_TRUE(page->postcodeEdited());
        leave(page->dbed_VPCode);
        // With lookups on, leaving the box clears the mark. The suburb and state then come from
        // POSTCODE, with NSW replacing the default QLD. With lookups off, the suburb stays empty
        // and the state stays the default.
        EXPECT_FALSE(c.runs && page->postcodeEdited());
        EXPECT_EQ(page->dbed_VSuburb->text(), c.runs ? "Sydney" : "");
        EXPECT_EQ(page->dbed_VState->text(), c.runs ? "NSW" : "QLD");

        // A suburb of the forwarding address completes its postcode; the
        // suburb is left as typed.
        page->tabCtl_VAddress->setCurrentIndex(1);
        // On the forwarding tab, "brisbane" finds Brisbane's postcode regardless of case, yet the
        // suburb is stored as typed. The lookup leaves FileWindowBusy clear and asks nothing.
        test::typeText(page->dbed_VSuburb, "brisbane");
        leave(page->dbed_VSuburb);
        EXPECT_FALSE(transaction::FileWindowBusy);
        EXPECT_EQ(page->dbed_VSuburb->text(), "brisbane");
        EXPECT_EQ(page->dbed_VPCode->text(), c.runs ? "4000" : "");
        EXPECT_EQ(page->dbed_VState->text(), "QLD");
        EXPECT_TRUE(prompter.prompts.empty());

        page->btn_EditVendor->click();
        // The postal postcode is stored in both cases, because it was typed; only what the lookup
        // filled in differs.
        EXPECT_EQ(clientValue(client, "POSTCODE").toString(), "2000");
        EXPECT_EQ(clientValue(client, "SUBURB").toString(), c.runs ? "Sydney" : "");
        EXPECT_EQ(clientValue(client, "STATE").toString(), c.runs ? "NSW" : "QLD");
        EXPECT_EQ(clientValue(client, "FWDSUBURB").toString(), "brisbane");
        EXPECT_EQ(clientValue(client, "FWDPOSTCODE").toString(), c.runs ? "4000" : "");
    }

    // Showing a client is no reason for a lookup: only typing is.
    setSuburbSearch("T");
    createClient();
    prompter.prompts.clear();
    page->tabCtl_VAddress->setCurrentIndex(0);
    page->tabVClient->setCurrentIndex(0);
    leave(page->dbed_VPCode);
    leave(page->dbed_VSuburb);
    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(ClientPageTest, ShowingACompanyNeitherLocksNorWritesIt)
{
    addClient(kAdams, "Adams", 0);
    addClient(kAcme, "Acme", 1);
    addFile(kFile1, kAdams);
    link(kFile1, kAdams, 1);
    link(kFile1, kAcme, 2);
    ASSERT_TRUE(open(kFile1));
    // Two links give two tabs; Adams, the main client, is shown first.
    EXPECT_EQ(page->tabCaptions(), QStringList({"1", "2"}));
    EXPECT_TRUE(page->rbt_VIndividual->isChecked());
    EXPECT_EQ(page->dbed_VSurname->text(), "Adams");

    // Shown, then shown while editing: never locked, never written.
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "editing" : "shown");
        page->tabVClient->setCurrentIndex(0);
        if (editing) {
            page->btn_EditVendor->click();
            ASSERT_TRUE(page->isEditing());
            EXPECT_FALSE(otherCanLockClient(kAdams));
        }
        page->tabVClient->setCurrentIndex(1);
        EXPECT_EQ(page->dbed_VSurname->text(), "Acme");
        EXPECT_TRUE(page->rbt_VCompany->isChecked());
        EXPECT_EQ(page->lbl_VSurname->text(), "Company");
        EXPECT_EQ(page->lbl_VGNames->text(), "Contact");
        EXPECT_EQ(page->lbl_VTitle->text(), "ABN");
        EXPECT_EQ(page->isEditing(), editing);
        EXPECT_TRUE(otherCanLockClient(kAcme));
        EXPECT_TRUE(otherCanLockClient(kAdams)); // given back when Acme was shown
        EXPECT_EQ(clientUpdates(kAcme), 0);
    }
    EXPECT_TRUE(prompter.prompts.empty());

    // The user's choice writes.
    page->rbt_VIndividual->click();
    EXPECT_EQ(page->lbl_VSurname->text(), "Surname");
    EXPECT_FALSE(otherCanLockClient(kAcme));
    page->btn_EditVendor->click();
    EXPECT_EQ(clientValue(kAcme, "CTYPE").toInt(), 0);
    EXPECT_TRUE(otherCanLockClient(kAcme));
}

TEST_F(ClientPageTest, ClientsHeldByAnotherWorkstation)
{
    addClient(kAdams, "Adams");
    addClient(kBrown, "Brown");
    addClient(kClark, "Clark");
    addFile(kFile1, kAdams);
    link(kFile1, kAdams, 1);
    link(kFile1, kBrown, 2);
    ASSERT_TRUE(open(kFile1));
    Transaction held(otherConn(), TxKind::ReadCommitted);
    // Adams and Clark are held by the other workstation; Brown stays free.
    queryRows(held, "SELECT NUMBER FROM CLIENT WHERE NUMBER = ? OR NUMBER = ? WITH LOCK", {kAdams, kClark});

    // Linking a client that is being changed elsewhere links nothing.
    prompter.dialog(pickClient("Clark"));
    // Linking Clark is refused. The links, tabs and main client stay as they were.
    page->btn_VendorLink->click();
    EXPECT_EQ(prompter.lastText(), kBeingModified);
    EXPECT_EQ(committedLinks(kFile1), Links({{kAdams, 1}, {kBrown, 2}}));
    EXPECT_EQ(page->tabCaptions(), QStringList({"1", "2"}));
    EXPECT_EQ(fileRow(kFile1).value(0).toString(), kAdams);

    // Nor can it be edited.
    prompter.prompts.clear();
    // Adams is shown first, so editing starts on a held row and is refused.
    page->btn_EditVendor->click();
    EXPECT_EQ(prompter.lastText(), kBeingModified);
    expectShownState();

    // A client shown while editing is locked by the first change: held
    // elsewhere, the change is refused and the box shows what is stored.
    page->tabVClient->setCurrentIndex(1);
    page->btn_EditVendor->click();
    ASSERT_TRUE(page->isEditing());
    page->tabVClient->setCurrentIndex(0);
    prompter.prompts.clear();
    test::typeText(page->dbed_VGNames, "A");
    EXPECT_EQ(prompter.lastText(), kBeingModified);
    EXPECT_EQ(page->dbed_VGNames->text(), "");

    // Its notes do not open either.
    prompter.answer(BtnOk);
    doubleClick(page->dbred_Vendor);
    EXPECT_EQ(prompter.lastText(), kNotesLocked);
    EXPECT_EQ(notes::openNotesEditorCount(), 0);

    // Once it is free, linking and editing work.
    held.rollback();
    prompter.dialog(pickClient("Clark"));
    page->btn_VendorLink->click();
    EXPECT_EQ(committedLinks(kFile1), Links({{kAdams, 1}, {kBrown, 2}, {kClark, 3}}));
    EXPECT_TRUE(page->isEditing());
    EXPECT_FALSE(otherCanLockClient(kClark));
}

TEST_F(ClientPageTest, MessagesOfAFileWithoutUsableClients)
{
    addClient(kAdams, "Adams");
    addFile(kFile1);
    ASSERT_TRUE(open(kFile1));
    // A file without clients cannot be edited; the message points to New instead.
    page->btn_EditVendor->click();
    EXPECT_EQ(prompter.lastText(), "You must create a new client before you can edit an existing one!");
    closeWindow();

    // A link whose client is missing: the boxes keep the client shown.
    link(kFile1, kAdams, 1);
    link(kFile1, kClark, 2);
    sql("UPDATE TFILE SET MAINVCLIENT = ? WHERE FILENUMBER = ?", {kAdams, kFile1});
    ASSERT_TRUE(open(kFile1));
    prompter.prompts.clear();
    page->tabVClient->setCurrentIndex(1);
    EXPECT_EQ(prompter.lastText(), "Could not find Client:" + kClark + ", try Index Rebuild");
    EXPECT_EQ(page->dbed_VSurname->text(), "Adams");
    EXPECT_EQ(page->edtVClientNumber->text(), "11");
    closeWindow();

    // A closed file: no links made or removed, the edit button still works.
    sql("UPDATE TFILE SET STATUS = ? WHERE FILENUMBER = ?", {"Closed", kFile1});
    ASSERT_TRUE(open(kFile1));
    EXPECT_FALSE(page->btn_VendorLink->isEnabled());
    EXPECT_FALSE(page->btn_VendorNew->isEnabled());
    EXPECT_FALSE(page->btn_VendorRemove->isEnabled());
    page->btn_EditVendor->click();
    EXPECT_TRUE(page->isEditing());
    EXPECT_TRUE(page->dbed_VSurname->isEnabled());
    EXPECT_FALSE(page->rbt_VCompany->isEnabled());
    EXPECT_FALSE(page->rbt_VIndividual->isEnabled());
}

TEST_F(ClientPageTest, EmailAsksWithoutAnAddressAndEncodesTheLink)
{
    addClient(kAdams, "Adams");
    addFile(kFile1, kAdams);
    link(kFile1, kAdams, 1);
    ASSERT_TRUE(open(kFile1));

    // No on the warning opens nothing, and exactly one warning was asked.
    prompter.answer(BtnNo);
    page->btn_EmailVendor->click();
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_EQ(prompter.prompts.back().text, "This Vendor has no email address, continue?");
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
    EXPECT_TRUE(shell.opened.isEmpty());

    // Yes opens a mailto with no address and a percent-encoded subject.
    prompter.answer(BtnYes);
    page->btn_EmailVendor->click();
    EXPECT_EQ(shell.opened, QStringList({"mailto:?subject=Re%3A%20Your%20Trust%20Account"}));

    // An address cannot add recipients or headers to the message.
    page->btn_EditVendor->click();
    test::typeText(page->dbed_VEmail, "a&b@x.com?cc=eve@y.com");
    page->btn_EmailVendor->click();
    EXPECT_EQ(shell.opened.last(), "mailto:a%26b@x.com%3Fcc%3Deve@y.com?subject=Re%3A%20Your%20Trust%20Account");
}

TEST_F(ClientPageTest, NotesOpenedUnchangedKeepTheirBytes)
{
    addClient(kAdams, "Adams", 0, kOldNotes);
    addFile(kFile1, kAdams);
    link(kFile1, kAdams, 1);
    ASSERT_TRUE(open(kFile1));
    EXPECT_EQ(page->dbred_Vendor->toPlainText(), "Old notes");

    // Only while editing does the notes box open the editor.
    doubleClick(page->dbred_Vendor);
    EXPECT_EQ(notes::openNotesEditorCount(), 0);
    page->btn_EditVendor->click();
    // The typed given name is posted and committed before the editor opens, as the second
    // attachment shows.
    test::typeText(page->dbed_VGNames, "Ann"); // saved before the editor opens
    doubleClick(page->dbred_Vendor);
    QPointer<Tfrm_EditForm> editor = notes::clientNotesEditor(kAdams);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->Editor->toPlainText(), "Old notes");
    EXPECT_EQ(clientValue(kAdams, "FIRSTNAME").toString(), "Ann");
    // The editor takes the row's lock, and the page drops back to the shown state.
    EXPECT_FALSE(otherCanLockClient(kAdams)); // the editor holds the row
    expectShownState();

    // The page cannot edit the client meanwhile.
    prompter.prompts.clear();
    page->btn_EditVendor->click();
    EXPECT_EQ(prompter.lastText(), kBeingModified);
    EXPECT_EQ(notes::openNotesEditorCount(), 1);

    // Exiting without a change writes nothing: the bytes stay identical and no update row is
    // added.
    const int updates = clientUpdates(kAdams);
    editor->FileExitCmd->trigger();
    flushDeletes();
    EXPECT_FALSE(editor);
    EXPECT_EQ(clientValue(kAdams, "NOTES").toByteArray(), kOldNotes);
    EXPECT_EQ(clientUpdates(kAdams), updates);

    // Later edits of the client here leave the notes alone.
    page->btn_EditVendor->click();
    ASSERT_TRUE(page->isEditing());
    test::typeText(page->dbed_VSurname, "-Smith");
    page->btn_EditVendor->click();
    EXPECT_EQ(clientValue(kAdams, "LASTNAME").toString(), "Adams-Smith");
    EXPECT_EQ(clientValue(kAdams, "NOTES").toByteArray(), kOldNotes);
}

TEST_F(ClientPageTest, NotesGoToTheClientTheyWereOpenedFor)
{
    addClient(kAdams, "Adams");
    addClient(kBrown, "Brown", 0, kOldNotes);
    addFile(kFile1, kAdams);
    link(kFile1, kAdams, 1);
    link(kFile1, kBrown, 2);
    ASSERT_TRUE(open(kFile1));

    // Adams's notes open; the page moves on to Brown and opens his too.
    page->btn_EditVendor->click();
    doubleClick(page->dbred_Vendor);
    QPointer<Tfrm_EditForm> adams = notes::clientNotesEditor(kAdams);
    ASSERT_TRUE(adams);
    page->tabVClient->setCurrentIndex(1);
    EXPECT_EQ(page->dbred_Vendor->toPlainText(), "Old notes");
    page->btn_EditVendor->click();
    doubleClick(page->dbred_Vendor);
    QPointer<Tfrm_EditForm> brown = notes::clientNotesEditor(kBrown);
    ASSERT_TRUE(brown);
    EXPECT_NE(adams.data(), brown.data());
    EXPECT_EQ(notes::openNotesEditorCount(), 2);

    adams->Editor->insertPlainText("For Adams");
    adams->FileExitCmd->trigger();
    flushDeletes();
    EXPECT_EQ(rtf::rtfToPlainText(clientValue(kAdams, "NOTES").toByteArray()), "For Adams");
    EXPECT_EQ(clientValue(kBrown, "NOTES").toByteArray(), kOldNotes);
    EXPECT_EQ(page->dbred_Vendor->toPlainText(), "Old notes"); // Brown is still shown

    brown->Editor->moveCursor(QTextCursor::End);
    brown->Editor->insertPlainText(" and new");
    brown->FileExitCmd->trigger();
    flushDeletes();
    EXPECT_EQ(rtf::rtfToPlainText(clientValue(kBrown, "NOTES").toByteArray()), "Old notes and new");
    EXPECT_EQ(page->dbred_Vendor->toPlainText(), "Old notes and new"); // the page shows what was stored
    EXPECT_EQ(rtf::rtfToPlainText(clientValue(kAdams, "NOTES").toByteArray()), "For Adams");

    page->tabVClient->setCurrentIndex(0);
    EXPECT_EQ(page->dbred_Vendor->toPlainText(), "For Adams");
}

TEST_F(ClientPageTest, ClosingTheFileWindowClosesItsNotesAndKeepsThem)
{
    addClient(kAdams, "Adams");
    addFile(kFile1, kAdams);
    link(kFile1, kAdams, 1);
    ASSERT_TRUE(open(kFile1));
    page->btn_EditVendor->click();
    doubleClick(page->dbred_Vendor);
    QPointer<Tfrm_EditForm> editor = notes::clientNotesEditor(kAdams);
    ASSERT_TRUE(editor);
    editor->Editor->insertPlainText("Kept");

    // Closing the window saves the open editor's text and closes the editor. It also clears
    // BlobEditActive and frees the row.
    closeWindow();
    EXPECT_FALSE(win);
    EXPECT_FALSE(editor);
    EXPECT_EQ(notes::openNotesEditorCount(), 0);
    EXPECT_FALSE(transaction::BlobEditActive);
    EXPECT_EQ(rtf::rtfToPlainText(clientValue(kAdams, "NOTES").toByteArray()), "Kept");
    EXPECT_TRUE(otherCanLockClient(kAdams));

    // Reopening shows the saved notes, and the main client is unchanged.
    ASSERT_TRUE(open(kFile1));
    EXPECT_EQ(page->dbred_Vendor->toPlainText(), "Kept");
    EXPECT_EQ(fileRow(kFile1).value(0).toString(), kAdams);
}

// The page filters the events of its notes box; a box being destroyed still
// sends some, so the page must be gone before the box is.
TEST_F(ClientPageTest, ThePageIsGoneBeforeItsBoxesWhenTheWindowCloses)
{
    addClient(kAdams, "Adams");
    addFile(kFile1, kAdams);
    link(kFile1, kAdams, 1);
    ASSERT_TRUE(open(kFile1));
    // The QPointer turns null once the page is destroyed. Each watched box that is destroyed while
    // it is still set is recorded in alive.
    QPointer<ClientPage> watching = page;
    QStringList alive; // boxes destroyed while the page still watched them
    for (QObject* box : {static_cast<QObject*>(page->dbred_Vendor->viewport()), static_cast<QObject*>(page->dbed_VTitle),
                         static_cast<QObject*>(page->dbed_VPCode), static_cast<QObject*>(page->dbed_VSuburb)})
        QObject::connect(box, &QObject::destroyed, [&alive, &watching, name = box->objectName()] {
            if (watching)
                alive << name;
        });

    closeWindow();
    EXPECT_FALSE(win);
    EXPECT_TRUE(alive.isEmpty()) << alive.join(", ").toStdString();
}

// Links numbered with gaps, or one client linked twice, are removed by their tab. Only the
// selected row goes, and the rest are renumbered from 1. With Adams linked twice, tab 1 removes
// Adams's second link and keeps the first.
TEST_F(ClientPageTest, RemovingOddlyNumberedLinksTakesOnlyTheSelectedOne)
{
    addClient(kAdams, "Adams");
    addClient(kBrown, "Brown");
    // Links numbered by another program: gaps, and one client linked twice.
    const struct {
        const char* what;
        Links stored;
        int tab;
        Links left;
    } cases[] = {
        {"gaps", {{kAdams, 3}, {kBrown, 7}}, 1, {{kAdams, 1}}},
        {"gaps, first tab", {{kAdams, 3}, {kBrown, 7}}, 0, {{kBrown, 1}}},
        {"one client twice", {{kAdams, 1}, {kAdams, 2}, {kBrown, 3}}, 1, {{kAdams, 1}, {kBrown, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM VFXREF");
        sql("DELETE FROM TFILE");
        // The first stored link's client is the file's main client.
        addFile(kFile1, c.stored.first().first);
        for (const auto& [client, number] : c.stored)
            link(kFile1, client, number);
        ASSERT_TRUE(open(kFile1));
        page->tabVClient->setCurrentIndex(c.tab);
        prompter.answer(BtnYes);
        page->btn_VendorRemove->click();
        EXPECT_EQ(committedLinks(kFile1), c.left);
        QStringList tabs;
        for (int i = 1; i <= c.left.size(); ++i)
            tabs << QString::number(i);
        EXPECT_EQ(page->tabCaptions(), tabs);
        closeWindow();
    }

    // A row that is not the selected client's is never deleted.
    sql("DELETE FROM VFXREF");
    link(kFile1, kAdams, 1);
    link(kFile1, kBrown, 2);
    DataSet links(dm->defaultTx);
    links.setTable("VFXREF");
    links.setOrder("FILENO;NUMBER");
    links.addCondition("FILENO", CompareOp::Equal, kFile1);
    links.open();
    EXPECT_FALSE(removeClientLink(links, 1, kClark));
    EXPECT_FALSE(removeClientLink(links, 2, kBrown));
    EXPECT_EQ(links.recordCount(), 2);
    EXPECT_TRUE(removeClientLink(links, 1, kBrown));
    EXPECT_EQ(links.recordCount(), 1);
    // The dataset runs in the module's default transaction, and rolling it back keeps the removal
    // uncommitted.
    dm->defaultTx->rollback();
}
