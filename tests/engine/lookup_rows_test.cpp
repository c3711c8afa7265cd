// The lookup lists' edit cycle on real databases: a row is chosen by its
// place, never by its value, and every change is committed.
#include "engine/lookup_rows.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Two connections to one temporary database: the data sets under test run in tx, while other plays
// a second workstation whose every statement is committed at once so that tx, being ReadCommitted,
// sees it.
struct LookupRows : ::testing::Test {
    test::TempDatabase db;
    std::shared_ptr<db::Transaction> tx = std::make_shared<db::Transaction>(db.conn(), db::TxKind::ReadCommitted);
    db::ConnectionPtr otherConn = db.attachAnother();
    db::Transaction other{otherConn, db::TxKind::ReadCommitted}; // another workstation

    // Committing here also releases any row locks the statement took, so later edits in tx are not
    // blocked by it.
    void sql(const QString& statement)
    {
        db::exec(other, statement);
        other.commit();
    }
    // Reading through the other connection shows only what the lookup functions have committed;
    // the commit ends that read so the next one sees newer data.
    QList<QVariantList> stored(const QString& query)
    {
        const auto r = db::queryRows(other, query);
        other.commit();
        return r;
    }
};

} // namespace

TEST_F(LookupRows, EditAndDeleteOfARepeatedValueTouchOnlyTheChosenRow)
{
    // Each table gets a repeated value: both postcodes have the suburb Newtown, and DOCTYPE holds
    // two identical Deed rows, so a change keyed on a value would reach both rows.
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('2000', 'Newtown', 'NSW')");
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('3000', 'Newtown', 'VIC')");
    sql("INSERT INTO DOCTYPE (DOCUMENT) VALUES ('Deed')");
    sql("INSERT INTO DOCTYPE (DOCUMENT) VALUES ('Deed')");
    struct Case {
        QString table, column, select;
    };
    for (const Case& c : {Case{"POSTCODE", "POSTCODE", "SELECT * FROM POSTCODE"},
                          Case{"DOCTYPE", "DOCUMENT", "SELECT * FROM DOCTYPE"}}) {
        db::DataSet ds(tx);
        ds.setSql(c.select);
        ds.setUpdateTable(c.table);
        ds.open();
        ASSERT_EQ(ds.recordCount(), 2);
        const QString firstValue = ds.valueAt(0, c.column).toString();
        const QString secondValue = ds.valueAt(1, c.column).toString();
        // Row 1 is chosen by its position; the two texts are the ones reported when no row is
        // chosen or the row is locked, as the next test shows.
        ASSERT_EQ(editLookupRow(ds, 1, "choose", "busy"), Decision::done());
        ds.setValue(c.column, "Changed");
        ASSERT_EQ(saveLookupRow(ds), Decision::done());
        const QString sorted = "SELECT " + c.column + " FROM " + c.table + " ORDER BY 1";
        // For DOCTYPE the expectation is {Deed} and {Changed}, sorted to Changed then Deed so that
        // it lines up with ORDER BY 1.
        QList<QVariantList> expected{{firstValue}, {QStringLiteral("Changed")}};
        std::sort(expected.begin(), expected.end(),
                  [](const QVariantList& a, const QVariantList& b) { return a[0].toString() < b[0].toString(); });
        EXPECT_EQ(stored(sorted), expected) << c.table.toStdString();
        // The changed row is found in the data set by its value, since its position there after
        // the save is not assumed.
        const int changedRow = ds.valueAt(0, c.column).toString() == "Changed" ? 0 : 1;
        ASSERT_EQ(deleteLookupRow(ds, changedRow, "choose"), Decision::done());
        EXPECT_EQ(stored(sorted), (QList<QVariantList>{{firstValue}})) << c.table.toStdString(); // committed
        EXPECT_EQ(ds.recordCount(), 1);
        Q_UNUSED(secondValue);
    }
}

TEST_F(LookupRows, ChoicesChecksAndLocks)
{
    sql("INSERT INTO DOCTYPE (DOCUMENT) VALUES ('Will')");
    db::DataSet ds(tx);
    ds.setTable("DOCTYPE");
    ds.setOrder("DOCUMENT");
    ds.open();
    EXPECT_EQ(editLookupRow(ds, -1, "choose", "busy"), Decision::refused("choose"));
    EXPECT_EQ(deleteLookupRow(ds, -1, "choose"), Decision::refused("choose"));

    // A row another workstation holds cannot be edited.
    db::exec(other, "UPDATE DOCTYPE SET DOCUMENT = DOCUMENT");
    // Until other commits, its update holds every DOCTYPE row, so editing row 0 fails with the
    // busy text and the data set stays browsing.
    EXPECT_EQ(editLookupRow(ds, 0, "choose", "busy"), Decision::failed("busy"));
    EXPECT_EQ(ds.state(), db::DataSet::State::Browse);
    other.commit();

    // An empty required column is refused and the edit goes on.
    appendLookupRow(ds);
    // The map pairs a required column with the text reported when it is empty.
    EXPECT_EQ(saveLookupRow(ds, {{"DOCUMENT", "name please"}}), Decision::refused("name please"));
    EXPECT_EQ(ds.state(), db::DataSet::State::Insert);
    cancelLookupRow(ds);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCTYPE"), (QList<QVariantList>{{1}}));

    // A cancelled edit lets go of its lock.
    ASSERT_EQ(editLookupRow(ds, 0, "choose", "busy"), Decision::done());
    cancelLookupRow(ds);
    // A lock still held by the cancelled edit would make this update throw.
    EXPECT_NO_THROW(db::exec(other, "UPDATE DOCTYPE SET DOCUMENT = DOCUMENT"));
    other.commit();

    // A value too long for its column is rolled back and reported.
    appendLookupRow(ds);
    ds.setValue("DOCUMENT", QString(61, 'x'));
    const Decision d = saveLookupRow(ds);
    EXPECT_EQ(d.kind, Decision::Kind::Failed);
    EXPECT_FALSE(d.text.isEmpty());
    EXPECT_EQ(ds.state(), db::DataSet::State::Browse);
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DOCTYPE"), (QList<QVariantList>{{1}}));
}
