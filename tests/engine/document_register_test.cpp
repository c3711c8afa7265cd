// The document register's rules on real databases: numbers taken on
// posting, ticks, filters, the file-number search and deletion.
#include "engine/document_register.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// A fixed time lets the stamped dates be compared exactly.
const QDateTime kAt(QDate(2024, 7, 1), QTime(10, 30));

struct DocumentRegister : ::testing::Test {
    test::TempDatabase db;
    std::shared_ptr<db::Transaction> tx = std::make_shared<db::Transaction>(db.conn(), db::TxKind::ReadCommitted);
    // `read` is a second transaction, used only to see what `tx` has committed.
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    db::DataSet docs{tx};

    DocumentRegister()
    {
        // AUTONUMBER is filled from the generator when a row is posted. After a cancelled append,
        // the first stored document still gets 1.
        docs.addGeneratorLink("DOCUMENT.AUTONUMBER=DOCUMENT_NO_GEN");
        showDocuments(docs, DocumentFilter::All);
    }
    // Appends a document, fills it, ticks it with fixed users and time, and posts it. A save that
    // is not Done stops the test.
    void add(const QString& fileNo, const QString& ref, bool received, bool sent)
    {
        appendDocument(docs);
        docs.setValue("FILENUMBER", fileNo);
        docs.setValue("DOCUMENTREF", ref);
        if (received)
            stampDocumentTick(docs, DocumentTick::Received, true, "Anne", kAt);
        if (sent)
            stampDocumentTick(docs, DocumentTick::Sent, true, "Bob", kAt);
        ASSERT_EQ(finishDocumentEdit(docs, true), Decision::done());
    }
    QVariant stored(const QString& query)
    {
        // Committing after each query means the next query starts a new read of what `tx` has
        // committed.
        const QVariant v = db::queryValue(read, query);
        read.commit();
        return v;
    }
};

} // namespace

TEST_F(DocumentRegister, AddThenCancelLeavesNoRowAndUsesNoNumber)
{
    appendDocument(docs);
    // A new document starts with both ticks set to "F".
    EXPECT_EQ(docs.asString("RECEIVED"), "F");
    EXPECT_EQ(docs.asString("SENT"), "F");
    ASSERT_EQ(finishDocumentEdit(docs, false), Decision::done());
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCUMENT").toInt(), 0);
    add("        12", "Deed", false, false);
    EXPECT_EQ(stored("SELECT AUTONUMBER FROM DOCUMENT").toInt(), 1);
}

TEST_F(DocumentRegister, TickStampsAndUntickClears)
{
    appendDocument(docs);
    stampDocumentTick(docs, DocumentTick::Received, true, "Anne", kAt);
    EXPECT_EQ(docs.asDateTime("DATERECEIVED"), kAt);
    EXPECT_EQ(docs.asString("RECEIVEDBY"), "Anne");
    // Unticking sets RECEIVED back to "F" and clears DATERECEIVED and RECEIVEDBY to NULL.
    stampDocumentTick(docs, DocumentTick::Received, false, "Anne", kAt);
    stampDocumentTick(docs, DocumentTick::Sent, true, "Bob", kAt);
    ASSERT_EQ(finishDocumentEdit(docs, true), Decision::done());
    const auto row = db::queryRows(read, "SELECT RECEIVED, DATERECEIVED, RECEIVEDBY, SENT, DATESENT, SENTBY FROM DOCUMENT");
    read.commit();
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0], (QVariantList{"F", QVariant(), QVariant(), "T", kAt, "Bob"}));
}

TEST_F(DocumentRegister, FiltersSearchAndDelete)
{
    add("        12", "Deed A", true, false);
    add("       123", "Title B", false, true);
    add("         1", "deed c", true, true);
    const struct {
        DocumentFilter filter;
        int count;
    } filters[] = {{DocumentFilter::Received, 2}, {DocumentFilter::Sent, 2}, {DocumentFilter::All, 3}};
    for (const auto& f : filters) {
        showDocuments(docs, f.filter);
        EXPECT_EQ(docs.recordCount(), f.count);
    }
    const struct {
        QString column, typed, ref;
    } searches[] = {
        {"FILENUMBER", "12", "Deed A"}, {"FILENUMBER", " 123 ", "Title B"}, {"DOCUMENTREF", "TITLE", "Title B"},
        {"DOCUMENTREF", "deed c", "deed c"},
    };
    for (const auto& s : searches) {
        ASSERT_TRUE(locateDocument(docs, s.column, s.typed)) << s.typed.toStdString();
        EXPECT_EQ(docs.asString("DOCUMENTREF"), s.ref) << s.typed.toStdString();
    }
    EXPECT_FALSE(locateDocument(docs, "FILENUMBER", "99"));

    // Only part of the reference is typed here, and it still finds "Title B".
    ASSERT_TRUE(locateDocument(docs, "DOCUMENTREF", "Title"));
    ASSERT_EQ(deleteDocument(docs), Decision::done());
    // The separate `read` no longer sees the row, so the delete was committed, and the dataset
    // drops it too.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCUMENT WHERE DOCUMENTREF = 'Title B'").toInt(), 0); // committed
    EXPECT_EQ(docs.recordCount(), 2);
}

TEST_F(DocumentRegister, AFailedSaveRollsBackAndIsReported)
{
    appendDocument(docs);
    // A 21-character reference makes the save fail. The dataset returns to Browse and nothing is
    // stored.
    docs.setValue("DOCUMENTREF", QString(21, 'x'));
    const Decision d = finishDocumentEdit(docs, true);
    EXPECT_EQ(d.kind, Decision::Kind::Failed);
    EXPECT_EQ(docs.state(), db::DataSet::State::Browse);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCUMENT").toInt(), 0);
}

TEST_F(DocumentRegister, TheFilesMainClientName)
{
    db::exec(read, "INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME) VALUES ('        12', 'Citizen')");
    read.commit();
    // The typed "12" is padded to match the stored number. "13" has no TFILE row, so the result is
    // nullopt rather than an empty name.
    EXPECT_EQ(fileMainLastName(read, "12"), std::optional<QString>("Citizen"));
    EXPECT_EQ(fileMainLastName(read, "13"), std::nullopt);
}
