/*
 * Supplies a grid model with an extra Balance column holding a running balance, which is computed
 * lazily and cached per record. Any change to the rows, or any re-sort or reset of the grid's
 * model, only marks the cache stale. The next balance() call or cell paint then recomputes it in
 * the grid's view order, so each cell shows the balance after that row as displayed.
 */
#include "trust/ledger_balance_model.h"

#include "platform/ui/data_grid.h"
#include "engine/ledger_running_balance.h"

namespace qm::trust {

LedgerBalanceModel::LedgerBalanceModel(db::DataSet* dataSet, QObject* parent) : ui::DataSetModel(dataSet, parent)
{
    // These handlers only flag the cache; the cost of recomputing is paid once, when a cell or
    // caller next asks.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { invalidate(); });
    connect(this, &QAbstractItemModel::rowsInserted, this, [this] { invalidate(); });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] { invalidate(); });
    connect(this, &QAbstractItemModel::dataChanged, this, [this] { invalidate(); });
}

int LedgerBalanceModel::addBalanceColumn(const QString& caption)
{
    // A column of no field of the data set: its cells are computed here.
    m_balanceColumn = addColumn(QStringLiteral("BALANCE"), caption);
    invalidate();
    return m_balanceColumn;
}

void LedgerBalanceModel::setGrid(ui::DataGrid* grid)
{
    m_grid = grid;
    invalidate();
    // With no grid the balance follows data-set order, and there is no view model to watch.
    if (QAbstractItemModel* shown = grid ? grid->model() : nullptr) {
        // A new order on the screen is a new running balance.
        connect(shown, &QAbstractItemModel::layoutChanged, this, [this] { invalidate(); });
        connect(shown, &QAbstractItemModel::modelReset, this, [this] { invalidate(); });
    }
}

void LedgerBalanceModel::compute() const
{
    // The cache is resized to the current row count on every pass, so a record the order never
    // reaches keeps a zero balance.
    m_balances.assign(static_cast<size_t>(rowCount()), Money());
    const db::DataSet* ds = dataSet();
    if (!ds || rowCount() == 0) {
        m_valid = true;
        return;
    }
    const int cr = ds->fieldIndex(QStringLiteral("CR_AMOUNT"));
    const int dr = ds->fieldIndex(QStringLiteral("DB_AMOUNT"));
    std::vector<int> order;
    order.reserve(m_balances.size());
    // View rows map to records only when the grid shows this very model; otherwise the positions
    // of another model would be read as records.
    if (m_grid && m_grid->dataSetModel() == this) {
        for (int v = 0; v < rowCount(); ++v)
            order.push_back(m_grid->recordAtViewRow(v));
    } else {
        for (int r = 0; r < rowCount(); ++r)
            order.push_back(r);
    }
    std::vector<Money> movements;
    movements.reserve(order.size());
    for (int record : order)
        movements.push_back(record < 0 ? Money() : ledgerMovement(ds->valueAt(record, cr), ds->valueAt(record, dr)));
    const std::vector<Money> balances = runningBalances(movements);
    // Results are stored by record, not view position, because data() and balance() look up by
    // data-set record.
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] >= 0 && order[i] < rowCount())
            m_balances[static_cast<size_t>(order[i])] = balances[i];
    m_valid = true;
}

Money LedgerBalanceModel::balance(int record) const
{
    // The size check also forces a recompute when the row count changed without a signal reaching
    // invalidate().
    if (!m_valid || m_balances.size() != static_cast<size_t>(rowCount()))
        compute();
    if (record < 0 || record >= static_cast<int>(m_balances.size()))
        return {};
    return m_balances[static_cast<size_t>(record)];
}

QString LedgerBalanceModel::balanceText(int record) const { return ledgerBalanceText(balance(record)); }

QVariant LedgerBalanceModel::data(const QModelIndex& index, int role) const
{
    // Invalid indexes, ordinary columns, and the case where no balance column was added all fall
    // through to the base model.
    if (!index.isValid() || index.column() != m_balanceColumn || m_balanceColumn < 0)
        return ui::DataSetModel::data(index, role);
    switch (role) {
    case Qt::DisplayRole:
        return balanceText(index.row());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return {}; // no edit value: sorting by Balance keeps the order
    }
}

} // namespace qm::trust
