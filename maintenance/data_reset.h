#pragma once
// The reset of all data: every table of the office's work is emptied and the
// counters start again, while the office's setup (users, letters, file types,
// holding accounts, post codes, bank statements, the CONTROL settings) stays.
#include "platform/db/firebird.h"

#include <QStringList>

namespace qm::maint {

// The statements of the reset, in the order they run.
QStringList dataResetStatements();

// Runs `statements` in one transaction: on any failure it is rolled back and
// the error thrown, so either everything is emptied or nothing is. Then the
// two generators of the schema start again at zero (generators take no part
// in transactions, so they are reset only once the data is gone).
// A commit whose answer is lost throws db::CommitOutcomeUnknown with the
// reset noted for the look-up (resetOutcomeTexts).
void resetAllData(const db::ConnectionPtr& conn, const QStringList& statements = dataResetStatements());

// After a reset's lost answer: whether it went in, asked at once on a new
// attachment (platform/db/lost_commits.h); the texts to show.
QStringList resetOutcomeTexts(const db::ConnectionPtr& conn);

} // namespace qm::maint
