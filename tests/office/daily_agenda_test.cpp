// The daily agenda on a real database with a scripted user and a fixed
// clock: the list its [Diary] settings select, the row colours, edits posted
// when the grid is left and committed by every way of closing, deletion with
// its question, and a read-only "File No".
#include "core/data_module.h"
#include "core/globals.h"
#include "core/ini_settings.h"
#include "core/user_options_dialog.h"
#include "office/note_grid.h"
#include "platform/db/dataset.h"
#include "platform/db/firebird.h"
#include "platform/ui/data_grid.h"
#include "support/data_module_fixture.h"
#include "office/daily_agenda.h"
#include "office/report_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

// Lets googletest print a QString in a failed comparison as quoted text instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace qm;
using namespace qm::trust;

namespace {

// Every due date in the fixture is set from this moment: {A1} one day after it, {A2} three days
// after it, {A3} four days before it.
const QDateTime kNow(QDate(2024, 7, 10), QTime(9, 30, 15));

// Runs the deleteLater deletions still queued, since no event loop runs during a test; the
// destructor calls it after deleting the agenda.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The data module on a test database with the clock fixed at kNow, three action items and one
// note.
struct DailyAgendaTest : test::DataModuleFixture {
    // A QPointer turns null once the window is destroyed, so a later delete of agenda.data() does
    // nothing instead of deleting twice.
    QPointer<Tfrm_DailyAgenda> agenda;

    DailyAgendaTest() : DataModuleFixture(kNow)
    {
        globals::CurrentUser = "Ann";
        // {A1} and {A3} are Ann's and {A2} is Bob's; only {A3} is completed, and it is already
        // overdue.
        item("{A1}", "        12", "Ann", "F", kNow.addDays(1));
        item("{A2}", "        13", "Bob", "F", kNow.addDays(3));
        item("{A3}", "        14", "Ann", "T", kNow.addDays(-4));
        // A note ('N' rather than 'A') on {A1}'s file; the first test's expected list shows it is
        // not listed.
        sql("INSERT INTO FILENOTES (FKEY, FILENO, NTYPE, COMPLETED) VALUES ('{N1}', '        12', 'N', 'F')");
    }
    ~DailyAgendaTest() override
    {
        delete agenda.data();
        flushDeletes();
    }

    // Adds an action item with the subject "Call"; file numbers are stored right-aligned in ten
    // characters, as in the calls above.
    void item(const char* key, const char* file, const char* author, const char* completed, const QDateTime& due)
    {
        sql("INSERT INTO FILENOTES (FKEY, FILENO, NTYPE, AUTHOR, COMPLETED, ACTIONBY, SUBJECT) "
            "VALUES (?, ?, 'A', ?, ?, ?, 'Call')",
            {key, file, author, completed, due});
    }
    // Reads the user options first, so only the four [Diary] settings change and the others are
    // kept.
    void diary(bool apply, bool allUsers, bool notComplete, const QString& user)
    {
        settings::UserOptions o = settings::readUserOptions();
        o.applyAgendaFilter = apply;
        o.displayAllAgendaUsers = allUsers;
        o.displayAgendaNotComplete = notComplete;
        o.selectAgendaUser = user;
        settings::writeUserOptions(o);
    }
    // Each test calls it after diary, so the window starts from the settings just written.
    void open()
    {
        agenda = new Tfrm_DailyAgenda;
        agenda->show();
    }
    // Reads the data set behind the grid; the sort makes the result independent of the query's
    // order.
    QStringList listedKeys()
    {
        QStringList keys;
        const db::DataSet* ds = module.qry_AgendaFileNote;
        for (int r = 0; r < ds->recordCount(); ++r)
            keys << ds->valueAt(r, "FKEY").toString();
        keys.sort();
        return keys;
    }
    // Returns -1 when the key is not listed, which makes cell ask the model for row -1.
    int rowOf(const char* key)
    {
        const db::DataSet* ds = module.qry_AgendaFileNote;
        for (int r = 0; r < ds->recordCount(); ++r)
            if (ds->valueAt(r, "FKEY").toString() == key)
                return r;
        return -1;
    }
    QModelIndex cell(const char* key, const char* field)
    {
        return agenda->agendaModel->index(rowOf(key), agenda->agendaModel->columnOf(field));
    }
    // Sends the grid a focus-out event directly, so the edit is posted without moving real focus.
    void leaveGrid()
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(agenda->dbgrd_Agenda, &out);
    }
};

} // namespace

TEST_F(DailyAgendaTest, ListsWhatTheDiarySettingsSelectAndOptionsRebuildsTheList)
{
    // Completed items are hidden and the user "Bob" is ignored, so the list is {A1} and {A2}, with
    // Bob's {A2} included and the completed {A3} dropped.
    diary(false, false, true, "Bob"); // without the filter the user is ignored
    open();
    EXPECT_EQ(listedKeys(), QStringList({"{A1}", "{A2}"}));
    EXPECT_EQ(agenda->windowTitle(), "Daily Agenda");
    EXPECT_EQ(agenda->width(), 602);

    // The scripted dialog stands in for the user: it checks the options open on the agenda page
    // and writes new settings. Those settings turn the filter on for Ann and include completed
    // items, so the rebuilt list is Ann's {A1} and {A3}.
    prompter.dialog([this](QDialog& d) {
        auto& options = dynamic_cast<TDlg_UserOptions&>(d);
        EXPECT_EQ(options.ts_UserOptions->currentWidget(), options.ts_AgendaOptions);
        diary(true, false, false, "Ann");
        return 0; // closed with "&Exit": the list is built again whatever the result
    });
    agenda->btn_Options->click();
    EXPECT_EQ(listedKeys(), QStringList({"{A1}", "{A3}"}));
}

TEST_F(DailyAgendaTest, RowsAreColouredByDueDateAgainstNow)
{
    // All users and completed items too, so all three items are listed.
    diary(false, true, false, {});
    open();
    const struct {
        const char* key;
        QColor colour;
        bool struck;
    } cases[] = {
        {"{A1}", Qt::red, false},  // due tomorrow
        {"{A2}", Qt::black, false}, // in three days
        {"{A3}", Qt::black, true},  // completed and overdue
    };
    // Traced at kNow: {A1}, due the next day, is red; {A2}, due in three days, is black; {A3},
    // completed though four days overdue, is black and struck out.
    for (const auto& c : cases) {
        const QModelIndex i = cell(c.key, "SUBJECT");
        EXPECT_EQ(i.data(Qt::ForegroundRole).value<QColor>(), c.colour) << c.key;
        EXPECT_EQ(i.data(Qt::FontRole).value<QFont>().strikeOut(), c.struck) << c.key;
    }
}

TEST_F(DailyAgendaTest, FileNoCannotBeEditedInTheGrid)
{
    open();
    const QModelIndex file = cell("{A1}", "FILENO");
    // The flags and setData both refuse a "File No" edit, while "Subject" in the same row stays
    // editable, so the rule is per column.
    EXPECT_FALSE(agenda->agendaModel->flags(file).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(agenda->agendaModel->setData(file, "12"));
    EXPECT_TRUE(agenda->agendaModel->flags(cell("{A1}", "SUBJECT")).testFlag(Qt::ItemIsEditable));
}

// "Completed" shows an image described "Completed" or "Incomplete", and is
// changed by choosing one of the two in the cell.
TEST_F(DailyAgendaTest, CompletedShowsAnImageDescribedCompletedOrIncomplete)
{
    diary(false, true, false, QString());
    open();
    const int column = agenda->agendaModel->columnOf("COMPLETED");
    ASSERT_GE(column, 0);
    EXPECT_EQ(agenda->agendaModel->headerData(column, Qt::Horizontal).toString(), "Completed");
    const struct {
        const char* key;
        const char* described;
    } rows[] = {{"{A1}", "Incomplete"}, {"{A3}", "Completed"}};
    QList<QImage> images;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key);
        const QModelIndex c = cell(r.key, "COMPLETED");
        // The cell shows no text and no check box; the state is given only by the icon and the
        // described text.
        EXPECT_TRUE(c.data(Qt::DisplayRole).toString().isEmpty()); // no text, no check box
        EXPECT_FALSE(c.data(Qt::CheckStateRole).isValid());
        const QVariant image = c.data(Qt::DecorationRole);
        ASSERT_TRUE(image.canConvert<QIcon>());
        EXPECT_FALSE(image.value<QIcon>().isNull());
        images << image.value<QIcon>().pixmap(16, 16).toImage();
        EXPECT_EQ(c.data(Qt::ToolTipRole).toString(), r.described);
        EXPECT_EQ(c.data(Qt::AccessibleDescriptionRole).toString(), r.described);
        EXPECT_EQ(c.data(Qt::EditRole).toString(), r.described);
    }
    ASSERT_EQ(images.size(), 2);
    // The two images are compared as 16 by 16 pictures, so the two states cannot share an icon.
    EXPECT_NE(images[0], images[1]); // each state its own image
    EXPECT_EQ(agenda->agendaModel->choicesOf(column), (QStringList{"Incomplete", "Completed"}));
    // The cell accepts the described text as an edit; on closing it is stored as 'T'.
    ASSERT_TRUE(agenda->agendaModel->setData(cell("{A1}", "COMPLETED"), "Completed"));
    agenda->close();
    EXPECT_EQ(seenValue("SELECT COMPLETED FROM FILENOTES WHERE FKEY = '{A1}'").toString(), "T");
}

TEST_F(DailyAgendaTest, AnEditIsPostedWhenTheGridIsLeftAndCommittedByEveryWayOfClosing)
{
    const char* ways[] = {"Close", "title bar"};
    // Holds the last committed subject: "Call" on the first pass, then "Call Close" once the first
    // way has committed.
    QString before = "Call";
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        open();
        ASSERT_TRUE(agenda->agendaModel->setData(cell("{A1}", "SUBJECT"), QString("Call ") + way));
        // The edit stays pending in the data set until the grid is left.
        EXPECT_EQ(module.qry_AgendaFileNote->state(), db::DataSet::State::Edit); // still pending
        leaveGrid();
        EXPECT_EQ(module.qry_AgendaFileNote->state(), db::DataSet::State::Browse);
        // Leaving the grid posts the edit to the data set, but the database still holds the
        // previous subject until the window closes.
        EXPECT_EQ(seenValue("SELECT SUBJECT FROM FILENOTES WHERE FKEY = '{A1}'").toString(), before); // not committed
        if (QString(way) == "Close")
            agenda->btn_Close->click();
        else
            agenda->close();
        before = QString("Call ") + way;
        EXPECT_EQ(seenValue("SELECT SUBJECT FROM FILENOTES WHERE FKEY = '{A1}'").toString(), before);
        // Drops the window before the next way opens a new one; if closing already destroyed it,
        // the QPointer is null and this does nothing.
        delete agenda.data();
    }
}

// Without leaving the grid first, closing both posts and commits the edit.
TEST_F(DailyAgendaTest, AnEditLeftPendingIsPostedByClosing)
{
    open();
    ASSERT_TRUE(agenda->agendaModel->setData(cell("{A2}", "STATUS"), "Deferred"));
    agenda->close();
    EXPECT_EQ(seenValue("SELECT STATUS FROM FILENOTES WHERE FKEY = '{A2}'").toString(), "Deferred");
}

TEST_F(DailyAgendaTest, CtrlDeleteAsksAndTheDeletionIsCommittedOnClose)
{
    open();
    // Puts the grid's current record on {A2}, the item Ctrl+Delete acts on.
    agenda->dbgrd_Agenda->setCurrentRecord(rowOf("{A2}"));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
    prompter.answer(BtnNo);
    QApplication::sendEvent(agenda->dbgrd_Agenda, &del);
    // Answered No, the item stays and the default settings still list two items.
    EXPECT_EQ(listedKeys().size(), 2);
    prompter.answer(BtnYes);
    QApplication::sendEvent(agenda->dbgrd_Agenda, &del);
    EXPECT_EQ(prompter.lastText(), Tfrm_DailyAgenda::kDeleteText);
    EXPECT_EQ(listedKeys(), QStringList({"{A1}"}));
    // After Yes the item is gone from the list but still in the database until the window closes.
    EXPECT_EQ(seenValue("SELECT COUNT(*) FROM FILENOTES WHERE FKEY = '{A2}'").toInt(), 1);
    agenda->close();
    EXPECT_EQ(seenValue("SELECT COUNT(*) FROM FILENOTES WHERE FKEY = '{A2}'").toInt(), 0);
}

TEST_F(DailyAgendaTest, PreviewFileNotesShowsEachItemsText)
{
    // NOTES is written as bytes, and the preview still returns it as plain text.
    sql("UPDATE FILENOTES SET NOTES = ? WHERE FKEY = '{A1}'", {QByteArray("Ask about the deposit")});
    open();
    agenda->cbx_PreviewFileNotes->setChecked(true);
    EXPECT_TRUE(agenda->agendaDelegate->preview());
    EXPECT_EQ(agenda->agendaDelegate->previewText(rowOf("{A1}")), "Ask about the deposit");
}

TEST_F(DailyAgendaTest, PrintAgendaListsTheItemsTheSettingsSelect)
{
    // Points the reports folder at the source tree's reports so the agenda report file is found.
    globals::ReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");
    // With the filter on for Ann and completed items hidden, only {A1} is left, hence one detail
    // row.
    diary(true, false, true, "Ann");
    open();
    agenda->btn_PrintAgenda->click();
    auto* report = agenda->findChild<Tfrm_Report*>();
    ASSERT_NE(report, nullptr);
    ASSERT_NE(report->reportData(), nullptr);
    EXPECT_EQ(report->reportData()->detailCount, 1); // Ann's item not yet completed
}

TEST_F(DailyAgendaTest, ThePrintedAgendaSeparatesItsHeadersAndSaysWhetherEachItemIsCompleted)
{
    globals::ReportsDir = QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/");
    diary(false, true, false, "");
    open();
    agenda->btn_PrintAgenda->click();
    auto* report = agenda->findChild<Tfrm_Report*>();
    ASSERT_NE(report, nullptr);
    const report::ReportData* data = report->reportData();
    ASSERT_NE(data, nullptr);
    // A heading set to the right would touch the next one set to the left.
    for (int c = 0; c + 1 < data->columns.size(); ++c)
        EXPECT_FALSE(data->columns[c].align == "right" && data->columns[c + 1].align != "right")
            << data->columns[c].title.toStdString() << " | " << data->columns[c + 1].title.toStdString();
    // Stays -1 if no column is titled "Completed", which the next assertion reports.
    int completed = -1;
    for (int c = 0; c < data->columns.size(); ++c)
        if (data->columns[c].title == "Completed")
            completed = c;
    ASSERT_GE(completed, 0);
    QStringList marks;
    for (const auto& row : data->rows)
        if (row.kind == report::RowKind::Detail)
            marks << row.cells.value(completed);
    // With every item listed, {A3} gives "Yes" and {A1} and {A2} give "No", so the set of marks is
    // exactly those two.
    marks.removeDuplicates();
    marks.sort();
    EXPECT_EQ(marks, (QStringList{"No", "Yes"}));
}
