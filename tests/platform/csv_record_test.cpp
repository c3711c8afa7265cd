// The standard CSV reader of imported files, their text decoding and lines.
#include "platform/text/cp1252.h"
#include "platform/text/csv_record.h"

#include <gtest/gtest.h>

using namespace qm::text;

// Each case pairs a raw line with the fields it must give. Quoted fields keep their commas, a
// doubled quote inside quotes becomes one quote, blanks around a field are kept, and an unclosed
// quote runs to the end of the line. An empty line gives one empty field, not none.
TEST(CsvRecord, ReadsStandardFields)
{
    const struct {
        QString line;
        QStringList fields;
    } cases[] = {
        {"2000,Sydney,NSW", {"2000", "Sydney", "NSW"}},
        {"2000,\"Sydney, CBD\",NSW", {"2000", "Sydney, CBD", "NSW"}},
        {"2000,O'Connor,ACT", {"2000", "O'Connor", "ACT"}},
        {"2000,\"The \"\"Rocks\"\"\",NSW", {"2000", "The \"Rocks\"", "NSW"}},
        {",,", {"", "", ""}},
        {"", {""}},
        {"2000,Sydney,NSW,Australia", {"2000", "Sydney", "NSW", "Australia"}},
        {"2000, Sydney ,NSW", {"2000", " Sydney ", "NSW"}},
        {"2000,\"open", {"2000", "open"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readCsvRecord(c.line), c.fields) << c.line.toStdString();
}

TEST(CsvRecord, DecodesUtf8ElseCp1252AndDropsTheByteOrderMark)
{
    // The UTF-8 byte order mark is dropped. The third case is not valid UTF-8, so it is read as
    // CP1252 and still gives "Santé".
    EXPECT_EQ(decodeTextFile(QByteArray("\xEF\xBB\xBFPcode")), "Pcode");
    EXPECT_EQ(decodeTextFile(QString("Sant\u00e9").toUtf8()), QString("Sant\u00e9"));
    EXPECT_EQ(decodeTextFile(toCp1252(QString("Sant\u00e9"))), QString("Sant\u00e9"));
}

TEST(CsvRecord, SplitsLinesOnLfAndCrLf)
{
    // A final line break adds no empty last line, but an empty line between two breaks is kept,
    // and empty input gives no lines at all.
    EXPECT_EQ(textLines("a\r\nb\nc\r\n"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(textLines("a\n\nb"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(textLines(""), QStringList{});
}
