/*
 * Shows sums of data-set fields in labels laid under the grid's columns. Each sum is keyed by its
 * trimmed, upper-cased field name. recompute asks the data set for each field's sum in cents,
 * formats it and calls relayout. relayout places each label under its column. Header and scroll
 * signals call only relayout; data-set signals call recompute.
 */
#include "platform/ui/grid_footer.h"

#include "platform/text/format_float.h"
#include "platform/text/money.h"
#include "platform/ui/data_grid.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

namespace qm::ui {

GridFooter::GridFooter(DataGrid* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    // Tall enough for one line of text plus 8 pixels.
    setMinimumHeight(fontMetrics().height() + 8);
    QHeaderView* h = grid->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, [this] { relayout(); });
    connect(h, &QHeaderView::sectionMoved, this, [this] { relayout(); });
    connect(h, &QHeaderView::geometriesChanged, this, [this] { relayout(); });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { relayout(); });
    // The data-set signals are connected only if the grid has a data set now; a later data set is
    // not followed.
    if (db::DataSet* ds = grid->dataSet()) {
        connect(ds, &db::DataSet::reloaded, this, &GridFooter::recompute);
        connect(ds, &db::DataSet::rowInserted, this, &GridFooter::recompute);
        connect(ds, &db::DataSet::rowRemoved, this, &GridFooter::recompute);
        connect(ds, &db::DataSet::dataChanged, this, &GridFooter::recompute);
    }
}

void GridFooter::addSum(const QString& field, const QString& picture)
{
    // sumCents and text normalize names the same way, so "amount " and "AMOUNT" name one sum.
    const QString f = field.trimmed().toUpper();
    Sum s;
    s.picture = picture;
    s.label = new QLabel(this);
    s.label->setObjectName(QStringLiteral("footer_") + f);
    s.label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_sums.insert(f, s);
    recompute();
}

// An unknown field reads as 0.
qint64 GridFooter::sumCents(const QString& field) const { return m_sums.value(field.trimmed().toUpper()).cents; }

QString GridFooter::text(const QString& field) const
{
    const auto it = m_sums.constFind(field.trimmed().toUpper());
    return it == m_sums.constEnd() || !it->label ? QString() : it->label->text();
}

void GridFooter::recompute()
{
    const db::DataSet* ds = m_grid ? m_grid->dataSet() : nullptr;
    for (auto it = m_sums.begin(); it != m_sums.end(); ++it) {
        qint64 cents = 0;
        // A closed data set or a missing field gives 0, which is still shown formatted.
        if (ds && ds->isOpen() && ds->hasField(it.key())) {
            try {
                cents = ds->sumCents(it.key());
            } catch (const db::DbError&) {
                cents = 0; // a lost connection shows no sum rather than escaping the event loop
            }
        }
        it->cents = cents;
        // An empty picture falls back to the field's display format; without a data set, the empty
        // picture is used as it is.
        const QString picture = it->picture.isEmpty() && ds ? ds->displayFormat(it.key()) : it->picture;
        it->label->setText(text::formatFloat(picture, text::fromCents(cents)));
    }
    relayout();
}

void GridFooter::relayout()
{
    if (!m_grid)
        return;
    QWidget* viewport = m_grid->viewport();
    for (auto it = m_sums.begin(); it != m_sums.end(); ++it) {
        const int column = m_grid->columnOf(it.key());
        // A field not in the grid (negative column) or in a hidden column shows no label.
        if (column < 0 || m_grid->isColumnHidden(column)) {
            it->label->hide();
            continue;
        }
        const int x = m_grid->columnViewportPosition(column);
        // The column's position is in viewport coordinates, so it follows scrolling. It is mapped
        // through global coordinates because the footer is a separate widget.
        const QPoint left = mapFromGlobal(viewport->mapToGlobal(QPoint(x, 0)));
        // The label stops 4 pixels short of the column's right edge.
        it->label->setGeometry(left.x(), 0, m_grid->columnWidth(column) - 4, height());
        it->label->show();
    }
}

void GridFooter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Label positions depend on the footer's own geometry, so they are redone on resize and on
    // show.
    relayout();
}

void GridFooter::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    relayout();
}

} // namespace qm::ui
