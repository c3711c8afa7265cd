/*
 * Checks, words and writes the cancellation of one CHEQUE row. cancellationRefusal and the
 * question texts serve the window before anything is written. deleteUnpostedCheque removes a
 * "PCheque" row outright. postCancellation first refuses a date before the payment, then, inside a
 * PostingTransaction, reads the row again with a lock, posts the "CX" ledger credit, links that
 * credit to the new reference in CANCELLATIONLINK and renames the row. isCancellationRef and
 * refBeforeCancellation read back the "nC" + reference form that cancelledRef builds.
 */
#include "engine/payment_cancellation.h"
#include "platform/db/lost_commits.h"

#include "engine/ext_trust_account_functions.h"
#include "engine/payment_number.h"
#include "platform/db/schema.h"
#include "platform/text/dates.h"

#include <QRegularExpression>

namespace qm::trust {

namespace {

// The text for every failure of postCancellation, a CONTROL lock held elsewhere included, since
// the posting texts give it for both.
const QString kFailed = QStringLiteral("WARNING! This Payment failed to CANCEL, no files have been updated!");

// Names the ledger in the final question by VORP: "V" and "P" are named, and any other value,
// empty included, gives plain "ledger".
QString ledgerNameOf(const QString& vorp)
{
    if (vorp == QLatin1String("V"))
        return QStringLiteral("Vendor ledger");
    if (vorp == QLatin1String("P"))
        return QStringLiteral("Purchasers ledger");
    return QStringLiteral("ledger");
}

// Trims first, so a stored "T " still reads as set; used on the flags of the row read again under
// lock.
bool isT(const QVariant& v) { return v.toString().trimmed() == QLatin1String("T"); }

} // namespace

PaymentToCancel PaymentToCancel::fromRow(const QVariantMap& row)
{
    // A column missing from the map reads as an empty string, which is how an empty row becomes a
    // payment without a file number.
    const auto s = [&row](const char* name) { return row.value(QLatin1String(name)).toString(); };
    // Aggregate initialisation: the order must match the field order of PaymentToCancel, from REF
    // through CANCELLED and then AMOUNT.
    return {s("REF"),  s("FILENUMBER"),    s("VORP"),   s("CTYPE"),    s("CLEAR"),
            s("CLEAREDATBANK"), s("CANCEL"), s("CANCELLED"), Money::fromVariant(row.value(QStringLiteral("AMOUNT")))};
}

bool isCancellationRef(const QString& ref)
{
    // At least one ASCII digit, a "C", then at least one more character, on the trimmed text:
    // "1C000123" matches, "C000123" and "12C" do not.
    static const QRegularExpression written(QStringLiteral("^[0-9]+C.+$"));
    return written.match(ref.trimmed()).hasMatch();
}

QString refBeforeCancellation(const QString& ref)
{
    // Cuts after the first "C", which the leading digits can never hold: "2C000123" gives
    // "000123", and a reference without the form comes back unchanged.
    return isCancellationRef(ref) ? ref.mid(ref.indexOf(QLatin1Char('C')) + 1) : ref;
}

CancellationRefusal cancellationRefusal(db::Transaction& tx, const PaymentToCancel& p)
{
    // The checks run in this order and the first that applies is the refusal; only this one sets
    // untick. An empty text means the payment may be cancelled.
    if (p.clearedAtBank == QLatin1String("T"))
        return {QStringLiteral("This cheque [") + p.ref + QStringLiteral("] has been cleared at bank, ") +
                    QStringLiteral("it can no longer be cancelled"),
                true};
    if (p.fileNumber.trimmed().isEmpty())
        return {QStringLiteral("This payment cannot be cancelled because it has no corresponding File Number")};
    // A row flagged cancelled, or one whose reference already has the "nC" form, is refused, so a
    // cancellation is not cancelled again.
    if (p.cancelled == QLatin1String("T") || isCancellationRef(p.ref))
        return {QStringLiteral("This is a previous cancellation reference and cannot be cancelled")};
    if (p.cancel == QLatin1String("F"))
        return {QStringLiteral("Please tick the box in the Cancel column to confirm cancellation request")};
    // A "PCheque" is deleted, not renamed, so its cancelled reference length does not matter.
    // Example: "123456789" would become "1C123456789", eleven characters, and is refused here.
    if (!p.isUnposted()) {
        const QString next = cancelledRef(tx, p.ref);
        if (next.size() > kMaxPaymentNumberLength)
            return {QStringLiteral("This Payment cannot be cancelled, its cancelled reference [") + next +
                    QStringLiteral("] would be longer than 10 characters")};
    }
    return {};
}

void setCancelTick(const db::ConnectionPtr& conn, const QString& ref, bool on)
{
    // A short transaction of its own, committed at once, so the tick is stored apart from any
    // transaction the window holds.
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    db::exec(tx, QStringLiteral("UPDATE CHEQUE SET CANCEL = ? WHERE REF = ?"),
             {on ? QStringLiteral("T") : QStringLiteral("F"), ref});
    tx.commit();
}

QString cancelledRef(db::Transaction& tx, const QString& ref)
{
    // Tries "1C", "2C", ... in turn; candidates only grow as n gains digits, so the loop ends at
    // the latest when one exceeds the column. Example: "000123" with "1C000123" already taken
    // gives "2C000123".
    for (int n = 1;; ++n) {
        const QString candidate = QString::number(n) + QLatin1Char('C') + ref;
        // A reference longer than the column is no payment's (and cannot be a parameter for it).
        if (candidate.size() > kMaxPaymentNumberLength || !paymentRefExists(tx, candidate))
            return candidate;
    }
}

QString cancellationQuestion(const PaymentToCancel& p)
{
    return QStringLiteral("Payment: [") + p.ref.trimmed() + QStringLiteral("] has been selected for cancellation, ") +
           QStringLiteral("these funds will be credited back to the Trust Account, continue?");
}

QString cancellationReasonCaption() { return QStringLiteral("Enter Reason For Cancellation"); }
QString cancellationReasonPrompt() { return QStringLiteral("Press OK to accept or enter a reason for cancellation!"); }
QString cancellationDefaultReason() { return QStringLiteral("Cheque has been lost"); }
QString cancellationReasonMissingText() { return QStringLiteral("You must enter a reason for cancellation"); }

QString unpostedChequeQuestion(const PaymentToCancel& p)
{
    return QStringLiteral("This cheque [") + p.ref + QStringLiteral("] has not been posted, ") +
           QStringLiteral("release cheque number? FINAL Confirmation");
}

QString cancellationDateCaption() { return QStringLiteral("Enter Date & Time for Cancellation"); }

QString cancellationFinalQuestion(const PaymentToCancel& p)
{
    // The amount and file are the grid's values; postCancellation compares them with the locked
    // row before posting.
    return p.amount.format(15) + QStringLiteral(" will be credited to the ") + ledgerNameOf(p.vorp) +
           QStringLiteral(" of File: [") + p.fileNumber.trimmed() + QStringLiteral("] FINAL Confirmation");
}

QString cancellationBeforePaymentText(const QString& ref, const QDateTime& paidAt, const QDateTime& at)
{
    const auto when = [](const QDateTime& t) { return text::FormatDateTime(QStringLiteral("c"), t); };
    return QStringLiteral("A payment cannot be cancelled before it was made: payment [") + ref.trimmed() +
           QStringLiteral("] was made on ") + when(paidAt) + QStringLiteral(" and the cancellation is dated ") +
           when(at) + QStringLiteral(". Please enter a date and time on or after the payment's.");
}

std::optional<QString> cancellationDateRefusal(db::Transaction& tx, const QString& ref, const QDateTime& at)
{
    // Read in the caller's transaction; no row or a NULL DATETIME gives an invalid value.
    const QDateTime paidAt =
        db::queryValue(tx, QStringLiteral("SELECT DATETIME FROM CHEQUE WHERE REF = ?"), {ref}).toDateTime();
    // Nothing to refuse when the payment's moment is unknown or the cancellation is at or after
    // it. Example: paid at 10:00, a cancellation at 10:00 passes and one at 09:59 is refused.
    if (!paidAt.isValid() || at >= paidAt)
        return std::nullopt;
    return cancellationBeforePaymentText(ref, paidAt, at);
}

Decision deleteUnpostedCheque(db::Transaction& tx, const PaymentToCancel& p)
{
    try {
        // Commits what the transaction already holds, so the rollback in the catch below can undo
        // only the deletion.
        tx.commit();
        // The CTYPE condition keeps a row that is no longer a "PCheque" from being deleted; it
        // then affects zero rows and the cancellation fails.
        const int rows = db::exec(tx, QStringLiteral("DELETE FROM CHEQUE WHERE REF = ? AND CTYPE = ?"),
                                  {p.ref, QStringLiteral("PCheque")});
        if (rows != 1)
            throw db::DbError(QStringLiteral("The cheque %1 is no longer there").arg(p.ref));
        // Gone once connected again: the deletion went in.
        const QString name = QStringLiteral("the cancellation of cheque ") + p.ref.trimmed();
        db::LostCommit lost = db::lostCommitTold(name, QStringLiteral("made"));
        // Run on a fresh read after a lost connection: no "PCheque" row left with this reference
        // means the deletion was committed.
        lost.committed = [ref = p.ref](db::Transaction& read, const db::TransactionIdentity&) {
            return db::queryValue(read, QStringLiteral("SELECT COUNT(*) FROM CHEQUE WHERE REF = ? AND CTYPE = ?"),
                                  {ref, QStringLiteral("PCheque")})
                       .toInt() == 0;
        };
        // False means the commit's outcome is not known yet, which is answered as Refused with the
        // "not known yet" text rather than as Failed.
        if (!db::commitTracked(tx, std::move(lost)))
            return Decision::refused(db::notKnownYetText(name, QStringLiteral("made")));
    } catch (const std::exception&) {
        // Any std::exception from the commit, the delete or the tracked commit ends here.
        tx.rollbackQuietly();
        return Decision::failed(QStringLiteral("WARNING! This cheque failed to CANCEL, no files have been updated!"));
    }
    return Decision::done(QStringLiteral("This cheque has been cancelled successfully, however because this cheque it "
                                         "was not posted to the ledger it will not show up on your Cancelled Cheques "
                                         "screen!"));
}

Decision postCancellation(db::Transaction& tx, const Session& session, const PaymentToCancel& p,
                          const QDateTime& at, const QString& reason)
{
    try {
        // Commits earlier work before the link table call and the date check, and commits again
        // after them, so nothing stays open when the posting starts.
        tx.commit();
        // Runs on the connection before the posting, which inserts into CANCELLATIONLINK.
        db::addCancellationLinkTable(tx.connectionPtr());
        // This check runs without the lock so a bad date gets its own Refused text; it is repeated
        // under the lock below.
        const std::optional<QString> early = cancellationDateRefusal(tx, p.ref, at);
        tx.commit();
        if (early)
            return Decision::refused(*early);
    } catch (const std::exception&) {
        tx.rollbackQuietly();
        return Decision::failed(kFailed);
    }
    // Both the lock-busy and the failure answers are kFailed as Failed, so a lock held elsewhere
    // fails the cancellation instead of inviting a retry.
    PostingTransaction posting(tx, {kFailed, Decision::Kind::Failed, kFailed,
                                    QStringLiteral("This Payment has been cancelled successfully!")});
    // One lock attempt with no wait, and the locked period is checked for the credit's typed date,
    // not the current one.
    posting.lockAttempts(1, 0).lockedPeriodOn(at.date());
    posting.run([&](PostingContext& ctx) {
        // The payment as it is now that no one else can post: another
        // workstation may have cleared, cancelled or renamed it meanwhile.
        const QList<QVariantList> rows = db::queryRows(
            ctx.tx(),
            QStringLiteral("SELECT FILENUMBER, VORP, AMOUNT, CLEAR, CLEAREDATBANK, CANCELLED, DATETIME FROM CHEQUE "
                           "WHERE REF = ? WITH LOCK"),
            {p.ref});
        // Anything but exactly one row is refused, including a reference renamed or deleted since
        // the grid was read.
        if (rows.size() != 1)
            throw db::DbError(QStringLiteral("The payment %1 is no longer there").arg(p.ref));
        const QVariantList& row = rows.first();
        // Compared exactly, untrimmed, with what the window showed, so a changed file or amount
        // stops the posting instead of crediting a different sum.
        if (row.value(0).toString() != p.fileNumber || Money::fromVariant(row.value(2)) != p.amount)
            throw db::DbError(QStringLiteral("The payment %1 has changed").arg(p.ref));
        // CLEAR, CLEAREDATBANK and CANCELLED as they are now; any of them set since the grid was
        // read stops the posting.
        if (isT(row.value(3)) || isT(row.value(4)) || isT(row.value(5)))
            throw db::DbError(QStringLiteral("The payment %1 is cleared or cancelled").arg(p.ref));
        // The date rule again, against DATETIME as locked, since the first check ran before the
        // lock was taken.
        if (const QDateTime paidAt = row.value(6).toDateTime(); paidAt.isValid() && at < paidAt)
            throw db::DbError(cancellationBeforePaymentText(p.ref, paidAt, at));
        // Computed again under the lock so that two workstations cannot both take the same free
        // candidate.
        const QString newRef = cancelledRef(ctx.tx(), p.ref);
        // The same ten-character limit that cancellationRefusal applies, now on the reference
        // actually chosen.
        if (newRef.size() > kMaxPaymentNumberLength)
            throw db::DbError(QStringLiteral("The cancelled reference %1 is too long").arg(newRef));

        ctx.nameAs(QStringLiteral("the cancellation of payment ") + p.ref.trimmed());
        // The amount and debit or credit side that the "CX" type takes for this payment's amount.
        const SidedAmount side = sideOf(kCancellationType, p.amount);
        // VORP comes from the locked row, not the grid; the ledger row and its TXREF key use the
        // old reference, and the row is renamed only after the link insert.
        const int credit = ctx.postLedger({p.fileNumber, session.user, row.value(1).toString(), p.ref,
                                           QStringLiteral("Cheque ") + p.ref + QStringLiteral(" Cancelled"), reason,
                                           kCancellationType, side.amount, side.drCr, at},
                                          kCancellationType + p.ref);
        // The credit is this payment's, whatever later payment reuses its reference.
        db::exec(ctx.tx(), QStringLiteral("INSERT INTO CANCELLATIONLINK (SEQNO, REF) VALUES (?, ?)"), {credit, newRef});
        // The typed date is the credit's; DATETIMECANCELLED records when the
        // cancellation was entered, so a back-dated one can be told apart.
        db::exec(ctx.tx(),
                 QStringLiteral("UPDATE CHEQUE SET REF = ?, CANCELLED = ?, DATETIMECANCELLED = ?, "
                                "CANCELLEDBYUSER = ? WHERE REF = ?"),
                 {newRef, QStringLiteral("T"), session.now(), session.user, p.ref});
    });
    // Done with the success text, or the Refused or Failed outcome the posting reached.
    return posting.decision();
}

} // namespace qm::trust
