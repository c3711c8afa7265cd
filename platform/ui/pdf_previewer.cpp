#include "platform/ui/pdf_previewer.h"

#include <QApplication>

namespace qm {

bool PdfPreviewer::show(const QByteArray& pdf, const QString& title, PdfPreviewWindow::PrintFn print)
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
