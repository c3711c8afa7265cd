// A new file's row and what the office asks of it, on a real database.
#include "engine/new_file.h"
#include "platform/db/dataset.h"
#include "support/temp_database.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

TEST(NewFile, RowStartsAsAnOpenTrustAccount)
{
    test::TempDatabase db;
    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    // The clock reads 16:45:12, yet DATE_OPENED is expected at midnight, so only the date is
    // stored.
    const FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(16, 45, 12)));
    const Session session{db.conn(), QStringLiteral("mary"), QString(), &clock};
    db::DataSet file(tx);
    file.setTable("TFILE");
    // File numbers are ten characters, right-aligned; the empty result shows the number is unused
    // before the row is appended.
    file.addCondition("FILENUMBER", db::CompareOp::Equal, "        42");
    file.open();
    ASSERT_TRUE(file.isEmpty());
    appendNewFileRow(file, "        42", session);
    file.post();
    tx.commit();

    const auto row = db::queryRows(tx, "SELECT TRANCODE, TRANDESCRIPTION, STATUS, DATE_OPENED, OPENEDBY, "
                                       "FILEPREFIX, MAINVCLIENT FROM TFILE WHERE FILENUMBER = ?",
                                   {"        42"});
    ASSERT_EQ(row.size(), 1);
    const QVariantList r = row.first();
    EXPECT_EQ(r.value(0).toString(), "TR");
    EXPECT_EQ(r.value(1).toString(), "Trust Account");
    EXPECT_EQ(r.value(2).toString(), "Open");
    EXPECT_EQ(r.value(3).toDateTime(), QDateTime(QDate(2026, 3, 9), QTime(0, 0)));
    EXPECT_EQ(r.value(4).toString(), "mary");
    // The prefix and main client are left null on a new row.
    EXPECT_TRUE(r.value(5).isNull());
    EXPECT_TRUE(r.value(6).isNull());
}

TEST(NewFile, CompulsoryPrefixQuestion)
{
    // Only an empty or all-space label gets the default wording; otherwise the caption is Enter,
    // one space, then the label.
    const struct {
        QString label, caption, prompt;
    } cases[] = {
        {"", "Enter Compulsory Prefix", "Compulsory Prefix"},
        {"   ", "Enter Compulsory Prefix", "Compulsory Prefix"},
        {"Matter Code", "Enter Matter Code", "Matter Code"},
        {" Code ", "Enter  Code ", " Code "}, // a label is shown as the office typed it
    };
    for (const auto& c : cases) {
        const PrefixQuestion q = compulsoryPrefixQuestion(c.label);
        EXPECT_EQ(q.caption, c.caption) << c.label.toStdString();
        EXPECT_EQ(q.prompt, c.prompt) << c.label.toStdString();
    }
    EXPECT_FALSE(prefixAccepted(""));
    EXPECT_TRUE(prefixAccepted("CONV"));
    EXPECT_TRUE(prefixAccepted(" ")); // only an empty answer asks again
}

TEST(NewFile, StaffAndClientReference)
{
    test::TempDatabase db;
    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    db::exec(tx, "INSERT INTO LUSER (USERCOUNT, USERNAME, LASTNAME, CONTACTINITIALS) VALUES (77, 'mary', 'Jones', 'MJ')");
    const auto staff = findFileStaff(tx, "mary");
    ASSERT_TRUE(staff);
    EXPECT_EQ(staff->lastName, "Jones");
    EXPECT_EQ(staff->initials, "MJ");
    EXPECT_FALSE(findFileStaff(tx, "nobody"));
    // The name in the text is trimmed: " nobody " appears as nobody.
    EXPECT_EQ(loggedOnUserMissingText(" nobody "),
              "User: nobody, the logged on user not found on database, contact your System Administrator!");
    // Rolled back so the staff row is not kept.
    tx.rollback();

    // Billing C asks for a client reference but lowercase c does not, so the code is matched by
    // case; a compulsory reference is asked for with either billing shown.
    const struct {
        bool compulsory;
        QString billing;
        bool asked;
    } cases[] = {{false, "", false}, {false, "C", true}, {false, "c", false}, {true, "", true}, {true, "T", true}};
    for (const auto& c : cases)
        EXPECT_EQ(needsClientReference(c.compulsory, c.billing), c.asked) << c.billing.toStdString();
}
