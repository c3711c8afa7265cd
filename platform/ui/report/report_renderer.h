#pragma once
// Lays out report data as a paged QTextDocument on A4 paper and paints its
// pages, with the page footer ("Page n of m", print time), on any device.
#include "platform/report/report_data.h"

#include <QImage>
#include <QRectF>
#include <QTextDocument>

#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;

namespace qm::report {

class ReportRenderer {
public:
    explicit ReportRenderer(const ReportData& data, const QString& shortDateFormat = QStringLiteral("dd/MM/yyyy"));
    // Several reports one after the other, each from a new page and with
    // its own page numbers (a run of statements previewed together).
    // `reports` must not be empty; the paper is that of the first.
    explicit ReportRenderer(const std::vector<ReportData>& reports,
                            const QString& shortDateFormat = QStringLiteral("dd/MM/yyyy"));
    ~ReportRenderer();
    ReportRenderer(const ReportRenderer&) = delete;
    ReportRenderer& operator=(const ReportRenderer&) = delete;

    // The body of the report (header, table, notes), paginated.
    const QTextDocument& document() const { return *m_doc; }
    QString html() const { return m_html; }
    int pageCount() const;
    // Paper size in millimetres (A4, portrait or landscape).
    QSizeF paperSizeMm() const;
    bool landscape() const { return m_landscape; }
    QString title() const { return m_parts.front().title; }
    // How many reports the pages hold, and the first page (from 0) of each.
    int partCount() const { return static_cast<int>(m_parts.size()); }
    int firstPageOf(int part) const { return m_parts[part].firstPage; }
    // The footer of a page: "Printed ...", the title, "Page n of m".
    QString footerText(int page) const;

    // Paints page `page` (from 0) with the paper filling `paper` (device units).
    void paintPage(QPainter& p, int page, const QRectF& paper) const;
    // Every page on a printer or PDF writer; sets its page layout (A4, no margins).
    // Returns false when the device could not be painted on.
    bool print(QPagedPaintDevice& device) const;

private:
    // One report's part of the page: its first page, title and print time.
    struct Part {
        int firstPage = 0;
        QString title;
        QString printed;
    };
    static QString buildBody(const ReportData& data, bool newPage);
    double mmToUnits(double mm) const;
    void layOut(const std::vector<ReportData>& reports, const QString& shortDateFormat);
    const Part& partOf(int page, int* pagesInPart) const;

    std::unique_ptr<QImage> m_layoutDevice; // fixes the layout resolution
    std::unique_ptr<QTextDocument> m_doc;
    QString m_html;
    std::vector<Part> m_parts;
    bool m_landscape = false;
    QSizeF m_body; // body size per page, in layout units
};

} // namespace qm::report
