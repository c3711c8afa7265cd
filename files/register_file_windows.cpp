/*
 * Installs the main window's side of the file window and of the notes editor. openFileWindow goes
 * into the WindowRegistry, the FileWindowHost callbacks forward to frm_MainForm and do nothing
 * while it is null, and the notes hooks hide Toolbar971 and place each editor in the main MDI
 * area.
 */
#include "files/register_file_windows.h"

#include "core/main_form.h"
#include "core/main_status_bar.h"
#include "core/window_registry.h"
#include "files/edit_form.h"
#include "files/file_window.h"
#include "files/file_window_host.h"
#include "files/notes_protocol.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>

namespace qm {

namespace {

QWidget* openFileWindow(QWidget* mdiParent, bool /*newFile: the window decides by the file's row*/)
{
    auto* window = new trust::Tfrm_Transaction;
    // FormCreate may end with the window already gone; the guarded pointer shows whether it can
    // still be closed.
    QPointer<trust::Tfrm_Transaction> alive(window);
    if (QMdiArea* area = mdiAreaOf(mdiParent)) {
        QMdiSubWindow* frame = area->addSubWindow(window);
        // The window is the connection's context, so the connection ends with the window;
        // FormActivate runs each time its own frame becomes active.
        QObject::connect(area, &QMdiArea::subWindowActivated, window, [window, frame](QMdiSubWindow* active) {
            if (active == frame)
                window->FormActivate();
        });
        frame->showMaximized();
    } else {
        window->show();
    }
    // On failure the window is closed if it still exists and nullptr tells the caller that no
    // window opened.
    if (window->FormCreate()) {
        // The frame was activated while the window was still being built.
        window->FormActivate();
        return window;
    }
    if (alive)
        alive->closeWindow(); // another build was running: this one never started
    return nullptr;
}

} // namespace

void registerFileWindows()
{
    WindowRegistry::instance().openFileWindow = &openFileWindow;
    // What the file window asks of the main window.
    trust::FileWindowHost& host = trust::FileWindowHost::instance();
    host.ShowFileInStatusBar = [](const QString& prefix, const QString& number, const QString& description) {
        if (frm_MainForm)
            frm_MainForm->ShowFileInStatusBar(prefix, number, description);
    };
    host.ClearFileStatus = [] {
        if (frm_MainForm)
            frm_MainForm->ClearFileStatus();
    };
    host.setFilePanelEnabled = [](bool on) {
        if (frm_MainForm)
            frm_MainForm->statusPanels()->setPanel0Enabled(on);
    };
    host.setCloseEnabled = [](bool on) {
        if (frm_MainForm)
            frm_MainForm->setCloseFileEnabled(on);
    };
    // One lambda serves both actions, so the two menu items are always enabled together.
    host.setFileSaveEnabled = host.setCloseEnabled; // "&Close Current File" follows "Close"
    host.setCaption = [](const QString& caption) {
        if (frm_MainForm)
            frm_MainForm->setWindowTitle(caption);
    };
}

void registerNotesEditor()
{
    notes::setMainToolbarHook([](bool visible) {
        if (frm_MainForm && frm_MainForm->Toolbar971)
            frm_MainForm->Toolbar971->setVisible(visible);
    });
    notes::setPresentHook([](Tfrm_EditForm& editor) {
        if (frm_MainForm && frm_MainForm->mdiArea()) {
            QMdiSubWindow* sub = frm_MainForm->mdiArea()->addSubWindow(&editor);
            // Deleting the frame on close also deletes the editor inside it, and with it the
            // editor's NotesSession child.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->show();
            editor.show();
            return;
        }
        editor.show();
    });
}

} // namespace qm
