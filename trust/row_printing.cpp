/*
 * Prints the receipt or cheque of a stored posting row on the printer and layout read from the
 * control row, with the engine's decisions shown through the Prompter. A cheque's print state is
 * read afresh through a session for its file, then stamped and committed before printing, and
 * unstamped only when printCheque reports that nothing was printed.
 */
#include "trust/row_printing.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/session.h"
#include "platform/db/control_lock.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/seams/stop_at_step.h"
#include "platform/text/dates.h"
#include "trust/cheque_print.h"
#include "printing/print_services.h"
#include "trust/receipt_print.h"

#include <unistd.h>

namespace qm::trust {

void printReceiptRow(const QVariantMap& row, const QString& filePrefix, const QString& reference)
{
    // Any decision other than Done shows its text as a warning and prints nothing.
    if (const Decision may = mayPrintReceipt(row); !may.isDone()) {
        Prompter::instance().warning(may.text);
        return;
    }
    const QVariantMap control = db::readControlRow(*dm->defaultTx);
    printReceipt(receiptPrintSetup(control, globals::ReceiptPrinter), receiptValuesOf(row, filePrefix, reference),
                 controlValuesOf(control), programPrintServices());
}

bool printPaymentRow(const QVariantMap& shownRow, const QString& filePrefix, const QString& reference)
{
    Prompter& prompter = Prompter::instance();
    // The session is opened for the row's FILENUMBER and the logged-on user.
    const Session session{dm->dbQuillMar, globals::CurrentUser, shownRow.value(QStringLiteral("FILENUMBER")).toString()};
    const QVariantMap row = withPrintStateNow(session, shownRow);
    Decision may = mayPrintCheque(row, globals::DisableChequePrinting);
    // An Ask is the reprint question. No returns false with nothing stamped; Yes asks the engine
    // again with the third argument true, and that second decision decides.
    if (may.kind == Decision::Kind::Ask) {
        if (!prompter.confirm(may.text))
            return false;
        may = mayPrintCheque(row, globals::DisableChequePrinting, true);
    }
    if (!may.isDone()) {
        prompter.warning(may.text);
        return false;
    }
    const QDateTime now = Clock::instance().now();
    const ChequeValues v = chequeValuesOf(row, filePrefix, reference, now.date(), text::shortDateFormat());
    const QVariantMap control = db::readControlRow(*dm->defaultTx);
    // The same `now` and this DATEPRINTED go to both stampChequePrinted and unstampChequePrinted.
    const QVariant shown = row.value(QStringLiteral("DATEPRINTED"));
    // Stamped first: a program stopped from here on leaves a cheque that
    // asks before it is printed again.
    if (const Decision stamped = stampChequePrinted(session, v.chequeNumber, now, shown); !stamped.isDone()) {
        // A refusal shows as a warning and any other failure as an error; either way nothing is
        // printed.
        if (stamped.kind == Decision::Kind::Refused)
            prompter.warning(stamped.text);
        else
            prompter.error(stamped.text);
        return false;
    }
    stopAtStep(kStopAfterChequeStampVariable, "1");
    // A print that throws may have gone out: its stamp stays.
    if (printCheque(chequePrintSetup(control, globals::ChequePrinter), v, programPrintServices()) ==
        PrintOutcome::Printed)
        return true;
    // Nothing went to the printer: the cheque is as it was.
    if (const Decision back = unstampChequePrinted(session, v.chequeNumber, now, shown); !back.isDone())
        prompter.error(back.text);
    // The result is also false when unstamping failed; its error is shown and the stamp stays.
    return false;
}

} // namespace qm::trust
