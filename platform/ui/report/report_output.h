#pragma once
// Sending a laid-out report to a printer (CUPS, through QPrinter) or to a PDF file.
#include <QString>
#include <QStringList>

class QPrinter;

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

QStringList availablePrinters();

} // namespace qm::report
