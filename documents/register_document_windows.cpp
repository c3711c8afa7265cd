/*
 * Registers openers for the three calculator dialogs and the browser window in WindowRegistry, and
 * installs the notes hooks that show or hide the main toolbar and place notes editors as MDI
 * children of the main form.
 */
#include "documents/register_document_windows.h"

#include "core/main_form.h"
#include "core/window_registry.h"
#include "documents/area_calculator.h"
#include "documents/browser_window.h"
#include "documents/day_calculator.h"
#include "documents/edit_form.h"
#include "documents/length_calculator.h"
#include "documents/notes_protocol.h"
#include "platform/seams/prompter.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace qm {

namespace {
// The calculators: modal, created, shown and freed by the command.
template <class Dialog>
QWidget* runCalculator(QWidget* mdiParent, const QString&)
{
    // Parented to mdiParent's top-level window and freed on return; nullptr is returned because no
    // window stays open.
    Dialog dialog(mdiParent ? mdiParent->window() : nullptr);
    Prompter::instance().execDialog(dialog);
    return nullptr;
}
} // namespace

void registerDocumentWindows()
{
    auto& windows = WindowRegistry::instance().windows;
    windows[QStringLiteral("TDlg_DayCalculator")] = runCalculator<TDlg_DayCalculator>;
    windows[QStringLiteral("TDlg_LengthCalculator")] = runCalculator<TDlg_LengthCalculator>;
    windows[QStringLiteral("TDlg_AreaCalculator")] = runCalculator<TDlg_AreaCalculator>;
    windows[QStringLiteral("Tfrm_Browser")] = [](QWidget* mdiParent, const QString&) -> QWidget* {
        // Same lookup as mdiAreaOf: the parent itself or the first MDI area inside it.
        auto* area = qobject_cast<QMdiArea*>(mdiParent);
        if (!area && mdiParent)
            area = mdiParent->findChild<QMdiArea*>();
        return Tfrm_Browser::open(area);
    };
    notes::setMainToolbarHook([](bool visible) {
        // Does nothing until the main form and its toolbar exist.
        if (frm_MainForm && frm_MainForm->Toolbar971)
            frm_MainForm->Toolbar971->setVisible(visible);
    });
    notes::setPresentHook([](Tfrm_EditForm& editor) {
        if (frm_MainForm && frm_MainForm->mdiArea()) {
            // The sub-window is freed when closed; without a main form or MDI area the editor is
            // shown as a window of its own.
            QMdiSubWindow* sub = frm_MainForm->mdiArea()->addSubWindow(&editor);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->show();
            editor.show();
            return;
        }
        editor.show();
    });
}

} // namespace qm
