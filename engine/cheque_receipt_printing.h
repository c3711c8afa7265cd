#pragma once
// The rules around printing a payment as a cheque and a receipt: whether the
// current payment may be printed, the date it was printed, and the values
// and printer choice a print is made of, built from the stored row and
// CONTROL. The windows show the decisions and hand the values to the print.
#include "engine/cheque_template_fill.h"
#include "engine/decision.h"
#include "engine/receipt_template_fill.h"
#include "engine/session.h"

#include <QDateTime>
#include <QVariantMap>

namespace qm::trust {

// One document's printer and template choice: CONTROL's columns of the cheque
// (CHEQUEPRINTER, CHEQUEPRTTEXT, CHEQUETEMPLATETEXT, CHEQUEPRTLASERINK,
// CHEQUETEMPLATELASERINK) or of the receipt, and the workstation's printer.
struct TemplatePrintSetup {
    QString workstationPrinter;  // ChequePrinter / ReceiptPrinter of this workstation
    QString officePrinter;       // CONTROL's CHEQUEPRINTER / RECEIPTPRINTER
    QString textFlag;            // "T": the text template is used
    QString textTemplate;
    QString laserFlag;           // "T": the Word template is used
    QString laserTemplate;
};

// The workstation's printer when it holds more than blanks, else the office's;
// empty when neither names one.
QString choosePrinter(const QString& workstationPrinter, const QString& officePrinter);

// `control` is the CONTROL row by column name (db::readControlRow).
TemplatePrintSetup chequePrintSetup(const QVariantMap& control, const QString& workstationPrinter);
TemplatePrintSetup receiptPrintSetup(const QVariantMap& control, const QString& workstationPrinter);
// CONTROL's columns as text by upper-case name, for the Word receipt's "Company..." fields.
ControlValues controlValuesOf(const QVariantMap& control);

// Whether the payment `row` (CHEQUE columns by name; empty when no payment is
// current) may be printed as a cheque: refused at a workstation that may not
// write cheques, without a payment, for a type other than "Cheque" and for a
// cancelled cheque; a cheque printed before needs a Yes to print it again
// (`reprintConfirmed` once the user said Yes).
Decision mayPrintCheque(const QVariantMap& row, bool chequePrintingDisabled, bool reprintConfirmed = false);
// Refused when no receipt is current.
Decision mayPrintReceipt(const QVariantMap& row);

// The reference a cheque or receipt of the file prints: its clients' mailing
// names (those not blank, in VFXREF order) joined by " & ", else the file's
// MAINVLASTNAME trimmed.
QString printReference(db::Transaction& tx, const QString& fileNo, const QString& mainLastName);

// The values of a cheque from its CHEQUE row: `filePrefix` and `reference`
// (the file's clients) are the file window's, `printedAt` the day it is printed.
ChequeValues chequeValuesOf(const QVariantMap& row, const QString& filePrefix, const QString& reference,
                            const QDate& printedAt, const QString& shortDateFormat);
// The values of a receipt from its RECEIPT row.
ReceiptValues receiptValuesOf(const QVariantMap& row, const QString& filePrefix, const QString& reference);

// The payment `row` with its DATEPRINTED and CANCELLED as the database holds
// them now (read in a transaction of its own), so the reprint question rests
// on the last stamp even when the window's row is older; the row as it is
// when its REF is no longer there.
QVariantMap withPrintStateNow(const Session& session, const QVariantMap& row);

// A cheque is stamped before it goes to the printer, each step in a short
// transaction of its own on the session's connection: whatever stops the
// program between the stamp and the print (a kill, a lost connection) leaves
// a cheque that asks "was printed on ..." before it is printed again, never
// a printed cheque without a date.
//
// Stores `printedAt` as DATEPRINTED of the cheque whose REF is `ref`, when
// DATEPRINTED still holds `shown` (what the window showed: NULL, or the
// earlier print's date of a reprint the user confirmed). Refused when the
// cheque changed meanwhile (printed, cancelled or removed elsewhere), Failed
// when the row could not be written; nothing stored either way, and the
// cheque must not be printed.
Decision stampChequePrinted(const Session& session, const QString& ref, const QDateTime& printedAt,
                            const QVariant& shown);
// Takes the stamp back after a print that did not go out: DATEPRINTED
// returns to `shown` while it still holds `printedAt`. Failed (with the text
// to show) when it could not be written; the stamp then stays, the safe side.
Decision unstampChequePrinted(const Session& session, const QString& ref, const QDateTime& printedAt,
                              const QVariant& shown);

} // namespace qm::trust
