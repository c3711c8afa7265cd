/*
 * Chooses the sink for this workstation and drives one complete print job through any sink.
 */
#include "platform/print/print_job_sink.h"

#include "platform/print/cups_print_sink.h"
#include "platform/print/folder_print_sink.h"

namespace qm::print {

std::unique_ptr<PrintJobSink> makeLocalPrintSink(const QString& folderOverride)
{
    QString folder = folderOverride;
    // An empty override falls back to the environment variable; when both are empty, the spooler
    // is used.
    if (folder.isEmpty())
        folder = qEnvironmentVariable("QUILLMAR_RAW_PRINT_DIR");
    if (!folder.isEmpty())
        return std::make_unique<FolderPrintSink>(folder);
    return std::make_unique<CupsPrintSink>();
}

QString printDocument(PrintJobSink& sink, const QString& printer, const QString& title, JobFormat format,
                      const QByteArray& data)
{
    const QString name = printer.isEmpty() ? sink.defaultPrinter() : printer;
    if (name.isEmpty())
        return QStringLiteral("No default printer found.");
    if (!sink.openPrinter(name))
        return QStringLiteral("The printer \"%1\" is not available.").arg(name);
    // Each step runs only if the previous one succeeded. Any failure cancels the job, and once the
    // printer has been opened it is closed in every case.
    bool ok = sink.startJob(title, format);
    ok = ok && sink.write(data);
    ok = ok && sink.finishJob();
    if (!ok)
        sink.cancelJob();
    sink.closePrinter();
    return ok ? QString() : QStringLiteral("Error printing the document \"%1\".").arg(title);
}

} // namespace qm::print
