// The supervisor options, the workstation options and About, driven through
// their controls on a fresh database, with another workstation posting on a
// second attachment.
#include "core/globals.h"
#include "support/templates_folder.h"
#include "core/help_about_dialog.h"
#include "core/program_version.h"
#include "admin/supervisor_form.h"
#include "core/user_options_dialog.h"
#include "engine/posting_transaction.h"
#include "platform/db/control_lock.h"
#include "support/key_input.h"
#include "support/main_form_fixture.h"
#include "support/recording_shell_opener.h"
#include "support/sample_postings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace qm;

namespace {

// File numbers are stored right-aligned in ten characters.
const QString kFile = QStringLiteral("       123");
// Fixed posting time for the other workstation's receipts.
const QDateTime kAt(QDate(2024, 7, 1), QTime(10, 0));

// Fixture. The main window fixture plus a second attachment. Members start in declaration order,
// so otherConn exists before theirs is built on it.
struct SupervisorWindow : test::MainFormFixture {
    db::ConnectionPtr otherConn = db.attachAnother();
    // A snapshot transaction standing for another workstation; each receipt in this test is posted
    // through it.
    db::Transaction theirs{otherConn, db::TxKind::Snapshot}; // another workstation

    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        writeIni();
        // The window reads the current user from this global; the Administrator is the one the
        // user page refuses to delete.
        globals::CurrentUser = QStringLiteral("Administrator");
        // One open file for the other workstation's receipts to post against.
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, MAINVLASTNAME) VALUES (?, 'Open', 'Smith')", {kFile});
    }

    // The page argument names the tab to open on; empty keeps the default tab.
    std::unique_ptr<Tfrm_Supervisor> open(const QString& page = {})
    {
        return std::make_unique<Tfrm_Supervisor>(db.conn(), page);
    }

    // The other workstation's receipt; the waits of its attempts at CONTROL are recorded.
    trust::PostingOutcome theyPostAReceipt(std::vector<int>* waits = nullptr)
    {
        trust::ReceiptPosting r = test::sampleReceipt(kFile, kAt, 10);
        // Each wait the posting asks for goes to the lambda, which records it instead of sleeping.
        // run returns the outcome.
        trust::PostingTransaction t(theirs, trust::ReceiptPosting::texts());
        t.waitWith([waits](int ms) {
            if (waits)
                waits->push_back(ms);
        });
        return t.run([&](trust::PostingContext& c) { r.write(c); });
    }

    // Selects the old text first so typing replaces it, and types by keystrokes so the edit's
    // signals fire as they would for a user.
    static void typeInto(QWidget* field, const QString& text)
    {
        auto* e = qobject_cast<QLineEdit*>(field);
        ASSERT_NE(e, nullptr);
        e->selectAll();
        test::typeText(e, text);
    }

    // Each box index is clicked once, so it toggles from its state when the add starts.
    void addUserThroughThePage(Tfrm_Supervisor& f, const QString& name, const QString& password,
                               std::initializer_list<int> boxes)
    {
        f.btnUserAdd->click();
        typeInto(f.dbed_UserName, name);
        typeInto(f.dbed_Password, password);
        for (int i : boxes)
            f.cb_Access[i]->click();
        f.btnUserSave->click();
    }
};

} // namespace

TEST_F(SupervisorWindow, AStaleCopyNeverMovesTheCountersBack)
{
    // Each way of leaving, and whether it closes the window: Save keeps it open, Exit and the
    // close box close it.
    const struct {
        const char* how;
        std::function<void(Tfrm_Supervisor&)> leave;
        bool closes;
    } cases[] = {
        {"Save", [](Tfrm_Supervisor& f) { Tfrm_Supervisor::saveButton(f.ts_CompanyDetails)->click(); }, false},
        {"Exit", [](Tfrm_Supervisor& f) { Tfrm_Supervisor::exitButton(f.ts_SystemControls)->click(); }, true},
        {"close box", [](Tfrm_Supervisor& f) { f.close(); }, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto f = open("ts_CompanyDetails");
        f->show();
        // The user page commits the window's transaction: CONTROL is free
        // and another workstation posts.
        f->PageControl1->setCurrentWidget(f->ts_UserDefinition);
        // A new user name per case, so no save is refused for a duplicate name.
        addUserThroughThePage(*f, QStringLiteral("User%1").arg(++n), "pw", {0});
        ASSERT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
        ASSERT_EQ(theyPostAReceipt(), trust::PostingOutcome::Posted);
        const int seqNo = value("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt();
        const int receiptNo = value("SELECT LASTRECEIPTNO FROM CONTROL").toInt();
        // Each case's posting advances the receipt counter by one, so it equals the case number.
        ASSERT_EQ(receiptNo, n);

        typeInto(f->controlField("COMPANYNAME"), QStringLiteral("Office %1").arg(n));
        // Only the typed column counts as edited, so leaving writes COMPANYNAME and leaves the
        // counters as the other workstation posted them.
        EXPECT_EQ(f->editedColumns(), QStringList{"COMPANYNAME"});
        c.leave(*f);
        EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
        EXPECT_EQ(f->isVisible(), !c.closes);
        EXPECT_EQ(value("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt(), seqNo);
        EXPECT_EQ(value("SELECT LASTRECEIPTNO FROM CONTROL").toInt(), receiptNo);
        EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), QStringLiteral("Office %1").arg(n));
        // Destroys the window before the next case opens another.
        f.reset();
    }
}

TEST_F(SupervisorWindow, WhileOpenItHoldsControlAgainstPostings)
{
    // Opening the window takes CONTROL.
    auto f = open();
    std::vector<int> waits;
    // The posting gives up with LockUnavailable after its attempts.
    EXPECT_EQ(theyPostAReceipt(&waits), trust::PostingOutcome::LockUnavailable);
    EXPECT_EQ(waits, (std::vector<int>{500, 500})); // three attempts
    Tfrm_Supervisor::saveButton(f->ts_CompanyDetails)->click(); // a save takes it again
    EXPECT_EQ(theyPostAReceipt(), trust::PostingOutcome::LockUnavailable);
    // Exit releases the row, and the posting then goes through.
    Tfrm_Supervisor::exitButton(f->ts_CompanyDetails)->click();
    EXPECT_EQ(theyPostAReceipt(), trust::PostingOutcome::Posted);
}

TEST_F(SupervisorWindow, SystemControlsShowAndSaveWhatTheColumnsHold)
{
    // Stored values the page must show, with auto numbering on and last file number 40.
    sql("UPDATE CONTROL SET RECONCILIATIONPERIOD = 'W', STATENAME = 'Province', AUTOFILENUMBER = 'T', "
        "LASTFILENO = 40");
    // A stored receipt numbered 17, the floor for the last receipt number.
    sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER) VALUES ('17', ?)", {kFile});
    auto f = open("ts_SystemControls");
    EXPECT_EQ(f->PageControl1->currentWidget(), f->ts_SystemControls);
    EXPECT_EQ(f->cbo_ReconciliationPeriod->currentText(), "Weekly");
    // The state label follows STATENAME instead of a fixed caption.
    EXPECT_EQ(f->lbl_StateDefault->text(), "Province");
    // The start number stays disabled with auto numbering on.
    EXPECT_FALSE(f->dbed_StartAutoNumberingAt->isEnabled());

    // Unticking auto numbering empties the last file number.
    f->dbcbo_AutoFileNumbering->click();
    EXPECT_EQ(f->dbed_StartAutoNumberingAt->text(), "");
    // A receipt number below one already printed is refused, naming it, and nothing is saved.
    typeInto(f->controlField("LASTRECEIPTNO"), "16");
    Tfrm_Supervisor::saveButton(f->ts_SystemControls)->click();
    EXPECT_EQ(prompter.lastText(),
              "The Last Receipt Number Printed cannot be less than 17, the highest receipt number already stored");
    // The refused save stored nothing, so LASTFILENO is still 40.
    EXPECT_EQ(value("SELECT LASTFILENO FROM CONTROL").toInt(), 40);
    typeInto(f->controlField("LASTRECEIPTNO"), "17");
    f->cbo_ReconciliationPeriod->setCurrentText("Monthly");
    Tfrm_Supervisor::saveButton(f->ts_SystemControls)->click();
    EXPECT_EQ(value("SELECT LASTRECEIPTNO FROM CONTROL").toInt(), 17);
    // Once the receipt number passes the check, the save stores it, empties LASTFILENO and sets
    // AUTOFILENUMBER to F.
    EXPECT_TRUE(value("SELECT LASTFILENO FROM CONTROL").isNull());
    EXPECT_EQ(value("SELECT AUTOFILENUMBER FROM CONTROL").toString(), "F");
    EXPECT_EQ(value("SELECT RECONCILIATIONPERIOD FROM CONTROL").toString(), "W"); // not chosen: not written
    // Emitting activated marks Monthly as chosen, so the next save writes M.
    emit f->cbo_ReconciliationPeriod->activated(f->cbo_ReconciliationPeriod->currentIndex());
    Tfrm_Supervisor::saveButton(f->ts_SystemControls)->click();
    EXPECT_EQ(value("SELECT RECONCILIATIONPERIOD FROM CONTROL").toString(), "M");
    f->cbo_ReconciliationPeriod->setCurrentText("(Select Period)");
    // Choosing the placeholder at index 0 writes nothing, so M stays.
    emit f->cbo_ReconciliationPeriod->activated(0);
    Tfrm_Supervisor::saveButton(f->ts_SystemControls)->click();
    EXPECT_EQ(value("SELECT RECONCILIATIONPERIOD FROM CONTROL").toString(), "M");

    f->PageControl1->setCurrentWidget(f->ts_CompanyDetails);
    // The company page's fourth address label also follows STATENAME, while the first keeps its
    // default caption.
    EXPECT_EQ(f->lbl_Address[3]->text(), "Province");
    EXPECT_EQ(f->lbl_Address[0]->text(), "Address 1");
    Tfrm_Supervisor::exitButton(f->ts_CompanyDetails)->click();
}

TEST_F(SupervisorWindow, PrintingPairsHoldByKeyboardAndTemplatesOpenOnlyIfDocuments)
{
    // Starts with the text kind ticked and laser unticked.
    sql("UPDATE CONTROL SET CHEQUEPRTTEXT = 'T', CHEQUEPRTLASERINK = 'F'");
    RecordingShellOpener shell;
    // Records what would be opened by the shell instead of opening it; removed at the end of the
    // test.
    ShellOpener::install(&shell);
    auto f = open("ts_Printers");
    // Space on the laser box ticks it and unticks text; the text template edit (1) and the laser
    // one (3) swap enabled.
    test::pressKey(f->dbcbx_ChequeLaser, Qt::Key_Space, " ");
    EXPECT_TRUE(f->dbcbx_ChequeLaser->isChecked());
    EXPECT_FALSE(f->dbcbx_ChequeTxt->isChecked());
    EXPECT_FALSE(f->LMDFileOpenEdit1->isEnabled());
    EXPECT_TRUE(f->LMDFileOpenEdit3->isEnabled());
    test::pressKey(f->dbcbx_ChequeTxt, Qt::Key_Space, " ");
    EXPECT_TRUE(f->dbcbx_ChequeTxt->isChecked());
    EXPECT_FALSE(f->dbcbx_ChequeLaser->isChecked());
    EXPECT_TRUE(f->LMDFileOpenEdit1->isEnabled());
    EXPECT_FALSE(f->LMDFileOpenEdit3->isEnabled());
    // Both kind columns count as edited after the two key presses.
    EXPECT_EQ(f->editedColumns(), (QStringList{"CHEQUEPRTLASERINK", "CHEQUEPRTTEXT"}));

    const QString program = iniDir() + "/cheque.sh";
    const QString document = iniDir() + "/cheque.txt";
    // Creates both files empty, so only their kind, not their content, decides what is opened.
    for (const QString& p : {program, document}) {
        QFile file(p);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Typed by their bare names, found in the templates folder.
    const test::TemplatesFolder templates(iniDir());
    // A missing file and a program are not opened; only the document reaches the shell, by its
    // full path.
    for (const QString& name : {QStringLiteral("missing.txt"), QStringLiteral("cheque.sh"), QStringLiteral("cheque.txt")}) {
        prompter.clear();
        typeInto(f->LMDFileOpenEdit1, name);
        f->btn_ModifyChequeTemplate->click();
    }
    EXPECT_EQ(shell.opened, QStringList{document});
    Tfrm_Supervisor::exitButton(f->ts_Printers)->click();
    // Exit stores the last name typed as typed: the bare name.
    EXPECT_EQ(value("SELECT CHEQUETEMPLATETEXT FROM CONTROL").toString(), "cheque.txt");
    ShellOpener::install(nullptr);
}

TEST_F(SupervisorWindow, UserPageKeepsRightsAndPasswords)
{
    auto f = open("ts_UserDefinition");
    // The page starts with nothing being added or edited, so Save and the name field are off.
    EXPECT_FALSE(f->btnUserSave->isEnabled());
    EXPECT_FALSE(f->dbed_UserName->isEnabled());
    EXPECT_EQ(f->dbed_Password->echoMode(), QLineEdit::Password);

    addUserThroughThePage(*f, "Jane", "pw", {0, 2});
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
    // Boxes 0 and 2 give 1 in positions 0 and 2, and the stored value is padded with spaces.
    EXPECT_EQ(value("SELECT ACCESSLEVELS FROM LUSER WHERE USERNAME = 'Jane'").toString(), "10100               ");
    EXPECT_EQ(f->DBLookupCombo1->currentText(), "Jane");
    // After a save the password field is emptied, not refilled from the table.
    EXPECT_TRUE(f->dbed_Password->text().isEmpty());

    // The same name again is refused and the page stays in adding.
    addUserThroughThePage(*f, "Jane", "pw", {});
    EXPECT_EQ(prompter.lastText(), "The User Name Jane is already in use, please choose another");
    // The refused save leaves the page adding; Cancel ends that.
    EXPECT_TRUE(f->btnUserSave->isEnabled());
    f->btn_UserCancel->click();

    // The Administrator keeps every right whatever the boxes say.
    f->DBLookupCombo1->setCurrentIndex(f->DBLookupCombo1->findText("Administrator"));
    // activated is emitted so the page loads the selected user.
    emit f->DBLookupCombo1->activated(f->DBLookupCombo1->currentIndex());
    f->btnUserEdit->click();
    for (QCheckBox* c : f->cb_Access)
        if (c->isChecked())
            c->click();
    f->btnUserSave->click();
    EXPECT_EQ(value("SELECT ACCESSLEVELS FROM LUSER WHERE USERNAME = 'Administrator'").toString(), "11111");
    for (QCheckBox* c : f->cb_Access)
        EXPECT_TRUE(c->isChecked());

    // Oneself cannot be deleted; another user can, after a Yes.
    f->btnUserDelete->click();
    // The current user is the Administrator, set in SetUp, so this delete is refused.
    EXPECT_EQ(prompter.lastText(), "The Administrator user cannot be deleted");
    f->DBLookupCombo1->setCurrentIndex(f->DBLookupCombo1->findText("Jane"));
    // Answers Yes to the confirmation, so the other user is deleted.
    prompter.answer(BtnYes);
    f->btnUserDelete->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM LUSER WHERE USERNAME = 'Jane'").toInt(), 0);
    // The deleted user also leaves the lookup list.
    EXPECT_EQ(f->DBLookupCombo1->findText("Jane"), -1);
    f->close();
}

TEST_F(SupervisorWindow, FileDeletionLooksUpAsksAndDeletes)
{
    // A cross-reference to the file, which the deletion must remove along with it.
    sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, 'C1', 1)", {kFile});
    auto f = open("ts_FileDeletion");
    typeInto(f->Edit1, "999");
    test::pressEnter(f->Edit1);
    // An unknown number gives a not-found message and keeps Delete disabled.
    EXPECT_EQ(prompter.lastText(), "File No: 999 not found!");
    EXPECT_FALSE(f->btn_FileDelete->isEnabled());
    // Typed 123 finds the file stored right-aligned as kFile.
    typeInto(f->Edit1, "123");
    test::pressEnter(f->Edit1);
    EXPECT_EQ(f->Edit2->text(), "Smith");
    ASSERT_TRUE(f->btn_FileDelete->isEnabled());
    prompter.answer(BtnNo);
    // No keeps the file.
    f->btn_FileDelete->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM TFILE").toInt(), 1);
    prompter.answer(BtnYes);
    f->btn_FileDelete->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM TFILE").toInt(), 0);
    // Yes deletes the file and its cross-reference, then disables Delete again.
    EXPECT_EQ(value("SELECT COUNT(*) FROM VFXREF").toInt(), 0);
    EXPECT_EQ(prompter.lastText(), "File No: 123 has been deleted");
    EXPECT_FALSE(f->btn_FileDelete->isEnabled());
    f->close();
}

TEST_F(SupervisorWindow, UserOptionsDefaultsRoundTripAndEscape)
{
    // No [Diary] keys: the later key of each pair that is true decides.
    TDlg_UserOptions first(db.conn());
    EXPECT_EQ(first.ts_UserOptions->currentWidget(), first.ts_LocalPrinters);
    EXPECT_TRUE(first.rb_AgendaNotComplete->isChecked());
    EXPECT_FALSE(first.rb_AgendaRegardless->isChecked());
    EXPECT_FALSE(first.rb_AllAgendaUsers->isChecked());
    EXPECT_TRUE(first.rb_SpecificAgendaUser->isChecked());
    EXPECT_FALSE(first.rb_DisplayFileSearch->isChecked());
    EXPECT_FALSE(first.rb_DisplayDailyAgenda->isChecked());
    // Without stored options, the zoom factor starts at 75 and no agenda user is selected.
    EXPECT_EQ(first.se_WordZoomFactor->value(), 75);
    EXPECT_EQ(first.cbo_AgendaUser->currentText(), "(Select User)");

    first.rb_DisplayDailyAgenda->setChecked(true);
    first.rb_AgendaRegardless->setChecked(true);
    first.rb_AllAgendaUsers->setChecked(true);
    first.se_WordZoomFactor->setValue(120);
    first.cb_ShowFileOpenTime->setChecked(true);
    // The spaces around these entries are trimmed when saved.
    first.ed_LetterPrinter->setText("  Letters  ");
    first.ed_TemplateDir->setText(" /srv/templates ");
    first.cbo_AgendaUser->setCurrentText("Administrator");
    first.cb_ApplyAgendaFilter->setChecked(true);
    first.show();
    test::pressEscape(&first); // saves; the dialog stays open
    EXPECT_TRUE(first.isVisible());
    first.btn_Cancel->click();
    EXPECT_FALSE(first.isVisible());
    // The global template folder gets a trailing separator, while the ini line keeps the trimmed
    // text without one.
    EXPECT_EQ(globals::TemplateDir, "/srv/templates/");
    EXPECT_EQ(globals::LetterPrinter, "Letters");
    EXPECT_EQ(globals::WordZoomFactor, 120);
    EXPECT_TRUE(globals::ShowFileOpenTime);
    // Ini lines are trimmed so indentation does not affect the comparison.
    QStringList lines = iniText().split('\n');
    for (QString& l : lines)
        l = l.trimmed();
    for (const char* line : {"TemplateDir=/srv/templates", "LetterPrinter=Letters", "WordZoomFactor=120",
                             "DisplayAgendaNotComplete=0", "DisplayAgendaRegardless=1", "DisplaySpecificAgendaUser=0",
                             "SelectAgendaUser=Administrator", "DisplayDailyAgendaAtStartUp=1"})
        EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;

    // The second argument opens the dialog on the tab with that title; every saved choice comes
    // back.
    TDlg_UserOptions again(db.conn(), "Agenda Options");
    EXPECT_EQ(again.ts_UserOptions->currentWidget(), again.ts_AgendaOptions);
    EXPECT_TRUE(again.rb_AgendaRegardless->isChecked());
    EXPECT_TRUE(again.rb_AllAgendaUsers->isChecked());
    EXPECT_TRUE(again.rb_DisplayDailyAgenda->isChecked());
    EXPECT_EQ(again.se_WordZoomFactor->value(), 120);
    EXPECT_EQ(again.cbo_AgendaUser->currentText(), "Administrator");
    EXPECT_TRUE(again.cb_ApplyAgendaFilter->isChecked());
    EXPECT_EQ(again.ed_TemplateDir->text(), "/srv/templates");
}

TEST_F(SupervisorWindow, AboutShowsVersionsUserIdMemoryAndSystem)
{
    // Stored values the About box shows as they are.
    sql("UPDATE CONTROL SET USERID = 'QM-0042', CURRENTEXEVERSION = '1.0.0.0'");
    TDlg_HelpAbout about(db.conn());
    EXPECT_EQ(about.windowTitle(), "About Quillmar");
    EXPECT_EQ(about.lbVerNum->text(), "1.0.0.0");
    // The build version comes from programVersion, not from the stored version.
    EXPECT_EQ(about.lbl_BVersion->text(), programVersion());
    EXPECT_EQ(about.lbl_UserID->text(), "QM-0042");
    EXPECT_TRUE(about.PhysMem->text().endsWith(" KB"));
    EXPECT_FALSE(about.OS->text().isEmpty());
    // Memory in KB is shown with thousands separators.
    EXPECT_EQ(physicalMemoryText(16384256), "16,384,256 KB");
    // Only major.minor of the kernel version is kept: 6.1.0-13-amd64 becomes 6.1.
    EXPECT_EQ(operatingSystemText("Linux", "6.1.0-13-amd64"), "Linux 6.1");
}
