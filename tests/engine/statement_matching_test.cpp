// Automatic matching of statement debits with un-presented cheques: in
// memory, one case per line, and on a real database by row identity.
#include "engine/statement_matching.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qm;
using namespace qm::trust;

namespace {

const std::vector<MatchableCheque> kCheques = {
    {"100", Money::cents(10000), false, false},
    {"101", Money::cents(5000), true, false},  // cancelled
    {"102", Money::cents(3000), false, true},  // cleared at the bank
    {"103", Money::cents(2000), false, false},
    {"abc", Money::cents(1000), false, false},
};

StatementLine line(const QString& ref, const QVariant& amount) { return {QByteArray(), ref, amount}; }

} // namespace

TEST(StatementMatching, OneLineAgainstTheCheques)
{
    struct Case {
        const char* name;
        StatementLine line;
        QString matched; // empty: no match
    };
    const Case cases[] = {
        {"exact reference and amount", line("100", -100.00), "100"},
        {"amount a cent more", line("100", -100.01), ""},
        {"amount a cent less", line("103", -19.99), ""},
        {"cancelled cheque", line("101", -50.00), ""},
        {"already cleared at the bank", line("102", -30.00), ""},
        {"credit line", line("103", 20.00), ""},
        {"zero line", line("103", 0.0), ""},
        {"NULL amount", line("103", QVariant()), ""},
        {"reference differs in case", line("ABC", -10.00), ""},
        {"same case", line("abc", -10.00), "abc"},
        {"unknown reference", line("999", -10.00), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = matchByReference({c.line}, kCheques);
        if (c.matched.isEmpty())
            EXPECT_TRUE(got.empty());
        else
            EXPECT_EQ(got, (std::vector<StatementMatch>{{0, c.matched}}));
    }
}

TEST(StatementMatching, AChequeMatchesTheFirstOfDuplicateLinesOnly)
{
    const auto got = matchByReference(
        {line("103", -20.00), line("100", -100.00), line("103", -20.00), line("100", -100.00)}, kCheques);
    EXPECT_EQ(got, (std::vector<StatementMatch>{{0, "103"}, {1, "100"}}));
}

// Many cheques, lines in the reverse order, every other one not in the list:
// each line finds its own cheque however the references share their slots.
TEST(StatementMatching, EveryChequeOfALongListIsFoundByItsReference)
{
    std::vector<MatchableCheque> cheques;
    for (int i = 0; i < 5000; ++i)
        cheques.push_back({QString::number(100000 + i), Money::cents(100 + i), false, false});
    std::vector<StatementLine> lines;
    for (int i = 10000; i-- > 0;)
        lines.push_back(line(QString::number(100000 + i), -(100 + i) / 100.0));
    const auto got = matchByReference(lines, cheques);
    ASSERT_EQ(got.size(), 5000u);
    for (std::size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(got[k].line, 5000 + k);
}

TEST(StatementMatching, MessageText)
{
    EXPECT_EQ(autoMatchCompletedText(3), "Auto Match Completed,  3 cheques were auto matched with your un-presented cheques");
}

TEST(StatementMatching, TicksChequesAndLinesByRowIdentity)
{
    test::TempDatabase db;
    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    // REF, DATETIME, AMOUNT, CTYPE, CLEARED AT BANK, CANCELLED, CEXTERNAL
    const QVariantList cheques[] = {
        {"100", QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 100.00, "Cheque", "F", "F", "F"},
        {"101", QDateTime(QDate(2026, 3, 2), QTime(9, 0)), 50.00, "Cheque", "F", "T", "F"},
        {"102", QDateTime(QDate(2026, 3, 3), QTime(9, 0)), 30.00, "PCheque", "F", "F", "F"},
        {"103", QDateTime(QDate(2026, 4, 1), QTime(0, 0)), 20.00, "Cheque", QVariant(), QVariant(), QVariant()},
    };
    for (const auto& c : cheques)
        db::exec(tx, "INSERT INTO CHEQUE (REF, DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, CEXTERNAL) "
                     "VALUES (?, ?, ?, ?, 'F', ?, ?, ?)",
                 c);
    // Two lines alike in every column, line number and all: only one is matched.
    const QVariantList lines[] = {
        {1, "twin", "100", -100.00}, {1, "twin", "100", -100.00}, {2, "cancelled", "101", -50.00},
        {3, "printed only", "102", -30.00}, {4, "next day", "103", -20.00},
    };
    for (const auto& l : lines)
        db::exec(tx, "INSERT INTO ESTATEMENT (RECNO, DESCRIPTION, REF, AMOUNT, ACCEPT) VALUES (?, ?, ?, ?, 'F')", l);
    tx.commit();

    EXPECT_EQ(AutoMatchStatement(tx, QDate(2026, 3, 31)), 1);
    tx.commit();
    EXPECT_EQ(db::queryRows(tx, "SELECT REF FROM CHEQUE WHERE CLEAR = 'T'"), (QList<QVariantList>{{"100"}}));
    EXPECT_EQ(db::queryRows(tx, "SELECT DESCRIPTION, COUNT(*) FROM ESTATEMENT WHERE ACCEPT = 'T' GROUP BY DESCRIPTION"),
              (QList<QVariantList>{{"twin", 1}}));

    // Without the date limit the cheque of the next day is in the list too;
    // a ticked cheque is still un-presented, so its pair is matched again.
    EXPECT_EQ(AutoMatchStatement(tx), 2);
    tx.commit();
    EXPECT_EQ(db::queryRows(tx, "SELECT REF FROM CHEQUE WHERE CLEAR = 'T' ORDER BY REF"),
              (QList<QVariantList>{{"100"}, {"103"}}));
}

TEST(StatementMatching, MarksEveryMatchOfALongStatementAndNothingElse)
{
    // More matches than one batch of keys holds, and lines that miss by a
    // cent or are credits in between: exactly the matched cheques and lines
    // are ticked, every batch of them.
    test::TempDatabase db;
    db::Transaction tx(db.conn(), db::TxKind::ReadCommitted);
    constexpr int kCount = 400;
    QList<QVariantList> expectedCheques, expectedLines;
    for (int i = 0; i < kCount; ++i) {
        const QString ref = QString::number(5000 + i);
        const double amount = 10 + i;
        db::exec(tx, "INSERT INTO CHEQUE (REF, DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, CEXTERNAL) "
                     "VALUES (?, ?, ?, 'Cheque', 'F', 'F', 'F', 'F')",
                 {ref, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), amount});
        // The lines in the opposite order; one in five misses by a cent, one in seven is a credit.
        const int recNo = kCount - i;
        const bool matches = i % 5 != 0 && i % 7 != 0;
        const double lineAmount = i % 7 == 0 ? amount : (i % 5 == 0 ? -(amount + 0.01) : -amount);
        db::exec(tx, "INSERT INTO ESTATEMENT (RECNO, DESCRIPTION, REF, AMOUNT, ACCEPT) VALUES (?, 'line', ?, ?, 'F')",
                 {recNo, ref, lineAmount});
        if (matches) {
            expectedCheques << QVariantList{ref};
            expectedLines << QVariantList{recNo};
        }
    }
    tx.commit();
    std::sort(expectedLines.begin(), expectedLines.end(),
              [](const QVariantList& a, const QVariantList& b) { return a[0].toInt() < b[0].toInt(); });
    ASSERT_GT(expectedCheques.size(), 2 * 128);

    EXPECT_EQ(AutoMatchStatement(tx), expectedCheques.size());
    tx.commit();
    EXPECT_EQ(db::queryRows(tx, "SELECT REF FROM CHEQUE WHERE CLEAR = 'T' ORDER BY REF"), expectedCheques);
    EXPECT_EQ(db::queryRows(tx, "SELECT RECNO FROM ESTATEMENT WHERE ACCEPT = 'T' ORDER BY RECNO"), expectedLines);
}
