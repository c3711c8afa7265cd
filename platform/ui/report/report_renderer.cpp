#include "platform/ui/report/report_renderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>

namespace qm::report {

namespace {

// Layout units per inch: the document is laid out once at this resolution
// and scaled onto the screen, the printer or the PDF, so every device shows
// the same pages.
constexpr double kDpi = 300.0;
constexpr double kMarginMm = 12.0;
constexpr double kFooterMm = 8.0;
const QString kFont = QStringLiteral("Liberation Sans");

QString esc(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("&nbsp;") : s.toHtmlEscaped();
}

} // namespace

ReportRenderer::ReportRenderer(const ReportData& data, const QString& shortDateFormat)
    : m_layoutDevice(std::make_unique<QImage>(8, 8, QImage::Format_RGB32)),
      m_doc(std::make_unique<QTextDocument>()),
      m_title(data.title),
      m_landscape(data.landscape)
{
    const int dpm = qRound(kDpi / 0.0254);
    m_layoutDevice->setDotsPerMeterX(dpm);
    m_layoutDevice->setDotsPerMeterY(dpm);
    m_printed = data.printedAt.toString(shortDateFormat + QStringLiteral(" hh:mm:ss"));

    m_doc->documentLayout()->setPaintDevice(m_layoutDevice.get());
    QFont f(kFont);
    f.setPointSizeF(9);
    m_doc->setDefaultFont(f);
    m_doc->setDocumentMargin(0);
    m_doc->setUndoRedoEnabled(false);
    const QSizeF paper = paperSizeMm();
    m_body = QSizeF(mmToUnits(paper.width() - 2 * kMarginMm),
                    mmToUnits(paper.height() - 2 * kMarginMm - kFooterMm));
    m_doc->setPageSize(m_body);
    m_html = buildHtml(data);
    m_doc->setHtml(m_html);
    m_doc->documentLayout()->documentSize(); // lay out now
}

ReportRenderer::~ReportRenderer() = default;

double ReportRenderer::mmToUnits(double mm) const { return mm / 25.4 * kDpi; }

QSizeF ReportRenderer::paperSizeMm() const
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    return m_landscape ? a4.transposed() : a4;
}

int ReportRenderer::pageCount() const { return m_doc->pageCount(); }

QString ReportRenderer::footerText(int page) const
{
    return QStringLiteral("Printed %1    %2    Page %3 of %4").arg(m_printed, m_title).arg(page + 1).arg(pageCount());
}

QString ReportRenderer::buildHtml(const ReportData& data)
{
    QString h;
    h += QStringLiteral("<html><body>");
    if (!data.company.trimmed().isEmpty())
        h += QStringLiteral("<p style=\"font-size:14pt; font-weight:bold; margin:0\">%1</p>").arg(esc(data.company));
    h += QStringLiteral("<p style=\"font-size:12pt; font-weight:bold; margin-top:2px; margin-bottom:2px\">%1</p>")
             .arg(esc(data.title));
    for (const auto& line : data.headerLines)
        h += QStringLiteral("<p style=\"margin:0\">%1</p>").arg(esc(line));
    h += QStringLiteral("<p style=\"margin:0\">&nbsp;</p>");

    int totalWidth = 0;
    for (const auto& c : data.columns)
        totalWidth += c.width;
    const int ncol = static_cast<int>(data.columns.size());
    h += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\" border=\"0\">");
    h += QStringLiteral("<thead><tr>");
    for (const auto& c : data.columns)
        h += QStringLiteral("<th bgcolor=\"#d9d9d9\" align=\"%1\" width=\"%2%\">%3</th>")
                 .arg(c.align)
                 .arg(qMax(1, qRound(100.0 * c.width / qMax(1, totalWidth))))
                 .arg(esc(c.title));
    h += QStringLiteral("</tr></thead>");

    for (const auto& r : data.rows) {
        switch (r.kind) {
        case RowKind::GroupHeader:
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
            while (span < ncol && r.cells.value(span).isEmpty())
                ++span;
            h += QStringLiteral("<tr>");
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
    h += QStringLiteral("</body></html>");
    return h;
}

void ReportRenderer::paintPage(QPainter& p, int page, const QRectF& paper) const
{
    const QSizeF mm = paperSizeMm();
    const double paperW = mmToUnits(mm.width());
    const double margin = mmToUnits(kMarginMm);
    const double scale = paper.width() / paperW;

    p.save();
    p.translate(paper.topLeft());
    p.scale(scale, scale);

    p.save();
    p.translate(margin, margin);
    p.setClipRect(QRectF(QPointF(0, 0), m_body));
    p.translate(0, -page * m_body.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, page * m_body.height(), m_body.width(), m_body.height());
    ctx.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(&p, ctx);
    p.restore();

    QFont f(kFont);
    f.setPixelSize(qRound(7.5 / 72.0 * kDpi));
    p.setFont(f);
    p.setPen(Qt::black);
    const QRectF band(margin, margin + m_body.height() + mmToUnits(2), m_body.width(), mmToUnits(kFooterMm - 2));
    p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Printed %1").arg(m_printed));
    p.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, m_title);
    p.drawText(band, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount()));
    p.restore();
}

bool ReportRenderer::print(QPagedPaintDevice& device) const
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&device))
        return false;
    const int n = pageCount();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && !device.newPage())
            return false;
        paintPage(p, i, QRectF(0, 0, device.width(), device.height()));
    }
    return p.end();
}

} // namespace qm::report
