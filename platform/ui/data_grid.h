#pragma once
// The program's read-only grid: a table view over a DataSetModel that keeps
// the data set's current row and the focused row together, sorts by header
// clicks (Ctrl+click adds a column to the sort), searches incrementally in a
// column, and saves and loads its layout (column order, widths and sort) in
// an INI file section.
//
// Columns are addressed by their model column ("logical" column); moving a
// column changes only where it is shown. Rows are addressed either as view
// rows (the order on the screen) or as records (rows of the data set).
#include "platform/ui/dataset_model.h"

#include <QList>
#include <QPair>
#include <QTableView>

class QSortFilterProxyModel;

namespace qm::ui {

struct SortKey {
    int column = -1; // model column
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const SortKey&) const = default;
};

// A grid layout by field names, so it survives columns added or removed.
struct GridLayout {
    QStringList fields; // in the order shown
    QList<int> widths;  // of `fields`, same order
    QList<QPair<QString, Qt::SortOrder>> sort; // first key first
    bool isEmpty() const { return fields.isEmpty() && sort.isEmpty(); }
};

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // The model stays owned by the caller (or its QObject parent).
    void setDataSetModel(DataSetModel* model);
    DataSetModel* dataSetModel() const { return m_model; }
    db::DataSet* dataSet() const;

    // ------------------------------------------------------------ rows
    int recordAtViewRow(int viewRow) const; // -1 when out of range
    int viewRowOfRecord(int record) const;  // -1 when not shown
    int currentRecord() const;              // record of the focused row, -1 when none
    int currentViewRow() const;
    // Focuses a record's row (and so moves the data set there).
    bool setCurrentRecord(int record);
    bool setCurrentViewRow(int viewRow);
    // A field of the focused row; invalid when there is none.
    QVariant currentValue(const QString& field) const;
    QString displayText(int viewRow, int column) const;
    // Hands the value of an open cell editor to the model and closes it.
    void commitOpenEditor();

    // ------------------------------------------------------------ columns
    int columnOf(const QString& field) const; // model column, -1 when absent
    QString fieldOf(int column) const;
    QString captionOf(int column) const;
    // A width the user cannot change by dragging (a saved layout keeps it too).
    void setFixedColumnWidth(int column, int width);
    // Moves a column to a place on the screen (0 = first shown).
    void moveColumn(int column, int visualIndex);
    // Model columns in the order they are shown.
    QList<int> columnsInViewOrder() const;

    // ------------------------------------------------------------ sorting
    void setSortKeys(const QList<SortKey>& keys); // empty: the data set's own order
    QList<SortKey> sortKeys() const { return m_sort; }
    // What a click on a column header does: without Ctrl, sort by that column
    // alone (ascending, or the other way round when it already was the only
    // sort column); with Ctrl, add it to the sort (or turn it round). Then
    // columnClicked is emitted.
    void headerClick(int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // ------------------------------------------------------------ search
    // Focuses the first row, in the order shown, whose display text in
    // `column` begins with `text`. Nothing moves when no row matches or the
    // text is empty; returns whether a row was found.
    bool incrementalSearch(int column, const QString& text, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

    // ------------------------------------------------------------ layout
    GridLayout gridLayout() const;
    // Fields it does not name keep their place after the named ones; unknown
    // fields are ignored; fixed-width columns keep their width.
    void applyGridLayout(const GridLayout& layout);
    // Keys "Columns", "Widths" and "Sort" of `section` in the INI file `path`.
    void saveLayout(const QString& path, const QString& section) const;
    // False (and nothing changed) when the section holds no layout.
    bool loadLayout(const QString& path, const QString& section);

signals:
    void columnClicked(int column);   // after the header click sorted
    void recordClicked(int record);   // a click on a row
    void recordActivated(int record); // a double-click on a row
    void enterPressed();              // Enter or Return in the grid (consumed)

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectDataSetRow();
    void applySort();
    bool sortedByDataSet() const;

    DataSetModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QList<SortKey> m_sort;
    bool m_syncing = false;
    QList<QMetaObject::Connection> m_dsConnections;
};

} // namespace qm::ui
