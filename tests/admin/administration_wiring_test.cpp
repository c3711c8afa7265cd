// The program as started: the supervisor options, the workstation options,
// About and De-Archive reached from the main window's menu and used once.
#include "core/data_module.h"
#include "core/help_about_dialog.h"
#include "admin/supervisor_form.h"
#include "core/user_options_dialog.h"
#include "core/window_registry.h"
#include "engine/file_archive.h"
#include "platform/db/schema.h"
#include "support/archive_crash.h"
#include "support/main_form_fixture.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace qm;

namespace {
// Adds the program's window registrations to the main-form fixture and removes them again at
// tear-down, so no test sees windows or a file-window opener left by another.
struct AdministrationWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerProgramWindows();
    }
    void TearDown() override
    {
        // The registry is emptied before the base tear-down runs.
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
};
} // namespace

// Each listed menu command must exist and be enabled; then three commands are run, each with a
// scripted handler that edits, saves or closes the window it opens.
TEST_F(AdministrationWiring, MenuOpensEachWindowModally)
{
    writeIni();
    start();
    markOfficeSetUp();
    logOn();
    db.conn()->detach(); // the supervisor options need this workstation alone
    for (const char* name : {"CompanyDetails1", "FileDeletion1", "UserOptions1", "TB97Maint", "HelpAboutItem"}) {
        ASSERT_NE(w->command(name), nullptr) << name;
        EXPECT_TRUE(w->command(name)->isEnabled()) << name;
    }

    // Drives the supervisor window once it opens. textEdited is emitted by hand because setText
    // alone does not emit it, and the System Directories page's exit button closes the window.
    prompter.dialog([](QDialog& d) {
        auto& f = dynamic_cast<Tfrm_Supervisor&>(d);
        // Opened from SystemDirectories1, the window starts on the System Directories page.
        EXPECT_EQ(f.PageControl1->currentWidget(), f.ts_SystemDirectories);
        auto* dir = qobject_cast<QLineEdit*>(f.controlField("MAINTEMPLATEDIR"));
        dir->setText("/srv/office/templates");
        emit dir->textEdited(dir->text());
        Tfrm_Supervisor::exitButton(f.ts_SystemDirectories)->click();
        return d.result();
    });
    w->command("SystemDirectories1")->trigger();
    EXPECT_TRUE(prompter.done());
    {
        // The new directory is read back from CONTROL through the data module's own connection,
        // showing that leaving the page stored the edit.
        db::Transaction tx(dm->dbQuillMar, db::TxKind::ReadCommitted);
        EXPECT_EQ(db::queryValue(tx, "SELECT MAINTEMPLATEDIR FROM CONTROL").toString(), "/srv/office/templates");
        tx.commit();
    }

    prompter.dialog([](QDialog& d) {
        auto& o = dynamic_cast<TDlg_UserOptions&>(d);
        EXPECT_EQ(o.ts_UserOptions->currentWidget(), o.ts_LocalPrinters);
        // Save is clicked before Cancel, so the ini check below shows that Save wrote
        // WordZoomFactor even though the dialog closed through Cancel.
        o.se_WordZoomFactor->setValue(90);
        o.btn_Save->click();
        o.btn_Cancel->click();
        return d.result();
    });
    w->command("UserOptions1")->trigger();
    EXPECT_TRUE(prompter.done());
    EXPECT_TRUE(iniText().contains("WordZoomFactor=90"));

    prompter.dialog([](QDialog& d) {
        auto& a = dynamic_cast<TDlg_HelpAbout&>(d);
        // A non-empty version label is all the About check asks.
        EXPECT_FALSE(a.lbVerNum->text().isEmpty());
        a.btn_Ok->click();
        return d.result();
    });
    w->command("HelpAboutItem")->trigger();
    EXPECT_TRUE(prompter.done());
    // Any prompt collected in unexpected fails the test, its texts joined with '|'.
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();
}

// An archive holding file 1001 is made with archiveFile before the start. DeArchive1 then restores
// it from an input of 1001, and a second restore of the same number is refused with a reason.
TEST_F(AdministrationWiring, DeArchiveBringsAnArchivedFileBackFromTheMenu)
{
    // An archive database in the profile's setting, holding one closed file.
    const QString archivePath = db.dir() + "/archive.fdb";
    {
        db::ConnectParams p = db.params();
        p.database = archivePath;
        db::ConnectionPtr archive = db::createArchiveDatabase(p);
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        db::exec(tx, "UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(QDate(2024, 6, 30), QTime(0, 0))});
        // File numbers are stored right-aligned in ten characters: the user types 1001 and the
        // program finds '      1001'.
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      1001', 'Closed')");
        db::exec(tx, "INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, DB_AMOUNT) VALUES "
                     "('      1001', 1, ?, 10, 10)",
                 {QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
        tx.commit();
        const trust::FileMove m =
            trust::archiveFile(db.conn(), archive, "      1001", QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
        ASSERT_EQ(m.outcome, trust::FileMove::Outcome::Moved) << m.text.toStdString();
        archive->detach();
    }
    writeIni();
    // ArchivePath in the QuillMAR section tells the started program where the archive database is.
    setIni("QuillMAR", "ArchivePath", archivePath);
    start();
    markOfficeSetUp();
    logOn();
    QAction* command = w->command("DeArchive1");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());

    // The scripted input answers the file number question that DeArchive1 asks.
    prompter.input("1001");
    command->trigger();
    EXPECT_EQ(prompter.lastText(), "File 1001 has been restored from the archive, its status is Closed");
    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(tx, "SELECT STATUS FROM TFILE WHERE FILENUMBER = '      1001'").toString().trimmed(),
              "Closed");
    // The file's single ledger row came back with it.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = '      1001'").toInt(), 1);
    tx.commit();

    // A file that is not archived is refused with the reason.
    prompter.input("1001");
    command->trigger();
    EXPECT_EQ(prompter.lastText(), "File 1001 is not archived");
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();
}

// A restore killed between the office commit and the archive commit leaves the archive side
// prepared. The next start resolves it, leaving the archive empty, and logs the limbo check under
// ServerHome.
TEST_F(AdministrationWiring, AStartAfterAKilledRestoreOfArchivedFilesFinishesItsMove)
{
    const QString archivePath = db.dir() + "/archive.fdb";
    {
        db::ConnectParams p = db.params();
        p.database = archivePath;
        db::ConnectionPtr archive = db::createArchiveDatabase(p);
        db::Transaction tx(db.conn(), db::TxKind::Snapshot);
        db::exec(tx, "UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(QDate(2024, 6, 30), QTime(0, 0))});
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      1001', 'Closed')");
        db::exec(tx, "INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, DB_AMOUNT) VALUES "
                     "('      1001', 1, ?, 10, 10)",
                 {QDateTime(QDate(2024, 5, 1), QTime(9, 0))});
        tx.commit();
        ASSERT_EQ(trust::archiveFile(db.conn(), archive, "      1001", QDateTime(QDate(2024, 7, 1), QTime(9, 0)))
                      .outcome,
                  trust::FileMove::Outcome::Moved);
        archive->detach();
    }
    db.detachFirst();
    // Restore All killed between its two commits: the office has the file
    // back, the archive's side of the move is still prepared.
    ASSERT_EQ(test::runKilledArchiveCommand(db.path(), archivePath, "restore", "committed-first"), 75);

    const QString home = iniDir() + "/home";
    writeIni();
    setIni("QuillMAR", "ArchivePath", archivePath);
    // ServerHome is where the start writes upgrade/archive.txt, which is read at the end.
    setIni("QuillMAR", "ServerHome", home);
    start();

    db::ConnectParams p = db.params();
    p.database = archivePath;
    p.dialect = 3;
    const db::ConnectionPtr archive = db::Connection::attach(p);
    db::Transaction a(archive, db::TxKind::ReadOnly);
    // Both archive tables are empty, so the start finished the archive's half of the move.
    EXPECT_EQ(db::queryValue(a, "SELECT COUNT(*) FROM LEDGER").toInt(), 0);
    EXPECT_EQ(db::queryValue(a, "SELECT COUNT(*) FROM TFILE").toInt(), 0);
    a.commit();
    archive->detach();
    const db::ConnectionPtr office = db.attachAnother();
    db::Transaction o(office, db::TxKind::ReadOnly);
    // The office still holds the file's one ledger row and its Closed status.
    EXPECT_EQ(db::queryValue(o, "SELECT COUNT(*) FROM LEDGER").toInt(), 1);
    EXPECT_EQ(db::queryValue(o, "SELECT STATUS FROM TFILE").toString().trimmed(), "Closed");
    o.commit();
    office->detach();
    QFile log(home + "/upgrade/archive.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("Limbo check at start-up")) << text.toStdString();
    EXPECT_TRUE(text.contains("in the archive database: committed (its other side committed)")) << text.toStdString();
}

// Receipt 500 exists only in the archive, yet System Controls refuse a last receipt number below
// it: 499 is refused with the message, and 500 is saved.
TEST_F(AdministrationWiring, TheSystemControlsKeepTheReceiptCounterAboveArchivedNumbers)
{
    // An archived file's receipt 500 stands only in the archive database.
    const QString archivePath = db.dir() + "/archive.fdb";
    {
        db::ConnectParams p = db.params();
        p.database = archivePath;
        db::ConnectionPtr archive = db::createArchiveDatabase(p);
        db::Transaction tx(archive, db::TxKind::Snapshot);
        db::exec(tx, "INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER, AMOUNT) VALUES ('500', '      1001', 10)");
        tx.commit();
        archive->detach();
    }
    writeIni();
    setIni("QuillMAR", "ArchivePath", archivePath);
    start();
    markOfficeSetUp();
    logOn();
    db.conn()->detach(); // the supervisor options need this workstation alone

    // Each call types the number, emits textEdited as a user's edit would, and presses the System
    // Controls page's save button.
    auto setReceiptNumber = [](Tfrm_Supervisor& f, const QString& number) {
        auto* edit = qobject_cast<QLineEdit*>(f.controlField("LASTRECEIPTNO"));
        edit->setText(number);
        emit edit->textEdited(edit->text());
        Tfrm_Supervisor::saveButton(f.ts_SystemControls)->click();
    };
    prompter.dialog([&](QDialog& d) {
        auto& f = dynamic_cast<Tfrm_Supervisor&>(d);
        setReceiptNumber(f, "499");
        EXPECT_EQ(prompter.lastText(), "The Last Receipt Number Printed cannot be less than 500, the highest receipt "
                                       "number already stored");
        setReceiptNumber(f, "500");
        // The window is closed with reject after the saves; the stored 500 shows the second save
        // was kept.
        d.reject();
        return d.result();
    });
    w->command("SystemControls1")->trigger();
    db::Transaction tx(dm->dbQuillMar, db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(tx, "SELECT LASTRECEIPTNO FROM CONTROL").toInt(), 500);
    tx.commit();
}
