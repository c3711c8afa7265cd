/*
 * Looks up, numbers, edits and deletes the ledger accounts that the windows name: holding accounts
 * in HLDACC and files in TFILE. Each function that writes commits its own transaction, and on a
 * database error it rolls back and rethrows. addHoldingAccount takes its number under the CONTROL
 * row lock and stores it back in LASTHOLDACCNO in the same transaction.
 */
#include "engine/ledger_accounts.h"

#include "engine/file_archive.h"
#include "platform/db/control_lock.h"
#include "platform/text/format.h"

namespace qm::trust {

QString LedgerAccountName::journalName() const
{
    // A holding account shows its short name alone; a file joins its vendor and purchaser names.
    return holding ? title : title + QStringLiteral(" / ") + purchaser;
}

std::optional<LedgerAccountName> findLedgerAccount(db::Transaction& tx, const QString& account)
{
    // The number's form alone picks the table, so a holding-style number missing from HLDACC is
    // never looked up in TFILE.
    if (text::isHoldingAccount(account)) {
        const auto rows =
            db::queryRows(tx, QStringLiteral("SELECT SHORTNAME FROM HLDACC WHERE ACCOUNTNUMBER = ?"), {account});
        if (rows.isEmpty())
            return std::nullopt;
        return LedgerAccountName{true, rows.first().value(0).toString(), {}};
    }
    const auto rows = db::queryRows(
        tx, QStringLiteral("SELECT MAINVLASTNAME, MAINPLASTNAME, STATUS FROM TFILE WHERE FILENUMBER = ?"), {account});
    if (rows.isEmpty())
        return std::nullopt;
    // STATUS is trimmed before the compare, so a padded status still marks the file as archived.
    return LedgerAccountName{false, rows.first().value(0).toString(), rows.first().value(1).toString(),
                             rows.first().value(2).toString().trimmed() == kArchivedStatus};
}

QString missingAccountText(const QString& account)
{
    if (text::isHoldingAccount(account))
        return QStringLiteral("Holding Account: ") + account +
               QStringLiteral(" does not exist!, please select a valid Holding Account");
    return QStringLiteral("File: ") + account + QStringLiteral(" does not exist!, please select a valid file number");
}

// Pads to at least three digits and never cuts: 7 gives "H007", and 1234 gives "H1234".
QString holdingAccountNumber(int n) { return QStringLiteral("H%1").arg(n, 3, 10, QLatin1Char('0')); }

std::optional<QString> addHoldingAccount(db::Transaction& tx, const QString& shortName, const QString& description,
                                         const QDateTime& now, int attempts, int waitMs,
                                         const std::function<void(int)>& wait)
{
    const std::optional<QVariantMap> control = db::editControlRow(tx, attempts, waitMs, wait);
    // CONTROL stayed locked through every attempt, and nothing has been written yet.
    if (!control)
        return std::nullopt;
    try {
        int n = control->value(QStringLiteral("LASTHOLDACCNO")).toInt();
        QString number;
        // Numbers are tried upward from the last one taken until HLDACC has none: with
        // LASTHOLDACCNO at 5 and H006 typed in by hand, n passes 6 and stops at 7, giving H007.
        do {
            number = holdingAccountNumber(++n);
        } while (db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM HLDACC WHERE ACCOUNTNUMBER = ?"), {number})
                     .toInt() > 0);
        // The counter stores the number actually used, so numbers skipped because they were typed
        // in by hand are not tried again next time.
        db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTHOLDACCNO = ?"), {n});
        db::exec(tx,
                 QStringLiteral("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME, DESCRIPTION, DATELASTMODIFIED) "
                                "VALUES (?, ?, ?, ?)"),
                 {number, shortName, description, now});
        tx.commit();
        return number;
    } catch (...) {
        // Any error, including one from the commit, undoes both the counter and the new row before
        // it propagates.
        tx.rollbackQuietly();
        throw;
    }
}

void updateHoldingAccount(db::Transaction& tx, const QString& number, const QString& shortName,
                          const QString& description, const QDateTime& now)
{
    try {
        db::exec(tx,
                 QStringLiteral("UPDATE HLDACC SET SHORTNAME = ?, DESCRIPTION = ?, DATELASTMODIFIED = ? "
                                "WHERE ACCOUNTNUMBER = ?"),
                 {shortName, description, now, number});
        tx.commit();
    } catch (...) {
        tx.rollbackQuietly();
        throw;
    }
}

QString deleteHoldingAccountQuestion(const QString& number)
{
    return QStringLiteral("Delete Holding Account: ") + number + QStringLiteral(", are you sure?");
}

Decision deleteHoldingAccount(db::Transaction& tx, const QString& number)
{
    try {
        const int rows =
            db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = ?"), {number}).toInt();
        // Any LEDGER row under the number, whatever its amount, blocks the delete, and the
        // transaction is rolled back before the refusal is returned.
        if (rows > 0) {
            tx.rollback();
            return Decision::refused(QStringLiteral("Holding Account: ") + number +
                                     QStringLiteral(" has trust transactions and cannot be deleted!"));
        }
        db::exec(tx, QStringLiteral("DELETE FROM HLDACC WHERE ACCOUNTNUMBER = ?"), {number});
        tx.commit();
        return Decision::done();
    } catch (...) {
        tx.rollbackQuietly();
        throw;
    }
}

} // namespace qm::trust
