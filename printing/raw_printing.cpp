/*
 * Sends one block of bytes as a raw job. An empty printer name becomes the sink's default printer,
 * and each failure becomes an ERAWPrintError carrying the user's message. The TRAWPrinter on the
 * stack closes the printer whether the function returns or throws.
 */
#include "printing/raw_printing.h"

#include "printing/raw_printer.h"

namespace qm::trust {

QString PrinterNameFromDevice(const QString& entry)
{
    // Example: "  HP LaserJet,winspool,LPT1:" skips the two blanks and keeps "HP LaserJet"; an
    // entry without a comma is kept whole after its blanks.
    qsizetype i = 0;
    while (i < entry.size() && entry[i] == QLatin1Char(' '))
        ++i;
    const QString rest = entry.mid(i);
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    return comma < 0 ? rest : rest.left(comma);
}

QString DefaultPrinterName(print::PrintJobSink& sink)
{
    const QString name = PrinterNameFromDevice(sink.defaultPrinter());
    if (name.isEmpty())
        throw ERAWPrintErrorPrinterName(QStringLiteral("No default printer found."));
    return name;
}

void PrintRaw(print::PrintJobSink& sink, const QString& printerName, const QString& documentTitle,
              const QByteArray& data)
{
    TRAWPrinter printer(sink);
    printer.PrinterName = printerName.isEmpty() ? DefaultPrinterName(sink) : printerName;
    printer.DocumentTitle = documentTitle;
    if (!printer.OpenRawPrinter())
        throw ERAWPrintErrorPrinterName(QStringLiteral("The printer \"%1\" is not available.").arg(printer.PrinterName));
    const bool ok = printer.StartRawDocument() && printer.WriteRaw(data) && printer.EndRawDocument();
    // Closing cancels a job that did not end; the printer is always closed.
    printer.CloseRawPrinter();
    if (!ok)
        throw ERAWPrintError(QStringLiteral("Error printing the document \"%1\".").arg(documentTitle));
}

} // namespace qm::trust
