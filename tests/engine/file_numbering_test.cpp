// Numbers of new files and clients under the CONTROL lock, on real databases.
#include "core/data_module.h"
#include "engine/file_numbering.h"
#include "support/scripted_prompter.h"
#include "support/test_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

// checkManualFileNumber is checked without a database. An accepted number is trimmed and
// right-aligned to ten characters, keeping leading zeros. 2147483647 passes and 2147483648 does
// not, so the accepted range ends at the 32-bit int maximum. Signs, inner spaces and blank input
// are refused.
TEST(ManualFileNumber, Table)
{
    const struct {
        QString typed;
        QString number; // empty: refused
    } cases[] = {
        {"42", "        42"},   {" 42 ", "        42"}, {"007", "       007"},    {"2147483647", "2147483647"},
        {"4a", ""},             {"", ""},             {"   ", ""},           {"-5", ""},
        {"+5", ""},             {"4 2", ""},          {"2147483648", ""},    {"99999999999", ""},
        {QString::fromUtf8("٤٢"), ""}, // digits of another script are no file number
    };
    for (const auto& c : cases) {
        const ManualFileNumber m = checkManualFileNumber(c.typed);
        EXPECT_EQ(m.valid, !c.number.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(m.number, c.number) << c.typed.toStdString();
        if (!m.valid) {
            // The message quotes the trimmed input, so blank input reads "File Number:  is not
            // numeric", with two spaces.
            EXPECT_EQ(m.message, "File Number: " + c.typed.trimmed() + " is not numeric");
        }
    }
    // The message strips the padding: "         7" is shown as 7.
    EXPECT_EQ(fileExistsMessage("         7"), "File Number: 7 already exists");
}

namespace {
// The RecordingSleeper is installed for the test's lifetime, so retries record their waits instead
// of sleeping. It is removed in the destructor so no later test sees it. Prompts go to the
// scripted prompter while the scope lives.
struct Numbering : ::testing::Test {
    test::TempDatabase db;
    Transaction tx{db.conn(), TxKind::Snapshot};
    RecordingSleeper sleeper;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    Numbering() { Sleeper::install(&sleeper); }
    ~Numbering() override { Sleeper::install(nullptr); }

    // Setup changes commit in their own transaction, so tx and other connections see them.
    void sql(const QString& s, const QVariantList& p = {})
    {
        Transaction w(db.conn(), TxKind::Snapshot);
        exec(w, s, p);
        w.commit();
    }
    // The value is read in a fresh read-committed transaction, so it shows only what is committed;
    // this is how the tests tell what an allocation kept.
    QVariant control(const char* column)
    {
        Transaction r(db.conn(), TxKind::ReadCommitted);
        return queryValue(r, QStringLiteral("SELECT %1 FROM CONTROL").arg(QLatin1String(column)));
    }
};
} // namespace

TEST_F(Numbering, AutomaticFileNumbers)
{
    // With a NULL counter, numbering starts at 1.
    sql("UPDATE CONTROL SET LASTFILENO = NULL");
    AutoFileNumber r = allocateFileNumber(tx);
    EXPECT_EQ(r.status, AutoFileNumber::Allocated);
    EXPECT_EQ(r.number, "         1");
    EXPECT_EQ(control("LASTFILENO").toInt(), 1);
    EXPECT_EQ(autoFileNumberFailure(r), "");

    // The next number is taken already: nothing is raised.
    sql("UPDATE CONTROL SET LASTFILENO = 99");
    // The row uses the padded ten-character form that allocation produces, so 99 + 1 collides with
    // it.
    sql("INSERT INTO TFILE (FILENUMBER) VALUES ('       100')");
    r = allocateFileNumber(tx);
    EXPECT_EQ(r.status, AutoFileNumber::AlreadyExists);
    EXPECT_EQ(r.number, "       100");
    EXPECT_EQ(autoFileNumberExistsMessage(r.number),
              "Auto File Number option failed to create file: [100] already exists!, change in Supervisor | System "
              "Options | System Controls and try again");
    // The collision commits nothing (the counter stays 99) and leaves tx ended.
    EXPECT_EQ(control("LASTFILENO").toInt(), 99);
    EXPECT_FALSE(tx.active());
    EXPECT_EQ(autoFileNumberFailure(r), autoFileNumberExistsMessage(r.number));

    // Another workstation holds CONTROL: three tries, 500 ms apart.
    auto other = db.attachAnother();
    // The second connection holds a row lock on CONTROL until the rollback below, so every
    // allocation try meets the lock.
    Transaction holder(other, TxKind::ReadCommitted);
    ASSERT_EQ(queryRows(holder, "SELECT LASTFILENO FROM CONTROL WITH LOCK").size(), 1);
    r = allocateFileNumber(tx);
    EXPECT_EQ(r.status, AutoFileNumber::Locked);
    EXPECT_EQ(autoFileNumberFailure(r), "Failed to create a new file, try again in a few seconds!");
    // Three tries have only two pauses between them.
    EXPECT_EQ(sleeper.waits, std::vector<int>({500, 500}));
    holder.rollback();
    EXPECT_EQ(control("LASTFILENO").toInt(), 99);
}

TEST_F(Numbering, ClientNumbers)
{
    sql("UPDATE CONTROL SET LASTCLIENTNO = NULL");
    // With true the call commits itself, as the committed value 2 shows. Client numbers come back
    // unpadded.
    EXPECT_EQ(allocateClientNumber(tx, true), "1");
    EXPECT_EQ(allocateClientNumber(tx, true), "2");
    EXPECT_EQ(control("LASTCLIENTNO").toInt(), 2);

    // In the caller's transaction: nothing is committed here.
    tx.start();
    EXPECT_EQ(allocateClientNumber(tx, false), "3");
    tx.rollback();
    EXPECT_EQ(control("LASTCLIENTNO").toInt(), 2);

    auto other = db.attachAnother();
    Transaction holder(other, TxKind::ReadCommitted);
    ASSERT_EQ(queryRows(holder, "SELECT LASTCLIENTNO FROM CONTROL WITH LOCK").size(), 1);
    // On the lock the result is an empty string. The sleeper is fresh for this test, so the two
    // waits are this call's own.
    EXPECT_EQ(allocateClientNumber(tx, true), "");
    EXPECT_TRUE(prompter.texts().isEmpty()); // the caller tells the user
    EXPECT_EQ(sleeper.waits.size(), 2u);
}

TEST_F(Numbering, NewFileNumbersAndTheOfficesChoice)
{
    sql("INSERT INTO TFILE (FILENUMBER) VALUES ('        42')");
    const struct {
        QString typed, number, message; // number empty: refused with message
    } cases[] = {
        {"43", "        43", ""},
        {" 42", "", "File Number: 42 already exists"},
        {"4x", "", "File Number: 4x is not numeric"},
    };
    for (const auto& c : cases) {
        // Combines the numeric check with a lookup in TFILE. " 42" trims and pads to the existing
        // "        42", so it is refused as already existing.
        const ManualFileNumber m = checkNewFileNumber(tx, c.typed);
        EXPECT_EQ(m.valid, !c.number.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(m.number, c.number) << c.typed.toStdString();
        EXPECT_EQ(m.message, c.message) << c.typed.toStdString();
    }
    tx.rollback();

    const struct {
        QVariant flag;
        bool automatic;
    } flags[] = {{"T", true}, {" t ", true}, {"F", false}, {QVariant(), false}, {"TRUE", false}};
    for (const auto& f : flags)
        EXPECT_EQ(automaticFileNumbering({{"AUTOFILENUMBER", f.flag}}), f.automatic) << f.flag.toString().toStdString();
}
