#pragma once
// What the system asks of a word processor, done with our own ".docx" merge
// and LibreOffice: a document from a template or from stored bytes, printing
// on a named printer, preview, editing in Writer, a new empty template,
// e-mail with the document attached and faxing through the fax printer.
#include "platform/office/libreoffice.h"
#include "platform/seams/pdf_previewer.h"
#include "platform/office/word_document.h"
#include "platform/print/print_job_sink.h"

#include <functional>
#include <optional>

namespace qm::office {

class OfficeService {
public:
    OfficeService(ProcessRunner& runner, print::PrintJobSink& sink, WorkFolder& work, PdfPreviewer& previewer,
                  LibreOfficeOptions options = {});

    // A new document based on a template file (".dot", ".dotx", ".doc", ".docx"):
    // the template is read (old formats converted), never changed.
    std::optional<WordDocument> newFromTemplate(const QString& path, QString* error = nullptr);
    // A stored document (the bytes of a letter: ".docx", or old ".doc").
    std::optional<WordDocument> fromBytes(const QByteArray& bytes, QString* error = nullptr);
    // Writes a new empty template (".docx" content) to `path`.
    bool saveNewTemplate(const QString& path, QString* error = nullptr);

    std::optional<QByteArray> toPdf(const WordDocument& doc, QString* error = nullptr);
    // Prints on the named printer (the spooler's default when empty): PDF through LibreOffice, one job.
    bool print(const WordDocument& doc, const QString& printer, const QString& title, QString* error = nullptr);
    // Shows the document as PDF in the program's preview window; its Print
    // sends the PDF to the named printer (the spooler's default when empty)
    // with `title` as the job's title. The service outlives its preview windows.
    bool preview(const WordDocument& doc, const QString& title, const QString& printer, QString* error = nullptr);
    // Fax: printed on the fax printer with the subject as the job's title.
    bool fax(const WordDocument& doc, const QString& faxPrinter, const QString& subject, QString* error = nullptr);
    // A new mail message with the document attached (xdg-email).
    bool email(const WordDocument& doc, const QString& attachmentName, const QString& subject,
               QString* error = nullptr);

    // Opens a file in LibreOffice Writer; `onFinished` runs when the user has
    // closed it. One file at a time: false while another is open.
    bool editFile(const QString& path, std::function<void()> onFinished, QString* error = nullptr);
    // Opens a stored document for editing; `onFinished` receives the saved
    // bytes (".docx") when the user has closed it, or nothing when they cannot
    // be read. The work file is deleted afterwards.
    bool editDocument(const WordDocument& doc, std::function<void(std::optional<QByteArray>)> onFinished,
                      QString* error = nullptr);
    bool editing() const { return m_editing; }

    LibreOffice& libreOffice() { return m_lo; }

private:
    ProcessRunner& m_runner;
    print::PrintJobSink& m_sink;
    WorkFolder& m_work;
    PdfPreviewer& m_previewer;
    LibreOffice m_lo;
    bool m_editing = false;
};

} // namespace qm::office
