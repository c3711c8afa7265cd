/*
 * Installs the core dialogs into the shared hooks. FilePickers gets a factory for the file search
 * and a function that asks for a file number. The window registry gets a "TrainingMovie" opener
 * that plays the named movie and returns no window.
 */
#include "core/register_core_windows.h"

#include "core/file_pickers.h"
#include "core/globals.h"
#include "core/open_file_dialog.h"
#include "core/search_file_dialog.h"
#include "core/training_movie.h"
#include "core/window_registry.h"
#include "platform/ui/modal_result.h"
#include "platform/seams/prompter.h"

#include <QLineEdit>

namespace qm {

void registerCoreWindows()
{
    FilePickers& pickers = FilePickers::instance();
    pickers.createFileSearch = [](QWidget* owner) -> std::unique_ptr<FileSearch> {
        // The search dialog goes to DialogFileSearch together with ui::mrYes, the result that
        // dialog gives for "Create a New File".
        return std::make_unique<DialogFileSearch>(new TDlg_SearchFile(owner), ui::mrYes);
    };
    pickers.openFileNumber = [](QWidget* owner) -> std::optional<QString> {
        TDlg_OpenFile dialog(owner);
        // Any result other than Accepted gives nullopt, and SelectedNumber is then not read.
        if (Prompter::instance().execDialog(dialog) != QDialog::Accepted)
            return std::nullopt;
        return globals::SelectedNumber;
    };
    // Help > Training Movies: the page is the movie's name.
    WindowRegistry::instance().windows[QStringLiteral("TrainingMovie")] = [](QWidget* mdiParent,
                                                                            const QString& movie) -> QWidget* {
        // The movie is owned by the top-level window of the caller, or by nothing when there is no
        // caller.
        PlayTrainingMovie(mdiParent ? mdiParent->window() : nullptr, movie);
        return nullptr;
    };
}

} // namespace qm
