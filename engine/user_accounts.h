#pragma once
// The office's users (LUSER) as the supervisor keeps them: their rights
// string, their key, and the rules of a save and a deletion.
#include "engine/decision.h"
#include "platform/db/firebird.h"

#include <QDateTime>
#include <QList>
#include <QPair>

#include <array>
#include <optional>

namespace qm::trust {

// The user who always exists and always holds every right.
inline const QString kAdministrator = QStringLiteral("Administrator");

// The five rights in the order of ACCESSLEVELS: Supervisor Options,
// Accounting Maintenance, Database Maintenance, Letter Template Maintenance,
// Trust Account Processing.
using AccessRights = std::array<bool, 5>;

// ACCESSLEVELS for the boxes: "1" or "0" each, then blanks to 20
// characters; the user "Administrator" (exactly so written) gets "11111".
QString accessLevelsFor(const QString& userName, const AccessRights& rights);
// The boxes a stored ACCESSLEVELS ticks: each position holding "1".
AccessRights accessRightsOf(const QString& levels);

// The key of a new LUSER row: one above the highest (the table has no
// generator), as `tx` sees the table. The primary key refuses a second
// workstation that took the same number meanwhile.
int nextUserCount(db::Transaction& tx);

struct UserDetails {
    int userCount = 0; // the row edited; 0 for a new user
    QString userName;
    QString password; // as typed: empty leaves a stored password unchanged; spaces only are refused
    QString firstName, lastName, initials, prefix, businessTitle, extension, fax, mobile, home, email;
    AccessRights rights{};
};

struct UserSaveResult {
    Decision decision;
    int userCount = 0;     // the row written
    QString accessLevels;  // as stored
};

// Saves the user in `tx` and commits. Refused, nothing written and `tx`
// left as it was, when the name is blank or held by another row, when the
// "Administrator" row would lose its name, or when a new user has no
// password. The password is stored hashed, with its change stamped `now`.
// Failed, rolled back, on a database error.
UserSaveResult saveUser(db::Transaction& tx, const UserDetails& user, const QDateTime& now);

// The users by name, with their keys, as `tx` sees them.
QList<QPair<QString, int>> listUsers(db::Transaction& tx);

// The stored details of user `userCount` (password left blank: it is never
// read back); nullopt when the row is gone.
std::optional<UserDetails> readUser(db::Transaction& tx, int userCount);

// Deletes the user `userCount` in `tx`: refused for "Administrator" and for
// the user logged on (`loggedOnUser`); without `confirmed` the question to
// ask comes back and nothing is written; with it the row goes and `tx`
// commits. Failed, rolled back, on a database error.
Decision deleteUser(db::Transaction& tx, int userCount, const QString& loggedOnUser, bool confirmed);

} // namespace qm::trust
