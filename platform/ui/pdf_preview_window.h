#pragma once
// A document's PDF shown inside the program, one page at a time, with page
// navigation, zoom, Print and Close. The window keeps the PDF in memory only:
// a merged letter holds client data and never needs a file to be looked at.
#include "platform/seams/pdf_previewer.h"

#include <QByteArray>
#include <QWidget>

#include <functional>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;

namespace qm {

class PdfPreviewWindow : public QWidget {
    Q_OBJECT
public:
    using PrintFn = PdfPreviewer::PrintFn;

    PdfPreviewWindow(const QByteArray& pdf, const QString& title, PrintFn print, QWidget* parent = nullptr);
    ~PdfPreviewWindow() override;

    // False when the bytes are not a PDF that can be shown.
    bool loaded() const;
    int pageCount() const;
    int currentPage() const;  // from 0
    void showPage(int page);
    double zoom() const;

    QPushButton* btn_Previous = nullptr;
    QPushButton* btn_Next = nullptr;
    QPushButton* btn_ZoomOut = nullptr;
    QPushButton* btn_ZoomIn = nullptr;
    QPushButton* btn_FitWidth = nullptr;
    QPushButton* btn_Print = nullptr;
    QPushButton* btn_Close = nullptr;
    QLabel* lbl_Page = nullptr;
    QPdfView* view = nullptr;

private:
    void setZoom(double factor);
    void printDocument();
    void updateControls();

    QBuffer* m_buffer = nullptr;
    QPdfDocument* m_document = nullptr;
    PrintFn m_print;
};

} // namespace qm
