/*
 * Turns a data set's rows and a chosen set of columns into a Qt table model, and carries grid
 * edits back into the data set. The constructor relays the data set's reload, insert, remove and
 * change signals as model resets, row insertions and removals, and dataChanged ranges, so attached
 * views repaint without polling. Every read goes through columnAt, which uses the window's own
 * columns when it set any and otherwise every field, named after itself. setData turns typed dates
 * into date values, runs the window's edit check, then moves, edits, sets and posts. followCurrent
 * and selectCurrent keep a selection model's current row and the data set's current row equal,
 * with m_syncing stopping each side from echoing the other.
 */
#include "platform/ui/dataset_model.h"

#include "platform/text/dates.h"
#include "platform/text/format_float.h"
#include "platform/ui/date_edit.h"

#include <QItemSelectionModel>

namespace qm::ui {

DataSetModel::DataSetModel(db::DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), m_ds(dataSet)
{
    using db::DataSet;
    // A reload brackets a full model reset; afterwards the view's current index is put back on the
    // data set's current row, because the reset leaves the selection without a valid current
    // index.
    connect(m_ds, &DataSet::aboutToReload, this, [this] { beginResetModel(); });
    connect(m_ds, &DataSet::reloaded, this, [this] {
        endResetModel();
        selectCurrent();
    });
    // Each insertion or removal covers exactly one row, given by the about-to signal; the matching
    // done signal closes it.
    connect(m_ds, &DataSet::rowAboutToBeInserted, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(m_ds, &DataSet::rowInserted, this, [this] { endInsertRows(); });
    connect(m_ds, &DataSet::rowAboutToBeRemoved, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(m_ds, &DataSet::rowRemoved, this, [this] { endRemoveRows(); });
    // A changed row is repainted across its full width; a row outside the model, such as -1, is
    // ignored.
    connect(m_ds, &DataSet::dataChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // A state change (for example, into or out of editing) is reflected only on the current row.
    connect(m_ds, &DataSet::stateChanged, this, [this] {
        const int row = m_ds->currentRow();
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // Read-only affects the flags of every cell, so the whole table is announced as changed.
    connect(m_ds, &DataSet::readOnlyChanged, this, [this] {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    connect(m_ds, &DataSet::currentChanged, this, [this] { selectCurrent(); });
}

// Field names are stored trimmed and upper-cased, so columnOf, which normalises its argument the
// same way, finds " name " as NAME. Returns the new index, e.g. 0 for the first column added.
int DataSetModel::addColumn(const QString& field, const QString& caption, const QString& format, bool editable)
{
    beginResetModel();
    m_columns.append(Column{field.trimmed().toUpper(), caption, format, editable, false});
    endResetModel();
    return static_cast<int>(m_columns.size()) - 1;
}

int DataSetModel::addCheckColumn(const QString& field, const QString& caption, bool editable)
{
    beginResetModel();
    m_columns.append(Column{field.trimmed().toUpper(), caption, {}, editable, true});
    endResetModel();
    return static_cast<int>(m_columns.size()) - 1;
}

void DataSetModel::setColumns(const QList<Column>& columns)
{
    beginResetModel();
    m_columns = columns;
    for (Column& c : m_columns)
        c.field = c.field.trimmed().toUpper();
    endResetModel();
}

int DataSetModel::columnOf(const QString& field) const
{
    const QString f = field.trimmed().toUpper();
    for (int i = 0; i < columnCount(); ++i)
        if (columnAt(i).field == f)
            return i;
    return -1;
}

// With no columns of its own, column i is the data set's i-th field, captioned by its name and
// never editable; an out-of-range index gives an empty field name.
DataSetModel::Column DataSetModel::columnAt(int column) const
{
    if (!m_columns.isEmpty())
        return m_columns.value(column);
    const QString name = m_ds ? m_ds->fieldNames().value(column) : QString();
    return Column{name, name, {}, false, false};
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_ds)
        return 0;
    // Counting may query the server; a failure counts as no rows rather than propagating into the
    // view.
    try {
        return m_ds->recordCount(); // may read the set's keys now
    } catch (const db::DbError&) {
        return 0;
    }
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    if (!m_columns.isEmpty())
        return static_cast<int>(m_columns.size());
    return m_ds ? static_cast<int>(m_ds->fieldNames().size()) : 0;
}

// Null values show as empty text. A column without a format borrows the data set's format for the
// field; with no format at all, numbers show as plain text and date-times as "dd/MM/yyyy
// hh:mm:ss".
QString DataSetModel::displayText(int row, int column) const
{
    Column c = columnAt(column);
    const QVariant v = m_ds->valueAt(row, m_ds->fieldIndex(c.field));
    if (!v.isValid() || v.isNull())
        return {};
    if (c.format.isEmpty())
        c.format = m_ds->displayFormat(c.field);
    if (db::isNumeric(v))
        return c.format.isEmpty() ? v.toString() : text::formatFloat(c.format, v.toDouble());
    if (v.typeId() == QMetaType::QDateTime)
        return c.format.isEmpty() ? v.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                  : v.toDateTime().toString(c.format);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(c.format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : c.format);
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QString DataSetModel::pictureOf(int column) const
{
    const Column c = columnAt(column);
    if (!c.format.isEmpty() || !m_ds)
        return c.format;
    return m_ds->displayFormat(c.field);
}

bool DataSetModel::isDateColumn(int column) const
{
    // A picture counts as a date when it has "yy", a capital M and a d: "dd/MM/yyyy" qualifies,
    // while "hh:mm" (lower-case m) and "#,0.00" do not.
    const QString picture = pictureOf(column);
    return picture.contains(QLatin1String("yy")) && picture.contains(QLatin1Char('M')) &&
           picture.contains(QLatin1Char('d'));
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    // Rows are fetched as they are painted; a failure then (a lost
    // connection) shows an empty cell instead of escaping the event loop.
    try {
        return cellData(index, role);
    } catch (const db::DbError&) {
        return {};
    }
}

QVariant DataSetModel::cellData(const QModelIndex& index, int role) const
{
    // Out-of-range indexes, and columns whose field the data set lacks, give an empty value for
    // every role.
    if (!m_ds || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const Column c = columnAt(index.column());
    const int field = m_ds->fieldIndex(c.field);
    if (field < 0)
        return {};
    const QVariant v = m_ds->valueAt(index.row(), field);
    switch (role) {
    case Qt::DisplayRole:
        // Check-box columns show no text; their state comes from CheckStateRole instead.
        return c.checkBox ? QVariant() : QVariant(displayText(index.row(), index.column()));
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (!c.checkBox)
            return {};
        // The flag is checked when the trimmed value is "T" in any case, so " t " is checked while
        // "F", null or any other text is unchecked.
        return v.toString().trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                               : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (db::isNumeric(v))
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return columnAt(section).caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_ds)
        return f;
    const Column c = columnAt(index.column());
    const bool writable = c.editable && !m_ds->isReadOnly();
    // A check box is always checkable, but it is disabled when not writable, so it shows its state
    // without allowing a toggle.
    if (c.checkBox) {
        f |= Qt::ItemIsUserCheckable;
        if (!writable)
            f &= ~Qt::ItemIsEnabled; // shown, not changed
        else
            f |= Qt::ItemIsEnabled;
    } else if (writable) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_ds || !index.isValid() || index.row() >= rowCount())
        return false;
    const Column c = columnAt(index.column());
    if (!c.editable || m_ds->isReadOnly() || m_ds->fieldIndex(c.field) < 0)
        return false;
    QVariant stored;
    // Check columns accept only check-state changes and store "T" or "F"; other columns accept
    // only edit-role values.
    if (c.checkBox) {
        if (role != Qt::CheckStateRole)
            return false;
        const bool on = value.toInt() == Qt::Checked;
        stored = on ? QStringLiteral("T") : QStringLiteral("F");
    } else {
        if (role != Qt::EditRole)
            return false;
        stored = value;
        const bool date = isDateColumn(index.column());
        // An emptied cell is stored as null; in a date column, text of only spaces counts as empty
        // too.
        if (stored.typeId() == QMetaType::QString &&
            (date ? stored.toString().trimmed().isEmpty() : stored.toString().isEmpty()))
            stored = QVariant(); // an emptied cell is null
        if (stored.typeId() == QMetaType::QString && date) {
            // Never handed to the server as text: it would read it in its own
            // order (month first) or refuse it with a conversion error.
            const QString typed = stored.toString();
            const QString picture = pictureOf(index.column());
            // The typed text is read in the picture's order at midnight. If that fails and the
            // picture contains hours, the text is parsed as a full date-time in that picture.
            QDateTime at(text::parseTypedDate(typed, picture), QTime(0, 0));
            if (!at.date().isValid() && picture.contains(QLatin1Char('h')))
                at = QDateTime::fromString(typed.trimmed(), picture);
            const int year = at.date().year();
            if (!at.isValid() || year < DateEdit::kFirstYear || year > DateEdit::kLastYear) {
                emit editFailed(at.isValid() ? DateEdit::yearOutOfRangeText(typed) : DateEdit::notADateText(typed),
                                false);
                // After a refusal, the view re-reads the cell so the editor shows the value that
                // was kept.
                emit dataChanged(index, index);
                return false;
            }
            stored = at;
        }
    }
    if (m_editCheck) {
        if (const QString refused = m_editCheck(index.row(), c.field, stored); !refused.isEmpty()) {
            emit editFailed(refused, false);
            emit dataChanged(index, index); // the box shows the value it keeps
            return false;
        }
    }
    // Only an edit this call started is cancelled on failure, so a row the window was already
    // editing keeps its pending changes.
    bool wePutInEdit = false;
    try {
        m_ds->moveTo(index.row());
        if (m_ds->state() == db::DataSet::State::Browse) {
            m_ds->edit();
            wePutInEdit = true;
        }
        m_ds->setValue(c.field, stored);
        // With auto-post off, the value stays pending in the data set's edit buffer.
        if (m_autoPost)
            m_ds->post();
        return true;
    } catch (const db::DbError& e) {
        if (wePutInEdit && m_ds->state() == db::DataSet::State::Edit)
            m_ds->cancel();
        emit editFailed(e.text(), e.isLockConflict());
        return false;
    }
}

void DataSetModel::followCurrent(QItemSelectionModel* selection)
{
    m_selection = selection;
    // A row change from the view moves the data set, except while selectCurrent is moving the view
    // or when the data set is already on that row. A failed move is reported and the view is sent
    // back to the data set's row.
    connect(selection, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (m_syncing || !m_ds || !current.isValid() || current.row() == m_ds->currentRow())
            return;
        try {
            m_ds->moveTo(current.row());
        } catch (const db::DbError& e) {
            emit editFailed(e.text(), e.isLockConflict());
            selectCurrent();
        }
    });
    selectCurrent();
}

void DataSetModel::selectCurrent()
{
    if (!m_selection || !m_ds || m_syncing)
        return;
    const int row = m_ds->currentRow();
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    if (m_selection->currentIndex().row() == row)
        return;
    // setCurrentIndex emits currentRowChanged; m_syncing stops that handler from calling moveTo
    // again for the same row.
    m_syncing = true;
    // The focused column is kept and clamped: no current column becomes 0, and column 5 with 3
    // columns becomes 2.
    const int col = std::max(0, m_selection->currentIndex().column());
    m_selection->setCurrentIndex(index(row, std::min(col, columnCount() - 1)),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

} // namespace qm::ui
