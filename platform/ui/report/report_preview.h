#pragma once
// The on-screen preview of a laid-out report: its pages one below the other,
// each as it will print, scaled to the width of the view or zoomed.
#include <QAbstractScrollArea>

#include <memory>

namespace qm::report {

class ReportRenderer;

class ReportPreview : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    // Shows these pages (nullptr: an empty view).
    void setRenderer(std::shared_ptr<const ReportRenderer> renderer);
    const ReportRenderer* renderer() const { return m_renderer.get(); }

    // 0 fits the page width to the view; otherwise a factor of the paper's real size.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void zoomIn();
    void zoomOut();

    // Scrolls so that the page (from 0) is at the top.
    void showPage(int page);
    int currentPage() const;

    // A page's width at its real size (A4 without a report), and most of its height.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSizeF pagePixels() const;
    void updateScrollBars();

    std::shared_ptr<const ReportRenderer> m_renderer;
    double m_zoom = 0.0;
};

} // namespace qm::report
