#include "engine/ledger_running_balance.h"

#include "platform/text/format.h"
#include "platform/text/money.h"
#include "engine/ext_trust_account_functions.h"

namespace qm::trust {

namespace {
std::optional<double> amountOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toDouble();
}
} // namespace

Money ledgerMovement(const QVariant& credit, const QVariant& debit)
{
    LedgerRow row;
    row.credit = amountOf(credit);
    row.debit = amountOf(debit);
    return rowAmount(row);
}

std::vector<Money> runningBalances(const std::vector<Money>& movementsInOrder)
{
    std::vector<Money> out;
    out.reserve(movementsInOrder.size());
    Money balance;
    for (Money m : movementsInOrder) {
        balance += m;
        out.push_back(balance);
    }
    return out;
}

QString ledgerBalanceText(Money balance) { return text::Format(QStringLiteral("%12.2m"), {balance.toDouble()}); }

} // namespace qm::trust
