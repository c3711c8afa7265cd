#pragma once
// The "Notes - Agenda" page of the file window: the file's notes and diary
// entries (FILENOTES of the open file, dm->tbl_FileNote as the window's
// FilterFileNotes restricts it) in a grid, the current note's text below it,
// and the commands that add, edit, delete and print them.
//
// The page is browsing (grid read-only, text disabled) or entering (a row
// in insert or edit, cells and text editable). Save posts and commits
// through the window's RelockFile; a deletion waits for the window's next
// commit (a Save, a page change or the window's close). Registered as a part
// of the Notes page (file_window_pages.h) by registerTrustWindows().
#include "files/file_window_pages.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace qm::ui {
class DataGrid;
}
namespace qm::notes {
class NoteGridDelegate;
class NoteGridModel;
} // namespace qm::notes

namespace qm::trust {

class NotesPage : public FileWindowPart {
    Q_OBJECT
public:
    NotesPage(Tfrm_Transaction& window, QWidget* area);
    ~NotesPage() override;

    static const QString kPartName; // "notes-agenda"
    static void registerPart();
    static NotesPage* of(const Tfrm_Transaction& window);

    // ------------------------------------------------------------ hooks
    void load() override;
    void endEdits() override; // posts a note being entered
    void setReadOnly(FileReadOnly mode) override;
    void closing() override;  // posts a note being entered

    // ------------------------------------------------------------ handlers
    void btn_FileNotesAddClick();
    void btn_FileNotesEditClick();
    void btn_FileNotesSaveClick();
    void btn_FileNotesCancelClick();
    void btn_FileNotesDeleteClick();
    void btn_FileNotesPrintClick();
    void cbx_PreviewFileNotesClick();

    bool isEntering() const { return m_entering; }

    // ------------------------------------------------------------ controls
    QCheckBox* cbx_PreviewFileNotes = nullptr; // "Preview Notes"
    ui::DataGrid* dbgrd_FileNotes = nullptr;
    notes::NoteGridModel* notesModel = nullptr;
    notes::NoteGridDelegate* notesDelegate = nullptr;
    QPlainTextEdit* dbre_NoteEdit = nullptr;
    QPushButton* btn_FileNotesAdd = nullptr;
    QPushButton* btn_FileNotesEdit = nullptr;
    QPushButton* btn_FileNotesSave = nullptr;
    QPushButton* btn_FileNotesCancel = nullptr;
    QPushButton* btn_FileNotesDelete = nullptr;
    QPushButton* BitBtn2 = nullptr; // "&Print List"

private:
    void buildUi();
    void enter();
    void browse();
    void showNoteText();
    void postPending();
    bool hasCurrentNote() const;

    bool m_entering = false;
    bool m_readOnly = false;
    bool m_showingText = false;
};

} // namespace qm::trust
