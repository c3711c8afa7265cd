// A new office's first day, started where a new user starts: the settings
// and folders written by scripts/office-settings.sh (the script run.sh uses),
// a database made by quillmar-createdb with the shipped templates, and the
// program's own windows. The office takes the Easy Setup Assistant's
// proposals, posts and prints a receipt and a cheque dated today from the
// shipped templates, writes a letter from a shipped precedent, test-runs
// interest and finds its report, and backs up from the maintenance program;
// the backup restored holds the same position.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "core/window_registry.h"
#include "engine/opening_balances.h"
#include "maintenance/backup_windows.h"
#include "maintenance/job_runner.h"
#include "maintenance/main_window.h"
#include "maintenance/maintenance_commands.h"
#include "maintenance/maintenance_data_module.h"
#include "platform/db/firebird.h"
#include "platform/ini/ini_file.h"
#include "platform/office/docx_package.h"
#include "platform/print/folder_print_sink.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/money_edit.h"
#include "support/fake_office_print_services.h"
#include "support/key_input.h"
#include "support/main_form_fixture.h"
#include "support/office_balances.h"
#include "support/trust_page_steps.h"
#include "support/recording_shell_opener.h"
#include "support/widget_answers.h"
#include "trust/accounting_maint_window.h"
#include "files/client_page.h"
#include "files/file_window.h"
#include "trust/interest_wizard.h"
#include "letters/letter_audit_dialog.h"
#include "files/letters_page.h"
#include "printing/print_services.h"
#include "admin/register_program_windows.h"
#include "admin/setup_assistant.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;

namespace {

const QDate kFirstDay(2026, 4, 14);

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FirstDay : test::MainFormFixture {
    // Short folders: the maintenance jobs' file names hold at most 255 characters.
    QTemporaryDir data{QDir::tempPath() + "/qm-XXXXXX"};
    QTemporaryDir printed;
    QString database;
    db::ConnectionPtr office;  // the walk's own look at the office database
    std::unique_ptr<print::FolderPrintSink> sink;
    std::unique_ptr<test::FakeOfficePrintServices> services;
    FixedClock clock{QDateTime(kFirstDay, QTime(9, 0))};
    RecordingShellOpener shell;

    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        Clock::install(&clock);
        ShellOpener::install(&shell);
        registerProgramWindows();
        // Cheques and receipts go to the raw-print folder; Word work to a fake
        // office; template names are found as the program finds them.
        sink = std::make_unique<print::FolderPrintSink>(printed.path());
        services = std::make_unique<test::FakeOfficePrintServices>(*sink);
        services->services.mapPath = &trust::mapTemplatePath;
        trust::installProgramPrintServices(&services->services);
        database = data.filePath("QUILLMARFB.FDB");
    }
    void TearDown() override
    {
        if (w)
            closeWindows();
        if (office)
            office->detach();
        maint::setScheduleLogFolder({});
        trust::installProgramPrintServices(nullptr);
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
        ShellOpener::install(nullptr);
        Clock::install(nullptr);
    }

    // What a fresh installation runs: the settings script, then the tool
    // that makes the database.
    void install()
    {
        QProcess settings;
        settings.start("bash", {QStringLiteral(QUILLMAR_SOURCE_DIR) + "/scripts/office-settings.sh", data.path(),
                                iniDir(), database});
        ASSERT_TRUE(settings.waitForFinished(60000));
        ASSERT_EQ(settings.exitCode(), 0) << settings.readAllStandardError().toStdString();

        QProcess createdb;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLMAR_INI_DIR", iniDir());
        env.insert("QUILLMAR_ADMIN_PASSWORD", test::kAdminPassword);
        createdb.setProcessEnvironment(env);
        createdb.start(QStringLiteral(QUILLMAR_CREATEDB), {database});
        ASSERT_TRUE(createdb.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(createdb.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(createdb.readAllStandardError());
        ASSERT_EQ(createdb.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();  // every shipped precedent was read in whole
        EXPECT_TRUE(out.contains("Letter precedents from")) << out.toStdString();

        db::ConnectParams p;
        p.database = database;
        office = db::Connection::attach(p);
    }

    QVariant value(const QString& query, const QVariantList& params = {})
    {
        db::Transaction tx(office, db::TxKind::ReadCommitted);
        const QVariant v = db::queryValue(tx, query, params);
        tx.commit();
        return v;
    }
    QString ini(const QString& section, const QString& key)
    {
        return IniFile(QDir(iniDir()).filePath("QUILLMAR.INI")).readString(section, key);
    }

    void expectNoSurprises()
    {
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        EXPECT_TRUE(prompter.done()) << "a scripted answer was left unused";
        for (const auto& p : prompter.prompts)
            EXPECT_FALSE(p.kind == ScriptedPrompter::Kind::Message && p.type == MsgType::Error) << p.text.toStdString();
        prompter.clear();
    }
    // The one job printed for `printer` in the raw-print folder.
    QByteArray jobFor(const QString& printer)
    {
        const QStringList jobs = QDir(printed.path()).entryList({"*-" + printer + "-*.prn"}, QDir::Files);
        EXPECT_EQ(jobs.size(), 1) << printer.toStdString() << ": " << jobs.join(", ").toStdString();
        return fileBytes(printed.filePath(jobs.value(0)));
    }

    void theInstallation();
    void theSetupAssistantsProposals();
    trust::Tfrm_Transaction* aNewFileWithItsClient();
    void receiptAndChequePrinted(trust::Tfrm_Transaction* file);
    void aLetterFromAShippedPrecedent(trust::Tfrm_Transaction* file);
    void theInterestTestRun();
    void aQuickBackupRestored();

    QString fileNumber;
};

void FirstDay::theInstallation()
{
    // Every folder either program derives from the settings is there.
    const QString home = ini("QuillMAR", "ServerHome");
    EXPECT_EQ(QDir(home).absolutePath(), QDir(data.path()).absolutePath());
    for (const char* folder : {"dbSQLBackup", "dbSQLArchive", "Backup", "upgrade", "utils", "downloads", "uploads",
                               "SavedReports", "TrainingMovies", "temp", "reports", "templates", "templates/Letters"})
        EXPECT_TRUE(QFileInfo(data.filePath(folder)).isDir()) << folder;
    EXPECT_EQ(ini("Directories", "ReportsDir"), data.path() + "/reports/");
    EXPECT_EQ(ini("Directories", "TemplateDir"), data.path() + "/templates/");
    EXPECT_EQ(ini("QuillMAR", "ServerPath"), database);
    EXPECT_TRUE(QFileInfo::exists(data.filePath("reports/Statement.rpt")));
    EXPECT_TRUE(QFileInfo::exists(data.filePath("templates/ChqPrtTxtTemplate.txt")));

    // The precedents of the shipped letter group, every field matched.
    EXPECT_EQ(value("SELECT TEMPLATESUBDIRECTORY FROM LGROUP WHERE GROUPDESCRIPTION = 'Letters'").toString(), "Letters");
    EXPECT_EQ(value("SELECT COUNT(*) FROM LETTER WHERE LETTERGROUP = 'Letters'").toInt(), 3);
    EXPECT_EQ(value("SELECT LETTERTEMPLATENAME FROM LETTER WHERE LETTERNAME = 'Welcome Letter'").toString(),
              "WelcomeLetter.docx");
    EXPECT_EQ(value("SELECT SUM(NOSKIPS) FROM LETTER").toInt(), 0);
    EXPECT_GT(value("SELECT COUNT(*) FROM LVARS L JOIN LETTER T ON T.LETTERNUMBER = L.LETTERNUMBER "
                    "WHERE T.LETTERNAME = 'Welcome Letter'")
                  .toInt(),
              10);
}

void FirstDay::theSetupAssistantsProposals()
{
    prompter.dialog(test::logonAs(QStringLiteral("Administrator"))).answer(BtnYes);
    w->show();
    w->FormActivate();
    auto* a = window<trust::Tfrm_SetupAssistant>();
    ASSERT_NE(a, nullptr);
    using Page = trust::Tfrm_SetupAssistant::Page;
    auto field = [a](const char* column) { return static_cast<QLineEdit*>(a->controlField(QLatin1String(column))); };
    // Next until the page: a page that keeps the assistant where it is (it
    // refused what was typed) ends the walk with what it said.
    auto go = [a, this](int page) {
        for (int before = -1; a->currentPage() < page && a->btn_Next->isEnabled() && a->currentPage() != before;) {
            before = a->currentPage();
            a->btn_Next->click();
        }
        ASSERT_EQ(a->currentPage(), page) << "the assistant stayed on its page " << a->currentPage() << ": "
                                          << prompter.lastText().toStdString();
    };
    // The shipped template under the shared home folder, or its bare name
    // (found in the templates folder) when that path is wider than the
    // setting's 60 characters.
    const auto proposed = [this](const QString& name) {
        // The home folder is one of this machine: the template in its templates folder.
        const QString path = ini("QuillMAR", "ServerHome") + "templates/" + name;
        return path.size() <= 60 ? path : name;
    };
    auto typeInto = [](QLineEdit* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        emit edit->textEdited(text);
    };

    // A workstation without a printer names the two it will print to (the
    // jobs go to the raw-print folder), and takes the text templates the
    // assistant proposes.
    go(Page::SelectPrinters);
    typeInto(field("CHEQUEPRINTER"), "Cheques");
    typeInto(field("RECEIPTPRINTER"), "Receipts");
    go(Page::ChequePrinting);
    a->dbcbx_ChequeTxt->click();
    EXPECT_EQ(a->dbed_CheqTxtTemplate->text(), proposed("ChqPrtTxtTemplate.txt"));
    // The test cheque prints from the shipped template.
    prompter.answer(BtnYes);  // stationery loaded
    a->btn_TestChequeTemplate->click();
    const QByteArray testCheque = jobFor("Cheques");
    EXPECT_TRUE(testCheque.contains("Pay Test Payee")) << testCheque.toStdString();
    QDir(printed.path()).removeRecursively();
    QDir().mkpath(printed.path());
    go(Page::ReceiptPrinting);
    a->dbcbx_ReceiptTxt->click();
    EXPECT_EQ(a->dbed_ReceiptTemplateTxt->text(), proposed("RecPrtTxtTemplate.txt"));

    // The last reconciliation proposed is last month's end, and the page says
    // what Commit locks.
    go(Page::Reconcile);
    EXPECT_EQ(a->dte_StatementDate->date(), QDate(2026, 3, 31));
    const auto* lock = a->findChild<QLabel*>("lbl_ReconciliationLock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->text(), trust::kReconciliationLockText);
    a->btn_Commit->click();
    EXPECT_EQ(a->currentPage(), Page::Congratulations);
    a->btn_Close->click();
    closeWindows();
    expectNoSurprises();
    EXPECT_EQ(value("SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), 2);
    EXPECT_EQ(value("SELECT LASTSTATEMENTDATE FROM CONTROL").toDate(), QDate(2026, 3, 31));
}

trust::Tfrm_Transaction* FirstDay::aNewFileWithItsClient()
{
    clock.set(QDateTime(kFirstDay, QTime(10, 0)));
    command("FileNewItem");
    trust::Tfrm_Transaction* file = trust::Tfrm_Transaction::current();
    if (!file)
        return nullptr;
    fileNumber = transaction::CurrentFileNo;
    file->PageControl1->setCurrentIndex(int(trust::FilePage::Client));
    trust::ClientPage* clients = trust::ClientPage::of(*file);
    EXPECT_NE(clients, nullptr);
    if (!clients)
        return nullptr;
    // A new office has no transaction types: the question still names what it makes.
    prompter.answer(BtnYes);
    clients->btn_VendorNew->click();
    EXPECT_EQ(prompter.lastText(), "Do you wish to create a new Client? ");
    test::typeText(clients->dbed_VSurname, "Okafor");
    test::typeText(clients->dbed_VGNames, "Ada");
    test::typeText(clients->dbed_VAddr1, "9 Pier Road");
    expectNoSurprises();
    return file;
}

void FirstDay::receiptAndChequePrinted(trust::Tfrm_Transaction* file)
{
    file->PageControl1->setCurrentIndex(int(trust::FilePage::Trust));
    trust::TrustPage* page = trust::TrustPage::of(*file);
    ASSERT_NE(page, nullptr);

    // A receipt and a cheque dated today: the day after the locked period.
    test::receiptDepositAndPrint(page, prompter);
    test::paySearchFeeAndPrint(page, prompter);
    expectNoSurprises();

    EXPECT_EQ(value("SELECT CAST(RDATETIME AS DATE) FROM RECEIPT").toDate(), kFirstDay);
    EXPECT_EQ(value("SELECT CAST(DATETIME AS DATE) FROM CHEQUE WHERE REF = '000101'").toDate(), kFirstDay);

    // The shipped templates, filled: each placeholder takes the blank in
    // front of it, so the value follows its label after one blank.
    const QString number = fileNumber.trimmed();
    const QByteArray cheque = jobFor("Cheques");
    for (const QByteArray& expected :
         {QByteArray("Date ") + kFirstDay.toString("dd/MM/yyyy").toLatin1(), QByteArray("Cheque No 000101"),
          QByteArray("Pay Searches Pty Ltd"), QByteArray("The sum of four hundred and fifty dollars only"),
          QByteArray("$ 450.00"), QByteArray("For Title searches"),
          QByteArray("  *****  *****  *****  *****  FOUR   FIVE   ZERO "), QByteArray("cents 00"),
          QByteArray("Okafor")})
        EXPECT_TRUE(cheque.contains(expected)) << expected.toStdString() << "\n" << cheque.toStdString();
    EXPECT_TRUE(cheque.contains(QByteArray(" ") + number.toLatin1())) << cheque.toStdString();
    EXPECT_FALSE(cheque.contains("(")) << "a placeholder left unfilled:\n" << cheque.toStdString();
    EXPECT_TRUE(cheque.endsWith("\f"));

    const QByteArray receipt = jobFor("Receipts");
    for (const QByteArray& expected :
         {QByteArray("Date ") + kFirstDay.toString("dd-MM-yyyy").toLatin1(), QByteArray("Received from Ada Okafor"),
          QByteArray("twenty thousand dollars only"), QByteArray("Drawer Ada Okafor"),
          QByteArray("Particulars Deposit on purchase"), QByteArray("Paid by       Cheque"),
          QByteArray("BSB      082-001")})
        EXPECT_TRUE(receipt.contains(expected)) << expected.toStdString() << "\n" << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("20,000.00")) << receipt.toStdString();
    EXPECT_FALSE(receipt.contains("(")) << "a placeholder left unfilled:\n" << receipt.toStdString();
    EXPECT_FALSE(value("SELECT DATEPRINTED FROM CHEQUE WHERE REF = '000101'").isNull());
}

void FirstDay::aLetterFromAShippedPrecedent(trust::Tfrm_Transaction* file)
{
    file->PageControl1->setCurrentIndex(int(trust::FilePage::Letters));
    trust::LettersPage* letters = trust::LettersPage::of(*file);
    ASSERT_NE(letters, nullptr);
    const auto found = letters->TV->findItems("Welcome Letter", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    letters->TV->setCurrentItem(found.first());
    prompter.dialog([](QDialog& d) {
        dynamic_cast<trust::TDlg_LetterAudit&>(d).btn_Save->click();
        return d.result();
    });
    letters->btn_CreateLetter->click();
    expectNoSurprises();
    ASSERT_EQ(value("SELECT COUNT(*) FROM LASSIGN WHERE FILENO = ?", {fileNumber}).toInt(), 1);
    EXPECT_EQ(value("SELECT LETTERNAME FROM LASSIGN WHERE FILENO = ?", {fileNumber}).toString(), "Welcome Letter");
    // The letter holds the file's client, merged into the shipped template.
    const QByteArray stored = value("SELECT LETTER FROM LASSIGN WHERE FILENO = ?", {fileNumber}).toByteArray();
    const auto package = office::DocxPackage::fromBytes(stored);
    ASSERT_TRUE(package.has_value());
    const QByteArray xml = package->part("word/document.xml");
    EXPECT_TRUE(xml.contains("Okafor")) << xml.left(2000).toStdString();
    EXPECT_TRUE(xml.contains("9 Pier Road")) << xml.left(2000).toStdString();
    EXPECT_FALSE(xml.contains("(Client LastName)"));
}

void FirstDay::theInterestTestRun()
{
    // The holding accounts the run debits and credits.
    command("HoldingAccounts1");
    auto* accounts = window<trust::Tfrm_AccountingMaint>();
    ASSERT_NE(accounts, nullptr);
    for (const char* name : {"Interest received", "Interest remainder"}) {
        accounts->btn_Add->click();
        accounts->dbed_ShortName->setText(name);
        accounts->btn_Save->click();
    }
    accounts->btn_Exit->click();
    closeWindows();
    expectNoSurprises();

    command("InterestCreation1");
    auto* interest = window<trust::Tfrm_InterestWizard>();
    ASSERT_NE(interest, nullptr);
    interest->btn_Add->click();
    interest->dbed_InterestName->setText("April");
    interest->dbed_Narration->setText("Interest for April");
    interest->ced_InterestRate->setValue(1);
    test::chooseStartingWith(interest->dbcbo_HoldingAcc, "H001");
    interest->btn_Save->click();
    interest->btn_Next->click();
    test::chooseStartingWith(interest->dbcbo_SelectInterest, "April");
    interest->dbdte_StartDate->setDate(kFirstDay);
    interest->dbdte_EndDate->setDate(kFirstDay.addDays(1));
    interest->dbdte_DateStamp->setDate(kFirstDay);
    interest->ced_TotalInterest->setValue(10);
    interest->ced_VerifyInterest->setValue(10);
    test::chooseStartingWith(interest->dbcbo_HoldingBalance, "H002");
    shell.opened.clear();
    prompter.answer(BtnYes);
    interest->btn_TestProcess->click();
    EXPECT_EQ(prompter.texts(), QStringList{"About to Test Process Interest Payments (Test only nothing will be posted!)"});
    expectNoSurprises();

    // Its report lies in the saved reports under the office's home folder,
    // and is opened by its absolute path.
    const QString report = QDir(data.path()).filePath("SavedReports/TIPost.txt");
    EXPECT_GT(QFileInfo(report).size(), 0);
    ASSERT_EQ(shell.opened.size(), 1);
    EXPECT_EQ(QFileInfo(shell.opened[0]).canonicalFilePath(), QFileInfo(report).canonicalFilePath());
    EXPECT_TRUE(QFileInfo(shell.opened[0]).isAbsolute()) << shell.opened[0].toStdString();
    EXPECT_EQ(value("SELECT COUNT(*) FROM INTERESTPAYMENTS").toInt(), 0);
    interest->btn_Close->click();
    closeWindows();
}

void FirstDay::aQuickBackupRestored()
{
    const test::OfficeBalances live = test::balancesOf(office);
    maint::setScheduleLogFolder(data.filePath("upgrade"));
    maint::Tdm maintenanceDm;
    const std::unique_ptr<maint::Tfrm_Main> program = maint::startMaintenanceWindow(maintenanceDm);
    maint::Tfrm_Main& m = *program;
    ASSERT_TRUE(maintenanceDm.connected());
    expectNoSurprises();

    m.PageControl1->setCurrentWidget(m.ts_Database);
    m.btn_QuickBackup->click();
    EXPECT_EQ(prompter.lastText(), "The backup has completed successfully");
    const QStringList backups = QDir(data.filePath("dbSQLBackup")).entryList({"*.FBK", "*.fbk"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    const QString backup = data.filePath("dbSQLBackup/" + backups[0]);
    EXPECT_GT(QFileInfo(backup).size(), 0);
    expectNoSurprises();

    const QString restored = data.filePath("restored.fdb");
    QString restoreLog;
    prompter.dialog([&](QDialog& d) {
        auto& r = dynamic_cast<maint::Tfrm_Restore&>(d);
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

    db::ConnectParams p;
    p.database = restored;
    const db::ConnectionPtr copy = db::Connection::attach(p);
    const test::OfficeBalances restoredPosition = test::balancesOf(copy);
    EXPECT_EQ(restoredPosition, live) << test::describe(restoredPosition).toStdString() << " against "
                                      << test::describe(live).toStdString();
    db::Transaction tx(copy, db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LASSIGN").toInt(), 1);
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LETTER").toInt(), 3);
    tx.commit();
    copy->detach();
}

} // namespace

TEST_F(FirstDay, FromTheInstalledSettings)
{
    install();
    if (HasFatalFailure())
        return;
    start();
    SCOPED_TRACE("first day");
    theInstallation();
    theSetupAssistantsProposals();
    if (HasFatalFailure())
        return;
    trust::Tfrm_Transaction* file = aNewFileWithItsClient();
    ASSERT_NE(file, nullptr);
    receiptAndChequePrinted(file);
    if (HasFatalFailure())
        return;
    aLetterFromAShippedPrecedent(file);
    if (HasFatalFailure())
        return;
    command("FileSaveItem");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    theInterestTestRun();
    if (HasFatalFailure())
        return;
    aQuickBackupRestored();
}
