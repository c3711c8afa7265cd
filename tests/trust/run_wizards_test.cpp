// The interest and fee wizards driven through their controls on a fresh
// office database: definitions kept, the checks of a run, test runs that
// write their report and post nothing, live runs with their report under
// the run's number, the Trust Account Processing right, a report that cannot
// be written posting nothing, and reversal from the window.
#include "core/access_rights.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "core/progress_dialog.h"
#include "core/window_registry.h"
#include "engine/run_reports.h"
#include "platform/ui/money_edit.h"
#include "support/recording_shell_opener.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"
#include "support/widget_answers.h"
#include "trust/fee_wizard.h"
#include "trust/interest_wizard.h"
#include "office/register_office_windows.h"
#include "office/report_window.h"
#include "platform/ui/report/report_renderer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace qm::trust;

namespace {

// The control row sets the last statement date to 01/02/2023, so a stamp on that date is refused
// and the message names the next day as the first open date.
const QString kLocked = QStringLiteral("Your trying to back post into a locked period!, Your system was last reconciled "
                                       "on: 01/02/2023 you may post to : 02/02/2023 onwards");

// Each test gets a new temporary office database and a data module connected to it. It also gets a
// scripted prompter, a shell opener that records paths, a clock fixed at 2023-03-01 09:30:15 and a
// temporary server home.
class RunWizards : public ::testing::Test {
protected:
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    // This is declared after prompter, so it is built after the prompter and torn down before it.
    ScopedPrompter scope{&prompter};
    RecordingShellOpener shell;
    // The fixed date gives live reports names such as TIPost_20230301_1.txt.
    FixedClock clock{QDateTime(QDate(2023, 3, 1), QTime(9, 30, 15))};
    QTemporaryDir home;

    RunWizards()
    {
        module.connectTo(db.conn());
        // The windows reach the data module through the global dm, which the destructor sets back
        // to null.
        dm = &module;
        ShellOpener::install(&shell);
        // The report window a report the desktop cannot open is shown in, as the program registers it.
        registerOfficeWindows();
        Clock::install(&clock);
        // The trailing slash is needed because reports are written to SavedReports directly under
        // this path (see reportsFolder).
        globals::ServerHome = home.path() + QLatin1Char('/');
        globals::CurrentUser = QStringLiteral("Administrator");
        // The company name appears in report titles. LASTSTATEMENTDATE sets the locked period, and
        // LASTJOURNALNO = 6 makes the next journal 7, which is the fee run's reference below.
        sql("UPDATE CONTROL SET COMPANYNAME = 'Smith & Co', LASTSTATEMENTDATE = ?, LASTTRUSTSEQNO = 10, "
            "LASTJOURNALNO = 6, ALLOWOVERDRAW = 'F'",
            {QDateTime(QDate(2023, 2, 1), QTime(16, 0))});
        // Numbers are padded to ten characters. Three of the files are open and of type A, file 4
        // is closed, and file 5 has a type with a double quote in it.
        const struct {
            const char* number;
            const char* status;
            const char* type;
            const char* client;
            double balance;
        } files[] = {
            {"         1", "Open", "A", "Brown", 10000},     {"         2", "Open", "A", "Green", 20000},
            {"         3", "Open", "A", "White", 9999.99},   {"         4", "Closed", "A", "Grey", 5000},
            {"         5", "Open", "Wills \"B\"", "Black", 500},
        };
        // seq serves as both the client number and the ledger SEQNO. Each file's balance is
        // credited on 2022-12-31, so it stands for the whole of January.
        int seq = 0;
        for (const auto& f : files) {
            sql("INSERT INTO CLIENT (NUMBER, LASTNAME) VALUES (?, ?)", {QString::number(++seq), f.client});
            sql("INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE, MAINVCLIENT) VALUES (?, ?, ?, ?)",
                {f.number, f.status, f.type, QString::number(seq)});
            ledger(seq, f.number, QDateTime(QDate(2022, 12, 31), QTime(10, 0)), f.balance);
        }
        // Holding account H1 gets its own row, dated the reconciled day, with the next SEQNO (6).
        ledger(++seq, "H1", QDateTime(QDate(2023, 2, 1), QTime(9, 0)), 200);
        // Type Z has no files, so runs applied to it select nothing.
        for (const char* type : {"A", "Wills \"B\"", "Z"})
            sql("INSERT INTO FILETYPE (FILETYPE) VALUES (?)", {type});
        for (const auto& [number, name] : std::vector<std::pair<QString, QString>>{
                 {"H1", "Interest received"}, {"H2", "Interest remainder"}, {"H3", "Fees"}, {"H4", "GST"}})
            sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES (?, ?)", {number, name});
    }
    // Undoes every global install, so the next test starts with no shell opener, registry entries,
    // clock, server home or data module.
    ~RunWizards() override
    {
        ShellOpener::install(nullptr);
        WindowRegistry::instance() = {};
        Clock::install(nullptr);
        globals::ServerHome.clear();
        dm = nullptr;
    }

    // Each statement runs in its own read-committed transaction and is committed at once, so the
    // windows see it straight away.
    void sql(const QString& s, const QVariantList& p = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        db::exec(tx, s, p);
        tx.commit();
    }
    // Returns the first column of the first row. Callers use it only for reads.
    QVariant one(const QString& s, const QVariantList& p = {})
    {
        db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
        return db::queryValue(tx, s, p);
    }
    // Writes one MR credit row, the only kind of balance the fixture seeds.
    void ledger(int seq, const QString& account, const QDateTime& at, double credit)
    {
        sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (?, ?, ?, ?, 'MR')",
            {seq, account, at, credit});
    }

    // The unique_ptr owns the wizard, so delete-on-close is turned off so that a test's close()
    // cannot free it a second time. The page is set before the Next handler runs, as the tests
    // enter each page.
    template <class W>
    std::unique_ptr<W> open(int page)
    {
        auto w = std::make_unique<W>();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->FormCreate();
        w->notebook1->setCurrentIndex(page);
        w->btn_NextClick(nullptr);
        return w;
    }
    QString reportsFolder() const { return home.path() + QStringLiteral("/SavedReports"); }
    // Returns the saved report's lines, or an empty list if the file cannot be opened. removeLast
    // drops the empty piece after the last newline, so "report\n" gives {"report"}.
    QStringList report(const QString& name) const
    {
        QFile f(QDir(reportsFolder()).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }
    // Picks the first item that starts with the text, so "Run (1)" finds "Run (1)  January
    // 02/02/2023".
    static void choose(QComboBox* box, const QString& text) { test::chooseStartingWith(box, text); }

    // Minimum balance 10000 and rate 5, with H1 as the offset holding account.
    void addInterestDefinition()
    {
        sql("INSERT INTO INTEREST (INTERESTNAME, NARRATION, MINBALANCE, INTERESTRATE, HOLDINGOFFSETT) "
            "VALUES ('January', 'Interest for January', 10000, 5, 'H1')");
    }
    // Page 2 filled for the January run: 200.00 over the files' January averages.
    void fillInterestRun(Tfrm_InterestWizard& w)
    {
        choose(w.dbcbo_SelectInterest, "January");
        w.dbdte_StartDate->setDate(QDate(2023, 1, 1));
        w.dbdte_EndDate->setDate(QDate(2023, 1, 31));
        w.dbdte_DateStamp->setDate(QDate(2023, 2, 2));
        w.ced_TotalInterest->setValue(200);
        w.ced_VerifyInterest->setValue(200);
        choose(w.dbcbo_HoldingBalance, "H2");
    }
    // Keeping divides 100 over the files and adds 10% tax to H4. Broken applies 10 with a Tax 2
    // percent but no Tax 2 holding account, which the run checks refuse.
    void addFeeDefinitions()
    {
        sql("INSERT INTO FEE (FEENAME, NARRATION, FEEAMOUNT, FEEOFFSETT, APPLYAMT, DIVIDEAMT, TAX1HOLDING, "
            "TAX1PERCENT, TAX1NARRATION, OVERDRAW) VALUES ('Keeping', 'Account keeping', 100, 'H3', 'F', 'T', 'H4', "
            "10, 'GST', 'F')");
        sql("INSERT INTO FEE (FEENAME, NARRATION, FEEAMOUNT, FEEOFFSETT, APPLYAMT, DIVIDEAMT, TAX2PERCENT) "
            "VALUES ('Broken', 'No tax account', 10, 'H3', 'T', 'F', 5)");
    }
    // Counts AJ ledger rows. Runs post them and reversals remove them.
    int ajRows() { return one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(); }
};

TEST_F(RunWizards, InterestDefinitionsAreAddedEditedAndDeleted)
{
    // Page 1 holds the definitions. With only the placeholder chosen, Save is off and Edit asks
    // for a selection.
    auto w = open<Tfrm_InterestWizard>(1);
    EXPECT_EQ(w->dbcbo_Interest->currentText(), "(Select Interest)");
    EXPECT_FALSE(w->btn_Save->isEnabled());
    w->btn_Edit->click();
    EXPECT_EQ(prompter.lastText(), "Please select Interest");

    w->btn_Add->click();
    EXPECT_TRUE(w->btn_Save->isEnabled());
    EXPECT_FALSE(w->btn_Add->isEnabled());
    w->dbed_InterestName->setText("January");
    w->dbed_Narration->setText("Interest for January");
    w->btn_Save->click(); // no rate, no account
    EXPECT_EQ(prompter.lastText(), "Please enter minimum data (Interest Name, Ledger Narration, Interest Rate and the "
                                   "Offset Holding Account");
    w->ced_MinimumBalance->setValue(10000);
    w->ced_InterestRate->setValue(4.5);
    choose(w->dbcbo_HoldingAcc, "H1");
    w->btn_Save->click();
    EXPECT_FALSE(w->btn_Save->isEnabled());
    EXPECT_EQ(w->dbcbo_Interest->currentText(), "January");
    EXPECT_EQ(one("SELECT INTERESTRATE FROM INTEREST WHERE INTERESTNAME = 'January' AND MINBALANCE = 10000 "
                  "AND HOLDINGOFFSETT = 'H1' AND NARRATION = 'Interest for January'")
                  .toDouble(),
              4.5);

    w->btn_Edit->click();
    w->ced_InterestRate->setValue(5);
    w->btn_Save->click();
    EXPECT_EQ(one("SELECT INTERESTRATE FROM INTEREST").toDouble(), 5.0);
    // The run page's list is refreshed too, with the definition after its placeholder at index 1.
    EXPECT_EQ(w->dbcbo_SelectInterest->itemText(1), "January");

    // Queued for the delete confirmation below.
    prompter.answer(BtnYes);
    w->btn_Delete->click();
    EXPECT_EQ(prompter.lastText(), "Delete interest January! are you sure ?");
    EXPECT_EQ(one("SELECT COUNT(*) FROM INTEREST").toInt(), 0);
    // Only the placeholder item is left.
    EXPECT_EQ(w->dbcbo_Interest->count(), 1);
    EXPECT_TRUE(prompter.unexpected.isEmpty());

    // An Add left pending when the wizard closes is dropped only when the
    // user says so: No keeps the wizard and the definition being typed.
    w->btn_Add->click();
    w->dbed_InterestName->setText("Abandoned");
    prompter.clear();
    prompter.answer(BtnNo);
    // No keeps the wizard open with the insert still pending, so the dataset is not back in
    // Browse.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(prompter.texts(), QStringList{kUnsavedDefinitionText});
    EXPECT_NE(dm->qry_Interest->state(), db::DataSet::State::Browse);
    EXPECT_EQ(w->dbed_InterestName->text(), "Abandoned");
    prompter.answer(BtnYes);
    EXPECT_TRUE(w->close());
    // Yes drops the pending insert and returns the dataset to Browse before the wizard closes.
    EXPECT_EQ(dm->qry_Interest->state(), db::DataSet::State::Browse);
    // A new wizard starts with Add on, and the abandoned name was never stored.
    auto again = open<Tfrm_InterestWizard>(1);
    EXPECT_TRUE(again->btn_Add->isEnabled());
    EXPECT_EQ(one("SELECT COUNT(*) FROM INTEREST").toInt(), 0);
}

TEST_F(RunWizards, InterestChecksComeInOrderAndTheLockedPeriodEndsOnTheReconciledDate)
{
    addInterestDefinition();
    // Each case refills page 2 and then breaks one input, so the message shows which check comes
    // first. The last case breaks nothing and reaches the confirmation.
    const struct {
        const char* name;
        std::function<void(Tfrm_InterestWizard&)> change;
        QString expected;
    } cases[] = {
        {"no interest", [](auto& w) { w.dbcbo_SelectInterest->setCurrentIndex(0); }, "Please select Interest"},
        {"one-day period", [](auto& w) { w.dbdte_EndDate->setDate(QDate(2023, 1, 1)); },
         "The End Date cannot be less than or equal to the Start Date!"},
        {"stamp on the reconciled date", [](auto& w) { w.dbdte_DateStamp->setDate(QDate(2023, 2, 1)); }, kLocked},
        {"verify differs", [](auto& w) { w.ced_VerifyInterest->setValue(200.01); },
         "Verify Interest and Total Interest to Distribute do match please rectify!"},
        {"no holding account", [](auto& w) { w.dbcbo_HoldingBalance->setCurrentIndex(0); },
         "Please select Holding Account to post Interest Balance to"},
        {"stamp the day after", [](auto&) {},
         "About to Test Process Interest Payments (Test only nothing will be posted!)"},
    };
    // One window serves every case, since fillInterestRun resets each field the cases change.
    auto w = open<Tfrm_InterestWizard>(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that a message left by an earlier case cannot pass for this one.
        prompter.clear();
        fillInterestRun(*w);
        c.change(*w);
        w->btn_TestProcess->click();
        EXPECT_EQ(prompter.lastText(), c.expected);
    }
    EXPECT_FALSE(QDir(reportsFolder()).exists()); // the last question was answered No
}

TEST_F(RunWizards, AnInterestTestRunWritesItsReportAndPostsNothing)
{
    addInterestDefinition();
    auto w = open<Tfrm_InterestWizard>(2);
    fillInterestRun(*w);
    // The default name joins the run number, the definition and the stamp date, with two spaces
    // after the number.
    EXPECT_EQ(w->dbed_PaymentName->text(), "Run (1)  January 02/02/2023");
    // Yes answers the "About to Test Process" confirmation.
    prompter.answer(BtnYes);
    w->btn_TestProcess->click();
    // A test run writes a report without a run number, TIPost.txt.
    const QStringList lines = report("TIPost.txt");
    ASSERT_EQ(lines.size(), 18) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[2], "Smith & Co - Test Interest Distribution");
    EXPECT_TRUE(lines[7].startsWith("         1      Brown                             $42.47")) << lines[7].toStdString();
    // File 3's balance of 9999.99 is below the 10000 minimum, so it is listed with $0.00.
    EXPECT_TRUE(lines[9].startsWith("         3                     White               $0.00")) << lines[9].toStdString();
    // 200 to distribute less 127.40 credited leaves 72.60 for H2.
    EXPECT_EQ(lines[17], "  Remaining Interest Balance of $72.60 to be posted to Holding Account: H2");
    EXPECT_EQ(shell.opened, QStringList{QDir(reportsFolder()).filePath("TIPost.txt")});
    // The progress dialog is gone once the run returns.
    EXPECT_TRUE(TDlg_Progress::running().isEmpty());
    EXPECT_EQ(ajRows(), 0);
    EXPECT_TRUE(prompter.unexpected.isEmpty());

    // No open file of the type: a message and no report.
    QFile::remove(QDir(reportsFolder()).filePath("TIPost.txt"));
    choose(w->dbcbo_ApplyToFile, "Z");
    prompter.answer(BtnYes);
    w->btn_TestProcess->click();
    EXPECT_EQ(prompter.lastText(), "No files were selected for Interest Payments, please change your selection");
    EXPECT_FALSE(QFile::exists(QDir(reportsFolder()).filePath("TIPost.txt")));
}

TEST_F(RunWizards, AnInterestRunIsPostedUnderItsNumberAndReversedFromTheWindow)
{
    addInterestDefinition();
    // The Clerk's access levels lack the Trust Account Processing right, so the run is refused
    // before anything is posted.
    sql("INSERT INTO LUSER (USERCOUNT, USERNAME, ACCESSLEVELS) VALUES (2, 'Clerk', '11110')");
    globals::CurrentUser = QStringLiteral("Clerk");
    auto w = open<Tfrm_InterestWizard>(2);
    fillInterestRun(*w);
    w->btn_Process->click();
    EXPECT_EQ(prompter.lastText(), kNoAccessText);
    EXPECT_EQ(ajRows(), 0);

    globals::CurrentUser = QStringLiteral("Administrator");
    prompter.answer(BtnYes);
    w->btn_Process->click();
    // A live report is named after the clock's date and the run number, here 1.
    const QString saved = QDir(reportsFolder()).filePath("TIPost_20230301_1.txt");
    EXPECT_EQ(prompter.lastText(),
              "The Interest Payment Run has been posted.\nIts report is saved as " + QDir::toNativeSeparators(saved));
    EXPECT_EQ(ajRows(), 4);
    const QStringList lines = report("TIPost_20230301_1.txt");
    ASSERT_EQ(lines.size(), 18);
    EXPECT_TRUE(lines[3].startsWith("Live Interest Payment Run - Started "));
    EXPECT_EQ(lines[17], "  Remaining Interest Balance of $72.60 was posted to Holding Account: H2");
    EXPECT_EQ(QDir(reportsFolder()).entryList(QDir::Files), QStringList{"TIPost_20230301_1.txt"});
    EXPECT_EQ(shell.opened, QStringList{QDir(reportsFolder()).filePath("TIPost_20230301_1.txt")});
    // Two files were credited. File 3 is below the minimum, and file 4 is closed.
    EXPECT_EQ(one("SELECT PAYMENTNAME FROM INTERESTPAYMENTS WHERE INTERESTPOSTNO = 1 AND RECSAFFECTED = 2")
                  .toString(),
              "Run (1)  January 02/02/2023");
    EXPECT_TRUE(w->dbed_PaymentName->text().isEmpty()); // the next run starts afresh
    // The wizard moves on to the run just posted; Process again posts nothing.
    EXPECT_EQ(w->notebook1->currentIndex(), 3);
    EXPECT_EQ(w->dbcbo_SelectPaymentRun->currentText(), "Run (1)  January 02/02/2023");
    // Posting cleared the chosen definition, so a second Process stops at the first check.
    w->btn_Process->click();
    EXPECT_EQ(prompter.lastText(), "Please select Interest");
    EXPECT_EQ(ajRows(), 4);

    // Reversal: the right, then the run's rows go and the run is marked.
    choose(w->dbcbo_SelectPaymentRun, "Run (1)");
    // Choosing the run fills its details, including the holding account that took the remainder.
    EXPECT_EQ(w->lbl_RunHoldingBalance->text(), "H2");
    EXPECT_TRUE(w->btn_InterestReversal->isEnabled());
    globals::CurrentUser = QStringLiteral("Clerk");
    // Reversal checks the same right as posting.
    w->btn_InterestReversal->click();
    EXPECT_EQ(prompter.lastText(), kNoAccessText);
    globals::CurrentUser = QStringLiteral("Administrator");
    prompter.answer(BtnYes);
    w->btn_InterestReversal->click();
    EXPECT_EQ(prompter.lastText(), "Interest Payment Reversal completed successfully!");
    EXPECT_EQ(ajRows(), 0);
    EXPECT_EQ(one("SELECT REVERSED FROM INTERESTPAYMENTS").toString(), "T");
    EXPECT_TRUE(w->dbcbx_Reversed->isChecked());
    EXPECT_FALSE(w->btn_InterestReversal->isEnabled());
    // The button is now disabled, so the handler is called directly to reach the already-reversed
    // check.
    w->btn_InterestReversalClick();
    EXPECT_EQ(prompter.lastText(), "The Interest Payments Run has already been reversed!");
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

// The desktop has no program that opens the report: the report is shown in
// the program's own report window, beside the message that says where it is.
TEST_F(RunWizards, AReportTheDesktopCannotOpenIsShownInTheReportWindow)
{
    addInterestDefinition();
    // The opener now reports failure, as when no desktop program opens the file.
    shell.result = false;
    auto w = open<Tfrm_InterestWizard>(2);
    const struct {
        QPushButton* button;
        QString file;
    } runs[] = {{w->btn_TestProcess, "TIPost.txt"}, {w->btn_Process, "TIPost_20230301_1.txt"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.file.toStdString());
        // A live run moves the wizard to page 3, so each pass goes back to page 2 and refills it.
        w->notebook1->setCurrentIndex(2);
        w->btn_NextClick(nullptr);
        fillInterestRun(*w);
        prompter.answer(BtnYes);
        r.button->click();
        const QString path = QDir(reportsFolder()).filePath(r.file);
        EXPECT_EQ(shell.opened.back(), path);
        // The report window is created as a child of the wizard. The last one found belongs to
        // this pass.
        const QList<Tfrm_Report*> shown = w->findChildren<Tfrm_Report*>();
        ASSERT_FALSE(shown.isEmpty());
        const Tfrm_Report* window = shown.back();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->reportPath(), path);
        ASSERT_TRUE(window->reportData());
        // The window holds the same lines as the saved file.
        EXPECT_EQ(window->reportData()->textLines, report(r.file));
        EXPECT_GT(window->renderer()->pageCount(), 0);
    }
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

// More interest credited than there is to distribute: the test says what
// the live run would say, and Process refuses it the same way.
TEST_F(RunWizards, AnInterestTestThatDistributesTooMuchSaysTheLiveRunWouldRefuseIt)
{
    addInterestDefinition();
    auto w = open<Tfrm_InterestWizard>(2);
    fillInterestRun(*w);
    w->ced_TotalInterest->setValue(100); // 127.40 would be credited
    w->ced_VerifyInterest->setValue(100);
    // 127.40 credited less 100 to distribute gives the 27.40 named.
    const QString refusal = "The interest credited exceeds the Total Interest to Distribute by $27.40, please rectify!";
    for (QPushButton* b : {w->btn_TestProcess, w->btn_Process}) {
        // Each button gets Yes to its confirmation before the check refuses the run.
        prompter.answer(BtnYes);
        b->click();
        EXPECT_EQ(prompter.lastText(), refusal);
    }
    EXPECT_EQ(ajRows(), 0);
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

// The default run names carry the run's date (the Ledger Date Stamp), and
// follow it; a name the user typed is kept.
TEST_F(RunWizards, DefaultRunNamesCarryTheRunsDate)
{
    addInterestDefinition();
    addFeeDefinitions();
    auto interest = open<Tfrm_InterestWizard>(2);
    choose(interest->dbcbo_SelectInterest, "January");
    // The name has no date yet because the stamp is still unset.
    EXPECT_EQ(interest->dbed_PaymentName->text(), "Run (1)  January");
    interest->dbdte_DateStamp->setDate(QDate(2022, 10, 31));
    EXPECT_EQ(interest->dbed_PaymentName->text(), "Run (1)  January 31/10/2022");
    auto fee = open<Tfrm_FeeWizard>(2);
    fee->dbdte_DateStamp->setDate(QDate(2022, 10, 31));
    choose(fee->dbcbo_SelectFee, "Keeping");
    EXPECT_EQ(fee->dbed_FeeRunName->text(), "Keeping 31/10/2022");
    fee->dbdte_DateStamp->setDate(QDate(2022, 11, 1));
    EXPECT_EQ(fee->dbed_FeeRunName->text(), "Keeping 01/11/2022");
    // A typed name is kept through later date and fee changes.
    fee->dbed_FeeRunName->setText("October keeping");
    fee->dbdte_DateStamp->setDate(QDate(2022, 11, 2));
    choose(fee->dbcbo_SelectFee, "Broken");
    EXPECT_EQ(fee->dbed_FeeRunName->text(), "October keeping");
}

TEST_F(RunWizards, ALiveReportThatCannotBeWrittenPostsNothing)
{
    addInterestDefinition();
    addFeeDefinitions();
    // A plain file at the folder's path stops the report folder being made, so writing the report
    // fails.
    QFile blocker(reportsFolder()); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto interest = open<Tfrm_InterestWizard>(2);
    fillInterestRun(*interest);
    prompter.answer(BtnYes);
    interest->btn_Process->click();
    EXPECT_EQ(prompter.lastText(), "The Interest Payment Run failed to post, no files have been updated!");

    auto fee = open<Tfrm_FeeWizard>(2);
    choose(fee->dbcbo_SelectFee, "Keeping");
    fee->dbdte_DateStamp->setDate(QDate(2023, 2, 2));
    prompter.answer(BtnYes);
    fee->btn_Process->click();
    EXPECT_EQ(prompter.lastText(), "The Fee Run failed to post, no files have been updated!");

    EXPECT_EQ(ajRows(), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM GENJNL").toInt(), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM INTERESTPAYMENTS").toInt() + one("SELECT COUNT(*) FROM FEERUN").toInt(), 0);
    // The journal counter is still 6, so the failed fee run used no number.
    EXPECT_EQ(one("SELECT LASTJOURNALNO FROM CONTROL").toInt(), 6);
    // No report was opened, since none was published.
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(RunWizards, FeeDefinitionsTakeTheirTaxNarrationFromTheHoldingAccount)
{
    auto w = open<Tfrm_FeeWizard>(1);
    w->btn_Add->click();
    w->dbed_FeeName->setText("Keeping");
    w->dbed_LedgerNarration->setText("Account keeping");
    w->ced_Fee->setValue(100);
    w->rdo_Divide->setChecked(true);
    choose(w->dbcbo_HoldingAcc, "H3");
    choose(w->dbcbo_Tax1, "H4");
    w->ced_Tax1->setValue(10);
    w->btn_Save->click();
    // TAX1NARRATION comes from H4's short name, GST. Tax 2 was left unset and is stored as NULL.
    EXPECT_EQ(one("SELECT TAX1NARRATION FROM FEE WHERE FEENAME = 'Keeping' AND FEEAMOUNT = 100 AND DIVIDEAMT = 'T' "
                  "AND APPLYAMT = 'F' AND FEEOFFSETT = 'H3' AND TAX1HOLDING = 'H4' AND TAX1PERCENT = 10 "
                  "AND OVERDRAW = 'F' AND TAX2HOLDING IS NULL")
                  .toString(),
              "GST");
    EXPECT_EQ(w->dbcbo_Fee->currentText(), "Keeping");
    EXPECT_TRUE(w->rdo_Divide->isChecked());
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

TEST_F(RunWizards, FeeRunsCheckSelectPostAndReverse)
{
    addFeeDefinitions();
    auto w = open<Tfrm_FeeWizard>(2);
    const struct {
        const char* name;
        const char* fee;
        QDate stamp;
        QString expected;
    } checks[] = {
        {"no fee", nullptr, QDate(2023, 2, 2), "Please select Fee"},
        {"stamp on the reconciled date", "Keeping", QDate(2023, 2, 1), kLocked},
        {"tax without an account", "Broken", QDate(2023, 2, 2),
         "The fee selected has incorrect settings for the Tax 2 setting, please rectify!"},
        {"stamp the day after", "Keeping", QDate(2023, 2, 2),
         "About to Test Process Fees (Test only nothing will be posted!)"},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.name);
        // The selection is reset each time, so a null fee leaves only the placeholder chosen.
        w->dbcbo_SelectFee->setCurrentIndex(0);
        if (c.fee)
            choose(w->dbcbo_SelectFee, c.fee);
        w->dbdte_DateStamp->setDate(c.stamp);
        // Only the confirmation case gets an answer, and No keeps it from running.
        if (c.expected.startsWith("About to"))
            prompter.answer(BtnNo);
        w->btn_TestProcess->click();
        EXPECT_EQ(prompter.lastText(), c.expected);
    }

    // A file type with a double quote selects its one open file.
    w->dbed_FeeRunName->clear();
    w->dbcbo_SelectFee->setCurrentIndex(0);
    choose(w->dbcbo_SelectFee, "Keeping");
    EXPECT_EQ(w->dbed_FeeRunName->text(), "Keeping 02/02/2023");
    choose(w->dbcbo_Apply, "Wills \"B\"");
    prompter.answer(BtnYes);
    w->btn_TestProcess->click();
    QStringList lines = report("TFPost.txt");
    ASSERT_EQ(lines.size(), 18) << lines.join('\n').toStdString();
    // File 5 is the only open file of that type, so it takes the whole 100 fee plus 10% tax of
    // 10.00.
    EXPECT_TRUE(lines[7].startsWith("         5      Black                            $110.00   $10.00"))
        << lines[7].toStdString();
    choose(w->dbcbo_Apply, "Z");
    prompter.answer(BtnYes);
    w->btn_TestProcess->click();
    EXPECT_EQ(prompter.lastText(), "No files selected with File Type = \"Z\"");

    // Live over the three open files of type A: 33.33 and 3.33 each.
    choose(w->dbcbo_Apply, "A");
    prompter.answer(BtnYes);
    w->btn_Process->click();
    lines = report("TFPost_20230301_1.txt");
    ASSERT_EQ(lines.size(), 20) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[14], "  Total Ledgers that fees were collected from = 3");
    EXPECT_EQ(lines[16], "  Total Fees of $99.99 was posted to Holding Account: H3");
    EXPECT_EQ(lines[17], "  Tax 1 - a total of $9.99 was posted to Holding Account: H4");
    EXPECT_EQ(one("SELECT TOTALFEECOLLECTED FROM FEERUN WHERE FEEPOSTNO = 1 AND RECSAFFECTED = 3").toDouble(), 99.99);
    // The debits and credits of the AJ rows balance to zero.
    EXPECT_EQ(one("SELECT SUM(CR_AMOUNT) - SUM(DB_AMOUNT) FROM LEDGER WHERE LTYPE = 'AJ'").toDouble(), 0.0);
    EXPECT_EQ(ajRows(), 8);

    EXPECT_EQ(prompter.lastText(), "The Fee Run has been posted.\nIts report is saved as " +
                                       QDir::toNativeSeparators(QDir(reportsFolder()).filePath("TFPost_20230301_1.txt")));
    EXPECT_EQ(w->notebook1->currentIndex(), 3);
    EXPECT_FALSE(w->btn_Next->isEnabled());
    EXPECT_EQ(w->dbcbo_SelectFeeRun->currentText(), "Keeping 02/02/2023");
    w->dbcbo_SelectFeeRun->setCurrentIndex(0);
    w->btn_FeeReversal->click();
    EXPECT_EQ(prompter.lastText(), "Please select Fee run to reverse");
    choose(w->dbcbo_SelectFeeRun, "Keeping");
    // The run's reference is the next journal number after the fixture's LASTJOURNALNO of 6.
    EXPECT_EQ(w->lbl_RunFeeRefNo->text(), "7");
    prompter.answer(BtnYes);
    w->btn_FeeReversal->click();
    EXPECT_EQ(prompter.lastText(), "Fee Reversal completed successfully!");
    EXPECT_EQ(ajRows(), 0);
    EXPECT_FALSE(w->btn_FeeReversal->isEnabled());
    // Called directly because the button is disabled. The expected text keeps the spelling the
    // window shows.
    w->btn_FeeReversalClick();
    EXPECT_EQ(prompter.lastText(), "This Fee has alreday been reversed!");
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

// A run stored by an earlier version has a fee journal but no run number:
// the window reverses it by its journal.
TEST_F(RunWizards, AFeeRunWithoutARunNumberIsReversedFromTheWindow)
{
    // The legacy run's ledger and journal rows share reference 37 and journal AJ37, with no run
    // number in FEERUN.
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, LTYPE, REF, JNL) "
        "VALUES (20, '         1', '2023-02-02 00:00:00', 25, 'AJ', '37', 'AJ37')");
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE, REF, JNL) "
        "VALUES (21, 'H3', '2023-02-02 00:00:00', 25, 'AJ', '37', 'AJ37')");
    sql("INSERT INTO GENJNL (FILENUMBER, JOURNALNO, DB_AMOUNT) VALUES ('         1', 'AJ37', 25)");
    sql("INSERT INTO GENJNL (FILENUMBER, JOURNALNO, CR_AMOUNT) VALUES ('H3', 'AJ37', 25)");
    sql("INSERT INTO FEERUN (FEERUNNAME, FEENAME, FEEREFNO, DATESTAMP, REVERSED) "
        "VALUES ('Old keeping', 'Keeping', '37', '2023-02-02', 'F')");
    auto w = open<Tfrm_FeeWizard>(3);
    choose(w->dbcbo_SelectFeeRun, "Old keeping");
    EXPECT_EQ(w->lbl_RunFeeRefNo->text(), "37");
    prompter.answer(BtnYes);
    w->btn_FeeReversal->click();
    EXPECT_EQ(prompter.lastText(), "Fee Reversal completed successfully!");
    EXPECT_EQ(ajRows(), 0);
    // The reversal also removes the run's general journal rows, found by journal number.
    EXPECT_EQ(one("SELECT COUNT(*) FROM GENJNL WHERE JOURNALNO = 'AJ37'").toInt(), 0);
    EXPECT_EQ(one("SELECT REVERSED FROM FEERUN").toString(), "T");
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

// A program stopped between a live run's commit and the publishing of its
// report, and another before a commit: the next window publishes the one
// and removes the other.
TEST_F(RunWizards, ReportsLeftPendingAreSettledWhenTheWindowOpens)
{
    // Three pending reports are left as if the program had stopped part way through.
    QDir().mkpath(reportsFolder());
    const QDir folder(reportsFolder());
    for (const char* name : {"TIPost_20230301_1.txt.pending", "TIPost_20230301_2.txt.pending",
                             "TFPost_20230301_1.txt.pending"}) {
        QFile f(folder.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("report\n");
    }
    // Only interest run 1 exists, so TIPost_20230301_1 is published and TIPost_20230301_2, which
    // has no run, is removed.
    sql("INSERT INTO INTERESTPAYMENTS (PAYMENTNAME, JOURNALNO, INTERESTPOSTNO, REVERSED) "
        "VALUES ('Run (1)', '7', 1, 'F')");
    auto w = open<Tfrm_InterestWizard>(3);
    // The interest window leaves the fee report alone. The fee window removes it below, since
    // FEERUN has no run 1.
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name),
              (QStringList{"TFPost_20230301_1.txt.pending", "TIPost_20230301_1.txt"}));
    EXPECT_EQ(report("TIPost_20230301_1.txt"), QStringList{"report"});
    auto fee = open<Tfrm_FeeWizard>(3);
    EXPECT_EQ(folder.entryList(QDir::Files, QDir::Name), QStringList{"TIPost_20230301_1.txt"});
    EXPECT_TRUE(prompter.unexpected.isEmpty());
}

} // namespace

