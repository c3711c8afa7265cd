// The "Notes - Agenda" page inside a real file window on a real database,
// with a scripted user: notes added, edited, cancelled and deleted, and what
// another workstation (a second attachment) sees after each commit.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "office/note_grid.h"
#include "engine/file_notes.h"
#include "platform/db/dataset.h"
#include "platform/db/firebird.h"
#include "platform/text/format.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/date_edit.h"
#include "support/data_module_fixture.h"
#include "files/file_window.h"
#include "files/notes_page.h"
#include "trust/register_trust_windows.h"
#include "office/report_window.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// Lets GoogleTest print QString values as quoted text when an expectation on them fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;
using namespace qm::trust;

namespace {

const QString kFile = text::fileNumber("123");
// The fixture's clock; a new note's NDATE is expected to be this day at midnight.
const QDateTime kAt(QDate(2024, 7, 10), QTime(9, 30, 15));
const QString kDeleteText = "Delete selected File Note!, are you sure ?";

// Delivers pending deleteLater events, so closed windows and finished cell editors are destroyed
// at once instead of at the next event loop turn.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct NotesPageTest : test::DataModuleFixture {
    // A QPointer turns null when the window is deleted, which lets the destructor tell whether
    // closing already destroyed it.
    QPointer<Tfrm_Transaction> win;
    NotesPage* page = nullptr;

    // The clock is fixed at kAt and the user is Administrator, the AUTHOR expected on new notes;
    // the page registry is cleared and refilled so each test starts from fresh registrations.
    NotesPageTest() : DataModuleFixture(kAt)
    {
        globals::CurrentUser = "Administrator";
        sql("INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, STAFF) VALUES (?, 'P', 'Open', 'MJ')", {kFile});
        FileWindowPages::instance().clear();
        registerTrustWindows();
    }

    // The window is closed first so its close-time work runs; it is deleted directly only if it
    // outlived the close, then pending deletes are flushed and the registry cleared.
    ~NotesPageTest() override
    {
        if (win) {
            win->close();
            flushDeletes();
        }
        if (win)
            delete win.data();
        flushDeletes();
        FileWindowPages::instance().clear();
    }

    // Counts through seenValue, the second attachment, so only committed notes are counted.
    int notesSeen() { return seenValue("SELECT COUNT(*) FROM FILENOTES").toInt(); }
    // Each note is an uncompleted type 'N' note on kFile with the given key.
    void note(const char* key, const char* subject)
    {
        sql("INSERT INTO FILENOTES (FKEY, FILENO, NTYPE, COMPLETED, SUBJECT) VALUES (?, ?, 'N', 'F', ?)",
            {key, kFile, subject});
    }

    // The status is set and the loading flags reset before FormCreate, so the window opens on that
    // file in that state; the prompter is cleared so prompts raised while opening are not counted
    // against the test.
    void open(const char* status = "Open")
    {
        sql("UPDATE TFILE SET STATUS = ? WHERE FILENUMBER = ?", {status, kFile});
        globals::SelectedNumber = kFile;
        transaction::FileWindowReady = false;
        transaction::FileWindowLoading = true;
        win = new Tfrm_Transaction;
        ASSERT_TRUE(win->FormCreate());
        page = NotesPage::of(*win);
        ASSERT_NE(page, nullptr);
        win->showPage(FilePage::Notes);
        prompter.clear();
    }
    // Types into a cell of the current row the way the grid's editor hands it over.
    void setCell(const char* field, const QVariant& value)
    {
        // The value goes to the model at the current row of tbl_FileNote; the test fails if the
        // field is not a column or setData refuses it.
        const int row = module.tbl_FileNote->currentRow();
        const int column = page->notesModel->columnOf(field);
        ASSERT_GE(column, 0) << field;
        ASSERT_TRUE(page->notesModel->setData(page->notesModel->index(row, column), value)) << field;
    }
};

} // namespace

TEST_F(NotesPageTest, AddAndSaveCommitsTheNewNoteAndTypeAgendaMakesItADiaryEntry)
{
    open();
    page->btn_FileNotesAdd->click();
    EXPECT_TRUE(page->isEntering());
    EXPECT_TRUE(page->dbre_NoteEdit->isEnabled());
    EXPECT_FALSE(page->btn_FileNotesAdd->isEnabled());
    EXPECT_TRUE(page->btn_FileNotesSave->isEnabled());
    page->dbre_NoteEdit->setPlainText("Rang the bank");
    setCell("SUBJECT", "Bank");
    // The pick-list cells show their buttons while the note is entered.
    win->resize(900, 600);
    win->show();
    QCoreApplication::processEvents();
    const auto drawn = [&] {
        auto* grid = page->dbgrd_FileNotes;
        const QModelIndex cell = grid->model()->index(0, grid->columnOf(QStringLiteral("NTYPE")));
        return grid->viewport()->grab(grid->visualRect(cell)).toImage();
    };
    // The cell image taken while buttons show is compared after saving, when they are hidden, so
    // the drawing must change.
    EXPECT_TRUE(page->notesDelegate->buttonsShown());
    const QImage withButton = drawn();
    ASSERT_FALSE(withButton.isNull());
    page->btn_FileNotesSave->click();
    EXPECT_FALSE(page->isEntering());
    EXPECT_FALSE(page->dbre_NoteEdit->isEnabled());
    EXPECT_FALSE(page->notesDelegate->buttonsShown());
    EXPECT_NE(drawn(), withButton);

    // Committed at once: another workstation sees it.
    const auto rows = seen("SELECT FILENO, NDATE, NTYPE, AUTHOR, COMPLETED, SUBJECT, FKEY, NOTES FROM FILENOTES");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), kFile);
    // Only the date part of the clock is stored: 2024-07-10 09:30:15 becomes 2024-07-10 00:00.
    EXPECT_EQ(rows[0][1].toDateTime(), QDateTime(kAt.date(), QTime(0, 0)));
    EXPECT_EQ(rows[0][2].toString(), "N");
    EXPECT_EQ(rows[0][3].toString(), "Administrator");
    EXPECT_EQ(rows[0][4].toString(), "F");
    EXPECT_EQ(rows[0][5].toString(), "Bank");
    // The key given to a new note is 38 characters long.
    EXPECT_EQ(rows[0][6].toString().size(), 38);
    // NOTES comes back as bytes and is read as UTF-8.
    EXPECT_EQ(QString::fromUtf8(rows[0][7].toByteArray()), "Rang the bank");

    // Before the type changes, the agenda query finds nothing.
    const filenotes::AgendaQuery agenda = filenotes::agendaQuery({});
    EXPECT_TRUE(seen(agenda.sql, agenda.params).isEmpty());
    page->btn_FileNotesEdit->click();
    ASSERT_TRUE(page->isEntering());
    // The cell takes the word "Agenda", although the saved note's NTYPE read 'N'; after saving,
    // the agenda query sees the note and the grid shows "Agenda".
    setCell("NTYPE", "Agenda");
    page->btn_FileNotesSave->click();
    EXPECT_EQ(seen(agenda.sql, agenda.params).size(), 1);
    const int type = page->notesModel->columnOf("NTYPE");
    EXPECT_EQ(page->notesModel->index(0, type).data().toString(), "Agenda");
}

TEST_F(NotesPageTest, CancelAfterAddLeavesNoRowAndEditOrDeleteOnAnEmptyGridDoNothing)
{
    open();
    page->btn_FileNotesAdd->click();
    page->btn_FileNotesCancel->click();
    EXPECT_FALSE(page->isEntering());
    EXPECT_EQ(module.tbl_FileNote->recordCount(), 0);

    // On an empty grid Edit does not start entering, and Delete asks nothing.
    page->btn_FileNotesEdit->click();
    EXPECT_FALSE(page->isEntering());
    page->btn_FileNotesDelete->click(); // no question: nothing to delete
    // Save is forced on to show it writes nothing when no note is being entered.
    page->btn_FileNotesSave->setEnabled(true);
    page->btn_FileNotesSave->click();
    EXPECT_EQ(module.tbl_FileNote->recordCount(), 0);
    EXPECT_EQ(notesSeen(), 0);
    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(NotesPageTest, ADeletedNoteLeavesTheGridAtOnceAndTheDatabaseAtTheWindowsNextCommit)
{
    note("{K1}", "First");
    note("{K2}", "Second");
    open();
    ASSERT_EQ(page->dbgrd_FileNotes->model()->rowCount(), 2);
    page->dbgrd_FileNotes->setCurrentRecord(0);
    // Answering No leaves both rows; the second click is answered Yes with the expected question.
    prompter.answer(BtnNo);
    page->btn_FileNotesDelete->click();
    EXPECT_EQ(page->dbgrd_FileNotes->model()->rowCount(), 2);

    prompter.answer(BtnYes);
    page->btn_FileNotesDelete->click();
    EXPECT_EQ(prompter.lastText(), kDeleteText);
    // The row leaves the grid at once, but the other attachment still counts two until a commit.
    EXPECT_EQ(page->dbgrd_FileNotes->model()->rowCount(), 1);
    EXPECT_EQ(notesSeen(), 2); // not committed yet

    win->showPage(FilePage::Client); // a page change commits
    EXPECT_EQ(notesSeen(), 1);
}

TEST_F(NotesPageTest, ANoteBeingEnteredIsPostedAndCommittedWhenTheWindowCloses)
{
    open();
    page->btn_FileNotesAdd->click();
    // The note is never saved, yet closing the window posts and commits it.
    setCell("SUBJECT", "Left open");
    win->close();
    flushDeletes();
    EXPECT_EQ(seenValue("SELECT SUBJECT FROM FILENOTES").toString(), "Left open");
}

TEST_F(NotesPageTest, ClosedAndArchivedFilesCannotAddEditOrDeleteNotes)
{
    for (const char* status : {"Closed", "Archived"}) {
        SCOPED_TRACE(status);
        // open() replaces win each round, so the window is closed and destroyed at the end of each
        // round.
        open(status);
        for (QPushButton* b : {page->btn_FileNotesAdd, page->btn_FileNotesEdit, page->btn_FileNotesDelete})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        // Printing the list stays possible on a closed or archived file.
        EXPECT_TRUE(page->BitBtn2->isEnabled());
        win->close();
        flushDeletes();
    }
}

TEST_F(NotesPageTest, PreviewNotesShowsTheTextWithoutEntering)
{
    note("{K1}", "First");
    sql("UPDATE FILENOTES SET NOTES = ?", {QByteArray("Called about the deposit")});
    open();
    // Checking preview shows the note text in the grid's delegate and in the editor, without
    // entering the note.
    page->cbx_PreviewFileNotes->setChecked(true);
    EXPECT_TRUE(page->notesDelegate->preview());
    EXPECT_EQ(page->notesDelegate->previewText(0), "Called about the deposit");
    EXPECT_EQ(page->dbre_NoteEdit->toPlainText(), "Called about the deposit");
    EXPECT_FALSE(page->isEntering());
    page->cbx_PreviewFileNotes->setChecked(false);
    EXPECT_FALSE(page->notesDelegate->preview());
}

TEST_F(NotesPageTest, PrintListReportsTheFilesNotes)
{
    note("{K1}", "First");
    note("{K2}", "Second");
    // A note on another file; the report counts two details, so it takes only this file's notes.
    sql("INSERT INTO FILENOTES (FKEY, FILENO, NTYPE, COMPLETED) VALUES ('{O1}', '         9', 'N', 'F')");
    // Reports are read from the source tree's reports folder.
    globals::ReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");
    open();
    page->BitBtn2->click();
    auto* report = win->findChild<Tfrm_Report*>();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->reportData(), nullptr);
    EXPECT_EQ(report->reportData()->detailCount, 2);
}

TEST_F(NotesPageTest, SaveTakesTheValueOfACellStillBeingEdited)
{
    open();
    page->btn_FileNotesAdd->click();
    ui::DataGrid* grid = page->dbgrd_FileNotes;
    // STATUS is edited with a six-item combo; the value chosen is still in the editor when Save is
    // clicked, and Save stores it.
    grid->edit(grid->model()->index(0, grid->columnOf("STATUS")));
    auto* combo = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 6);
    combo->setCurrentText("Deferred");
    page->btn_FileNotesSave->click();
    EXPECT_EQ(seenValue("SELECT STATUS FROM FILENOTES").toString(), "Deferred");
}

TEST_F(NotesPageTest, ADueDateTypedInTheGridIsReadInItsPictureAndStoredAsADate)
{
    struct Case {
        const char* typed;
        QDate stored; // null: refused with the date box's message, nothing stored
    };
    // Dates read as day/month/year; a two-digit year 27 becomes 2027; 31 February is refused.
    const Case cases[] = {
        {"14/12/2026", QDate(2026, 12, 14)},
        {"05/01/2027", QDate(2027, 1, 5)}, // the fifth of January, never the first of May
        {"5/1/27", QDate(2027, 1, 5)},
        {"31/02/2027", QDate()},
    };
    open();
    ui::DataGrid* grid = page->dbgrd_FileNotes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        page->btn_FileNotesAdd->click();
        // The typed text is also stored as SUBJECT, so each case's row can be found again.
        setCell("SUBJECT", c.typed);
        const QModelIndex cell = grid->model()->index(module.tbl_FileNote->currentRow(), grid->columnOf("ACTIONBY"));
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        // Destroys the previous case's editor so findChild finds only the new one.
        flushDeletes(); // the editor of the case before
        auto* box = grid->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(box, nullptr);
        box->setText(QString::fromLatin1(c.typed));
        prompter.clear();
        page->btn_FileNotesSave->click();
        const auto rows = seen("SELECT ACTIONBY FROM FILENOTES WHERE SUBJECT = ?", {c.typed});
        // Even a refused date leaves the note saved, with ACTIONBY null and only the date box's
        // message shown.
        ASSERT_EQ(rows.size(), 1);
        if (c.stored.isValid()) {
            EXPECT_EQ(rows[0][0].toDateTime(), QDateTime(c.stored, QTime(0, 0)));
            EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
        } else {
            EXPECT_TRUE(rows[0][0].isNull());
            EXPECT_EQ(prompter.texts(), QStringList{ui::DateEdit::notADateText(c.typed)});
        }
    }
}

TEST_F(NotesPageTest, TheTypeAndPriorityListsDropDownOnAClick)
{
    open();
    win->resize(1000, 600);
    win->show();
    QCoreApplication::processEvents();
    page->btn_FileNotesAdd->click();
    ui::DataGrid* grid = page->dbgrd_FileNotes;
    for (const char* field : {"NTYPE", "PRIORITY"}) {
        SCOPED_TRACE(field);
        const QRect rect = grid->visualRect(grid->model()->index(0, grid->columnOf(field)));
        // A press then a release at the cell's centre stands in for a click on the viewport.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const QPointF at = rect.center();
            QMouseEvent click(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &click);
        }
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QComboBox* combo = nullptr;
        // The combo taken is the visible one covering the clicked point; its popup must be open.
        for (QComboBox* c : grid->viewport()->findChildren<QComboBox*>())
            if (c->isVisible() && c->geometry().contains(rect.center()))
                combo = c;
        ASSERT_NE(combo, nullptr);
        EXPECT_TRUE(combo->view()->isVisible());
        combo->hidePopup();
        // Closing the popup and moving to SUBJECT ends the edit before the next field is tried.
        grid->setCurrentIndex(grid->model()->index(0, grid->columnOf("SUBJECT")));
        QCoreApplication::processEvents();
    }
}
