// Every command of the main window as a user with every right: after the
// logon, only the commands that need an open file are disabled, and each
// live one shows what it did.
#include "core/window_registry.h"
#include "support/fake_browser_view.h"
#include "support/main_form_fixture.h"
#include "support/recording_shell_opener.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <set>

using namespace qm;

namespace {
struct CommandWalk : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerProgramWindows();
        // The program's web page view is the web engine's, tested on its own.
        test::FakeBrowserView::install();
    }
    void TearDown() override
    {
        setBrowserViewFactory({});
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
};
} // namespace

TEST_F(CommandWalk, EveryCommandIsLiveExceptThoseThatNeedAnOpenFile)
{
    RecordingShellOpener shell;
    ShellOpener::install(&shell);
    writeIni();
    sql(QStringLiteral("UPDATE CONTROL SET MAINREPORTSDIR = ?"), {QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/")});
    markOfficeSetUp();
    // The program alone on the database: some commands need every other
    // workstation logged off.
    db.detachFirst();
    start();
    logOn();
    ASSERT_TRUE(w->loggedOn());

    const std::vector<QAction*> actions = menuCommands(true);
    const auto refresh = [this] {
        for (QMenu* m : w->menuBar()->findChildren<QMenu*>())
            emit m->aboutToShow(); // the menus refresh their commands when shown
    };
    refresh();
    ASSERT_GT(actions.size(), 50u);

    // Closing a file needs a file open.
    const std::set<QString> needAFile = {QStringLiteral("FileSaveItem"), QStringLiteral("TB97Close")};
    QStringList disabled;
    for (QAction* a : actions)
        if (!a->isEnabled() && !needAFile.count(a->objectName()))
            disabled << a->objectName() + " (" + a->text() + ")";
    EXPECT_TRUE(disabled.isEmpty()) << disabled.join(", ").toStdString();
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("|").toStdString();

    // Each live command does something a user sees: a window, a dialog, a
    // message or a program started (unanswered questions are answered Cancel
    // or No). Every window is closed first, so one reused (the help viewer,
    // the agenda) shows again.
    const std::set<QString> leaveTheProgram = {"FileExitItem", "TB97Exit", "Logon1"};
    const std::set<QString> arrangeWindows = {"WindowTileItem", "WindowCascadeItem", "WindowArrangeItem"};
    const auto shown = [this, &shell] {
        qsizetype n = w->mdiArea()->subWindowList().size() + shell.opened.size() + shell.started.size();
        for (QWidget* t : QApplication::topLevelWidgets())
            n += t != w.get() && t->isVisible();
        return n;
    };
    QStringList silent;
    for (QAction* a : actions) {
        const QString name = a->objectName();
        if (leaveTheProgram.count(name) || needAFile.count(name))
            continue;
        ASSERT_TRUE(w->closeAllChildren()) << name.toStdString();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t != w.get() && t->isVisible())
                t->hide();
        refresh();
        if (!a->isEnabled())
            continue;
        const size_t promptsBefore = prompter.prompts.size();
        const qsizetype shownBefore = shown();
        a->trigger();
        QCoreApplication::processEvents();
        if (prompter.prompts.size() == promptsBefore && shown() <= shownBefore && !arrangeWindows.count(name))
            silent << name;
    }
    EXPECT_TRUE(silent.isEmpty()) << silent.join(", ").toStdString();
    EXPECT_TRUE(w->loggedOn());
    // No command failed or was refused.
    QStringList warnings;
    for (const auto& p : prompter.prompts)
        if (p.kind == ScriptedPrompter::Kind::Message && (p.type == MsgType::Error || p.type == MsgType::Warning))
            warnings << p.text;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    ShellOpener::install(nullptr);
}
