#pragma once
// A user's logon against LUSER and the change of the password: the checks,
// the stamp of the logon and the rewrite of the stored password, each in the
// caller's explicit transaction, which these calls refresh, commit or roll
// back as each step needs.
#include "engine/decision.h"
#include "platform/db/firebird.h"

#include <QDateTime>

namespace qm {

struct LogonResult {
    // Done: logged on. Refused: the user or the password is wrong (the user
    // may try again) or the user row is held by another workstation (the
    // logon ends). Failed: the database could not be read (the logon ends).
    Decision decision;
    bool mayTryAgain = false;
    int userCount = 0; // LUSER.USERCOUNT of the user logged on
};

// Finds the user by the name exactly as typed and checks the password; on
// success stamps DATETIMELASTLOGGEDON with `now`, replaces a password still
// stored in the clear by its hash, and commits at once so the user row is not
// left locked.
LogonResult logOnUser(db::Transaction& tx, const QString& userName, const QString& password, const QDateTime& now);

// Stores a new password (hashed) for the user `userCount` and stamps
// DATETIMELASTPASSWORDCHG. Refused when the two entries differ or the new
// password is blank (security::isBlankPassword); Failed, with
// everything rolled back, when the row could not be written.
Decision changeUserPassword(db::Transaction& tx, int userCount, const QString& newPassword,
                            const QString& confirmation, const QDateTime& now);

} // namespace qm
