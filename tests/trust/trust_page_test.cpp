// The trust accounting page of the file window against a real database,
// driven through its controls inside a real file window with a scripted
// user: receipts, payments and their numbers, journals and their account
// pickers, the rules and the posting transaction as the page runs them,
// the client ledger's running balance, the Banked tick and the prints.
#include "core/data_module.h"
#include "platform/seams/stop_at_step.h"
#include "core/globals.h"
#include "support/templates_folder.h"
#include "core/search_file_dialog.h"
#include "core/transaction_state.h"
#include "platform/db/control_lock.h"
#include "platform/db/dataset.h"
#include "platform/ui/help/help_viewer.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/office/office_service.h"
#include "support/memory_print_sink.h"
#include "platform/text/format.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/grid_footer.h"
#include "platform/ui/money_edit.h"
#include "platform/ui/preview_line_delegate.h"
#include "support/account_pickers.h"
#include "support/scripted_prompter.h"
#include "support/test_clock.h"
#include "support/fake_office_print_services.h"
#include "support/temp_database.h"
#include "files/file_window.h"
#include "trust/hold_acc_list_dialog.h"
#include "trust/ledger_balance_model.h"
#include "printing/print_services.h"
#include "trust/register_trust_windows.h"
#include "office/report_window.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/file_archive.h"
#include "platform/db/schema.h"
#include "engine/trust_entry_checks.h"
#include "trust/row_printing.h"
#include "trust/trust_page.h"

#include <QApplication>
#include <QProcess>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <optional>

// Readable failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;
using namespace qm::db;
using namespace qm::trust;

namespace {

// Padded file numbers. As the journal rows show, "456" is stored as "       456", ten characters.
const QString kFile = text::fileNumber("123");
const QString kOtherFile = text::fileNumber("456");
// The clock stands at 09:30:15 on this day, and entries put kTime in their time fields, so posted
// ledger rows carry kAt.
const QDate kToday(2024, 7, 10);
const QTime kTime(14, 5, 9);
const QDateTime kAt(kToday, kTime);

const QString kReceiptPosted = "This receipt has been posted successfully!";
const QString kReceiptFailed = "This receipt failed to post, no files have been updated!";
const QString kPaymentPosted = "This payment has been posted successfully!";
const QString kJournalPosted = "This journal has been posted successfully!";

// Records the text an input box starts with (the proposal, or the text as
// typed when the box comes back) and runs a hook while it is shown.
struct RecordingPrompter : ScriptedPrompter {
    // The text each input box started with, in order. A box shown again after a refusal records
    // what was typed before.
    QStringList proposals;
    // Runs while a box is up, so a test can make another workstation act between the question and
    // the posting.
    std::function<void()> onInput;
    std::function<void(const QString&)> onMessage; // another workstation acts while a message is shown
    bool inputQuery(const QString& caption, const QString& prompt, QString& value, bool secret) override
    {
        // Recorded before the scripted answer replaces value.
        proposals << value;
        if (onInput)
            onInput();
        return ScriptedPrompter::inputQuery(caption, prompt, value, secret);
    }
    Btn message(const QString& text, MsgType type, Buttons buttons, const QString& caption) override
    {
        if (onMessage)
            onMessage(text);
        return ScriptedPrompter::message(text, type, buttons, caption);
    }
};

void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The fixture builds its own world. The INI folder variable is set before the globals are reset.
// The data module is made the global dm. A fixed clock and a recording sleeper are installed.
// CONTROL gets a bank-code caption and deposit slip number 41. A TR transaction code and two open
// files are added. Window pages are registered afresh.
struct TrustPageTest : ::testing::Test {
    QTemporaryDir iniDir;
    test::TempDatabase db;
    Tdm module;
    RecordingPrompter prompter;
    ScopedPrompter scope{&prompter};
    // The time a new entry starts with, as the receipt Add test checks.
    FixedClock clock{QDateTime(kToday, QTime(9, 30, 15))};
    RecordingSleeper sleeper;
    // Becomes null when the window deletes itself after close, so the destructor does not delete
    // it twice.
    QPointer<Tfrm_Transaction> win;
    TrustPage* page = nullptr;
    // Set by tests that act as a second workstation. The destructor detaches it.
    ConnectionPtr other; // another workstation

    TrustPageTest()
    {
        qputenv("QUILLMAR_INI_DIR", iniDir.path().toUtf8());
        globals::resetGlobals();
        module.connectTo(db.conn());
        dm = &module;
        Clock::install(&clock);
        Sleeper::install(&sleeper);
        globals::CurrentUser = "Administrator";
        sql("UPDATE LUSER SET LASTNAME = ? WHERE USERNAME = ?", {"Admin", "Administrator"});
        sql("UPDATE CONTROL SET BSBNAME = ?, DEPOSITSLIPNUMBER = ?", {"Bank Code", 41});
        sql("INSERT INTO FILETRAN (TRANCODE, TRANDESCRIPTION, SIDEA) VALUES (?, ?, ?)", {"TR", "Trust Account", "Client"});
        addFile(kFile, "Smith");
        addFile(kOtherFile, "Jones");
        FileWindowPages::instance().clear();
        registerTrustWindows();
    }

    ~TrustPageTest() override
    {
        // Any prompt the script did not expect fails the test.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        // Closing may schedule deletion, and flushing deferred deletes carries it out. Only a
        // window still alive is then deleted.
        if (win) {
            win->close();
            flushDeletes();
        }
        if (win)
            delete win.data();
        flushDeletes();
        FileWindowPages::instance().clear();
        // Everything installed globally is taken back in turn, so the next test starts clean.
        installProgramPrintServices(nullptr);
        Clock::install(nullptr);
        Sleeper::install(nullptr);
        dm = nullptr;
        if (other)
            other->detach();
        globals::resetGlobals();
        qunsetenv("QUILLMAR_INI_DIR");
    }

    void sql(const QString& text, const QVariantList& params = {})
    {
        // A transaction of its own, committed at once, so the page's later reads see the change.
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        exec(tx, text, params);
        tx.commit();
    }
    // What every workstation sees: committed rows.
    QList<QVariantList> rows(const QString& text, const QVariantList& params = {})
    {
        // A read-committed transaction of its own, so the test sees only what the page has
        // committed.
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        const auto r = queryRows(tx, text, params);
        tx.commit();
        return r;
    }
    // The first column of the first row. With no rows it is a null QVariant.
    QVariant value(const QString& text, const QVariantList& params = {}) { return rows(text, params).value(0).value(0); }
    int count(const QString& table) { return value("SELECT COUNT(*) FROM " + table).toInt(); }
    QVariantList counters()
    {
        // Counters in the order tests compare them: trust sequence, receipt, cheque, journal, then
        // EASYSETUPCOMPLETE.
        return rows("SELECT LASTTRUSTSEQNO, LASTRECEIPTNO, LASTCHEQUENUMBER, LASTJOURNALNO, EASYSETUPCOMPLETE "
                    "FROM CONTROL")
            .value(0);
    }
    void addFile(const QString& number, const QString& name)
    {
        // Every test file is open, on the TR code, with prefix 'P'.
        sql("INSERT INTO TFILE (FILENUMBER, TRANCODE, TRANDESCRIPTION, STATUS, MAINVLASTNAME, FILEPREFIX) "
            "VALUES (?, 'TR', 'Trust Account', 'Open', ?, 'P')",
            {number, name});
    }
    // A ledger row written directly (an opening balance); SEQNO from CONTROL.
    void ledger(const QString& account, const QDateTime& at, const QVariant& credit, const QVariant& debit,
                const QString& details = {})
    {
        // The SEQNO is taken from CONTROL, as a posting does, so these rows and the page's
        // postings share one numbering. After one call here, the page's first posting gets SEQNO
        // 2. COALESCE starts a null counter at 1.
        Transaction tx(db.conn(), TxKind::Snapshot);
        const int seq = queryValue(tx, "SELECT COALESCE(LASTTRUSTSEQNO, 0) + 1 FROM CONTROL").toInt();
        exec(tx, "UPDATE CONTROL SET LASTTRUSTSEQNO = ?", {seq});
        exec(tx, "INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, DB_AMOUNT, LTYPE, DETAILS) "
                 "VALUES (?, ?, ?, ?, ?, 'MR', ?)",
             {account, seq, at, credit, debit, details});
        tx.commit();
    }

    // Opens the file window on a file and shows its Trust Accounting page.
    void open(const QString& number = kFile)
    {
        // The selected file and the loading flags are set before the window is created. FormCreate
        // must succeed and the page must exist. The prompts of opening are cleared, so each test
        // sees only its own.
        globals::SelectedNumber = number;
        transaction::FileWindowReady = false;
        transaction::FileWindowLoading = true;
        win = new Tfrm_Transaction;
        ASSERT_TRUE(win->FormCreate());
        page = TrustPage::of(*win);
        ASSERT_NE(page, nullptr);
        win->showPage(FilePage::Trust);
        prompter.clear();
    }

    struct Receipt {
        // The defaults make a cash receipt of 100 that passes every check.
        QString type = "Cash";
        QString bsb, payer = "Mr Payer", drawer, purpose = "Deposit", bank, branch;
        QString amount = "100";
    };
    void enterReceipt(const Receipt& r)
    {
        // Add comes first, because it enables the fields and fills the date and time. The time is
        // then overwritten with kTime.
        page->btn_ReceiptNew->click();
        page->cbo_ReceiptType->setCurrentText(r.type);
        page->ed_ReceiptBsb->setText(r.bsb);
        page->ed_ReceiptPayee->setText(r.payer);
        page->ed_ReceiptDrawer->setText(r.drawer);
        page->ed_ReceiptParticulars->setText(r.purpose);
        page->ed_ReceiptBankName->setText(r.bank);
        page->ed_ReceiptBranchName->setText(r.branch);
        page->ced_ReceiptAmount->setText(r.amount);
        page->tme_ReceiptTime->setTime(kTime);
    }
    // Add (answering the question Yes), then the fields.
    void enterPayment(const QString& type, const QString& amount, const QString& payee = "Payee Pty Ltd")
    {
        // The type is chosen before Add, because Add asks a question naming it. The queued Yes
        // answers that question.
        page->cbo_ChequeType->setCurrentText(type);
        prompter.answer(BtnYes);
        page->btn_ChequeNew->click();
        page->ed_ChequePayee->setText(payee);
        page->ed_ChequeDescr->setText("Settlement");
        page->ced_ChequeAmount->setText(amount);
        page->tme_ChequeTime->setTime(kTime);
    }
    // Runs one scripted Save of a payment: the question Yes, then the number box answers.
    void savePayment(const QStringList& answers)
    {
        // The Yes answers the Save question. Each further answer is for the next showing of the
        // number box, which comes back after each refused number.
        prompter.answer(BtnYes);
        for (const QString& a : answers)
            prompter.input(a);
        page->btn_ChequeSave->click();
    }

    // Picks an account in the holding-account list.
    void pickHoldingAccount(const QString& account) { test::pickHoldingAccount(prompter, account); }
    // Picks a file in the open-file search.
    void pickFile(const QString& typed) { test::pickOpenFile(prompter, typed); }
    void enterJournal(const QString& amount)
    {
        // The From and To accounts start as this file, as the holding-account test shows.
        page->btn_JournalNew->click();
        page->ed_JnlDescription->setText("Transfer");
        page->ced_JnlAmount->setText(amount);
        page->tme_JournalTime->setTime(kTime);
    }

    // The texts shown, after the scripted question(s).
    QStringList shown() const { return prompter.texts(); }
};

} // namespace

// ---------------------------------------------------------------- receipts

TEST_F(TrustPageTest, ReceiptAddSetsTheTypeAndNowAndIdleClearsTheFields)
{
    // Receipts is the first tab. The bank-code label comes from CONTROL, and nothing can be
    // entered before Add.
    open();
    EXPECT_EQ(page->PageControl3->currentWidget(), page->ts_Receipts);
    EXPECT_EQ(page->lbl_BSB->text(), "Bank Code");
    EXPECT_FALSE(page->ed_ReceiptPayee->isEnabled());
    EXPECT_FALSE(page->btn_ReceiptSave->isEnabled());

    // Add picks "Cheque" and today's clock date and time. It locks the number, Add and the grid
    // while entering.
    page->btn_ReceiptNew->click();
    EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Entering);
    EXPECT_EQ(page->cbo_ReceiptType->currentText(), "Cheque");
    EXPECT_EQ(page->dte_ReceiptDate->date(), kToday);
    EXPECT_EQ(page->tme_ReceiptTime->time(), QTime(9, 30, 15));
    EXPECT_TRUE(page->ed_ReceiptPayee->isEnabled());
    EXPECT_FALSE(page->ed_ReceiptNo->isEnabled());
    EXPECT_FALSE(page->btn_ReceiptNew->isEnabled());
    EXPECT_FALSE(page->dxDBGrid8->isEnabled());

    page->ed_ReceiptPayee->setText("Someone");
    // Cancel clears and disables the fields without asking anything.
    page->btn_ReceiptCancel->click();
    EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Idle);
    EXPECT_TRUE(page->ed_ReceiptPayee->text().isEmpty());
    EXPECT_FALSE(page->ed_ReceiptPayee->isEnabled());
    EXPECT_TRUE(page->btn_ReceiptNew->isEnabled());
    EXPECT_TRUE(page->dxDBGrid8->isEnabled());
    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(TrustPageTest, ReceiptChecksAndPostingsByType)
{
    open();
    // An empty refusal means the receipt must post. banked, credit and debit are the expected
    // RECEIPT.BANKED and LEDGER amounts, and an empty QVariant means NULL.
    struct Case {
        const char* what;
        Receipt receipt;
        QString refusal = {};  // empty: posted
        QVariant banked = {};  // RECEIPT.BANKED
        QVariant credit = {}, debit = {}; // LEDGER amounts
    };
    const Case cases[] = {
        {"cash needs no bank fields", {"Cash", "", "Mr Payer", "", "Deposit", "", "", "1,250.5"}, {}, {}, 1250.5, {}},
        {"cheque without a branch",
         {"Cheque", "062-000", "Mr Payer", "Mrs Drawer", "Deposit", "Big Bank", "  ", "10"},
         "You must enter the name of the Branch you are receiving the funds from!"},
        {"cheque without a bank code", {"Cheque", "", "Mr Payer", "", "Deposit", "Big Bank", "City", "10"},
         "You must enter a valid BSB Number!"},
        {"no type", {" ", "", "Mr Payer", "", "Deposit", "", "", "10"}, "You must enter a valid Receipt Type!"},
        {"no payer", {"Cash", "", " ", "", "Deposit", "", "", "10"},
         "You must enter the name of the party you are receiving the funds from!"},
        {"no purpose", {"EFT", "", "Mr Payer", "", "", "", "", "10"}, "You must enter a description!"},
        {"a third decimal", {"Cash", "", "Mr Payer", "", "Deposit", "", "", "1,234.565"}, amountNotWholeCentsText()},
        {"a third decimal on a refund", {"Cash", "", "Mr Payer", "", "Refund", "", "", "-0.001"},
         amountNotWholeCentsText()},
        {"a negative receipt is a debit", {"Cash", "", "Mr Payer", "", "Refund", "", "", "-50.00"}, {}, {}, {}, 50.0},
        {"EFT is banked", {"EFT", "", "Mr Payer", "", "Deposit", "", "", "20"}, {}, "T", 20.0, {}},
        {"complete cheque", {"Cheque", "062-000", "Mr Payer", "Mrs Drawer", "Deposit", "Big Bank", "City", "0"},
         {}, {}, 0.0, {}},
    };
    // Counts the posted cases. Receipt numbers and SEQNOs go 1, 2, … in that order, since this
    // test writes no other ledger rows.
    int posted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        enterReceipt(c.receipt);
        if (!c.refusal.isEmpty()) {
            page->btn_ReceiptSave->click();
            EXPECT_EQ(shown(), QStringList{c.refusal});
            EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
            EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Entering); // entries kept
            EXPECT_EQ(page->ed_ReceiptPayee->text(), c.receipt.payer);
            page->btn_ReceiptCancel->click();
            continue;
        }
        ++posted;
        // The question quotes the amount as the edit shows it, so the expected text follows the
        // edit's own formatting.
        const QString shownAmount = page->ced_ReceiptAmount->displayedAmount();
        prompter.answer(BtnYes);
        page->btn_ReceiptSave->click();
        EXPECT_EQ(shown(), QStringList({"Receipt " + shownAmount + " For: 123, continue?", kReceiptPosted}));
        EXPECT_EQ(prompter.prompts[0].type, MsgType::Confirmation);
        EXPECT_EQ(prompter.prompts[1].type, MsgType::Information);
        EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Idle);
        EXPECT_TRUE(page->ed_ReceiptPayee->text().isEmpty());

        const QString no = QString::number(posted);
        const auto receipt = rows("SELECT RDATETIME, FILENUMBER, VORP, BSB, PAIDBY, DRAWER, PARTICULARS, BANKNAME, "
                                  "BRANCHNAME, RTYPE, AMOUNT, BANKED, CLEAR, CLEAREDATBANK, ACCEPT, REXTERNAL, "
                                  "EXTERNALORIGIN, DEPOSITSLIPNO FROM RECEIPT WHERE RECEIPTNO = ?",
                                  {no});
        ASSERT_EQ(receipt.size(), 1);
        const QVariantList& r = receipt[0];
        // RECEIPT keeps only the date, at midnight, while the ledger row below keeps the date and
        // the time.
        EXPECT_EQ(r[0].toDateTime(), QDateTime(kToday, QTime(0, 0))); // the date alone
        EXPECT_EQ(r[1].toString(), kFile);
        EXPECT_EQ(r[2].toString(), "");
        EXPECT_EQ(r[3].toString(), c.receipt.bsb);
        EXPECT_EQ(r[4].toString(), c.receipt.payer);
        EXPECT_EQ(r[5].toString(), c.receipt.drawer);
        EXPECT_EQ(r[6].toString(), c.receipt.purpose);
        EXPECT_EQ(r[7].toString(), c.receipt.bank);
        EXPECT_EQ(r[8].toString(), c.receipt.branch);
        EXPECT_EQ(r[9].toString(), c.receipt.type);
        EXPECT_DOUBLE_EQ(r[10].toDouble(), ui::MoneyEdit::parse(c.receipt.amount).value());
        EXPECT_EQ(r[11], c.banked);
        // CLEAR, CLEAREDATBANK, ACCEPT, REXTERNAL and EXTERNALORIGIN all start as "F".
        for (int i = 12; i <= 16; ++i)
            EXPECT_EQ(r[i].toString(), "F");
        EXPECT_EQ(r[17].toInt(), 41); // the deposit slip number

        const auto led = rows("SELECT SEQNO, LDATETIME, LUSER, VORP, REF, PAYEE, DETAILS, CR_AMOUNT, DB_AMOUNT, LTYPE, "
                              "JNL FROM LEDGER WHERE REF = ? AND LTYPE = 'MR'",
                              {no});
        ASSERT_EQ(led.size(), 1);
        EXPECT_EQ(led[0][0].toInt(), posted);
        EXPECT_EQ(led[0][1].toDateTime(), kAt); // the date and time fields
        EXPECT_EQ(led[0][2].toString(), "Administrator");
        EXPECT_EQ(led[0][5].toString(), c.receipt.payer);
        EXPECT_EQ(led[0][6].toString(), c.receipt.purpose);
        EXPECT_EQ(led[0][7], c.credit);
        EXPECT_EQ(led[0][8], c.debit);
        EXPECT_TRUE(led[0][10].isNull());
        // The cross-reference is the ledger type followed by the receipt number, for example
        // "MR2".
        EXPECT_EQ(rows("SELECT LREF FROM TXREF WHERE TRUSTSEQ = ?", {posted}), QList<QVariantList>{{"MR" + no}});
        EXPECT_EQ(counters(), (QVariantList{posted, posted, 0, 0, 2}));
    }
    EXPECT_EQ(count("RECEIPT"), posted);
    EXPECT_EQ(count("LEDGER"), posted);
    EXPECT_EQ(count("TXREF"), posted);

    // The grid lists them, the negative one as such, with the amounts summed.
    DataSet* receipts = page->dxDBGrid8->dataSet();
    ASSERT_EQ(receipts->recordCount(), posted);
    // Receipt 2 is the -50 refund, the second case that posted.
    ASSERT_TRUE(receipts->locate("RECEIPTNO", "2"));
    EXPECT_EQ(page->receiptModel->displayText(receipts->currentRow(), page->receiptModel->columnOf("AMOUNT")),
              "-$50.00");
    // The footer sums the four posted receipts: 1250.50 - 50 + 20 + 0 = 1220.50.
    EXPECT_EQ(page->receiptFooter->text("AMOUNT"), "$1,220.50");
    EXPECT_EQ(page->receiptPreview->previewText(receipts->currentRow()), "Refund");
}

TEST_F(TrustPageTest, TheLockedPeriodIsCheckedFirstOnEveryPage)
{
    // The last reconciliation was 30/06 at 15:00, so nothing may be dated 30/06 or earlier.
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(QDate(2024, 6, 30), QTime(15, 0))});
    open();
    const QString locked = "Your trying to back post into a locked period!, Your system was last reconciled on: "
                           "30/06/2024 you may post to : 01/07/2024 onwards";
    // Every field empty: the locked period still comes first, alone.
    page->btn_ReceiptNew->click();
    // The type is blanked to show that the locked-period check comes before the type check.
    page->cbo_ReceiptType->setCurrentText("");
    page->dte_ReceiptDate->setDate(QDate(2024, 6, 30));
    page->btn_ReceiptSave->click();
    page->cbo_ChequeType->setCurrentText("EFT");
    prompter.answer(BtnYes);
    page->btn_ChequeNew->click();
    page->dte_ChequeDate->setDate(QDate(2024, 6, 30));
    page->btn_ChequeSave->click();
    page->btn_JournalNew->click();
    page->dte_JournalDate->setDate(QDate(2024, 6, 30));
    page->btn_JournalSave->click();
    // The payment's Add question comes between the refusals. Every refused page stays in entry.
    EXPECT_EQ(shown(), QStringList({locked, "Please confirm! Creating a EFT For: 123", locked, locked}));
    EXPECT_EQ(prompter.prompts[0].type, MsgType::Warning);
    EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Entering);
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Entering);
    EXPECT_EQ(page->journalState(), TrustPage::EntryState::Entering);

    // The day after is open.
    prompter.clear();
    // The same receipt dated 01/07 posts with the time field's time.
    page->btn_ReceiptCancel->click();
    enterReceipt({});
    page->dte_ReceiptDate->setDate(QDate(2024, 7, 1));
    prompter.answer(BtnYes);
    page->btn_ReceiptSave->click();
    EXPECT_EQ(shown(), QStringList({"Receipt $100.00 For: 123, continue?", kReceiptPosted}));
    EXPECT_EQ(value("SELECT LDATETIME FROM LEDGER").toDateTime(), QDateTime(QDate(2024, 7, 1), kTime));
    EXPECT_EQ(counters(), (QVariantList{1, 1, 0, 0, 2}));
}

TEST_F(TrustPageTest, ANoToTheQuestionKeepsTheEntriesAndWritesNothing)
{
    open();
    // The default receipt, then No to the question.
    enterReceipt({});
    prompter.answer(BtnNo);
    page->btn_ReceiptSave->click();
    EXPECT_EQ(shown(), QStringList{"Receipt $100.00 For: 123, continue?"});
    EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Entering);
    EXPECT_EQ(page->ed_ReceiptPayee->text(), "Mr Payer");
    EXPECT_EQ(count("RECEIPT"), 0);
    // Nothing was taken: every counter stays 0.
    EXPECT_EQ(counters(), (QVariantList{0, 0, 0, 0, 0}));
}

// ---------------------------------------------------------------- payments

TEST_F(TrustPageTest, PaymentAddRefusesWithoutATypeOrWhereChequesAreDisabled)
{
    open();
    // The workstation flag blocks Add for a Cheque. A blank type is refused next, and a No to the
    // EFT question leaves the page idle.
    globals::DisableChequePrinting = true;
    page->cbo_ChequeType->setCurrentText("Cheque");
    page->btn_ChequeNew->click();
    globals::DisableChequePrinting = false;
    page->cbo_ChequeType->setCurrentText(" ");
    page->btn_ChequeNew->click();
    page->cbo_ChequeType->setCurrentText("EFT");
    prompter.answer(BtnNo);
    page->btn_ChequeNew->click();
    EXPECT_EQ(shown(), QStringList({"Sorry, cheque creation and printing has been disabled at your workstation",
                                    "You must select a payment type! i.e. Cheque, EFT etc.",
                                    "Please confirm! Creating a EFT For: 123"}));
    EXPECT_EQ(prompter.prompts[2].type, MsgType::Warning);
    // The Add question is a Warning with Yes and No.
    EXPECT_EQ(prompter.prompts[2].buttons, unsigned(BtnYes | BtnNo));
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Idle);

    prompter.clear();
    enterPayment("Cheque", "10");
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Entering);
    EXPECT_FALSE(page->cbo_ChequeType->isEnabled());
    EXPECT_FALSE(page->ed_ChequeNo->isEnabled());
    EXPECT_TRUE(page->ed_ChequePayee->isEnabled());
    EXPECT_EQ(page->dte_ChequeDate->date(), kToday);

    // Save's own checks, each keeping the entries.
    const struct {
        // A payee or description of spaces counts as empty. "0.004" gets the greater-than-zero
        // refusal rather than the whole-cents one, so that check comes first.
        QString payee, description, amount, refusal;
    } checks[] = {
        {" ", "Settlement", "10", "You must enter a Payee"},
        {"Payee", "", "10", "You must enter a Description"},
        {"Payee", "Settlement", "0.004", "You must enter a valid amount greater than zero!"},
        {"Payee", "Settlement", "-5", "You must enter a valid amount greater than zero!"},
        {"Payee", "Settlement", "1,234.565", amountNotWholeCentsText()},
    };
    for (const auto& c : checks) {
        prompter.clear();
        page->ed_ChequePayee->setText(c.payee);
        page->ed_ChequeDescr->setText(c.description);
        page->ced_ChequeAmount->setText(c.amount);
        page->btn_ChequeSave->click();
        EXPECT_EQ(shown(), QStringList{c.refusal});
        EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Entering);
    }
    page->btn_ChequeCancel->click();
    EXPECT_TRUE(page->cbo_ChequeType->isEnabled());
    EXPECT_TRUE(page->ed_ChequePayee->text().isEmpty());
}

TEST_F(TrustPageTest, ChequeNumbersAreProposedCheckedInTheirStoredFormAndBecomeTheCounter)
{
    // The cheque counter stands at 123.
    sql("UPDATE CONTROL SET LASTCHEQUENUMBER = 123");
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 1000.0, {});
    // Another file's payment holds 000124.
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE, AMOUNT) VALUES ('000124', ?, 'Cheque', 5)", {kOtherFile});
    // The next number is proposed from the counter as "000124", even though another file already
    // holds it.
    open();

    enterPayment("Cheque", "10");
    // The user types 130. It is stored padded as "000130" and becomes the cheque counter.
    savePayment({"130"});
    EXPECT_EQ(prompter.proposals, QStringList{"000124"});
    ASSERT_EQ(prompter.prompts.size(), 4u); // the Add question, the Save question, the number, the information
    EXPECT_EQ(prompter.prompts[2].caption, "Confirm Cheque Number");
    EXPECT_EQ(prompter.prompts[2].text, "Must not conflict with existing cheque numbers");
    EXPECT_EQ(prompter.prompts[1].text, "Payment $10.00 From: 123, continue?");
    EXPECT_EQ(prompter.lastText(), kPaymentPosted);
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Idle);
    EXPECT_EQ(rows("SELECT REF, FILENUMBER, DATETIME, VORP, PAYEE, DESCRIPTION, CTYPE, CLEAR, CLEAREDATBANK, CANCEL, "
                   "CANCELLED, ACCEPT, CEXTERNAL, EXTERNALORIGIN, AMOUNT FROM CHEQUE WHERE FILENUMBER = ?",
                   {kFile}),
              (QList<QVariantList>{{"000130", kFile, kAt, "", "Payee Pty Ltd", "Settlement", "Cheque", "F", "F", "F",
                                    "F", "F", "F", "F", 10.0}}));
    // SEQNO 2, because the opening balance took 1.
    EXPECT_EQ(rows("SELECT SEQNO, REF, PAYEE, DETAILS, DB_AMOUNT, CR_AMOUNT, LTYPE, LDATETIME FROM LEDGER WHERE "
                   "LTYPE = 'MC'"),
              (QList<QVariantList>{{2, "000130", "Payee Pty Ltd", "Settlement", 10.0, QVariant(), "MC", kAt}}));
    EXPECT_EQ(rows("SELECT LREF FROM TXREF WHERE TRUSTSEQ = 2"), QList<QVariantList>{{"MC000130"}});
    EXPECT_EQ(counters(), (QVariantList{2, 0, 130, 0, 2}));
    EXPECT_EQ(page->dxDBGrid2->dataSet()->recordCount(), 1);

    // The next one proposes 000131; 124 is refused as 000124, and the box
    // comes back with what was typed; a number must be a whole number above
    // zero; Cancel ends silently with the entries kept.
    prompter.clear();
    prompter.proposals.clear();
    enterPayment("Cheque", "20");
    prompter.answer(BtnYes);
    for (const char* typed : {"124", "12a", "0", "", "12345678901"})
        prompter.input(typed);
    prompter.cancelInput();
    page->btn_ChequeSave->click();
    EXPECT_EQ(prompter.proposals, QStringList({"000131", "124", "12a", "0", "", "12345678901"}));
    QStringList errors;
    for (const auto& p : prompter.prompts)
        if (p.kind == ScriptedPrompter::Kind::Message && p.type == MsgType::Error)
            errors << p.text;
    EXPECT_EQ(errors, QStringList({"This Cheque Number already exists, please enter another!",
                                   "Cheque Number must be a whole number greater than zero",
                                   "Cheque Number must be a whole number greater than zero",
                                   "Cheque Number entered is invalid", "Cheque Number must not exceed 10 characters"}));
    EXPECT_EQ(prompter.lastText(), "Must not conflict with existing cheque numbers"); // no message after Cancel
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Entering);
    EXPECT_EQ(page->ed_ChequePayee->text(), "Payee Pty Ltd");
    // The cancelled payment took no counter and wrote no cheque.
    EXPECT_EQ(counters(), (QVariantList{2, 0, 130, 0, 2}));
    EXPECT_EQ(count("CHEQUE"), 2);
}

TEST_F(TrustPageTest, AChequeStoredWithoutLeadingZerosIsTheSameCheque)
{
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 1000.0, {});
    // The bulk payments window keeps a cheque's number as the user confirmed it.
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE, AMOUNT) VALUES ('7', ?, 'Cheque', 5)", {kOtherFile});
    // A stored "7" clashes with a typed "7" and with "000007", so leading zeros do not make it a
    // new number. "8" is stored as "000008".
    open();
    enterPayment("Cheque", "10");
    savePayment({"7", "000007", "8"});
    QStringList errors;
    for (const auto& p : prompter.prompts)
        if (p.kind == ScriptedPrompter::Kind::Message && p.type == MsgType::Error)
            errors << p.text;
    EXPECT_EQ(errors, QStringList({"This Cheque Number already exists, please enter another!",
                                   "This Cheque Number already exists, please enter another!"}));
    EXPECT_EQ(prompter.lastText(), kPaymentPosted);
    EXPECT_EQ(value("SELECT REF FROM CHEQUE WHERE FILENUMBER = ?", {kFile}).toString(), "000008");
}

TEST_F(TrustPageTest, APaymentNumberUsedByAnotherFileIsRefused)
{
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 1000.0, {});
    // EFT1 already belongs to the other file.
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE, AMOUNT) VALUES ('EFT1', ?, 'EFT', 5)", {kOtherFile});
    open();
    enterPayment("EFT", "25");
    savePayment({"EFT1"});
    prompter.cancelInput();
    // EFT numbers are not proposed, so the box starts empty. After the refusal it comes back with
    // the typed "EFT1".
    EXPECT_EQ(prompter.proposals, QStringList({"", "EFT1"}));
    ASSERT_GE(prompter.prompts.size(), 5u);
    EXPECT_EQ(prompter.prompts[2].caption, "Enter Unique Payment Number");
    EXPECT_EQ(prompter.prompts[2].text,
              "Must not conflict with cheque numbers, if unsure use prefix i.e. EFT, CSH etc");
    EXPECT_EQ(prompter.prompts[3].text, "This Payment Number already exists, please enter another!");
    EXPECT_EQ(prompter.lastText(), "You have cancelled this payment, no files have been updated!");
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Error);
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Entering);

    prompter.clear();
    // Surrounding spaces are trimmed, so " EFT2 " is stored as "EFT2".
    savePayment({" EFT2 "});
    EXPECT_EQ(prompter.lastText(), kPaymentPosted);
    EXPECT_EQ(rows("SELECT REF, CTYPE FROM CHEQUE WHERE FILENUMBER = ?", {kFile}),
              (QList<QVariantList>{{"EFT2", "EFT"}}));
    EXPECT_EQ(value("SELECT LREF FROM TXREF"), "MCEFT2");
    // An EFT takes no cheque counter, only a trust sequence number.
    EXPECT_EQ(counters(), (QVariantList{2, 0, 0, 0, 0})); // no counter taken
}

TEST_F(TrustPageTest, OverdrawTheExactBalancePassesOneCentMoreDoesNot)
{
    // The 500 is dated the 11th, after today's payment date, so it does not count.
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    ledger(kFile, QDateTime(QDate(2024, 7, 11), QTime(0, 0)), 500.0, {}); // after the payment date
    open();
    // 100 against a balance of 100 leaves 0 and posts. A further 0.01 is refused.
    enterPayment("EFT", "100.00");
    savePayment({"EFT1"});
    EXPECT_EQ(prompter.lastText(), kPaymentPosted);

    prompter.clear();
    enterPayment("EFT", "0.01");
    prompter.answer(BtnYes);
    page->btn_ChequeSave->click();
    // The shortfall is right-justified in 15 characters.
    const QString refused = "WARNING! This transaction will overdraw the trust account by:          -$0.01, cannot allow!";
    EXPECT_EQ(prompter.lastText(), refused);
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Entering);

    // The office allows overdrawing after a question: No keeps the entries, Yes posts.
    sql("UPDATE CONTROL SET ALLOWOVERDRAW = 'T'");
    // With overdrawing allowed, the queued Yes answers the Save question and No answers the
    // overdraw question. The entries stay and no cheque is written.
    prompter.clear();
    prompter.answer(BtnYes).answer(BtnNo);
    page->btn_ChequeSave->click();
    EXPECT_EQ(prompter.lastText(), "WARNING! This transaction will overdraw the trust account by:          -$0.01, continue?");
    EXPECT_EQ(prompter.prompts.back().buttons, unsigned(BtnYes | BtnNo));
    EXPECT_EQ(count("CHEQUE"), 1);
    prompter.clear();
    // The overdraw question comes before the number box: Save Yes, overdraw Yes, then the number.
    prompter.answer(BtnYes).answer(BtnYes).input("EFT2");
    page->btn_ChequeSave->click();
    EXPECT_EQ(prompter.lastText(), kPaymentPosted);
    EXPECT_EQ(count("CHEQUE"), 2);
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

TEST_F(TrustPageTest, TheOverdrawRuleIsAppliedAgainUnderTheLock)
{
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    open();
    enterPayment("EFT", "60");
    // While the number box is up, another workstation pays 50 out of the file.
    prompter.onInput = [this] {
        // Cleared first, so a box shown again does not write a second row. The other workstation's
        // 50 debit takes SEQNO 2.
        prompter.onInput = nullptr;
        ledger(kFile, QDateTime(QDate(2024, 7, 2), QTime(9, 0)), {}, 50.0);
    };
    // The first test, 100 - 60, passes. Under the lock, 100 - 50 - 60 = -10 is refused.
    savePayment({"EFT9"});
    EXPECT_EQ(prompter.lastText(),
              "WARNING! This transaction will overdraw the trust account by:         -$10.00, cannot allow!");
    // Refused under the lock, unlike the earlier refusals, which leave no outcome at all.
    EXPECT_EQ(page->lastPosting(), PostingOutcome::Refused);
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Entering);
    EXPECT_EQ(count("CHEQUE"), 0);
    // The refused posting took no trust sequence number. The two are the two ledger() rows.
    EXPECT_EQ(counters(), (QVariantList{2, 0, 0, 0, 0}));
}

TEST_F(TrustPageTest, ADebitIsTestedAgainstTheLowestBalanceFromItsDateOn)
{
    // 100 in on the 1st and 80 out on the 5th: from the 5th on 20 is left
    // (today is the 10th), though the 3rd ended with 100.
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    // The 80 is paid out on the 5th. From then on only 20 is left.
    ledger(kFile, QDateTime(QDate(2024, 7, 5), QTime(9, 0)), {}, 80.0);
    open();
    const auto refused = [](const QString& by) {
        // The shortfall right-justified in 15 characters, as the page shows it.
        return "WARNING! This transaction will overdraw the trust account by: " + by.rightJustified(15) +
               ", cannot allow!";
    };
    enum class Kind { Payment, Receipt, Journal };
    const QDate backDated(2024, 7, 3);
    // Traced through the cases: a 50 payment on the 3rd leaves 50 then, but -30 after the 5th. A
    // debit of 20.01 falls 0.01 short of the 20. Then journal 5 leaves 15, receipt -5 leaves 10,
    // and a payment of 10 leaves exactly 0.
    const struct {
        const char* what;
        Kind kind;
        QDate day;
        QString amount;
        QString refusal; // empty: posted
    } cases[] = {
        {"a back-dated payment that would overdraw a later date", Kind::Payment, backDated, "50", refused("-$30.00")},
        {"a back-dated negative receipt is a debit too", Kind::Receipt, backDated, "-20.01", refused("-$0.01")},
        {"a back-dated journal", Kind::Journal, backDated, "20.01", refused("-$0.01")},
        {"today's date: the balance at the end of today", Kind::Payment, kToday, "20.01", refused("-$0.01")},
        {"a back-dated journal that the later balances cover", Kind::Journal, backDated, "5", {}},
        {"a back-dated negative receipt that they cover", Kind::Receipt, backDated, "-5", {}},
        {"a payment today of exactly what is left", Kind::Payment, kToday, "10", {}},
    };
    int ledgerRows = count("LEDGER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.clear();
        QPushButton* save = nullptr;
        QPushButton* cancel = nullptr;
        switch (c.kind) {
        case Kind::Payment:
            enterPayment("EFT", c.amount);
            page->dte_ChequeDate->setDate(c.day);
            prompter.clear();
            // EFT references are built from the ledger row count, so each case's reference is new.
            prompter.answer(BtnYes).input(QStringLiteral("EFT%1").arg(ledgerRows));
            save = page->btn_ChequeSave;
            cancel = page->btn_ChequeCancel;
            break;
        case Kind::Receipt: {
            Receipt r;
            r.purpose = "Refund";
            r.amount = c.amount;
            enterReceipt(r);
            page->dte_ReceiptDate->setDate(c.day);
            prompter.answer(BtnYes);
            save = page->btn_ReceiptSave;
            cancel = page->btn_ReceiptCancel;
            break;
        }
        case Kind::Journal:
            page->showPage(TrustPage::Page::Journals);
            enterJournal(c.amount);
            page->ed_ToAccount->setText("456");
            page->dte_JournalDate->setDate(c.day);
            prompter.answer(BtnYes);
            save = page->btn_JournalSave;
            cancel = page->btn_JournalCancel;
            break;
        }
        save->click();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(page->lastPosting(), PostingOutcome::Posted);
            // A journal writes two ledger rows, one for each account.
            ledgerRows += c.kind == Kind::Journal ? 2 : 1;
        } else {
            EXPECT_EQ(prompter.lastText(), c.refusal);
            EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
            // Refused before any posting began, so there is no outcome to read.
            EXPECT_FALSE(page->lastPosting().has_value()); // stopped before the posting
            // Cancel clears the refused entry before the next case.
            cancel->click();
        }
        EXPECT_EQ(count("LEDGER"), ledgerRows);
    }
    // 100 - 80 - 5 - 5 - 10 = 0: what the posted cases took leaves this file at exactly zero.
    EXPECT_EQ(value("SELECT SUM(COALESCE(CR_AMOUNT, 0) - COALESCE(DB_AMOUNT, 0)) FROM LEDGER WHERE FILENUMBER = ?",
                    {kFile})
                  .toDouble(),
              0.0);
}

TEST_F(TrustPageTest, LaterBalancesAreTestedAgainUnderTheLockWithTheOfficesQuestion)
{
    // Overdrawing is allowed after a question.
    sql("UPDATE CONTROL SET ALLOWOVERDRAW = 'T'");
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    open();
    enterPayment("EFT", "60");
    // Dated the 3rd, so the other workstation's debit on the 8th falls inside the range that is
    // tested again.
    page->dte_ChequeDate->setDate(QDate(2024, 7, 3));
    // While the number box is up, another workstation pays 50 out of the file on the 8th.
    prompter.onInput = [this] {
        prompter.onInput = nullptr;
        ledger(kFile, QDateTime(QDate(2024, 7, 8), QTime(9, 0)), {}, 50.0);
    };
    prompter.clear();
    // The answers, in order: the Save question, the number, then Yes to the overdraw question that
    // comes up under the lock.
    prompter.answer(BtnYes).input("EFT9").answer(BtnYes);
    page->btn_ChequeSave->click();
    const QStringList texts = shown();
    ASSERT_EQ(texts.size(), 4); // the question, the number box, the overdraw question, posted
    // 100 - 60 - 50 = -10 from the 8th on.
    EXPECT_EQ(texts[2], "WARNING! This transaction will overdraw the trust account by:         -$10.00, continue?");
    EXPECT_EQ(prompter.prompts[2].buttons, unsigned(BtnYes | BtnNo));
    EXPECT_EQ(texts[3], kPaymentPosted);
    EXPECT_EQ(count("CHEQUE"), 1);
}

// ---------------------------------------------------------------- journals

TEST_F(TrustPageTest, JournalBetweenHoldingAccountsKeepsThemUnpadded)
{
    // Holding accounts are stored under their own short numbers, with no padding.
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H1', 'GST')");
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H2', 'Fees')");
    ledger("H1", QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    open();
    enterJournal("40");
    EXPECT_EQ(page->ed_FromAccount->text(), kFile);
    EXPECT_EQ(page->ed_ToAccount->text(), kFile);
    // The From account can be changed only through the pickers.
    EXPECT_TRUE(page->ed_FromAccount->isReadOnly());
    // The pick is queued first, then the button opens the list that takes it.
    pickHoldingAccount("H1");
    page->btn_JFAHoldAccSearch->click();
    pickHoldingAccount("H2");
    page->btn_JTAHoldAccSearch->click();
    EXPECT_EQ(page->ed_FromAccount->text(), "H1");
    EXPECT_EQ(page->ed_ToAccount->text(), "H2");
    EXPECT_EQ(prompter.prompts[0].caption, "Holding Account List");

    prompter.clear();
    prompter.answer(BtnYes);
    page->btn_JournalSave->click();
    EXPECT_EQ(shown(), QStringList({"Journal $40.00 From: H1 To: H2, continue?", kJournalPosted}));
    // H1 is debited and H2 credited, both under journal number "MJ1". BFILENUMBER is left NULL.
    EXPECT_EQ(rows("SELECT FILENUMBER, VORP, GDATETIME, GUSER, DESCRIPTION, DB_AMOUNT, CR_AMOUNT, JOURNALNO, "
                   "BFILENUMBER FROM GENJNL ORDER BY CR_AMOUNT NULLS FIRST"),
              (QList<QVariantList>{{"H1", "", kAt, "Administrator", "Transfer", 40.0, QVariant(), "MJ1", QVariant()},
                                   {"H2", "", kAt, "Administrator", "Transfer", QVariant(), 40.0, "MJ1", QVariant()}}));
    // The ledger rows take SEQNO 2 and 3, after the opening row. REF is the bare journal number,
    // and the payee names the other side.
    EXPECT_EQ(rows("SELECT SEQNO, FILENUMBER, REF, PAYEE, DB_AMOUNT, CR_AMOUNT, LTYPE, JNL FROM LEDGER "
                   "WHERE LTYPE = 'MJ' ORDER BY SEQNO"),
              (QList<QVariantList>{{2, "H1", "1", "File: H2", 40.0, QVariant(), "MJ", "MJ1"},
                                   {3, "H2", "1", "File: H1", QVariant(), 40.0, "MJ", "MJ1"}}));
    EXPECT_EQ(rows("SELECT TRUSTSEQ, LREF FROM TXREF ORDER BY TRUSTSEQ"),
              (QList<QVariantList>{{2, "MJ1"}, {3, "MJ1"}}));
    // The journal counter is now 1.
    EXPECT_EQ(counters(), (QVariantList{3, 0, 0, 1, 2}));
    EXPECT_EQ(page->journalState(), TrustPage::EntryState::Idle);
    EXPECT_TRUE(page->ed_FromAccount->text().isEmpty());
}

TEST_F(TrustPageTest, JournalToAnotherFilePadsItsNumberAndTheGridListsOnlyThisFile)
{
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    open();
    // Opened on the Journals tab. The To account is the only one changed.
    page->showPage(TrustPage::Page::Journals);
    enterJournal("30");
    pickFile("456");
    page->btn_JTAFileSearch->click();
    EXPECT_EQ(page->ed_ToAccount->text(), "456");
    prompter.clear();
    prompter.answer(BtnYes);
    page->btn_JournalSave->click();
    EXPECT_EQ(shown(), QStringList({"Journal $30.00 From: 123 To: 456, continue?", kJournalPosted}));
    EXPECT_EQ(rows("SELECT FILENUMBER, DB_AMOUNT, CR_AMOUNT FROM GENJNL ORDER BY CR_AMOUNT NULLS FIRST"),
              (QList<QVariantList>{{kFile, 30.0, QVariant()}, {"       456", QVariant(), 30.0}}));
    EXPECT_EQ(rows("SELECT FILENUMBER, PAYEE FROM LEDGER WHERE LTYPE = 'MJ' ORDER BY SEQNO"),
              (QList<QVariantList>{{kFile, "File: 456"}, {kOtherFile, "File: 123"}}));
    DataSet* journals = page->dxDBGrid12->dataSet();
    // The grid lists only this file's side of the journal.
    ASSERT_EQ(journals->recordCount(), 1);
    EXPECT_EQ(journals->asString("FILENUMBER"), kFile);
    EXPECT_EQ(page->journalModel->displayText(0, page->journalModel->columnOf("JOURNALNO")), "MJ1");

    // The from-account's balance at the end of the day is the limit.
    prompter.clear();
    // 100 - 30 leaves 70, so 70.01 is refused by 0.01.
    enterJournal("70.01");
    prompter.answer(BtnYes);
    page->btn_JournalSave->click();
    EXPECT_EQ(prompter.lastText(),
              "WARNING! This transaction will overdraw the trust account by:          -$0.01, cannot allow!");
    QStringList checks;
    // Refusals in turn: a blank description, a zero amount, and an amount in fractions of a cent.
    // "H3" here is only description text.
    for (const auto& [description, amount] : {std::pair{" ", "0"}, std::pair{"H3", "0"}, std::pair{"H3", "30.005"}}) {
        prompter.clear();
        page->ed_JnlDescription->setText(description);
        page->ced_JnlAmount->setText(amount);
        page->btn_JournalSave->click();
        checks << prompter.lastText();
    }
    EXPECT_EQ(checks, QStringList({"You must enter a description) !",
                                   "You must enter a valid amount greater than zero!", amountNotWholeCentsText()}));
}

// The other file of a journal is closed and archived by another workstation
// while the journal's question is on the screen: the posting finds it
// archived under the CONTROL lock and writes nothing.
TEST_F(TrustPageTest, AJournalToAFileArchivedMeanwhileIsRefusedAtThePost)
{
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    // The reconciliation date is set to 5 July for this archive scenario.
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(QDate(2024, 7, 5), QTime(0, 0))});
    ConnectParams p;
    // The archive database is created next to the test database.
    p.database = db.dir() + "/archive.fdb";
    ConnectionPtr archive = createArchiveDatabase(p);
    open();
    page->showPage(TrustPage::Page::Journals);
    enterJournal("30");
    pickFile("456");
    page->btn_JTAFileSearch->click();
    ASSERT_EQ(page->ed_ToAccount->text(), "456");
    // Acts only on the question, which ends in ", continue?". A second connection closes file 456
    // and moves it to the archive before Yes is answered.
    prompter.onMessage = [&](const QString& text) {
        if (!text.endsWith(", continue?"))
            return;
        other = db.attachAnother();
        Transaction theirs(other, TxKind::ReadCommitted);
        exec(theirs, "UPDATE TFILE SET STATUS = 'Closed' WHERE FILENUMBER = ?", {kOtherFile});
        theirs.commit();
        const FileMove moved = archiveFile(other, archive, kOtherFile, clock.now());
        EXPECT_EQ(moved.outcome, FileMove::Outcome::Moved) << moved.text.toStdString();
    };
    const QVariantList before = counters();
    prompter.clear();
    prompter.answer(BtnYes);
    page->btn_JournalSave->click();
    // Cleared so later messages do not archive again.
    prompter.onMessage = {};
    EXPECT_EQ(shown(), QStringList({"Journal $30.00 From: 123 To: 456, continue?",
                                    "This journal failed to post, no files have been updated!\nFile: 456 has been "
                                    "archived, nothing can be posted to it until it is De-Archived!"}));
    EXPECT_EQ(count("GENJNL"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'MJ'"), (QList<QVariantList>{{0}}));
    // The refused journal took no counter.
    EXPECT_EQ(counters(), before);
    archive->detach();
}

// ---------------------------------------------------------------- the posting transaction

TEST_F(TrustPageTest, AFailureAtTheCrossReferenceLeavesNothingWritten)
{
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        // The trigger raises an exception on every TXREF insert, so each posting fails at its
        // cross-reference after its other writes.
        runScript(tx, "CREATE EXCEPTION TXREF_BROKEN 'cross-reference refused';\n"
                      "SET TERM ^ ;\n"
                      "CREATE TRIGGER TXREF_FAIL FOR TXREF BEFORE INSERT AS BEGIN EXCEPTION TXREF_BROKEN; END^\n"
                      "SET TERM ; ^\n");
        tx.commit();
    }
    // So the typed "000008" is the next cheque number.
    sql("UPDATE CONTROL SET LASTCHEQUENUMBER = 7");
    open();
    const QVariantList before = counters();

    enterReceipt({});
    prompter.answer(BtnYes);
    page->btn_ReceiptSave->click();
    EXPECT_EQ(shown(), QStringList({"Receipt $100.00 For: 123, continue?", kReceiptFailed}));
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Error);
    // Unlike a refusal, a failed posting leaves the page idle.
    EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Idle); // a failed posting ends the entry

    prompter.clear();
    enterPayment("Cheque", "10");
    savePayment({"000008"});
    EXPECT_EQ(prompter.lastText(), "This payment failed to post, no files have been updated!");

    prompter.clear();
    enterJournal("10");
    prompter.answer(BtnYes);
    page->btn_JournalSave->click();
    EXPECT_EQ(prompter.lastText(), "This journal failed to post, no files have been updated!");

    // Counters and tables are exactly as before. The ledger holds only the opening row, so each
    // posting's writes were rolled back together.
    EXPECT_EQ(counters(), before);
    EXPECT_EQ(count("RECEIPT"), 0);
    EXPECT_EQ(count("CHEQUE"), 0);
    EXPECT_EQ(count("GENJNL"), 0);
    EXPECT_EQ(count("LEDGER"), 1);
    EXPECT_EQ(count("TXREF"), 0);
}

TEST_F(TrustPageTest, ControlHeldElsewhereGivesEachPagesWarningAfterItsAttempts)
{
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {});
    open();
    other = db.attachAnother();
    // The other connection holds the CONTROL row in an open snapshot transaction, which keeps this
    // page's posting from taking its counters.
    Transaction theirs(other, TxKind::Snapshot);
    ASSERT_TRUE(editControlRow(theirs, 1, 0));

    enterReceipt({});
    prompter.answer(BtnYes);
    page->btn_ReceiptSave->click();
    EXPECT_EQ(shown(), QStringList({"Receipt $100.00 For: 123, continue?",
                                    "Unable to post receipt, try again in a few seconds!"}));
    EXPECT_EQ(prompter.prompts.back().type, MsgType::Warning);
    // The receipt waits twice, 500 ms each, then gives up with a warning and keeps the entries.
    EXPECT_EQ(sleeper.waits, (std::vector<int>{500, 500}));
    EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Entering);
    EXPECT_EQ(page->ed_ReceiptPayee->text(), "Mr Payer");

    prompter.clear();
    sleeper.waits.clear();
    enterPayment("EFT", "10");
    savePayment({"EFT1"});
    EXPECT_EQ(prompter.lastText(), "Unable to post cheque, try again in a few seconds!");
    EXPECT_TRUE(sleeper.waits.empty()); // the payment retries at once
    EXPECT_EQ(page->paymentState(), TrustPage::EntryState::Entering);

    prompter.clear();
    enterJournal("10");
    prompter.answer(BtnYes);
    page->btn_JournalSave->click();
    // The journal also waits twice, but reports its failure with the failed-to-post message.
    EXPECT_EQ(prompter.lastText(), "This journal failed to post, no files have been updated!");
    EXPECT_EQ(sleeper.waits, (std::vector<int>{500, 500}));
    EXPECT_EQ(page->journalState(), TrustPage::EntryState::Entering);

    // Once they are done, the same receipt posts.
    theirs.rollback();
    // After the other transaction is rolled back, the entries still on the page post at the next
    // Save.
    prompter.clear();
    prompter.answer(BtnYes);
    page->btn_ReceiptSave->click();
    EXPECT_EQ(prompter.lastText(), kReceiptPosted);
    EXPECT_EQ(count("RECEIPT"), 1);
}

// ---------------------------------------------------------------- client ledger

TEST_F(TrustPageTest, ClientLedgerRunningBalanceCountsNullAmountsAsZero)
{
    // Stored out of date order; NULL and zero amounts on either side.
    ledger(kFile, QDateTime(QDate(2024, 7, 3), QTime(9, 0)), {}, 30.0, "third");
    // Sorted by date the running balance is: 100, then 0 - 20.5 gives 79.50, then -30 gives 49.50,
    // a row with both amounts NULL leaves 49.50, and +1000 gives 1049.50.
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {}, "first");
    ledger(kFile, QDateTime(QDate(2024, 7, 4), QTime(9, 0)), {}, {}, "fourth");
    ledger(kFile, QDateTime(QDate(2024, 7, 2), QTime(9, 0)), 0.0, 20.5, "second");
    ledger(kFile, QDateTime(QDate(2024, 7, 5), QTime(9, 0)), 1000.0, 0.0, "fifth");
    // Another file's row, which must not appear here.
    ledger(kOtherFile, QDateTime(QDate(2024, 7, 2), QTime(9, 0)), 999.0, {}, "not this file");
    open();
    page->showPage(TrustPage::Page::ClientLedger);

    ui::DataGrid* grid = page->dxDBGrid9;
    ASSERT_EQ(grid->dataSet()->recordCount(), 5);
    QStringList balances, details;
    for (int v = 0; v < 5; ++v) {
        balances << page->dxDBGrid9BalanceGetText(v);
        details << page->ledgerPreview->previewText(grid->recordAtViewRow(v));
    }
    // Balances are right-justified in 12 characters.
    EXPECT_EQ(balances, QStringList({"     $100.00", "      $79.50", "      $49.50", "      $49.50", "   $1,049.50"}));
    EXPECT_EQ(details, QStringList({"first", "second", "third", "fourth", "fifth"}));
    const int balanceColumn = page->ledgerModel->balanceColumn();
    EXPECT_EQ(grid->model()->index(4, balanceColumn).data().toString(), "   $1,049.50");
    EXPECT_EQ(grid->captionOf(balanceColumn), "Balance");
    // The debits are 20.5 + 30 = 50.50 and the credits 100 + 0 + 1000 = 1100.
    EXPECT_EQ(page->ledgerFooter->text("DB_AMOUNT"), "$50.50");
    EXPECT_EQ(page->ledgerFooter->text("CR_AMOUNT"), "$1,100.00");
    EXPECT_EQ(win->ced_LedgerBalance->text(), "$1,049.50"); // the last row is the file's balance
    // Painted with its preview lines, twice as high as a plain row.
    win->resize(1000, 700);
    // The grid must paint at this size.
    EXPECT_FALSE(win->grab().isNull());
    EXPECT_GE(grid->rowHeight(0), 2 * grid->fontMetrics().height());

    // Re-sorted by the user, the balance follows the order shown.
    grid->headerClick(grid->columnOf("LDATETIME"));
    // The grid was already in date order, so the click reverses it. The first row shown is now the
    // 5 July credit alone, 1000, and the last row still reaches 1049.50.
    EXPECT_EQ(page->dxDBGrid9BalanceGetText(0), "   $1,000.00");
    EXPECT_EQ(page->dxDBGrid9BalanceGetText(4), "   $1,049.50");

    // A receipt posted here shows on the next showing of the ledger.
    page->showPage(TrustPage::Page::Receipts);
    // The default receipt, dated today at kTime.
    enterReceipt({});
    prompter.answer(BtnYes);
    page->btn_ReceiptSave->click();
    page->showPage(TrustPage::Page::ClientLedger);
    // Date order is set explicitly, so the new receipt is last: 1049.50 + 100 = 1149.50.
    grid->setSortKeys({{grid->columnOf("LDATETIME"), Qt::AscendingOrder}});
    EXPECT_EQ(grid->dataSet()->recordCount(), 6);
    EXPECT_EQ(page->dxDBGrid9BalanceGetText(5), "   $1,149.50");
}

TEST_F(TrustPageTest, GridsAreReadOnlyExceptBankedWhichIsCommittedWhenTheGridIsLeft)
{
    open();
    // One cash and one cheque receipt, so the receipts grid has rows.
    for (const char* type : {"Cash", "Cheque"}) {
        Receipt r;
        r.type = type;
        r.bsb = "062-000";
        r.bank = "Big Bank";
        r.branch = "City";
        enterReceipt(r);
        prompter.answer(BtnYes);
        page->btn_ReceiptSave->click();
    }
    ASSERT_EQ(count("RECEIPT"), 2);

    for (ui::DataGrid* grid : {page->dxDBGrid9, page->dxDBGrid8, page->dxDBGrid2, page->dxDBGrid12}) {
        QAbstractItemModel* m = grid->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            const Qt::ItemFlags f = m->flags(m->index(0, c));
            // Only the BANKED column of the receipts grid may be tickable. No cell of any grid is
            // editable.
            const bool banked = grid == page->dxDBGrid8 && grid->fieldOf(c) == "BANKED";
            EXPECT_FALSE(f.testFlag(Qt::ItemIsEditable)) << grid->objectName().toStdString() << " " << c;
            EXPECT_EQ(f.testFlag(Qt::ItemIsUserCheckable) && f.testFlag(Qt::ItemIsEnabled), banked)
                << grid->objectName().toStdString() << " " << c;
        }
    }

    // No key of a grid adds or removes a money document.
    for (ui::DataGrid* g : {page->dxDBGrid8, page->dxDBGrid2, page->dxDBGrid9, page->dxDBGrid12})
        for (const auto& [key, mods] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
                 {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Delete, Qt::ControlModifier},
                 {Qt::Key_Insert, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}}) {
            // Delete, Ctrl+Delete, Insert and Down go to each grid in turn. None of them may add
            // or remove a row.
            QKeyEvent press(QEvent::KeyPress, key, mods);
            QApplication::sendEvent(g, &press);
        }
    EXPECT_EQ(page->dxDBGrid8->dataSet()->recordCount(), 2);
    EXPECT_EQ(count("RECEIPT"), 2);
    EXPECT_EQ(count("LEDGER"), 2);

    ui::DataGrid* grid = page->dxDBGrid8;
    const int bankedColumn = grid->columnOf("BANKED");
    QAbstractItemModel* m = grid->model();
    EXPECT_EQ(m->index(0, bankedColumn).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The tick is accepted by the model but not yet written.
    ASSERT_TRUE(m->setData(m->index(0, bankedColumn), Qt::Checked, Qt::CheckStateRole));
    const QString ticked = grid->dataSet()->asString("RECEIPTNO");
    EXPECT_TRUE(value("SELECT BANKED FROM RECEIPT WHERE RECEIPTNO = ?", {ticked}).isNull()); // not yet

    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // Leaving the grid writes the tick as "T" and returns the dataset to browsing.
    QApplication::sendEvent(grid, &out);
    EXPECT_EQ(value("SELECT BANKED FROM RECEIPT WHERE RECEIPTNO = ?", {ticked}).toString(), "T");
    EXPECT_EQ(grid->dataSet()->state(), DataSet::State::Browse);
    EXPECT_EQ(m->index(grid->viewRowOfRecord(grid->dataSet()->currentRow()), bankedColumn)
                  .data(Qt::CheckStateRole)
                  .toInt(),
              int(Qt::Checked));

    // Unticked again: "F"; committed before the next posting too.
    m->setData(m->index(grid->viewRowOfRecord(grid->dataSet()->currentRow()), bankedColumn), Qt::Unchecked,
               Qt::CheckStateRole);
    // The untick is still pending. Posting the next receipt writes it as "F" first.
    enterReceipt({});
    prompter.answer(BtnYes);
    page->btn_ReceiptSave->click();
    EXPECT_EQ(value("SELECT BANKED FROM RECEIPT WHERE RECEIPTNO = ?", {ticked}).toString(), "F");
    EXPECT_EQ(count("RECEIPT"), 3);
}

TEST_F(TrustPageTest, AClosedFileTakesNoMoney)
{
    // The file is closed before the window opens.
    sql("UPDATE TFILE SET STATUS = 'Closed' WHERE FILENUMBER = ?", {kFile});
    open();
    for (QPushButton* b : {page->btn_ReceiptNew, page->btn_ReceiptSave, page->btn_PrintReceipt, page->btn_ChequeNew,
                           page->btn_PrintPayment, page->btn_JournalNew, page->btn_JournalSave})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The handler, called directly, still refuses.
    page->btn_ReceiptNewClick(); // even when called directly
    EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Idle);
    // The ledger can still be printed for a closed file.
    EXPECT_TRUE(page->btn_PrintVendorLedger->isEnabled());
    EXPECT_EQ(page->receiptModel->columns().last().field, "BANKED");
    EXPECT_FALSE(page->receiptModel->columns().last().editable);
}

// ---------------------------------------------------------------- printing

struct TrustPagePrintTest : TrustPageTest {
    // A program-wide print service over an in-memory sink. Stored template names are mapped into
    // the fake's folder.
    print::MemoryPrintSink sink;
    test::FakeOfficePrintServices printing{sink};

    TrustPagePrintTest()
    {
        // Stored names are looked for in the templates folder, as the program does.
        printing.services.mapPath = &mapTemplatePath;
        installProgramPrintServices(&printing.services);
    }

    // The template in the templates folder; stored by its bare name.
    QString writeTemplate(const QString& name, const QByteArray& bytes)
    {
        // The file goes into the fake's template folder. The bare name is returned, because
        // CONTROL stores names and the mapper finds them there.
        QFile f(printing.dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
    // The payments page of a file holding 1,000, cheques printed from a text
    // layout on "Office Cheques", the next cheque number 42.
    void openPaymentsWithAChequeLayout()
    {
        const QString templ = writeTemplate("cheque.txt", "Cheque (ChequeNumber)|Pay (Payee)|\r\n");
        // The cheque counter at 41 makes 000042 the next cheque number.
        sql("UPDATE CONTROL SET CHEQUEPRINTER = ?, CHEQUEPRTTEXT = 'T', CHEQUETEMPLATETEXT = ?, LASTCHEQUENUMBER = 41",
            {"Office Cheques", templ});
        ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 1000.0, {});
        open();
        templates.emplace(printing.dir.path());
        page->showPage(TrustPage::Page::Payments);
    }
    std::optional<test::TemplatesFolder> templates;
};

TEST_F(TrustPagePrintTest, PrintReceiptSendsTheCurrentReceiptToTheReceiptPrinter)
{
    // The receipt layout prints on "Office Receipts" from a text template.
    const QString templ = writeTemplate("receipt.txt", "No: (ReceiptNumber)|From: (ReceivedFrom)|\r\n");
    sql("UPDATE CONTROL SET RECEIPTPRINTER = ?, RECEIPTPRTTEXT = 'T', RECEIPTTEMPLATETEXT = ?",
        {"Office Receipts", templ});
    open();
    templates.emplace(printing.dir.path());
    // With no receipt posted there is nothing to print.
    page->btn_PrintReceipt->click();
    EXPECT_EQ(shown(), QStringList{"There is no receipt to print!"});

    prompter.clear();
    enterReceipt({});
    prompter.answer(BtnYes);
    page->btn_ReceiptSave->click();
    prompter.clear();
    prompter.answer(BtnYes);
    page->btn_PrintReceipt->click();
    EXPECT_EQ(shown(), QStringList{"Receipt stationery loaded in printer and aligned?"});
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].printer, "Office Receipts");
    EXPECT_EQ(sink.jobs[0].format, print::JobFormat::Raw);
    const QString printed = QString::fromLatin1(sink.jobs[0].data);
    // The receipt number is padded to its field's width.
    EXPECT_TRUE(printed.contains("No:         1|")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("From:Mr Payer")) << printed.toStdString();

    // This workstation's own receipt printer wins.
    globals::ReceiptPrinter = "Desk";
    prompter.answer(BtnYes);
    page->btn_PrintReceipt->click();
    ASSERT_EQ(sink.jobs.size(), 2u);
    EXPECT_EQ(sink.jobs[1].printer, "Desk");
}

TEST_F(TrustPagePrintTest, PrintPaymentPrintsAChequeAndStampsItsPrintDate)
{
    openPaymentsWithAChequeLayout();
    enterPayment("EFT", "10");
    // An EFT cannot be printed as a cheque.
    savePayment({"EFT7"});
    prompter.clear();
    page->btn_PrintPayment->click();
    EXPECT_EQ(shown(), QStringList{"Only a payment of type Cheque can be printed as a cheque!"});

    enterPayment("Cheque", "25", "Vendor's Agent");
    savePayment({"000042"});
    // Moves the grid to the cheque, so Print Payment acts on it.
    ASSERT_TRUE(page->dxDBGrid2->dataSet()->locate("REF", "000042"));
    prompter.clear();
    prompter.answer(BtnYes);
    page->btn_PrintPayment->click();
    EXPECT_EQ(shown(), QStringList{"Cheque stationery loaded in printer and aligned?"});
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].printer, "Office Cheques");
    const QString printed = QString::fromLatin1(sink.jobs[0].data);
    EXPECT_TRUE(printed.contains("Cheque000042")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("PayVendor's Agent")) << printed.toStdString();
    // The print date is the clock's time.
    EXPECT_EQ(value("SELECT DATEPRINTED FROM CHEQUE WHERE REF = '000042'").toDateTime(), clock.now());

    // A second print asks first; No prints nothing.
    prompter.clear();
    ASSERT_TRUE(page->dxDBGrid2->dataSet()->locate("REF", "000042"));
    prompter.answer(BtnNo);
    page->btn_PrintPayment->click();
    // Stamped once already, the cheque asks before printing again, showing the stamp's date.
    EXPECT_EQ(shown(), QStringList{"Cheque 000042 was printed on 10/07/2024, print it again?"});
    EXPECT_EQ(sink.jobs.size(), 1u);

    // Where cheque printing is disabled nothing is printed.
    prompter.clear();
    globals::DisableChequePrinting = true;
    page->btn_PrintPayment->click();
    EXPECT_EQ(shown(), QStringList{"Sorry, cheque creation and printing has been disabled at your workstation"});
    EXPECT_EQ(sink.jobs.size(), 1u);
}

// A cheque is stamped (and the stamp committed) before it goes to the
// printer. A print that does not go out takes the stamp back; one cut off
// once the job has started leaves it, and the next Print Payment asks first.
TEST_F(TrustPagePrintTest, PrintPaymentStampsFirstAndTakesTheStampBackWhenNothingWentOut)
{
    // One cheque, 000042. stamp reads its committed print date, and print queues the answers,
    // selects the cheque and presses Print Payment.
    openPaymentsWithAChequeLayout();
    enterPayment("Cheque", "25", "Vendor's Agent");
    savePayment({"000042"});
    const auto stamp = [&] { return value("SELECT DATEPRINTED FROM CHEQUE WHERE REF = '000042'"); };
    const auto print = [&](std::initializer_list<Btn> answers) {
        prompter.clear();
        for (Btn a : answers)
            prompter.answer(a);
        ASSERT_TRUE(page->dxDBGrid2->dataSet()->locate("REF", "000042"));
        page->btn_PrintPayment->click();
    };
    const QString stationery = QStringLiteral("Cheque stationery loaded in printer and aligned?");

    // The printer refuses the job: stamped while it was tried, gone after.
    QVariant atTheJob;
    // A job that cannot start. beforeJob reads the stamp just before the job, and it must already
    // be committed then.
    sink.failStart = true;
    sink.beforeJob = [&] { atTheJob = stamp(); };
    print({BtnYes});
    EXPECT_EQ(atTheJob.toDateTime(), clock.now());
    EXPECT_TRUE(stamp().isNull());
    ASSERT_EQ(shown().size(), 2);
    EXPECT_EQ(shown().first(), stationery);
    // Stationery not ready: nothing printed, no stamp.
    sink.failStart = false;
    // No to the stationery question: no stamp, no job.
    print({BtnNo});
    EXPECT_EQ(shown(), QStringList{stationery});
    EXPECT_TRUE(stamp().isNull());
    EXPECT_EQ(sink.finishedCount(), 0);

    // Cut off once the job has started: the stamp stays.
    sink.beforeJob = [] { throw std::runtime_error("The printer connection was lost"); };
    // Thrown after the job has started, the exception's text is shown and the stamp stays.
    print({BtnYes});
    EXPECT_EQ(shown(), (QStringList{stationery, "The printer connection was lost"}));
    EXPECT_EQ(stamp().toDateTime(), clock.now());
    sink.beforeJob = nullptr;
    print({BtnNo});
    EXPECT_EQ(shown(), QStringList{"Cheque 000042 was printed on 10/07/2024, print it again?"});
    EXPECT_EQ(sink.finishedCount(), 0);

    // Printed again on Yes, with the new date; a reprint that fails keeps the earlier one.
    const QDateTime first = clock.now();
    // A day later. A reprint that cannot start keeps the first date. One that prints takes the new
    // date.
    clock.set(first.addDays(1));
    sink.failStart = true;
    print({BtnYes, BtnYes});
    EXPECT_EQ(stamp().toDateTime(), first);
    sink.failStart = false;
    print({BtnYes, BtnYes});
    EXPECT_EQ(sink.finishedCount(), 1);
    EXPECT_EQ(stamp().toDateTime(), clock.now());
}

namespace {
// Tells the child which database to use. A run without it skips the child test.
const char* const kPrintChildDatabase = "QUILLMAR_TEST_PRINT_CHILD_DATABASE";
} // namespace


// The program ended between the stamp and the print (a kill there) leaves a
// stamped cheque that asks before it is printed again. The child has the
// database alone, as a workstation of its own.
TEST(PrintPaymentKill, AChequeKilledAfterItsStampAsksBeforeItIsPrintedAgain)
{
    // A cheque with no print date yet.
    test::TempDatabase db;
    {
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        exec(tx, "INSERT INTO CHEQUE (REF, FILENUMBER, DATETIME, CTYPE, PAYEE, AMOUNT, CANCELLED) "
                 "VALUES ('000042', ?, ?, 'Cheque', 'Vendor''s Agent', 25, 'F')",
             {kFile, kAt});
        tx.commit();
    }
    // The parent lets go of the database, so the child has it alone.
    db.detachFirst();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kPrintChildDatabase, db.path());
    // The child stops itself right after the cheque stamp.
    armStopAtStep(env, kStopAfterChequeStampVariable, QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(env);
    // The same test binary, filtered to the child test.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=PrintPaymentChild.PrintsCheque000042"});
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child did not end";
    // 75 is the exit code this test expects of the child stopped at the stamp. The child's output
    // shows on failure.
    ASSERT_EQ(child.exitCode(), 75) << child.readAllStandardOutput().toStdString()
                                    << child.readAllStandardError().toStdString();

    const ConnectionPtr conn = db::Connection::attach(db.params());
    // The row as it was shown before the print, with no print date. withPrintStateNow brings in
    // the stamp the child committed.
    QVariantMap shown{{"REF", "000042"}, {"CTYPE", "Cheque"}, {"CANCELLED", "F"}, {"DATEPRINTED", QVariant()}};
    const QVariantMap now = withPrintStateNow(Session{conn, "Administrator", kFile}, shown);
    const QDateTime stamped = now.value("DATEPRINTED").toDateTime();
    ASSERT_TRUE(stamped.isValid());
    // A stamped cheque asks before a reprint, quoting the stamp's date.
    EXPECT_EQ(mayPrintCheque(now, false), Decision::ask("Cheque 000042 was printed on " +
                                                         text::formatShortDate(stamped.date()) + ", print it again?"));
    conn->detach();
}

// The child's side: Print Payment of cheque 000042 in the database it is
// told, ended by the seam after the stamp. Skipped in an ordinary run.
TEST(PrintPaymentChild, PrintsCheque000042)
{
    // Only the kill test sets the variable.
    if (!qEnvironmentVariableIsSet(kPrintChildDatabase))
        GTEST_SKIP() << "run by the kill test only";
    db::ConnectParams params;
    params.database = qEnvironmentVariable(kPrintChildDatabase);
    // The child attaches to the database it was told, with a data module, a user, a scripted
    // prompter and fake print services of its own.
    const ConnectionPtr conn = db::Connection::attach(params);
    Tdm module;
    module.connectTo(conn);
    dm = &module;
    globals::CurrentUser = "Administrator";
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    print::MemoryPrintSink sink;
    test::FakeOfficePrintServices printing{sink};
    installProgramPrintServices(&printing.services);
    QVariantMap row;
    {
        // The cheque row is read into a map of column name to value, the form printPaymentRow
        // takes.
        Transaction tx(conn, TxKind::ReadOnly);
        Statement st(tx, "SELECT * FROM CHEQUE WHERE REF = '000042'");
        st.execute({});
        ASSERT_TRUE(st.next());
        for (int i = 0; i < st.columnCount(); ++i)
            row.insert(st.columnName(i), st.value(i));
        tx.commit();
    }
    printPaymentRow(row, {}, {});
    // Reached only if the process was not ended after the stamp.
    ADD_FAILURE() << "the program went on past the stamp: " << prompter.texts().join('|').toStdString();
}

TEST_F(TrustPageTest, PrintLedgerRunsTheLedgerReportForTheFile)
{
    // Reports are read from the source tree.
    globals::ReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");
    ledger(kFile, QDateTime(QDate(2024, 7, 1), QTime(9, 0)), 100.0, {}, "opening");
    open();
    page->showPage(TrustPage::Page::ClientLedger);
    page->btn_PrintVendorLedger->click();
    // The report window Print opened. It must run Ledger.rpt without an error or a prompt, and the
    // test deletes it.
    Tfrm_Report* report = page->lastReport();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->reportPath().endsWith("Ledger.rpt", Qt::CaseInsensitive));
    EXPECT_TRUE(report->lastError().isEmpty()) << report->lastError().toStdString();
    EXPECT_TRUE(prompter.prompts.empty());
    delete report;
}

TEST_F(TrustPageTest, HelpButtonsShowTheirTopicsAndEnterMovesOn)
{
    open();
    // Each help button with the topic file it must open.
    const std::pair<QPushButton*, QString> buttons[] = {{page->btnHelpClientLedger, "chap04_2_9_1.htm"},
                                                        {page->btn_HelpReceipts, "chap04_2_9_3.htm"},
                                                        {page->btn_HelpPayments, "chap04_2_9_4.htm"},
                                                        {page->btn_HelpJournals, "chap04_2_9_5.htm"}};
    for (const auto& [button, topic] : buttons) {
        button->click();
        ASSERT_NE(CurrentHelpViewer(), nullptr);
        EXPECT_TRUE(CurrentHelpViewer()->currentFile().endsWith(topic, Qt::CaseInsensitive))
            << CurrentHelpViewer()->currentFile().toStdString();
    }
    CurrentHelpViewer()->close();

    // Enter in an entry field goes to the next one (the file window's keys).
    win->show();
    // The window must be shown for focus to move. Enter in the payee field moves focus on, and the
    // entry stays open.
    page->btn_ReceiptNew->click();
    page->ed_ReceiptPayee->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(page->ed_ReceiptPayee, &enter);
    EXPECT_NE(QApplication::focusWidget(), page->ed_ReceiptPayee);
    EXPECT_EQ(page->receiptState(), TrustPage::EntryState::Entering);
}
