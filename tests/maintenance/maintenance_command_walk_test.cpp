// Every command of the maintenance window, tab by tab, as the program starts
// it and as a user who passes the support guard: each is enabled (the ODBC
// launcher is not offered on this platform) and each, pressed, shows what it
// does with no error. The commands that delete or replace the office's data
// or upgrade it are answered No or Cancel at their first question.
#include "maintenance/backup_windows.h"
#include "maintenance/database_fix_dialog.h"
#include "maintenance/home_zip.h"
#include "maintenance/main_window.h"
#include "maintenance/maintenance_commands.h"
#include "maintenance/maintenance_data_module.h"
#include "maintenance/password_dialog.h"
#include "maintenance/support_password.h"
#include "platform/db/schema.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "platform/ui/help/help_viewer.h"
#include "platform/ui/help/html_help_api.h"
#include "support/maintenance_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;
using namespace qm::maint;

namespace {

class MaintenanceCommandWalk : public test::MaintenanceFixture {
protected:
    void SetUp() override
    {
        test::MaintenanceFixture::SetUp();
        db::ConnectParams p = m_db.params();
        p.database = archivePath();
        db::createArchiveDatabase(p)->detach();
        // One file of the office's, which no command of the walk may lose.
        sql(QStringLiteral("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      1001', 'Open')"));
    }
};

} // namespace

TEST_F(MaintenanceCommandWalk, EveryCommandOfEveryTabIsLiveAndShowsWhatItDid)
{
    m_window = startMaintenanceWindow(m_dm);
    Tfrm_Main& w = *m_window;
    w.show();
    ASSERT_TRUE(m_prompter.prompts.empty()) << m_prompter.texts().join('|').toStdString();
    ASSERT_TRUE(m_dm.connected());

    const QString upgrade = home() + QStringLiteral("/upgrade/");
    const QString zip = home() + QStringLiteral("/cd/") + homeZipName(m_clock.now().date());
    struct Step {
        QToolButton* button;
        std::function<void()> script; // the user's answers
        QStringList seen;             // the messages and windows, in order (a window by its name)
        QString opened;               // what the desktop was asked to open, if anything
    };
    const auto none = [] {};
    const QList<QPair<QWidget*, QList<Step>>> tabs = {
        {w.ts_Backup,
         {{w.btn_BackupSettings,
           [&] {
               QDir(home()).mkpath(QStringLiteral("cd"));
               m_prompter.input(home() + QStringLiteral("/cd")).input(home() + QStringLiteral("/temp"));
           },
           {"Please enter drive letter", "Please enter full path to the temp directory"}},
          // The home folder holds no file yet: the zip carries the fresh
          // backups alone, the live database's and the archive's, and their set file.
          {w.btn_ZipBackup, none, {"3 files of the Quillmar directory have been compressed and copied to " + zip}}}},
        {w.ts_UpgradeSystem,
         {{w.btn_CheckWebSite, none, {"You are on the lastest version of Quillmar available, no need to upgrade"}},
          {w.btn_DownloadLatestVersion, none,
           {"No update server is set up for this system: updates are installed with the system's own package "
            "tools"}},
          // The upgrade runs as soon as the password is right: cancelled there.
          {w.btn_UpgradeFenwold, [&] { m_prompter.dialog(passwordEntry(false)); }, {"Dlg_Password"}},
          // Nothing was upgraded, so there is nothing to put back and nothing is touched.
          {w.btn_Rollback, [&] { m_prompter.dialog(passwordEntry(true)); },
           {"Dlg_Password", "There is no upgrade to roll back"}}}},
        {w.ts_Database,
         {{w.btn_QuickBackup, none,
           {"The backup has completed successfully. The archive database " + archivePath() + " was backed up to " +
            home() + "/dbSQLBackup/" + QFileInfo(m_db.path()).completeBaseName() + ".ARCHIVE.FBK"}},
          {w.btn_ViewBackupLog, none, {}, upgrade + QStringLiteral("backuplog.txt")},
          // The restore onto the live database: its window is left with Exit.
          {w.btn_RestoreBackup,
           [&] {
               m_prompter.dialog([](QDialog& d) {
                   dynamic_cast<Tfrm_Restore&>(d).btn_Exit->click();
                   return d.result();
               });
           },
           {"frm_Restore"}},
          {w.BitBtn5,
           [&] {
               m_prompter.dialog(passwordEntry(true)).dialog([](QDialog& d) {
                   dynamic_cast<Tfrm_DatabaseFix&>(d).btn_Exit->click();
                   return d.result();
               });
           },
           {"Dlg_Password", "frm_DatabaseFix"}},
          {w.btn_ResetDatabase, [&] { m_prompter.dialog(passwordEntry(true)).answer(BtnNo); },
           {"Dlg_Password", "About to DELETE ALL QUILLMAR DATA, are you ABSOLUTELY SURE, continue?"}}}},
        {w.ts_GeneralSupport,
         {{w.btn_SysInfo,
           [&] {
               m_prompter.dialog([](QDialog& d) {
                   d.reject();
                   return d.result();
               });
           },
           {"frm_SysInfo"}},
          {w.btn_FenwoldINI, none, {}, m_iniDir.filePath(QStringLiteral("QUILLMAR.INI"))},
          {w.btn_EventViewer,
           [&] {
               m_prompter.dialog([](QDialog& d) {
                   d.reject();
                   return d.result();
               });
           },
           {"dlg_ServerLog"}}}},
        {w.ts_ArchiveData,
         {{w.btn_ArchiveClosedFiles, [&] { m_prompter.answer(BtnYes); },
           {"Archive all closed files that qualify?", "0 files checked, 0 files archived"}},
          {w.btn_ViewArchiveLog, none, {}, upgrade + QStringLiteral("archive.txt")},
          {w.btn_RestoreAll, [&] { m_prompter.answer(BtnYes); },
           {"Restore all archived files back to the live database and set their status to closed?",
            "0 files checked, 0 files restored"}},
          {w.btn_CheckPreviousArchive,
           [&] {
               m_prompter.dialog([](QDialog& d) {
                   auto& entry = dynamic_cast<ui::TDlg_DateTimeEntry&>(d);
                   entry.setDate(QDate(2026, 12, 1));
                   entry.BitBtn1->click();
                   return d.result();
               });
           },
           {"Dlg_DateTimeEntry", "0 files checked, 0 files archived"}}}},
    };

    for (const auto& [tab, steps] : tabs) {
        SCOPED_TRACE(tab->objectName().toStdString());
        w.PageControl1->setCurrentWidget(tab);
        // Every command the tab shows is one of the walk's (a button is
        // visible only while its tab is the current one).
        const QList<QToolButton*> shown = tab->findChildren<QToolButton*>();
        int visible = 0;
        for (QToolButton* b : shown)
            visible += b->isVisible();
        EXPECT_EQ(visible, steps.size());
        for (const Step& s : steps) {
            SCOPED_TRACE(s.button->objectName().toStdString());
            ASSERT_TRUE(s.button->isVisible());
            ASSERT_TRUE(s.button->isEnabled());
            m_prompter.clear();
            m_shell.opened.clear();
            s.script();
            s.button->click();
            EXPECT_EQ(m_prompter.texts(), s.seen);
            EXPECT_EQ(m_shell.opened, s.opened.isEmpty() ? QStringList() : QStringList{s.opened});
            EXPECT_TRUE(!s.seen.isEmpty() || !s.opened.isEmpty()) << "nothing was shown";
            EXPECT_TRUE(m_prompter.unexpected.isEmpty()) << m_prompter.unexpected.join('|').toStdString();
            EXPECT_TRUE(m_prompter.done()) << "a scripted answer was left unused";
            for (const auto& p : m_prompter.prompts)
                EXPECT_NE(p.type, MsgType::Error) << p.text.toStdString();
            // The window stays: only the completed reset ends the program.
            EXPECT_TRUE(w.isVisible());
        }
    }
    EXPECT_FALSE(w.btn_ODBC->isVisibleTo(w.ts_GeneralSupport));

    // The office's data is as it was: the reset and the restores were not let go.
    {
        const db::ConnectionPtr c = m_db.attachAnother();
        db::Transaction tx(c, db::TxKind::ReadCommitted);
        const QString count = QStringLiteral("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = '      1001'");
        EXPECT_EQ(db::queryValue(tx, count).toInt(), 1);
        tx.commit();
        c->detach();
    }
    EXPECT_TRUE(QFileInfo::exists(zip));

    // Help opens the current tab's page; Exit ends the program.
    w.PageControl1->setCurrentWidget(w.ts_ArchiveData);
    w.btn_Help->click();
    ASSERT_NE(CurrentHelpViewer(), nullptr);
    EXPECT_EQ(QFileInfo(CurrentHelpViewer()->currentFile()).fileName().toLower(), "archivemain.htm");
    w.btn_Exit->click();
    EXPECT_FALSE(w.isVisible());
}
