/*
 * Keeps the opening trust position of an account with no postings yet: hand-entered un-presented
 * cheques, staged files that each have a client and a TEMPRECEIPT balance, and the Commit that
 * turns those balances into banked receipts. Each write first refreshes `tx` and re-checks
 * trustSetupOpen, so a posting made at another workstation closes the pages at once. Each write
 * commits or rolls back `tx` itself and reports through a Decision. Staged rows become permanent
 * only through commitOpeningBalances. It runs its checks and its writes inside one
 * PostingTransaction, and it ends the setup by setting EASYSETUPCOMPLETE to 2.
 */
#include "engine/opening_balances.h"

#include "engine/client_links.h"
#include "engine/file_numbering.h"
#include "engine/new_file.h"
#include "engine/payment_number.h"
#include "engine/receipt_posting.h"
#include "platform/text/format.h"

#include <stdexcept>

namespace qm::trust {

namespace {

const QString kT = QStringLiteral("T");
const QString kF = QStringLiteral("F");

// A refusal found under the lock: the posting rolls back and the window
// shows this text instead of the "failed to post" one.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Rolls back before reporting, so a half-done write is never left pending in `tx`. Used for
// database errors and for rows found unchangeable.
Decision failedWith(db::Transaction& tx, const QString& text)
{
    tx.rollbackQuietly();
    return Decision::failed(text);
}

// Rolls back the refreshed transaction and refuses with the closed-setup text. Every write path
// uses it when trustSetupOpen turns false.
Decision closedGate(db::Transaction& tx)
{
    tx.rollbackQuietly();
    return Decision::refused(kTrustSetupClosedText);
}

// Only the value 2 closes the setup. Any other value keeps the pages open, including the 1 written
// when the assistant is accepted and null, which toInt reads as 0.
bool setupComplete(const QVariant& easySetupComplete) { return easySetupComplete.toInt() == 2; }

// FIRST 1 is enough: any ledger row at all means the account has been used.
bool ledgerUsed(db::Transaction& tx)
{
    return !db::queryRows(tx, QStringLiteral("SELECT FIRST 1 SEQNO FROM LEDGER")).isEmpty();
}

} // namespace

// Because of `&&`, the LEDGER query runs only when EASYSETUPCOMPLETE is not yet 2.
bool trustSetupOpen(db::Transaction& tx)
{
    return !setupComplete(db::queryValue(tx, QStringLiteral("SELECT EASYSETUPCOMPLETE FROM CONTROL"))) &&
           !ledgerUsed(tx);
}

// ---------------------------------------------------------------- un-presented cheques

QString chequeNumberClashText(const QString& number)
{
    return QStringLiteral("Cheque No: ") + number + QStringLiteral(" already exists, please enter a unique cheque number!");
}

// Validation comes first, so storedPaymentRef only ever formats text that chequeNumberOf accepted.
std::optional<QString> storedChequeNumber(const QString& typed)
{
    if (!chequeNumberOf(typed))
        return std::nullopt;
    return storedPaymentRef(PaymentNumberKind::Cheque, typed);
}

bool chequeNumberTaken(db::Transaction& tx, const QString& number, const QString& editedRef)
{
    // By value, whatever form another window stored it in; the edited row is
    // no clash with itself.
    const std::optional<int> n = chequeNumberOf(number);
    // Text that is not a cheque number never clashes.
    return n && chequeNumberExists(tx, *n, editedRef);
}

Decision saveUnpresentedCheque(db::Transaction& tx, const UnpresentedCheque& cheque, const QString& editedRef)
{
    try {
        // Refreshes so the gate and the clash check see what other workstations have committed.
        tx.refresh();
        if (!trustSetupOpen(tx))
            return closedGate(tx);
        // Empty text gets its own message before the numeric check, although storedChequeNumber
        // would reject it as well.
        if (cheque.number.trimmed().isEmpty())
            return Decision::refused(kChequeNumberMissingText);
        const auto number = storedChequeNumber(cheque.number);
        if (!number)
            return Decision::refused(kChequeNotNumericText);
        // A zero amount is refused as well as a negative one.
        if (cheque.amount <= Money())
            return Decision::refused(kChequeAmountText);
        // The clash check compares stored forms, so a typed "42" clashes with a stored "000042".
        if (chequeNumberTaken(tx, *number, editedRef))
            return Decision::refused(chequeNumberClashText(*number));
        // Only the date is kept; the cheque is stored at midnight.
        const QDateTime at(cheque.date, QTime(0, 0));
        // A new row gets the 'F' flags, so it appears in kUnpresentedChequesSql and in the total.
        // EXTERNALORIGIN 'T' marks it as entered here, which the edit and delete paths require. An
        // edit may change REF itself, which renumbers the cheque.
        if (editedRef.isEmpty()) {
            db::exec(tx,
                     QStringLiteral("INSERT INTO CHEQUE (REF, DATETIME, AMOUNT, PAYEE, DESCRIPTION, CTYPE, CEXTERNAL, "
                                    "CLEAR, CLEAREDATBANK, CANCEL, CANCELLED, ACCEPT, EXTERNALORIGIN) "
                                    "VALUES (?, ?, ?, ?, ?, 'Cheque', 'F', 'F', 'F', 'F', 'F', 'F', 'T')"),
                     {*number, at, cheque.amount.toVariant(), cheque.payee, cheque.description});
        } else if (db::exec(tx,
                            QStringLiteral("UPDATE CHEQUE SET REF = ?, DATETIME = ?, AMOUNT = ?, PAYEE = ?, "
                                           "DESCRIPTION = ? WHERE REF = ? AND EXTERNALORIGIN = 'T'"),
                            {*number, at, cheque.amount.toVariant(), cheque.payee, cheque.description, editedRef}) !=
                   1) {
            // A count other than 1 means no row under `editedRef` carries EXTERNALORIGIN 'T', so
            // nothing is kept.
            return failedWith(tx, QStringLiteral("Cheque No: ") + editedRef +
                                      QStringLiteral(" was not entered here and cannot be changed"));
        }
        tx.commit();
        return Decision::done();
    } catch (const std::exception& e) {
        return failedWith(tx, db::errorText(e));
    }
}

// No EXTERNALORIGIN filter here. `number` comes back in its stored, padded form, and the time of
// day is dropped by toDate.
std::optional<UnpresentedCheque> readUnpresentedCheque(db::Transaction& tx, const QString& ref)
{
    const auto rows = db::queryRows(
        tx, QStringLiteral("SELECT REF, DATETIME, AMOUNT, PAYEE, DESCRIPTION FROM CHEQUE WHERE REF = ?"), {ref});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& v = rows.first();
    return UnpresentedCheque{v.value(0).toString(), v.value(1).toDate(), Money::fromVariant(v.value(2)),
                             v.value(3).toString(), v.value(4).toString()};
}

Decision deleteUnpresentedCheque(db::Transaction& tx, const QString& ref)
{
    try {
        tx.refresh();
        if (!trustSetupOpen(tx))
            return closedGate(tx);
        // The EXTERNALORIGIN filter limits deletion to cheques entered on this page.
        if (db::exec(tx, QStringLiteral("DELETE FROM CHEQUE WHERE REF = ? AND EXTERNALORIGIN = 'T'"), {ref}) != 1)
            return failedWith(tx, QStringLiteral("Cheque No: ") + ref +
                                      QStringLiteral(" was not entered here and cannot be deleted"));
        tx.commit();
        return Decision::done();
    } catch (const std::exception& e) {
        return failedWith(tx, db::errorText(e));
    }
}

// Each amount is rounded to whole cents before summing. The filter matches kUnpresentedChequesSql,
// so the total agrees with the list.
Money unpresentedChequesTotal(db::Transaction& tx)
{
    return Money::fromCentsVariant(db::queryValue(
        tx, QStringLiteral("SELECT SUM(ROUND(AMOUNT * 100, 0)) FROM CHEQUE "
                           "WHERE CLEAREDATBANK <> 'T' AND CEXTERNAL = 'F' AND CANCELLED <> 'T'")));
}

// ---------------------------------------------------------------- files and balances

Decision checkTypedFileNumber(db::Transaction& tx, const QString& typed)
{
    // Normalises the typed text with text::fileNumber first, so the lookup compares it in the form
    // TFILE stores.
    if (fileNumberExists(tx, text::fileNumber(typed)))
        return Decision::refused(kTypedFileExistsText);
    return Decision::done();
}

// Runs in two phases. The first takes the file and client numbers, each committed on its own. The
// second writes every row in one transaction, so a failure there loses the numbers but leaves no
// partial file.
StagedFileResult createStagedFile(db::Transaction& tx, const FileAndBalance& d, const Session& session, int attempts,
                                  int waitMs)
{
    StagedFileResult r;
    // Checked before any database work, so nothing is allocated for a balance that would be
    // refused.
    if (d.balance.isNegative()) {
        r.decision = Decision::refused(kNegativeOpeningBalanceText);
        return r;
    }
    try {
        tx.refresh();
        if (!trustSetupOpen(tx)) {
            r.decision = closedGate(tx);
            return r;
        }
        if (d.autoNumber) {
            const AutoFileNumber n = allocateFileNumber(tx, attempts, waitMs);
            // The CONTROL lock could not be had within `attempts` tries spaced `waitMs` apart.
            if (n.status == AutoFileNumber::Locked) {
                r.decision = failedWith(tx, kFileNumberLockedText);
                return r;
            }
            r.fileNumber = n.number;
        } else {
            r.fileNumber = text::fileNumber(d.typedNumber);
        }
        // Re-reads after the allocation before testing existence. This catches a typed number
        // taken since checkTypedFileNumber, and an automatic number that already exists.
        tx.refresh();
        if (fileNumberExists(tx, r.fileNumber)) {
            r.decision = failedWith(tx, kFileExistsRestartText);
            return r;
        }
        // Ends this transaction before allocateClientNumber, which is called with `tx` and its own
        // lock settings.
        tx.commit();
        const QString client = allocateClientNumber(tx, true, attempts, waitMs);
        // An empty number means no client number could be allocated; the file number already taken
        // stays used.
        if (client.isEmpty()) {
            r.decision = failedWith(tx, kNewClientLockedText);
            return r;
        }
        r.clientNumber = text::clientNumber(client);
    } catch (const std::exception&) {
        r.decision = failedWith(tx, kFileAndBalanceFailedText);
        return r;
    }

    try {
        // A fresh transaction for the second phase, so the CLIENT, VFXREF, TFILE and TEMPRECEIPT
        // rows commit together or not at all.
        tx.start();
        // A posting may have come in while the numbers were taken.
        if (!trustSetupOpen(tx)) {
            r.decision = closedGate(tx);
            return r;
        }
        // The client is inserted with CTYPE 0.
        db::exec(tx,
                 QStringLiteral("INSERT INTO CLIENT (NUMBER, CTYPE, LASTNAME, FIRSTNAME, TITLE, MAILINGNAME, "
                                "SALUTATION, ADDRESS1, ADDRESS2, SUBURB, STATE, POSTCODE, COUNTRY, PHONEWORK, "
                                "PHONEHOME, FAX, EMAIL, MOBILE) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?)"),
                 {r.clientNumber, d.surname, d.givenNames, d.title, d.mailingName, d.salutation, d.address1,
                  d.address2, d.suburb, d.state, d.postcode, d.country, d.workPhone, d.homePhone, d.fax, d.email,
                  d.mobile});
        // The link goes in before the summary is read, so the summary already counts this client
        // as the file's main client.
        appendClientLink(tx, r.fileNumber, r.clientNumber);
        const FileClientSummary summary = readFileClientSummary(tx, r.fileNumber);
        // One clock read serves both rows, so DATE_OPENED and the receipt date fall on the same
        // day.
        const QDateTime now = session.now();
        db::exec(tx,
                 QStringLiteral("INSERT INTO TFILE (FILENUMBER, TRANCODE, TRANDESCRIPTION, STATUS, DATE_OPENED, "
                                "NOOFCLIENTS, MAINVCLIENT, MAINVLASTNAME) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {r.fileNumber, kNewFileTranCode, kNewFileTranDescription, kNewFileStatus,
                  QDateTime(now.date(), QTime(0, 0)), summary.count, summary.mainClient, summary.mainLastName});
        // Drops milliseconds from the staged receipt's time.
        const QTime second = now.time();
        // AUTONUMBER comes from a generator, which gives the staging order that Commit follows.
        // The receipt is staged as a 'Xfer' from the previous trust account, with a blank BSB of
        // '000-000' and CLEAR set to 'T'.
        db::exec(tx,
                 QStringLiteral("INSERT INTO TEMPRECEIPT (AUTONUMBER, RDATETIME, FILENUMBER, VORP, BSB, PAIDBY, "
                                "DRAWER, PARTICULARS, RTYPE, CLEAR, CLEAREDATBANK, ACCEPT, REXTERNAL, EXTERNALORIGIN, "
                                "AMOUNT) VALUES (GEN_ID(TEMPRECEIPT_NO_GEN, 1), ?, ?, '', '000-000', "
                                "'Previous Trust Account', 'N/A', ?, 'Xfer', 'T', 'F', 'F', 'F', 'F', ?)"),
                 {QDateTime(now.date(), QTime(second.hour(), second.minute(), second.second())), r.fileNumber,
                  d.description, d.balance.toVariant()});
        tx.commit();
    } catch (const std::exception&) {
        r.decision = failedWith(tx, kFileAndBalanceFailedText);
        return r;
    }
    // Done only once both phases have committed.
    r.decision = Decision::done();
    return r;
}

std::optional<FileAndBalance> readStagedFile(db::Transaction& tx, const QString& fileNumber)
{
    // The LEFT JOIN still returns a file that has no staged receipt; its description is then empty
    // and the balance is read from a null amount.
    const auto rows = db::queryRows(
        tx,
        QStringLiteral("SELECT C.LASTNAME, C.FIRSTNAME, C.TITLE, C.MAILINGNAME, C.SALUTATION, C.ADDRESS1, C.ADDRESS2, "
                       "C.SUBURB, C.STATE, C.POSTCODE, C.COUNTRY, C.PHONEWORK, C.PHONEHOME, C.FAX, C.MOBILE, C.EMAIL, "
                       "R.PARTICULARS, R.AMOUNT FROM TFILE T JOIN CLIENT C ON C.NUMBER = T.MAINVCLIENT "
                       "LEFT JOIN TEMPRECEIPT R ON R.FILENUMBER = T.FILENUMBER WHERE T.FILENUMBER = ?"),
        {fileNumber});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& v = rows.first();
    FileAndBalance d;
    // Pointer order must follow the SELECT's columns 0 to 16, MOBILE before EMAIL. The amount is
    // column 17.
    QString* fields[] = {&d.surname, &d.givenNames, &d.title,   &d.mailingName, &d.salutation, &d.address1,
                         &d.address2, &d.suburb,    &d.state,   &d.postcode,    &d.country,    &d.workPhone,
                         &d.homePhone, &d.fax,      &d.mobile,  &d.email,       &d.description};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = v.value(i).toString();
    d.balance = Money::fromVariant(v.value(17));
    // Shows the stored number as if typed, so a later save keeps this number rather than drawing a
    // new one.
    d.autoNumber = false;
    d.typedNumber = fileNumber;
    return d;
}

std::optional<FileAndBalance> readClientDetails(db::Transaction& tx, const QString& chosenClient)
{
    const auto rows = db::queryRows(
        tx,
        QStringLiteral("SELECT LASTNAME, FIRSTNAME, TITLE, MAILINGNAME, ADDRESS1, ADDRESS2, SUBURB, STATE, POSTCODE, "
                       "COUNTRY FROM CLIENT WHERE NUMBER = ?"),
        {text::clientNumber(chosenClient)});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& v = rows.first();
    FileAndBalance d;
    QString* fields[] = {&d.surname,  &d.givenNames, &d.title, &d.mailingName, &d.address1,
                         &d.address2, &d.suburb,     &d.state, &d.postcode,    &d.country};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = v.value(i).toString();
    return d;
}

Decision updateStagedFile(db::Transaction& tx, const QString& fileNumber, const FileAndBalance& d)
{
    if (d.balance.isNegative())
        return Decision::refused(kNegativeOpeningBalanceText);
    try {
        tx.refresh();
        if (!trustSetupOpen(tx))
            return closedGate(tx);
        // The client row updated is the file's main client as TFILE records it, not one taken from
        // `details`.
        const QVariant client =
            db::queryValue(tx, QStringLiteral("SELECT MAINVCLIENT FROM TFILE WHERE FILENUMBER = ?"), {fileNumber});
        // MAINVLASTNAME is kept in step with the surname, so the staged list shows the new name.
        db::exec(tx, QStringLiteral("UPDATE TFILE SET MAINVLASTNAME = ? WHERE FILENUMBER = ?"), {d.surname, fileNumber});
        db::exec(tx,
                 QStringLiteral("UPDATE CLIENT SET LASTNAME = ?, FIRSTNAME = ?, TITLE = ?, MAILINGNAME = ?, "
                                "SALUTATION = ?, ADDRESS1 = ?, ADDRESS2 = ?, SUBURB = ?, STATE = ?, POSTCODE = ?, "
                                "COUNTRY = ?, PHONEWORK = ?, PHONEHOME = ?, FAX = ?, MOBILE = ?, EMAIL = ? "
                                "WHERE NUMBER = ?"),
                 {d.surname, d.givenNames, d.title, d.mailingName, d.salutation, d.address1, d.address2, d.suburb,
                  d.state, d.postcode, d.country, d.workPhone, d.homePhone, d.fax, d.mobile, d.email, client});
        db::exec(tx, QStringLiteral("UPDATE TEMPRECEIPT SET PARTICULARS = ?, AMOUNT = ? WHERE FILENUMBER = ?"),
                 {d.description, d.balance.toVariant(), fileNumber});
        tx.commit();
        return Decision::done();
    } catch (const std::exception&) {
        return failedWith(tx, kFileAndBalanceFailedText);
    }
}

Decision deleteStagedFile(db::Transaction& tx, const QString& fileNumber)
{
    try {
        tx.refresh();
        if (!trustSetupOpen(tx))
            return closedGate(tx);
        // Only the file's own rows go. Its CLIENT row stays, so a client number already used is
        // not reused.
        db::exec(tx, QStringLiteral("DELETE FROM TFILE WHERE FILENUMBER = ?"), {fileNumber});
        db::exec(tx, QStringLiteral("DELETE FROM VFXREF WHERE FILENO = ?"), {fileNumber});
        db::exec(tx, QStringLiteral("DELETE FROM TEMPRECEIPT WHERE FILENUMBER = ?"), {fileNumber});
        tx.commit();
        return Decision::done();
    } catch (const std::exception& e) {
        return failedWith(tx, db::errorText(e));
    }
}

// Sums every staged row in whole cents, zero balances included.
Money stagedBalancesTotal(db::Transaction& tx)
{
    return Money::fromCentsVariant(
        db::queryValue(tx, QStringLiteral("SELECT SUM(ROUND(AMOUNT * 100, 0)) FROM TEMPRECEIPT")));
}

// ---------------------------------------------------------------- commit

CommitResult commitOpeningBalances(db::Transaction& tx, const QDate& date, const Session& session, int attempts,
                                   int waitMs, std::function<void(int)> wait)
{
    CommitResult result;
    // Refused before any lock is asked for.
    if (!date.isValid()) {
        result.decision = Decision::refused(kReconciliationDateMissingText);
        return result;
    }
    // The texts and kind that the posting reports when it cannot lock CONTROL or when the run
    // fails.
    PostingTransaction posting(tx, {kCommitLockedText, Decision::Kind::Refused, kCommitFailedText, QString()});
    posting.lockAttempts(attempts, waitMs);
    if (wait)
        posting.waitWith(std::move(wait));
    // Filled just before a Refusal is thrown, so after the run a Failed outcome with this text set
    // is told apart from a database failure.
    QString refusal;
    QStringList numbers;
    const QDateTime dayStart(date, QTime(0, 0));
    const auto outcome = posting.run([&](PostingContext& ctx) {
        ctx.nameAs(QStringLiteral("the opening balances"));
        db::Transaction& t = ctx.tx();
        const auto refuse = [&](const QString& text) {
            refusal = text;
            throw Refusal("refused");
        };
        // Re-checked under the lock with CONTROL as the posting read it, since the pages' own
        // check ran earlier without it.
        if (setupComplete(ctx.control().value(QStringLiteral("EASYSETUPCOMPLETE"))) || ledgerUsed(t))
            refuse(kTrustSetupClosedText);
        const QVariant last = ctx.control().value(QStringLiteral("LASTSTATEMENTDATE"));
        // A null LASTSTATEMENTDATE passes. One equal to the chosen date is refused, as is any
        // later one.
        if (!last.isNull() && last.toDateTime().date() >= date)
            refuse(kCommitDateNotAfterLastText);
        // Compared with midnight of the following day, so a cheque dated at any time on the
        // reconciliation date itself is allowed.
        if (!db::queryRows(t,
                           QStringLiteral("SELECT FIRST 1 REF FROM CHEQUE WHERE CLEAREDATBANK <> 'T' AND "
                                          "CEXTERNAL = 'F' AND CANCELLED <> 'T' AND DATETIME >= ?"),
                           {dayStart.addDays(1)})
                 .isEmpty())
            refuse(kCommitChequeAfterDateText);
        // The test is on rounded cents, so an amount of -0.004 rounds to 0 and is not refused.
        if (!db::queryRows(t, QStringLiteral("SELECT FIRST 1 FILENUMBER FROM TEMPRECEIPT "
                                             "WHERE ROUND(AMOUNT * 100, 0) < 0"))
                 .isEmpty())
            refuse(kNegativeOpeningBalanceText);

        // The receipts first: they belong to the period that the new
        // LASTSTATEMENTDATE closes.
        Money files;
        // AUTONUMBER order makes the receipt numbers follow the order in which balances were
        // staged.
        const auto staged = db::queryRows(
            t, QStringLiteral("SELECT FILENUMBER, BSB, PAIDBY, DRAWER, PARTICULARS, RTYPE, AMOUNT FROM TEMPRECEIPT "
                              "ORDER BY AUTONUMBER"));
        // Every receiving file read at once for the archived check each
        // receipt's postLedger makes.
        QStringList receiving;
        for (const QVariantList& s : staged)
            if (!Money::fromVariant(s.value(6)).isZero())
                receiving << s.value(0).toString();
        // Called once with every file that will receive a receipt, before any receipt is written.
        ctx.refuseArchived(receiving);
        for (const QVariantList& s : staged) {
            // A file that holds nothing gets no receipt.
            if (Money::fromVariant(s.value(6)).isZero())
                continue;
            ReceiptPosting receipt;
            receipt.fileNumber = s.value(0).toString();
            receipt.user = session.user;
            // Every opening receipt is dated at midnight of the reconciliation date.
            receipt.postedAt = dayStart;
            receipt.bsb = s.value(1).toString();
            receipt.payer = s.value(2).toString();
            receipt.drawer = s.value(3).toString();
            receipt.purpose = s.value(4).toString();
            receipt.type = s.value(5).toString();
            receipt.amount = Money::fromVariant(s.value(6));
            // write fills receipt.receiptNo, which the UPDATE below and the returned numbers rely
            // on.
            receipt.write(ctx);
            // Already in the bank: no deposit slip lists it and the first
            // reconciliation does not count it as presented.
            db::exec(t,
                     QStringLiteral("UPDATE RECEIPT SET BANKED = 'T', CLEAR = 'T', CLEAREDATBANK = 'T', "
                                    "STATEMENTDATE = ? WHERE RECEIPTNO = ?"),
                     {dayStart, receipt.receiptNo});
            numbers << receipt.receiptNo;
            files += receipt.amount;
        }
        // Removes every staged row, the zero balances that got no receipt included.
        db::exec(t, QStringLiteral("DELETE FROM TEMPRECEIPT"));
        // Read inside the same transaction `t`.
        const Money cheques = unpresentedChequesTotal(t);
        // For files totalling 1000 and un-presented cheques of 250, LASTSTATEMENTBALANCE becomes
        // 1250 and CLOSINGCASHBOOKBAL 1000. EASYSETUPCOMPLETE 2 closes every page in this file.
        db::exec(t,
                 QStringLiteral("UPDATE CONTROL SET LASTSTATEMENTDATE = ?, LASTSTATEMENTBALANCE = ?, "
                                "CLOSINGCASHBOOKBAL = ?, EASYSETUPCOMPLETE = 2"),
                 {dayStart, (files + cheques).toVariant(), files.toVariant()});
    });
    // A refusal reaches the window as that refusal, not as the posting's failure text.
    if (outcome == PostingOutcome::Failed && !refusal.isEmpty()) {
        result.decision = Decision::refused(refusal);
        return result;
    }
    result.decision = posting.decision();
    // Numbers are returned only when the run committed; on any other outcome they were rolled back
    // with it.
    if (outcome == PostingOutcome::Posted)
        result.receiptNumbers = numbers;
    return result;
}

QDate proposedLastReconciliation(const QDate& today)
{
    // The first of today's month minus one day gives the last day of the previous month. In
    // January this falls on 31 December of the year before.
    return QDate(today.year(), today.month(), 1).addDays(-1);
}

} // namespace qm::trust
