#pragma once
// The trust position an office brings from its previous system: the cheques
// the bank has not presented yet, one new file per client holding money with
// its balance staged in TEMPRECEIPT, and the Commit that turns the staged
// balances into receipts and opens the first reconciliation period.
//
// All of it is for a trust account that has never been used: once LEDGER
// holds a row, or a posting has set EASYSETUPCOMPLETE to 2, every write here
// is refused, because opening balances on top of real postings would count
// money twice.
#include "engine/decision.h"
#include "engine/mailing_name.h"
#include "engine/money.h"
#include "engine/session.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>

namespace qm::trust {

inline const QString kTrustSetupClosedText = QStringLiteral(
    "You have already completed the Easy Setup Assistant Trust Account Section, if you made a mistake click the Help "
    "Button on this screen");

// Whether the opening-balance pages may still write: EASYSETUPCOMPLETE is not
// 2 and LEDGER is empty, as `tx` sees them.
bool trustSetupOpen(db::Transaction& tx);

// ---------------------------------------------------------------- un-presented cheques

inline const QString kChequeNotNumericText = QStringLiteral("Please enter a numeric number only!");
inline const QString kChequeNumberMissingText = QStringLiteral("Please enter a cheque number");
inline const QString kChequeAmountText = QStringLiteral("Please enter an amount greater than zero");
// "Cheque No: <n> already exists, please enter a unique cheque number!"
QString chequeNumberClashText(const QString& number);

// The cheque number as stored ("%6.6d": "42" -> "000042"); none when the
// trimmed text is not a whole number above zero (the empty text included).
std::optional<QString> storedChequeNumber(const QString& typed);

// The un-presented cheques as the page lists them: not cleared at the bank,
// not external, not cancelled.
inline const QString kUnpresentedChequesSql = QStringLiteral(
    "SELECT REF, DATETIME, AMOUNT, PAYEE, DESCRIPTION, EXTERNALORIGIN FROM CHEQUE "
    "WHERE CLEAREDATBANK <> 'T' AND CEXTERNAL = 'F' AND CANCELLED <> 'T' ORDER BY DATETIME, REF");

// Whether another cheque than `editedRef` holds `number` (as stored).
bool chequeNumberTaken(db::Transaction& tx, const QString& number, const QString& editedRef = {});

struct UnpresentedCheque {
    QString number; // as typed
    QDate date;
    Money amount;
    QString payee;
    QString description;
};

// Saves the cheque as an EXTERNALORIGIN "T" row (a new one when `editedRef`
// is empty, else the row numbered `editedRef`, which must be one of these),
// and commits. Refused, nothing written, when the trust section is closed,
// the number is empty, not numeric or taken, or the amount is not above zero.
Decision saveUnpresentedCheque(db::Transaction& tx, const UnpresentedCheque& cheque, const QString& editedRef = {});
// Deletes the EXTERNALORIGIN "T" cheque `ref` and commits; refused when the
// trust section is closed or the row is not such a cheque.
Decision deleteUnpresentedCheque(db::Transaction& tx, const QString& ref);
// The cheque stored under `ref`, as its edit dialog shows it.
std::optional<UnpresentedCheque> readUnpresentedCheque(db::Transaction& tx, const QString& ref);
// The sum of the listed cheques.
Money unpresentedChequesTotal(db::Transaction& tx);

// ---------------------------------------------------------------- files and balances

inline const QString kTypedFileExistsText =
    QStringLiteral("The File Number already exists, Please choose a different file number!");
inline const QString kFileExistsRestartText =
    QStringLiteral("The File Number already exists, Restart Quillmar and try again!");
inline const QString kFileNumberLockedText = QStringLiteral("Exit Quillmar, Restart and try again in a few seconds!");
inline const QString kFileAndBalanceFailedText =
    QStringLiteral("These details failed to post, no files have been updated..close Quillmar and try again");
inline const QString kOpeningBalanceDescription = QStringLiteral("Balance transferred from previous T/A");
// A file cannot start overdrawn: a balance below zero would post a debit on
// its first day, whatever the office allows later.
inline const QString kNegativeOpeningBalanceText =
    QStringLiteral("The Current Balance cannot be less than zero, please enter the balance the file holds!");

struct FileAndBalance {
    // Client.
    QString surname, givenNames, title, mailingName, salutation, address1, address2, suburb, state, postcode,
        country, workPhone, homePhone, fax, mobile, email;
    // Numbering: automatic, or the typed number (an empty one is ten blanks).
    bool autoNumber = true;
    QString typedNumber;
    // Balance.
    QString description = kOpeningBalanceDescription;
    Money balance;
};

// A typed number for a new file: refused with kTypedFileExistsText when TFILE
// holds it (the dialog stays open with its entries).
Decision checkTypedFileNumber(db::Transaction& tx, const QString& typed);

struct StagedFileResult {
    Decision decision;
    QString fileNumber; // as stored
    QString clientNumber;
};

// Creates the file with its client, link and staged balance: the number
// from CONTROL.LASTFILENO under the CONTROL lock (its own transaction, three
// attempts) or as typed; the client number from CONTROL.LASTCLIENTNO (its own
// transaction); then the TFILE, CLIENT, VFXREF and TEMPRECEIPT rows in one
// transaction of `tx`, all or none. Refused when the balance is below zero
// (kNegativeOpeningBalanceText), the trust section is closed, the lock could
// not be had, or the number is taken; Failed with
// kFileAndBalanceFailedText when a row could not be written (numbers
// already taken stay used).
StagedFileResult createStagedFile(db::Transaction& tx, const FileAndBalance& details, const Session& session,
                                  int attempts = 3, int waitMs = 500);

// The dialog's values of a staged file (numbering fields left as they are);
// none when the file or its main client is gone.
std::optional<FileAndBalance> readStagedFile(db::Transaction& tx, const QString& fileNumber);
// An existing client's name and address (the chosen number as typed), to be
// copied into a new file's client; nothing when there is no such client.
std::optional<FileAndBalance> readClientDetails(db::Transaction& tx, const QString& chosenClient);
// Writes back the client's details, the file's client surname and the
// staged description and balance, and commits. The file number stays.
// Refused, nothing written, when the balance is below zero.
Decision updateStagedFile(db::Transaction& tx, const QString& fileNumber, const FileAndBalance& details);
// Deletes the file's TFILE, VFXREF and TEMPRECEIPT rows and commits; its
// client rows stay.
Decision deleteStagedFile(db::Transaction& tx, const QString& fileNumber);

// The staged balances as the page lists them.
inline const QString kStagedBalancesSql = QStringLiteral(
    "SELECT T.MAINVLASTNAME, T.FILENUMBER, R.RDATETIME, R.AMOUNT FROM TFILE T, TEMPRECEIPT R "
    "WHERE T.FILENUMBER = R.FILENUMBER ORDER BY T.FILENUMBER");
Money stagedBalancesTotal(db::Transaction& tx);

// ---------------------------------------------------------------- commit

inline const QString kReconciliationDateMissingText = QStringLiteral("Please enter your last Reconciliation Date!");
inline const QString kCommitDateNotAfterLastText = QStringLiteral(
    "The date of your last reconciliation must be after the last reconciliation date already recorded!");
inline const QString kCommitChequeAfterDateText = QStringLiteral(
    "An un-presented cheque is dated after the date of your last reconciliation, please correct it first!");
inline const QString kCommitLockedText =
    QStringLiteral("The system controls are in use by another workstation, please try again in a few seconds");
inline const QString kCommitFailedText =
    QStringLiteral("The opening balances failed to post, no files have been updated!");

struct CommitResult {
    Decision decision;
    QStringList receiptNumbers; // of the opening receipts, in staging order
};

// The last reconciliation date the assistant proposes: the last day of the
// month before `today`, the usual date of the last bank statement. Commit
// locks postings on or before it, so an office that takes the proposal can
// post and reconcile from its first day.
QDate proposedLastReconciliation(const QDate& today);
inline const QString kReconciliationLockText = QStringLiteral(
    "Receipts, payments and journals dated on or before this date will be locked once you Commit: "
    "use the date of your last bank statement.");

// Turns every staged balance above zero into a receipt of its file dated
// `reconciliationDate` (RECEIPT, LEDGER "MR" and TXREF rows; receipt numbers
// from LASTRECEIPTNO in staging order; a file with a zero balance gets no
// receipt and uses no number), already banked and cleared at the
// bank on that date; deletes the staged rows; then LASTSTATEMENTDATE := the
// date, LASTSTATEMENTBALANCE := file balances + un-presented cheques,
// CLOSINGCASHBOOKBAL := file balances and EASYSETUPCOMPLETE := 2. One
// transaction under the CONTROL lock; refused, nothing written, when the
// trust section is closed, LASTSTATEMENTDATE is on or after the date, an
// un-presented cheque is dated after it, or a staged balance is below zero.
CommitResult commitOpeningBalances(db::Transaction& tx, const QDate& reconciliationDate, const Session& session,
                                   int attempts = 3, int waitMs = 500, std::function<void(int)> wait = {});

} // namespace qm::trust
