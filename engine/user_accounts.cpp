/*
 * Reads, lists, saves and deletes LUSER rows inside a transaction the caller passes in. saveUser
 * checks the name, protects the Administrator's name and checks the password. It then inserts or
 * updates the details and access levels, stores a password hash only when a password was typed,
 * and commits. Any exception rolls back and becomes a Failed decision. deleteUser refuses the
 * Administrator and the logged-on user and asks before deleting. Access rights travel as a text of
 * '1' and '0', one character per right.
 */
#include "engine/user_accounts.h"

#include "platform/security/password.h"

namespace qm::trust {

namespace {

// leftJustified pads to this width but does not cut a longer text.
constexpr int kAccessLevelsLength = 20;

QVariant textOrNull(const QString& s)
{
    const QString t = s.trimmed();
    // Blank fields are stored as NULL, and others are stored trimmed.
    return t.isEmpty() ? QVariant() : QVariant(t);
}

UserSaveResult refusedSave(const QString& text) { return {Decision::refused(text), 0, {}}; }

} // namespace

QString accessLevelsFor(const QString& userName, const AccessRights& rights)
{
    // The Administrator gets "11111" unpadded, whatever was ticked; accessRightsOf reads that as
    // the first five rights granted and any later ones not.
    if (userName == kAdministrator)
        return QStringLiteral("11111");
    QString levels;
    for (bool granted : rights)
        levels += granted ? QLatin1Char('1') : QLatin1Char('0');
    return levels.leftJustified(kAccessLevelsLength, QLatin1Char(' '));
}

AccessRights accessRightsOf(const QString& levels)
{
    AccessRights rights{};
    for (size_t i = 0; i < rights.size(); ++i)
        rights[i] = levels.mid(static_cast<int>(i), 1) == QLatin1String("1");
    return rights;
}

int nextUserCount(db::Transaction& tx)
{
    // The value is read in the same transaction as the insert that uses it.
    return db::queryValue(tx, QStringLiteral("SELECT MAX(USERCOUNT) FROM LUSER")).toInt() + 1;
}

UserSaveResult saveUser(db::Transaction& tx, const UserDetails& u, const QDateTime& now)
{
    const QString name = u.userName.trimmed();
    // A userCount of 0 marks a new row; any other value names the row to update.
    const bool isNew = u.userCount == 0;
    try {
        if (name.isEmpty())
            return refusedSave(QStringLiteral("Please enter a User Name"));
        // The row itself is excluded, so an existing user saved under its own name passes. For a
        // new user (count 0), every row with a nonzero count is compared.
        if (db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM LUSER WHERE USERNAME = ? AND USERCOUNT <> ?"),
                           {name, u.userCount})
                .toInt() > 0)
            return refusedSave(QStringLiteral("The User Name ") + name +
                               QStringLiteral(" is already in use, please choose another"));
        if (!isNew) {
            const QString storedName =
                db::queryValue(tx, QStringLiteral("SELECT USERNAME FROM LUSER WHERE USERCOUNT = ?"), {u.userCount})
                    .toString();
            // Only the row stored as Administrator is protected here: its name may not change,
            // though its other fields may.
            if (storedName == kAdministrator && name != kAdministrator)
                return refusedSave(QStringLiteral("The Administrator user cannot be renamed"));
        }
        // An existing user may be saved with an empty password; the password update below is then
        // skipped and the stored one kept.
        if (isNew && u.password.isEmpty())
            return refusedSave(QStringLiteral("Please enter a Password for the new user"));
        // Empty leaves a stored password as it is; spaces only would set a blank one.
        if (!u.password.isEmpty() && security::isBlankPassword(u.password))
            return refusedSave(security::kBlankPasswordRefused);

        // For a new user, userCount stays 0 until nextUserCount replaces it below. Levels use the
        // trimmed name, so " Administrator " also gets "11111".
        UserSaveResult r{Decision::done(), u.userCount, accessLevelsFor(name, u.rights)};
        // The order must match the column lists of both the INSERT and the UPDATE, with USERCOUNT
        // appended last in each.
        const QVariantList details{name,
                                   textOrNull(u.firstName),
                                   textOrNull(u.lastName),
                                   textOrNull(u.initials),
                                   textOrNull(u.prefix),
                                   textOrNull(u.businessTitle),
                                   textOrNull(u.extension),
                                   textOrNull(u.fax),
                                   textOrNull(u.mobile),
                                   textOrNull(u.home),
                                   textOrNull(u.email),
                                   r.accessLevels,
                                   now};
        if (isNew) {
            r.userCount = nextUserCount(tx);
            db::exec(tx,
                     QStringLiteral("INSERT INTO LUSER (USERNAME, FIRSTNAME, LASTNAME, INITIALS, PREFIX, "
                                    "BUSINESSTITLE, EXTENSION, FAX, MOBILE, HOME, EMAIL, ACCESSLEVELS, "
                                    "DATELASTMODIFIED, USERCOUNT) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     details + QVariantList{r.userCount});
        } else if (db::exec(tx,
                            QStringLiteral("UPDATE LUSER SET USERNAME = ?, FIRSTNAME = ?, LASTNAME = ?, INITIALS = ?, "
                                           "PREFIX = ?, BUSINESSTITLE = ?, EXTENSION = ?, FAX = ?, MOBILE = ?, "
                                           "HOME = ?, EMAIL = ?, ACCESSLEVELS = ?, DATELASTMODIFIED = ? "
                                           "WHERE USERCOUNT = ?"),
                            details + QVariantList{r.userCount}) != 1) {
            // An update that touches no row is thrown, so it goes through the same rollback as a
            // database error.
            throw db::DbError(QStringLiteral("The user row was not found"));
        }
        // Only the hash and the time of the change are stored.
        if (!u.password.isEmpty())
            db::exec(tx,
                     QStringLiteral("UPDATE LUSER SET UPASSWORD = ?, DATETIMELASTPASSWORDCHG = ? WHERE USERCOUNT = ?"),
                     {security::hashPassword(u.password), now, r.userCount});
        // Refusals above return before this point with neither commit nor rollback, leaving the
        // open transaction to the caller.
        tx.commit();
        return r;
    } catch (const std::exception& e) {
        // Any std::exception, including the not-found one above, rolls back and returns a
        // userCount of 0 with no access levels.
        tx.rollbackQuietly();
        return {Decision::failed(db::errorText(e)), 0, {}};
    }
}

QList<QPair<QString, int>> listUsers(db::Transaction& tx)
{
    QList<QPair<QString, int>> users;
    for (const QVariantList& r : db::queryRows(tx, QStringLiteral("SELECT USERNAME, USERCOUNT FROM LUSER ORDER BY USERNAME")))
        users.append({r.value(0).toString(), r.value(1).toInt()});
    return users;
}

std::optional<UserDetails> readUser(db::Transaction& tx, int userCount)
{
    const auto rows = db::queryRows(tx,
                                    QStringLiteral("SELECT USERNAME, FIRSTNAME, LASTNAME, INITIALS, PREFIX, "
                                                   "BUSINESSTITLE, EXTENSION, FAX, MOBILE, HOME, EMAIL, "
                                                   "ACCESSLEVELS FROM LUSER WHERE USERCOUNT = ?"),
                                    {userCount});
    // No row for the count gives nothing, not an empty user.
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList& r = rows.first();
    UserDetails u;
    u.userCount = userCount;
    // The order matches the SELECT's first eleven columns, which is why ACCESSLEVELS is read from
    // column 11.
    QString* fields[] = {&u.userName, &u.firstName, &u.lastName, &u.initials, &u.prefix, &u.businessTitle,
                         &u.extension, &u.fax, &u.mobile, &u.home, &u.email};
    int column = 0;
    for (QString* f : fields)
        *f = r.value(column++).toString();
    u.rights = accessRightsOf(r.value(11).toString());
    return u;
}

Decision deleteUser(db::Transaction& tx, int userCount, const QString& loggedOnUser, bool confirmed)
{
    try {
        const auto rows =
            db::queryRows(tx, QStringLiteral("SELECT USERNAME FROM LUSER WHERE USERCOUNT = ?"), {userCount});
        if (rows.isEmpty())
            return Decision::refused(QStringLiteral("Please select a user first"));
        const QString name = rows.first().value(0).toString();
        if (name == kAdministrator)
            return Decision::refused(QStringLiteral("The Administrator user cannot be deleted"));
        // The stored name is compared exactly with loggedOnUser, without trimming.
        if (name == loggedOnUser)
            return Decision::refused(QStringLiteral("You cannot delete the user you are logged on as"));
        // Without confirmation a question comes back; the caller calls again with confirmed set to
        // delete. Refusals and questions neither commit nor roll back.
        if (!confirmed)
            return Decision::ask(QStringLiteral("Are you sure you want to delete the user ") + name +
                                 QStringLiteral("?"));
        db::exec(tx, QStringLiteral("DELETE FROM LUSER WHERE USERCOUNT = ?"), {userCount});
        tx.commit();
        return Decision::done();
    } catch (const std::exception& e) {
        tx.rollbackQuietly();
        return Decision::failed(db::errorText(e));
    }
}

} // namespace qm::trust
