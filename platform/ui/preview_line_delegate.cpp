/*
 * Paints a grid row in two halves: each cell's own content in the upper half, and below it the
 * part of a row-wide line of text that falls inside that cell. The text is one field of the record
 * behind the row, read through the grid's data set. Each cell draws the whole line but clips it to
 * its own lower rectangle, so the pieces join into one line across the row. Row height and size
 * hint are doubled to make room. Editor events get the upper half, so clicks land where the cells
 * are drawn.
 */
#include "platform/ui/preview_line_delegate.h"

#include "platform/ui/data_grid.h"

#include <QHeaderView>
#include <QPainter>

namespace qm::ui {

PreviewLineDelegate::PreviewLineDelegate(DataGrid* grid, const QString& field)
    : QStyledItemDelegate(grid), m_grid(grid), m_field(field.trimmed().toUpper())
{
    grid->setItemDelegate(this);
    // With a font 16 px high, a line is 20 px and the default row becomes 42 px: two lines of text
    // plus margins.
    const int line = grid->fontMetrics().height() + 4;
    grid->verticalHeader()->setDefaultSectionSize(2 * line + 2);
}

QString PreviewLineDelegate::previewText(int record) const
{
    if (!m_grid)
        return {};
    const db::DataSet* ds = m_grid->dataSet();
    if (!ds || record < 0 || record >= ds->recordCount())
        return {};
    // A field name the data set does not know leaves every preview line empty.
    const int f = ds->fieldIndex(m_field);
    if (f < 0)
        return {};
    QVariant v;
    try {
        v = ds->valueAt(record, f);
    } catch (const db::DbError&) {
        // Read as it is painted: a lost connection leaves the line empty
        // rather than escaping the event loop (as the grid's cells do).
        return {};
    }
    if (!v.isValid() || v.isNull())
        return {};
    // Byte-array values are read as UTF-8 text rather than converted by QVariant.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QStyleOptionViewItem PreviewLineDelegate::upperHalf(const QStyleOptionViewItem& option) const
{
    QStyleOptionViewItem top(option);
    // The height is halved with integer division: a 43 px row gives a 21 px upper half, and the
    // lower half takes the remaining 22.
    top.rect.setHeight(option.rect.height() / 2);
    return top;
}

void PreviewLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QStyleOptionViewItem top = upperHalf(option);
    QStyledItemDelegate::paint(painter, top, index);
    if (!m_grid)
        return;

    // The lower half: this cell's share of the row-wide preview line.
    const QRect lower(option.rect.left(), top.rect.bottom() + 1, option.rect.width(),
                      option.rect.height() - top.rect.height());
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->save();
    painter->setClipRect(lower);
    if (selected)
        painter->fillRect(lower, option.palette.brush(QPalette::Highlight));
    const QList<int> columns = m_grid->columnsInViewOrder();
    int rowLeft = option.rect.left();
    int rowRight = option.rect.right();
    if (!columns.isEmpty()) {
        // The line runs from the left edge of the first column in view order to the right edge of
        // the last, in viewport coordinates. It is therefore the same for every cell of the row,
        // and only the clip differs.
        rowLeft = m_grid->columnViewportPosition(columns.first());
        rowRight = m_grid->columnViewportPosition(columns.last()) + m_grid->columnWidth(columns.last());
    }
    // The record index comes from the grid's mapping of the view row, not from the row number
    // itself.
    const int record = m_grid->recordAtViewRow(index.row());
    // The text is inset 8 px on the left and ends 4 px short of the right edge (12 minus 8); the
    // width never goes below zero.
    const QRect line(rowLeft + 8, lower.top(), std::max(0, rowRight - rowLeft - 12), lower.height());
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    const QString text = option.fontMetrics.elidedText(previewText(record), Qt::ElideRight, line.width());
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QSize PreviewLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // The base hint is doubled to match the two-half rows.
    s.setHeight(2 * s.height());
    return s;
}

bool PreviewLineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    // A check box sits in the upper half, where it is painted.
    return QStyledItemDelegate::editorEvent(event, model, upperHalf(option), index);
}

} // namespace qm::ui
