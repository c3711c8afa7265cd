#pragma once
// A preview line under each row of a grid: one field of the row's record
// (for example DETAILS of a ledger row) shown across the whole row's width,
// below the row's cells. The delegate paints each cell in the upper half of
// the row and its share of the preview line in the lower half; the grid's
// rows are made twice as high.
#include <QPointer>
#include <QStyledItemDelegate>

namespace qm::ui {

class DataGrid;

class PreviewLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Installs itself on `grid` for every column and doubles its row height.
    PreviewLineDelegate(DataGrid* grid, const QString& field);

    QString field() const { return m_field; }
    // The preview text of a record of the grid's data set (empty for NULL).
    QString previewText(int record) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    QStyleOptionViewItem upperHalf(const QStyleOptionViewItem& option) const;

    QPointer<DataGrid> m_grid;
    QString m_field;
};

} // namespace qm::ui
