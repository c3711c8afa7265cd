#include "admin/register_administration_windows.h"

#include "admin/db_maint_form.h"
#include "admin/setup_assistant.h"
#include "admin/supervisor_form.h"
#include "core/archive_log.h"
#include "core/data_module.h"
#include "core/help_about_dialog.h"
#include "core/user_options_dialog.h"
#include "core/window_registry.h"
#include "engine/file_archive.h"
#include "platform/db/schema.h"
#include "platform/db/set_mark.h"
#include "platform/seams/prompter.h"
#include "platform/text/format.h"

namespace qm {

namespace {

QWidget* ownerOf(QWidget* mdiParent) { return mdiParent ? mdiParent->window() : nullptr; }

db::ConnectionPtr officeDatabase() { return dm && dm->connected() ? dm->dbQuillMar : nullptr; }

// De-Archive: the file number typed, its rows brought back from the
// archive database in one move; the file is "Closed" again.
void deArchiveFile()
{
    Prompter& prompter = Prompter::instance();
    QString typed;
    if (!officeDatabase() ||
        !prompter.inputQuery(QStringLiteral("De-Archive a Closed File"), QStringLiteral("Enter File Number"), typed) ||
        typed.trimmed().isEmpty())
        return;
    try {
        dm->connectArchive();
    } catch (const std::exception&) {
        prompter.warning(trust::kArchiveNotSetUpText);
        return;
    }
    try {
        // Moves left in limbo first: their records would stop this one.
        QStringList log = trust::recoverArchiveMoves(dm->dbQuillMar, dm->dbArchive);
        log << db::upgradeArchiveDatabase(dm->dbArchive);
        appendArchiveLog(QStringLiteral("De-Archive a Closed File"), log);
    } catch (const std::exception& e) {
        prompter.error(QStringLiteral("The archive database could not be prepared: ") + db::errorText(e));
        return;
    }
    // Databases put in place by different restores: a file brought back now
    // could end in both or in neither; the user is told first and may stop.
    try {
        if (const QString outOfStep = db::databasesOutOfStepText(dm->dbQuillMar, dm->dbArchive);
            !outOfStep.isEmpty() &&
            !prompter.confirm(outOfStep + QStringLiteral("\nGo on all the same?"), MsgType::Warning))
            return;
    } catch (const std::exception&) {
        // A database that cannot be read fails the move itself, with its reason.
    }
    const QString number = text::fileNumber(typed);
    const trust::FileMove m = trust::dearchiveFile(dm->dbQuillMar, dm->dbArchive, number);
    switch (m.outcome) {
    case trust::FileMove::Outcome::Moved:
        prompter.information(QStringLiteral("File ") + number.trimmed() +
                             QStringLiteral(" has been restored from the archive, its status is Closed"));
        break;
    case trust::FileMove::Outcome::Refused:
    case trust::FileMove::Outcome::Locked:
        prompter.warning(m.text);
        break;
    case trust::FileMove::Outcome::Failed:
        prompter.error(m.text);
        break;
    }
}

} // namespace

void registerAdministrationWindows()
{
    auto& windows = WindowRegistry::instance().windows;
    windows[QStringLiteral("Tfrm_Supervisor")] = [](QWidget* parent, const QString& page) -> QWidget* {
        if (!officeDatabase())
            return nullptr;
        Tfrm_Supervisor w(officeDatabase(), page, ownerOf(parent));
        w.setArchiveSource([]() -> db::ConnectionPtr {
            dm->connectArchive();
            return dm->dbArchive;
        });
        Prompter::instance().execDialog(w);
        return nullptr;
    };
    windows[QStringLiteral("TDlg_UserOptions")] = [](QWidget* parent, const QString& page) -> QWidget* {
        TDlg_UserOptions w(officeDatabase(), page, ownerOf(parent));
        Prompter::instance().execDialog(w);
        return nullptr;
    };
    windows[QStringLiteral("DeArchive")] = [](QWidget*, const QString&) -> QWidget* {
        deArchiveFile();
        return nullptr;
    };
    windows[QStringLiteral("TDlg_HelpAbout")] = [](QWidget* parent, const QString&) -> QWidget* {
        TDlg_HelpAbout w(officeDatabase(), ownerOf(parent));
        Prompter::instance().execDialog(w);
        return nullptr;
    };
    // The database maintenance window on its menu's page.
    windows[QStringLiteral("Tfrm_DBMaint")] = [](QWidget* mdiParent, const QString& page) {
        auto* window = new Tfrm_DBMaint(mdiParent ? mdiParent->window() : nullptr);
        window->selectPage(page);
        window->show();
        return static_cast<QWidget*>(nullptr); // a window of its own, not an MDI child
    };
    // The Easy Setup Assistant: an MDI child for supervisors, freed when closed.
    windows[QStringLiteral("Tfrm_SetupAssistant")] = [](QWidget* mdiParent, const QString&) {
        return trust::openSetupAssistant(mdiAreaOf(mdiParent));
    };
}

} // namespace qm
