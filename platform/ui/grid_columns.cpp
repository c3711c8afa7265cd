/*
 * Sizes the columns of grids and the windows that hold them. fitColumns widens columns to fit
 * their caption and their visible values. FitAtFirstShow is a helper object parented to a view and
 * found again by its object name. It refits on the view's first Show and on model changes, and
 * stops at the first resize it did not cause. keepColumnWidths stops it. WidenAtFirstShow waits
 * until the grids have fitted, then grows its window by columnsShortfall.
 */
#include "platform/ui/grid_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace qm::ui {

namespace {

// The object name marks a view's fitter, so only one is made per view and keepColumnWidths can
// find it.
const char* const kFitterName = "qm_columnFitter";

// Fits the columns when the grid is first shown, and again as rows come,
// until the columns' widths are set another way (a drag, a saved layout).
class FitAtFirstShow : public QObject {
public:
    explicit FitAtFirstShow(QTableView* view) : QObject(view), m_view(view)
    {
        setObjectName(QLatin1String(kFitterName));
        view->installEventFilter(this);
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int) {
            const QHeaderView* h = m_view->horizontalHeader();
            // Stretched sections are resized by the header's layout, not by the user, so they are
            // ignored.
            const bool stretched = h->sectionResizeMode(logical) == QHeaderView::Stretch ||
                                   (h->stretchLastSection() && h->logicalIndex(h->count() - 1) == logical);
            // Resizes made by fit itself, and any made before the deferred first fit, do not
            // count.
            if (!m_fitting && !stretched && m_shown)
                stop(); // a width chosen by the user or the window stays
        });
        // An already visible view gets no further Show event, so the fit is started now.
        if (view->isVisible())
            fitSoon();
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_view && e->type() == QEvent::Show)
            fitSoon();
        // Returning false lets the view handle its Show as usual.
        return false;
    }
    void stop()
    {
        // Clearing the name hides the dying object from findChild, so a new fitter can be made
        // before deletion.
        setObjectName(QString());
        m_view->removeEventFilter(this);
        disconnect();
        for (const auto& c : std::as_const(m_modelConnections))
            disconnect(c);
        deleteLater();
    }

private:
    void fitSoon()
    {
        // Only the first Show triggers a fit; m_shown is set one event-loop turn later, and only
        // resizes after that stop the fitting.
        m_view->removeEventFilter(this);
        fit(); // before the first paint, then again once the rows are laid out
        QTimer::singleShot(0, this, [this] {
            m_shown = true;
            fit();
        });
    }
    void fit()
    {
        if (!m_view)
            return;
        // A new model gets its signals connected again. Each signal schedules a fit for the next
        // turn, after the rows are laid out.
        if (m_view->model() != m_model) {
            for (const auto& c : std::as_const(m_modelConnections))
                disconnect(c);
            m_modelConnections.clear();
            m_model = m_view->model();
            if (m_model) {
                const auto later = [this] { QTimer::singleShot(0, this, [this] { fit(); }); };
                m_modelConnections << connect(m_model, &QAbstractItemModel::rowsInserted, this, later)
                                   << connect(m_model, &QAbstractItemModel::modelReset, this, later)
                                   << connect(m_model, &QAbstractItemModel::dataChanged, this, later)
                                   << connect(m_model, &QAbstractItemModel::headerDataChanged, this, later);
            }
        }
        // m_fitting is true while fit resizes sections, so the sectionResized handler does not
        // take those resizes for the user's.
        m_fitting = true;
        fitColumns(m_view);
        m_fitting = false;
    }
    // QPointer becomes null when the view is destroyed, which fit checks.
    QPointer<QTableView> m_view;
    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_modelConnections;
    bool m_fitting = false;
    bool m_shown = false;
};

const char* const kWidenerName = "qm_windowWidener";

class WidenAtFirstShow : public QObject {
public:
    explicit WidenAtFirstShow(QWidget* window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kWidenerName));
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_window && e->type() == QEvent::Show) {
            // Two event-loop turns, because a grid's second fit already runs one turn after its
            // Show.
            m_window->removeEventFilter(this);
            // After the grids have fitted their columns.
            QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { widen(); }); });
        }
        return false;
    }

private:
    void widen()
    {
        if (!m_window)
            return;
        const int extra = columnsShortfall(m_window);
        if (extra > 0) {
            // With no screen, the width is not limited. For example, width 600, extra 150 and
            // screen room 700 gives 700.
            const int room = m_window->screen() ? m_window->screen()->availableGeometry().width() : m_window->width() + extra;
            const int width = std::min(m_window->width() + extra, room);
            // A fixed-width window would refuse a resize, so its fixed width is set instead.
            if (m_window->minimumWidth() == m_window->maximumWidth())
                m_window->setFixedWidth(width);
            else
                m_window->resize(width, m_window->height());
        }
        // The widener is deleted whether or not the window grew.
        deleteLater();
    }
    QPointer<QWidget> m_window;
};

} // namespace

void widenForColumnsAtFirstShow(QWidget* window)
{
    // One widener per window, found by name among its direct children.
    if (window && !window->findChild<QObject*>(QLatin1String(kWidenerName), Qt::FindDirectChildrenOnly))
        new WidenAtFirstShow(window);
}

void fitColumns(QTableView* view)
{
    if (!view || !view->model())
        return;
    QHeaderView* h = view->horizontalHeader();
    // The values of the rows on the screen only: a large table is not read to size a column.
    const int precision = h->resizeContentsPrecision();
    // Precision 0 makes the header measure only the rows in the visible area; the caller's
    // precision is restored at the end.
    h->setResizeContentsPrecision(0);
    const int columns = view->model()->columnCount(view->rootIndex());
    const bool onScreen = view->isVisible() && view->viewport()->height() > 0;
    for (int c = 0; c < columns; ++c) {
        if (h->isSectionHidden(c))
            continue;
        const QHeaderView::ResizeMode mode = h->sectionResizeMode(c);
        // Only Interactive columns are fitted, and the stretched last section is left alone.
        if (mode == QHeaderView::Fixed || mode == QHeaderView::Stretch || mode == QHeaderView::ResizeToContents)
            continue;
        if (c == columns - 1 && h->stretchLastSection())
            continue;
        const int caption = h->isHidden() ? 0 : h->sectionSizeHint(c);
        // The cast reaches the public declaration of sizeHintForColumn; the call still runs the
        // table's override. A view that is hidden or has no height measures no values. For
        // example, caption 80 and values 500 gives min(500, 360) = 360, then max(80, 360) = 360.
        const int values = onScreen ? std::min(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c), kMaxFittedColumnWidth) : 0;
        const int wanted = std::max(caption, values);
        // A column is only ever widened here.
        if (h->sectionSize(c) < wanted)
            h->resizeSection(c, wanted);
    }
    h->setResizeContentsPrecision(precision);
}

int columnsShortfall(const QWidget* window)
{
    int shortfall = 0;
    if (!window)
        return 0;
    for (const QTableView* t : window->findChildren<QTableView*>()) {
        if (!t->isVisibleTo(window) || t->horizontalHeader()->isHidden() || !t->model())
            continue;
        const QHeaderView* v = t->verticalHeader();
        // For example, header length 900, vertical header 30, frame 1 and no scroll bar gives 932;
        // a table 800 wide falls short by 132.
        const int needed = t->horizontalHeader()->length() + (v->isHidden() ? 0 : v->width()) + 2 * t->frameWidth() +
                           (t->verticalScrollBar()->isVisible() ? t->verticalScrollBar()->width() : 0);
        // Starting at 0 means grids that already fit never make the result negative.
        shortfall = std::max(shortfall, needed - t->width());
    }
    return shortfall;
}

void keepColumnWidths(QTableView* view)
{
    // A view with no fitter is left as it is.
    if (QObject* fitter = view ? view->findChild<QObject*>(QLatin1String(kFitterName), Qt::FindDirectChildrenOnly)
                               : nullptr)
        static_cast<FitAtFirstShow*>(fitter)->stop();
}

void fitColumnsAtFirstShow(QTableView* view)
{
    // One fitter per view.
    if (!view || view->findChild<QObject*>(QLatin1String(kFitterName), Qt::FindDirectChildrenOnly))
        return;
    new FitAtFirstShow(view);
}

} // namespace qm::ui
