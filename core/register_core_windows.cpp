#include "core/register_core_windows.h"

#include "core/file_pickers.h"
#include "core/globals.h"
#include "core/open_file_dialog.h"
#include "core/search_file_dialog.h"
#include "platform/ui/modal_result.h"
#include "platform/seams/prompter.h"

#include <QLineEdit>

namespace qm {

void registerCoreWindows()
{
    FilePickers& pickers = FilePickers::instance();
    pickers.createFileSearch = [](QWidget* owner) -> std::unique_ptr<FileSearch> {
        return std::make_unique<DialogFileSearch>(new TDlg_SearchFile(owner), ui::mrYes);
    };
    pickers.openFileNumber = [](QWidget* owner) -> std::optional<QString> {
        TDlg_OpenFile dialog(owner);
        if (Prompter::instance().execDialog(dialog) != QDialog::Accepted)
            return std::nullopt;
        return globals::SelectedNumber;
    };
}

} // namespace qm
