// The bulk receipting and bulk payments windows against a real database,
// driven through their controls with a scripted user: accounts by number,
// the checks and questions in the windows' order, the postings and their
// counters, the cheque number box, and cancelling a payment from the grid.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/search_file_dialog.h"
#include "engine/file_archive.h"
#include "engine/payment_cancellation.h"
#include "platform/db/control_lock.h"
#include "platform/db/dataset.h"
#include "platform/db/schema.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/help/help_viewer.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "platform/ui/money_edit.h"
#include "support/fake_office_print_services.h"
#include "support/key_input.h"
#include "support/memory_print_sink.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/widget_answers.h"
#include "support/test_clock.h"
#include "trust/bulk_cheques.h"
#include "trust/bulk_receipts.h"
#include "trust/hold_acc_list_dialog.h"
#include "printing/print_services.h"

#include <QComboBox>
#include <QFile>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

// Lets gtest print QString values in failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;
using namespace qm::db;
using namespace qm::trust;

namespace {

// The file number is stored right-aligned in ten characters. The windows are typed "123", and the
// rows they write are expected to carry this padded form.
const QString kFile = QStringLiteral("       123");
// kToday at 09:30:15 is the fixed clock's now. kTime is typed into the entry time boxes, so
// postings are dated kToday at 14:05:09, later than the clock.
const QDate kToday(2024, 7, 10);
const QTime kTime(14, 5, 9);
const QString kReceiptPosted = QStringLiteral("This receipt has been posted successfully!");
// This is the bulk payment window's wording, with a capital P.
const QString kPaymentPosted = QStringLiteral("This Payment has been posted successfully!");
// The text ends in a space, and the tests append the padded amount and ", cannot allow!" to it.
const QString kOverdrawBy = QStringLiteral("WARNING! This transaction will overdraw the trust account by: ");

// The scripted user, who can also have another workstation act while a
// question is on the screen.
struct ActingPrompter : ScriptedPrompter {
    // Runs before the scripted answer is returned, so another connection can change the database
    // while the window is still waiting on its question.
    std::function<void(const QString&)> whileAsked;
    Btn message(const QString& text, MsgType type, Buttons buttons, const QString& caption) override
    {
        if (whileAsked)
            whileAsked(text);
        return ScriptedPrompter::message(text, type, buttons, caption);
    }
};

struct BulkWindowsTest : ::testing::Test {
    QTemporaryDir iniDir;
    test::TempDatabase db;
    Tdm module;
    ActingPrompter prompter;
    // The windows' message boxes, input boxes and dialogs go to this prompter for the fixture's
    // lifetime.
    ScopedPrompter scope{&prompter};
    FixedClock clock{QDateTime(kToday, QTime(9, 30, 15))};
    RecordingSleeper sleeper;

    BulkWindowsTest()
    {
        // Points the ini folder at an empty temporary directory before the globals are reset, so
        // no settings from elsewhere are read.
        qputenv("QUILLMAR_INI_DIR", iniDir.path().toUtf8());
        globals::resetGlobals();
        module.connectTo(db.conn());
        // dm is the global data module that the windows use, so it must be set before any window
        // is built.
        dm = &module;
        Clock::install(&clock);
        Sleeper::install(&sleeper);
        globals::CurrentUser = "Administrator";
        // Sets the starting counters the tests rely on: the next receipt is 7, the deposit slip is
        // 41, the last cheque is 123, and overdrawing is refused.
        sql("UPDATE CONTROL SET BSBNAME = 'Bank Code', DEPOSITSLIPNUMBER = 41, ALLOWOVERDRAW = 'F', "
            "LASTRECEIPTNO = 6, LASTCHEQUENUMBER = 123");
        // One open file whose names show in the windows as "Smith / Jones".
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, MAINVLASTNAME, MAINPLASTNAME) VALUES (?, 'Open', 'Smith', 'Jones')",
            {kFile});
        // A holding account that the windows accept by number alongside file numbers.
        sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H1', 'Interest Holding')");
    }
    ~BulkWindowsTest() override
    {
        // Any prompt that had no queued answer is recorded in unexpected and fails the test here.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        // Delivers pending deleteLater calls while dm, the clock and the sleeper are still
        // installed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Clock::install(nullptr);
        Sleeper::install(nullptr);
        dm = nullptr;
        globals::resetGlobals();
        qunsetenv("QUILLMAR_INI_DIR");
    }

    void sql(const QString& text, const QVariantList& params = {})
    {
        // Each helper commits its own transaction, so the windows' connection and any other
        // connection see the change at once.
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        exec(tx, text, params);
        tx.commit();
    }
    QList<QVariantList> rows(const QString& text, const QVariantList& params = {})
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        const auto r = queryRows(tx, text, params);
        tx.commit();
        return r;
    }
    // Gives the first column of the first row. QList::value returns an empty QVariant when there
    // are no rows.
    QVariant value(const QString& text, const QVariantList& params = {}) { return rows(text, params).value(0).value(0); }
    void ledger(const QString& account, const QDateTime& at, double credit)
    {
        // Takes the next trust sequence number (NULL counts as 0, so the first is 1) and stores it
        // back before inserting an MR credit with it.
        const int seq = value("SELECT COALESCE(LASTTRUSTSEQNO, 0) + 1 FROM CONTROL").toInt();
        sql("UPDATE CONTROL SET LASTTRUSTSEQNO = ?", {seq});
        sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, LTYPE) VALUES (?, ?, ?, ?, 'MR')",
            {account, seq, at, credit});
    }
    void breakCrossReferences()
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        // A trigger that raises an exception on every TXREF insert. Any posting that writes a
        // cross-reference then fails partway, which tests that nothing of it is kept.
        runScript(tx, "CREATE EXCEPTION TXREF_BROKEN 'refused';\nSET TERM ^ ;\n"
                      "CREATE TRIGGER TXREF_FAIL FOR TXREF BEFORE INSERT AS BEGIN EXCEPTION TXREF_BROKEN; END^\n"
                      "SET TERM ; ^\n");
        tx.commit();
    }
    QList<QList<QVariantList>> everything()
    {
        // Every table a posting can touch, each with a fixed order, so two snapshots compare equal
        // only when nothing was written.
        return {rows("SELECT * FROM CHEQUE ORDER BY REF"), rows("SELECT * FROM RECEIPT"),
                rows("SELECT * FROM LEDGER ORDER BY SEQNO"), rows("SELECT * FROM TXREF ORDER BY TRUSTSEQ"),
                rows("SELECT * FROM CONTROL")};
    }

    // ------------------------------------------------------------ receipts
    struct Receipt {
        // The defaults are a cash receipt of 100 with no bank fields, which a cash receipt does
        // not need.
        QString type = "Cash";
        QString amount = "100";
        QString bsb = {}, bank = {}, branch = {};
        QString payer = "Mr Payer", purpose = "Deposit";
    };
    void enterNumber(QLineEdit* field, const QString& number)
    {
        field->setText(number);
        // The window looks the account up when Enter is pressed, not when the text changes.
        test::pressEnter(field);
    }
    void enterReceipt(Tfrm_BulkReceipts& w, const QString& number, const Receipt& r)
    {
        // The account is entered before New, because New refuses an empty number.
        enterNumber(w.ed_RecFNumber, number);
        w.btn_ReceiptNew->click();
        w.cbo_ReceiptType->setCurrentText(r.type);
        w.ed_ReceiptBsb->setText(r.bsb);
        w.ed_ReceiptBankName->setText(r.bank);
        w.ed_ReceiptBranchName->setText(r.branch);
        w.ed_ReceiptPayee->setText(r.payer);
        w.ed_ReceiptParticulars->setText(r.purpose);
        w.ced_ReceiptAmount->setText(r.amount);
        w.tme_ReceiptTime->setTime(kTime);
    }

    // The message boxes shown, in order (input boxes and dialogs left out).
    QStringList messages() const
    {
        QStringList t;
        // Only Message prompts are kept, so the input boxes and dialogs that sit between messages
        // do not shift the expected lists.
        for (const auto& p : prompter.prompts)
            if (p.kind == ScriptedPrompter::Kind::Message)
                t << p.text;
        return t;
    }

    // ------------------------------------------------------------ payments
    // Add (its question answered Yes) and the fields; an empty number keeps the account shown.
    void enterPayment(Tfrm_BulkCheques& w, const QString& number, const QString& type, const QString& amount)
    {
        if (!number.isEmpty())
            enterNumber(w.ed_CheqFNumber, number);
        w.cbo_ChequeType->setCurrentText(type);
        // Queued before New because New asks for confirmation, as in "Please confirm! Creating a
        // Cheque For: 123".
        prompter.answer(BtnYes);
        w.btn_ChequeNew->click();
        w.ed_ChequePayee->setText("Payee Pty Ltd");
        w.ed_ChequeDescr->setText("Settlement");
        w.ced_ChequeAmount->setText(amount);
        w.tme_ChequeTime->setTime(kTime);
    }
    // Ticks or unticks the grid's Cancel box of the payment `ref` as a click does.
    void tick(Tfrm_BulkCheques& w, const QString& ref, bool on)
    {
        // Locating makes the payment the current row, and currentRow then gives the model row for
        // the index.
        ASSERT_TRUE(dm->tbl_Cheque->locate("REF", ref));
        const QModelIndex cell =
            w.chequeModel->index(dm->tbl_Cheque->currentRow(), w.chequeModel->columnOf("CANCEL"));
        // The cell must be checkable. A setData with CheckStateRole is what a click on the box
        // does.
        ASSERT_TRUE(w.chequeModel->flags(cell) & Qt::ItemIsUserCheckable);
        ASSERT_TRUE(w.chequeModel->setData(cell, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    // Answers the date dialog of a cancellation with `at`, or cancels it.
    void dateDialog(const QDateTime& at, bool ok = true)
    {
        // Also checks that the dialog's caption is the cancellation one, so a different date
        // dialog fails the test.
        test::answerDateTimeEntry(prompter, at, ok, "Enter Date & Time for Cancellation");
    }
};

} // namespace

// ---------------------------------------------------------------- receipts

TEST_F(BulkWindowsTest, ReceiptAccountsByNumber)
{
    Tfrm_BulkReceipts w;
    // The BSB label takes the bank code caption set in CONTROL.BSBNAME by the fixture.
    EXPECT_EQ(w.windowTitle(), "Bulk Receipting");
    EXPECT_EQ(w.lbl_BSB->text(), "Bank Code");
    EXPECT_EQ(dm->tbl_Receipt->recordCount(), 0);
    EXPECT_FALSE(w.ed_ReceiptPayee->isEnabled());
    EXPECT_TRUE(w.btn_ReceiptNew->isEnabled());

    // One receipt for H1, so listing H1 shows one row where file 123 shows none.
    sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT) VALUES ('5', 'H1', 10)");
    const struct {
        QString typed;
        QString name;    // empty: not found
        QString warning; // the warning when not found
    } cases[] = {
        {"123", "Smith / Jones", {}},
        {"H1", "Interest Holding", {}},
        {"h1", {}, "File: h1 does not exist!, please select a valid File Number"},
        {"H2", {}, "Holding Account does not exist!, please select a valid Holding Account"},
    };
    // The warnings show how each text was read: "h1" gets the file warning and "H2" the
    // holding-account one. Only "H1" is found as a holding account.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompter.clear();
        w.lbl_Name->clear();
        enterNumber(w.ed_RecFNumber, c.typed);
        EXPECT_EQ(w.lbl_Name->text(), c.name);
        // A failed lookup clears the number field, which the last expectation checks.
        EXPECT_EQ(prompter.texts(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        EXPECT_EQ(w.ed_RecFNumber->text(), c.warning.isEmpty() ? c.typed : QString());
    }
    // The grid lists the last account found.
    EXPECT_EQ(dm->tbl_Receipt->recordCount(), 1);

    // The holding-account search fills the number field and lists the account.
    prompter.clear();
    w.ed_RecFNumber->setText("123");
    // The list picks H1 and clicks OK. The window then replaces the typed "123" with H1 and lists
    // that account.
    prompter.dialog([](QDialog& d) {
        auto& list = dynamic_cast<TDlg_HoldAccList&>(d);
        EXPECT_TRUE(list.dbgrd_HoldAcc->dataSet()->locate("ACCOUNTNUMBER", "H1"));
        list.btn_SearchOk->click();
        return list.result();
    });
    w.btn_TRHoldAccSearch->click();
    EXPECT_EQ(w.ed_RecFNumber->text(), "H1");
    EXPECT_EQ(w.lbl_Name->text(), "Interest Holding");
    // The balance label is padded with trailing spaces.
    EXPECT_EQ(w.lbl_Balance->text(), "$0.00          ");
    EXPECT_EQ(dm->tbl_Receipt->recordCount(), 1);
    // done() holds only when every queued answer was used, so the dialog must really have been
    // shown.
    EXPECT_TRUE(prompter.done());

    w.HelpBtn->click();
    ASSERT_NE(CurrentHelpViewer(), nullptr);
    EXPECT_TRUE(CurrentHelpViewer()->currentFile().endsWith("chap05_3.htm", Qt::CaseInsensitive));
    CurrentHelpViewer()->close();

    prompter.clear();
    w.ed_RecFNumber->clear();
    // New with an empty number warns and stays Idle without starting an entry.
    w.btn_ReceiptNew->click();
    EXPECT_EQ(prompter.texts(), QStringList{"You must enter a valid File Number !"});
    EXPECT_EQ(w.state(), Tfrm_BulkReceipts::EntryState::Idle);
}

TEST_F(BulkWindowsTest, ReceiptPostings)
{
    // In each case the shown list is every message in order. A refund of -50 against 80 posts a
    // debit of 50, while against 30 it would leave 30 - 50 = -20 and is refused. EFT is marked
    // banked.
    const struct {
        const char* name;
        double balance;
        Receipt receipt;
        QStringList shown;
        QVariant credit, debit, banked; // no credit and no debit: nothing posted
    } cases[] = {
        {"cash", 0, {"Cash", "100"}, {"Receipt $100.00 For: 123 , continue?", kReceiptPosted}, 100.0, {}, {}},
        {"a refund the file covers", 80, {"Cash", "-50"},
         {"Receipt -$50.00 For: 123 , continue?", kReceiptPosted}, {}, 50.0, {}},
        {"a refund the file does not cover", 30, {"Cash", "-50"},
         {kOverdrawBy + "        -$20.00, cannot allow!"}, {}, {}, {}},
        {"EFT is banked", 0, {"EFT", "20"}, {"Receipt $20.00 For: 123 , continue?", kReceiptPosted}, 20.0, {}, "T"},
        {"a cheque's bank fields come first", 0, {"Cheque", "20", "", "", "", ""},
         {"You must enter a valid BSB Number!"}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty ledger, no receipts and a counter of 6, so each posting
        // that succeeds becomes receipt 7.
        sql("DELETE FROM LEDGER");
        sql("DELETE FROM RECEIPT");
        sql("UPDATE CONTROL SET LASTRECEIPTNO = 6");
        // A balance of 0 adds no ledger row.
        if (c.balance)
            ledger(kFile, QDateTime(kToday.addDays(-3), QTime(9, 0)), c.balance);
        prompter.clear();
        Tfrm_BulkReceipts w;
        enterReceipt(w, "123", c.receipt);
        const QString balanceBefore = w.lbl_Balance->text();
        // Only a case whose first message is the confirmation question gets a Yes. The others are
        // refused before any question is asked.
        if (c.shown.front().endsWith(", continue?"))
            prompter.answer(BtnYes);
        w.btn_ReceiptSave->click();
        EXPECT_TRUE(prompter.done());
        EXPECT_EQ(prompter.texts(), c.shown);
        // No credit and no debit means refused, so the entry is left open and nothing is written.
        if (!c.credit.isValid() && !c.debit.isValid()) {
            EXPECT_EQ(w.state(), Tfrm_BulkReceipts::EntryState::Entering);
            EXPECT_EQ(value("SELECT COUNT(*) FROM RECEIPT").toInt(), 0);
            continue;
        }
        EXPECT_EQ(w.state(), Tfrm_BulkReceipts::EntryState::Idle);
        EXPECT_EQ(w.ed_RecFNumber->text(), "123"); // kept for the next receipt
        EXPECT_TRUE(w.ed_RecFNumber->isEnabled());
        // After the save, the balance label still shows the figure from before it.
        EXPECT_EQ(w.lbl_Balance->text(), balanceBefore);
        EXPECT_TRUE(w.lbl_Name->text().isEmpty());
        EXPECT_EQ(dm->tbl_Receipt->recordCount(), 1);
        // RECEIPT keeps the amount as typed, negative for a refund, while the ledger splits it
        // into credit or debit. The deposit slip is CONTROL's 41.
        EXPECT_EQ(rows("SELECT RECEIPTNO, FILENUMBER, AMOUNT, BANKED, DEPOSITSLIPNO FROM RECEIPT"),
                  (QList<QVariantList>{{"7", kFile, c.receipt.amount.toDouble(), c.banked, 41}}));
        EXPECT_EQ(rows("SELECT CR_AMOUNT, DB_AMOUNT, LDATETIME, LTYPE FROM LEDGER WHERE REF = '7'"),
                  (QList<QVariantList>{{c.credit, c.debit, QDateTime(kToday, kTime), "MR"}}));
        EXPECT_EQ(value("SELECT LASTRECEIPTNO FROM CONTROL").toInt(), 7);
    }
}

TEST_F(BulkWindowsTest, ReceiptWhileControlIsHeldElsewhereOrAPartFails)
{
    // Another connection holds the CONTROL row in an open snapshot transaction, so the window
    // cannot lock it for the posting.
    ConnectionPtr other = db.attachAnother();
    Transaction theirs(other, TxKind::Snapshot);
    ASSERT_TRUE(editControlRow(theirs, 1, 0));
    Tfrm_BulkReceipts w;
    enterReceipt(w, "123", {});
    const auto before = everything();
    prompter.clear();
    prompter.answer(BtnYes);
    w.btn_ReceiptSave->click();
    EXPECT_EQ(prompter.texts(), (QStringList{"Receipt $100.00 For: 123 , continue?",
                                             "Unable to post receipt, try again in a few seconds!"}));
    // Two waits of 500 ms go through the recording sleeper, so no real time passes.
    EXPECT_EQ(sleeper.waits, (std::vector<int>{500, 500}));
    EXPECT_EQ(w.lastPosting(), PostingOutcome::LockUnavailable);
    EXPECT_EQ(w.state(), Tfrm_BulkReceipts::EntryState::Entering); // the entry stays for another Save
    // Rolling back frees the row, and the failed attempt must have left every table as before.
    theirs.rollback();
    EXPECT_EQ(everything(), before);

    // The lock is now free, but writing TXREF fails midway. The whole posting is undone, an Error
    // message is shown, and the window goes back to Idle.
    breakCrossReferences();
    prompter.clear();
    prompter.answer(BtnYes);
    w.btn_ReceiptSave->click();
    EXPECT_EQ(prompter.texts(), (QStringList{"Receipt $100.00 For: 123 , continue?",
                                             "This receipt failed to post, no files have been updated!"}));
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Error);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(w.state(), Tfrm_BulkReceipts::EntryState::Idle);
}

// ---------------------------------------------------------------- archived files

namespace {

const QString kArchivedText =
    QStringLiteral("File: 123 has been archived, nothing can be posted to it until it is De-Archived!");

// File 123 closed at nil after the last statement, ready for the archive.
struct ArchivedFileTest : BulkWindowsTest {
    ConnectionPtr archive;
    ArchivedFileTest()
    {
        // A last statement ten days back and status Closed make the file eligible for the archive.
        sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kToday.addDays(-10), QTime(0, 0))});
        sql("UPDATE TFILE SET STATUS = 'Closed'");
        ConnectParams p;
        p.database = db.dir() + "/archive.fdb";
        archive = createArchiveDatabase(p);
    }
    // Detaches the archive database connection when the test ends.
    ~ArchivedFileTest() override { archive->detach(); }
    // Another workstation archives the file.
    void archiveElsewhere()
    {
        ConnectionPtr other = db.attachAnother();
        // Archives over a separate connection, so the windows learn of it only from the database.
        const FileMove moved = archiveFile(other, archive, kFile, clock.now());
        ASSERT_EQ(moved.outcome, FileMove::Outcome::Moved) << moved.text.toStdString();
    }
};

} // namespace

// A closed file takes bulk postings; an archived one is refused by number,
// whichever window and step looks it up, and nothing is written.
TEST_F(ArchivedFileTest, BulkWindowsRefuseAnArchivedFileByNumber)
{
    archiveElsewhere();
    const auto before = everything();
    Tfrm_BulkReceipts receipts;
    Tfrm_BulkCheques payments;
    const struct {
        const char* step;
        std::function<void()> act;
    } steps[] = {
        {"receipts: Enter", [&] { enterNumber(receipts.ed_RecFNumber, "123"); }},
        {"receipts: Add",
         [&] {
             receipts.ed_RecFNumber->setText("123");
             receipts.btn_ReceiptNew->click();
         }},
        {"payments: Enter", [&] { enterNumber(payments.ed_CheqFNumber, "123"); }},
        {"payments: Add",
         [&] {
             payments.ed_CheqFNumber->setText("123");
             payments.cbo_ChequeType->setCurrentText("EFT");
             payments.btn_ChequeNew->click();
         }},
    };
    // Each step is looked up by number separately. Every one must give only the archive message
    // and leave both windows Idle.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        prompter.clear();
        s.act();
        EXPECT_EQ(prompter.texts(), QStringList{kArchivedText});
        EXPECT_EQ(receipts.state(), Tfrm_BulkReceipts::EntryState::Idle);
        EXPECT_EQ(payments.state(), Tfrm_BulkCheques::EntryState::Idle);
    }
    EXPECT_EQ(everything(), before);
}

// Another workstation archives the file while the receipt's question is on
// the screen: the posting finds it archived under the CONTROL lock.
TEST_F(ArchivedFileTest, AFileArchivedWhileTheReceiptIsConfirmedIsRefusedAtThePost)
{
    Tfrm_BulkReceipts w;
    enterReceipt(w, "123", {});
    ASSERT_EQ(w.state(), Tfrm_BulkReceipts::EntryState::Entering);
    // Archives when the confirmation question appears. That is after the window's own lookup
    // passed but before it posts, so only the posting's check under the lock can catch it.
    prompter.whileAsked = [&](const QString& text) {
        if (text.endsWith(", continue?"))
            archiveElsewhere();
    };
    prompter.clear();
    prompter.answer(BtnYes);
    w.btn_ReceiptSave->click();
    // Cleared so that later questions do not try to archive again.
    prompter.whileAsked = {};
    EXPECT_EQ(prompter.texts(), (QStringList{"Receipt $100.00 For: 123 , continue?",
                                             "This receipt failed to post, no files have been updated!\n" +
                                                 kArchivedText}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM RECEIPT").toInt(), 0);
    // The receipt counter stays at 6, so the refused posting used up no number.
    EXPECT_EQ(value("SELECT LASTRECEIPTNO FROM CONTROL").toInt(), 6);
}

// ---------------------------------------------------------------- payments

TEST_F(BulkWindowsTest, ChequeNumbersAreKeptAsConfirmedAndComparedByValue)
{
    // A 1000 credit keeps the payments in this test from overdrawing.
    ledger(kFile, QDateTime(kToday.addDays(-3), QTime(9, 0)), 1000);
    Tfrm_BulkCheques w;
    EXPECT_EQ(w.windowTitle(), "Bulk Cheques");
    enterPayment(w, "123", "Cheque", "10");
    EXPECT_EQ(prompter.texts(), QStringList{"Please confirm! Creating a Cheque For: 123"});
    EXPECT_FALSE(w.ed_ChequeNo->isEnabled()); // a cheque's number is asked at Save
    EXPECT_TRUE(w.ed_CheqFNumber->isEnabled());

    prompter.clear();
    prompter.answer(BtnYes);
    // The number typed when confirming becomes the REF. LASTCHEQUENUMBER moves from 123 to 7, so
    // the counter takes the confirmed number even when it is lower.
    prompter.input("7");
    w.btn_ChequeSave->click();
    EXPECT_EQ(messages(), (QStringList{"Payment $10.00 From: 123, continue?", kPaymentPosted}));
    // prompts[1] is the input box that sits between the two messages.
    EXPECT_EQ(prompter.prompts[1].caption, "Confirm Cheque Number");
    EXPECT_EQ(rows("SELECT REF, CTYPE, FILENUMBER, AMOUNT, DATETIME FROM CHEQUE"),
              (QList<QVariantList>{{"7", "Cheque", kFile, 10.0, QDateTime(kToday, kTime)}}));
    EXPECT_EQ(value("SELECT LASTCHEQUENUMBER FROM CONTROL").toInt(), 7);
    EXPECT_EQ(w.state(), Tfrm_BulkCheques::EntryState::Idle);
    EXPECT_TRUE(w.ed_CheqFNumber->isEnabled()); // open for the next account
    EXPECT_EQ(dm->tbl_Cheque->recordCount(), 1);

    // The same cheque with leading zeros, or not a whole number, is asked again; Cancel writes nothing.
    enterPayment(w, {}, "Cheque", "10");
    const auto before = everything();
    prompter.clear();
    prompter.answer(BtnYes);
    // "000007" matches the existing 7 by value, so it is refused as existing. "12A" is not a whole
    // number. Cancelling the third box abandons the save, leaving the entry open.
    prompter.input("000007");
    prompter.input("12A");
    prompter.cancelInput();
    w.btn_ChequeSave->click();
    EXPECT_EQ(messages(), (QStringList{"Payment $10.00 From: 123, continue?",
                                       "This Cheque Number already exists, please enter another!",
                                       "Cheque Number must be a whole number greater than zero"}));
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(w.state(), Tfrm_BulkCheques::EntryState::Entering);
}

TEST_F(BulkWindowsTest, AnEftPaymentTakesTheReferenceTypedAndTheNextAccountIsTypedAfterIt)
{
    const QString kOther = QStringLiteral("       124");
    sql("INSERT INTO TFILE (FILENUMBER, STATUS, MAINVLASTNAME) VALUES (?, 'Open', 'Other')", {kOther});
    ledger(kFile, QDateTime(kToday.addDays(-3), QTime(9, 0)), 1000);
    ledger(kOther, QDateTime(kToday.addDays(-3), QTime(9, 0)), 1000);
    Tfrm_BulkCheques w;
    enterPayment(w, "123", "EFT", "10");
    // The reference typed in the box is offered as the input box's default.
    w.ed_ChequeNo->setText("EFT99");
    prompter.clear();
    prompter.answer(BtnYes);
    prompter.input("EFT99");
    w.btn_ChequeSave->click();
    // The three prompts are the question, the reference input and the posted message.
    ASSERT_EQ(prompter.prompts.size(), 3u);
    EXPECT_EQ(prompter.prompts[1].caption, "Enter Unique Payment Number");
    EXPECT_EQ(prompter.prompts[1].shown, "EFT99"); // not asked for again with an empty box
    EXPECT_EQ(rows("SELECT REF, CTYPE, FILENUMBER FROM CHEQUE"), (QList<QVariantList>{{"EFT99", "EFT", kFile}}));
    EXPECT_TRUE(w.ed_ChequeNo->text().isEmpty());

    // The next account typed into the number field after it: the next payment is its own.
    ASSERT_TRUE(w.ed_CheqFNumber->isEnabled());
    // The account is typed again after a posting, and the next payment must go to 124, not to the
    // previous account.
    enterPayment(w, "124", "EFT", "5");
    w.ed_ChequeNo->setText("EFT100");
    prompter.clear();
    prompter.answer(BtnYes);
    prompter.input("EFT100");
    w.btn_ChequeSave->click();
    EXPECT_EQ(value("SELECT FILENUMBER FROM CHEQUE WHERE REF = 'EFT100'").toString(), kOther);
}

TEST_F(BulkWindowsTest, PaymentsAreTestedFromTheirDateOnAndAChequeSaysWhenControlIsHeld)
{
    // 40 is dated five days back and 100 two days ahead. A payment of 50 on kToday sees only 40 up
    // to the end of its day, so it would overdraw by 40 - 50 = -10.
    ledger(kFile, QDateTime(kToday.addDays(-5), QTime(9, 0)), 40);
    ledger(kFile, QDateTime(kToday.addDays(2), QTime(9, 0)), 100);
    Tfrm_BulkCheques w;
    enterPayment(w, "123", "EFT", "50");
    prompter.clear();
    w.btn_ChequeSave->click();
    EXPECT_EQ(prompter.texts(), QStringList{kOverdrawBy + "        -$10.00, cannot allow!"});
    EXPECT_EQ(w.lbl_Name->text(), "Smith / Jones");
    EXPECT_EQ(w.lbl_Balance->text().trimmed(), "$40.00"); // at the end of the payment's day
    EXPECT_EQ(w.state(), Tfrm_BulkCheques::EntryState::Entering);

    // The CONTROL row is held again by another connection for the cases below.
    ConnectionPtr other = db.attachAnother();
    Transaction theirs(other, TxKind::Snapshot);
    ASSERT_TRUE(editControlRow(theirs, 1, 0));
    const auto before = everything();
    const struct {
        const char* type;
        QString answer;
        QString said;
        Tfrm_BulkCheques::EntryState after;
    } cases[] = {
        {"Cheque", "000124", "Unable to process cheques, try again in a few seconds",
         Tfrm_BulkCheques::EntryState::Entering},
        {"EFT", "EFT9", "This Payment failed to post, no files have been updated!",
         Tfrm_BulkCheques::EntryState::Idle},
    };
    // Both types retry twice at 500 ms and end in an Error message with nothing written. A cheque
    // keeps its entry for another Save, while EFT returns to Idle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Clears the refused entry before each new one is entered.
        w.btn_ChequeCancel->click();
        enterPayment(w, "123", c.type, "30");
        prompter.clear();
        sleeper.waits.clear();
        prompter.answer(BtnYes);
        prompter.input(c.answer);
        w.btn_ChequeSave->click();
        EXPECT_EQ(messages(), (QStringList{"Payment $30.00 From: 123, continue?", c.said}));
        EXPECT_EQ(prompter.prompts.back().type, MsgType::Error);
        EXPECT_EQ(sleeper.waits, (std::vector<int>{500, 500}));
        EXPECT_EQ(w.state(), c.after);
        EXPECT_EQ(everything(), before);
    }
    // Releases the other connection's hold on CONTROL.
    theirs.rollback();
}

// ---------------------------------------------------------------- cancellation

TEST_F(BulkWindowsTest, CancellingAPaymentFromTheGrid)
{
    ledger(kFile, QDateTime(kToday.addDays(-5), QTime(9, 0)), 1000);
    // The last statement is yesterday at 17:00, so any cancellation dated at or before it falls in
    // the locked period.
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kToday.addDays(-1), QTime(17, 0))});
    Tfrm_BulkCheques w;
    enterPayment(w, "123", "EFT", "130.25");
    prompter.answer(BtnYes);
    prompter.input("EFT17");
    w.btn_ChequeSave->click();
    ASSERT_EQ(value("SELECT COUNT(*) FROM CHEQUE WHERE REF = 'EFT17'").toInt(), 1);

    const QString question = "Payment: [EFT17] has been selected for cancellation, these funds will be credited "
                             "back to the Trust Account, continue?";
    const QString reasonPrompt = "Press OK to accept or enter a reason for cancellation!";
    // Unticked: refused.
    prompter.clear();
    // EFT17 is made current, but its Cancel box is not ticked, so the request is refused.
    ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "EFT17"));
    w.btn_CancelPayment->click();
    EXPECT_EQ(prompter.texts(), QStringList{"Please tick the box in the Cancel column to confirm cancellation request"});
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Error);

    // The tick is committed at once: every workstation sees it.
    tick(w, "EFT17", true);
    // The tick is read through the test's own connection, so it must already be committed.
    EXPECT_EQ(value("SELECT CANCEL FROM CHEQUE WHERE REF = 'EFT17'").toString(), "T");
    const auto before = everything();

    // The date dialog cancelled, even on a locked date: nothing said, nothing written.
    prompter.clear();
    // Yes answers the question and the reason is typed, then the date dialog is cancelled. Only
    // the question shows, because the locked date is never checked.
    prompter.answer(BtnYes);
    prompter.input("Cheque has been lost");
    dateDialog(QDateTime(kToday.addDays(-1), QTime(10, 0)), false);
    w.btn_CancelPayment->click();
    EXPECT_EQ(messages(), QStringList{question});
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(everything(), before);

    // A blank reason is asked again; a locked date is refused before anything is written.
    prompter.clear();
    prompter.answer(BtnYes);
    // A reason of spaces counts as blank and is asked for again. The date, yesterday at 10:00, is
    // before the statement, so it is then refused.
    prompter.input("   ");
    prompter.input("Cheque has been lost");
    dateDialog(QDateTime(kToday.addDays(-1), QTime(10, 0)));
    ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "EFT17"));
    w.btn_CancelPayment->click();
    EXPECT_EQ(messages(), (QStringList{question, "You must enter a reason for cancellation",
                                       "Your trying to back post into a locked period!, Your system was last "
                                       "reconciled on: 09/07/2024 you may post to : 10/07/2024 onwards"}));
    // prompts[1] is the first reason input box, which carries the reason prompt.
    EXPECT_EQ(prompter.prompts[1].text, reasonPrompt);
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(everything(), before);

    // Dated before the payment was made: refused before anything is written.
    prompter.clear();
    prompter.answer(BtnYes);
    prompter.input("Cheque has been lost");
    // One second before the payment's own time at kTime.
    dateDialog(QDateTime(kToday, kTime.addSecs(-1)));
    ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "EFT17"));
    w.btn_CancelPayment->click();
    EXPECT_EQ(messages(), (QStringList{question, cancellationBeforePaymentText("EFT17", QDateTime(kToday, kTime),
                                                                               QDateTime(kToday, kTime.addSecs(-1)))}));
    EXPECT_TRUE(prompter.done());
    EXPECT_EQ(everything(), before);

    // The cancellation: a CX credit back and the payment's new reference.
    prompter.clear();
    prompter.answer(BtnYes);
    prompter.input("Cheque has been lost");
    // This date is after both the payment and the statement. The second Yes answers the final
    // confirmation.
    dateDialog(QDateTime(kToday, QTime(16, 20, 5)));
    prompter.answer(BtnYes);
    ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "EFT17"));
    w.btn_CancelPayment->click();
    EXPECT_EQ(messages(), (QStringList{question,
                                       "        $130.25 will be credited to the ledger of File: [123] FINAL Confirmation",
                                       "This Payment has been cancelled successfully!"}));
    // The payment keeps its row under the new reference 1CEFT17, marked cancelled by the current
    // user.
    EXPECT_EQ(rows("SELECT REF, CANCELLED, CANCELLEDBYUSER FROM CHEQUE"),
              (QList<QVariantList>{{"1CEFT17", "T", "Administrator"}}));
    EXPECT_EQ(rows("SELECT CR_AMOUNT, LDATETIME, DETAILS, PAYEE, REF FROM LEDGER WHERE LTYPE = 'CX'"),
              (QList<QVariantList>{
                  {130.25, QDateTime(kToday, QTime(16, 20, 5)), "Cheque has been lost", "Cheque EFT17 Cancelled", "EFT17"}}));
    // The net ledger is back to 1000: 1000 credited, 130.25 paid, then 130.25 credited back by the
    // CX row.
    EXPECT_EQ(value("SELECT SUM(COALESCE(CR_AMOUNT, 0) - COALESCE(DB_AMOUNT, 0)) FROM LEDGER").toDouble(), 1000.0);
    EXPECT_TRUE(dm->tbl_Cheque->locate("REF", "1CEFT17")); // the grid shows it under its new reference

    // Cleared at the bank: refused, and its tick taken off.
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE, AMOUNT, CANCEL, CLEAREDATBANK) VALUES ('CHQ5', ?, 'Cheque', 5, 'T', 'T')",
        {kFile});
    // An unposted cheque: deleted after its own question, no ledger row.
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE, AMOUNT, CANCEL, CLEAREDATBANK) VALUES ('000311', ?, 'PCheque', 25, 'T', 'F')",
        {kFile});
    // The number field stays open after a payment; the search button lists the account again too.
    EXPECT_TRUE(w.ed_CheqFNumber->isEnabled());
    // The file search dialog, with its open-files caption, picks 123, and the button puts it back
    // into the number field.
    prompter.dialog([](QDialog& d) {
        auto& search = dynamic_cast<TDlg_SearchFile&>(d);
        EXPECT_EQ(search.windowTitle(), TDlg_SearchFile::kOpenFilesCaption);
        search.show();
        search.srch_FileSearch->setText("123");
        search.btnSearchOk->click();
        return search.result();
    });
    w.btn_MPFileSEarch->click();
    EXPECT_EQ(w.ed_CheqFNumber->text(), "123");
    prompter.clear();
    // CHQ5 is cleared at the bank, so the cancellation is refused and its tick is reset to F in
    // the database.
    ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "CHQ5"));
    w.btn_CancelPayment->click();
    EXPECT_EQ(prompter.texts(), QStringList{"This cheque [CHQ5] has been cleared at bank, it can no longer be cancelled"});
    EXPECT_EQ(value("SELECT CANCEL FROM CHEQUE WHERE REF = 'CHQ5'").toString(), "F");

    prompter.clear();
    prompter.answer(BtnYes);
    prompter.input("Cheque has been lost");
    // The second Yes answers "release cheque number?". The unposted PCheque row is deleted, and
    // the ledger row count must stay unchanged.
    prompter.answer(BtnYes);
    ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "000311"));
    const QVariant ledgerRows = value("SELECT COUNT(*) FROM LEDGER");
    w.btn_CancelPayment->click();
    EXPECT_EQ(messages(),
              (QStringList{"Payment: [000311] has been selected for cancellation, these funds will be credited back to "
                           "the Trust Account, continue?",
                           "This cheque [000311] has not been posted, release cheque number? FINAL Confirmation",
                           "This cheque has been cancelled successfully, however because this cheque it was not posted "
                           "to the ledger it will not show up on your Cancelled Cheques screen!"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHEQUE WHERE REF = '000311'").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER"), ledgerRows);
}

// Print Payment of the bulk window stamps the cheque before printing: a
// print that does not go out leaves no stamp, one cut off after the job
// started leaves it and the next print asks first.
TEST_F(BulkWindowsTest, PrintPaymentStampsFirstAndTakesTheStampBackWhenNothingWentOut)
{
    print::MemoryPrintSink sink;
    test::FakeOfficePrintServices printing{sink};
    // Routes the program's printing to the fake services and their memory sink. They are
    // uninstalled at the end with nullptr.
    installProgramPrintServices(&printing.services);
    const QString templ = printing.dir.filePath("cheque.txt");
    {
        QFile f(templ);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A text cheque template with a ChequeNumber field. CHEQUEPRTTEXT 'T' selects it for the
        // printer named in CONTROL.
        f.write("Cheque (ChequeNumber)|\r\n");
    }
    sql("UPDATE CONTROL SET CHEQUEPRINTER = 'Office Cheques', CHEQUEPRTTEXT = 'T', CHEQUETEMPLATETEXT = ?", {templ});
    ledger(kFile, QDateTime(kToday.addDays(-3), QTime(9, 0)), 1000);
    Tfrm_BulkCheques w;
    enterPayment(w, "123", "Cheque", "10");
    prompter.answer(BtnYes);
    // 124 follows the last cheque number 123 that the fixture set.
    prompter.input("124");
    w.btn_ChequeSave->click();
    ASSERT_EQ(value("SELECT COUNT(*) FROM CHEQUE WHERE REF = '124'").toInt(), 1);
    const auto stamp = [&] { return value("SELECT DATEPRINTED FROM CHEQUE WHERE REF = '124'"); };
    // Queues the given answers, makes cheque 124 current, and clicks Print Payment.
    const auto print = [&](std::initializer_list<Btn> answers) {
        prompter.clear();
        for (Btn a : answers)
            prompter.answer(a);
        ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "124"));
        w.btn_PrintPayment->click();
    };

    QVariant atTheJob;
    // The job fails to start. The stamp seen just before the job is the clock's now, yet
    // afterwards DATEPRINTED is null again, because the stamp was taken back.
    sink.failStart = true;
    sink.beforeJob = [&] { atTheJob = stamp(); };
    print({BtnYes});
    EXPECT_EQ(atTheJob.toDateTime(), clock.now());
    EXPECT_TRUE(stamp().isNull());

    sink.failStart = false;
    // The job starts and then throws, so the stamp stays.
    sink.beforeJob = [] { throw std::runtime_error("The printer connection was lost"); };
    print({BtnYes});
    EXPECT_EQ(stamp().toDateTime(), clock.now());
    sink.beforeJob = nullptr;
    // A stamped cheque asks first whether to print it again. No prints nothing, so the sink
    // finishes no job.
    print({BtnNo});
    EXPECT_EQ(messages(), QStringList{"Cheque 124 was printed on 10/07/2024, print it again?"});
    EXPECT_EQ(sink.finishedCount(), 0);
    installProgramPrintServices(nullptr);
}
