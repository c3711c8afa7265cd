#pragma once
// Where a document's PDF is shown: in a preview window of the program. Tests
// put a recording previewer in its place.
#include "platform/ui/pdf_preview_window.h"

namespace qm {

class PdfPreviewer {
public:
    virtual ~PdfPreviewer() = default;
    // Shows the PDF; `print` prints it (see PdfPreviewWindow). False when it
    // cannot be shown. The window lives until the user closes it.
    virtual bool show(const QByteArray& pdf, const QString& title, PdfPreviewWindow::PrintFn print);
};

} // namespace qm
