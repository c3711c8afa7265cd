#pragma once
// Sending a laid-out report to a printer (CUPS, through QPrinter) or to a PDF file.
#include <QString>
#include <QStringList>

class QPrinter;

namespace qm::print {
class PrintJobSink;
} // namespace qm::print

namespace qm::report {

class ReportRenderer;

// Every page as PDF; empty when it could not be painted.
QByteArray pdfOf(const ReportRenderer& r);
// Writes every page to a PDF file. Throws ReportError 509 when it cannot.
void exportPdf(const ReportRenderer& r, const QString& path);

// Prints on the named printer (empty: the system's default printer).
// Throws ReportError 508 when the printer is unknown or the job fails.
void printReport(const ReportRenderer& r, const QString& printerName, int copies = 1);
// Prints on a printer the caller has set up (for example through a print dialog).
void printReport(const ReportRenderer& r, QPrinter& printer);

// The workstation's Print of a report: when its print sink writes to a
// folder (QUILLMAR_RAW_PRINT_DIR), the report goes there as one PDF job for
// the named printer, titled `title`; otherwise as above.
void printReport(const ReportRenderer& r, const QString& printerName, print::PrintJobSink& sink,
                 const QString& title);
// Nowhere to print: no print folder and no printer on this workstation.
bool nowhereToPrint(const print::PrintJobSink& sink);
inline const QString kNowhereToPrintText = QStringLiteral(
    "There is no printer on this workstation and no print folder is set (QUILLMAR_RAW_PRINT_DIR). "
    "Export the report to a PDF file instead?");

QStringList availablePrinters();

} // namespace qm::report
