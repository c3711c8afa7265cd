/*
 * Prints one cheque by filling a TemplatePrintSequence with cheque wording for its printer and
 * template checks, the stationery question and two fill callbacks. It then hands the sequence to
 * runTemplatePrint with the caller's setup and services and returns its outcome.
 */
#include "trust/cheque_print.h"

namespace qm::trust {

PrintOutcome printCheque(const TemplatePrintSetup& setup, const ChequeValues& cheque, TemplatePrintServices& services)
{
    TemplatePrintSequence seq;
    // These texts only supply the cheque wording; runTemplatePrint decides when each one is shown.
    seq.noPrinter = QStringLiteral("You must select your Cheque Printer before printing any cheques");
    seq.noKind = QStringLiteral("You must select your Cheque Printer (Dot Matrix) or Laser/Inkjet before printing any cheques");
    seq.textWithoutTemplate =
        QStringLiteral("You have selected your Cheque Printer as (Dot Matrix) but you have not specified a text template");
    seq.laserWithoutTemplate =
        QStringLiteral("You have selected your Cheque Printer as (Laser/Inkjet) but you have not specified a Word Template");
    seq.laserCheckedFirst = false;
    seq.readMessages = {QStringLiteral("You must setup your Cheque Printer Template before printing any cheques, use Help"),
                        QStringLiteral("Could not open Cheque Template: "),
                        QStringLiteral(", Check in Supervisor | System Options"),
                        QStringLiteral("Error: Reading your Cheque Printer Template, try modifying the cheque template")};
    seq.stationeryQuestion = QStringLiteral("Cheque stationery loaded in printer and aligned?");
    seq.missingWordTemplate =
        QStringLiteral("ERROR - Check template name, the following template appears to be missing:");
    seq.jobTitle = QStringLiteral("Cheque");
    // Both fill callbacks capture cheque by reference and live in the local seq, so they end with
    // this call.
    seq.fillText = [&cheque](const QByteArray& bytes) { return FillChequeText(bytes, cheque); };
    seq.fillWord = [&cheque](const QStringList& texts) { return ChequeFieldValues(texts, cheque); };
    return runTemplatePrint(seq, setup, services);
}

} // namespace qm::trust
