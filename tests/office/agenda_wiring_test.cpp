// The program as started: the daily agenda from Tools > Daily Agenda and at
// start-up, its double click opening an item's file, and a note kept on the
// "Notes - Agenda" page of a file opened from the main window.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/window_registry.h"
#include "office/note_grid.h"
#include "platform/db/dataset.h"
#include "platform/ui/data_grid.h"
#include "support/main_form_fixture.h"
#include "office/daily_agenda.h"
#include "files/file_window.h"
#include "files/notes_page.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace qm;

namespace {

// Registers the program's windows so commands can open the agenda and file windows. Then it adds
// open file "        12", padded to ten characters, and two unfinished agenda notes of type 'A':
// {A1} on that file and {A2} with no file number.
struct AgendaWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerProgramWindows();
        sql("INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, OPENEDBY) VALUES ('        12', 'AB', 'Open', "
            "'Administrator')");
        sql("INSERT INTO FILENOTES (FKEY, FILENO, NTYPE, COMPLETED, SUBJECT) VALUES ('{A1}', '        12', 'A', "
            "'F', 'Call')");
        sql("INSERT INTO FILENOTES (FKEY, FILENO, NTYPE, COMPLETED, SUBJECT) VALUES ('{A2}', '', 'A', 'F', 'Loose')");
    }
    void TearDown() override
    {
        // Fails on any prompt the test did not script. It also empties the registry's file-window
        // hook and window list, so no window outlives the test.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }

    trust::Tfrm_DailyAgenda* agenda()
    {
        // Runs pending deferred deletes first, so an agenda that closed itself with deleteLater is
        // no longer found. Returns nullptr when no subwindow holds an agenda.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QMdiSubWindow* sub : w->mdiArea()->subWindowList())
            if (auto* a = qobject_cast<trust::Tfrm_DailyAgenda*>(sub->widget()))
                return a;
        return nullptr;
    }
    // Row of FKEY key in the agenda query, or -1 when absent.
    int rowOf(const char* key)
    {
        const db::DataSet* ds = dm->qry_AgendaFileNote;
        for (int r = 0; r < ds->recordCount(); ++r)
            if (ds->valueAt(r, "FKEY").toString() == key)
                return r;
        return -1;
    }
    void editSubject(const char* key, const QString& subject)
    {
        trust::Tfrm_DailyAgenda* a = agenda();
        ASSERT_NE(a, nullptr);
        // The edit goes through the agenda's model, the same path a grid edit takes. Later checks
        // read it back from FILENOTES to show it was committed.
        const QModelIndex i = a->agendaModel->index(rowOf(key), a->agendaModel->columnOf("SUBJECT"));
        ASSERT_TRUE(a->agendaModel->setData(i, subject));
    }
};

} // namespace

TEST_F(AgendaWiring, ToolsDailyAgendaOpensAnItemsFileByDoubleClickAndKeepsItsEdit)
{
    writeIni();
    start();
    markOfficeSetUp();
    logOn();
    QAction* command = w->command("DailyAgenda1");
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    command->trigger();
    trust::Tfrm_DailyAgenda* a = agenda();
    ASSERT_NE(a, nullptr);
    // A second trigger must reuse the open agenda, leaving one subwindow.
    command->trigger(); // one agenda at a time
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);

    // A row without a file number opens nothing and keeps the agenda.
    emit a->dbgrd_Agenda->recordActivated(rowOf("{A2}"));
    EXPECT_EQ(trust::Tfrm_Transaction::current(), nullptr);
    ASSERT_EQ(agenda(), a);

    editSubject("{A1}", "Call back");
    // Activating {A1} closes the agenda and opens file 12. The subject read from the database
    // proves that closing committed the pending edit.
    emit a->dbgrd_Agenda->recordActivated(rowOf("{A1}"));
    EXPECT_EQ(agenda(), nullptr);
    trust::Tfrm_Transaction* file = trust::Tfrm_Transaction::current();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(globals::SelectedNumber, "        12");
    EXPECT_EQ(value("SELECT SUBJECT FROM FILENOTES WHERE FKEY = '{A1}'").toString(), "Call back");

    // The file's notes page keeps a new note.
    file->PageControl1->setCurrentIndex(static_cast<int>(trust::FilePage::Notes));
    trust::NotesPage* notes = trust::NotesPage::of(*file);
    ASSERT_NE(notes, nullptr);
    // The single row is {A1}, the only FILENOTES row for file 12. Saving the added note must store
    // it as type 'N'.
    EXPECT_EQ(notes->dbgrd_FileNotes->model()->rowCount(), 1);
    notes->btn_FileNotesAdd->click();
    notes->dbre_NoteEdit->setPlainText("Opened from the agenda");
    notes->btn_FileNotesSave->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM FILENOTES WHERE FILENO = '        12' AND NTYPE = 'N'").toInt(), 1);
}

// With the start-up option the agenda opens after log-on. Closing the main window must commit its
// unsaved subject edit.
TEST_F(AgendaWiring, TheStartUpOptionOpensTheAgendaAndTheProgramsExitCommitsItsEdit)
{
    writeIni("[UserInterface]\nDisplayDailyAgendaAtStartUp=1\n");
    start();
    markOfficeSetUp();
    logOn();
    ASSERT_NE(agenda(), nullptr);
    editSubject("{A1}", "Before the exit");
    w->close();
    EXPECT_EQ(value("SELECT SUBJECT FROM FILENOTES WHERE FKEY = '{A1}'").toString(), "Before the exit");
}
