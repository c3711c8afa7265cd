#pragma once
// The three-way reconciliation of the trust bank account for one statement:
// the bank statement (opening balance, presented items), the cash book
// (opening balance, cheques drawn and receipts of the period) and the trust
// ledger (every row up to the end of the statement date). The figures are a
// pure computation over the uncleared rows; a thin adapter reads them.
#include "engine/decision.h"
#include "engine/money.h"
#include "platform/db/firebird.h"
#include "platform/text/dates.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace qm::trust {

inline const QString kSelectReconciliationDate = QStringLiteral("Please select a Reconciliation Date!");
inline const QString kStatementBalanceMismatch = QStringLiteral(
    "Expected statement balance does not match actual statement balance!, these must be identical before proceeding");
inline const QString kCashBookMismatch =
    QStringLiteral("Total Cash Book balance does not match the Opening Balance less drawn cheques plus receipts!, "
                   "these must be identical before proceeding");
inline const QString kLedgerMismatch =
    QStringLiteral("Trust Account and Ledger do not balance!, you must balance before proceeding");
inline const QString kReconciledInBalance =
    QStringLiteral("Trust Account and Ledger in balance, you must print the Reconcile Report before proceeding");

// Cheques of this type are printed for the office's own use and never reach
// the bank.
inline const QString kPrintedChequeType = QStringLiteral("PCheque");

// The one rule for the "T"/"F" flags of CHEQUE and RECEIPT: a flag is set
// only when it holds "T"; NULL, "F" and anything else count as not set.
bool flagSet(const QVariant& flag);

struct ReconChequeRow {
    QDateTime at;        // DATETIME; invalid = NULL (counts nowhere)
    Money amount;        // NULL counts 0
    QString ctype;
    bool clear = false;  // ticked in the reconciliation in progress
    bool clearedAtBank = false;
    bool cancelled = false;
    bool external = false;
    // The date and time of the cancellation's "CX" credit
    // (chequeCancelledAtSql). NULL on a cancelled row counts as cancelled
    // before every statement.
    QDateTime cancelledAt;
};

// A cancelled cheque stays out with the bank until its "CX" credit reaches
// the ledger: it counts as un-presented for every statement whose end
// (`periodEnd`, the first instant after the statement date) comes before its
// cancellation, and drops out from the statement date of the cancellation
// on. The ledger side takes the "CX" row by the same date, so both sides
// move together.
bool cancelledBy(const ReconChequeRow& c, const QDateTime& periodEnd);

// When a cancelled cheque left the bank's reach, in SQL over the CHEQUE row
// named `cheque` (a table name or alias): the date of its "CX" credit, the
// ledger row its cancellation tied to it (CANCELLATIONLINK). A cheque
// cancelled before the ties were written takes the ledger row on its file
// whose REF is the cheque's reference before the cancellation (what follows
// the first "C"), dated at or after the cheque and tied to no other payment.
// DATETIMECANCELLED holds the moment the cancellation was entered; it stands
// in only where no such credit is found (rows whose credit left the ledger,
// and rows cancelled while it held the credit's date). NULL for a cheque not
// cancelled.
QString chequeCancelledAtSql(const QString& cheque);

// The same rule as `cancelledBy` in SQL, for the lists, the acceptance and
// the report definitions: true for a cheque not cancelled by the bound end
// of the statement date (one parameter).
QString chequeNotCancelledBySql(const QString& cheque);

struct ReconReceiptRow {
    QDateTime at;        // RDATETIME; invalid = NULL (counts nowhere)
    Money amount;
    bool clear = false;
    bool clearedAtBank = false;
};

struct ReconciliationInput {
    QDate statementDate;
    // CONTROL.LASTSTATEMENTDATE; none before the first reconciliation, when
    // the period reaches back before every row.
    std::optional<QDate> lastStatementDate;
    Money openingBank;      // opening bank balance on the statement
    Money openingCashBook;  // opening trust account (cash-book) balance
    Money actualClosing;    // the statement's actual closing balance, as typed
};

struct ReconciliationFigures {
    Money presentedCheques;
    Money presentedReceipts;
    Money closingBalance;       // expected closing balance on the statement
    Money unpresentedCheques;
    Money unpresentedReceipts;
    Money trustBalance;         // calculated trust account balance
    Money drawnCheques;         // every cheque of the period, cancelled, external and "PCheque" too
    Money receipts;             // every receipt and every cancellation's credit of the period
    Money cashBookBalance;      // calculated cash book balance
    Money ledgerBalance;        // total ledger balance = actual cash book balance
    bool operator==(const ReconciliationFigures&) const = default;
};

struct Reconciliation {
    ReconciliationFigures figures;
    bool statementAgrees = false; // actual closing balance = expected closing balance
    bool cashBookAgrees = false;  // actual cash book balance = calculated cash book balance
    bool ledgerAgrees = false;    // ledger balance = calculated trust account balance
    // The message of the first test that failed (Refused), else the
    // in-balance warning (Done with its text).
    Decision outcome() const;
    // What lets the final report and Accept go on: the bank and trust-ledger
    // tests; the cash-book test is not one of them.
    bool balanced() const { return statementAgrees && ledgerAgrees; }
};

// The first instant after the period of a reconciliation: day after the
// statement date, 00:00:00.
using text::endOfDayBound;

// The figures and tests from the rows that are not cleared at the bank (rows
// cleared at the bank are skipped here too) and the ledger's credits less
// debits up to the end of the statement date. Rows stamped at or after
// statementDate+1 00:00:00 count nowhere; the period starts at 00:00:00 of
// the day after the last statement date. A cancelled cheque never counts as
// presented, whatever its tick. `cancellationCredits` are the "CX" credits
// dated in the period: the cash book counts them among the receipts, as it
// counts the cancelled cheques among those drawn, so a cancellation moves
// both sides as it moves the ledger.
Reconciliation reconcile(const ReconciliationInput& in, const std::vector<ReconChequeRow>& cheques,
                         const std::vector<ReconReceiptRow>& receipts, Money ledgerBalance,
                         Money cancellationCredits = {});

// The same read from the database: one query for the cheques, one for the
// receipts and one pass over LEDGER for its balance and the period's "CX"
// credits, in the caller's transaction.
Reconciliation Reconcile(db::Transaction& tx, const ReconciliationInput& in);

} // namespace qm::trust
