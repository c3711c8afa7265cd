#include "trust/row_printing.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/session.h"
#include "platform/db/control_lock.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/text/dates.h"
#include "trust/cheque_print.h"
#include "printing/print_services.h"
#include "trust/receipt_print.h"

namespace qm::trust {

void printReceiptRow(const QVariantMap& row, const QString& filePrefix, const QString& reference)
{
    if (const Decision may = mayPrintReceipt(row); !may.isDone()) {
        Prompter::instance().warning(may.text);
        return;
    }
    const QVariantMap control = db::readControlRow(*dm->defaultTx);
    printReceipt(receiptPrintSetup(control, globals::ReceiptPrinter), receiptValuesOf(row, filePrefix, reference),
                 controlValuesOf(control), programPrintServices());
}

bool printPaymentRow(const QVariantMap& row, const QString& filePrefix, const QString& reference)
{
    Prompter& prompter = Prompter::instance();
    Decision may = mayPrintCheque(row, globals::DisableChequePrinting);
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
    if (printCheque(chequePrintSetup(control, globals::ChequePrinter), v, programPrintServices()) !=
        PrintOutcome::Printed)
        return false;
    const Decision stamped = stampChequePrinted(
        Session{dm->dbQuillMar, globals::CurrentUser, row.value(QStringLiteral("FILENUMBER")).toString()},
        v.chequeNumber, now);
    if (!stamped.isDone()) {
        prompter.error(stamped.text);
        return false;
    }
    return true;
}

} // namespace qm::trust
