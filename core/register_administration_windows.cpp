/*
 * Registers three administration openers in the window registry, keyed by dialog class name. Each
 * opener builds its dialog on the stack, passes the office database and the caller's top-level
 * window as owner, and runs it modally through the Prompter. Each opener returns nullptr, so the
 * registry never receives a window to keep.
 */
#include "core/register_administration_windows.h"

#include "core/data_module.h"
#include "core/help_about_dialog.h"
#include "core/supervisor_form.h"
#include "core/user_options_dialog.h"
#include "core/window_registry.h"
#include "platform/seams/prompter.h"

namespace qm {

namespace {

// Uses the top-level window of the caller as the owner, not the MDI child itself; a null caller
// gives a null owner.
QWidget* ownerOf(QWidget* mdiParent) { return mdiParent ? mdiParent->window() : nullptr; }

// Null when the data module is absent or not connected, so the openers never see a connection from
// a closed data module.
db::ConnectionPtr officeDatabase() { return dm && dm->connected() ? dm->dbQuillMar : nullptr; }

} // namespace

void registerAdministrationWindows()
{
    auto& windows = WindowRegistry::instance().windows;
    windows[QStringLiteral("Tfrm_Supervisor")] = [](QWidget* parent, const QString& page) -> QWidget* {
        // Only the supervisor options refuse to open without a database; the other two dialogs are
        // built even when the connection is null.
        if (!officeDatabase())
            return nullptr;
        Tfrm_Supervisor w(officeDatabase(), page, ownerOf(parent));
        Prompter::instance().execDialog(w);
        return nullptr;
    };
    windows[QStringLiteral("TDlg_UserOptions")] = [](QWidget* parent, const QString& page) -> QWidget* {
        TDlg_UserOptions w(officeDatabase(), page, ownerOf(parent));
        Prompter::instance().execDialog(w);
        return nullptr;
    };
    windows[QStringLiteral("TDlg_HelpAbout")] = [](QWidget* parent, const QString&) -> QWidget* {
        TDlg_HelpAbout w(officeDatabase(), ownerOf(parent));
        Prompter::instance().execDialog(w);
        return nullptr;
    };
}

} // namespace qm
