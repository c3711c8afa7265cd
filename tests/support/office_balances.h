#pragma once
// The trust position of an office database as its rows give it: every
// ledger's balance in cents (the sum of its LEDGER rows, credits less debits)
// and the receipts and cheques the bank has not yet presented. A step that
// works on a copy of the database (a restore) compares the two positions.
#include "platform/db/firebird.h"

#include <QMap>
#include <QString>

namespace qm::test {

struct OfficeBalances {
    QMap<QString, qint64> ledgers; // account (as stored) -> cents
    qint64 total = 0;
    qint64 unpresentedCheques = 0;
    qint64 unpresentedReceipts = 0;
    bool operator==(const OfficeBalances&) const = default;
};

OfficeBalances balancesOf(const db::ConnectionPtr& conn);
QString describe(const OfficeBalances& b);

} // namespace qm::test
