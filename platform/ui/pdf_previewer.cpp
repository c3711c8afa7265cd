/*
 * Opens a preview window over the active window and shows it only when the bytes load as a PDF;
 * otherwise it deletes the window and returns false.
 */
#include "platform/ui/pdf_previewer.h"
#include "platform/ui/pdf_preview_window.h"

#include <QApplication>

namespace qm {

bool WindowPdfPreviewer::show(const QByteArray& pdf, const QString& title, PrintFn print)
{
    auto* window = new PdfPreviewWindow(pdf, title, std::move(print), QApplication::activeWindow());
    if (!window->loaded()) {
        delete window;
        return false;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace qm
