#pragma once
// The running balance of a client ledger as a grid shows it: each row's
// movement (credit less debit, a NULL amount counting 0) added to the
// balance of the row shown before it. Pure computations.
#include "engine/money.h"

#include <QVariant>

#include <vector>

namespace qm::trust {

// Credit less debit of one LEDGER row, from its CR_AMOUNT and DB_AMOUNT
// values (NULL counts 0).
Money ledgerMovement(const QVariant& credit, const QVariant& debit);

// The balance after each movement, in the order given (the first row's
// predecessor counts 0).
std::vector<Money> runningBalances(const std::vector<Money>& movementsInOrder);

// The Balance cell's text: "%12.2m".
QString ledgerBalanceText(Money balance);

} // namespace qm::trust
