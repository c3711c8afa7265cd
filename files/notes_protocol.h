#pragma once
// A client's notes (CLIENT.NOTES) in the rich-text editor.
//
// Opening locks the client's row in a read-committed transaction of the
// editor's own (SELECT ... WITH LOCK, no wait) and loads the blob straight
// into the editor; there is no work file. Closing the editor writes the text
// back to that client's row - the client number is the editor's own, so it
// does not matter what the file window shows by then - commits and so
// releases the lock. Nothing is written when the text was not changed.
// One editor per client: opening the same client again brings its editor to
// the front. While any notes editor is open, transaction::BlobEditActive is
// true (and BlobWorkFile empty: the blob is edited without a work file).
#include "platform/db/firebird.h"

#include <QString>

#include <functional>

class QWidget;

namespace qm {

class Tfrm_EditForm;

namespace notes {

// Called with false when the first notes editor opens and with true when the
// last one has gone: the main window hides and shows its toolbar.
void setMainToolbarHook(std::function<void(bool visible)> hook);
// Shows a new notes editor; the main window adds it to its MDI area.
// Without a hook the editor is shown as a window of its own.
void setPresentHook(std::function<void(Tfrm_EditForm& editor)> hook);

// Opens the notes of the client `clientNo` (stored or trimmed form) in an
// editor owned by `owner`. Returns the editor, the existing one when that
// client's notes are already open, or nullptr after a message: "This Client
// record is locked by another user, please try again later" when another
// workstation holds the row. `stored` is called after the notes were written.
Tfrm_EditForm* openClientNotes(db::ConnectionPtr conn, const QString& clientNo, QWidget* owner = nullptr,
                               std::function<void(const QString& clientNo)> stored = {});

// The open notes editor of a client, or nullptr.
Tfrm_EditForm* clientNotesEditor(const QString& clientNo);
int openNotesEditorCount();

// Closes that client's notes editor, keeping the notes (the file window
// calls this before it closes). True when no editor of the client remains
// open; false when writing failed (reported; the editor stays open).
bool closeClientNotes(const QString& clientNo);
// The same for every open notes editor.
bool closeAllClientNotes();

} // namespace notes
} // namespace qm
