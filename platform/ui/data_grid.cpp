/*
 * A read-only table view over a DataSetModel, seen through a sorting proxy. It keeps the view's
 * current row and the data set's current row in step in both directions, and m_syncing stops each
 * side from echoing the other. Sorting uses a list of keys built from header clicks or a saved
 * layout. When the data set already delivers its rows in that order, the proxy passes them through
 * as they come. Column order, widths and sort can be saved to and read from an ini section, and
 * Enter becomes a signal instead of the view's own handling.
 */
#include "platform/ui/data_grid.h"

#include "platform/db/dataset.h"

#include "platform/ini/ini_file.h"
#include "platform/ui/grid_columns.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <functional>

namespace qm::ui {

namespace {

const QString kColumnsKey = QStringLiteral("Columns");
const QString kWidthsKey = QStringLiteral("Widths");
const QString kSortKey = QStringLiteral("Sort");

// Invalid and null values both count as null when sorting.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Negative, zero or positive as a is before, with or after b; nulls first.
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool na = isNull(a), nb = isNull(b);
    if (na || nb)
        return na == nb ? 0 : (na ? -1 : 1);
    // Numbers compare as doubles, so 9 sorts before 10.
    if (db::isNumeric(a) && db::isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // When the left value is a date or date-time, both sides are compared as date-times.
    if (a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QString x = a.typeId() == QMetaType::QByteArray ? QString::fromUtf8(a.toByteArray()) : a.toString();
    const QString y = b.typeId() == QMetaType::QByteArray ? QString::fromUtf8(b.toByteArray()) : b.toString();
    const int c = QString::compare(x, y, Qt::CaseInsensitive);
    // Text compares without case first and then with case, so "abc" and "ABC" still get a fixed
    // order.
    return c != 0 ? c : QString::compare(x, y, Qt::CaseSensitive);
}

// Sorts by several columns, each in its own direction; rows that compare
// equal keep the data set's order.
class MultiSortProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Source-model columns, each with its own direction, in order of priority.
    QList<SortKey> keys;
    // Whether the rows already come in the keys' order; asked once a sort.
    std::function<bool()> sortedBySource;
    // -1 means undecided, 0 means compare by keys, 1 means keep source order. It is reset before
    // each sort and before each reload, so sortedBySource is asked once per sort instead of once
    // per comparison.
    mutable int decided = -1;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        if (decided < 0)
            decided = sortedBySource && sortedBySource() ? 1 : 0;
        // Rows already in key order compare by row number alone, and no cell data is read.
        if (decided == 1)
            return left.row() < right.row();
        const QAbstractItemModel* m = sourceModel();
        for (const SortKey& k : keys) {
            const QVariant a = m->index(left.row(), k.column).data(Qt::EditRole);
            const QVariant b = m->index(right.row(), k.column).data(Qt::EditRole);
            const int c = compareValues(a, b);
            if (c != 0)
                return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
        }
        // Ties fall back to source row order, which keeps equal rows in the data set's order.
        return left.row() < right.row();
    }
};

} // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false); // sorting is ours: see headerClick
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // Column -1 clears the indicator until a sort is set.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setHighlightSections(false);
    fitColumnsAtFirstShow(this);
    connect(h, &QHeaderView::sectionClicked, this,
            [this](int logical) { headerClick(logical, QApplication::keyboardModifiers()); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit recordClicked(recordAtViewRow(index.row()));
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit recordActivated(recordAtViewRow(index.row()));
    });
}

DataGrid::~DataGrid()
{
    for (const auto& c : std::as_const(m_dsConnections))
        disconnect(c);
}

void DataGrid::setDataSetModel(DataSetModel* model)
{
    // Connections to the previous data set are dropped before the new model is wired.
    for (const auto& c : std::as_const(m_dsConnections))
        disconnect(c);
    m_dsConnections.clear();
    m_model = model;
    auto* proxy = new MultiSortProxy(this);
    // The proxy asks the grid, so the answer follows m_sort and the data set's order at sort time.
    proxy->sortedBySource = [this] { return sortedByDataSet(); };
    proxy->setSourceModel(model);
    proxy->setDynamicSortFilter(true);
    QSortFilterProxyModel* old = m_proxy;
    m_proxy = proxy;
    setModel(proxy);
    // The old proxy is deleted only after the view has switched to the new one.
    delete old;
    // A new model starts unsorted; any wanted sort must be set after this call.
    m_sort.clear();
    applySort();

    // View row changes move the data set. m_syncing marks moves that come from the data set
    // itself.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        db::DataSet* ds = dataSet();
        if (m_syncing || !ds || !current.isValid())
            return;
        const int record = recordAtViewRow(current.row());
        // No move is made when the record is already current, which stops the echo of
        // selectDataSetRow.
        if (record < 0 || record == ds->currentRow())
            return;
        try {
            ds->moveTo(record);
        } catch (const db::DbError&) {
            selectDataSetRow(); // the set could not leave its row: show where it is
        }
    });
    if (db::DataSet* ds = dataSet()) {
        // Connected after the model's own handlers, so the rows are there.
        m_dsConnections << connect(ds, &db::DataSet::currentChanged, this, [this] { selectDataSetRow(); });
        m_dsConnections << connect(ds, &db::DataSet::reloaded, this, [this] {
            // Another query may bring another order: the grid sorts again
            // when the data set's order no longer is the grid's.
            if (!m_sort.isEmpty() && (m_proxy->sortColumn() < 0) != sortedByDataSet())
                applySort();
            selectDataSetRow();
        });
        // Another query may bring another order.
        m_dsConnections << connect(ds, &db::DataSet::aboutToReload, this,
                                   [proxy] { proxy->decided = -1; });
        m_dsConnections << connect(ds, &db::DataSet::rowInserted, this, [this] { selectDataSetRow(); });
    }
    // The view picks up the data set's current row at once.
    selectDataSetRow();
}

db::DataSet* DataGrid::dataSet() const { return m_model ? m_model->dataSet() : nullptr; }

// ---------------------------------------------------------------- rows

int DataGrid::recordAtViewRow(int viewRow) const
{
    if (!m_proxy || viewRow < 0 || viewRow >= m_proxy->rowCount())
        return -1;
    // Column 0 stands for the whole row; mapping it to the source gives the record number.
    return m_proxy->mapToSource(m_proxy->index(viewRow, 0)).row();
}

int DataGrid::viewRowOfRecord(int record) const
{
    // A model with no columns has no index to map, so there is no view row.
    if (!m_model || record < 0 || record >= m_model->rowCount() || m_model->columnCount() == 0)
        return -1;
    return m_proxy->mapFromSource(m_model->index(record, 0)).row();
}

int DataGrid::currentViewRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

int DataGrid::currentRecord() const { return recordAtViewRow(currentViewRow()); }

bool DataGrid::setCurrentViewRow(int viewRow)
{
    if (!m_proxy || viewRow < 0 || viewRow >= m_proxy->rowCount() || m_proxy->columnCount() == 0)
        return false;
    // The focused column is kept unless there is none or it is hidden. In that case the first
    // visible column in view order is used, or 0 when all columns are hidden.
    int col = currentIndex().isValid() ? currentIndex().column() : -1;
    if (col < 0 || isColumnHidden(col))
        col = columnsInViewOrder().value(0, 0);
    const QModelIndex target = m_proxy->index(viewRow, col);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
    // The result shows whether focus really moved. A data set that cannot leave its row throws in
    // moveTo, and the grid then selects the old row again.
    return currentViewRow() == viewRow;
}

bool DataGrid::setCurrentRecord(int record) { return setCurrentViewRow(viewRowOfRecord(record)); }

QVariant DataGrid::currentValue(const QString& field) const
{
    db::DataSet* ds = dataSet();
    const int record = currentRecord();
    // Reads by record number rather than the data set's current row, so it follows the grid's
    // focus.
    if (!ds || record < 0 || !ds->hasField(field))
        return {};
    return ds->valueAt(record, field);
}

QString DataGrid::displayText(int viewRow, int column) const
{
    const int record = recordAtViewRow(viewRow);
    if (record < 0 || !m_model || column < 0 || column >= m_model->columnCount())
        return {};
    return m_model->displayText(record, column);
}

void DataGrid::selectDataSetRow()
{
    db::DataSet* ds = dataSet();
    // Skipped while syncing, so the selection set here does not re-enter.
    if (!ds || m_syncing)
        return;
    const int viewRow = viewRowOfRecord(ds->currentRow());
    // A record outside the view, or one already focused, leaves the selection alone.
    if (viewRow < 0 || viewRow == currentViewRow())
        return;
    m_syncing = true;
    setCurrentViewRow(viewRow);
    m_syncing = false;
}

// ---------------------------------------------------------------- columns

int DataGrid::columnOf(const QString& field) const { return m_model ? m_model->columnOf(field) : -1; }

QString DataGrid::fieldOf(int column) const
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return {};
    // With defined grid columns, the field comes from their definitions; otherwise the columns are
    // the data set's fields in order.
    if (!m_model->columns().isEmpty())
        return m_model->columns().at(column).field;
    return dataSet() ? dataSet()->fieldNames().value(column) : QString();
}

QString DataGrid::captionOf(int column) const
{
    return m_model ? m_model->headerData(column, Qt::Horizontal).toString() : QString();
}

void DataGrid::setFixedColumnWidth(int column, int width)
{
    // Fixed mode also makes applyGridLayout keep this width over a saved one.
    horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    setColumnWidth(column, width);
}

void DataGrid::moveColumn(int column, int visualIndex)
{
    QHeaderView* h = horizontalHeader();
    const int from = h->visualIndex(column);
    // Positions out of range are ignored rather than clamped.
    if (from >= 0 && visualIndex >= 0 && visualIndex < h->count())
        h->moveSection(from, visualIndex);
}

QList<int> DataGrid::columnsInViewOrder() const
{
    QList<int> cols;
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        // Hidden columns are left out, so the list can be shorter than the header.
        if (!isColumnHidden(logical))
            cols << logical;
    }
    return cols;
}

// ---------------------------------------------------------------- sorting

void DataGrid::setSortKeys(const QList<SortKey>& keys)
{
    m_sort.clear();
    const int n = m_model ? m_model->columnCount() : 0;
    // Keys for columns the model does not have are dropped.
    for (const SortKey& k : keys)
        if (k.column >= 0 && k.column < n)
            m_sort << k;
    applySort();
}

// A sort the data set's rows already have is left to it: sorting here would
// read every row of a set that fetches its rows as they are shown.
bool DataGrid::sortedByDataSet() const
{
    const db::DataSet* ds = dataSet();
    if (!ds || m_sort.isEmpty())
        return false;
    const QList<QPair<QString, bool>> order = ds->orderFields();
    // The data set's order may have more fields than the grid has keys. Only the leading ones must
    // match in field and direction: keys NAME ascending match an order of NAME ascending then ID
    // ascending.
    if (order.size() < m_sort.size())
        return false;
    for (int i = 0; i < m_sort.size(); ++i)
        if (fieldOf(m_sort[i].column) != order[i].first || (m_sort[i].order == Qt::DescendingOrder) != order[i].second)
            return false;
    return true;
}

void DataGrid::applySort()
{
    auto* proxy = static_cast<MultiSortProxy*>(m_proxy);
    if (!proxy)
        return;
    m_syncing = true; // the focused row moves with its record
    proxy->keys = m_sort;
    proxy->decided = -1;
    if (m_sort.isEmpty()) {
        // Column -1 makes the proxy pass rows through in source order.
        proxy->sort(-1);
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    } else if (sortedByDataSet()) {
        // The rows come in this order already: sorting them again here
        // costs a comparison of every row at every reload.
        proxy->sort(-1);
        horizontalHeader()->setSortIndicator(m_sort.first().column, m_sort.first().order);
    } else {
        // sort is always called with column 0 ascending, so invalidate is what makes the proxy
        // sort again with the new keys.
        proxy->invalidate();
        proxy->sort(0, Qt::AscendingOrder); // the keys carry their own directions
        horizontalHeader()->setSortIndicator(m_sort.first().column, m_sort.first().order);
    }
    m_syncing = false;
    // After sorting, focus returns to the data set's current record wherever it now sits, and the
    // view scrolls to it.
    selectDataSetRow();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DataGrid::headerClick(int column, Qt::KeyboardModifiers modifiers)
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return;
    QList<SortKey> keys = m_sort;
    auto it = std::find_if(keys.begin(), keys.end(), [column](const SortKey& k) { return k.column == column; });
    auto flip = [](Qt::SortOrder o) { return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder; };
    // Ctrl+click flips the clicked column's existing key, or adds it as a further ascending key.
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (it != keys.end())
            it->order = flip(it->order);
        else
            keys << SortKey{column, Qt::AscendingOrder};
    } else {
        // A plain click on the only key column flips it; otherwise the column becomes the single
        // ascending key. Keys {A ascending, B descending} and a plain click on B give {B
        // ascending}.
        const Qt::SortOrder order =
            (keys.size() == 1 && it != keys.end()) ? flip(it->order) : Qt::AscendingOrder;
        keys = {SortKey{column, order}};
    }
    setSortKeys(keys);
    emit columnClicked(column);
}

// ---------------------------------------------------------------- search

bool DataGrid::incrementalSearch(int column, const QString& text, Qt::CaseSensitivity cs)
{
    if (!m_proxy || text.isEmpty() || !m_model || column < 0 || column >= m_model->columnCount())
        return false;
    // Shown in the data set's own order, a text column is searched by the
    // data set (at the server for a keyset) instead of row by row here.
    db::DataSet* ds = dataSet();
    const QString field = fieldOf(column);
    const bool checkBox = !m_model->columns().isEmpty() && m_model->columns().value(column).checkBox;
    if ((m_sort.isEmpty() || sortedByDataSet()) && ds && ds->isOpen() && !checkBox && ds->hasField(field) && ds->recordCount() > 0 &&
        ds->valueAt(0, field).typeId() == QMetaType::QString) {
        // Only columns whose first record holds text take this path. The search runs through the
        // data set's locate.
        db::DataSet::LocateOptions options = db::DataSet::PartialKey;
        if (cs == Qt::CaseInsensitive)
            options |= db::DataSet::CaseInsensitive;
        try {
            if (!ds->locate(field, text, options))
                return false;
        } catch (const db::DbError&) {
            // A locate error counts as not found.
            return false;
        }
        // locate moves the data set's current row. The view follows it and focuses the searched
        // column.
        const QModelIndex target = m_proxy->index(viewRowOfRecord(ds->currentRow()), column);
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
        return true;
    }
    const int rows = m_proxy->rowCount();
    // Otherwise rows are scanned in view order for the first whose shown text starts with the
    // search text.
    for (int v = 0; v < rows; ++v) {
        if (displayText(v, column).startsWith(text, cs)) {
            const QModelIndex target = m_proxy->index(v, column);
            selectionModel()->setCurrentIndex(target,
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(target);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- layout

GridLayout DataGrid::gridLayout() const
{
    GridLayout l;
    const QHeaderView* h = horizontalHeader();
    // Fields and widths are listed in visual order, hidden columns included.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        l.fields << fieldOf(logical);
        l.widths << h->sectionSize(logical);
    }
    for (const SortKey& k : m_sort)
        l.sort.append({fieldOf(k.column), k.order});
    return l;
}

void DataGrid::applyGridLayout(const GridLayout& layout)
{
    QHeaderView* h = horizontalHeader();
    int target = 0;
    // Unknown fields are skipped. Known ones move to the front in saved order, and columns not
    // named end up after them.
    for (int i = 0; i < layout.fields.size(); ++i) {
        const int logical = columnOf(layout.fields.at(i));
        if (logical < 0)
            continue;
        moveColumn(logical, target++);
        const int w = layout.widths.value(i, -1);
        // A width of zero or less, or a fixed column, keeps the current width.
        if (w > 0 && h->sectionResizeMode(logical) != QHeaderView::Fixed)
            setColumnWidth(logical, w);
    }
    QList<SortKey> keys;
    for (const auto& [field, order] : layout.sort) {
        const int logical = columnOf(field);
        if (logical >= 0)
            keys << SortKey{logical, order};
    }
    setSortKeys(keys);
}

void DataGrid::saveLayout(const QString& path, const QString& section) const
{
    const GridLayout l = gridLayout();
    QStringList widths, sort;
    for (int w : l.widths)
        widths << QString::number(w);
    for (const auto& [field, order] : l.sort)
        sort << field + (order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    IniFile ini(path);
    ini.writeString(section, kColumnsKey, l.fields.join(QLatin1Char(',')));
    ini.writeString(section, kWidthsKey, widths.join(QLatin1Char(',')));
    ini.writeString(section, kSortKey, sort.join(QLatin1Char(',')));
}

bool DataGrid::loadLayout(const QString& path, const QString& section)
{
    const IniFile ini(path);
    // Without a Columns value the section counts as absent and nothing changes.
    if (!ini.valueExists(section, kColumnsKey))
        return false;
    GridLayout l;
    for (const QString& f : ini.readString(section, kColumnsKey).split(QLatin1Char(','), Qt::SkipEmptyParts))
        l.fields << f.trimmed();
    // Empty parts are kept, so each width stays at the same position as its field.
    for (const QString& w : ini.readString(section, kWidthsKey).split(QLatin1Char(',')))
        l.widths << w.trimmed().toInt(); // 0 (unreadable) keeps the width
    for (const QString& s : ini.readString(section, kSortKey).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = s.simplified().split(QLatin1Char(' '));
        // Anything other than DESC, including a missing word, sorts ascending.
        const bool desc = parts.value(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        l.sort.append({parts.value(0), desc ? Qt::DescendingOrder : Qt::AscendingOrder});
    }
    applyGridLayout(l);
    // The user's own widths: not fitted again.
    if (std::any_of(l.widths.begin(), l.widths.end(), [](int w) { return w > 0; }))
        keepColumnWidths(this);
    return true;
}

// ---------------------------------------------------------------- keys

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter is consumed here so the view does not handle it; the window acts on enterPressed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit enterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (editor->isHidden()) // a closed editor waiting for deletion
            continue;
        // Data is committed before the editor closes, so the edit reaches the model.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

} // namespace qm::ui
