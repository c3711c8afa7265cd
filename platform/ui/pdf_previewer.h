#pragma once
// A document's PDF shown in a preview window of the program.
#include "platform/seams/pdf_previewer.h"

namespace qm {

class WindowPdfPreviewer : public PdfPreviewer {
public:
    // The window lives until the user closes it (see PdfPreviewWindow).
    bool show(const QByteArray& pdf, const QString& title, PrintFn print) override;
};

} // namespace qm
