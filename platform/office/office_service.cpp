/*
 * Carries out the word-processing requests by pairing WordDocument, which edits ".docx" XML in
 * memory, with the LibreOffice wrapper for format conversion and PDF output. Printing, preview and
 * fax all go through toPdf and then the print sink. E-mail writes the ".docx" into a mail
 * subfolder of the work folder and starts xdg-email. Editing writes a work file and starts Writer
 * without waiting, and the m_editing flag, set in editFile and cleared when Writer ends or fails
 * to start, keeps it to one file at a time.
 */
#include "platform/office/office_service.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace qm::office {

namespace {
// Callers may pass nullptr for error, so every failure message goes through this check.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as failure as well as a failed open, so a truncated file is never
    // reported as written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
} // namespace

// The LibreOffice member is built on the same runner and work folder as the service, so
// conversions, editing and mail use one process runner and one work area.
OfficeService::OfficeService(ProcessRunner& runner, print::PrintJobSink& sink, WorkFolder& work,
                             PdfPreviewer& previewer, LibreOfficeOptions options)
    : m_runner(runner), m_sink(sink), m_work(work), m_previewer(previewer), m_lo(runner, work, std::move(options))
{
}

std::optional<WordDocument> OfficeService::newFromTemplate(const QString& path, QString* error)
{
    std::optional<QByteArray> docx = m_lo.docxOfFile(path, error);
    if (!docx)
        return std::nullopt;
    std::optional<WordDocument> doc = WordDocument::fromDocx(*docx, error);
    // makeDocument turns template and macro content types into a plain document and drops macro
    // parts, only in memory; the template file is just read.
    if (doc)
        doc->makeDocument();
    return doc;
}

std::optional<WordDocument> OfficeService::fromBytes(const QByteArray& bytes, QString* error)
{
    std::optional<QByteArray> docx = m_lo.docxOfBytes(bytes, error);
    if (!docx)
        return std::nullopt;
    return WordDocument::fromDocx(*docx, error);
}

bool OfficeService::saveNewTemplate(const QString& path, QString* error)
{
    const QByteArray bytes = WordDocument::newEmpty().toDocx(error);
    if (bytes.isEmpty())
        return false;
    if (!writeFile(path, bytes)) {
        setError(error, QStringLiteral("Cannot write %1").arg(path));
        return false;
    }
    return true;
}

std::optional<QByteArray> OfficeService::toPdf(const WordDocument& doc, QString* error)
{
    const QByteArray docx = doc.toDocx(error);
    if (docx.isEmpty())
        return std::nullopt;
    return m_lo.pdfOfDocx(docx, error);
}

bool OfficeService::print(const WordDocument& doc, const QString& printer, const QString& title, QString* error)
{
    std::optional<QByteArray> pdf = toPdf(doc, error);
    if (!pdf)
        return false;
    // printDocument reports failure as a non-empty message, which becomes the error text.
    const QString failure = print::printDocument(m_sink, printer, title, print::JobFormat::Pdf, *pdf);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    return true;
}

bool OfficeService::preview(const WordDocument& doc, const QString& title, const QString& printer, QString* error)
{
    std::optional<QByteArray> pdf = toPdf(doc, error);
    if (!pdf)
        return false;
    const QByteArray bytes = *pdf;
    // The PDF, printer and title are copied into the lambda so Print in the preview can still send
    // the job after this call has returned; it also captures this, which is why the service must
    // outlive the preview window.
    auto printIt = [this, bytes, printer, title] {
        return print::printDocument(m_sink, printer, title, print::JobFormat::Pdf, bytes);
    };
    if (!m_previewer.show(bytes, title, printIt)) {
        setError(error, QStringLiteral("The preview cannot be shown"));
        return false;
    }
    return true;
}

bool OfficeService::fax(const WordDocument& doc, const QString& faxPrinter, const QString& subject, QString* error)
{
    // A blank or whitespace-only name is refused here because print treats an empty printer as the
    // spooler's default, which would send the fax to an ordinary printer.
    if (faxPrinter.trimmed().isEmpty()) {
        setError(error, QStringLiteral("No fax printer is set"));
        return false;
    }
    return print(doc, faxPrinter, subject, error);
}

bool OfficeService::email(const WordDocument& doc, const QString& attachmentName, const QString& subject,
                          QString* error)
{
    const QByteArray bytes = doc.toDocx(error);
    if (bytes.isEmpty())
        return false;
    // The attachment keeps a readable name in a folder of its own.
    QString name = attachmentName.trimmed();
    // Path separators, characters Windows forbids in names and control characters become
    // underscores, so the name stays inside the mail folder; for example "a/b:c" becomes "a_b_c".
    name.replace(QRegularExpression(QStringLiteral(R"([/\\:*?"<>|\x00-\x1f])")), QStringLiteral("_"));
    // Leading dots and dashes are stripped, so "..-x" becomes "x"; a name made only of such
    // characters ends up empty and becomes "document".
    while (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("document");
    // The test ignores case, so "Letter.DOCX" is kept as it is while "Letter" becomes
    // "Letter.docx".
    if (!name.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive))
        name += QStringLiteral(".docx");
    const QString folder = m_work.makeSubFolder(QStringLiteral("mail"));
    const QString path = QDir(folder).filePath(name);
    // folder.isEmpty() is tested first, so nothing is written to the relative path an empty folder
    // would produce.
    if (folder.isEmpty() || !writeFile(path, bytes)) {
        setError(error, QStringLiteral("Cannot write the attachment"));
        return false;
    }
    QStringList args{QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        args << QStringLiteral("--subject") << subject;
    args << QStringLiteral("--attach") << path;
    // Only a failure to start is reported; the mail program runs on its own, with no callback for
    // when it ends.
    if (!m_runner.start(QStringLiteral("xdg-email"), args, {})) {
        setError(error, QStringLiteral("The mail program could not be started"));
        return false;
    }
    return true;
}

bool OfficeService::editFile(const QString& path, std::function<void()> onFinished, QString* error)
{
    if (m_editing) {
        setError(error, QStringLiteral("A document is already open for editing"));
        return false;
    }
    if (!QFile::exists(path)) {
        setError(error, QStringLiteral("The file %1 does not exist").arg(path));
        return false;
    }
    // Set before Writer starts and cleared either in the finish callback, whatever the exit code,
    // or just below when the start fails, so editing() is true exactly while a session is open.
    m_editing = true;
    const bool started = m_runner.start(m_lo.program(), m_lo.editArguments(path), [this, onFinished](int) {
        m_editing = false;
        if (onFinished)
            onFinished();
    });
    if (!started) {
        m_editing = false;
        setError(error, QStringLiteral("LibreOffice Writer could not be started"));
    }
    return started;
}

bool OfficeService::editDocument(const WordDocument& doc, std::function<void(std::optional<QByteArray>)> onFinished,
                                 QString* error)
{
    const QByteArray bytes = doc.toDocx(error);
    if (bytes.isEmpty())
        return false;
    const QString path = m_work.uniqueFilePath(QStringLiteral("letter"), QStringLiteral(".docx"));
    if (!writeFile(path, bytes)) {
        setError(error, QStringLiteral("Cannot write the work file"));
        return false;
    }
    // done runs from the event loop after editDocument has returned, so it holds its own copies of
    // path and onFinished; the cleanup object is made first so the work file is gone only after
    // onFinished has received the bytes.
    auto done = [path, onFinished] {
        ScopedWorkFile cleanup(path);
        QFile f(path);
        std::optional<QByteArray> edited;
        // A file that cannot be opened gives nullopt, which onFinished receives in place of the
        // edited bytes.
        if (f.open(QIODevice::ReadOnly))
            edited = f.readAll();
        if (onFinished)
            onFinished(edited);
    };
    // When Writer cannot be started, done never runs, so the work file is removed here instead.
    if (!editFile(path, done, error)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

} // namespace qm::office
