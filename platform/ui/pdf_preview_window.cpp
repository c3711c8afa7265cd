/*
 * Shows PDF bytes from memory in a QPdfView. The bytes sit in a QBuffer that the QPdfDocument
 * reads from, and the view shows one page at a time. The buttons and shortcuts drive page
 * navigation, zoom and the print callback. Every change to the page, the page count or the zoom
 * ends in updateControls, which recomputes the page label and which buttons are enabled from the
 * document and the view. The destructor detaches the view and closes the document while the buffer
 * still exists, since the buffer and document are child objects deleted only after the destructor
 * body.
 */
#include "platform/ui/pdf_preview_window.h"

#include "platform/seams/prompter.h"
#include "platform/ui/screen_fit.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

namespace {
// Each zoom click multiplies or divides by this step: from 1.0, two Zoom In clicks give 1.5625.
// setZoom keeps the factor between the two limits below.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 4.0;
} // namespace

PdfPreviewWindow::PdfPreviewWindow(const QByteArray& pdf, const QString& title, PrintFn print, QWidget* parent)
    : QWidget(parent, Qt::Window), m_print(std::move(print))
{
    setObjectName(QStringLiteral("frm_PdfPreview"));
    // The window deletes itself when closed, so the caller keeps no ownership once it is shown.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title.isEmpty() ? QStringLiteral("Print Preview")
                                   : QStringLiteral("Print Preview - %1").arg(title));

    // The buffer is opened before load so the document can read the bytes from it; the bytes stay
    // in memory and are never written to a file.
    m_buffer = new QBuffer(this);
    m_buffer->setData(pdf);
    m_buffer->open(QIODevice::ReadOnly);
    m_document = new QPdfDocument(this);
    m_document->load(m_buffer);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    btn_Previous = button("btn_Previous", QStringLiteral("&Previous Page"));
    btn_Next = button("btn_Next", QStringLiteral("&Next Page"));
    lbl_Page = new QLabel(this);
    lbl_Page->setObjectName(QStringLiteral("lbl_Page"));
    btn_ZoomOut = button("btn_ZoomOut", QStringLiteral("Zoom &Out"));
    btn_ZoomIn = button("btn_ZoomIn", QStringLiteral("Zoom &In"));
    btn_FitWidth = button("btn_FitWidth", QStringLiteral("&Fit Width"));
    btn_Print = button("btn_Print", QStringLiteral("P&rint"));
    btn_Close = button("btn_Close", QStringLiteral("&Close"));

    view = new QPdfView(this);
    view->setObjectName(QStringLiteral("Preview"));
    // It starts in single-page mode fitted to the width; Fit Width returns to this mode after a
    // custom zoom.
    view->setPageMode(QPdfView::PageMode::SinglePage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setDocument(m_document);

    auto* bar = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(btn_Previous), static_cast<QWidget*>(lbl_Page),
                       static_cast<QWidget*>(btn_Next), static_cast<QWidget*>(btn_ZoomOut),
                       static_cast<QWidget*>(btn_ZoomIn), static_cast<QWidget*>(btn_FitWidth),
                       static_cast<QWidget*>(btn_Print)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(btn_Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view, 1);

    // showPage ignores pages out of range, so Previous on the first page or Next on the last page
    // does nothing.
    connect(btn_Previous, &QPushButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(btn_Next, &QPushButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(btn_ZoomOut, &QPushButton::clicked, this, [this] { setZoom(zoom() / kZoomStep); });
    connect(btn_ZoomIn, &QPushButton::clicked, this, [this] { setZoom(zoom() * kZoomStep); });
    connect(btn_FitWidth, &QPushButton::clicked, this, [this] {
        // Leaving the custom factor lets the view compute the factor from its own width again.
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        updateControls();
    });
    connect(btn_Print, &QPushButton::clicked, this, &PdfPreviewWindow::printDocument);
    connect(btn_Close, &QPushButton::clicked, this, &QWidget::close);
    // Page changes made inside the view, and a page count that is known only after loading, both
    // refresh the controls.
    connect(view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, [this] { updateControls(); });
    connect(m_document, &QPdfDocument::pageCountChanged, this, [this] { updateControls(); });
    // The page keys click the buttons rather than calling showPage, so they behave exactly as the
    // buttons do.
    connect(new QShortcut(QKeySequence::MoveToNextPage, this), &QShortcut::activated, btn_Next, &QPushButton::click);
    connect(new QShortcut(QKeySequence::MoveToPreviousPage, this), &QShortcut::activated, btn_Previous,
            &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    // A page at its full height where the screen allows it.
    resize(ui::sizeOnScreen(parent, QSize(760, 900)));
    // Sets the label and buttons for the loaded document before the window is shown.
    updateControls();
}

PdfPreviewWindow::~PdfPreviewWindow()
{
    // The document reads from the buffer until it is closed.
    view->setDocument(nullptr);
    m_document->close();
}

bool PdfPreviewWindow::loaded() const { return m_document->status() == QPdfDocument::Status::Ready; }

int PdfPreviewWindow::pageCount() const { return m_document->pageCount(); }

int PdfPreviewWindow::currentPage() const { return view->pageNavigator()->currentPage(); }

void PdfPreviewWindow::showPage(int page)
{
    // Pages count from 0. Any page outside 0 to pageCount()-1 is ignored, and that includes every
    // page of an empty or unloaded document.
    if (page < 0 || page >= pageCount())
        return;
    // The jump keeps the current zoom and asks for no particular position on the page.
    view->pageNavigator()->jump(page, {}, view->pageNavigator()->currentZoom());
    updateControls();
}

double PdfPreviewWindow::zoom() const { return view->zoomFactor(); }

void PdfPreviewWindow::setZoom(double factor)
{
    // An explicit factor first leaves fit-to-width mode, so the view does not recompute it. Zoom
    // In at 4.0 asks for 5.0, which is clamped back to 4.0.
    view->setZoomMode(QPdfView::ZoomMode::Custom);
    view->setZoomFactor(std::clamp(factor, kMinZoom, kMaxZoom));
    updateControls();
}

void PdfPreviewWindow::printDocument()
{
    if (!m_print)
        return;
    // Print stays disabled while the callback runs. An empty string from the callback means it
    // printed; any other string is shown as an error.
    btn_Print->setEnabled(false);
    const QString failure = m_print();
    btn_Print->setEnabled(true);
    if (!failure.isEmpty())
        Prompter::instance().error(failure);
}

void PdfPreviewWindow::updateControls()
{
    const int pages = pageCount();
    const int page = currentPage();
    // The label counts from one: page index 0 of 3 shows "Page 1 of 3". With no pages the label is
    // empty.
    lbl_Page->setText(pages > 0 ? QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages) : QString());
    btn_Previous->setEnabled(page > 0);
    btn_Next->setEnabled(page + 1 < pages);
    // Each zoom button turns off at its limit, for example Zoom Out once the factor is clamped to
    // 0.25. Print needs both pages and a callback.
    btn_ZoomOut->setEnabled(pages > 0 && zoom() > kMinZoom);
    btn_ZoomIn->setEnabled(pages > 0 && zoom() < kMaxZoom);
    btn_Print->setEnabled(pages > 0 && m_print != nullptr);
}

} // namespace qm
