/*
 * Looks up and deletes a file that never held money or documents. deleteFile starts a new
 * transaction and locks the file's TFILE row. It refuses an archived file, or one with any row
 * counted by the kKeepers queries. Without confirmation it asks instead, and with confirmation it
 * deletes the file's own rows and commits with lost-commit tracking. Each outcome comes back as a
 * Decision with its text.
 */
#include "engine/file_deletion.h"
#include "platform/db/lost_commits.h"

#include "platform/text/format.h"

namespace qm::trust {

namespace {

// The rows that keep a file: each a count query on the file number and the
// text that names what was found.
struct Keeper {
    // Every '?' in the query is bound to the file number, so the GENJNL query, which has two,
    // counts journals on either side.
    const char* sql;
    const char* what;
};
// The queries run in this order and the first nonzero count names the refusal. A file with both
// ledger rows and receipts is refused for its trust ledger entries.
constexpr Keeper kKeepers[] = {
    {"SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = ?", "trust ledger entries"},
    {"SELECT COUNT(*) FROM RECEIPT WHERE FILENUMBER = ?", "receipts"},
    {"SELECT COUNT(*) FROM CHEQUE WHERE FILENUMBER = ?", "payments"},
    {"SELECT COUNT(*) FROM GENJNL WHERE FILENUMBER = ? OR BFILENUMBER = ?", "journals"},
    {"SELECT COUNT(*) FROM TEMPRECEIPT WHERE FILENUMBER = ?", "an opening balance"},
    {"SELECT COUNT(*) FROM DOCUMENT WHERE FILENUMBER = ?", "document register entries"},
};

// The rows are deleted in this order, with TFILE last; the CLIENT rows behind VFXREF are not
// touched.
constexpr const char* kOwnRows[] = {
    "DELETE FROM VFXREF WHERE FILENO = ?",   "DELETE FROM PFXREF WHERE FILENO = ?",
    "DELETE FROM FILENOTES WHERE FILENO = ?", "DELETE FROM LASSIGN WHERE FILENO = ?",
    "DELETE FROM TFILE WHERE FILENUMBER = ?",
};

QString fileText(const QString& fileNumber) { return QStringLiteral("File No: ") + fileNumber.trimmed(); }

} // namespace

// For example, "123" becomes seven spaces followed by "123", and a longer entry keeps only its
// first ten characters.
QString deletionFileNumber(const QString& typed) { return text::Format(QStringLiteral("%10.10s"), {typed.trimmed()}); }

QString fileNotFoundText(const QString& fileNumber) { return fileText(fileNumber) + QStringLiteral(" not found!"); }

FileToDelete lookUpFileToDelete(db::Transaction& tx, const QString& typed)
{
    const QString number = deletionFileNumber(typed);
    // Without the refresh, a file added or deleted elsewhere after the transaction began would not
    // be seen.
    tx.refresh();
    const auto rows =
        db::queryRows(tx, QStringLiteral("SELECT MAINVLASTNAME FROM TFILE WHERE FILENUMBER = ?"), {number});
    if (rows.isEmpty())
        return {false, number, {}};
    return {true, number, rows.first().value(0).toString()};
}

Decision deleteFile(db::Transaction& tx, const QString& fileNumber, bool confirmed)
{
    try {
        // The rollback and restart give a fresh transaction, so the lock and every count below see
        // the database as it is now.
        tx.rollback();
        tx.start();
        const auto rows =
            db::queryRows(tx, QStringLiteral("SELECT STATUS FROM TFILE WHERE FILENUMBER = ? WITH LOCK"), {fileNumber});
        if (rows.isEmpty()) {
            tx.rollback();
            return Decision::refused(fileNotFoundText(fileNumber));
        }
        // The status is compared trimmed, so trailing padding in the stored value still matches
        // "Archived".
        if (rows.first().value(0).toString().trimmed() == QLatin1String("Archived")) {
            tx.rollback();
            return Decision::refused(fileText(fileNumber) +
                                     QStringLiteral(" is archived and cannot be deleted"));
        }
        for (const Keeper& k : kKeepers) {
            const QString sql = QLatin1String(k.sql);
            // Holds one copy of the file number for each placeholder; for example, the GENJNL
            // query gets two.
            const QVariantList params(sql.count(QLatin1Char('?')), fileNumber);
            if (db::queryValue(tx, sql, params).toInt() > 0) {
                tx.rollback();
                return Decision::refused(fileText(fileNumber) + QStringLiteral(" has ") + QLatin1String(k.what) +
                                         QStringLiteral(" and cannot be deleted"));
            }
        }
        // The call with confirmation repeats every check above, so a file that gained rows between
        // the question and the answer is still refused.
        if (!confirmed) {
            tx.rollback();
            return Decision::ask(QStringLiteral("Are you sure you want to permanently delete ") +
                                 fileText(fileNumber) + QStringLiteral("?"));
        }
        for (const char* sql : kOwnRows)
            db::exec(tx, QLatin1String(sql), {fileNumber});
        // Should the answer be lost: gone once connected again, it went.
        const QString name = QStringLiteral("the deletion of ") + fileText(fileNumber);
        db::LostCommit lost = db::lostCommitTold(name, QStringLiteral("made"));
        lost.committed = [fileNumber](db::Transaction& read, const db::TransactionIdentity&) {
            return db::queryValue(read, QStringLiteral("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?"), {fileNumber})
                       .toInt() == 0;
        };
        // A false return means the commit's outcome is not known yet. The caller gets a refusal
        // saying so, not a report that the file was deleted.
        if (!db::commitTracked(tx, std::move(lost)))
            return Decision::refused(db::notKnownYetText(name, QStringLiteral("made")));
        return Decision::done(fileText(fileNumber) + QStringLiteral(" has been deleted"));
    } catch (const db::LockConflict&) {
        tx.rollbackQuietly();
        return Decision::refused(fileText(fileNumber) +
                                 QStringLiteral(" is in use by another user, please try again later"));
    } catch (const std::exception& e) {
        tx.rollbackQuietly();
        return Decision::failed(db::errorText(e));
    }
}

} // namespace qm::trust
