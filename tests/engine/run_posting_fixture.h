#pragma once
// A fresh database for the live runs' tests: a read-committed transaction
// for the test's own rows (each statement committed at once) and the
// snapshot transaction the runs post in.
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace qm::test {

class RunPostingDatabase : public ::testing::Test {
protected:
    TempDatabase db;
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    db::Transaction posting{db.conn(), db::TxKind::Snapshot};

    void sql(const QString& s, const QVariantList& p = {})
    {
        db::exec(read, s, p);
        read.commit();
    }
    // A LEDGER row as another workstation's posting writes it: numbered
    // after CONTROL.LASTTRUSTSEQNO, which it raises in the same commit.
    // `at` invalid: without a date-time. Returns its SEQNO.
    int posted(const QString& account, const QDateTime& at, double credit, double debit = 0)
    {
        const int seq = db::queryValue(read, "UPDATE CONTROL SET LASTTRUSTSEQNO = COALESCE(LASTTRUSTSEQNO, 0) + 1 "
                                             "RETURNING LASTTRUSTSEQNO")
                            .toInt();
        db::exec(read,
                 "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, DB_AMOUNT, LTYPE) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
                 {seq, account, at.isValid() ? QVariant(at) : QVariant(), credit ? QVariant(credit) : QVariant(),
                  debit ? QVariant(debit) : QVariant(), debit ? "MC" : "MR"});
        read.commit();
        return seq;
    }
    // The first column of the first row; NULL without rows.
    QVariant one(const QString& s, const QVariantList& p = {})
    {
        const auto rows = db::queryRows(read, s, p);
        read.commit();
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }
};

} // namespace qm::test
