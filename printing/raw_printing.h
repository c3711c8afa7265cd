#pragma once
// Raw printing: the filled text of a dot-matrix template goes to the printer
// as exactly these bytes, in one job.
#include "platform/print/print_job_sink.h"
#include "printing/raw_print_error.h"

#include <QByteArray>
#include <QString>

namespace qm::trust {

// Prints `data` as one raw job on the named printer (the default printer when
// the name is empty). A job that fails part way is cancelled, so nothing of it
// prints. Throws ERAWPrintErrorPrinterName ("The printer "..." is not
// available.", "No default printer found.") or ERAWPrintError ("Error
// printing the document "...".").
void PrintRaw(print::PrintJobSink& sink, const QString& printerName, const QString& documentTitle,
              const QByteArray& data);

// The spooler's default printer; throws ERAWPrintErrorPrinterName when there is none.
QString DefaultPrinterName(print::PrintJobSink& sink);

// The printer name of a "device" profile entry ("HP LaserJet,winspool,LPT1:"):
// leading blanks removed, the text before the first comma.
QString PrinterNameFromDevice(const QString& entry);

} // namespace qm::trust
