#include "documents/register_document_windows.h"

#include "core/main_form.h"
#include "documents/edit_form.h"
#include "documents/notes_protocol.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace qm {

void registerDocumentWindows()
{
    notes::setMainToolbarHook([](bool visible) {
        if (frm_MainForm && frm_MainForm->Toolbar971)
            frm_MainForm->Toolbar971->setVisible(visible);
    });
    notes::setPresentHook([](Tfrm_EditForm& editor) {
        if (frm_MainForm && frm_MainForm->mdiArea()) {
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
