// The reset of all data on a fresh office database with a row in every table.
#include "engine/reconciliation_acceptance.h"
#include "maintenance/data_reset.h"
#include "platform/db/schema.h"
#include "support/temp_database.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::maint;

namespace {

// Tables the reset is expected to empty.
const QStringList kEmptied = {"TFILE",  "FILENOTES",   "LASSIGN", "CLIENT",   "VFXREF",           "PFXREF",
                              "CHEQUE", "RECEIPT",     "GENJNL",  "LEDGER",   "TEMPRECEIPT",      "TXREF",
                              "FEE",    "FEERUN",      "INTEREST", "INTERESTPAYMENTS", "DOCUMENT"};
// Setup tables the reset is expected to leave alone.
const QStringList kKept = {"ESTATEMENT", "HLDACC", "FILETRAN", "FILETYPE", "DOCTYPE",
                           "POSTCODE",   "LETTER", "LGROUP",   "LVARS",    "LUSER"};
// CONTROL counters that SetUp sets to 7 and the reset is expected to bring back to 0.
const QStringList kCounters = {"EASYSETUPCOMPLETE", "LASTRECEIPTNO", "LASTJOURNALNO", "LASTTRUSTSEQNO",
                               "LASTCLIENTNO",      "LASTFILENO",    "LASTCHEQUENUMBER", "INTERESTPOST",
                               "FEEPOST"};

// The first column of each table and a value for it.
QVariant seedValue(const QString& table, QString& column)
{
    // A fixed time, so the seeded rows do not depend on the clock.
    const QDateTime when(QDate(2026, 3, 2), QTime(9, 30));
    const QHash<QString, QPair<QString, QVariant>> seeds = {
        {"TFILE", {"FILENUMBER", "      1001"}},   {"CLIENT", {"NUMBER", "C1"}},
        {"VFXREF", {"FILENO", "      1001"}},      {"PFXREF", {"FILENO", "      1001"}},
        {"LEDGER", {"FILENUMBER", "      1001"}},  {"TXREF", {"TRUSTSEQ", 5}},
        {"RECEIPT", {"RDATETIME", when}},          {"TEMPRECEIPT", {"AUTONUMBER", 3}},
        {"CHEQUE", {"REF", "100"}},                {"GENJNL", {"FILENUMBER", "      1001"}},
        {"ESTATEMENT", {"SDATETIME", when}},       {"HLDACC", {"ACCOUNTNUMBER", "H1"}},
        {"LUSER", {"USERCOUNT", 2}},               {"LETTER", {"LETTERNUMBER", 1}},
        {"LGROUP", {"GROUPDESCRIPTION", "Group"}}, {"LVARS", {"LETTERNUMBER", 1}},
        {"LASSIGN", {"FILENO", "      1001"}},     {"FILENOTES", {"FKEY", "k"}},
        {"DOCUMENT", {"AUTONUMBER", 4}},           {"DOCTYPE", {"DOCUMENT", "Letter"}},
        {"FILETYPE", {"FILETYPE", "Conveyance"}},  {"POSTCODE", {"POSTCODE", "2000"}},
        {"FILETRAN", {"TRANCODE", "DEP"}},         {"INTEREST", {"INTERESTNAME", "Std"}},
        {"INTERESTPAYMENTS", {"PAYMENTNAME", "P"}}, {"FEE", {"FEENAME", "F"}},
        {"FEERUN", {"FEERUNNAME", "R"}},
    };
    const auto it = seeds.find(table);
    if (it == seeds.end())
        return {};
    column = it->first;
    return it->second;
}

class DataReset : public ::testing::Test {
protected:
    // Seeds every office table but CONTROL with one row, all in one snapshot transaction. A failed
    // assert ends SetUp before the commit.
    void SetUp() override
    {
        db::Transaction tx(m_db.conn(), db::TxKind::Snapshot);
        for (const QString& table : db::officeTables()) {
            if (table == QLatin1String("CONTROL"))
                continue;
            QString column;
            const QVariant v = seedValue(table, column);
            ASSERT_TRUE(v.isValid()) << "no seed row for " << table.toStdString();
            db::exec(tx, QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column), {v});
        }
        QStringList sets;
        for (const QString& c : kCounters)
            sets << c + QStringLiteral(" = 7");
        // Besides the counters, it sets statement and cash book values the reset is expected to
        // clear. It also sets a company name and payment number that must stay.
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET ") + sets.join(QStringLiteral(", ")) +
                         QStringLiteral(", LASTSTATEMENTBALANCE = 12.5, CLOSINGCASHBOOKBAL = 3, "
                                        "LASTSTATEMENTDATE = ?, COMPANYNAME = 'Smith & Co', LASTPAYMENTNO = 9"),
                     {QDateTime(QDate(2026, 2, 28), QTime(0, 0))});
        // GEN_ID with step 5 moves each generator forward. The failure test then reads them at 5.
        for (const char* g : {"TEMPRECEIPT_NO_GEN", "DOCUMENT_NO_GEN"})
            db::queryValue(tx, QStringLiteral("SELECT GEN_ID(%1, 5) FROM RDB$DATABASE").arg(QLatin1String(g)));
        tx.commit();
    }

    // Each helper reads in its own read-only transaction, so it sees only what the reset
    // committed.
    int rows(const QString& table)
    {
        db::Transaction tx(m_db.conn(), db::TxKind::ReadOnly);
        return db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    QVariant control(const QString& column)
    {
        db::Transaction tx(m_db.conn(), db::TxKind::ReadOnly);
        return db::queryValue(tx, QStringLiteral("SELECT %1 FROM CONTROL").arg(column));
    }
    qint64 generator(const char* name)
    {
        db::Transaction tx(m_db.conn(), db::TxKind::ReadOnly);
        // A step of 0 reads the generator without moving it.
        return db::queryValue(tx, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(QLatin1String(name)))
            .toLongLong();
    }

    test::TempDatabase m_db;
};

} // namespace

TEST_F(DataReset, EmptiesTheWorkKeepsTheSetupAndStartsTheCountersAgain)
{
    // Runs the default statements on the fixture's own connection.
    resetAllData(m_db.conn());

    for (const QString& t : kEmptied)
        EXPECT_EQ(rows(t), 0) << t.toStdString();
    for (const QString& t : kKept)
        EXPECT_GE(rows(t), 1) << t.toStdString();
    for (const QString& c : kCounters)
        EXPECT_EQ(control(c).toInt(), 0) << c.toStdString();
    // As in a new database, so the first reconciliation takes a typed opening balance.
    EXPECT_TRUE(control("LASTSTATEMENTDATE").isNull());
    EXPECT_TRUE(control("LASTSTATEMENTBALANCE").isNull());
    // Unlike the date and balance, the cash book balance is expected to be 0, not null.
    EXPECT_EQ(control("CLOSINGCASHBOOKBAL").toDouble(), 0.0);
    {
        db::Transaction tx(m_db.conn(), db::TxKind::ReadOnly);
        const trust::ReconciliationStart start = trust::ReadReconciliationStart(tx);
        EXPECT_TRUE(start.isFirst());
        EXPECT_FALSE(start.lastStatementDate.has_value());
    }
    // The rest of CONTROL stays.
    EXPECT_EQ(control("COMPANYNAME").toString(), "Smith & Co");
    EXPECT_EQ(control("LASTPAYMENTNO").toInt(), 9);
    // Both generators are expected back at 0 from 5.
    EXPECT_EQ(generator("TEMPRECEIPT_NO_GEN"), 0);
    EXPECT_EQ(generator("DOCUMENT_NO_GEN"), 0);
}

// A bad statement is added after the reset's own statements. The whole call throws, and every
// earlier delete and update is expected to be undone.
TEST_F(DataReset, AFailureDeletesNothing)
{
    QStringList script = dataResetStatements();
    script << QStringLiteral("UPDATE CONTROL SET NOSUCHCOLUMN = 0");
    EXPECT_THROW(resetAllData(m_db.conn(), script), db::DbError);

    for (const QString& t : kEmptied + kKept)
        EXPECT_EQ(rows(t), t == QLatin1String("LUSER") ? 2 : 1) << t.toStdString();
    for (const QString& c : kCounters)
        EXPECT_EQ(control(c).toInt(), 7) << c.toStdString();
    EXPECT_FALSE(control("LASTSTATEMENTDATE").isNull());
    EXPECT_EQ(generator("TEMPRECEIPT_NO_GEN"), 5);
    EXPECT_EQ(generator("DOCUMENT_NO_GEN"), 5);
}

// Another attachment holds an uncommitted update to the LEDGER row. That lock is still held during
// the reset and is rolled back only after the throw.
TEST_F(DataReset, ARowHeldByAnotherWorkstationFailsTheWholeReset)
{
    const db::ConnectionPtr other = m_db.attachAnother();
    db::Transaction held(other, db::TxKind::ReadCommitted);
    db::exec(held, QStringLiteral("UPDATE LEDGER SET VORP = 'V'"));

    EXPECT_THROW(resetAllData(m_db.conn()), db::DbError);
    held.rollback();
    // Even tables the held row does not touch, such as TFILE, keep their row.
    EXPECT_EQ(rows("TFILE"), 1);
    EXPECT_EQ(rows("LEDGER"), 1);
}
