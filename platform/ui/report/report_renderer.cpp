/*
 * Builds an HTML body for one or more ReportData, lays it out once in a QTextDocument paged to the
 * A4 body area at a fixed 300 units per inch, and records where each report starts. paintPage
 * scales that single layout onto any device, drawing one page's slice of the document and a footer
 * taken from the report that owns the page; print runs paintPage over every page of a
 * QPagedPaintDevice. m_parts holds each report's first page, title and print time, and partOf maps
 * a page back to its part, so page numbers restart with each report.
 */
#include "platform/ui/report/report_renderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>

namespace qm::report {

namespace {

// Layout units per inch: the document is laid out once at this resolution
// and scaled onto the screen, the printer or the PDF, so every device shows
// the same pages.
constexpr double kDpi = 300.0;
// The margin is kept on all four sides; the footer band sits below the body, inside the bottom
// margin's line.
constexpr double kMarginMm = 12.0;
constexpr double kFooterMm = 8.0;
const QString kFont = QStringLiteral("Liberation Sans");
const QString kFixedFont = QStringLiteral("Liberation Mono");

QString esc(const QString& s)
{
    // Empty text becomes a non-breaking space, so the paragraph or cell still holds a character;
    // other text is HTML-escaped.
    return s.isEmpty() ? QStringLiteral("&nbsp;") : s.toHtmlEscaped();
}

} // namespace

ReportRenderer::ReportRenderer(const ReportData& data, const QString& shortDateFormat)
    : ReportRenderer(std::vector<ReportData>{data}, shortDateFormat)
{
}

ReportRenderer::ReportRenderer(const std::vector<ReportData>& reports, const QString& shortDateFormat)
    : m_layoutDevice(std::make_unique<QImage>(8, 8, QImage::Format_RGB32)),
      m_doc(std::make_unique<QTextDocument>()),
      m_landscape(reports.front().landscape)
{
    layOut(reports, shortDateFormat);
}

void ReportRenderer::layOut(const std::vector<ReportData>& reports, const QString& shortDateFormat)
{
    // 300 / 0.0254 rounds to 11811 dots per metre, so the layout image reports 300 DPI and every
    // length in the document is in 300ths of an inch.
    const int dpm = qRound(kDpi / 0.0254);
    m_layoutDevice->setDotsPerMeterX(dpm);
    m_layoutDevice->setDotsPerMeterY(dpm);

    // Text is measured against this image rather than the screen, so line and page breaks come out
    // the same on every device the pages are painted on.
    m_doc->documentLayout()->setPaintDevice(m_layoutDevice.get());
    QFont f(kFont);
    f.setPointSizeF(9);
    m_doc->setDefaultFont(f);
    m_doc->setDocumentMargin(0);
    m_doc->setUndoRedoEnabled(false);
    const QSizeF paper = paperSizeMm();
    // The body is the paper less two margins and the footer band; for portrait A4 (210 × 297 mm)
    // that is 186 × 265 mm, about 2197 × 3130 units.
    m_body = QSizeF(mmToUnits(paper.width() - 2 * kMarginMm),
                    mmToUnits(paper.height() - 2 * kMarginMm - kFooterMm));
    // Setting a page size makes the document paginate into pages of exactly the body size, which
    // paintPage relies on when it slices the layout by m_body.height().
    m_doc->setPageSize(m_body);
    m_html = QStringLiteral("<html><body>");
    for (size_t i = 0; i < reports.size(); ++i) {
        m_html += buildBody(reports[i], i > 0);
        // Every part starts with firstPage 0; the real first page of each later part is filled in
        // once the layout exists.
        m_parts.push_back({0, reports[i].title, reports[i].printedAt.toString(shortDateFormat + QStringLiteral(" hh:mm:ss"))});
    }
    m_html += QStringLiteral("</body></html>");
    m_doc->setHtml(m_html);
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    // Asking for the size forces the layout now, so the block rectangles read below are valid.
    layout->documentSize(); // lay out now

    // Each later report starts at the block that breaks the page before it.
    size_t part = 1;
    // Blocks with a forced page break are taken in order, one per later report, since buildBody
    // puts the break only on the first paragraph of each report after the first. The block's top
    // over the body height, rounded, is its page; e.g. a top of 6260 with a height of 3130 gives
    // page 2.
    for (QTextBlock b = m_doc->begin(); b.isValid() && part < m_parts.size(); b = b.next())
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            m_parts[part++].firstPage = int(layout->blockBoundingRect(b).top() / m_body.height() + 0.5);
}

const ReportRenderer::Part& ReportRenderer::partOf(int page, int* pagesInPart) const
{
    size_t i = 0;
    // Parts are in ascending page order, so the walk stops at the last part that has already begun
    // by this page.
    while (i + 1 < m_parts.size() && m_parts[i + 1].firstPage <= page)
        ++i;
    // A part ends where the next one begins, or at the document's end; e.g. parts starting at
    // pages 0 and 3 of a 5-page document give page 4 a count of 2.
    const int end = i + 1 < m_parts.size() ? m_parts[i + 1].firstPage : pageCount();
    *pagesInPart = end - m_parts[i].firstPage;
    return m_parts[i];
}

ReportRenderer::~ReportRenderer() = default;

// At 300 units per inch, 12 mm is about 141.7 units.
double ReportRenderer::mmToUnits(double mm) const { return mm / 25.4 * kDpi; }

QSizeF ReportRenderer::paperSizeMm() const
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    // Landscape swaps the A4 sides, giving 297 × 210 mm.
    return m_landscape ? a4.transposed() : a4;
}

int ReportRenderer::pageCount() const { return m_doc->pageCount(); }

QString ReportRenderer::footerText(int page) const
{
    int pages = 0;
    const Part& part = partOf(page, &pages);
    return QStringLiteral("Printed %1    %2    Page %3 of %4")
        .arg(part.printed, part.title)
        .arg(page - part.firstPage + 1)
        .arg(pages);
}

QString ReportRenderer::buildBody(const ReportData& data, bool newPage)
{
    QString h;
    // The page break goes on the report's first paragraph: the company line when there is one,
    // otherwise the title, which is why it is cleared once used.
    QString pageBreak = newPage ? QStringLiteral(" page-break-before:always;") : QString();
    if (!data.company.trimmed().isEmpty()) {
        h += QStringLiteral("<p style=\"font-size:14pt; font-weight:bold; margin:0;%1\">%2</p>")
                 .arg(pageBreak, esc(data.company));
        pageBreak.clear();
    }
    h += QStringLiteral("<p style=\"font-size:12pt; font-weight:bold; margin-top:2px; margin-bottom:2px;%1\">%2</p>")
             .arg(pageBreak, esc(data.title));
    for (const auto& line : data.headerLines)
        h += QStringLiteral("<p style=\"margin:0\">%1</p>").arg(esc(line));
    h += QStringLiteral("<p style=\"margin:0\">&nbsp;</p>");
    // Text lines make the whole body a single preformatted fixed-pitch block after the header; no
    // table or notes follow it.
    if (!data.textLines.isEmpty()) {
        QStringList lines;
        for (const QString& line : data.textLines)
            lines << esc(line);
        return h + QStringLiteral("<pre style=\"font-family:'%1'; font-size:8pt; margin:0\">").arg(kFixedFont) +
               lines.join(QLatin1Char('\n')) + QStringLiteral("</pre>");
    }

    int totalWidth = 0;
    for (const auto& c : data.columns)
        totalWidth += c.width;
    const int ncol = static_cast<int>(data.columns.size());
    h += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" border=\"0\">");
    h += QStringLiteral("<thead><tr>");
    // Each header width is that column's share of the summed widths as a percentage, at least 1;
    // e.g. widths 30, 50 and 20 give 30%, 50% and 20%, and a zero total is taken as 1 so nothing
    // is divided by zero.
    for (const auto& c : data.columns)
        h += QStringLiteral("<th bgcolor=\"#d9d9d9\" align=\"%1\" width=\"%2%\">%3</th>")
                 .arg(c.align)
                 .arg(qMax(1, qRound(100.0 * c.width / qMax(1, totalWidth))))
                 .arg(esc(c.title));
    h += QStringLiteral("</tr></thead>");

    for (const auto& r : data.rows) {
        switch (r.kind) {
        case RowKind::GroupHeader:
            // Group headers span all columns, indented 4 px plus 12 px per level; level 2 gives 28
            // px.
            h += QStringLiteral("<tr><td colspan=\"%1\" style=\"padding-left:%2px\"><b>%3</b></td></tr>")
                     .arg(ncol)
                     .arg(4 + 12 * r.level)
                     .arg(esc(r.label));
            break;
        case RowKind::Detail:
            h += QStringLiteral("<tr>");
            for (int c = 0; c < ncol; ++c)
                h += QStringLiteral("<td align=\"%1\">%2</td>").arg(data.columns[c].align, esc(r.cells.value(c)));
            h += QStringLiteral("</tr>");
            break;
        case RowKind::GroupFooter:
        case RowKind::Total: {
            const QString bg = r.kind == RowKind::Total ? QStringLiteral("#d9d9d9") : QStringLiteral("#f0f0f0");
            // The label spans the leading columns that hold no figure.
            int span = 0;
            // span counts the leading empty cells; e.g. cells "", "" and "12.00" in three columns
            // give a label across two columns and one figure cell.
            while (span < ncol && r.cells.value(span).isEmpty())
                ++span;
            h += QStringLiteral("<tr>");
            // With no leading empty cell there is no room for the label, so it gets a full-width
            // row of its own and the figures start a new row below it.
            if (span == 0) {
                h += QStringLiteral("<td colspan=\"%1\" bgcolor=\"%2\"><b>%3</b></td></tr><tr>")
                         .arg(ncol)
                         .arg(bg, esc(r.label));
            } else {
                h += QStringLiteral("<td colspan=\"%1\" bgcolor=\"%2\"><b>%3</b></td>").arg(span).arg(bg, esc(r.label));
            }
            for (int c = span; c < ncol; ++c)
                h += QStringLiteral("<td align=\"%1\" bgcolor=\"%2\"><b>%3</b></td>")
                         .arg(data.columns[c].align, bg, esc(r.cells.value(c)));
            h += QStringLiteral("</tr>");
            break;
        }
        }
    }
    h += QStringLiteral("</table>");
    if (!data.notes.isEmpty()) {
        h += QStringLiteral("<p style=\"margin:0\">&nbsp;</p>");
        for (const auto& line : data.notes)
            h += QStringLiteral("<p style=\"margin:0\">%1</p>").arg(esc(line));
    }
    return h;
}

void ReportRenderer::paintPage(QPainter& p, int page, const QRectF& paper) const
{
    const QSizeF mm = paperSizeMm();
    const double paperW = mmToUnits(mm.width());
    const double margin = mmToUnits(kMarginMm);
    // scale maps layout units to device units; e.g. a preview 1000 px wide for portrait A4 (about
    // 2480 units) scales by about 0.403.
    const double scale = paper.width() / paperW;

    p.save();
    p.translate(paper.topLeft());
    p.scale(scale, scale);

    p.save();
    p.translate(margin, margin);
    // The clip keeps the body inside its page area, and the translation lifts this page's slice of
    // the continuous document into that area; ctx.clip lets the layout skip blocks outside the
    // slice.
    p.setClipRect(QRectF(QPointF(0, 0), m_body));
    p.translate(0, -page * m_body.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, page * m_body.height(), m_body.width(), m_body.height());
    ctx.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(&p, ctx);
    p.restore();

    QFont f(kFont);
    // 7.5 pt at 300 units per inch is 31.25 units, rounded to 31.
    f.setPixelSize(qRound(7.5 / 72.0 * kDpi));
    p.setFont(f);
    p.setPen(Qt::black);
    // The band starts 2 mm below the body and fills the remaining 6 mm of the footer area.
    const QRectF band(margin, margin + m_body.height() + mmToUnits(2), m_body.width(), mmToUnits(kFooterMm - 2));
    int pages = 0;
    const Part& part = partOf(page, &pages);
    p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Printed %1").arg(part.printed));
    p.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, part.title);
    p.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Page %1 of %2").arg(page - part.firstPage + 1).arg(pages));
    p.restore();
}

bool ReportRenderer::print(QPagedPaintDevice& device) const
{
    // Zero margins make device.width() and height() the whole sheet, which is the paper rectangle
    // paintPage is given below.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&device))
        return false;
    const int n = pageCount();
    for (int i = 0; i < n; ++i) {
        // A new sheet is started before every page after the first; if that fails the job stops
        // with false.
        if (i > 0 && !device.newPage())
            return false;
        paintPage(p, i, QRectF(0, 0, device.width(), device.height()));
    }
    // Success depends on end() as well, since a device can fail while finishing the job.
    return p.end();
}

} // namespace qm::report
