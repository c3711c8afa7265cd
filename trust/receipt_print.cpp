/*
 * Prints a receipt by filling a TemplatePrintSequence with the receipt's messages and fill
 * functions, then running it with runTemplatePrint against the site setup and print services. A
 * text template's raw bytes are filled by FillReceiptText; a Word template's field texts are
 * filled by ReceiptFieldValues, which also takes the control values.
 */
#include "trust/receipt_print.h"

namespace qm::trust {

PrintOutcome printReceipt(const TemplatePrintSetup& setup, const ReceiptValues& receipt, const ControlValues& control,
                          TemplatePrintServices& services)
{
    TemplatePrintSequence seq;
    seq.noPrinter = QStringLiteral("You must setup your Receipt Printer before printing any receipts");
    seq.noKind =
        QStringLiteral("You must select your Receipt Printer (Dot Matrix) or Laser/Inkjet before printing any receipts");
    seq.textWithoutTemplate =
        QStringLiteral("You have selected your Receipt Printer as (Dot Matrix) but you have not specified a text template");
    seq.laserWithoutTemplate =
        QStringLiteral("You have selected your Receipt Printer as (Laser/Inkjet) but you have not specified a Word Template");
    seq.laserCheckedFirst = true;
    seq.readMessages = {QStringLiteral("You must setup your Receipt Printer Template before printing any receipts, use Help"),
                        QStringLiteral("Could not open Receipt Template: "),
                        QStringLiteral(", Check in Supervisor | System Options"),
                        QStringLiteral("Error in trying to read your Receipt Printer Template, contact Halvex Support")};
    seq.stationeryQuestion = QStringLiteral("Receipt stationery loaded in printer and aligned?");
    seq.missingWordTemplate =
        QStringLiteral("ERROR - Receipt template name, the following template appears to be missing:");
    seq.jobTitle = QStringLiteral("Receipt");
    // Both fill lambdas capture `receipt` and `control` by reference; they are valid because
    // runTemplatePrint uses the sequence only within this call.
    seq.fillText = [&receipt](const QByteArray& bytes) { return FillReceiptText(bytes, receipt); };
    seq.fillWord = [&receipt, &control](const QStringList& texts) { return ReceiptFieldValues(texts, receipt, control); };
    return runTemplatePrint(seq, setup, services);
}

} // namespace qm::trust
