#pragma once
// Where a document's PDF is shown. The program shows it in a preview window
// (platform/ui/pdf_previewer.h); tests put a recording previewer in its place.
#include <QByteArray>
#include <QString>

#include <functional>

namespace qm {

class PdfPreviewer {
public:
    // Prints the shown document; returns what went wrong, empty when it was printed.
    using PrintFn = std::function<QString()>;

    virtual ~PdfPreviewer() = default;
    // Shows the PDF; `print` prints it. False when it cannot be shown.
    virtual bool show(const QByteArray& pdf, const QString& title, PrintFn print) = 0;
};

} // namespace qm
