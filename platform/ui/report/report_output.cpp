/*
 * Turns a laid-out ReportRenderer into output: a PDF held in memory, a PDF file, a QPrinter job,
 * or a PDF job handed to a print sink that writes to a folder. pdfOf is the shared core for the
 * file and folder paths, while the printer paths paint straight onto a QPrinter. Every failure is
 * reported by throwing ReportError, not by a return value. availablePrinters lists the system's
 * printers and adds the print folder's name when the local sink writes to a folder.
 */
#include "platform/ui/report/report_output.h"

#include "platform/print/print_job_sink.h"
#include "platform/report/report_error.h"
#include "platform/ui/report/report_renderer.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace qm::report {

QByteArray pdfOf(const ReportRenderer& r)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool ok = false;
    {
        // The writer lives in its own scope so that it is destroyed, and finishes the PDF into the
        // buffer, before buffer.data() is read below.
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setTitle(r.title());
        pdf.setCreator(QStringLiteral("Quillmar"));
        ok = r.print(pdf);
    }
    // A failed paint gives an empty array, which every caller here treats as failure.
    return ok ? buffer.data() : QByteArray();
}

void exportPdf(const ReportRenderer& r, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ReportError(ErrExport, QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    // The file is opened before painting, so an unwritable path fails before any page is drawn.
    const QByteArray pdf = pdfOf(r);
    const bool ok = !pdf.isEmpty() && file.write(pdf) == pdf.size();
    file.close();
    if (!ok || file.error() != QFile::NoError) {
        // The partly written file is removed, so a failed export leaves no truncated PDF behind.
        QFile::remove(path);
        throw ReportError(ErrExport, QStringLiteral("Cannot write the file %1.").arg(path));
    }
}

void printReport(const ReportRenderer& r, QPrinter& printer)
{
    // Full-page mode puts the origin at the paper's corner, matching the zero margins that
    // ReportRenderer::print sets on the device.
    printer.setFullPage(true);
    if (!r.print(printer) || printer.printerState() == QPrinter::Error)
        throw ReportError(ErrPrinter,
                          QStringLiteral("The report could not be printed on \"%1\".").arg(printer.printerName()));
}

void printReport(const ReportRenderer& r, const QString& printerName, int copies)
{
    // A blank or whitespace-only name picks the default printer; any other name is trimmed before
    // the lookup.
    const QPrinterInfo info =
        printerName.trimmed().isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName.trimmed());
    if (info.isNull())
        throw ReportError(ErrPrinter, printerName.trimmed().isEmpty()
                                          ? QStringLiteral("No printer is set up on this workstation.")
                                          : QStringLiteral("The printer \"%1\" is not available.").arg(printerName.trimmed()));
    QPrinter printer(info, QPrinter::HighResolution);
    // A copy count of zero or less prints one copy.
    printer.setCopyCount(qMax(1, copies));
    printReport(r, printer);
}

void printReport(const ReportRenderer& r, const QString& printerName, print::PrintJobSink& sink,
                 const QString& title)
{
    // Without a print folder the report goes to the printer with one copy.
    if (!sink.writesToFolder()) {
        printReport(r, printerName);
        return;
    }
    const QByteArray pdf = pdfOf(r);
    if (pdf.isEmpty())
        throw ReportError(ErrPrinter, QStringLiteral("The report could not be printed: its pages could not be drawn."));
    const QString failed = print::printDocument(sink, printerName.trimmed(), title, print::JobFormat::Pdf, pdf);
    if (!failed.isEmpty())
        throw ReportError(ErrPrinter, failed);
}

bool nowhereToPrint(const print::PrintJobSink& sink)
{
    // True only when there is neither a print folder nor any printer name to offer.
    return !sink.writesToFolder() && availablePrinters().isEmpty();
}

QStringList availablePrinters()
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    // A workstation that prints to a folder offers it beside the printers:
    // without one the lists would be empty and a name would have to be typed
    // with nothing saying so.
    if (print::makeLocalPrintSink()->writesToFolder())
        names.append(print::kPrintFolderName);
    return names;
}

} // namespace qm::report
