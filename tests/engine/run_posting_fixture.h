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
    // The first column of the first row; NULL without rows.
    QVariant one(const QString& s, const QVariantList& p = {})
    {
        const auto rows = db::queryRows(read, s, p);
        read.commit();
        return rows.isEmpty() ? QVariant() : rows.first().value(0);
    }
};

} // namespace qm::test
