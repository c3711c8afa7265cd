/*
 * Logs a user on against LUSER and changes a user's password, each in the caller's transaction,
 * with a rollback that raises no error of its own when the database fails. The logon reads the
 * user's key and stored password, checks the typed password outside any database work, then in one
 * update stamps the logon and, where the stored value is not yet a hash, replaces it with the hash
 * of the password just verified. The password change checks the two entries first and touches the
 * database only once they pass.
 */
#include "engine/user_logon.h"

#include "platform/security/password.h"

namespace qm {

LogonResult logOnUser(db::Transaction& tx, const QString& userName, const QString& password, const QDateTime& now)
{
    // Declared outside the first try so that the password check and the update after it can use
    // what was read.
    int userCount = 0;
    QString stored;
    try {
        tx.refresh();
        // A name longer than the column names no user (and cannot be bound to it).
        const int longest = db::columnLengths(tx, QStringLiteral("LUSER")).value(QStringLiteral("USERNAME"));
        // A length of 0 (none known) applies no limit; with a 20-character column, a 25-character
        // name skips the query and is reported as not existing.
        const bool tooLong = longest > 0 && userName.size() > longest;
        const auto rows = tooLong ? QList<QVariantList>{}
                                  : db::queryRows(tx, QStringLiteral("SELECT USERCOUNT, UPASSWORD FROM LUSER WHERE USERNAME = ?"),
                                                  {userName});
        // Covers both no matching row and a name too long. The message shows the trimmed name,
        // though the lookup used the name untrimmed. mayTryAgain is true.
        if (rows.isEmpty())
            return {Decision::refused(QStringLiteral("User: ") + userName.trimmed() +
                                      QStringLiteral(" does not exist, contact your System Administrator!")),
                    true};
        userCount = rows.first().value(0).toInt();
        stored = rows.first().value(1).toString();
    } catch (const db::DbError& e) {
        tx.rollbackQuietly();
        return {Decision::failed(e.text()), false};
    }
    // A wrong password writes nothing and gives the user another try.
    if (!security::verifyPassword(password, stored))
        return {Decision::refused(QStringLiteral("Password Incorrect!")), true};
    try {
        // A stored hash keeps its value and only the stamp is written; a password still in the
        // clear is replaced by the hash of the one just verified.
        if (security::isPasswordHash(stored)) {
            db::exec(tx, QStringLiteral("UPDATE LUSER SET DATETIMELASTLOGGEDON = ? WHERE USERCOUNT = ?"),
                     {now, userCount});
        } else {
            db::exec(tx,
                     QStringLiteral("UPDATE LUSER SET DATETIMELASTLOGGEDON = ?, UPASSWORD = ? WHERE USERCOUNT = ?"),
                     {now, security::hashPassword(password), userCount});
        }
        tx.commit();
    } catch (const db::DbError&) {
        tx.rollbackQuietly();
        return {Decision::refused(QStringLiteral("User: ") + userName.trimmed() +
                                  QStringLiteral(" is locked by another workstation!")),
                false};
    }
    return {Decision::done(), false, userCount};
}

Decision changeUserPassword(db::Transaction& tx, int userCount, const QString& newPassword,
                            const QString& confirmation, const QDateTime& now)
{
    // An exact comparison, spaces included; a mismatch is refused before the database is touched.
    if (newPassword != confirmation)
        return Decision::refused(QStringLiteral("Retype passwords!"));
    if (security::isBlankPassword(newPassword))
        return Decision::refused(security::kBlankPasswordRefused);
    try {
        tx.refresh();
        const int n = db::exec(
            tx, QStringLiteral("UPDATE LUSER SET UPASSWORD = ?, DATETIMELASTPASSWORDCHG = ? WHERE USERCOUNT = ?"),
            {security::hashPassword(newPassword), now, userCount});
        // n is the number of rows updated; anything but one (the row deleted meanwhile) becomes a
        // DbError so that it takes the same rollback path.
        if (n != 1)
            throw db::DbError(QStringLiteral("The user row was not found"));
        tx.commit();
    } catch (const std::exception&) {
        tx.rollbackQuietly();
        return Decision::failed(QStringLiteral("The password could not be changed, please try again!"));
    }
    return Decision::done();
}

} // namespace qm
