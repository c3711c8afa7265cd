#pragma once
// Tfrm_DailyAgenda ("Daily Agenda"): the diary entries of every file
// (FILENOTES rows of type "A", dm->qry_AgendaFileNote) as the workstation's
// [Diary] settings select them, in one editable grid coloured by due date;
// a double click opens the row's file through the main window's search.
//
// Edits stay pending in the data module's default transaction until the
// focus leaves the grid (the row is posted) and the window closes (posted
// and committed). Every way of closing goes through closeEvent: "Close",
// the title bar, the double click that opens a file and the program's exit.
//
// It lives with the report launchers (report_launchers.h), through which
// "Print Agenda" runs its report.
#include <QWidget>

class QCheckBox;
class QPushButton;

namespace qm::ui {
class DataGrid;
}
namespace qm::notes {
class NoteGridDelegate;
class NoteGridModel;
} // namespace qm::notes

namespace qm::trust {

class Tfrm_DailyAgenda : public QWidget {
    Q_OBJECT
public:
    explicit Tfrm_DailyAgenda(QWidget* parent = nullptr);
    ~Tfrm_DailyAgenda() override;

    static const QString kHelpTopic; // "Quillmar.chm::/DailyAgenda.htm"
    static const QString kDeleteText;

    // Reads the [Diary] settings and opens the list again.
    void BuildList();

    // ------------------------------------------------------------ handlers
    void dbgrd_AgendaDblClick(int record);
    void btn_OpenFileClick();
    void btn_CloseClick();
    void btn_HelpClick();
    void btn_OptionsClick();
    void btn_PrintAgendaClick();
    void cbx_PreviewFileNotesClick();
    // Ctrl+Delete in the grid: deletes the current item after a Yes.
    void deleteCurrentItem();
    // The focus left the grid: the row being edited is posted.
    void dbgrd_AgendaExit();

    // ------------------------------------------------------------ controls
    QCheckBox* cbx_PreviewFileNotes = nullptr; // "Preview File Notes"
    ui::DataGrid* dbgrd_Agenda = nullptr;
    notes::NoteGridModel* agendaModel = nullptr;
    notes::NoteGridDelegate* agendaDelegate = nullptr;
    QPushButton* btn_OpenFile = nullptr;   // "Open Selected File"
    QPushButton* btn_Close = nullptr;      // "Close"
    QPushButton* btn_Help = nullptr;       // "Help"
    QPushButton* btn_Options = nullptr;    // "Options"
    QPushButton* btn_PrintAgenda = nullptr; // "Print Agenda"

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void postPending();
    void closeWindow();
};

} // namespace qm::trust
