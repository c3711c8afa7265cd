/*
 * Scrollable widget that paints every page of a shared ReportRenderer one below the other, with a
 * kGap-pixel border around and between them, centred across the view when narrower than it.
 * pagePixels is the one source of the page size: in fit mode (zoom 0) it follows the viewport
 * width, otherwise the paper's real width at the screen's logical DPI times the zoom.
 * updateScrollBars derives the scroll ranges from it, and paintEvent, showPage and currentPage all
 * map page indexes through the same stride of page height plus gap, so these must change together.
 */
#include "platform/ui/report/report_preview.h"

#include "platform/ui/report/report_renderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace qm::report {

namespace {
constexpr int kGap = 12;
}

ReportPreview::ReportPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setRenderer(std::shared_ptr<const ReportRenderer> renderer)
{
    m_renderer = std::move(renderer);
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ReportPreview::setZoom(double zoom)
{
    // Zoom stays within 0..8; 0 means fit to width, which is why zoomOut keeps its result at 0.1
    // or above.
    m_zoom = qBound(0.0, zoom, 8.0);
    updateScrollBars();
    viewport()->update();
}

// From fit mode the effective factor is first recovered as the fitted width over A4's width at the
// screen DPI, then multiplied by 1.25; e.g. a fitted 794 px at 96 DPI (A4 is about 793.7 px) is
// about 1.0, so zoomIn sets 1.25.
void ReportPreview::zoomIn() { setZoom((m_zoom <= 0 ? pagePixels().width() / (210.0 / 25.4 * logicalDpiX()) : m_zoom) * 1.25); }

void ReportPreview::zoomOut() { setZoom(qMax(0.1, (m_zoom <= 0 ? pagePixels().width() / (210.0 / 25.4 * logicalDpiX()) : m_zoom) / 1.25)); }

QSizeF ReportPreview::pagePixels() const
{
    if (!m_renderer)
        return {};
    const QSizeF mm = m_renderer->paperSizeMm();
    const double ratio = mm.height() / mm.width();
    double w;
    if (m_zoom <= 0)
        w = qMax(100.0, double(viewport()->width() - 2 * kGap));
    else
        w = mm.width() / 25.4 * logicalDpiX() * m_zoom;
    return QSizeF(w, w * ratio);
}

QSize ReportPreview::sizeHint() const
{
    const QSizeF mm = m_renderer ? m_renderer->paperSizeMm() : QSizeF(210, 297);
    const int width = int(mm.width() / 25.4 * logicalDpiX()) + 2 * kGap + 2 * frameWidth() +
                      verticalScrollBar()->sizeHint().width();
    const int height = int(mm.height() / 25.4 * logicalDpiY() * 2 / 3);
    return QSize(width, height);
}

void ReportPreview::updateScrollBars()
{
    if (!m_renderer) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    const QSizeF page = pagePixels();
    const int n = m_renderer->pageCount();
    // n pages take n page heights plus n+1 gaps; e.g. 3 pages 1000 px high give 3 × 1012 + 12 =
    // 3048 px.
    const int totalH = qRound(n * (page.height() + kGap) + kGap);
    const int totalW = qRound(page.width() + 2 * kGap);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, qMax(0, totalH - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, qMax(0, totalW - viewport()->width()));
}

void ReportPreview::showPage(int page)
{
    if (!m_renderer)
        return;
    // The value is the page index times the page stride; the scroll bar clamps it to its range.
    verticalScrollBar()->setValue(qRound(page * (pagePixels().height() + kGap)));
}

int ReportPreview::currentPage() const
{
    if (!m_renderer)
        return 0;
    const double h = pagePixels().height() + kGap;
    // The page whose stride holds the top of the view, bounded to existing pages; e.g. value 2100
    // with a stride of 1012 gives page 2.
    return qBound(0, int(verticalScrollBar()->value() / h), qMax(0, m_renderer->pageCount() - 1));
}

void ReportPreview::paintEvent(QPaintEvent* e)
{
    if (!m_renderer)
        return;
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF page = pagePixels();
    // When the view is wider than the page plus its gaps, half the spare width is added so the
    // pages sit in the middle.
    const double x0 = kGap - horizontalScrollBar()->value() +
                      qMax(0.0, (viewport()->width() - page.width() - 2 * kGap) / 2);
    const double y0 = kGap - verticalScrollBar()->value();
    const int n = m_renderer->pageCount();
    for (int i = 0; i < n; ++i) {
        const QRectF r(x0, y0 + i * (page.height() + kGap), page.width(), page.height());
        // Pages outside the exposed rectangle are skipped, so a repaint only draws the visible
        // pages.
        if (!r.intersects(e->rect()))
            continue;
        p.fillRect(r, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(r);
        m_renderer->paintPage(p, i, r);
    }
}

void ReportPreview::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // In fit mode the page size follows the width, so the ranges are recomputed on every resize.
    updateScrollBars();
}

// paintEvent reads the scroll values itself, so scrolling only needs a full repaint instead of the
// default viewport scroll.
void ReportPreview::scrollContentsBy(int, int) { viewport()->update(); }

} // namespace qm::report
