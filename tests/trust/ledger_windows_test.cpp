// The bulk journals, ledger enquiry and holding accounts windows against a
// real database, driven through their controls with a scripted user.
#include "core/access_rights.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "core/search_file_dialog.h"
#include "platform/db/schema.h"
#include "platform/text/format.h"
#include "platform/ui/money_edit.h"
#include "support/account_pickers.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"
#include "trust/accounting_maint_window.h"
#include "trust/bulk_journals_window.h"
#include "trust/hold_acc_list_dialog.h"
#include "trust/ledger_balance_model.h"
#include "trust/ledger_enquiry_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;
using namespace qm::trust;

namespace {

// The stored form of file 1234 as text::fileNumber builds it. Rows are inserted in this form while
// the windows are given the bare "1234", so the tests also check that typed numbers are matched
// against the stored form.
const QString kFile = text::fileNumber("1234");
// The single instant the fixed clock reports. The journal date and the ledger rows' timestamps are
// derived from it.
const QDateTime kNow(QDate(2024, 7, 10), QTime(9, 30, 15));

// Members are built in declaration order and destroyed in reverse. The database exists before the
// constructor body connects the module to it. The scope is declared after the prompter, so it is
// torn down before the prompter it points at.
struct LedgerWindowsTest : ::testing::Test {
    QTemporaryDir iniDir;
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    FixedClock clock{kNow};

    LedgerWindowsTest()
    {
        // Set before the globals are reset and before any window exists, so everything later in
        // the test sees the temporary folder.
        qputenv("QUILLMAR_INI_DIR", iniDir.path().toUtf8());
        globals::resetGlobals();
        module.connectTo(db.conn());
        // The global data module pointer points at this fixture's module. The destructor sets it
        // back to null before resetting the globals.
        dm = &module;
        // The clock member outlives every window a test creates. The destructor uninstalls it
        // before the member is destroyed.
        Clock::install(&clock);
        // The archive test relies on this user being allowed to archive, and switches to a
        // restricted user to see the refusal.
        globals::CurrentUser = "Administrator";
        // Both surnames are seeded because the journal window shows a picked file as "Vendor /
        // Purchaser" and the enquiry titles a file by the vendor name.
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, MAINVLASTNAME, MAINPLASTNAME) VALUES (?, 'Open', ?, ?)",
            {kFile, "Vendor", "Purchaser"});
        // The only holding account before a test adds more. Its short name "Rent" is what the
        // pickers and titles show.
        sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H001', 'Rent')");
    }
    ~LedgerWindowsTest() override
    {
        // Any prompt the script had no answer for fails the test here, with all such prompts
        // joined into one message.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        Clock::install(nullptr);
        dm = nullptr;
        globals::resetGlobals();
    }
    // Each statement runs in its own committed transaction, so a window opened afterwards sees the
    // rows.
    void sql(const QString& text, const QVariantList& params = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        db::exec(tx, text, params);
        tx.commit();
    }
    // The transaction is never committed; this helper only reads one value.
    QVariant value(const QString& text, const QVariantList& params = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        return db::queryValue(tx, text, params);
    }
    // An empty QVariant for credit or debit stores NULL. Every row gets type MR and the same
    // details.
    void ledger(const QString& account, int seqNo, const QDateTime& at, const QVariant& credit, const QVariant& debit)
    {
        sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, DB_AMOUNT, LTYPE, DETAILS) "
            "VALUES (?, ?, ?, ?, ?, 'MR', 'Details')",
            {account, seqNo, at, credit, debit});
        // Raises CONTROL.LASTTRUSTSEQNO only when it is lower, treating NULL as 0. Inserting SEQNO
        // 12 and then 11 therefore leaves it at 12.
        sql("UPDATE CONTROL SET LASTTRUSTSEQNO = ? WHERE COALESCE(LASTTRUSTSEQNO, 0) < ?", {seqNo, seqNo});
    }
    // Both pickers script the answer for the next dialog, so each must be called before the click
    // that opens it.
    void pickHoldingAccount(const QString& account) { test::pickHoldingAccount(prompter, account); }
    void pickFile(const QString& typed) { test::pickOpenFile(prompter, typed); }
};

} // namespace

TEST_F(LedgerWindowsTest, BulkJournalAccountBoxesSayHowTheyAreFilledAndTheirButtonsStayPut)
{
    // The window is sized, shown and given one event pass so that button geometry is laid out
    // before it is measured.
    Tfrm_BulkJournals w;
    w.resize(1000, 600);
    w.show();
    QCoreApplication::processEvents();
    // Asked for while empty: the box is not greyed, and says how it is filled.
    w.btn_JournalNew->click();
    EXPECT_EQ(prompter.lastText(), "You must enter a valid (From Account) !");
    // Both boxes stay enabled but cannot be typed into; the placeholder is their only hint.
    for (QLineEdit* box : {w.ed_FromAccount, w.ed_ToAccount}) {
        EXPECT_TRUE(box->isEnabled());
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->placeholderText(), "choose with File or Holding");
    }
    // Picking an account shows its name and balance beside it; the buttons do not move.
    QList<QRect> before;
    // Positions are recorded before any account is picked, so the later comparison catches buttons
    // pushed aside by the name labels.
    for (QPushButton* b : {w.btn_JFAFileSearch, w.btn_JFAHoldAccSearch, w.btn_JTAFileSearch, w.btn_JTAHoldAccSearch})
        before << b->geometry();
    pickFile("1234");
    w.btn_JFAFileSearch->click();
    pickHoldingAccount("H001");
    w.btn_JTAHoldAccSearch->click();
    // An overlong name is forced into the To label to see whether a long label displaces the
    // buttons.
    w.Label2->setText("A holding account with a rather long name indeed, longer than most");
    // Lets the layout react to the new label texts before the positions are read again.
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Label1->text(), "Vendor / Purchaser");
    QList<QRect> after;
    for (QPushButton* b : {w.btn_JFAFileSearch, w.btn_JFAHoldAccSearch, w.btn_JTAFileSearch, w.btn_JTAHoldAccSearch})
        after << b->geometry();
    EXPECT_EQ(after, before);
}

TEST_F(LedgerWindowsTest, BulkJournalFromAFileToAHoldingAccount)
{
    // A credit of 500 the day before on the file, which the From balance later shows as $500.00.
    ledger(kFile, 1, kNow.addDays(-1), 500.0, QVariant());
    // One existing journal for the file, so picking it as the From account lists exactly one
    // journal row.
    sql("INSERT INTO GENJNL (FILENUMBER, JOURNALNO, DB_AMOUNT) VALUES (?, 'MJ0', 1)", {kFile});
    Tfrm_BulkJournals w;
    EXPECT_TRUE(w.ed_FromAccount->isReadOnly()); // accounts come only from the search buttons
    EXPECT_EQ(w.windowTitle(), "Bulk Journals");

    // A picker left with Exit changes nothing.
    prompter.dialog([](QDialog& d) {
        dynamic_cast<TDlg_HoldAccList&>(d).btn_SearchExit->click();
        return d.result();
    });
    w.btn_JFAHoldAccSearch->click();
    EXPECT_EQ(w.ed_FromAccount->text(), "");

    pickFile("1234");
    w.btn_JFAFileSearch->click();
    EXPECT_EQ(w.ed_FromAccount->text(), "1234");
    EXPECT_EQ(w.Label1->text(), "Vendor / Purchaser");
    EXPECT_EQ(w.lbl_FromBalance->text().trimmed(), "$500.00");
    EXPECT_EQ(w.journalModel->rowCount(), 1); // the From account's journals
    pickHoldingAccount("H001");
    w.btn_JTAHoldAccSearch->click();
    EXPECT_EQ(w.ed_ToAccount->text(), "H001");
    EXPECT_EQ(w.Label2->text(), "Rent");

    // New starts an entry dated from the fixed clock and disables itself until the entry ends.
    w.btn_JournalNew->click();
    EXPECT_EQ(w.dte_JournalDate->date(), kNow.date());
    EXPECT_FALSE(w.btn_JournalNew->isEnabled());
    w.ed_JnlDescription->setText("Rent");
    // An amount of zero is refused, and the window stays in entry mode so the user can correct it.
    w.ced_JnlAmount->setText("0");
    w.btn_JournalSave->click();
    EXPECT_EQ(prompter.lastText(), "You must enter a valid amount greater than zero!");
    EXPECT_TRUE(w.entering());

    // Clearing first means texts() holds only the prompts raised by the next save.
    prompter.clear();
    w.ced_JnlAmount->setText("120.50");
    // The single Yes answers the confirmation question. The success message needs no answer.
    prompter.answer(BtnYes);
    w.btn_JournalSave->click();
    EXPECT_EQ(prompter.texts(),
              QStringList({"Journal $120.50 From: 1234 To: H001, continue?", "This journal posted successfully!"}));
    EXPECT_FALSE(w.entering());
    // After posting, both accounts and the From name label are emptied, ready for the next
    // journal.
    EXPECT_EQ(w.ed_FromAccount->text(), "");
    EXPECT_EQ(w.ed_ToAccount->text(), "");
    EXPECT_EQ(w.Label1->text(), "");
    // The holding account's ledger row names the file it came from in its payee.
    EXPECT_EQ(value("SELECT PAYEE FROM LEDGER WHERE FILENUMBER = 'H001'"), "File: 1234 (Holding Account)");
    // The journal row filed under the holding account records the From file in BFILENUMBER.
    EXPECT_EQ(value("SELECT BFILENUMBER FROM GENJNL WHERE FILENUMBER = 'H001'"), kFile);
    EXPECT_EQ(w.journalModel->rowCount(), 2);

    // Add without accounts is refused.
    prompter.clear();
    // Because posting emptied the accounts, a new entry is refused again with the same message.
    w.btn_JournalNew->click();
    EXPECT_EQ(prompter.lastText(), "You must enter a valid (From Account) !");
}

TEST_F(LedgerWindowsTest, EnquiryListsAnyAccountWithItsRunningBalance)
{
    // Two rows at one moment: the balance follows SEQNO, not the order they were stored in.
    const QDateTime t(QDate(2024, 7, 1), QTime(10, 0));
    // Both H001 rows share one timestamp and are stored with SEQNO 12 before 11. The listing must
    // still put SEQNO 11 first.
    ledger("H001", 12, t, 30.0, QVariant());
    ledger("H001", 11, t, QVariant(), 100.0);
    // A credit on the file, so enquiring on the file lists exactly one row.
    ledger(kFile, 13, t, 5.0, QVariant());
    Tfrm_LedgerEnquiry w;
    // Archiving stays off until a holding account has been entered.
    EXPECT_FALSE(w.btn_ArchiveTrans->isEnabled());
    // Each case gives the typed text, the title expected after it, the row count, and whether
    // archiving is enabled. A title of "Before" means the label was left untouched. Surrounding
    // spaces are ignored, and only the holding account enables archiving. The empty, unknown and
    // quoted inputs all list nothing.
    const struct {
        const char* name;
        QString typed;
        QString title; // after the title "Before"
        int rows;
        bool archive;
    } cases[] = {
        {"holding account", " H001 ", "Rent", 2, true},
        {"file, padded", "1234", "Vendor", 1, false},
        {"empty", "", "Before", 0, false},
        {"unknown", "999", "Before", 0, false},
        {"a quote", "12'34", "Before", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The title is reset before each case so a case that leaves it alone shows "Before".
        w.lbl_LedgerEnqTitle->setText("Before");
        w.ed_LENQNumber->setText(c.typed);
        // The handler is called directly, in place of pressing Enter in the box.
        w.ed_LENQNumberEnter();
        EXPECT_EQ(w.ledgerModel->rowCount(), c.rows);
        EXPECT_EQ(w.lbl_LedgerEnqTitle->text(), c.title);
        EXPECT_EQ(w.btn_ArchiveTrans->isEnabled(), c.archive);
    }
    // None of the cases, including the quote and the unknown number, raised a message.
    EXPECT_TRUE(prompter.texts().isEmpty());

    w.ed_LENQNumber->setText("H001");
    w.ed_LENQNumberEnter();
    // The running balance is credit minus debit in SEQNO order. The SEQNO 11 debit of 100 gives
    // −100, and the SEQNO 12 credit of 30 then gives −70.
    EXPECT_EQ(w.ledgerModel->balance(0), Money::fromDouble(-100));
    EXPECT_EQ(w.ledgerModel->balance(1), Money::fromDouble(-70));
    EXPECT_EQ(w.ledgerModel->balanceText(1).trimmed(), "-$70.00");
}

TEST_F(LedgerWindowsTest, ArchiveNeedsTheRightAndRerunsTheEnquiry)
{
    // The archive database file is created in the test database's folder. The connection returned
    // is detached at once, so only the file remains for the module to open.
    db::ConnectParams p;
    p.database = db.dir() + "/archive.fdb";
    db::createArchiveDatabase(p)->detach();
    // The module is pointed at the local archive file before any archiving is attempted.
    module.protocol = ServerProtocolKind::Local;
    module.archivePath = p.database;
    // The last statement date falls between the seeded rows: SEQNO 1 and 2 are before it, SEQNO 3
    // after. Archiving moves the two earlier rows and leaves one.
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(QDate(2024, 6, 30), QTime(0, 0))});
    ledger("H001", 1, QDateTime(QDate(2024, 6, 1), QTime(9, 0)), 100.0, QVariant());
    ledger("H001", 2, QDateTime(QDate(2024, 6, 2), QTime(9, 0)), QVariant(), 100.0);
    ledger("H001", 3, QDateTime(QDate(2024, 7, 2), QTime(9, 0)), 10.0, QVariant());

    Tfrm_LedgerEnquiry w;
    w.ed_LENQNumber->setText("H001");
    w.ed_LENQNumberEnter();
    ASSERT_EQ(w.ledgerModel->rowCount(), 3);

    // A second user whose access levels the test expects to be refused for archiving. The ledger
    // rows must stay untouched.
    sql("INSERT INTO LUSER (USERCOUNT, USERNAME, ACCESSLEVELS) VALUES (9, 'Clerk', '11110')");
    globals::CurrentUser = "Clerk";
    w.btn_ArchiveTrans->click();
    EXPECT_EQ(prompter.lastText(), kNoAccessText);
    EXPECT_EQ(w.ledgerModel->rowCount(), 3);

    globals::CurrentUser = "Administrator";
    prompter.clear();
    // As Administrator the archive goes ahead, reports the two rows it moved, and re-runs the
    // enquiry, which now lists one row.
    w.btn_ArchiveTrans->click();
    EXPECT_EQ(prompter.texts(), QStringList{"2 transactions of Holding Account: H001 have been archived"});
    EXPECT_EQ(w.ledgerModel->rowCount(), 1);
    // The archive connection is released before the fixture tears down the database.
    module.disconnectArchive();
}

TEST_F(LedgerWindowsTest, HoldingAccountsAreAddedEditedAndDeletedThroughTheWindow)
{
    // A second account whose short name sorts before "Rent", so the list's first entry shows the
    // sort is by short name.
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H002', 'Bond')");
    // A ledger row on H001, which later blocks H001's deletion.
    ledger("H001", 1, kNow, 5.0, QVariant());
    {
        // Opened on the holding accounts page, inside a block so the window is destroyed before
        // the table's order is checked.
        Tfrm_AccountingMaint w(nullptr, "ts_HoldingAccounts");
        // In browsing state the first account, H002 "Bond", is shown. The number cannot be typed,
        // and the name is disabled until Add or Edit.
        EXPECT_EQ(w.dbcboPractitioner->count(), 2);
        EXPECT_EQ(w.dbcboPractitioner->itemText(0), "Bond"); // by short name
        EXPECT_EQ(w.dbed_AccountNo->text(), "H002");
        EXPECT_TRUE(w.dbed_AccountNo->isReadOnly());
        EXPECT_FALSE(w.dbed_ShortName->isEnabled());

        // Add enters editing and disables Add until Save.
        w.btn_AddClick();
        EXPECT_TRUE(w.editing());
        EXPECT_FALSE(w.btn_Add->isEnabled());
        w.dbed_ShortName->setText("Deposit");
        w.dbme_Description->setPlainText("Deposits held");
        w.btn_SaveClick();
        EXPECT_FALSE(w.editing());
        // The new account takes the first free number after H001 and H002.
        EXPECT_EQ(w.dbed_AccountNo->text(), "H003"); // H001 and H002 are taken
        EXPECT_EQ(w.dbcboPractitioner->currentText(), "Deposit");

        w.btn_EditClick();
        w.dbed_ShortName->setText("Deposits");
        w.btn_SaveClick();
        EXPECT_EQ(value("SELECT SHORTNAME FROM HLDACC WHERE ACCOUNTNUMBER = 'H003'"), "Deposits");

        // Delete asks first; an account with ledger rows stays.
        w.dbcboPractitioner->setCurrentIndex(w.dbcboPractitioner->findText("Rent"));
        // The first delete is answered No and changes nothing. The second is answered Yes and is
        // refused because H001 has ledger rows, giving three messages in all.
        prompter.answer(BtnNo);
        w.btn_DeleteClick();
        prompter.answer(BtnYes);
        w.btn_DeleteClick();
        EXPECT_EQ(prompter.texts(), QStringList({"Delete Holding Account: H001, are you sure?",
                                                 "Delete Holding Account: H001, are you sure?",
                                                 "Holding Account: H001 has trust transactions and cannot be "
                                                 "deleted!"}));
        // Bond has no ledger rows, so its deletion goes through and leaves H001 and H003.
        w.dbcboPractitioner->setCurrentIndex(w.dbcboPractitioner->findText("Bond"));
        prompter.answer(BtnYes);
        w.btn_DeleteClick();
        EXPECT_EQ(value("SELECT COUNT(*) FROM HLDACC").toInt(), 2);
        EXPECT_EQ(w.dbcboPractitioner->count(), 2);
    }
    // With the window gone, the shared holding accounts table is back in account number order
    // rather than the short name order the window listed.
    EXPECT_EQ(module.tbl_HoldingAcc->order(), "ACCOUNTNUMBER");
}
