// The first activation of the main window (version checks, logon, Easy
// Setup offer), log-off, and the commands' lock before a logon.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/logon_dialog.h"
#include "core/main_status_bar.h"
#include "core/program_version.h"
#include "core/window_registry.h"
#include "support/main_form_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QWidget>

using namespace qm;
using namespace qm::test;
namespace g = qm::globals;

namespace {
// The three texts are compared word for word with what the prompter records, so any change to the
// main window's wording must be copied here.
const QString kOutOfDate = "Your version of Quillmar is out of date with the server version, please click on Your "
                           "\"Upgrade Quillmar\" ICON";
const QString kNotUpgraded = "A new version of Quillmar has been downloaded but you have not upgraded to it, please "
                             "upgrade via \"Quillmar Maintenance\"";
const QString kEasySetup = "This is the first time you have used Quillmar, do wish to use the Easy Setup Assistant "
                           "to fast track your setup?";

using LogonFlow = MainFormFixture;
} // namespace

TEST_F(LogonFlow, VersionTable)
{
    const QString mine = programVersion();
    const struct {
        QString exe, dbv;
        bool logonOffered;
        QString message;
    } cases[] = {
        {mine, mine, true, {}},
        {QStringLiteral(QUILLMAR_VERSION), mine, true, {}}, // "1.0.0" is "1.0.0.0"
        {mine, "0.9.0.0", false, kNotUpgraded},
        {"9.9.9.9", "9.9.9.9", false, kOutOfDate},
        {"9.9.9.9", mine, false, kOutOfDate},
    };
    // The ini is written once. Each row builds a fresh window with start(), and w.reset() at the
    // end destroys it, so every FormActivate is a first activation.
    writeIni();
    for (const auto& c : cases) {
        SCOPED_TRACE((c.exe + " / " + c.dbv).toStdString());
        // Clearing the prompter and CurrentUser stops one row's scripted dialog or exit request
        // from leaking into the next row.
        prompter.clear();
        g::CurrentUser.clear();
        sql("UPDATE CONTROL SET CURRENTEXEVERSION = ?, CURRENTDBVERSION = ?", {c.exe, c.dbv});
        start();
        // The logon dialog is scripted only when it should appear, so an unexpected logon shows up
        // in texts() and done().
        if (c.logonOffered)
            prompter.dialog(logonAs("Administrator"));
        w->show();
        w->FormActivate();
        EXPECT_EQ(w->loggedOn(), c.logonOffered);
        EXPECT_EQ(g::CurrentUser == g::kExitRequest, !c.logonOffered);
        // texts() records dialogs by object name ("Dlg_Logon") and message boxes by their text, so
        // one list checks both paths.
        EXPECT_EQ(prompter.texts(), c.message.isEmpty() ? QStringList{"Dlg_Logon"} : QStringList{c.message});
        EXPECT_TRUE(prompter.done());
        w.reset();
    }
}

TEST_F(LogonFlow, LogonLoopRetriesCancelsAndRemembersTheUser)
{
    writeIni();
    start();
    w->show();
    // Before a logon only the exit command is enabled. Even the log-on command stays off until
    // FormActivate has run the first logon.
    EXPECT_FALSE(w->command("FileNewItem")->isEnabled());
    EXPECT_FALSE(w->command("Logon1")->isEnabled());
    EXPECT_TRUE(w->command("FileExitItem")->isEnabled());

    // A wrong password (OK in the warning), then the right one.
    prompter.dialog(logonAs("Administrator", "wrong")).answer(BtnOk).dialog(logonAs("Administrator"));
    w->FormActivate();
    EXPECT_TRUE(w->loggedOn());
    EXPECT_EQ(g::CurrentUser, "Administrator");
    EXPECT_EQ(prompter.texts(), QStringList({"Dlg_Logon", "Password Incorrect!", "Dlg_Logon"}));
    // A successful logon writes LastUser to the ini, and a later logon dialog proposes that name.
    EXPECT_TRUE(iniText().contains("LastUser=Administrator"));
    EXPECT_EQ(w->statusPanels()->panelText(4), "Administrator");
    // A file-window opener is registered and updateCommands is run again, because enablement is
    // recomputed only there.
    WindowRegistry::instance().openFileWindow = [](QWidget*, bool) { return nullptr; };
    w->updateCommands();
    EXPECT_TRUE(w->command("FileNewItem")->isEnabled());
    EXPECT_TRUE(w->command("Logon1")->isEnabled());
    EXPECT_FALSE(w->command("FileSaveItem")->isEnabled()); // until a file window enables it
    EXPECT_FALSE(w->command("DailyAgenda1")->isEnabled()); // no opener registered
    // Registering an opener for the daily agenda enables both its menu item and its toolbar button
    // on the next updateCommands.
    WindowRegistry::instance().windows["Tfrm_DailyAgenda"] = [](QWidget*, const QString&) { return nullptr; };
    w->updateCommands();
    EXPECT_TRUE(w->command("DailyAgenda1")->isEnabled());
    EXPECT_TRUE(w->command("TB97DailyAgenda")->isEnabled());

    // Log off; the next user gives up: the program ends.
    prompter.clear();
    // Rejecting the logon after a log-off does not ask again. It sets the exit request.
    prompter.dialog([](QDialog& d) {
        EXPECT_EQ(dynamic_cast<TDlg_Logon&>(d).edUsername->text(), "Administrator"); // LastUser proposed
        return int(QDialog::Rejected);
    });
    w->command("Logon1")->trigger();
    // On a loaded machine the caption timer may already have acted on the
    // request (and closed the window) before the trigger returns.
    EXPECT_TRUE(g::CurrentUser == g::kExitRequest || !w->isVisible()) << g::CurrentUser.toStdString();
    // Whichever way the race goes, the user is logged off, and updateCommands disables the file
    // commands again.
    EXPECT_FALSE(w->loggedOn());
    w->updateCommands();
    EXPECT_FALSE(w->command("FileNewItem")->isEnabled());
}

TEST_F(LogonFlow, LogoffWithAnOpenWindowAndNoKeepsEverything)
{
    writeIni();
    start();
    logOn();
    // The child's title is what the close-guard question names.
    auto* child = new QWidget;
    child->setWindowTitle("File 42");
    w->addChildWindow(child);
    // Answering No leaves the child window, the logon and the user exactly as they were.
    prompter.answer(BtnNo);
    w->command("Logon1")->trigger();
    EXPECT_EQ(prompter.texts(), QStringList({"Dlg_Logon", "You must close File 42 first, close now ?"}));
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(w->loggedOn());
    EXPECT_EQ(g::CurrentUser, "Administrator");

    // Yes closes it, and the next user logs on.
    addUser("clerk", "pw", "00001");
    // With Yes the window is closed before the logon dialog appears. The new user's name then goes
    // to the ini and to status panel 4.
    prompter.answer(BtnYes).dialog(logonAs("clerk", "pw"));
    w->command("Logon1")->trigger();
    EXPECT_TRUE(w->loggedOn());
    EXPECT_EQ(g::CurrentUser, "clerk");
    EXPECT_TRUE(iniText().contains("LastUser=clerk"));
    EXPECT_EQ(w->statusPanels()->panelText(4), "clerk");
}

TEST_F(LogonFlow, EasySetupIsOfferedOnlyToASupervisor)
{
    // The clerk's levels do not grant Supervisor, so the Easy Setup question is never put to that
    // user.
    addUser("clerk", "pw", "01111");
    int opened = 0;
    // The assistant opener only counts its calls, so the test can see whether Yes opens it.
    WindowRegistry::instance().windows["Tfrm_SetupAssistant"] = [&](QWidget*, const QString&) {
        ++opened;
        return nullptr;
    };
    const struct {
        QString user, password;
        Btn answer; // BtnNone: not asked
        int opened;
        int stored;
    } cases[] = {
        {"clerk", "pw", BtnNone, 0, 0},
        {"Administrator", kAdminPassword, BtnNo, 0, 0}, // asked again next time
        {"Administrator", kAdminPassword, BtnYes, 1, 1},
        {"Administrator", kAdminPassword, BtnNone, 0, 1}, // set up: not asked
    };
    // The rows share one database and run in order. No leaves EASYSETUPCOMPLETE at 0, so the next
    // row is asked again. Yes opens the assistant once and stores 1. The last row sees 1 and is
    // not asked.
    writeIni();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        prompter.clear();
        opened = 0;
        g::CurrentUser.clear();
        start();
        prompter.dialog(logonAs(c.user, c.password));
        if (c.answer != BtnNone)
            prompter.answer(c.answer);
        w->show();
        w->FormActivate();
        EXPECT_TRUE(w->loggedOn());
        EXPECT_EQ(prompter.texts().contains(kEasySetup), c.answer != BtnNone);
        // unexpected holds prompts that no script entry answered, so it stays empty only if no
        // extra question was raised.
        EXPECT_TRUE(prompter.unexpected.isEmpty());
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(value("SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), c.stored);
        w.reset();
    }
}

TEST_F(LogonFlow, StartupSearchRunsAfterTheLogon)
{
    // Both startup options are on. EASYSETUPCOMPLETE = 1 keeps the Easy Setup question out of the
    // prompts being counted.
    writeIni("[UserInterface]\nDisplayFileSearchAtStartUp=1\nDisplayDailyAgendaAtStartUp=1\n");
    sql("UPDATE CONTROL SET EASYSETUPCOMPLETE = 1");
    int agenda = 0;
    WindowRegistry::instance().openFileWindow = [](QWidget*, bool) { return nullptr; };
    // The agenda window is real, so it becomes the single MDI child counted at the end.
    WindowRegistry::instance().windows["Tfrm_DailyAgenda"] = [&](QWidget*, const QString&) {
        ++agenda;
        auto* a = new QWidget;
        a->setWindowTitle("Daily Agenda");
        return a;
    };
    start();
    // The logon, then the file search (an input box until the dialog is registered).
    prompter.dialog(logonAs("Administrator")).cancelInput();
    w->show();
    w->FormActivate();
    // Exactly two prompts, the logon and then the search's input box, show that the search runs
    // only after the logon. The message prints both lists when this fails.
    ASSERT_EQ(prompter.prompts.size(), 2u) << prompter.texts().join('|').toStdString() << " / "
                                           << prompter.unexpected.join('|').toStdString();
    EXPECT_EQ(prompter.prompts.at(1).caption, "Search For Open Files");
    EXPECT_EQ(agenda, 1);
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
}
