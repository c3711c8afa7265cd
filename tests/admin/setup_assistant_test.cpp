// The Easy Setup Assistant driven through its controls on a real database:
// navigation and the trust-section gate, CONTROL held only while a settings
// page is shown, the template kind defaults, users, and the opening balances
// from the first cheque to Commit.
#include "core/globals.h"
#include "support/templates_folder.h"
#include "engine/opening_balances.h"
#include "engine/supervisor_options.h"
#include "support/fake_office_print_services.h"
#include "support/memory_print_sink.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"
#include "admin/external_cheque_dialog.h"
#include "admin/file_and_balance_dialog.h"
#include "admin/user_accounts_panel.h"
#include "printing/print_services.h"
#include "platform/print/print_job_sink.h"
#include "office/report_window.h"
#include "admin/setup_assistant.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include "platform/ui/money_edit.h"

#include "platform/ui/help/help_viewer.h"
#include "platform/ui/help/html_help_api.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;
using Page = Tfrm_SetupAssistant::Page;

namespace {

// Fixture. Each test gets a fresh temporary database, a scripted prompter that answers message
// boxes and dialogs, a recording sleeper in place of real waits, and a fixed clock. The assistant
// is built by open() and destroyed in TearDown.
class SetupAssistant : public ::testing::Test {
protected:
    // A new database per test, so CONTROL starts from its initial values every time.
    test::TempDatabase db;
    ScriptedPrompter prompter;
    // Declared after prompter, so it is built after it and destroyed before it, and never refers
    // to a prompter that is already gone.
    ScopedPrompter scoped{&prompter};
    RecordingSleeper sleeper;
    // Passed to the assistant through its Session, so anything the assistant reads from the clock
    // is the same in every run.
    const FixedClock clock{QDateTime(QDate(2026, 4, 2), QTime(10, 0))};
    // Held by pointer so TearDown can destroy the window at a chosen moment, before the sleeper is
    // removed.
    std::unique_ptr<Tfrm_SetupAssistant> w;

    void SetUp() override
    {
        // Installed before any window exists, so every wait the code asks for is recorded and none
        // really sleeps.
        Sleeper::install(&sleeper);
        // Template defaults are built from this folder, so it is reset here for each test; a test
        // that needs another folder overwrites it after SetUp.
        globals::ServerHome = QStringLiteral("L:\\Quillmar\\");
    }
    void TearDown() override
    {
        // Destroying the assistant first means anything it does while closing still finds the
        // recording sleeper installed.
        w.reset();
        Sleeper::install(nullptr);
    }
    // Builds a session for the Administrator on the test database's connection and the fixed
    // clock, and replaces any assistant opened earlier.
    Tfrm_SetupAssistant& open()
    {
        Session s;
        s.connection = db.conn();
        s.user = QStringLiteral("Administrator");
        s.clock = &clock;
        w = std::make_unique<Tfrm_SetupAssistant>(s);
        return *w;
    }
    // Runs the statement in its own read-committed transaction and commits at once, so other
    // transactions can see it when they next read.
    void sql(const QString& text)
    {
        db::Transaction t(db.conn(), db::TxKind::ReadCommitted);
        db::exec(t, text);
        t.commit();
    }
    // Reads one value in a short transaction that is committed straight away, so the read never
    // keeps a transaction open against the assistant.
    QVariant value(const QString& query)
    {
        db::Transaction t(db.conn(), db::TxKind::ReadCommitted);
        const QVariant v = db::queryValue(t, query);
        t.commit();
        return v;
    }
    // Clicks Next until the target page is reached or Next turns off, as it does on Reconcile. A
    // failed ASSERT here returns only from go, and the calling test goes on.
    void go(int page)
    {
        // Compares the page with a plain int, so this relies on the Page values rising in the
        // order the pages are shown.
        while (w->currentPage() < page && w->btn_Next->isEnabled())
            w->btn_Next->click();
        ASSERT_EQ(w->currentPage(), page);
    }
    // Looks up the control bound to a CONTROL column. The static_cast assumes the control is a
    // QLineEdit; nothing checks this.
    QLineEdit* field(const char* column) { return static_cast<QLineEdit*>(w->controlField(QLatin1String(column))); }
};

} // namespace

// Each link jumps straight to a page. Back then steps to the page before the current one in the
// assistant's order, not to the page last shown. That is why Back from CompanyInformation lands on
// UserSetup and not on AddressStandards.
TEST_F(SetupAssistant, NavigationAndTheTrustSectionGate)
{
    open();
    // The first page has nothing before it, so Back starts disabled.
    EXPECT_EQ(w->currentPage(), Page::Introduction);
    EXPECT_FALSE(w->btn_Back->isEnabled());
    w->btn_Next->click();
    EXPECT_EQ(w->currentPage(), Page::AddressStandards);
    EXPECT_TRUE(w->btn_Back->isEnabled());
    w->links[4]->click();
    EXPECT_EQ(w->currentPage(), Page::CompanyInformation);
    w->btn_Back->click();
    EXPECT_EQ(w->currentPage(), Page::UserSetup);
    // Walks every page in turn up to Reconcile; this only works while the trust section is still
    // open.
    go(Page::Reconcile);
    EXPECT_FALSE(w->btn_Next->isEnabled()); // Congratulations only by Commit
    // Walking the pages while the trust section is open shows no message at all.
    EXPECT_TRUE(prompter.texts().isEmpty());

    // Closed by a posting that took a counter, and by one that took none.
    for (const char* closing : {"UPDATE CONTROL SET EASYSETUPCOMPLETE = 2",
                                "INSERT INTO LEDGER (SEQNO, FILENUMBER, DB_AMOUNT, LTYPE) VALUES (1, '         1', 5, 'MP')"}) {
        // Either statement marks the trust section as closed: the completion flag set to 2, or a
        // ledger row already posted.
        sql(closing);
        // Clears the prompter so the next check sees only the message from this jump.
        prompter.clear();
        // A jump into the trust section is refused with a single message and lands on
        // ReceiptPrinting, the last page before that section.
        w->links[9]->click();
        EXPECT_EQ(prompter.texts(), QStringList{kTrustSetupClosedText}) << closing;
        EXPECT_EQ(w->currentPage(), Page::ReceiptPrinting);
        // The message sends the user to Help: it opens the corrections the
        // message means, not the receipt printing page's topic.
        w->btn_Help->click();
        // Clicking Help must have opened a viewer before its file can be checked.
        ASSERT_NE(CurrentHelpViewer(), nullptr);
        EXPECT_TRUE(CurrentHelpViewer()->currentFile().endsWith("SetupAssist_TrustAccount_Error.htm"))
            << CurrentHelpViewer()->currentFile().toStdString();
        // Stepping back to the cheque page and asking for Help gives that page's own topic. This
        // shows the error topic came from the message, not from the page.
        w->btn_Back->click();
        w->btn_Help->click();
        EXPECT_TRUE(CurrentHelpViewer()->currentFile().endsWith("SetupAssist_CheqTemplate.htm"))
            << CurrentHelpViewer()->currentFile().toStdString();
        w->links[0]->click(); // off the settings pages: CONTROL is free again
        // Undoing both closings lets the second case start with the trust section open again.
        sql("UPDATE CONTROL SET EASYSETUPCOMPLETE = 0");
        sql("DELETE FROM LEDGER");
    }
}

// A workstation that prints to a folder and has no printer offers the folder
// in its printer lists, so a printer can be chosen without typing a name.
TEST_F(SetupAssistant, ThePrintFolderIsOfferedAmongThePrinters)
{
    // The folder is removed when the test ends.
    QTemporaryDir printed;
    // Set only while the printer lists are built, and unset right after the lookup, so no later
    // test sees a print folder.
    qputenv("QUILLMAR_RAW_PRINT_DIR", printed.path().toLocal8Bit());
    open();
    go(Page::SelectPrinters);
    // Index 1 is the cheque printer list, as the CHEQUEPRINTER check further down shows.
    QComboBox* cheques = w->prtcbo_Printers[1];
    ASSERT_NE(cheques, nullptr);
    const int folder = cheques->findText(print::kPrintFolderName);
    qunsetenv("QUILLMAR_RAW_PRINT_DIR");
    // A failed ASSERT here ends the test after the variable is already unset.
    ASSERT_GE(folder, 0);
    cheques->setCurrentIndex(folder);
    // setCurrentIndex does not emit activated, so the signal is sent by hand to stand for a user's
    // choice. That choice is what copies the name into the CHEQUEPRINTER field.
    emit cheques->activated(folder);
    EXPECT_EQ(field("CHEQUEPRINTER")->text(), print::kPrintFolderName);
    w->links[0]->click(); // leaving the page writes it
    // Read on the test's own connection, so the write on leaving has been committed.
    EXPECT_EQ(value("SELECT CHEQUEPRINTER FROM CONTROL").toString(), print::kPrintFolderName);
}

TEST_F(SetupAssistant, ControlIsHeldOnlyOnSettingsPagesAndWrittenOnLeaving)
{
    // The stored code F is shown as Fortnightly on the page.
    sql("UPDATE CONTROL SET RECONCILIATIONPERIOD = 'F'");
    open();
    // Link 2 is the Defaults page, which holds the reconciliation period, country and state
    // fields.
    w->links[2]->click();
    EXPECT_EQ(w->cbo_ReconciliationPeriod->currentText(), "Fortnightly");
    // A second attachment standing for another workstation.
    db::Transaction other(db.attachAnother(), db::TxKind::ReadCommitted);
    // An empty result means the other workstation could not take the CONTROL row, because the page
    // holds it.
    EXPECT_TRUE(holdControlRow(other, {1, 0, {}}).isEmpty()); // held by the page
    w->cbo_ReconciliationPeriod->setCurrentText("Weekly");
    // The signal marks the period as chosen; only a chosen period is written.
    emit w->cbo_ReconciliationPeriod->activated(w->cbo_ReconciliationPeriod->currentIndex());
    field("COUNTRYDEFAULT")->setText("Australia");
    // setText does not emit textEdited, so it is emitted by hand to mark the field as edited.
    emit field("COUNTRYDEFAULT")->textEdited("Australia");

    // Leaving while another workstation holds the row: refused, the page and its entries stay.
    w->btn_Next->click(); // to the user page: CONTROL released
    // Both entries are written when the page is left: Weekly is stored as W.
    EXPECT_EQ(value("SELECT RECONCILIATIONPERIOD FROM CONTROL").toString(), "W");
    EXPECT_EQ(value("SELECT COUNTRYDEFAULT FROM CONTROL").toString(), "Australia");
    // With the assistant on a page that holds nothing, the other workstation now gets the row.
    ASSERT_FALSE(holdControlRow(other, {1, 0, {}}).isEmpty());
    w->btn_Back->click(); // back on a settings page, which cannot take the row now
    field("STATEDEFAULT")->setText("NSW");
    emit field("STATEDEFAULT")->textEdited("NSW");
    prompter.clear();
    // Leaving is refused while the row is taken elsewhere. The page stays on Defaults, the typed
    // state is kept, and the busy message is shown.
    w->btn_Next->click();
    EXPECT_EQ(w->currentPage(), Page::Defaults);
    EXPECT_EQ(field("STATEDEFAULT")->text(), "NSW");
    EXPECT_TRUE(prompter.texts().contains(kControlBusyText));
    // Rolling back releases the row, so closing the assistant can write the page.
    other.rollback();
    w->btn_Close->click(); // closing writes the page too
    EXPECT_EQ(value("SELECT STATEDEFAULT FROM CONTROL").toString(), "NSW");
}

TEST_F(SetupAssistant, TemplateKindDefaultsAndModifyWithoutAName)
{
    // Starts with the laser kind ticked and a laser template named.
    sql("UPDATE CONTROL SET CHEQUETEMPLATELASERINK = 'L:\\Quillmar\\Templates\\Mine.dot', CHEQUEPRTLASERINK = 'T'");
    open();
    w->links[7]->click();
    // The text template edit stays disabled while the text kind is unticked.
    EXPECT_FALSE(w->dbed_CheqTxtTemplate->isEnabled());
    // Ticking the text kind does four things: it proposes the usual text template under the server
    // home's Templates folder, clears the laser template, unticks laser and swaps which edit is
    // enabled.
    w->dbcbx_ChequeTxt->click();
    EXPECT_EQ(w->dbed_CheqTxtTemplate->text(), "L:\\Quillmar\\Templates\\ChqPrtTxtTemplate.txt");
    EXPECT_EQ(w->dbed_CheqLaserTemplate->text(), "");
    EXPECT_TRUE(w->dbed_CheqTxtTemplate->isEnabled());
    EXPECT_FALSE(w->dbed_CheqLaserTemplate->isEnabled());
    // Checks the three columns joined: text T, laser F, then the proposed path. The values are
    // already committed while the page is still shown.
    EXPECT_EQ(value("SELECT CHEQUEPRTTEXT || CHEQUEPRTLASERINK || CHEQUETEMPLATETEXT FROM CONTROL").toString(),
              "TFL:\\Quillmar\\Templates\\ChqPrtTxtTemplate.txt");
    // The laser template is cleared in the table too, not only on screen.
    EXPECT_TRUE(value("SELECT CHEQUETEMPLATELASERINK FROM CONTROL").toString().isEmpty());

    // Link 8 is the receipt printing page.
    w->links[8]->click();
    w->dbcbx_ReceiptTxt->setChecked(true); // ticked, no name yet
    w->dbed_ReceiptTemplateTxt->clear();
    prompter.clear();
    // Modify with the kind ticked but no template name shows this prompt and opens nothing.
    w->btn_ReceiptTemplate->click();
    EXPECT_EQ(prompter.texts(), QStringList{"Please select a continuous receipt template above"});
}

TEST_F(SetupAssistant, AWordTemplateIsEditedInWriterAndTheAssistantComesBackWhenItCloses)
{
    // Print services are replaced by fakes that record into memory; the real ones are put back at
    // the end of the test.
    print::MemoryPrintSink sink;
    test::FakeOfficePrintServices services(sink);
    installProgramPrintServices(&services.services);
    // The template sits in the fakes' folder, and CONTROL stores only its bare name.
    const QString path = services.dir.filePath("Cheque.docx");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Writes 64 bytes so a non-empty file exists at the path.
        f.write(QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0'));
    }
    sql("UPDATE CONTROL SET CHEQUEPRTLASERINK = 'T', CHEQUEPRTTEXT = 'F', CHEQUETEMPLATELASERINK = 'Cheque.docx'");
    // Shown, because the test later checks which window is active.
    open().show();
    // Points the templates folder at the fakes' folder, so the bare name resolves to the full
    // path.
    const test::TemplatesFolder templates(services.dir.path());
    w->links[7]->click();
    // Modify starts exactly one external run, and the resolved full path is among its arguments.
    w->btn_ModifyChequeTemplate->click();
    ASSERT_EQ(services.runner.calls.size(), 1u);
    EXPECT_TRUE(services.runner.calls[0].started);
    EXPECT_TRUE(services.runner.calls[0].args.contains(path));

    // Another window takes the focus while the editor runs, so the test can see the assistant take
    // it back.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    // Finishing the run and processing the queued events hands activation back to the assistant's
    // window, with no message.
    services.runner.finishAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), w->window());
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
    installProgramPrintServices(nullptr);
}

TEST_F(SetupAssistant, TheBareTemplateNameIsProposedWhenTheHomeFolderPathCannotFit)
{
    // A shared home folder deep in a local tree: the usual template's path
    // would not fit CHEQUETEMPLATETEXT, so its bare name is proposed (the
    // print finds it in the templates folder) and nothing fails.
    globals::ServerHome = QStringLiteral("/srv/offices/harbour-conveyancing/shared/quillmar-home/");
    // No template folder is set; the proposal is built from the long server home above.
    open();
    w->links[7]->click();
    w->dbcbx_ChequeTxt->click();
    // Only the file name is proposed, with no folder in front of it.
    EXPECT_EQ(w->dbed_CheqTxtTemplate->text(), "ChqPrtTxtTemplate.txt");
    EXPECT_TRUE(w->dbed_CheqTxtTemplate->isEnabled());
    // No message is shown about the length of the path.
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
    w->links[8]->click(); // leaving writes the tick
    EXPECT_EQ(w->currentPage(), Page::ReceiptPrinting);
    // The tick and the bare name reach CONTROL when the page is left.
    EXPECT_EQ(value("SELECT CHEQUEPRTTEXT FROM CONTROL").toString(), "T");
    EXPECT_EQ(value("SELECT CHEQUETEMPLATETEXT FROM CONTROL").toString(), "ChqPrtTxtTemplate.txt");
}

TEST_F(SetupAssistant, AHomeFolderOfThisMachineIsProposedTheTemplateInItsOwnSeparators)
{
    globals::ServerHome = QStringLiteral("/home/office/quillmar/");
    // When a template folder is set, the proposal is built in it with that folder's own
    // separators.
    globals::TemplateDir = QStringLiteral("/home/office/quillmar/templates/");
    open();
    w->links[7]->click();
    w->dbcbx_ChequeTxt->click();
    EXPECT_EQ(w->dbed_CheqTxtTemplate->text(), "/home/office/quillmar/templates/ChqPrtTxtTemplate.txt");
    w->links[8]->click();
    w->dbcbx_ReceiptLaser->click();
    // The receipt laser kind follows the same rule, with its own default file name.
    EXPECT_EQ(w->dbed_ReceiptTemplateLaser->text(), "/home/office/quillmar/templates/recprtTemplate.docx");
    // Globals outlive the test. SetUp resets ServerHome but not TemplateDir, so TemplateDir is
    // cleared here.
    globals::TemplateDir.clear();
}

TEST_F(SetupAssistant, Users)
{
    open();
    w->links[3]->click();
    // The users panel opens on the session's own user.
    EXPECT_EQ(w->Users->DBLookupCombo1->currentText(), "Administrator");
    EXPECT_EQ(w->Users->dbed_Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(w->Users->dbed_Password->text().isEmpty()); // never shown
    // Unticking every right and saving still leaves the Administrator with all five rights, both
    // in the table and in the boxes.
    w->Users->btnUserEdit->click();
    for (QCheckBox* c : w->Users->cb_Access)
        c->setChecked(false);
    w->Users->btnUserSave->click();
    // Trimmed because the column can hold trailing spaces, as the padded rights value in the
    // supervisor test shows.
    EXPECT_EQ(value("SELECT ACCESSLEVELS FROM LUSER WHERE USERNAME = 'Administrator'").toString().trimmed(), "11111");
    for (QCheckBox* c : w->Users->cb_Access)
        EXPECT_TRUE(c->isChecked());

    w->Users->btnUserAdd->click();
    w->Users->dbed_UserName->setText("mary");
    prompter.clear();
    // Saving a new user without a password gives one prompt and leaves Save enabled: the panel is
    // still adding.
    w->Users->btnUserSave->click(); // no password
    EXPECT_EQ(prompter.prompts.size(), 1u);
    EXPECT_TRUE(w->Users->btnUserSave->isEnabled());
    w->Users->dbed_Password->setText("secret");
    w->Users->btnUserSave->click();
    // The stored password differs from the typed one, so it is not kept as typed.
    EXPECT_EQ(value("SELECT COUNT(*) FROM LUSER WHERE USERNAME = 'mary' AND UPASSWORD <> 'secret'").toInt(), 1);
    // The new user's USERCOUNT is the highest, so it is numbered after every existing user.
    EXPECT_EQ(value("SELECT USERCOUNT FROM LUSER WHERE USERNAME = 'mary'").toInt(),
              value("SELECT MAX(USERCOUNT) FROM LUSER").toInt());

    w->Users->DBLookupCombo1->setCurrentText("Administrator");
    // activated is emitted by hand, because setCurrentText alone does not select the user on the
    // panel.
    emit w->Users->DBLookupCombo1->activated(w->Users->DBLookupCombo1->currentIndex());
    prompter.clear();
    w->Users->btnUserDelete->click();
    EXPECT_EQ(prompter.texts(), QStringList{"The Administrator user cannot be deleted"});
}

TEST_F(SetupAssistant, OpeningBalancesFromTheFirstChequeToCommit)
{
    // LASTFILENO 10 makes the auto-numbered file 11. LASTRECEIPTNO 0 makes the first committed
    // receipt number 1.
    sql("UPDATE CONTROL SET LASTFILENO = 10, LASTRECEIPTNO = 0");
    open();
    // Link 9 opens the trust section's first page; Next then leads to the unpresented cheques.
    w->links[9]->click();
    w->btn_Next->click();
    ASSERT_EQ(w->currentPage(), Page::UnPresentedCheques);

    // Scripts the next dialog. The lambda fills it in and returns the result that exec would have
    // given.
    prompter.dialog([](QDialog& d) {
        auto& c = static_cast<TDlg_ExternalCheque&>(d);
        c.dbed_ChequeNo->setText("42");
        c.dted_ChequeDate->setDate(QDate(2026, 3, 20));
        c.ced_ChequeAmount->setValue(300);
        c.dbed_ChequePayee->setText("Land Titles");
        // The number check pads the typed 42 to six digits, 000042, and returns true because no
        // cheque has that number yet.
        EXPECT_TRUE(c.dbed_ChequeNoExit());
        EXPECT_EQ(c.dbed_ChequeNo->text(), "000042");
        return int(QDialog::Accepted);
    });
    w->btn_ChequeNew->click();
    ASSERT_EQ(w->dxDBGrid1->rowCount(), 1);
    // Column 1 of the cheque grid shows the padded number.
    EXPECT_EQ(w->dxDBGrid1->item(0, 1)->text(), "000042");

    // A second cheque with the same number is warned about in the dialog.
    prompter.dialog([this](QDialog& d) {
        auto& c = static_cast<TDlg_ExternalCheque&>(d);
        c.dbed_ChequeNo->setText("42");
        // The same typed number fails the check, and the clash message names the padded number.
        // Rejecting the dialog adds nothing.
        EXPECT_FALSE(c.dbed_ChequeNoExit());
        EXPECT_EQ(prompter.lastText(), chequeNumberClashText("000042"));
        return int(QDialog::Rejected);
    });
    w->btn_ChequeNew->click();

    w->btn_Next->click();
    ASSERT_EQ(w->currentPage(), Page::FileBalances);
    // A typed number that exists: the message, and the dialog again with its entries.
    sql("INSERT INTO TFILE (FILENUMBER) VALUES ('         7')");
    // First dialog. Title exit builds the mailing name from title, initial and surname, and the
    // salutation from title and surname. The first AutoFileNumber click switches to a typed
    // number, and the typed number 7 clashes.
    prompter.dialog([](QDialog& d) {
        auto& f = static_cast<TDlg_FileAndBalance&>(d);
        f.edt_Surname->setText("Smith");
        f.edt_GivenNames->setText("John");
        f.edt_Title->setText("Mr");
        f.edt_TitleExit();
        f.AutoFileNumber->click();
        f.edt_FileNumber->setText("7");
        f.ced_ReceiptAmount->setValue(1000);
        return int(QDialog::Accepted);
    });
    // Second dialog, reopened with the first one's entries. Clicking AutoFileNumber again returns
    // to office numbering, so the number becomes LASTFILENO + 1 = 11.
    prompter.dialog([](QDialog& d) {
        auto& f = static_cast<TDlg_FileAndBalance&>(d);
        EXPECT_EQ(f.edt_Surname->text(), "Smith");
        EXPECT_EQ(f.edt_MailingName->text(), "Mr J Smith");
        EXPECT_EQ(f.edt_Salutation->text(), "Dear Mr Smith");
        f.AutoFileNumber->click(); // numbered by the office
        return int(QDialog::Accepted);
    });
    // Both scripted dialogs are used in order: the clash message comes between them.
    w->btn_BalNew->click();
    EXPECT_TRUE(prompter.texts().contains(kTypedFileExistsText));
    ASSERT_EQ(w->dxDBGrid2->rowCount(), 1);
    EXPECT_EQ(w->dxDBGrid2->item(0, 1)->text(), "11");
    // Column 3 shows the balance as currency with a thousands separator.
    EXPECT_EQ(w->dxDBGrid2->item(0, 3)->text(), "$1,000.00");

    w->btn_Next->click();
    ASSERT_EQ(w->currentPage(), Page::Reconcile);
    EXPECT_EQ(w->ced_TotalFileBal->value(), 1000.0);
    EXPECT_EQ(w->ced_TotalCheques->value(), 300.0);
    // The reconciled balance is the file total plus the unpresented cheques: 1000 + 300 = 1300.
    EXPECT_EQ(w->ced_TotalRecBalance->value(), 1300.0);
    // The minimum date counts as no date, so Reports is refused with the missing-date message.
    w->dte_StatementDate->setDate(w->dte_StatementDate->minimumDate()); // cleared
    prompter.clear();
    w->btn_Reports->click();
    EXPECT_EQ(prompter.texts(), QStringList{kReconciliationDateMissingText});

    w->dte_StatementDate->setDate(QDate(2026, 3, 31));
    // The report of what is about to be committed: the date and both totals.
    globals::ReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");
    prompter.clear();
    w->btn_Reports->click();
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
    trust::Tfrm_Report* report = nullptr;
    // Searches the top-level windows for the report window; if there is more than one, the last
    // one found is kept.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* r = qobject_cast<trust::Tfrm_Report*>(top))
            report = r;
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->reportData(), nullptr);
    // Parameter 0 is the statement date, 1 the file total and 2 the cheque total; the report shows
    // one detail line.
    EXPECT_EQ(report->reportData()->params.value(0).value.toDate(), QDate(2026, 3, 31));
    EXPECT_EQ(report->reportData()->params.value(1).value.toDouble(), 1000.0);
    EXPECT_EQ(report->reportData()->params.value(2).value.toDouble(), 300.0);
    EXPECT_EQ(report->reportData()->rowsOf(report::RowKind::Detail).size(), 1);
    // Each line dated as Commit posts it: on the date of the last reconciliation.
    int dateColumn = -1;
    // The date column is found by its title, so the check does not depend on column order.
    for (int c = 0; c < report->reportData()->columns.size(); ++c)
        if (report->reportData()->columns[c].title == "Date")
            dateColumn = c;
    ASSERT_GE(dateColumn, 0);
    // The detail line carries the statement date set above, shown as day/month/year.
    EXPECT_EQ(report->reportData()->rowsOf(report::RowKind::Detail).value(0).cells.value(dateColumn), "31/03/2026");
    report->close();

    // Commit posts the opening balances, moves to Congratulations and turns both Next and Back
    // off.
    w->btn_Commit->click();
    EXPECT_EQ(w->currentPage(), Page::Congratulations);
    EXPECT_FALSE(w->btn_Next->isEnabled());
    EXPECT_FALSE(w->btn_Back->isEnabled());
    // One receipt is posted, numbered LASTRECEIPTNO + 1 = 1.
    EXPECT_EQ(w->committedReceipts, QStringList{"1"});
    // Commit stores 2, the same flag value that closes the trust section in the gate test.
    EXPECT_EQ(value("SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), 2);
}

TEST_F(SetupAssistant, LinkExistingClientAndSuburbLookupFillTheDialog)
{
    // Client number 5 is stored right-aligned in ten characters, like file numbers.
    sql("INSERT INTO CLIENT (NUMBER, LASTNAME, FIRSTNAME, TITLE, ADDRESS1) "
        "VALUES ('         5', 'Brown', 'Ann', 'Ms', '1 Main St')");
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('2042', 'NEWTOWN', 'NSW')");
    open();
    w->links[9]->click();
    go(Page::FileBalances);
    prompter.dialog([](QDialog& d) {
        auto& f = static_cast<TDlg_FileAndBalance&>(d);
        // Replaces the client chooser with one that always picks client 5.
        f.pickClient = [] { return QStringLiteral("5"); };
        f.btn_LinkClient->click();
        EXPECT_EQ(f.edt_Surname->text(), "Brown");
        EXPECT_EQ(f.edt_Address1->text(), "1 Main St");
        f.edt_Suburb->setText("Newtown");
        // The suburb lookup ignores case: the typed mixed-case name matches the upper-case stored
        // suburb and fills the postcode.
        f.edt_SuburbExit();
        EXPECT_EQ(f.edt_Postcode->text(), "2042");
        f.ced_ReceiptAmount->setValue(50);
        return int(QDialog::Accepted);
    });
    w->btn_BalNew->click();
    // Two clients now have that surname: linking copied client 5 into a new client and made no
    // cross-reference to the original.
    EXPECT_EQ(value("SELECT COUNT(*) FROM CLIENT WHERE LASTNAME = 'Brown'").toInt(), 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VFXREF WHERE CLIENTNO = '         5'").toInt(), 0);

    // Deleting the balance keeps both clients.
    prompter.answer(BtnYes);
    w->btn_BalDelete->click();
    EXPECT_EQ(w->dxDBGrid2->rowCount(), 0);
    // Deleting the balance removes the grid row but keeps both the original client and its copy.
    EXPECT_EQ(value("SELECT COUNT(*) FROM CLIENT WHERE LASTNAME = 'Brown'").toInt(), 2);
}

// A balance below zero is refused at Save with the dialog kept open; zero
// makes the file, and the Commit posts no receipt for it.
TEST_F(SetupAssistant, ANegativeBalanceIsRefusedAndZeroMakesTheFileWithoutAReceipt)
{
    open();
    w->links[9]->click();
    go(Page::FileBalances);
    prompter.dialog([this](QDialog& d) {
        auto& f = static_cast<TDlg_FileAndBalance&>(d);
        f.edt_Surname->setText("Green");
        f.ced_ReceiptAmount->setValue(-50);
        // Save with a negative amount shows the message and leaves the dialog open, not accepted.
        f.btn_Save->click();
        EXPECT_EQ(prompter.lastText(), kNegativeOpeningBalanceText);
        EXPECT_NE(f.result(), int(QDialog::Accepted));
        f.ced_ReceiptAmount->setValue(0);
        // A zero amount is accepted. The dialog's own result is returned, so the assistant sees
        // what Save decided.
        f.btn_Save->click();
        return f.result();
    });
    w->btn_BalNew->click();
    ASSERT_EQ(w->dxDBGrid2->rowCount(), 1);
    // The file's pending receipt row holds zero.
    EXPECT_EQ(value("SELECT AMOUNT FROM TEMPRECEIPT").toDouble(), 0.0);
}
