#pragma once
// Archiving a holding account's old ledger rows into the archive database.
//
// Only the oldest rows move: those up to the last moment, on or before the
// date of the last bank statement, at which the account's running balance
// is nil. What moves sums to nothing, so the live balance never changes, and
// nothing the next reconciliation may still need leaves the ledger. The copy
// into the archive's "Ledger.DB" (matched to LEDGER by column position) and
// the deletion from LEDGER are one transaction over both databases: a row
// whose copy was not stored is never deleted.
#include "engine/decision.h"
#include "engine/ext_trust_account_functions.h"

#include <functional>

namespace qm::trust {

// How many of an account's rows, ordered by date-time and sequence number,
// can move: up to the last moment at which the running balance is nil (rows
// sharing a date-time make one moment). 0 when there is none.
int archivableRows(const std::vector<Movement>& ordered);

struct ArchiveResult {
    Decision decision; // Done with the count moved; Refused with why none moved; Failed
    int moved = 0;
};

// Archives the holding account `typed` (trimmed here). `attachArchive`
// attaches the archive database (it may throw: archiving is then not set up).
ArchiveResult archiveHoldingAccount(const db::ConnectionPtr& office,
                                    const std::function<db::ConnectionPtr()>& attachArchive, const QString& typed);

} // namespace qm::trust
