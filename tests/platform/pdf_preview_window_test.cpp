// The program's PDF preview window, on a small PDF made here.
#include "support/memory_print_sink.h"
#include "platform/ui/pdf_preview_window.h"
#include "platform/ui/pdf_previewer.h"
#include "support/scripted_prompter.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfView>
#include <QPdfWriter>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Draws one numbered label per page into an in-memory PDF; newPage comes before each page but the
// first, so the page count equals pages.
QByteArray pdfOfPages(int pages)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            painter.drawText(QPointF(200, 200), QStringLiteral("Page %1").arg(i + 1));
        }
    }
    // The writer and painter are gone by now, so the PDF in the buffer is complete.
    return buffer.data();
}

// Returns the first visible preview window, or null when none is shown.
PdfPreviewWindow* shownWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PdfPreviewWindow*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// The scripted prompter is installed for the whole test, so a print error is recorded instead of
// opening a message box.
struct PdfPreviewTest : ::testing::Test {
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    print::MemoryPrintSink sink;
    WindowPdfPreviewer previewer;
    QByteArray pdf = pdfOfPages(3);

    // The print function sends this fixture's pdf to the given printer through the memory sink and
    // returns its error text.
    PdfPreviewWindow::PrintFn printTo(const QString& printer)
    {
        return [this, printer] {
            return print::printDocument(sink, printer, QStringLiteral("Letter"), print::JobFormat::Pdf, pdf);
        };
    }
};

} // namespace

TEST_F(PdfPreviewTest, ShowsThePagesWithNavigationZoomPrintAndClose)
{
    ASSERT_TRUE(previewer.show(pdf, QStringLiteral("Letter to Smith"), printTo(QStringLiteral("LetterQueue"))));
    QPointer<PdfPreviewWindow> w = shownWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Print Preview - Letter to Smith"));
    EXPECT_EQ(w->pageCount(), 3);

    // Page by page, and no further than the first or the last.
    const struct {
        // A pointer to the button to press; null for the first step, which checks the state before
        // any press.
        QPushButton* PdfPreviewWindow::*button;
        QString label;
        bool previous, next;
    } steps[] = {
        {nullptr, "Page 1 of 3", false, true},
        {&PdfPreviewWindow::btn_Next, "Page 2 of 3", true, true},
        {&PdfPreviewWindow::btn_Next, "Page 3 of 3", true, false},
        {&PdfPreviewWindow::btn_Previous, "Page 2 of 3", true, true},
        {&PdfPreviewWindow::btn_Previous, "Page 1 of 3", false, true},
    };
    for (const auto& s : steps) {
        if (s.button)
            (w->*(s.button))->click();
        EXPECT_EQ(w->lbl_Page->text(), s.label);
        // The page number is the label's second word, and currentPage counts from zero, so "Page 2
        // of 3" means currentPage 1.
        EXPECT_EQ(w->currentPage() + 1, s.label.section(QLatin1Char(' '), 1, 1).toInt());
        EXPECT_EQ(w->btn_Previous->isEnabled(), s.previous) << s.label.toStdString();
        EXPECT_EQ(w->btn_Next->isEnabled(), s.next) << s.label.toStdString();
    }

    // Zoom in and out from the fitted width, and back to it.
    EXPECT_EQ(w->view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    const double start = w->zoom();
    w->btn_ZoomIn->click();
    EXPECT_EQ(w->view->zoomMode(), QPdfView::ZoomMode::Custom);
    // Each zoom step is a factor of 1.25, and leaving fit-to-width switches to a custom zoom; one
    // step in and two out give start / 1.25.
    EXPECT_DOUBLE_EQ(w->zoom(), start * 1.25);
    w->btn_ZoomOut->click();
    w->btn_ZoomOut->click();
    EXPECT_DOUBLE_EQ(w->zoom(), start / 1.25);
    w->btn_FitWidth->click();
    EXPECT_EQ(w->view->zoomMode(), QPdfView::ZoomMode::FitToWidth);
    // Painting the view makes sure the rendered page draws without failing.
    w->grab();  // paints the page

    // Print sends the shown PDF through the print sink as one job.
    w->btn_Print->click();
    ASSERT_EQ(sink.jobs.size(), 1u);
    EXPECT_EQ(sink.jobs[0].printer, QStringLiteral("LetterQueue"));
    EXPECT_EQ(sink.jobs[0].format, print::JobFormat::Pdf);
    EXPECT_EQ(sink.jobs[0].data, pdf);
    // A job that succeeds shows no message.
    EXPECT_TRUE(prompter.prompts.empty());

    // A printer that is gone is reported through the prompter.
    sink.printers = {QStringLiteral("Other")};
    w->btn_Print->click();
    EXPECT_EQ(prompter.lastText(), QStringLiteral("The printer \"LetterQueue\" is not available."));

    w->btn_Close->click();
    // Close schedules deletion; sending the deferred deletes makes it happen so the QPointer
    // clears.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(PdfPreviewTest, BytesThatAreNoPdfShowNoWindow)
{
    // A PDF header alone is not enough: bytes that do not load as a PDF open no window and return
    // false.
    EXPECT_FALSE(previewer.show("%PDF-fake\nnot a document", QStringLiteral("Letter"), {}));
    EXPECT_EQ(shownWindow(), nullptr);
}
