#pragma once
// The client ledger's grid model: the LEDGER rows of a data set with a
// computed "Balance" column, the running balance in the order the grid
// shows the rows (by date and time unless the user sorts otherwise).
#include "engine/money.h"
#include "platform/ui/dataset_model.h"

#include <QPointer>

#include <vector>

namespace qm::ui {
class DataGrid;
}

namespace qm::trust {

class LedgerBalanceModel : public ui::DataSetModel {
    Q_OBJECT
public:
    explicit LedgerBalanceModel(db::DataSet* dataSet, QObject* parent = nullptr);

    // Adds the computed column (after the data columns); returns its column.
    int addBalanceColumn(const QString& caption = QStringLiteral("Balance"));
    int balanceColumn() const { return m_balanceColumn; }
    // The grid whose order the balance follows (without one: the data set's order).
    void setGrid(ui::DataGrid* grid);

    // The running balance at a record of the data set, and as the cell shows it.
    Money balance(int record) const;
    QString balanceText(int record) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void invalidate() { m_valid = false; }
    void compute() const;

    int m_balanceColumn = -1;
    QPointer<ui::DataGrid> m_grid;
    mutable std::vector<Money> m_balances; // by record
    mutable bool m_valid = false;
};

} // namespace qm::trust
