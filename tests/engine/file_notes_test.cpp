// The rules of file notes and the daily agenda: a new note's values and key,
// the agenda's query from its settings (run on a real database), the row
// colours against a fixed "now", and the pictures of the notes grids.
#include "engine/file_notes.h"
#include "platform/db/dataset.h"
#include "platform/db/firebird.h"
#include "support/temp_database.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::filenotes;

namespace {

// The file number is right-aligned in ten characters, the padded form that agendaFileToOpen trims
// back to "12" below.
const QString kFile = QStringLiteral("        12");
// A fixed instant makes the due-date colours repeatable. Its time of 09:30:15 shows that a new
// note's NDATE drops the time, and it sets the exact two-day boundary in the agenda cases.
const QDateTime kNow(QDate(2024, 7, 10), QTime(9, 30, 15));

// Each test gets its own temporary database and one read-committed transaction. Every insert and
// query runs through tx, so the tests see their own uncommitted rows.
struct FileNotes : ::testing::Test {
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};

    // Rows are inserted directly rather than through fillNewNote, so each agenda case fixes the
    // type, the completion flag and the author exactly.
    void note(const char* key, const char* type, const char* completed, const char* author)
    {
        db::exec(tx, "INSERT INTO FILENOTES (FKEY, FILENO, NTYPE, COMPLETED, AUTHOR) VALUES (?, ?, ?, ?, ?)",
                 {key, kFile, type, completed, author});
    }
    // Runs the query's SQL with its bound parameters and keeps the first column. The keys are
    // sorted so the comparison ignores row order, which is why every expected list is written
    // sorted.
    QStringList keysOf(const AgendaQuery& q)
    {
        QStringList keys;
        for (const QVariantList& row : db::queryRows(tx, q.sql, q.params))
            keys << row.value(0).toString();
        keys.sort();
        return keys;
    }
};

} // namespace

TEST_F(FileNotes, ANewNoteHasTheFileTodayTypeNAuthorNotCompletedAndAFreshKey)
{
    db::DataSet notes(tx);
    notes.setTable("FILENOTES");
    notes.open();
    // Both notes fall in the same second of kNow, so the distinct keys checked at the end cannot
    // come from the time alone.
    for (int i = 0; i < 2; ++i) { // two notes in the same second
        notes.append();
        fillNewNote(notes, kFile, "Ann", kNow);
        notes.post();
    }
    const auto rows = db::queryRows(tx, "SELECT FKEY, FILENO, NDATE, NTYPE, AUTHOR, COMPLETED FROM FILENOTES");
    ASSERT_EQ(rows.size(), 2);
    const QRegularExpression guid("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    for (const QVariantList& r : rows) {
        EXPECT_TRUE(guid.match(r[0].toString()).hasMatch()) << r[0].toString().toStdString();
        EXPECT_EQ(r[1].toString(), kFile);
        // NDATE is today's date at midnight; the 09:30:15 of kNow is not stored.
        EXPECT_EQ(r[2].toDateTime(), QDateTime(kNow.date(), QTime(0, 0)));
        EXPECT_EQ(r[3].toString(), "N");
        EXPECT_EQ(r[4].toString(), "Ann");
        EXPECT_EQ(r[5].toString(), "F");
    }
    EXPECT_NE(rows[0][0], rows[1][0]);
}

TEST_F(FileNotes, TheAgendaQueryFollowsTheDiarySettings)
{
    note("n", "N", "F", "Ann");
    note("a-ann", "A", "F", "Ann");
    note("a-bob", "A", "F", "Bob");
    note("done-ann", "A", "T", "Ann");
    note("quote", "A", "F", "O'Brien");
    const QString user = "Ann";
    // By the cases below, the type N note never appears. The third flag drops completed notes.
    // With the first flag off, the second flag and the user change nothing. With the first flag on
    // and the second off, only the given user's notes remain.
    const struct {
        AgendaFilter filter;
        QStringList keys;
    } cases[] = {
        {{false, true, true, user}, {"a-ann", "a-bob", "quote"}},
        {{false, false, true, user}, {"a-ann", "a-bob", "quote"}}, // the user is ignored without the filter
        {{false, true, false, user}, {"a-ann", "a-bob", "done-ann", "quote"}},
        {{false, false, false, user}, {"a-ann", "a-bob", "done-ann", "quote"}},
        {{true, true, true, user}, {"a-ann", "a-bob", "quote"}},
        {{true, true, false, user}, {"a-ann", "a-bob", "done-ann", "quote"}},
        {{true, false, true, user}, {"a-ann"}},
        {{true, false, false, user}, {"a-ann", "done-ann"}},
        {{true, false, true, "O'Brien"}, {"quote"}}, // the user is a bound value, never SQL text
    };
    for (const auto& c : cases) {
        const AgendaQuery q = agendaQuery(c.filter);
        EXPECT_EQ(keysOf(q), c.keys) << q.sql.toStdString();
        // Checked for every case, including those where the filter ignores the user, so the name
        // is never written into the SQL text.
        EXPECT_FALSE(q.sql.contains(c.filter.user)) << q.sql.toStdString();
    }
}

TEST(AgendaLooks, DueDatesAgainstAFixedNow)
{
    // A null due date means the note has no action-by value.
    const QVariant none;
    // By these cases, a completed note is struck out whatever its date. An open note is red when
    // overdue or due tomorrow (midnight, 14.5 hours after kNow), and black at exactly two days or
    // more. An open note with no date stays plain.
    const struct {
        const char* completed;
        QVariant actionBy;
        AgendaLook look;
    } cases[] = {
        {"F", QDateTime(kNow.date().addDays(1), QTime(0, 0)), AgendaLook::Red},   // due tomorrow
        {"F", QDateTime(kNow.date().addDays(3), QTime(0, 0)), AgendaLook::Black}, // in three days
        {"F", kNow.addDays(2), AgendaLook::Black},                               // exactly two days on
        {"F", kNow.addDays(-5), AgendaLook::Red},                                // overdue
        {"T", kNow.addDays(-5), AgendaLook::StruckOut},                          // completed and overdue
        {"T", none, AgendaLook::StruckOut},
        {"F", none, AgendaLook::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agendaLook(QString(c.completed), c.actionBy, kNow), c.look)
            << c.completed << " " << c.actionBy.toString().toStdString();
}

// Priority captions are found from the numeric 2.0, but stored values come back as strings such as
// "4". A null value shows as an empty caption, and an unknown caption gives a null value.
TEST(NotePictures, ShowAndStoreTheirValues)
{
    EXPECT_EQ(choiceText(noteTypes(), "A"), "Agenda");
    EXPECT_EQ(choiceText(noteTypes(), "N"), "File Note");
    EXPECT_EQ(choiceText(priorities(), 2.0), "Normal");
    EXPECT_EQ(choiceText(priorities(), QVariant()), "");
    EXPECT_EQ(choiceValue(noteTypes(), "Agenda"), QVariant("A"));
    EXPECT_EQ(choiceValue(priorities(), "Highest"), QVariant("4"));
    EXPECT_TRUE(choiceValue(priorities(), "Urgent").isNull());
    // A file number of blanks only trims to nothing, so there is no file to open.
    EXPECT_EQ(agendaFileToOpen("   "), "");
    EXPECT_EQ(agendaFileToOpen("        12"), "12");
}
