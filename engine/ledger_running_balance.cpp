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

qint64 ledgerMovementCents(const QVariant& credit, const QVariant& debit)
{
    LedgerRow row;
    row.credit = amountOf(credit);
    row.debit = amountOf(debit);
    return rowCents(row);
}

std::vector<qint64> runningBalancesCents(const std::vector<qint64>& movementsInOrder)
{
    std::vector<qint64> out;
    out.reserve(movementsInOrder.size());
    qint64 balance = 0;
    for (qint64 m : movementsInOrder) {
        balance += m;
        out.push_back(balance);
    }
    return out;
}

QString ledgerBalanceText(qint64 cents) { return text::Format(QStringLiteral("%12.2m"), {text::fromCents(cents)}); }

} // namespace qm::trust
