#pragma once
// A footer under a grid: the sums of money columns, each shown under its
// column (it follows the columns when they are moved, resized or scrolled).
// Sums are made in whole cents over every record of the grid's data set.
#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace qm::ui {

class DataGrid;

class GridFooter : public QWidget {
    Q_OBJECT
public:
    // Place it under the grid; the grid's model must be set first.
    explicit GridFooter(DataGrid* grid, QWidget* parent = nullptr);

    // Shows the sum of `field` formatted with a picture ("$#####,0.00"); by
    // default the data set's display format of the field.
    void addSum(const QString& field, const QString& picture = {});
    // The sum of a field in cents, and the text the footer shows for it.
    qint64 sumCents(const QString& field) const;
    QString text(const QString& field) const;

    // Sums again and places the labels (done on every change of the data set).
    void recompute();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Sum {
        QString picture;
        qint64 cents = 0;
        QLabel* label = nullptr;
    };
    void relayout();

    QPointer<DataGrid> m_grid;
    QHash<QString, Sum> m_sums;
};

} // namespace qm::ui
