// The postcode import on real databases: counting, matching, the labels on
// the way, and where it stops.
#include "engine/postcode_import.h"
#include "support/temp_database.h"
#include "support/write_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Each test imports from a file in its own temporary directory into a fresh database.
struct PostcodeImport : ::testing::Test {
    test::TempDatabase db;
    QTemporaryDir dir;
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};

    // Always the same file name, so a second call in a test overwrites the first file.
    QString file(const QByteArray& bytes)
    {
        return test::writeFile(dir.filePath(QStringLiteral("postcodes.csv")), bytes);
    }
    void sql(const QString& statement, const QVariantList& params = {})
    {
        db::exec(read, statement, params);
        read.commit();
    }
    // Sorted on all three columns so comparisons do not depend on insertion order.
    QList<QVariantList> rows()
    {
        const auto r = db::queryRows(read, QStringLiteral("SELECT POSTCODE, SUBURB, STATE FROM POSTCODE "
                                                          "ORDER BY POSTCODE, SUBURB, STATE"));
        read.commit();
        return r;
    }
    // count lines with postcodes from 3000 + first, e.g. lines(1, 3) gives 3001, 3002 and 3003,
    // all VIC.
    static QByteArray lines(int first, int count, const char* end = "\n")
    {
        QByteArray out;
        for (int i = first; i < first + count; ++i)
            out += QByteArray::number(3000 + i) + ",Suburb " + QByteArray::number(i) + ",VIC" + end;
        return out;
    }
};

} // namespace

TEST_F(PostcodeImport, HeadingAndTwentyFiveNewLinesWithTheLabelsOnTheWay)
{
    QStringList records, updated, added;
    // The callback gets the running counts during the import; postcodeLabelRefresh returns only
    // the label texts due at those counts.
    const auto result = importPostcodes(db.conn(), file("Pcode,Locality,State\n" + lines(1, 25)),
                                        [&](const PostcodeImportCounts& c) {
                                            const auto r = postcodeLabelRefresh(c);
                                            if (r.records)
                                                records << *r.records;
                                            if (r.updated)
                                                updated << *r.updated;
                                            if (r.added)
                                                added << *r.added;
                                        });
    EXPECT_EQ(result.outcome, Decision::done(kPostcodeImportDone));
    // Counts are records, updated and added; the heading line is not counted, so 26 lines give 25
    // records.
    EXPECT_EQ(result.counts, (PostcodeImportCounts{25, 0, 25}));
    // The record and new-postcode labels are due every tenth count, so 25 shows 10 and 20 but not
    // 25.
    EXPECT_EQ(records, (QStringList{"Record Count = 10", "Record Count = 20"}));
    EXPECT_EQ(added, (QStringList{"New Postcodes = 10", "New Postcodes = 20"}));
    EXPECT_EQ(updated.size(), 25); // 0 is a multiple of 10: shown from the first line on
    EXPECT_EQ(updated.front(), "Postcodes Updated = 0");
    EXPECT_EQ(rows().size(), 25);
}

TEST_F(PostcodeImport, AnExactMatchCountsOnlyAsARecordAndTwoMatchesAppend)
{
    // An exact match with an extra COUNTRY value, which the import must leave alone.
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE, COUNTRY) VALUES ('2000', 'Sydney', 'NSW', 'Australia')");
    // Two rows already hold 3000 Melbourne; with two matches the imported line, VIC given as Vic,
    // is added as another row.
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('3000', 'Melbourne', 'VIC')");
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('3000', 'Melbourne', 'VIC')");
    // Equal at the server (trailing blanks aside) but stored otherwise: rewritten.
    sql("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES ('2010', 'Darlinghurst ', 'N')");
    // Three lines give three records: 2000 matches exactly, 3000 adds one row and 2010 is
    // rewritten, hence {3, 1, 1} and five rows.
    const auto result = importPostcodes(db.conn(), file("2000,Sydney,NSW\n3000,Melbourne,Vic\n2010,Darlinghurst,NSW\n"));
    EXPECT_EQ(result.counts, (PostcodeImportCounts{3, 1, 1}));
    EXPECT_EQ(rows().size(), 5);
    EXPECT_EQ(db::queryValue(read, "SELECT STATE FROM POSTCODE WHERE POSTCODE = '2010'").toString(), "NSW");
    EXPECT_EQ(db::queryValue(read, "SELECT COUNTRY FROM POSTCODE WHERE POSTCODE = '2000'").toString(), "Australia");
    read.commit();
}

TEST_F(PostcodeImport, ReadsStandardCsvAndStoresValuesExactly)
{
    // CRLF, a byte-order mark, quotes, commas, SQL characters and a fourth field.
    const QByteArray text = "\xEF\xBB\xBFPcode,Suburb,State\r\n"
                            "2600,O'Connor,ACT\r\n"
                            "2000,\"Sydney, CBD\",NSW\r\n"
                            "2001,\"Say \"\"Hi\"\"; DROP TABLE POSTCODE --\",NSW\r\n"
                            "2002,Surry Hills,NSW,Australia\r\n";
    const auto result = importPostcodes(db.conn(), file(text));
    EXPECT_EQ(result.outcome.kind, Decision::Kind::Done) << result.outcome.text.toStdString();
    EXPECT_EQ(rows(), (QList<QVariantList>{{"2000", "Sydney, CBD", "NSW"},
                                           {"2001", "Say \"Hi\"; DROP TABLE POSTCODE --", "NSW"},
                                           {"2002", "Surry Hills", "NSW"},
                                           {"2600", "O'Connor", "ACT"}}));
}

TEST_F(PostcodeImport, ABadLineStopsWithItsNumberAndEarlierRowsStay)
{
    const struct {
        QByteArray bad;
        const char* reason;
    } cases[] = {
        {"4000,Brisbane\n", "has fewer than three fields"},
        {"\n", "has fewer than three fields"},
        {",Brisbane,QLD\n", "has no postcode"},
        {"4000,,QLD\n", "has no suburb"},
        {"40000000000,Brisbane,QLD\n", "has a postcode longer than 10 characters"},
    };
    for (const auto& c : cases) {
        sql("DELETE FROM POSTCODE");
        // The two lines after the bad one must not be imported.
        const auto result = importPostcodes(db.conn(), file("Pcode,Suburb,State\n" + lines(1, 3) + c.bad + lines(4, 2)));
        EXPECT_EQ(result.outcome.kind, Decision::Kind::Failed);
        EXPECT_EQ(result.outcome.text,
                  QStringLiteral("Line 5 of the postcode file %1; the import stopped there.").arg(c.reason));
        // A bad line is a fault in the data, not in reaching the file.
        EXPECT_FALSE(result.fileError);
        // The three lines before the bad one are counted and stay in POSTCODE.
        EXPECT_EQ(result.counts.records, 3);
        EXPECT_EQ(rows().size(), 3);
    }
}

TEST_F(PostcodeImport, AMissingFileIsReportedWithNoCounts)
{
    const QString path = dir.filePath(QStringLiteral("missing.csv"));
    // A path that was never written: the import reports the file and counts nothing.
    const auto result = importPostcodes(db.conn(), path);
    EXPECT_TRUE(result.fileError);
    EXPECT_EQ(result.outcome.text, "Error Accessing File " + path + ", check the file!");
    EXPECT_EQ(result.counts, PostcodeImportCounts{});
}
