// An office's first weeks on one database, through the program's own
// windows: the Easy Setup Assistant, files and clients, notes and letters,
// receipts, payments and journals, bulk entry, a cancelled payment, the
// deposit slip, the bank reconciliation, interest and fee runs, statements
// and every report; at the end every ledger agrees with its rows and the
// reconciliation balances, and the maintenance program's backup, restored to
// a new file and checked, holds the same position.
//
// The steps run in order on the database the first one makes; each takes up
// where the last left off.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "admin/user_accounts_panel.h"
#include "core/window_registry.h"
#include "office/note_grid.h"
#include "engine/bank_reconciliation.h"
#include "engine/reconciliation_acceptance.h"
#include "engine/statement_matching.h"
#include "engine/statement_run.h"
#include "maintenance/backup_windows.h"
#include "maintenance/database_fix_dialog.h"
#include "maintenance/main_window.h"
#include "maintenance/maintenance_commands.h"
#include "maintenance/maintenance_data_module.h"
#include "maintenance/support_password.h"
#include "platform/print/folder_print_sink.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "platform/ui/money_edit.h"
#include "platform/ui/report/report_renderer.h"
#include "support/account_pickers.h"
#include "support/docx_fixture.h"
#include "support/fake_office_print_services.h"
#include "support/key_input.h"
#include "support/main_form_fixture.h"
#include "support/maintenance_fixture.h"
#include "support/office_balances.h"
#include "support/trust_page_steps.h"
#include "support/recording_shell_opener.h"
#include "support/widget_answers.h"
#include "trust/accounting_maint_window.h"
#include "trust/bulk_cheques.h"
#include "trust/bulk_receipts.h"
#include "files/client_page.h"
#include "office/daily_agenda.h"
#include "admin/external_cheque_dialog.h"
#include "trust/fee_wizard.h"
#include "admin/file_and_balance_dialog.h"
#include "files/file_window.h"
#include "trust/interest_wizard.h"
#include "trust/ledger_balance_model.h"
#include "trust/ledger_enquiry_window.h"
#include "letters/letter_audit_dialog.h"
#include "files/letters_page.h"
#include "files/notes_page.h"
#include "printing/print_services.h"
#include "trust/reconcile_window.h"
#include "admin/register_program_windows.h"
#include "office/report_window.h"
#include "admin/setup_assistant.h"
#include "trust/statement_run_window.h"
#include "letters/template_audit_dialog.h"
#include "letters/template_db_form.h"
#include "trust/trust_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

// Lets googletest print QString values in failure messages as quoted text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;

namespace {

const QDate kStart(2026, 4, 1);           // the office's first day on the system
const QDate kLastStatement(2026, 3, 31);  // its last reconciliation on the old one

// The program as started on a fresh office database whose cheques and
// receipts print to a raw-print folder and whose Word work goes to a fake
// office; the clock is the office's.
struct OfficeWeeks : test::MainFormFixture {
    // Raw-print jobs for cheques and receipts land here, as do the PDFs the report steps print and
    // the bank statement file.
    QTemporaryDir printed;
    std::unique_ptr<print::FolderPrintSink> sink;
    std::unique_ptr<test::FakeOfficePrintServices> services;
    // The office's clock starts at 9:00 on the first day; at() moves it between steps.
    FixedClock clock{QDateTime(kStart, QTime(9, 0))};
    RecordingShellOpener shell;
    // A short folder: the maintenance jobs' file names hold at most 255 characters.
    QTemporaryDir serverHome{QDir::tempPath() + "/qm-XXXXXX"};

    // The clock and shell opener are installed before the program's windows are registered, and
    // the print services get mapTemplatePath before being installed.
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        Clock::install(&clock);
        ShellOpener::install(&shell);
        registerProgramWindows();
        sink = std::make_unique<print::FolderPrintSink>(printed.path());
        services = std::make_unique<test::FakeOfficePrintServices>(*sink);
        // Stored names are looked for in the templates folder, as the program does.
        services->services.mapPath = &trust::mapTemplatePath;
        trust::installProgramPrintServices(&services->services);
    }
    void TearDown() override
    {
        // Windows close first, while the print services and clock they were opened with are still
        // installed; the rest is undone in reverse order of SetUp.
        if (w)
            closeWindows();
        maint::setScheduleLogFolder({});
        trust::installProgramPrintServices(nullptr);
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
        ShellOpener::install(nullptr);
        Clock::install(nullptr);
    }

    // The time defaults to 9:00, so a step that passes only a day starts the morning.
    void at(const QDate& day, const QTime& time = QTime(9, 0)) { clock.set(QDateTime(day, time)); }

    // A text template in the office's templates folder, named as the office
    // types it: by its bare name, whatever the temporary folder's path.
    QString templatePath(const QString& name, const QByteArray& text)
    {
        QDir().mkpath(templates());
        QFile f(templates() + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Only the bare name is returned; the program finds the file through mapTemplatePath, set
        // in SetUp.
        return name;
    }

    // Every prompt since the last check was scripted, and no error was
    // shown but those named.
    void expectNoSurprises(const QStringList& expectedErrors = {})
    {
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        EXPECT_TRUE(prompter.done()) << "a scripted answer was left unused";
        for (const auto& p : prompter.prompts)
            if (p.kind == ScriptedPrompter::Kind::Message && p.type == MsgType::Error)
                EXPECT_TRUE(expectedErrors.contains(p.text)) << p.text.toStdString();
        // Clearing makes each check cover only the prompts since the previous one.
        prompter.clear();
    }

    void setUpTheOffice();
    void addLetterTemplates();
    trust::Tfrm_Transaction* openFile(const QString& typed);
    void closeFile();
    void newFileWithClientNotesAndLetter();

    void trustPageDay();
    void bulkEntryAndACancelledPayment();
    void depositSlip();
    // Prints a report window through its own Print Setup and Print, the
    // printer set to write a PDF file; returns the file.
    QString printReport(QWidget* report, const QString& name);

    void holdingAccounts();
    void reconcile();
    void interestAndFeeRuns();
    void statements();
    void everyReport();
    void everyLedgerAgreesWithItsRows();
    void reconcileInBalance();
    void thePositionLeft();
    void backupRestoredElsewhereAndChecked();

    // Ends in a slash so callers can append a file name or a subfolder directly.
    QString templates() const { return services->dir.filePath("templates") + "/"; }
};

// Types into an edit as the user does: its text and the edited signal.
void typeInto(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
    // setText alone does not emit textEdited, which Qt sends only for user edits, so it is emitted
    // by hand.
    emit edit->textEdited(text);
}

void OfficeWeeks::setUpTheOffice()
{
    // Each template line ends in a bar; the placeholders in brackets are what the program fills.
    const QString chequeTemplate = templatePath("cheque.txt", "Cheque (ChequeNumber)|Pay (Payee)|\r\n");
    const QString receiptTemplate = templatePath("receipt.txt", "Receipt (ReceiptNumber)|From (ReceivedFrom)|\r\n");

    // The first supervisor's logon offers the assistant.
    prompter.dialog(test::logonAs(QStringLiteral("Administrator"))).answer(BtnYes);
    w->show();
    w->FormActivate();
    auto* a = window<trust::Tfrm_SetupAssistant>();
    ASSERT_NE(a, nullptr);
    using Page = trust::Tfrm_SetupAssistant::Page;
    // Looks up the assistant's edit bound to the named CONTROL column.
    auto field = [a](const char* column) { return static_cast<QLineEdit*>(a->controlField(QLatin1String(column))); };
    // Next until the page: a page that keeps the assistant where it is (it
    // refused what was typed) ends the walk with what it said.
    auto go = [a, this](int page) {
        // The walk stops at the page, when Next is disabled, or when a click leaves the page
        // unchanged; before starts at -1 so the first click always happens.
        for (int before = -1; a->currentPage() < page && a->btn_Next->isEnabled() && a->currentPage() != before;) {
            before = a->currentPage();
            a->btn_Next->click();
        }
        ASSERT_EQ(a->currentPage(), page) << "the assistant stayed on its page " << a->currentPage() << ": "
                                          << prompter.lastText().toStdString();
    };

    go(Page::AddressStandards);
    typeInto(field("BSBNAME"), "BSB");
    go(Page::Defaults);
    typeInto(field("COUNTRYDEFAULT"), "Australia");
    typeInto(field("STATEDEFAULT"), "NSW");
    // click toggles, so it is clicked only when unchecked and auto numbering always ends on.
    if (!a->dbcbo_AutoFileNumbering->isChecked())
        a->dbcbo_AutoFileNumbering->click();

    go(Page::UserSetup);
    a->Users->btnUserAdd->click();
    a->Users->dbed_UserName->setText("clerk");
    a->Users->dbed_Password->setText("clerk-secret");
    a->Users->dbed_FirstName->setText("Carla");
    a->Users->dbed_LastName->setText("Clerk");
    // The new clerk gets every access box the panel offers.
    for (QCheckBox* c : a->Users->cb_Access)
        c->setChecked(true);
    a->Users->btnUserSave->click();

    go(Page::CompanyInformation);
    typeInto(field("COMPANYNAME"), "Harbour Conveyancing");
    typeInto(field("ADDRESS1"), "1 Quay Street");
    typeInto(field("SUBURB"), "Sydney");
    go(Page::BankAccounts);
    typeInto(field("TRUSTBANK1"), "Harbour Bank");
    typeInto(field("TRUSTBANK1TITLE"), "Harbour Conveyancing Trust Account");
    typeInto(field("TRUSTBANK1BSB"), "062-000");
    typeInto(field("TRUSTBANK1ACCOUNTNO"), "10203040");
    go(Page::SelectPrinters);
    typeInto(field("CHEQUEPRINTER"), "Cheques");
    typeInto(field("RECEIPTPRINTER"), "Receipts");
    typeInto(field("REPORTPRINTER"), "Reports");
    go(Page::ChequePrinting);
    a->dbcbx_ChequeTxt->click();
    typeInto(a->dbed_CheqTxtTemplate, chequeTemplate);
    go(Page::ReceiptPrinting);
    a->dbcbx_ReceiptTxt->click();
    typeInto(a->dbed_ReceiptTemplateTxt, receiptTemplate);

    // The trust position brought from the old system: one cheque the bank
    // has not presented and two files holding money.
    go(Page::UnPresentedCheques);
    // The script fills the cheque dialog and returns Accepted without a click, so the assistant
    // takes the fields as typed.
    prompter.dialog([](QDialog& d) {
        auto& c = dynamic_cast<trust::TDlg_ExternalCheque&>(d);
        c.dbed_ChequeNo->setText("500");
        c.dted_ChequeDate->setDate(QDate(2026, 3, 27));
        c.ced_ChequeAmount->setValue(300);
        c.dbed_ChequePayee->setText("Land Titles");
        c.dbed_ChequeDescr->setText("Registration");
        return int(QDialog::Accepted);
    });
    a->btn_ChequeNew->click();
    go(Page::FileBalances);
    // Two files with opening balances of 5,000.00 and 1,200.00; the new-file dialog is scripted
    // once per file.
    for (const auto& [surname, given, amount] :
         {std::tuple{"Smith", "John", 5000.0}, std::tuple{"Nguyen", "Linh", 1200.0}}) {
        prompter.dialog([surname, given, amount](QDialog& d) {
            auto& f = dynamic_cast<trust::TDlg_FileAndBalance&>(d);
            f.edt_Surname->setText(surname);
            f.edt_GivenNames->setText(given);
            f.edt_Title->setText("Mx");
            // The handler run on leaving the title field is called directly, as the user's tab out
            // would.
            f.edt_TitleExit();
            f.ced_ReceiptAmount->setValue(amount);
            return int(QDialog::Accepted);
        });
        a->btn_BalNew->click();
    }
    // One grid row per file balance entered.
    ASSERT_EQ(a->dxDBGrid2->rowCount(), 2);
    go(Page::Reconcile);
    // The bank's figure is the two files' 6,200.00 plus the 300.00 of cheque 500 the bank still
    // holds: 6,500.00.
    EXPECT_EQ(a->ced_TotalRecBalance->value(), 6500.0);
    a->dte_StatementDate->setDate(kLastStatement);
    a->btn_Commit->click();
    EXPECT_EQ(a->currentPage(), Page::Congratulations);
    a->btn_Close->click();
    expectNoSurprises();

    EXPECT_EQ(value("SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), 2);
    EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Harbour Conveyancing");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LUSER WHERE USERNAME = 'clerk'").toInt(), 1);
    EXPECT_EQ(value("SELECT TRUSTBANK1ACCOUNTNO FROM CONTROL").toString(), "10203040");
    // One concatenated string checks both printer names and both text-printing flags; TT means
    // each flag is T.
    EXPECT_EQ(value("SELECT CHEQUEPRINTER || '|' || RECEIPTPRINTER || '|' || CHEQUEPRTTEXT || RECEIPTPRTTEXT "
                    "FROM CONTROL")
                  .toString(),
              "Cheques|Receipts|TT");
    EXPECT_EQ(value("SELECT LASTSTATEMENTDATE FROM CONTROL").toDate(), kLastStatement);
    const test::OfficeBalances b = test::balancesOf(db.conn());
    // Balances are in cents: 620000 is the two files' 6,200.00 and 30000 the 300.00 unpresented
    // cheque.
    EXPECT_EQ(b.total, 620000) << test::describe(b).toStdString();
    EXPECT_EQ(b.unpresentedCheques, 30000) << test::describe(b).toStdString();
}

void OfficeWeeks::addLetterTemplates()
{
    // A precedent the office brings, linked by the Template Wizard into its group.
    const QString import = templates() + "Import/";
    QDir().mkpath(import);
    QFile t(import + "Welcome.dot");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(test::makeDocx(test::paragraph(test::textRun("Dear ") + test::formTextField("f", "(Client Lastname)")),
                           true));
    t.close();

    // The group is made first so the wizard can offer it.
    command("TemplateGroups1");
    auto* tdb = window<trust::Tfrm_TemplateDB>();
    ASSERT_NE(tdb, nullptr);
    tdb->btn_GroupAdd->click();
    tdb->DBEdit2->setText("Clients");
    tdb->dbedGroupSubDir->setText("Clients");
    tdb->btn_GroupSave->click();
    prompter.answer(BtnYes); // the open window closes first
    command("TemplateWizard1");
    // The wizard's window replaces the group window, so it is looked up again.
    tdb = window<trust::Tfrm_TemplateDB>();
    ASSERT_NE(tdb, nullptr);
    tdb->btn_Next->click();
    tdb->btn_SelectDirectory->click();
    // The import folder is typed into the directory box; Select All then lists the one .dot found
    // there.
    tdb->DirectoryListBox1->setText(import);
    tdb->btn_SelectAll->click();
    ASSERT_EQ(tdb->GFXListBox3->count(), 1);
    tdb->btn_Next->click();
    tdb->cbo_WizardGroup->setCurrentIndex(tdb->cbo_WizardGroup->findText("Clients"));
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted by hand.
    emit tdb->cbo_WizardGroup->activated(tdb->cbo_WizardGroup->currentIndex());
    tdb->btn_Next->click();
    // The audit dialog shown for the imported precedent is accepted and saved.
    prompter.dialog([](QDialog& d) {
        dynamic_cast<trust::TDlg_TemplateAudit&>(d).btn_AcceptSave->click();
        return d.result();
    });
    tdb->btn_BeginImport->click();
    EXPECT_EQ(value("SELECT LETTERGROUP FROM LETTER WHERE LETTERNAME = 'Welcome'").toString(), "Clients");
    tdb->btn_Exit->click();
    closeWindows();
    expectNoSurprises();
}

trust::Tfrm_Transaction* OfficeWeeks::openFile(const QString& typed)
{
    // The file picker's answer is queued before the command that shows it.
    test::pickOpenFile(prompter, typed);
    command("SearchForOpenFiles1");
    trust::Tfrm_Transaction* file = trust::Tfrm_Transaction::current();
    // Only an EXPECT here, since the helper returns a value; callers ASSERT on the pointer.
    EXPECT_NE(file, nullptr) << typed.toStdString();
    return file;
}

void OfficeWeeks::closeFile()
{
    command("FileSaveItem");
    // Deferred deletions are flushed so the saved file's window is really destroyed before
    // current() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(trust::Tfrm_Transaction::current(), nullptr);
}

void OfficeWeeks::newFileWithClientNotesAndLetter()
{
    at(kStart, QTime(10, 15));
    command("FileNewItem");
    trust::Tfrm_Transaction* file = trust::Tfrm_Transaction::current();
    ASSERT_NE(file, nullptr);
    // The number is copied now, since CurrentFileNo is shared state that changes when another file
    // opens.
    const QString number = transaction::CurrentFileNo;

    // Its client.
    file->PageControl1->setCurrentIndex(int(trust::FilePage::Client));
    trust::ClientPage* clients = trust::ClientPage::of(*file);
    ASSERT_NE(clients, nullptr);
    // Yes answers the question that asks whether to create a new client.
    prompter.answer(BtnYes);
    clients->btn_VendorNew->click();
    test::typeText(clients->dbed_VSurname, "Okafor");
    test::typeText(clients->dbed_VGNames, "Ada");
    test::typeText(clients->dbed_VAddr1, "9 Pier Road");

    // A note and a diary entry.
    file->PageControl1->setCurrentIndex(int(trust::FilePage::Notes));
    trust::NotesPage* notes = trust::NotesPage::of(*file);
    ASSERT_NE(notes, nullptr);
    // Writes a cell of the note at the file-note table's current row; the ASSERT returns only from
    // the lambda.
    auto setCell = [notes](const char* field, const QVariant& v) {
        const int row = dm->tbl_FileNote->currentRow();
        ASSERT_TRUE(notes->notesModel->setData(notes->notesModel->index(row, notes->notesModel->columnOf(field)), v));
    };
    notes->btn_FileNotesAdd->click();
    notes->dbre_NoteEdit->setPlainText("Instructions taken for the purchase");
    setCell("SUBJECT", "Instructions");
    notes->btn_FileNotesSave->click();
    notes->btn_FileNotesAdd->click();
    notes->dbre_NoteEdit->setPlainText("Call the vendor's agent about the deposit");
    setCell("SUBJECT", "Deposit");
    // The type typed as Agenda is stored as A, which the FILENOTES check below counts.
    setCell("NTYPE", "Agenda");
    notes->btn_FileNotesSave->click();

    // A letter from the precedent, edited in the word processor and printed.
    file->PageControl1->setCurrentIndex(int(trust::FilePage::Letters));
    trust::LettersPage* letters = trust::LettersPage::of(*file);
    ASSERT_NE(letters, nullptr);
    const auto found = letters->TV->findItems("Welcome", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    letters->TV->setCurrentItem(found.first());
    prompter.dialog([](QDialog& d) {
        dynamic_cast<trust::TDlg_LetterAudit&>(d).btn_Save->click();
        return d.result();
    });
    letters->btn_CreateLetter->click();
    ASSERT_EQ(letters->TV2->topLevelItem(0)->childCount(), 1);
    letters->TV2->setCurrentItem(letters->TV2->topLevelItem(0)->child(0));
    letters->btnLetterView->click();
    // The word processor's run is recorded, not carried out, so its last argument names the work
    // file the test edits.
    ASSERT_FALSE(services->runner.calls.empty());
    {
        QFile work(services->runner.calls.back().args.last());
        ASSERT_TRUE(work.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The user's edit in the word processor: the work file is overwritten with a new document.
        work.write(test::makeDocx(test::paragraph(test::textRun("Dear Ms Okafor, welcome aboard"))));
    }
    // Finishing every recorded run lets the program take the edited file back.
    services->runner.finishAll();
    letters->TV2->setCurrentItem(letters->TV2->topLevelItem(0)->child(0));
    letters->btnLetterPrint->click();
    closeFile();
    expectNoSurprises();

    EXPECT_EQ(value("SELECT MAINVLASTNAME FROM TFILE WHERE FILENUMBER = ?", {number}).toString(), "Okafor");
    EXPECT_EQ(value("SELECT COUNT(*) FROM FILENOTES WHERE FILENO = ?", {number}).toInt(), 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM FILENOTES WHERE FILENO = ? AND NTYPE = 'A'", {number}).toInt(), 1);
    // The letter's print and modify dates are set once it has been edited and printed.
    EXPECT_FALSE(value("SELECT DATELASTPRINT FROM LASSIGN WHERE FILENO = ?", {number}).isNull());
    EXPECT_FALSE(value("SELECT DATELASTMODIFY FROM LASSIGN WHERE FILENO = ?", {number}).isNull());

    // The diary entry is on the daily agenda.
    command("DailyAgenda1");
    auto* agenda = window<trust::Tfrm_DailyAgenda>();
    ASSERT_NE(agenda, nullptr);
    // Only the note typed as Agenda appears, not the plain instructions note.
    ASSERT_EQ(agenda->agendaModel->rowCount(), 1);
    EXPECT_EQ(agenda->agendaModel->index(0, agenda->agendaModel->columnOf("SUBJECT")).data().toString(), "Deposit");
    closeWindows();
    expectNoSurprises();
}

// The next Print Setup: the printer writes a PDF file at `path`.
void answerPrintSetupWithPdf(ScriptedPrompter& prompter, const QString& path)
{
    // The print dialog is accepted with PDF output to a file, so printing never reaches a real
    // printer.
    prompter.dialog([path](QDialog& d) {
        auto& setup = dynamic_cast<QPrintDialog&>(d);
        setup.printer()->setOutputFormat(QPrinter::PdfFormat);
        setup.printer()->setOutputFileName(path);
        return int(QDialog::Accepted);
    });
}

QString OfficeWeeks::printReport(QWidget* report, const QString& name)
{
    const QString pdf = printed.filePath(name + ".pdf");
    answerPrintSetupWithPdf(prompter, pdf);
    // Print Setup consumes the queued answer; Print then writes the PDF.
    report->findChild<QPushButton*>("btn_PrintSetup")->click();
    report->findChild<QPushButton*>("btn_Print")->click();
    EXPECT_GT(QFileInfo(pdf).size(), 0) << name.toStdString();
    return pdf;
}

void OfficeWeeks::trustPageDay()
{
    at(kStart.addDays(1), QTime(11, 0));
    {
        // Another workstation has the file open: this one is told so and gets no window.
        db::Transaction holder(db.attachAnother(), db::TxKind::ReadCommitted);
        // FILENUMBER is stored padded to ten characters; WITH LOCK holds the row in this other
        // attachment until rollback.
        db::queryRows(holder, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {"         3"});
        prompter.clear();
        test::pickOpenFile(prompter, "3");
        command("SearchForOpenFiles1");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(trust::Tfrm_Transaction::current(), nullptr);
        EXPECT_TRUE(prompter.texts().contains("File: 3 is locked by another user, please try again later?"))
            << prompter.texts().join('|').toStdString();
        // Rolling back releases the lock so the next openFile of file 3 succeeds.
        holder.rollback();
    }
    // File 3 is the file made in the previous step, after the assistant's files 1 and 2.
    trust::Tfrm_Transaction* file = openFile("3");
    ASSERT_NE(file, nullptr);
    file->PageControl1->setCurrentIndex(int(trust::FilePage::Trust));
    trust::TrustPage* page = trust::TrustPage::of(*file);
    ASSERT_NE(page, nullptr);

    // The purchaser's deposit, receipted and its receipt printed; a search
    // fee paid by cheque, the cheque printed.
    test::receiptDepositAndPrint(page, prompter);
    test::paySearchFeeAndPrint(page, prompter);

    // Part of the deposit journalled to the vendor's file.
    page->showPage(trust::TrustPage::Page::Journals);
    page->btn_JournalNew->click();
    page->ed_JnlDescription->setText("Share of deposit");
    // A journal of 250.00 to file 2; journals move money between ledgers without changing the
    // total.
    page->ced_JnlAmount->setText("250");
    test::pickOpenFile(prompter, "2");
    page->btn_JTAFileSearch->click();
    // The file search fills the to-account with the picked file number.
    EXPECT_EQ(page->ed_ToAccount->text(), "2");
    prompter.answer(BtnYes);
    page->btn_JournalSave->click();
    EXPECT_EQ(prompter.lastText(), "This journal has been posted successfully!");
    closeFile();
    expectNoSurprises();

    // Both prints reached the raw-print folder, each as one job for its printer.
    const auto jobFor = [this](const QString& printer) {
        const QStringList jobs = QDir(printed.path()).entryList({"*-" + printer + "-*.prn"}, QDir::Files);
        EXPECT_EQ(jobs.size(), 1) << printer.toStdString();
        QFile f(printed.filePath(jobs.value(0)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray cheque = jobFor("Cheques");
    // The template's "Cheque (ChequeNumber)" prints as Cheque000101: the value takes the blank in
    // front of the placeholder.
    EXPECT_TRUE(cheque.contains("Cheque000101")) << cheque.toStdString();
    EXPECT_TRUE(cheque.contains("PaySearches Pty Ltd")) << cheque.toStdString();
    const QByteArray receipt = jobFor("Receipts");
    EXPECT_TRUE(receipt.contains("FromAda Okafor")) << receipt.toStdString();
    EXPECT_FALSE(value("SELECT DATEPRINTED FROM CHEQUE WHERE REF = '000101'").isNull());
}

void OfficeWeeks::bulkEntryAndACancelledPayment()
{
    at(kStart.addDays(2), QTime(14, 0));
    // Enter in the number field looks up the account typed.
    auto enterNumber = [](QLineEdit* field, const QString& number) {
        field->setText(number);
        test::pressEnter(field);
    };

    command("BulkReceipting1");
    auto* receipts = window<trust::Tfrm_BulkReceipts>();
    ASSERT_NE(receipts, nullptr);
    // Receipts to files 1 and 2 and to holding account H001, where the 10.00 is the bank's
    // interest.
    for (const auto& [number, type, amount] : {std::tuple{"1", "Cash", "150"}, std::tuple{"2", "EFT", "80.40"},
                                                std::tuple{"H001", "EFT", "10"}}) {
        enterNumber(receipts->ed_RecFNumber, number);
        receipts->btn_ReceiptNew->click();
        receipts->cbo_ReceiptType->setCurrentText(type);
        receipts->ed_ReceiptPayee->setText("Client");
        receipts->ed_ReceiptParticulars->setText("Costs on account");
        receipts->ced_ReceiptAmount->setText(amount);
        prompter.answer(BtnYes);
        receipts->btn_ReceiptSave->click();
        EXPECT_EQ(prompter.lastText(), "This receipt has been posted successfully!") << number;
    }
    receipts->btn_ReceiptExit->click();
    closeWindows();

    command("BulkPayments1");
    auto* payments = window<trust::Tfrm_BulkCheques>();
    ASSERT_NE(payments, nullptr);
    // Each account is typed into the number field, which stays open after a payment.
    for (const auto& [number, type, amount, ref] :
         {std::tuple{"1", "EFT", "700", "EFT1"}, std::tuple{"2", "Cheque", "100", "000102"}}) {
        ASSERT_TRUE(payments->ed_CheqFNumber->isEnabled());
        enterNumber(payments->ed_CheqFNumber, number);
        ASSERT_EQ(payments->ed_CheqFNumber->text(), number);
        payments->cbo_ChequeType->setCurrentText(type);
        prompter.answer(BtnYes);
        payments->btn_ChequeNew->click();
        payments->ed_ChequePayee->setText("Council");
        payments->ed_ChequeDescr->setText("Rates");
        payments->ced_ChequeAmount->setText(amount);
        // Saving asks for confirmation, then for the payment's reference.
        prompter.answer(BtnYes).input(ref);
        payments->btn_ChequeSave->click();
        EXPECT_EQ(prompter.lastText(), "This Payment has been posted successfully!") << number;
    }

    // The cheque to the council was drawn on the wrong file: cancelled.
    ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "000102"));
    const QModelIndex cancel =
        payments->chequeModel->index(dm->tbl_Cheque->currentRow(), payments->chequeModel->columnOf("CANCEL"));
    ASSERT_TRUE(payments->chequeModel->setData(cancel, Qt::Checked, Qt::CheckStateRole));
    // Cancelling asks to confirm and for a reason, then for the date and time of the cancellation,
    // then confirms once more.
    prompter.answer(BtnYes).input("Drawn on the wrong file");
    test::answerDateTimeEntry(prompter, QDateTime(clock.now().date(), QTime(15, 0)));
    prompter.answer(BtnYes);
    // The cheque is located again so the cancel acts on it as the current row.
    ASSERT_TRUE(dm->tbl_Cheque->locate("REF", "000102"));
    payments->btn_CancelPayment->click();
    EXPECT_EQ(prompter.lastText(), "This Payment has been cancelled successfully!");
    payments->btn_ChequeExit->click();
    closeWindows();
    expectNoSurprises();
    // The cancelled row is looked up under REF 1C000102, not 000102.
    EXPECT_EQ(value("SELECT CANCELLED FROM CHEQUE WHERE REF = '1C000102'").toString(), "T");
}

void OfficeWeeks::depositSlip()
{
    at(kStart.addDays(2), QTime(16, 0));
    // The slip number before printing; accepting the slip adds one.
    const QVariant before = value("SELECT DEPOSITSLIPNUMBER FROM CONTROL");
    command("BankDepositSlip1");
    auto* slip = window<trust::Tfrm_Report>();
    ASSERT_NE(slip, nullptr);
    ASSERT_TRUE(slip->lastError().isEmpty()) << slip->lastError().toStdString();
    ASSERT_NE(slip->reportData(), nullptr);
    EXPECT_EQ(slip->reportData()->keys.size(), 2); // the deposit cheque and the cash; EFT is banked already
    printReport(slip, "deposit-slip");
    // Yes answers the question asked when the slip window closes, accepting the deposits as
    // banked.
    prompter.answer(BtnYes);
    closeWindows();
    EXPECT_EQ(prompter.lastText(), "All Deposits have been accepted as Banked");
    EXPECT_EQ(value("SELECT DEPOSITSLIPNUMBER FROM CONTROL").toInt(), before.toInt() + 1);
    // IS DISTINCT FROM counts rows where BANKED is NULL as well as F; receipts of external origin
    // are left out.
    EXPECT_EQ(value("SELECT COUNT(*) FROM RECEIPT WHERE BANKED IS DISTINCT FROM 'T' AND EXTERNALORIGIN IS DISTINCT FROM 'T'")
                  .toInt(),
              0);
    expectNoSurprises();

    // The opening 6,200.00, the deposit less the searches, the bulk receipts
    // and the bank's interest less the EFT out; the journal and the
    // cancelled cheque change no total.
    const test::OfficeBalances b = test::balancesOf(db.conn());
    // In cents: 6,200.00 + 20,000.00 − 450.00 + 150.00 + 80.40 + 10.00 − 700.00 = 25,290.40.
    EXPECT_EQ(b.total, 620000 + 2000000 - 45000 + 15000 + 8040 + 1000 - 70000) << test::describe(b).toStdString();
}

void OfficeWeeks::holdingAccounts()
{
    command("HoldingAccounts1");
    auto* accounts = window<trust::Tfrm_AccountingMaint>();
    ASSERT_NE(accounts, nullptr);
    // The accounts are numbered H001 to H004 in this order; interest uses H001 and H002, the fee
    // H003 and H004.
    for (const char* name : {"Interest received", "Interest remainder", "Fees", "GST"}) {
        accounts->btn_Add->click();
        accounts->dbed_ShortName->setText(name);
        accounts->btn_Save->click();
    }
    accounts->btn_Exit->click();
    closeWindows();
    EXPECT_EQ(value("SELECT SHORTNAME FROM HLDACC WHERE ACCOUNTNUMBER = 'H004'").toString(), "GST");
    expectNoSurprises();
}

void OfficeWeeks::reconcile()
{
    // The statement runs to 10 April; reconciliation is done the next morning.
    const QDate statementDate = kStart.addDays(9);
    at(statementDate.addDays(1), QTime(9, 30));
    command("Reconciliation1");
    auto* r = window<trust::Tfrm_Reconcile>();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->ced_OpeningBal->isEnabled()); // opened by the assistant's Commit
    // The bank's 6,500.00 against the ledgers' 6,200.00: the 300.00 difference is cheque 500,
    // still out.
    EXPECT_EQ(r->ced_OpeningBal->value(), 6500.0);
    EXPECT_EQ(r->ced_OpeningBal3->value(), 6200.0);

    // The bank's statement: the old cheque, the banked deposits, both EFT
    // receipts and the EFT payment; the new cheque is still out.
    r->PageControl1->setCurrentWidget(r->ts_ReadStatement);
    const QString csv = printed.filePath("statement.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The 20,150.00 deposit is the slip's 20,000.00 cheque and 150.00 cash together.
        f.write("1,03/04/2026,Cheque,000500,-300.00\n"
                "2,03/04/2026,Deposit,,20150.00\n"
                "3,03/04/2026,Transfer in,,80.40\n"
                "4,03/04/2026,Interest,,10.00\n"
                "5,03/04/2026,Transfer out,EFT1,-700.00\n");
    }
    prompter.file(csv);
    r->btn_StatementWizard->click();
    // The wizard reports five lines, one for each row of the file.
    EXPECT_EQ(prompter.lastText(), "5 statement lines were read from statement.csv.");
    prompter.answer(BtnYes);
    r->BitBtn1->click();
    // Auto match reports two matches among the statement lines.
    EXPECT_EQ(prompter.lastText(), trust::autoMatchCompletedText(2));

    // The deposits are ticked by hand.
    r->setStatementDate(statementDate);
    r->PageControl1->setCurrentWidget(r->ts_UnclDeposits);
    QStringList listed;
    for (int row = 0; row < r->qry_Receipt->recordCount(); ++row) {
        listed << r->qry_Receipt->valueAt(row, "RECEIPTNO").toString();
        ASSERT_TRUE(r->depositModel->setData(r->depositModel->index(row, r->depositModel->columnOf("CLEAR")),
                                             Qt::Checked, Qt::CheckStateRole));
    }
    // Four receipts: the 20,000.00 deposit, the 150.00 cash and the two EFT receipts of 80.40 and
    // 10.00.
    EXPECT_EQ(listed.size(), 4) << listed.join(',').toStdString();
    r->PageControl1->setCurrentWidget(r->ts_UnclCheques);
    QStringList outstanding;
    for (int row = 0; row < r->qry_Cheque->recordCount(); ++row)
        if (r->qry_Cheque->valueAt(row, "CLEAR").toString() != "T")
            outstanding << r->qry_Cheque->valueAt(row, "REF").toString();
    // Of the cheques listed, only 000101 has no clear mark.
    EXPECT_EQ(outstanding, QStringList{"000101"});

    r->PageControl1->setCurrentWidget(r->ts_Reconcile);
    // 6,500.00 − 300.00 + 20,150.00 + 80.40 + 10.00 − 700.00 = 25,740.40, the statement's closing
    // balance.
    r->ced_ActualBalance->setValue(25740.40);
    r->btn_Reconcile->click();
    // The bank, the cash book and the ledgers agree: the payment cancelled
    // in the period counts among the cheques drawn and its credit back
    // among the receipts.
    EXPECT_EQ(prompter.lastText(), trust::kReconciledInBalance);
    EXPECT_EQ(r->ced_ClosingBalance->value(), 25740.40);
    // The trust balance is the bank's 25,740.40 less the 450.00 of cheque 000101 still out.
    EXPECT_EQ(r->ced_TrustBalance->value(), 25290.40);
    EXPECT_EQ(r->ced_TotalLedgerBal->value(), 25290.40);
    EXPECT_EQ(r->ced_TotalCashBalance->value(), 25290.40);
    // Drawn cheques: 450.00 (000101) + 700.00 (EFT1) + 100.00 (the cancelled 000102) = 1,250.00.
    EXPECT_EQ(r->ced_DrawnCheques->value(), 1250.0);
    EXPECT_EQ(r->ced_TrustBalance2->value(), 25290.40);
    EXPECT_EQ(r->ced_UnpresentedCheques->value(), 450.0);

    // BitBtn5 shows the draft report, which is printed before the final one.
    r->BitBtn5->click();
    ASSERT_NE(r->lastReport(), nullptr);
    printReport(r->lastReport(), "draft-reconciliation");
    r->btn_FinalRecReport->click();
    ASSERT_NE(r->lastReport(), nullptr);
    EXPECT_TRUE(r->lastReport()->reportPath().endsWith("FinalReconciliation.rpt"));
    printReport(r->lastReport(), "final-reconciliation");
    r->btn_AcceptRecon->click();
    EXPECT_EQ(prompter.lastText(), trust::kAccepted);
    closeWindows();

    // The next reconciliation starts from this one.
    command("Reconciliation1");
    r = window<trust::Tfrm_Reconcile>();
    ASSERT_NE(r, nullptr);
    // The accepted reconciliation's bank and trust balances become the next opening balances.
    EXPECT_EQ(r->ced_OpeningBal->value(), 25740.40);
    EXPECT_EQ(r->ced_OpeningBal3->value(), 25290.40);
    QStringList stillOut;
    for (int row = 0; row < r->qry_Cheque->recordCount(); ++row)
        stillOut << r->qry_Cheque->valueAt(row, "REF").toString();
    EXPECT_EQ(stillOut, QStringList{"000101"});
    closeWindows();
    expectNoSurprises();
}

void OfficeWeeks::interestAndFeeRuns()
{
    // The run date is 13 April, which appears in the live runs' report names.
    const QDate stamp = kStart.addDays(12);
    at(stamp, QTime(10, 0));
    const auto choose = &test::chooseStartingWith;

    // The bank's interest, shared over the files that held money.
    command("InterestCreation1");
    auto* interest = window<trust::Tfrm_InterestWizard>();
    ASSERT_NE(interest, nullptr);
    interest->btn_Add->click();
    interest->dbed_InterestName->setText("April");
    interest->dbed_Narration->setText("Interest for April");
    // A 1,000.00 minimum balance and a 1% rate; the 10.00 comes from H001 and any remainder goes
    // to H002.
    interest->ced_MinimumBalance->setValue(1000);
    interest->ced_InterestRate->setValue(1);
    choose(interest->dbcbo_HoldingAcc, "H001");
    interest->btn_Save->click();
    interest->btn_Next->click();
    choose(interest->dbcbo_SelectInterest, "April");
    interest->dbdte_StartDate->setDate(kStart);
    interest->dbdte_EndDate->setDate(kStart.addDays(9));
    interest->dbdte_DateStamp->setDate(stamp);
    interest->ced_TotalInterest->setValue(10);
    interest->ced_VerifyInterest->setValue(10);
    choose(interest->dbcbo_HoldingBalance, "H002");
    prompter.answer(BtnYes);
    // The test run posts nothing: no AJ ledger rows exist yet.
    interest->btn_TestProcess->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), 0);
    prompter.answer(BtnYes);
    interest->btn_Process->click();
    EXPECT_TRUE(prompter.lastText().startsWith("The Interest Payment Run has been posted.\nIts report is saved as "))
        << prompter.lastText().toStdString();
    // The live run posts AJ rows and records one interest payment.
    EXPECT_GT(value("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM INTERESTPAYMENTS").toInt(), 1);
    interest->btn_Close->click();
    closeWindows();

    // A keeping fee over the open files, with its tax; tested, posted, then reversed.
    command("FeesCreate1");
    auto* fee = window<trust::Tfrm_FeeWizard>();
    ASSERT_NE(fee, nullptr);
    fee->btn_Add->click();
    fee->dbed_FeeName->setText("Keeping");
    fee->dbed_LedgerNarration->setText("Account keeping");
    fee->ced_Fee->setValue(30);
    // The 30.00 fee is divided, and the 10% tax goes to H004.
    fee->rdo_Divide->setChecked(true);
    choose(fee->dbcbo_HoldingAcc, "H003");
    choose(fee->dbcbo_Tax1, "H004");
    fee->ced_Tax1->setValue(10);
    fee->btn_Save->click();
    fee->btn_Next->click();
    choose(fee->dbcbo_SelectFee, "Keeping");
    fee->dbdte_DateStamp->setDate(stamp);
    // The AJ count after the interest run, which the fee's test run and its reversal must leave
    // unchanged.
    const qint64 ajBefore = value("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt();
    prompter.answer(BtnYes);
    fee->btn_TestProcess->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), ajBefore);
    prompter.answer(BtnYes);
    fee->btn_Process->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM FEERUN").toInt(), 1);
    EXPECT_DOUBLE_EQ(value("SELECT TOTALFEECOLLECTED FROM FEERUN").toDouble(), 30.0);
    const test::OfficeBalances charged = test::balancesOf(db.conn());
    // In cents: 30.00 collected into H003 and 3.00, 10% of it, into H004.
    EXPECT_EQ(charged.ledgers.value("H003"), 3000) << test::describe(charged).toStdString();
    EXPECT_EQ(charged.ledgers.value("H004"), 300) << test::describe(charged).toStdString();
    fee->btn_Next->click();
    choose(fee->dbcbo_SelectFeeRun, "Keeping");
    prompter.answer(BtnYes);
    fee->btn_FeeReversal->click();
    EXPECT_EQ(prompter.lastText(), "Fee Reversal completed successfully!");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), ajBefore);
    fee->btn_Close->click();
    closeWindows();
    // Each run showed its report: the two tests and the two live runs.
    QStringList shown;
    for (const QString& path : shell.opened)
        shown << QFileInfo(path).fileName();
    // The test runs write TIPost.txt and TFPost.txt; the live runs add the run date 20260413 and a
    // sequence number.
    EXPECT_EQ(shown, QStringList({"TIPost.txt", "TIPost_20260413_1.txt", "TFPost.txt", "TFPost_20260413_1.txt"}));
    expectNoSurprises();
}

void OfficeWeeks::statements()
{
    command("Statements1");
    auto* run = window<trust::Tfrm_StatementRun>();
    ASSERT_NE(run, nullptr);
    run->dte_From->setDate(kStart);
    run->dte_To->setDate(kStart.addDays(12));
    run->ed_From->setText("1");
    // Files 1 to 3, hence three statements in the preview.
    run->ed_To->setText("3");
    run->ed_Heading->setText("Trust Statement");
    run->btn_Preview->click();
    ASSERT_NE(run->lastPreview(), nullptr);
    ASSERT_NE(run->lastPreview()->renderer(), nullptr);
    EXPECT_EQ(run->lastPreview()->renderer()->partCount(), 3); // one statement a file
    run->lastPreview()->close();
    const QString pdf = printed.filePath("statements.pdf");
    // The PDF answer is queued for the Printer Setup that follows, so the run prints to a file.
    answerPrintSetupWithPdf(prompter, pdf);
    run->btn_PrinterSetup->click();
    // Yes confirms the run.
    prompter.answer(BtnYes);
    run->btn_Run->click();
    EXPECT_EQ(prompter.lastText(), trust::kStatementRunComplete);
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    run->btn_Exit->click();
    closeWindows();
    expectNoSurprises();
}

void OfficeWeeks::everyReport()
{
    const QStringList menus = {"Reporting1", "Reporting2"};
    for (const QString& name : menus) {
        QMenu* menu = w->findChild<QMenu*>(name);
        ASSERT_NE(menu, nullptr) << name.toStdString();
        QList<QAction*> actions;
        // Walks submenus depth first and keeps every action that is not a separator.
        const std::function<void(QMenu*)> collect = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu())
                    collect(a->menu());
                else if (!a->isSeparator())
                    actions << a;
            }
        };
        collect(menu);
        for (QAction* a : actions) {
            SCOPED_TRACE(a->objectName().toStdString());
            // Cleared per action so one report's prompts do not count against the next.
            prompter.clear();
            // The dates typed are the first day and the run date, as dd/MM/yyyy.
            const QString from = "01/04/2026", to = "13/04/2026";
            const QMap<QString, QStringList> inputs = {
                {"OutstandingBalances1", {to}},      {"OverdrawnAccounts1", {to}},      {"ZeroBalances1", {to}},
                {"LedgerActivityReport1", {from, to}}, {"ChequeRegister1", {from, to}}, {"ReceiptSummaryReport1", {from, to}},
                {"JournalReport1", {from, to}},      {"FilesOpenByType1", {from, to, ""}},
                {"LettersCreatedByDateByTime1", {from, to}},
            };
            // Queued inputs are consumed in order by the report's prompts; actions not in the map
            // get none.
            for (const QString& typed : inputs.value(a->objectName()))
                prompter.input(typed);
            // Opening a saved report needs a file: the shipped OutsBal.rpt is copied into
            // SavedReports, and the file dialog, a date and a heading are answered.
            if (a->objectName() == "OpenSavedReports1") {
                QDir(globals::ServerHome).mkpath("SavedReports");
                const QString saved = QDir(globals::ServerHome).filePath("SavedReports/Balances.rpt");
                QFile::copy(QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/OutsBal.rpt"), saved);
                prompter.file(saved).input("13/04/2026").input("Harbour Conveyancing");
            }
            ASSERT_TRUE(a->isEnabled());
            a->trigger();
            // Events are processed so the report window has appeared before it is looked up.
            QCoreApplication::processEvents();
            auto* report = window<trust::Tfrm_Report>();
            ASSERT_NE(report, nullptr);
            EXPECT_TRUE(report->lastError().isEmpty()) << report->lastError().toStdString();
            ASSERT_NE(report->reportData(), nullptr);
            const report::ReportData& data = *report->reportData();
            if (a->objectName() == "OutstandingBalances1") {
                // Every ledger with money, and their total, as the rows give them.
                const test::OfficeBalances b = test::balancesOf(db.conn());
                qint64 nonZero = 0;
                for (const qint64 cents : b.ledgers)
                    nonZero += cents != 0;
                EXPECT_EQ(data.detailCount, nonZero);
                ASSERT_EQ(data.rowsOf(report::RowKind::Total).size(), 1);
                // The last column of the single total row must equal the total in cents.
                EXPECT_EQ(data.rowsOf(report::RowKind::Total).front().cents.back(), b.total);
            }
            if (a->objectName() == "OverdrawnAccounts1" || a->objectName() == "ZeroBalances1")
                EXPECT_EQ(data.detailCount, 0); // every file holds money
            if (a->objectName() == "ChequeRegister1")
                EXPECT_EQ(data.detailCount, 3); // 000101, EFT1 and the cancelled cheque
            if (a->objectName() == "BankDepositSlip1")
                EXPECT_EQ(data.detailCount, 0); // every deposit is banked: closing asks nothing
            closeWindows();
            expectNoSurprises();
        }
    }
}

void OfficeWeeks::everyLedgerAgreesWithItsRows()
{
    const test::OfficeBalances b = test::balancesOf(db.conn());
    command("LedgerEnquiry1");
    auto* enquiry = window<trust::Tfrm_LedgerEnquiry>();
    ASSERT_NE(enquiry, nullptr);
    for (auto it = b.ledgers.cbegin(); it != b.ledgers.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // Ledger keys are stored padded, so they are trimmed to what the user types.
        enquiry->ed_LENQNumber->setText(it.key().trimmed());
        // The Enter handler is called directly, as pressing Enter in the number field does.
        enquiry->ed_LENQNumberEnter();
        const int rows = enquiry->ledgerModel->rowCount();
        ASSERT_GT(rows, 0);
        // The running balance on the last row is the ledger's balance, compared in cents.
        EXPECT_EQ(enquiry->ledgerModel->balance(rows - 1).inCents(), it.value());
    }
    enquiry->btn_Exit->click();
    closeWindows();
    expectNoSurprises();
}

void OfficeWeeks::reconcileInBalance()
{
    // The last cheque out is presented; bank, cash book and ledgers agree.
    const QDate statementDate = clock.now().date();
    command("Reconciliation1");
    auto* r = window<trust::Tfrm_Reconcile>();
    ASSERT_NE(r, nullptr);
    r->setStatementDate(statementDate);
    r->PageControl1->setCurrentWidget(r->ts_UnclCheques);
    // Only cheque 000101 is left uncleared, and it is now presented.
    ASSERT_EQ(r->qry_Cheque->recordCount(), 1);
    ASSERT_TRUE(r->chequeModel->setData(r->chequeModel->index(0, r->chequeModel->columnOf("CLEAR")), Qt::Checked,
                                        Qt::CheckStateRole));
    r->PageControl1->setCurrentWidget(r->ts_Reconcile);
    // 25,740.40 less the 450.00 cheque now presented: bank, trust, ledgers and cash book all show
    // 25,290.40.
    r->ced_ActualBalance->setValue(25290.40);
    r->btn_Reconcile->click();
    EXPECT_EQ(prompter.lastText(), trust::kReconciledInBalance);
    for (ui::MoneyEdit* e : {r->ced_ClosingBalance, r->ced_TrustBalance, r->ced_TrustBalance2, r->ced_TotalLedgerBal,
                             r->ced_TotalCashBalance})
        EXPECT_EQ(e->value(), 25290.40) << e->objectName().toStdString();
    r->BitBtn5->click();
    ASSERT_NE(r->lastReport(), nullptr);
    printReport(r->lastReport(), "draft-reconciliation-2");
    r->btn_FinalRecReport->click();
    ASSERT_NE(r->lastReport(), nullptr);
    printReport(r->lastReport(), "final-reconciliation-2");
    r->btn_AcceptRecon->click();
    EXPECT_EQ(prompter.lastText(), trust::kAccepted);
    closeWindows();
    expectNoSurprises();
}

// What the weeks leave behind; a later step (a backup restored elsewhere,
// say) compares its own copy with balancesOf of this database.
void OfficeWeeks::thePositionLeft()
{
    const test::OfficeBalances b = test::balancesOf(db.conn());
    // 2529040 cents is 25,290.40, the figure both reconciliations reached.
    EXPECT_EQ(b.total, 2529040) << test::describe(b).toStdString();
    // Ledger keys are stored padded to ten characters.
    EXPECT_EQ(b.ledgers.value(QStringLiteral("         1")), 445125) << test::describe(b).toStdString();
    // The 10.00 receipted to H001 was paid out again by the interest run.
    EXPECT_EQ(b.ledgers.value(QStringLiteral("H001")), 0) << test::describe(b).toStdString();
    EXPECT_EQ(b.unpresentedCheques, 0) << test::describe(b).toStdString();
    EXPECT_EQ(b.unpresentedReceipts, 0) << test::describe(b).toStdString();
}

// The day ends in the maintenance program, started as the program starts
// it while Quillmar is open: a backup taken while the office still works,
// restored to a new file beside the live one, and the restored file checked
// with the Database Utility once the office has logged off. The restored file holds the position the live one does.
void OfficeWeeks::backupRestoredElsewhereAndChecked()
{
    // Reads the last statement date and balance from CONTROL; an empty list when no row is found.
    const auto bankFigures = [](const db::ConnectionPtr& c) {
        db::Transaction tx(c, db::TxKind::ReadCommitted);
        const QVariantList row =
            db::queryRows(tx, QStringLiteral("SELECT LASTSTATEMENTDATE, LASTSTATEMENTBALANCE FROM CONTROL")).value(0);
        tx.commit();
        return row;
    };
    const test::OfficeBalances live = test::balancesOf(db.conn());
    const QVariantList liveBank = bankFigures(db.conn());
    // The site secret written here also yields the support password of the day used below.
    const QString secret = QStringLiteral("the-office-site-secret");
    test::writeSiteSecret(secret);
    // The maintenance jobs write their logs into the short server-home folder.
    maint::setScheduleLogFolder(serverHome.filePath("logs"));

    maint::Tdm maintenanceDm;
    const std::unique_ptr<maint::Tfrm_Main> program = maint::startMaintenanceWindow(maintenanceDm);
    maint::Tfrm_Main& m = *program;
    ASSERT_TRUE(maintenanceDm.connected());
    expectNoSurprises();

    // A backup does not need the office out.
    m.PageControl1->setCurrentWidget(m.ts_Database);
    m.btn_QuickBackup->click();
    EXPECT_EQ(prompter.lastText(), "The backup has completed successfully");
    // The quick backup is written under the server home's dbSQLBackup folder as office.FBK.
    const QString backup = serverHome.filePath("dbSQLBackup/office.FBK");
    EXPECT_GT(QFileInfo(backup).size(), 0);

    // The restore window offers that backup; the database it restores to
    // is a new name, so the office may stay in.
    const QString restored = serverHome.filePath("restored.fdb");
    QString restoreLog;
    prompter.dialog([&](QDialog& d) {
        auto& r = dynamic_cast<maint::Tfrm_Restore&>(d);
        // The restore window's offered name, once resolved to a reachable file, is the backup just
        // taken.
        EXPECT_EQ(maint::reachableFile(r.rRestoreName->text()), backup);
        r.rDBName->setText(restored);
        r.btnRestore->click();
        restoreLog = r.Log->toPlainText();
        r.btn_Exit->click();
        return d.result();
    });
    m.btn_RestoreBackup->click();
    EXPECT_EQ(prompter.lastText(), "The restore has completed successfully") << restoreLog.toStdString();
    ASSERT_TRUE(QFileInfo::exists(restored));
    expectNoSurprises();

    // The Database Utility wants nobody else attached: with Quillmar still
    // open its guard counts the program and refuses before any password.
    m.BitBtn5->click();
    // The refusal is the only prompt, so no password was asked for.
    EXPECT_EQ(prompter.texts(), QStringList{"Please ask all other users to log off before using this option"});
    expectNoSurprises();
    // The office logs off (the program closes, and with it its connection;
    // the walk's own attachment goes too) and the utility opens.
    closeWindows();
    w->close();
    // After the program's own connection closes, the fixture's first attachment is detached so
    // nobody else is attached.
    db.detachFirst();
    // The password is derived from the site secret and today's date on the fixed clock.
    prompter.dialog(test::typeIntoPasswordEntry(maint::supportPasswordOfTheDay(secret, clock.now().date())));
    QString checkLog;
    prompter.dialog([&](QDialog& d) {
        auto& fix = dynamic_cast<maint::Tfrm_DatabaseFix&>(d);
        fix.fDBName->setText(restored);
        // repCopy is cleared before validating the restored file named above.
        fix.repCopy->setChecked(false);
        fix.chkRP[6]->setChecked(true); // Validate DB
        fix.btnRepair->click();
        checkLog = fix.Log->toPlainText();
        fix.btn_Exit->click();
        return d.result();
    });
    m.BitBtn5->click();
    EXPECT_EQ(prompter.lastText(), "Database Check/Fix complete!");
    EXPECT_TRUE(checkLog.contains("Job options: [Validate database]")) << checkLog.toStdString();
    EXPECT_FALSE(checkLog.contains("ERROR")) << checkLog.toStdString();
    expectNoSurprises();

    // The fixture's connection parameters are reused, with only the database changed to the
    // restored file.
    db::ConnectParams p = db.params();
    p.database = restored;
    const db::ConnectionPtr copy = db::Connection::attach(p);
    const test::OfficeBalances restoredPosition = test::balancesOf(copy);
    EXPECT_EQ(restoredPosition, live) << test::describe(restoredPosition).toStdString() << " against "
                                      << test::describe(live).toStdString();
    EXPECT_EQ(bankFigures(copy), liveBank);
    copy->detach();
    // The live database is as it was.
    const db::ConnectionPtr again = db.attachAnother();
    EXPECT_EQ(test::balancesOf(again), live);
    again->detach();
}

} // namespace

TEST_F(OfficeWeeks, ADayInTheOffice)
{
    // Reports come from the source tree and templates from the fake office's folder that
    // templatePath writes to.
    writeIni(QStringLiteral("[Directories]\nReportsDir=%1/reports/\nTemplateDir=%2\n")
                 .arg(QStringLiteral(QUILLMAR_SOURCE_DIR), templates()));
    // The short server home keeps the maintenance jobs' file names within their limit.
    setIni("QuillMAR", "ServerHome", serverHome.path());
    start();
    // Each step is a name for SCOPED_TRACE and a member function, run in this order on the one
    // database.
    const std::pair<const char*, void (OfficeWeeks::*)()> steps[] = {
        {"the Easy Setup Assistant", &OfficeWeeks::setUpTheOffice},
        {"letter templates", &OfficeWeeks::addLetterTemplates},
        {"a new file, its client, notes and a letter", &OfficeWeeks::newFileWithClientNotesAndLetter},
        {"receipt, cheque and journal on the file", &OfficeWeeks::trustPageDay},
        {"holding accounts", &OfficeWeeks::holdingAccounts},
        {"bulk entry and a cancelled payment", &OfficeWeeks::bulkEntryAndACancelledPayment},
        {"the deposit slip", &OfficeWeeks::depositSlip},
        {"the bank reconciliation", &OfficeWeeks::reconcile},
        {"interest and fee runs", &OfficeWeeks::interestAndFeeRuns},
        {"statements", &OfficeWeeks::statements},
        {"every report", &OfficeWeeks::everyReport},
        {"every ledger", &OfficeWeeks::everyLedgerAgreesWithItsRows},
        {"a reconciliation in balance", &OfficeWeeks::reconcileInBalance},
        {"the position left", &OfficeWeeks::thePositionLeft},
        {"backup, restore to a new file and check", &OfficeWeeks::backupRestoredElsewhereAndChecked},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        (this->*step)();
        // Later steps build on earlier ones, so a fatal failure ends the walk.
        if (HasFatalFailure())
            return;
    }
}
