/*
 * Turns LEDGER credit and debit cells into signed movements, adds them up into per-row balances,
 * and formats one balance for the grid cell.
 */
#include "engine/ledger_running_balance.h"

#include "platform/text/format.h"

namespace qm::trust {

Money ledgerMovement(const QVariant& credit, const QVariant& debit)
{
    return Money::fromVariant(credit) - Money::fromVariant(debit);
}

std::vector<Money> runningBalances(const std::vector<Money>& movementsInOrder)
{
    std::vector<Money> out;
    out.reserve(movementsInOrder.size());
    Money balance;
    // Example: movements 5, -3, -2 give balances 5, 2, 0.
    for (Money m : movementsInOrder) {
        balance += m;
        out.push_back(balance);
    }
    return out;
}

QString ledgerBalanceText(Money balance) { return text::Format(QStringLiteral("%12.2m"), {balance.toDouble()}); }

} // namespace qm::trust
